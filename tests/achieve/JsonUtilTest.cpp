/*
 * Checks how JSON documents are opened, queried and given back through the file manager. A test
 * writes its documents into the fixture's folder, opens them with JsonUtil by relative path, and
 * then asserts on the arrays returned, on what the file manager still has registered, or on the
 * log. Registration is state shared by JsonUtil and FileManager, so the scope of a JsonUtil object
 * matters to what IsExist answers.
 */
#include "GameData.h"
#include "IO/OrbFileManager.h"
#include "IO/OrbJsonUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Orb::IO::FileManager;

class JsonUtilTest : public lvtest::GameDataTest {};

TEST_F(JsonUtilTest, BorrowsRegisteredDocumentsAndReleasesOnlyWhatItLoaded)
{
    Make("data/param/a.json", R"({"-": [1, 2]})");
    Make("data/param/b.json", R"({"-": [3]})");
    // Registers a.json before any JsonUtil sees it, so the first object below finds it present
    // while the second has to load b.json itself.
    const Orb::IO::FileHandle held = FileManager::Load("data/param/a.json", true);
    ASSERT_NE(held, FileManager::INVALID_HANDLE);
    {
        // The inner scope makes both destructors run before the checks after it. Only b.json may
        // vanish; a.json has to keep the very handle obtained above.
        Orb::JsonUtil registered("data/param/a.json");
        EXPECT_EQ(registered.getArray("-").size(), 2u);
        Orb::JsonUtil loaded("data/param/b.json");
        EXPECT_TRUE(FileManager::IsExist("data/param/b.json"));
        EXPECT_EQ(loaded.getArray("-").size(), 1u);
    }
    EXPECT_TRUE(FileManager::IsExist("data/param/a.json"));
    EXPECT_EQ(FileManager::GetHandle("data/param/a.json"), held);
    EXPECT_FALSE(FileManager::IsExist("data/param/b.json"));
}

TEST_F(JsonUtilTest, AnswersOnlyArraysUnderTheRootObject)
{
    Make("a.json", R"({"list": [{"-": "x"}, 2], "object": {"a": 1}, "number": 5, "text": "t"})");
    Make("array.json", R"([1, 2, 3])");
    Orb::JsonUtil document("a.json");
    const Orb::Json::array& list = document.getArray("list");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get("-").to_str(), "x");
    // The first three keys exist but hold no array, and the fourth is absent; all give an empty
    // array. Even "object" makes isObj false, while "list" makes it true, so isObj tells whether
    // the key holds an array.
    for (const char* key : {"object", "number", "text", "missing"}) {
        EXPECT_TRUE(document.getArray(key).empty()) << key;
        EXPECT_FALSE(document.isObj(key)) << key;
    }
    EXPECT_TRUE(document.isObj("list"));
    Orb::JsonUtil notAnObject("array.json");
    EXPECT_TRUE(notAnObject.getArray("list").empty());
}

TEST_F(JsonUtilTest, BrokenOrMissingDocumentsAreReportedAtEachQueryAndAnswerEmpty)
{
    Make("broken.json", R"({"-": [1, 2)");
    Orb::JsonUtil broken("broken.json");
    EXPECT_TRUE(broken.getArray("-").empty());
    EXPECT_TRUE(broken.getArray("-").empty());
    EXPECT_FALSE(broken.isObj("-"));
    // Two getArray calls and one isObj call make three reports. Opening the document adds none,
    // and a failed parse is reported again at the next query.
    EXPECT_EQ(CountLogged("Jsonパースエラー : syntax error at line 1 near: "), 3u);

    Orb::JsonUtil missing("missing.json");
    EXPECT_TRUE(missing.getArray("-").empty());
    EXPECT_TRUE(Logged("ファイルが読み込めませんでした。missing.json"));
    EXPECT_TRUE(Logged("Json未初期化"));
}

// Documents an attacker could send: none may end the game, each is refused
// with the reason logged, and the document stays usable.
TEST_F(JsonUtilTest, HostileDocumentsAreRefusedWithTheReason)
{
    // Opens 200000 objects inside the root and closes none, so the depth limit has to stop the
    // parser long before the text ends.
    const std::string deepObjects = R"({"-": )" + [] {
        std::string text;
        for (int i = 0; i < 200000; ++i) {
            text += R"({"a":)";
        }
        return text;
    }();
    const struct {
        const char* label;
        std::string text;
        const char* reason;
    } cases[] = {
        {"huge number", R"({"-": [1e999]})", "a number is out of range"},
        {"huge negative number", R"({"-": [-1e999]})", "a number is out of range"},
        {"long run of digits", R"({"-": [)" + std::string(400, '9') + "]}", "a number is out of range"},
        {"deep objects", deepObjects, "nested deeper than 100"},
        {"deep arrays", R"({"-": )" + std::string(200000, '['), "nested deeper than 100"},
        {"stray byte", "{\"-\": [\"\xff\"]}", "not UTF-8 at byte 8"},
        {"overlong slash", "{\"-\": [\"\xc0\xaf\"]}", "not UTF-8 at byte 8"},
        {"encoded surrogate", "{\"-\": [\"\xed\xa0\x80\"]}", "not UTF-8 at byte 8"},
        {"beyond U+10FFFF", "{\"-\": [\"\xf4\x90\x80\x80\"]}", "not UTF-8 at byte 8"},
        {"cut sequence", "{\"-\": [\"\xe3\x81", "not UTF-8 at byte 8"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = "hostile/" + std::to_string(number++) + ".json";
        Make(path, c.text);
        Orb::JsonUtil document(path);
        EXPECT_TRUE(document.getArray("-").empty());
        EXPECT_FALSE(document.isObj("-"));
        EXPECT_TRUE(Logged(std::string("Jsonパースエラー : ") + c.reason)) << Log();
    }

    // The limits let through what our own data holds: here the root object,
    // its list and 98 arrays make 100 levels.
    const std::string nested = std::string(98, '[') + "1e308" + std::string(98, ']');
    Make("fine.json", R"({"-": [")" + std::string("日本語 \xf0\x9f\x8e\xae") + R"(", )" + nested + "]}");
    Orb::JsonUtil fine("fine.json");
    const Orb::Json::array& list = fine.getArray("-");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get<std::string>(), "日本語 \xf0\x9f\x8e\xae");
    EXPECT_TRUE(list[1].is<Orb::Json::array>());
}

TEST_F(JsonUtilTest, ListedFilesAreLoadedAndReleasedUnderData)
{
    // Names are relative to data/, so "se/shot.ogg" becomes "data/se/shot.ogg". The last two
    // entries carry no "-" name and must not disturb the others.
    Make("data/list.json", R"({"files": [{"-": "se/shot.ogg"}, {"-": "bgm/title.ogg"}, {"other": 1}, 7]})");
    Make("data/se/shot.ogg", "shot");
    Make("data/bgm/title.ogg", "title");
    Orb::JsonUtil::loadFiles("data/list.json", "files", true);
    EXPECT_TRUE(FileManager::IsExist("data/se/shot.ogg"));
    EXPECT_TRUE(FileManager::IsExist("data/bgm/title.ogg"));
    // The list is needed only while its entries are read, so it must not stay registered beside
    // the files it names.
    EXPECT_FALSE(FileManager::IsExist("data/list.json"));
    Orb::JsonUtil::releaseFiles("data/list.json", "files");
    EXPECT_FALSE(FileManager::IsExist("data/se/shot.ogg"));
    EXPECT_FALSE(FileManager::IsExist("data/bgm/title.ogg"));
}

} // namespace
