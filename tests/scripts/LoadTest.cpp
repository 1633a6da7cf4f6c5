// Loading script files into their text slots through the file manager, and
// the sample scripts run end to end.
#include "ScriptTestSupport.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Orb::IO::FileManager;
using Trace = std::vector<std::string>;

constexpr s32 kSlots = 16;

class ScriptLoadTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        FileManager::Initialize();
        mSlots = std::make_unique<ScriptText[]>(kSlots);
    }
    void TearDown() override
    {
        FileManager::Finalize();
        UserFolderTest::TearDown();
    }
    // Registered as a pack member would be.
    static void Add(const char* path, const std::string& bytes)
    {
        ASSERT_NE(FileManager::AddFile(Orb::Path(path), bytes.data(), static_cast<u32>(bytes.size())),
                  FileManager::INVALID_HANDLE);
    }
    std::string Slot(s32 n) const { return std::string(mSlots[n].bytes, static_cast<std::size_t>(mSlots[n].size)); }

    std::unique_ptr<ScriptText[]> mSlots;
};

TEST(ScriptRootFolder, BossRushThenRemasterThenEnglish)
{
    struct Case {
        SCRIPT_KIND kind;
        u32 flags;
        bool english;
        const char* root;
    };
    const Case cases[] = {
        {SCRIPT_KIND_ENMSET, 0x0, true, "DATA/SCRIPT"},
        {SCRIPT_KIND_ENMSET, 0x20, false, "DATA/SCRIPT"},
        {SCRIPT_KIND_ENMSET, 0x10, false, "DATA/SCRIPTBR"},
        {SCRIPT_KIND_ENEMY, 0x20, true, "DATA/SCRIPTHT"},
        {SCRIPT_KIND_ENEMY, 0x30, false, "DATA/SCRIPTBR"},
        {SCRIPT_KIND_ENEMY, 0x0, true, "DATA/SCRIPT"},
        {SCRIPT_KIND_DEMO, 0x30, true, "DATA/SCRIPTBR"},
        {SCRIPT_KIND_DEMO, 0x20, true, "DATA/SCRIPTHT"},
        {SCRIPT_KIND_DEMO, 0x0, true, "DATA/SCRIPTEN"},
        {SCRIPT_KIND_DEMO, 0x4, false, "DATA/SCRIPT"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Script_RootFolder(c.kind, c.flags, c.english), c.root)
            << "kind " << c.kind << " flags " << c.flags << " english " << c.english;
    }
}

TEST_F(ScriptLoadTest, FilesLoadUpToTheFirstMissingNumber)
{
    // Member names differ in case from the names the loader forms.
    Add("data/script/demo/stg02/000.stx", "wait 0;");
    Add("data/script/demo/stg02/001.stx", "wait 1;");
    Add("data/script/demo/stg02/003.stx", "wait 3;");
    Add("data/script/enemy/stg02/000.stx", "enemy;");
    std::strcpy(mSlots[5].bytes, "stale");
    mSlots[5].size = 5;

    Script_LoadTexts(SCRIPT_KIND_DEMO, "DATA/SCRIPT", 2, mSlots.get(), kSlots);

    EXPECT_EQ(Slot(0), "wait 0;");
    EXPECT_EQ(Slot(1), "wait 1;");
    for (s32 n = 2; n < kSlots; ++n) {
        EXPECT_EQ(mSlots[n].size, 0) << n;
        EXPECT_EQ(mSlots[n].bytes[0], '\0') << n;
    }
}

TEST_F(ScriptLoadTest, ShorterTextHidesTheOldTail)
{
    Add("DATA/SCRIPT/ENEMY/STG00/000.stx", "mark 1;\nmark 2;\nmark 3;\nstop ;");
    Script_LoadTexts(SCRIPT_KIND_ENEMY, "DATA/SCRIPT", 0, mSlots.get(), kSlots);
    Add("DATA/SCRIPT/ENEMY/STG01/000.stx", "mark 7;\n");
    Script_LoadTexts(SCRIPT_KIND_ENEMY, "DATA/SCRIPT", 1, mSlots.get(), kSlots);

    scripttest::Owner owner;
    scripttest::Start(&owner, &mSlots[0]);
    EXPECT_EQ(owner.trace, (Trace{"0/0/7"}));
    EXPECT_EQ(owner.threads[0].text, nullptr);
}

TEST_F(ScriptLoadTest, OversizedFileIsRefusedAndLaterFilesStillLoad)
{
    Add("DATA/SCRIPTBR/ENMSET/STG06/000.stx", "wait 0;");
    Add("DATA/SCRIPTBR/ENMSET/STG06/001.stx", std::string(SCRIPT_TEXT_SIZE + 1, ' '));
    Add("DATA/SCRIPTBR/ENMSET/STG06/002.stx", std::string(SCRIPT_TEXT_SIZE - 6, ' ') + "stop ;");

    Script_LoadTexts(SCRIPT_KIND_ENMSET, "DATA/SCRIPTBR", 6, mSlots.get(), 3);

    EXPECT_EQ(Slot(0), "wait 0;");
    EXPECT_EQ(mSlots[1].size, 0);
    EXPECT_EQ(mSlots[2].size, SCRIPT_TEXT_SIZE);
    EXPECT_NE(Log().find("DATA/SCRIPTBR/ENMSET/STG06/001.stx is 32769 bytes"), std::string::npos);
}

TEST_F(ScriptLoadTest, SampleScriptsRunEndToEnd)
{
    Add("DATA/SCRIPT/ENMSET/STG00/000.stx", scripttest::ReadFixture("wave.stx"));
    Add("DATA/SCRIPT/ENMSET/STG00/001.stx", scripttest::ReadFixture("noeol.stx"));
    Add("DATA/SCRIPT/ENMSET/STG00/002.stx", scripttest::ReadFixture("broken.stx"));
    Script_LoadTexts(SCRIPT_KIND_ENMSET, "DATA/SCRIPT", 0, mSlots.get(), 3);

    // A sub-thread, a loop of three rounds with waits, an order at frame 10
    // that releases the suspended thread, and a CP932 text kept as bytes.
    scripttest::Owner wave;
    scripttest::Start(&wave, &mSlots[0]);
    for (s32 n = 0; n < 12; ++n) {
        scripttest::Frame(&wave);
    }
    EXPECT_EQ(wave.trace, (Trace{"0/0/1", "0/1/2", "1/0/1", "3/0/1", "\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67",
                                 "10/0/3"}));

    // No final line end: the last wait still counts, then the thread ends.
    scripttest::Owner noeol;
    scripttest::Start(&noeol, &mSlots[1]);
    for (s32 n = 0; n < 3; ++n) {
        scripttest::Frame(&noeol);
    }
    EXPECT_EQ(noeol.trace, (Trace{"0/0/1"}));
    EXPECT_EQ(noeol.threads[0].text, nullptr);

    // Huge numbers, too many arguments, an unknown word, missing labels and
    // a string that runs off the end: everything after them still runs, and
    // the thread ends at the end of the text.
    scripttest::Owner broken;
    scripttest::Start(&broken, &mSlots[2]);
    EXPECT_EQ(broken.trace, (Trace{"0/0/2147483647", "0/0/1", "0/0/2", "runs off the end\n"}));
    EXPECT_EQ(broken.threads[0].text, nullptr);
    EXPECT_EQ(broken.threads[1].text, nullptr);
}

} // namespace
