// The Ogg Vorbis helpers of the DirectSound layer: loading the decoder
// library, the read callbacks and the PCM read loop with loop points.
#include "OggFixture.h"
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "SoundDS/OrbDSoundOgg.h"
#include "port/file.h"
#include "port/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Orb::IO::FileHandle;
using Orb::IO::FileManager;

TEST(OggLibrary, LoadsOnceAndRefusesMissingOrBrokenLibraries)
{
    // Needs a process in which nothing is loaded yet, so other tests must free the library when
    // they finish.
    EXPECT_EQ(OGG_GetLibrary(), nullptr);
    EXPECT_EQ(OGG_LoadLibrary(nullptr), OGG_LOAD_OK);
    const OGG_LIBRARY_T* library = OGG_GetLibrary();
    ASSERT_NE(library, nullptr);
    // The name is not looked at while a library is loaded, so even an unknown one gives OK and
    // leaves the table in place.
    EXPECT_EQ(OGG_LoadLibrary("no_such_library.dll"), OGG_LOAD_OK); // already loaded
    EXPECT_EQ(OGG_GetLibrary(), library);
    EXPECT_NE(library->qo_ScaleOutput, nullptr);
    EXPECT_LE(library->Query_sizeof_OggVorbis_File(), OGG_DECODER_SIZE);
    // One free undoes both successful loads above: loads are not counted.
    EXPECT_EQ(OGG_FreeLibrary(), 0);
    EXPECT_EQ(OGG_GetLibrary(), nullptr);

    // The name that was accepted above fails now that nothing is loaded.
    EXPECT_EQ(OGG_LoadLibrary("no_such_library.dll"), OGG_LOAD_NO_LIBRARY);
    const struct {
        const char* folder;
        int result;
    } broken[] = {{QOVORBIS_FAKE_MISSING_DIR, OGG_LOAD_NO_ENTRY}, {QOVORBIS_FAKE_LARGE_DIR, OGG_LOAD_RECORD_TOO_LARGE}};
    for (const auto& b : broken) {
        OS_SetLibraryFolder(b.folder);
        // A null name means the default library, so the folder alone decides which one is opened.
        EXPECT_EQ(OGG_LoadLibrary(nullptr), b.result);
        // A failed load must leave no half-filled table behind, since callers take a non-null
        // result as usable.
        EXPECT_EQ(OGG_GetLibrary(), nullptr);
    }
    OS_SetLibraryFolder(nullptr);
    // Freeing with nothing loaded also gives 0, which lets the fixture below do it after every
    // test.
    EXPECT_EQ(OGG_FreeLibrary(), 0);
}

class OggCallbackTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        FileManager::Initialize();
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp, with the user folder removed from use last. Tests
        // that open a decoder must clear it before this point, because the library goes away here.
        FileManager::Finalize();
        OGG_FreeLibrary();
        UserFolderTest::TearDown();
    }
};

TEST_F(OggCallbackTest, MemoryReadsKeepAPositionPerSource)
{
    // Both sources share one registered file, so any mixing of their positions would show in the
    // reads of b below.
    const FileHandle handle = FileManager::AddFile(Orb::Path("data/SE/mem.ogg"), "0123456789", 10);
    OGG_MEMSOURCE_T a;
    OGG_MEMSOURCE_T b;
    OGG_MemReset(&a, handle);
    OGG_MemReset(&b, handle);
    char out[16] = {};
    EXPECT_EQ(OGG_MemRead(out, 1, 4, &a), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    // From position 4 there are 6 bytes left, which is one whole item of 4. The result counts
    // items, not bytes, and the position moves to 8, leaving the 2 bytes read further down.
    EXPECT_EQ(OGG_MemRead(out, 4, 5, &a), 1u); // whole items only
    EXPECT_EQ(std::string(out, 4), "4567");
    EXPECT_EQ(OGG_MemRead(out, 0, 5, &a), 0u);
    EXPECT_EQ(OGG_MemRead(out, 1, 10, &a), 2u);
    EXPECT_EQ(OGG_MemRead(out, 1, 10, &a), 0u);
    EXPECT_EQ(OGG_MemTell(&a), 10);
    EXPECT_EQ(OGG_MemRead(out, 1, 3, &b), 3u);
    EXPECT_EQ(std::string(out, 3), "012");
    EXPECT_EQ(OGG_MemClose(&b), 0);

    // The rows run in order from position 10, each starting where the last one ended. A seek past
    // the end fails but still moves to the end: {1, 2} goes from 6 to 10. An unknown origin fails
    // and leaves the position at 4.
    const struct {
        ogg_int64_t offset;
        int whence;
        int result;
        long position;
    } seeks[] = {
        {3, 0, 0, 3},   {-1, 1, 0, 2},   {0, 2, 0, 10}, {-4, 2, 0, 6},
        {1, 2, -1, 10}, {-1, 0, -1, 10}, {4, 0, 0, 4},  {0, 3, -1, 4},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.offset << " " << s.whence);
        EXPECT_EQ(OGG_MemSeek(&a, s.offset, s.whence), s.result);
        EXPECT_EQ(OGG_MemTell(&a), s.position);
    }
}

TEST_F(OggCallbackTest, FileCallbacksReadSeekAndCloseAWin32Handle)
{
    const std::string path = DataHome() + "/track.ogg";
    ASSERT_TRUE(lvtest::WriteFile(path, "abcdefgh"));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char out[8] = {};
    // The Win32 handle itself is the data source, so these callbacks share its file position and
    // need no record of their own.
    EXPECT_EQ(OGG_FileRead(out, 1, 3, file), 3u);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(OGG_FileTell(file), 3);
    EXPECT_EQ(OGG_FileSeek(file, -2, 2), 0);
    EXPECT_EQ(OGG_FileRead(out, 1, 8, file), 2u);
    EXPECT_EQ(std::string(out, 2), "gh");
    // One from the start and then two onward gives 3.
    EXPECT_EQ(OGG_FileSeek(file, 1, 0), 0);
    EXPECT_EQ(OGG_FileSeek(file, 2, 1), 0);
    EXPECT_EQ(OGG_FileTell(file), 3);
    EXPECT_EQ(OGG_FileSeek(file, -10, 0), -1);
    EXPECT_EQ(OGG_FileSeek(file, 0, 7), -1);
    EXPECT_EQ(OGG_FileClose(file), 0);
    // The handle is gone after the first close, so the second has to report failure.
    EXPECT_EQ(OGG_FileClose(file), -1);
}

// A decoder over a registered Ogg stream.
class ReadPcmTest : public OggCallbackTest {
protected:
    void SetUp() override
    {
        OggCallbackTest::SetUp();
        ASSERT_EQ(OGG_LoadLibrary(nullptr), OGG_LOAD_OK);
        ov = OGG_GetLibrary();
        const std::string bytes = lvtest::MakeOgg(2, 22050, kFrames);
        mHandle = FileManager::AddFile(Orb::Path("data/BGM/loop.ogg"), bytes.data(), static_cast<u32>(bytes.size()));
        ASSERT_NE(mHandle, FileManager::INVALID_HANDLE);
    }
    // Resets the source so that each decoder starts at byte 0. The decoder keeps a pointer to
    // mSource until Close, which is why the source is a member and not a local. A test has to
    // close one decoder before opening the next, as both use the same record.
    void Open(ov_callbacks callbacks = OGG_MemCallbacks)
    {
        OGG_MemReset(&mSource, mHandle);
        ASSERT_EQ(ov->qo_ov_open_callbacks(&mSource, vf(), nullptr, 0, callbacks), 0);
    }
    void Close() { ov->qo_ov_clear(vf()); }
    OggVorbis_File* vf() { return OGG_File(&mDecoder); }
    // The whole stream without loop points.
    std::vector<std::int16_t> Plain()
    {
        // Opens and closes the shared decoder itself, so it must be called while none is open. A
        // request for exactly the stream's length, 30000 * 4 = 120000 bytes, counts as OK and not
        // as the end; the loop bounds 0, 0 mean no loop.
        Open();
        std::vector<std::int16_t> samples(kFrames * 2);
        EXPECT_EQ(OGG_ReadPcm(vf(), reinterpret_cast<char*>(samples.data()), kFrames * 4, 0, 0), OGG_READ_OK);
        Close();
        return samples;
    }

    static constexpr u32 kFrames = 30000;
    const OGG_LIBRARY_T* ov = nullptr;
    FileHandle mHandle = FileManager::INVALID_HANDLE;
    OGG_MEMSOURCE_T mSource{};
    OGG_DECODER_T mDecoder{};
};

TEST_F(ReadPcmTest, AShortStreamEndsWithSilence)
{
    const std::vector<std::int16_t> plain = Plain();
    Open();
    // The filler is neither silence nor likely audio, so the zeros checked at the end must have
    // been written by the read.
    std::vector<std::int16_t> samples(kFrames * 2 + 5000, 0x5555);
    EXPECT_EQ(OGG_ReadPcm(vf(), reinterpret_cast<char*>(samples.data()), u32(samples.size() * 2), 0, 0), OGG_READ_END);
    Close();
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), samples.begin()));
    EXPECT_TRUE(std::all_of(samples.begin() + plain.size(), samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(ReadPcmTest, ALoopDropsTheReadThatReachesItsEndAndGoesOnFromItsStart)
{
    const std::vector<std::int16_t> plain = Plain();
    constexpr u32 kStart = 4321;
    constexpr u32 kEnd = 20000;
    Open();
    // Three times the stream: it never ends.
    std::vector<std::int16_t> samples(kFrames * 2 * 3);
    EXPECT_EQ(OGG_ReadPcm(vf(), reinterpret_cast<char*>(samples.data()), u32(samples.size() * 2), kStart, kEnd),
              OGG_READ_LOOPED);
    // Has to be asked before Close, which clears the decoder.
    const ogg_int64_t position = ov->qo_ov_pcm_tell(vf());
    Close();
    EXPECT_GT(position, ogg_int64_t(kStart));
    EXPECT_LT(position, ogg_int64_t(kEnd));

    // Playback jumps from the end of the last read before the loop end.
    size_t jump = 0;
    // Finds the first sample that differs from straight playback. The left channel may happen to
    // match at the jump, so an odd index is rounded down to a whole frame below.
    while (jump < plain.size() && samples[jump] == plain[jump]) {
        ++jump;
    }
    jump -= jump % 2;
    EXPECT_LE(jump, size_t(kEnd) * 2);
    // The read that reaches the loop end is dropped whole, so the jump may come early, but by less
    // than 4096 frames: after sample 31808 and no later than 40000.
    EXPECT_GT(jump, size_t(kEnd - 4096) * 2);
    // The second pass may lose its last read too, so 4096 frames (8192 samples) are left out:
    // 15679 * 2 - 8192 = 23166 samples are compared.
    const size_t length = (kEnd - kStart) * 2 - 8192;
    EXPECT_TRUE(std::equal(samples.begin() + long(jump), samples.begin() + long(jump + length),
                           plain.begin() + long(kStart) * 2));
}

TEST_F(ReadPcmTest, AFailedSeekOrALoopShorterThanAReadEndsTheData)
{
    // No seek callback: the stream cannot seek.
    ov_callbacks unseekable = OGG_MemCallbacks;
    // Without a seek callback the library treats the stream as unseekable, so it opens and plays
    // but the jump back to the loop start fails.
    unseekable.seek_func = nullptr;
    unseekable.tell_func = nullptr;
    // The first loop is long enough but is opened without seeking. The second is one frame long,
    // so each read from its start would be dropped again; the read has to give up instead of
    // repeating forever.
    for (const auto& loop : {std::pair<u32, u32>{100, 10000}, std::pair<u32, u32>{1000, 1001}}) {
        SCOPED_TRACE(loop.second);
        loop.second == 10000 ? Open(unseekable) : Open();
        std::vector<std::int16_t> samples(kFrames * 2, 0x5555);
        EXPECT_EQ(OGG_ReadPcm(vf(), reinterpret_cast<char*>(samples.data()), u32(samples.size() * 2), loop.first,
                              loop.second),
                  OGG_READ_END);
        Close();
        EXPECT_EQ(samples.back(), 0);
        // Index 30000 is frame 15000, beyond both loop ends, so silence must begin well before the
        // end of the buffer.
        EXPECT_EQ(samples[kFrames], 0);
    }
}

} // namespace
