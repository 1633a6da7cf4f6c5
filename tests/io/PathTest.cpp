/*
 * Checks how Orb::Path turns a text into a normalised path and cuts it into directory, file name
 * and extension, then how paths compare, match extension lists and refuse to climb above their
 * first folder. Most tests build a path and read its parts back. The refusal test also starts the
 * logger first, because the warning can only be seen in the log file.
 */
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Path, NormalisesSeparatorsDotsAndSplitsIntoFolderAndName)
{
    struct Case {
        const char* text;
        const char* path;
        const char* directory;
        const char* fileName;
        const char* extension;
    };
    // Each ".." removes the folder before it, so "a/b/../c.png" becomes "a/c.png". A trailing
    // separator is dropped, which makes "b" the file name of "a\\b\\". A name without a dot is its
    // own extension ("readme"), while "x." has an empty one.
    const Case cases[] = {
        {"DATA\\SCRIPT\\st0.stx", "DATA/SCRIPT/st0.stx", "DATA/SCRIPT/", "st0.stx", "stx"},
        {"data/./tex//a.png", "data/tex/a.png", "data/tex/", "a.png", "png"},
        {"a/b/../c.png", "a/c.png", "a/", "c.png", "png"},
        {"a/..", "", "", "", ""},
        {"./../a", "a", "", "a", "a"},
        {"a\\b\\", "a/b", "a/", "b", "b"},
        {"readme", "readme", "", "readme", "readme"},
        {"a.tar.gz", "a.tar.gz", "", "a.tar.gz", "gz"},
        {"x.", "x.", "", "x.", ""},
        {"", "", "", "", ""},
        {"C:\\game\\data", "C:/game/data", "C:/game/", "data", "data"},
        // A leading "/" is a root: absolute paths stay absolute.
        {"/home/user/LumiVex\\DATA\\config.dat", "/home/user/LumiVex/DATA/config.dat", "/home/user/LumiVex/DATA/",
         "config.dat", "dat"},
        {"//srv/./x/../y", "/srv/y", "/srv/", "y", "y"},
        {"/a/..", "/", "/", "", ""},
        {"\\a", "a", "", "a", "a"},
    };
    for (const Case& c : cases) {
        const Orb::Path path(c.text);
        EXPECT_STREQ(path.c_str(), c.path) << c.text;
        EXPECT_EQ(path.GetPath(), c.path) << c.text;
        EXPECT_EQ(path.GetDirectory(), c.directory) << c.text;
        EXPECT_EQ(path.GetFileName(), c.fileName) << c.text;
        EXPECT_EQ(path.GetExtension(), c.extension) << c.text;
        // The std::string constructor has to give the same result as the one taking const char*.
        EXPECT_EQ(Orb::Path(std::string(c.text)).GetPath(), c.path) << c.text;
    }
    // A null pointer gives an empty path; the cast selects the const char* constructor.
    EXPECT_EQ(Orb::Path(static_cast<const char*>(nullptr)).GetPath(), "");
}

class PathWarningTest : public lvtest::UserFolderTest {};

TEST_F(PathWarningTest, ClimbingAboveTheFirstFolderIsRefusedWithAWarning)
{
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    // The whole path becomes empty, not just the ".." part. The rooted text shows that "/" has no
    // parent either.
    for (const char* text : {"../a.png", "..\\a.png", "/../etc/passwd"}) {
        const Orb::Path path(text);
        EXPECT_EQ(path.GetPath(), "") << text;
        EXPECT_EQ(path.GetDirectory(), "") << text;
        EXPECT_EQ(path.GetFileName(), "") << text;
    }
    // A ".." right after a leading "." is accepted and leaves "a", so this text must add nothing
    // to the log.
    const Orb::Path quiet("./../a");
    const std::string log = lvtest::ReadFile(UserFolder() + "/LumiVex.log");
    // The warning quotes the text as it was passed in, so the backslash of the second one
    // survives.
    EXPECT_NE(log.find("ルートフォルダより上のパスは定義できません。[../a.png]\n"), std::string::npos);
    EXPECT_NE(log.find("ルートフォルダより上のパスは定義できません。[..\\a.png]\n"), std::string::npos);
    EXPECT_NE(log.find("ルートフォルダより上のパスは定義できません。[/../etc/passwd]\n"), std::string::npos);
    EXPECT_EQ(log.find("[./../a]"), std::string::npos);
}

TEST(Path, ComparesIgnoringLetterCaseButKeepsTheSpellingItWasGiven)
{
    const Orb::Path mixed("Data/A.PNG");
    const Orb::Path lower("data\\a.png");
    EXPECT_TRUE(mixed == lower);
    EXPECT_FALSE(mixed != lower);
    EXPECT_EQ(mixed.GetPath(), "Data/A.PNG");
    EXPECT_TRUE(mixed == "DATA/a.png");
    EXPECT_TRUE(mixed != "data\\a.png"); // plain texts are not normalised
    EXPECT_TRUE(mixed != Orb::Path("data/a.pn"));
    // The leading "/" takes part in the comparison, so a rooted path differs from a relative one.
    EXPECT_TRUE(Orb::Path("/data/a.png") != lower);
    // Bytes beyond ASCII compare as they are.
    EXPECT_TRUE(Orb::Path("データ/Ａ.png") == "データ/Ａ.PNG");
    EXPECT_TRUE(Orb::Path("データ/Ａ.png") != "データ/ａ.png");

    Orb::Path copy(mixed);
    EXPECT_EQ(copy.GetDirectory(), "Data/");
    copy = Orb::Path("x/y.z");
    EXPECT_EQ(copy.GetFileName(), "y.z");
}

TEST(Path, ExtensionListsAreSplitAtSemicolons)
{
    const Orb::Path image("tex/a.PNG");
    EXPECT_TRUE(image.IsExtension("dds;png"));
    EXPECT_TRUE(image.IsExtension("png"));
    // A piece must match the whole extension; "pn" is only the start of "png".
    EXPECT_FALSE(image.IsExtension("dds;pn;bmp"));
    EXPECT_FALSE(image.IsExtension(""));
    EXPECT_TRUE(Orb::Path("x.").IsExtension("dds;")); // the empty piece matches the empty extension
}

TEST(Path, ExtractFileNameTakesTheTextAfterTheLastSeparator)
{
    EXPECT_EQ(Orb::IO::ExtractFileName("data\\tex\\a.png"), "a.png");
    EXPECT_EQ(Orb::IO::ExtractFileName("a.png"), "a.png");
    EXPECT_EQ(Orb::IO::ExtractFileName("data/tex/./A.png"), "A.png");
    // Nothing follows the last separator, so the result is empty, whereas Orb::Path would drop
    // that separator and name the folder.
    EXPECT_EQ(Orb::IO::ExtractFileName("data/"), "");
}

} // namespace
