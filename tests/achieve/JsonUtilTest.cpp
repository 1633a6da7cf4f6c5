#include "GameData.h"
#include "IO/OrbFileManager.h"
#include "IO/OrbJsonUtil.h"

#include <gtest/gtest.h>

namespace {

using Orb::IO::FileManager;

class JsonUtilTest : public lvtest::GameDataTest {};

TEST_F(JsonUtilTest, BorrowsRegisteredDocumentsAndReleasesOnlyWhatItLoaded)
{
    Make("data/param/a.json", R"({"-": [1, 2]})");
    Make("data/param/b.json", R"({"-": [3]})");
    const Orb::IO::FileHandle held = FileManager::Load("data/param/a.json", true);
    ASSERT_NE(held, FileManager::INVALID_HANDLE);
    {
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
    EXPECT_EQ(CountLogged("Jsonパースエラー : syntax error at line 1 near: "), 3u);

    Orb::JsonUtil missing("missing.json");
    EXPECT_TRUE(missing.getArray("-").empty());
    EXPECT_TRUE(Logged("ファイルが読み込めませんでした。missing.json"));
    EXPECT_TRUE(Logged("Json未初期化"));
}

TEST_F(JsonUtilTest, ListedFilesAreLoadedAndReleasedUnderData)
{
    Make("data/list.json", R"({"files": [{"-": "se/shot.ogg"}, {"-": "bgm/title.ogg"}, {"other": 1}, 7]})");
    Make("data/se/shot.ogg", "shot");
    Make("data/bgm/title.ogg", "title");
    Orb::JsonUtil::loadFiles("data/list.json", "files", true);
    EXPECT_TRUE(FileManager::IsExist("data/se/shot.ogg"));
    EXPECT_TRUE(FileManager::IsExist("data/bgm/title.ogg"));
    EXPECT_FALSE(FileManager::IsExist("data/list.json"));
    Orb::JsonUtil::releaseFiles("data/list.json", "files");
    EXPECT_FALSE(FileManager::IsExist("data/se/shot.ogg"));
    EXPECT_FALSE(FileManager::IsExist("data/bgm/title.ogg"));
}

} // namespace
