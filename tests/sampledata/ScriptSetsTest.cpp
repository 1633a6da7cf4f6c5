// The script sets as they are packed: the remaster, boss-rush and English
// sets keep only their own files in the sources, and the build fills in
// the rest from the story set, so each set the game reads is whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ScriptSetsTest, EverySetHoldsEveryStoryScriptOfItsFolders)
{
    struct Case {
        const char* set;
        const char* folder;
    };
    const Case cases[] = {
        {"DATA/SCRIPTHT", "DEMO"}, {"DATA/SCRIPTHT", "ENEMY"}, {"DATA/SCRIPTBR", "DEMO"},
        {"DATA/SCRIPTBR", "ENEMY"}, {"DATA/SCRIPTEN", "DEMO"},
    };
    const fs::path root = SAMPLE_SCRIPT_DIR;
    for (const Case& c : cases) {
        int scripts = 0;
        std::ostringstream missing;
        for (const auto& entry : fs::recursive_directory_iterator(root / "DATA/SCRIPT" / c.folder)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            ++scripts;
            const fs::path own = root / c.set / fs::relative(entry.path(), root / "DATA/SCRIPT");
            if (!fs::is_regular_file(own)) {
                missing << own.string() << "\n";
            }
        }
        EXPECT_GT(scripts, 25) << c.folder;
        EXPECT_EQ(missing.str(), "") << c.set;
    }
    // Wave scripts are not filled in: the boss rush has its own (without the
    // story's second stage 0 wave), and the remaster set reads the story's.
    EXPECT_TRUE(fs::exists(root / "DATA/SCRIPT/ENMSET/STG00/001.stx"));
    EXPECT_FALSE(fs::exists(root / "DATA/SCRIPTBR/ENMSET/STG00/001.stx"));
    EXPECT_FALSE(fs::exists(root / "DATA/SCRIPTHT/ENMSET"));
}

} // namespace
