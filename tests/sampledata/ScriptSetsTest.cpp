// The script sets as they are packed: the remaster, boss-rush and English
// sets keep only their own files in the sources, and the build fills in
// the rest from the story set, so each set the game reads is whole. Only
// the story sets' cut-scenes speak.
#include "TestSupport.h"

#include "port/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

struct Command {
    int line;
    std::string op;
    int slot; // the first number, -1 without one
};

std::vector<Command> Commands(const fs::path& script)
{
    static const std::regex word(R"(^\s*([a-z_0-9]+)\s*(-?\d+)?)");
    std::vector<Command> commands;
    std::istringstream text(TEXT_ToUtf8(lvtest::ReadFile(script.string()).c_str()));
    int number = 0;
    for (std::string line; std::getline(text, line);) {
        ++number;
        std::istringstream parts(line.substr(0, line.find("//")));
        for (std::string part; std::getline(parts, part, ';');) {
            std::smatch match;
            if (std::regex_search(part, match, word)) {
                commands.push_back({number, match[1].str(), match[2].matched ? std::stoi(match[2].str()) : -1});
            }
        }
    }
    return commands;
}

// The commands that speak: a name plate, a line and its look, a wait for
// the player's Accept or for a line to be read. A character image is a
// face unless the next image command on its slot marks it as a picture.
std::string Dialogue(const fs::path& script)
{
    static const char* const kSpeaking[] = {"name", "text", "textopt", "text_color", "text_ofsy",
                                            "text_center_on", "text_center_off", "msgwait", "inputwait"};
    const std::vector<Command> commands = Commands(script);
    std::ostringstream found;
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        bool speaks = std::find(std::begin(kSpeaking), std::end(kSpeaking), it->op) != std::end(kSpeaking);
        if (it->op == "charaimage_set") {
            const auto onSlot = [&](const Command& n) {
                return n.op.rfind("charaimage_", 0) == 0 && n.slot == it->slot;
            };
            const auto next = std::find_if(it + 1, commands.end(), onSlot);
            speaks = next == commands.end() || next->op != "charaimage_flagnface";
        }
        if (speaks) {
            found << script.string() << ":" << it->line << " " << it->op << "\n";
        }
    }
    return found.str();
}

// The high-tempo set (the menu's arcade style, "no dialogue") and the boss
// rush keep the cut-scenes' staging without a word, in either language;
// the story sets show the check finds what it looks for.
TEST(ScriptSetsTest, OnlyTheStoryCutScenesSpeak)
{
    struct Case {
        const char* set;
        bool speaks;
    };
    const Case cases[] = {
        {"DATA/SCRIPT", true},
        {"DATA/SCRIPTEN", true},
        {"DATA/SCRIPTHT", false},
        {"DATA/SCRIPTBR", false},
    };
    const fs::path root = SAMPLE_SCRIPT_DIR;
    for (const Case& c : cases) {
        int scripts = 0;
        std::string found;
        for (const auto& entry : fs::recursive_directory_iterator(root / c.set / "DEMO")) {
            if (entry.path().extension() == ".stx") {
                ++scripts;
                found += Dialogue(entry.path());
            }
        }
        EXPECT_GT(scripts, 25) << c.set;
        if (c.speaks) {
            EXPECT_GT(std::count(found.begin(), found.end(), '\n'), 100) << c.set;
        } else {
            EXPECT_EQ(found, "") << c.set;
        }
    }
}

} // namespace
