// The UI texts: both languages by id, kept as code page 932 bytes, chosen by
// the engine's English flag at every call.
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "GlobalText.h"
#include "OrbSystem.h"
#include "port/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// GetGText takes its language from the engine's system object, so one has to exist before the
// first lookup and stay until the last.
class GlobalTextTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        mSystem = new Orb::System;
    }
    void TearDown() override
    {
        delete mSystem;
        UserFolderTest::TearDown();
    }
    // Sets the language before each lookup, 1 for English and 0 for Japanese, so one test can
    // switch between calls. The result is converted to UTF-8 to compare equal with the literals in
    // this source.
    std::string Text(u32 id, u32 english)
    {
        mSystem->mLanguage = english;
        return TEXT_ToUtf8(GetGText(static_cast<s32>(id), 0));
    }

    Orb::System* mSystem = nullptr;
};

TEST_F(GlobalTextTest, TextsOfBothLanguagesByID)
{
    struct Case {
        u32 id;
        const char* english;
        const char* japanese;
    };
    // Ids 21 and 30 have no text in either language; they must give an empty string and not the
    // error of an id outside the table.
    const Case cases[] = {
        {0, "Cannot be selected at this time.", "現在は選択できません。"},
        {11, "Open the extras website (Japanese only) in the \ndefault browser.",
         "ブラウザからオマケページにアクセスします。"},
        {13, "Select a scene using ← and →, then start the game.\nThe game will end when the scene is cleared.",
         "←→でシーンを選択し、ゲームを開始します。\nシーンをクリアするとゲームを終了します。"},
        {20, "Press Accept to begin a replay.", "決定ボタンでリプレイを開始します。"},
        {21, "", ""},
        {30, "", ""},
        {51, "BIT action depends on the weapon mode. \nPress during cutscenes to skip.",
         "ＢＩＴがモードに応じた動作をします。デモ中に押すとデモをスキップします。"},
        {78, "The hi-score data has been updated.", "■ ランキングデータのバージョンを更新しました。\n\n"},
        {81, "The Vexwing (Overdrive) has become available.\n\nSelect 'Vexwing (Overdrive)' at the game start\nto use.",
         "■ オーバードライブ状態の機体が使用可能になりました。\n\nゲーム開始時からオーバードライブ状態の機体が使えます。"},
        {87, "The hi-score could not be registered.", "登録に失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Text(c.id, 1), c.english);
        EXPECT_EQ(Text(c.id, 0), c.japanese);
    }
}

TEST_F(GlobalTextTest, JapaneseTextsAreCodePage932Bytes)
{
    mSystem->mLanguage = 0;
    // Read without TEXT_ToUtf8, to see the stored bytes themselves: sixteen for eight characters,
    // where UTF-8 would need three for each.
    EXPECT_EQ(std::string(GetGText(85, 0)), "\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\x8D\x58\x90\x56\x81\x49");
    // Five bytes end on a character boundary: a two-byte mark, a space and one more two-byte
    // character.
    EXPECT_EQ(std::string(GetGText(78, 0)).substr(0, 5), "\x81\xA1\x20\x83\x89");
}

TEST_F(GlobalTextTest, TheIdIsBasePlusIndex)
{
    mSystem->mLanguage = 1;
    // Only the sum counts, so a base of -1 is fine with index 1: -1 + 1 = 0, 80 + 5 = 85 and 87 +
    // 0 = 87.
    EXPECT_EQ(std::string(GetGText(-1, 1)), "Cannot be selected at this time.");
    EXPECT_EQ(std::string(GetGText(80, 5)), "New Hi-score!");
    EXPECT_EQ(std::string(GetGText(87, 0)), "The hi-score could not be registered.");
}

TEST_F(GlobalTextTest, AnIdBeyondTheTableIsAnError)
{
    // The sums are one step outside the table at either end, 80 + 8 = 88 and -1 + 0 = -1. The
    // expected message is a regular expression, so its parentheses are escaped.
    EXPECT_DEATH(GetGText(80, 8), "GetGText: 不正なID \\(88\\)");
    EXPECT_DEATH(GetGText(-1, 0), "GetGText: 不正なID \\(-1\\)");
}

} // namespace

namespace {

TEST(GlobalTextTableMaker, RefusesWhatItCannotStoreExactly)
{
    const std::string folder = lvtest::MakeTempFolder();
    struct Case {
        const char* what;
        const char* source;
        int exitCode;
    };
    // The good source shows that a comment line and a row with two empty texts are accepted; each
    // of the others breaks a single rule and must end the tool with code 1.
    const Case cases[] = {
        {"good", "# comment\n0\tYes\tはい\n1\t\t\n", 0},
        {"outside code page 932", "0\tsmile \xF0\x9F\x98\x80\tはい\n", 1},
        {"ids out of order", "1\tYes\tはい\n", 1},
        {"a missing column", "0\tYes\n", 1},
        {"an unknown escape", "0\tYes\\t\tはい\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(lvtest::WriteFile(folder + "/in.txt", c.source));
        EXPECT_EQ(lvtest::RunProgram(GTEXTGEN, {folder + "/in.txt", folder + "/out.inc"}, {}), c.exitCode);
    }
    // The tool reads plain quotes, a doubled backslash and a backslash with n. In the table the
    // quotes must gain backslashes, while the other two escapes stay as they are.
    ASSERT_TRUE(lvtest::WriteFile(folder + "/in.txt", "0\tA \"q\" \\\\ b\\n\t\xE3\x81\xAF\xE3\x81\x84\n"));
    ASSERT_EQ(lvtest::RunProgram(GTEXTGEN, {folder + "/in.txt", folder + "/out.inc"}, {}), 0);
    const std::string table = lvtest::ReadFile(folder + "/out.inc");
    EXPECT_NE(table.find("\"A \\\"q\\\" \\\\ b\\n\","), std::string::npos) << table;
    // Octal 202 315 202 242 is hex 82 CD 82 A2, the code page 932 bytes of the two kana given in
    // UTF-8 above.
    EXPECT_NE(table.find("\"\\202\\315\\202\\242\","), std::string::npos) << table;
    lvtest::RemoveTree(folder);
}

} // namespace
