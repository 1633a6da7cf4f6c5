/*
 * Prepares the replay buffer for recording or playback, and packs it to and from a file with zlib.
 * A file is a plain 56-byte header followed by one deflated stream of frames; ReplayFileBuffer
 * holds that image while ReplayBuffer holds the unpacked form. Loading copies the header, inflates
 * the frames and only then seeds random channel 1, so a damaged file never sets the seed. Saving
 * works the other way round and writes the header last, because it carries the deflated size. Both
 * directions share the two static buffers, so calls must not overlap.
 */
#include "Main/Main_Replay.h"

#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "KIV/KIV_Random.h"
#include "Main/Main.h"
#include "SaveData.h"
#include "port/file.h"
#include "port/os.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

ReplayData ReplayBuffer;
u8 ReplayFileBuffer[sizeof(ReplayData)];

namespace {

// 216000 frames of 8 bytes make 1728000 bytes, which is also exactly the room left in
// ReplayFileBuffer after the header.
constexpr u32 kFrameBytes = REPLAY_FRAME_MAX * sizeof(ReplayFrame);

// The id is written as unpadded lowercase hex: 0x1A2B becomes "1a2b.rep". REPLAY_Save and
// REPLAY_DeleteUserReplay build the same name themselves, so the pattern must change in all three
// places.
std::string UserReplayPath(u32 id)
{
    std::string folder;
    SaveData_GetUserFolder(&folder);
    return folder + FormatString("%x.rep", id);
}

std::string DemonstrationPath(int number)
{
    return FormatString("./DATA/rep%04d.rep", number);
}

// Inflates the file's frames into the replay buffer; false, after a
// warning, unless the whole stream was there.
bool InflateFrames(u32 bytesAfterHeader)
{
    // Zeroing also leaves the allocator fields null, which makes zlib use its own allocator.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        Orb::Logger::Print("REPLAY_Initialize: WARNING ZLIB初期化失敗\n");
        return false;
    }
    stream.next_in = ReplayFileBuffer + sizeof(ReplayHeader);
    // The header's size is a claim by the file, so it is limited to what was read. With 1056 bytes
    // read and a dataSize of 5000, inflate gets 1000 bytes and not stale ones beyond them.
    stream.avail_in = std::min(ReplayBuffer.header.dataSize, bytesAfterHeader);
    stream.next_out = reinterpret_cast<Bytef*>(ReplayBuffer.frames);
    // The output limit keeps a stream that unpacks to more than the frame array from writing past
    // it; such a stream also fails the end test below.
    stream.avail_out = kFrameBytes;
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // Anything short of the stream's end is a cut or damaged file.
    if (result != Z_STREAM_END) {
        Orb::Logger::Print("REPLAY_Initialize: WARNING ZLIB展開失敗 (%d)\n", result);
        return false;
    }
    return true;
}

// Zeroes the buffer a page-sized block at a time, writing only the blocks
// that hold something: the hour of frames is mostly never written, and a
// whole-buffer clear would make all of it resident at every start.
void ClearReplayBuffer()
{
    constexpr size_t kBlock = 4096;
    static const u8 zeros[kBlock] = {};
    u8* bytes = reinterpret_cast<u8*>(&ReplayBuffer);
    for (size_t at = 0; at < sizeof(ReplayBuffer); at += kBlock) {
        // The buffer is not a whole number of blocks: the last one has 3640 bytes, and the minimum
        // stops the clear there.
        const size_t size = std::min(kBlock, sizeof(ReplayBuffer) - at);
        if (std::memcmp(bytes + at, zeros, size) != 0) {
            std::memset(bytes + at, 0, size);
        }
    }
}

} // namespace

void REPLAY_Initialize(u32 replayId, s32 replayIndex)
{
    // Must come before either branch: frames beyond a shorter replay, or from an earlier
    // recording, would otherwise remain as pressed buttons.
    ClearReplayBuffer();
    ReplayHeader& header = ReplayBuffer.header;
    if (replayId == 0 && replayIndex < 0) {
        header.installId = GameConfig.installId;
        std::memcpy(header.playerName, GameConfig.playerName, sizeof(header.playerName));
        // The seed is stored as well as used, so playback can repeat the same random sequence.
        header.seed = timeGetTime();
        KIV_SetRandSeed(1, header.seed);
        return;
    }

    const std::string path = replayId != 0 ? UserReplayPath(replayId) : DemonstrationPath(replayIndex);
    Orb::Logger::Log("リプレイ読み込み : %s", path.c_str());
    u32 got = 0;
    if (!LockedFile_Read(path.c_str(), ReplayFileBuffer, sizeof(ReplayFileBuffer), &got)) {
        Orb::Logger::Warning("REPLAY_Initialize: リプレイファイルが開けません [%s]", path.c_str());
        return;
    }
    // Without this test the subtraction below would wrap round for a short file and give a huge
    // byte count.
    if (got < sizeof(ReplayHeader)) {
        Orb::Logger::Warning("REPLAY_Initialize: リプレイファイルが短すぎます(%uバイト) [%s]", got, path.c_str());
        return;
    }
    // Must precede InflateFrames, which takes dataSize from this header.
    std::memcpy(&header, ReplayFileBuffer, sizeof(header));
    if (!InflateFrames(got - static_cast<u32>(sizeof(ReplayHeader)))) {
        return;
    }
    KIV_SetRandSeed(1, header.seed);
}

bool REPLAY_Save(bool toUserFolder)
{
    // During playback the buffer holds someone's loaded replay, which must not be stored as this
    // player's run.
    if (GameModeFlags & GAMEMODE_REPLAY) {
        return false;
    }
    // A copy, so setting dataSize below leaves the live header unchanged.
    ReplayHeader header = ReplayBuffer.header;
    // Limits the input to the frame array whatever the recorded count says.
    const u32 frames = std::min(header.frameCount, REPLAY_FRAME_MAX);

    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
        Orb::Logger::Print("REPLAY_Save: WARNING ZLIB初期化失敗\n");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(ReplayBuffer.frames);
    stream.avail_in = frames * static_cast<u32>(sizeof(ReplayFrame));
    stream.next_out = ReplayFileBuffer + sizeof(ReplayHeader);
    stream.avail_out = kFrameBytes;
    const int result = deflate(&stream, Z_FINISH);
    // A stream that did not end in the room given would be stored cut.
    if (result != Z_STREAM_END) {
        Orb::Logger::Print("REPLAY_Save: WARNING ZLIB圧縮失敗\n");
        deflateEnd(&stream);
        return false;
    }
    deflateEnd(&stream);
    // Known only now, so the header goes into the space left in front of the stream. For 1000
    // deflated bytes the file is 56 + 1000 = 1056 bytes.
    header.dataSize = static_cast<u32>(stream.total_out);
    std::memcpy(ReplayFileBuffer, &header, sizeof(header));

    std::string path;
    if (toUserFolder) {
        std::string folder;
        if (SaveData_GetUserFolder(&folder)) {
            // The result is not checked because a folder that already exists is also reported as
            // an error code.
            SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
        }
        path = folder + FormatString("%x.rep", GameConfig.installId);
    } else {
        path = DemonstrationPath(StageNo);
    }
    Orb::Logger::Log("リプレイ保存 : %s", path.c_str());
    return LockedFile_Write(path.c_str(), ReplayFileBuffer, static_cast<u32>(sizeof(ReplayHeader)) + header.dataSize);
}

bool REPLAY_DeleteUserReplay()
{
    std::string folder;
    if (!SaveData_GetUserFolder(&folder)) {
        Orb::Logger::Warning("ユーザーフォルダ取得失敗");
        return false;
    }
    const std::string path = folder + FormatString("%x.rep", GameConfig.installId);
    // ENOENT has the value 2, the same as the Windows code for a file not found, so a replay that
    // was never there counts as deleted. The error must be read before another system call can
    // replace it.
    if (DeleteFileA(path.c_str()) || GetLastError() == ENOENT) {
        return true;
    }
    Orb::DebugHelp::PrintLastError();
    return false;
}
