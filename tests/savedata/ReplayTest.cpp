// Replay files: recording starts, the deflated round trip, demonstrations
// from the data folder, and files that are cut, damaged or too large.
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "KIV/KIV_Random.h"
#include "Main/Main.h"
#include "Main/Main_Replay.h"
#include "SaveData.h"
#include "port/os.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// compressBound gives the worst-case length, compress writes the real one back into size, and the
// string is cut to it. The check is an EXPECT because gtest's ASSERT macros need a function that
// returns void.
std::string Deflate(const std::string& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                       static_cast<uLong>(bytes.size())),
              Z_OK);
    out.resize(size);
    return out;
}

// The size given is only the room for the result. Too little makes uncompress fail, too much does
// no harm, since the string is cut to the length really unpacked.
std::string Inflate(const std::string& bytes, size_t size)
{
    std::string out(size, '\0');
    uLongf got = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &got, reinterpret_cast<const Bytef*>(bytes.data()),
                         static_cast<uLong>(bytes.size())),
              Z_OK);
    out.resize(got);
    return out;
}

// A file as the game writes it: the header, then the deflated frames.
std::string ReplayFile(ReplayHeader header, const std::string& frames)
{
    const std::string data = Deflate(frames);
    // The header came in by value, so the caller's copy keeps its own dataSize.
    header.dataSize = static_cast<u32>(data.size());
    return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + data;
}

std::string FramePattern(u32 count)
{
    std::string frames(count * sizeof(ReplayFrame), '\0');
    for (size_t i = 0; i < frames.size(); ++i) {
        // The i / 8 term moves the pattern on with each 8-byte frame, so a lost or shifted frame
        // shows. Byte 0 picks index 0, value 0; byte 8 picks (56 + 1) % 5 = 2, value 2.
        frames[i] = "\0\1\2\3\5"[(i * 7 + i / 8) % 5];
    }
    return frames;
}

// Copies raw bytes, so a whole run of frames compares as one string. Nothing checks the range:
// first + count must stay within REPLAY_FRAME_MAX.
std::string FramesOf(u32 first, u32 count)
{
    return std::string(reinterpret_cast<const char*>(&ReplayBuffer.frames[first]), count * sizeof(ReplayFrame));
}

class ReplayTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        mPrevious = fs::current_path();
        fs::create_directories(DataHome() + "/game/DATA");
        // Data-folder replays are opened relative to the working directory, as ./DATA/..., so the
        // test has to stand in the game folder.
        fs::current_path(DataHome() + "/game");
        std::memset(&GameConfig, 0, sizeof(GameConfig));
        GameConfig.installId = 0xbeef;
        std::strcpy(GameConfig.playerName, "PILOT");
        GameModeFlags = 0;
        StageNo = 0;
    }
    void TearDown() override
    {
        // The working directory belongs to the whole process and would otherwise carry over into
        // the next test.
        fs::current_path(mPrevious);
        UserFolderTest::TearDown();
    }

    // Searches the whole log, so a message from an earlier step of the same test matches too.
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // The name is the installation id in hex: 0xbeef from SetUp gives beef.rep.
    std::string UserReplay() const { return UserFolder() + "/beef.rep"; }

    fs::path mPrevious;
};

TEST_F(ReplayTest, ANewRecordingTakesTheInstallationNameAndSeed)
{
    // A non-zero fill, so whatever the start of a recording fails to set shows up below.
    std::memset(&ReplayBuffer, 0x55, sizeof(ReplayBuffer));
    const DWORD before = timeGetTime();
    // Id 0 and stage -1 start a recording. Elsewhere here a non-zero id loads that installation's
    // replay, and a stage number loads the demonstration of that stage. The two clock readings
    // around the call bracket the seed it takes.
    REPLAY_Initialize(0, -1);
    const DWORD after = timeGetTime();

    const ReplayHeader& header = ReplayBuffer.header;
    EXPECT_EQ(header.installId, 0xbeefu);
    EXPECT_EQ(std::string(header.playerName), "PILOT");
    EXPECT_GE(header.seed, before);
    EXPECT_LE(header.seed, after);
    EXPECT_EQ(header.frameCount, 0u);
    EXPECT_EQ(FramesOf(REPLAY_FRAME_MAX - 1, 1), std::string(8, '\0'));
    // A seed of 0 reaches the stream as 1, which the clock can produce, so both outcomes are
    // allowed for.
    EXPECT_EQ(KIV_RandSeed[1], header.seed != 0 ? header.seed : 1u) << "the gameplay stream starts from it";
}

TEST_F(ReplayTest, StartingARecordingClearsEveryFrameLeftFromBefore)
{
    // Single bytes left here and there: the first and last byte of a frame
    // block, one mid-block, the very last byte of the buffer.
    u8* bytes = reinterpret_cast<u8*>(ReplayBuffer.frames);
    const size_t size = sizeof(ReplayBuffer.frames);
    for (const size_t at : {size_t{0}, size_t{4095}, size_t{4096}, size_t{700001}, size - 1}) {
        bytes[at] = 0x5a;
    }
    REPLAY_Initialize(0, -1);
    size_t nonZero = 0;
    for (size_t i = 0; i < size; ++i) {
        // Each comparison adds 0 or 1, so a failure reports how many bytes were missed.
        nonZero += bytes[i] != 0;
    }
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(ReplayBuffer.header.frameCount, 0u);
    EXPECT_EQ(ReplayBuffer.header.dataSize, 0u);
}

TEST_F(ReplayTest, ASavedRunLoadsBackFrameForFrame)
{
    REPLAY_Initialize(0, -1);
    const std::string frames = FramePattern(10);
    std::memcpy(ReplayBuffer.frames, frames.data(), frames.size());
    std::memset(&ReplayBuffer.frames[10], 3, sizeof(ReplayFrame)); // past the count: not stored
    ReplayBuffer.header.frameCount = 10;
    const ReplayHeader recorded = ReplayBuffer.header;

    // True writes the user's own replay, false the numbered one in the data folder.
    ASSERT_TRUE(REPLAY_Save(true));
    EXPECT_TRUE(Logged("リプレイ保存 : " + UserReplay())) << Log();
    const std::string file = lvtest::ReadFile(UserReplay());
    ASSERT_GT(file.size(), sizeof(ReplayHeader));
    ReplayHeader stored;
    std::memcpy(&stored, file.data(), sizeof(stored));
    EXPECT_EQ(stored.frameCount, 10u);
    EXPECT_EQ(stored.seed, recorded.seed);
    EXPECT_EQ(stored.dataSize, file.size() - sizeof(ReplayHeader));
    // 1000 is just ample room. Equality with the ten frames also proves that the eleventh, filled
    // with 3s, was left out.
    EXPECT_EQ(Inflate(file.substr(sizeof(ReplayHeader)), 1000), frames) << "frames 0 to 9, 80 bytes";

    // Overwrites header and frames, so what matches afterwards can only have come from the file.
    std::memset(&ReplayBuffer, 0x77, sizeof(ReplayBuffer));
    REPLAY_Initialize(0xbeef, -1);
    EXPECT_TRUE(Logged("リプレイ読み込み : " + UserReplay()));
    EXPECT_EQ(std::memcmp(&ReplayBuffer.header, &stored, sizeof(stored)), 0);
    EXPECT_EQ(KIV_RandSeed[1], stored.seed != 0 ? stored.seed : 1u);
    EXPECT_EQ(FramesOf(0, 10), frames);
    // The frame after the last stored one is zero although the buffer held 0x77: loading clears
    // what the file does not fill.
    EXPECT_EQ(FramesOf(10, 1), std::string(8, '\0'));

    // The data-folder form is named by the stage.
    StageNo = 3;
    ASSERT_TRUE(REPLAY_Save(false));
    // Header and frames have not changed since the first save, so both forms must be the same byte
    // for byte.
    EXPECT_EQ(lvtest::ReadFile("DATA/rep0003.rep"), file);
}

TEST_F(ReplayTest, DemonstrationsComeFromTheDataFolder)
{
    ReplayHeader header{};
    header.installId = 7;
    header.seed = 12345;
    header.frameCount = 300;
    const std::string frames = FramePattern(300);
    ASSERT_TRUE(lvtest::WriteFile("DATA/rep0002.rep", ReplayFile(header, frames)));

    // A known other value first, so that 12345 below must come from the replay's header.
    KIV_SetRandSeed(1, 1);
    REPLAY_Initialize(0, 2);
    EXPECT_TRUE(Logged("リプレイ読み込み : ./DATA/rep0002.rep"));
    EXPECT_EQ(ReplayBuffer.header.seed, 12345u);
    EXPECT_EQ(KIV_RandSeed[1], 12345u) << "enemy patterns follow the recorded run";
    EXPECT_EQ(ReplayBuffer.header.frameCount, 300u);
    EXPECT_EQ(FramesOf(0, 300), frames);
}

TEST_F(ReplayTest, APlaybackNeverSaves)
{
    REPLAY_Initialize(0, -1);
    ReplayBuffer.header.frameCount = 5;
    GameModeFlags = GAMEMODE_REPLAY | 0x20;
    EXPECT_FALSE(REPLAY_Save(true));
    EXPECT_FALSE(fs::exists(UserReplay()));
}

TEST_F(ReplayTest, DamagedReplaysAreRefused)
{
    ReplayHeader header{};
    header.seed = 99;
    header.frameCount = 1000;
    const std::string frames = FramePattern(1000);
    const std::string good = ReplayFile(header, frames);
    ReplayHeader claimsMore = header;
    claimsMore.dataSize = 0xFFFFFFFFu;
    // Twice as many frames as the buffer holds, though the header still claims 1000: the unpacked
    // data itself has to be stopped at the buffer's end.
    const std::string huge = ReplayFile(header, std::string(2 * REPLAY_FRAME_MAX * 8, '\1'));

    struct Case {
        const char* what;
        std::string bytes; // empty: no file
        const char* logged;
        // True where the file is long enough for its header to be read. The seed 99 then stays in
        // ReplayBuffer even though the frames are refused.
        bool headerRead;
    };
    // The cuts at 56 take that as the header's length, so they must follow any change to
    // ReplayHeader. The oversized case has to stay last, because the check after the loop looks at
    // the frames it leaves behind.
    const Case cases[] = {
        {"missing", "", "リプレイファイルが開けません", false},
        {"shorter than a header", good.substr(0, 20), "リプレイファイルが短すぎます(20バイト)", false},
        {"cut stream", good.substr(0, good.size() - 4), "ZLIB展開失敗", true},
        {"size beyond the file",
         std::string(reinterpret_cast<const char*>(&claimsMore), sizeof(claimsMore)) + good.substr(56, 30),
         "ZLIB展開失敗", true},
        {"not deflated", good.substr(0, 56) + std::string(200, '\xAB'), "ZLIB展開失敗", true},
        {"more frames than fit", huge, "ZLIB展開失敗", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("DATA/rep0001.rep");
        if (!c.bytes.empty()) {
            ASSERT_TRUE(lvtest::WriteFile("DATA/rep0001.rep", c.bytes));
        }
        // A buffer left from before must not be taken for the file.
        std::memcpy(ReplayFileBuffer, good.data(), good.size());
        // Several cases log the same text, so each search starts where the log ended before its
        // own load.
        const size_t linesBefore = Log().size();
        KIV_SetRandSeed(1, 777);
        REPLAY_Initialize(0, 1);
        EXPECT_EQ(KIV_RandSeed[1], 777u) << "the gameplay stream is not seeded from a refused replay";
        EXPECT_NE(Log().find(c.logged, linesBefore), std::string::npos) << Log().substr(linesBefore);
        EXPECT_EQ(ReplayBuffer.header.seed, c.headerRead ? 99u : 0u) << "nothing is taken from an earlier file";
    }
    EXPECT_EQ(FramesOf(REPLAY_FRAME_MAX - 1, 1), std::string(8, '\1')) << "filled up to the end, no further";
}

TEST_F(ReplayTest, ARecordingThatWouldNotFitIsNotStoredCut)
{
    ASSERT_TRUE(lvtest::WriteFile(UserReplay(), "best run"));
    REPLAY_Initialize(0, -1);
    // Random bytes hardly deflate, so the data outgrows the room for it. The fixed seed makes
    // every run the same.
    std::mt19937 random(5);
    for (ReplayFrame& frame : ReplayBuffer.frames) {
        for (u8& button : frame.buttons) {
            button = static_cast<u8>(random());
        }
    }
    ReplayBuffer.header.frameCount = REPLAY_FRAME_MAX - 1;

    EXPECT_FALSE(REPLAY_Save(true));
    EXPECT_TRUE(Logged("REPLAY_Save: WARNING ZLIB圧縮失敗"));
    // The earlier file must survive: a save that fails may not touch it.
    EXPECT_EQ(lvtest::ReadFile(UserReplay()), "best run");
}

} // namespace
