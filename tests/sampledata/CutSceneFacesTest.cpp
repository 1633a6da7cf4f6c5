// The name plate lies under the left portrait slot, so whoever speaks must
// be the face shown there: every cut-scene of every script set is walked
// the way it plays, and at each line the faces on screen are checked
// against the speaker. Read from the scripts as they are packed.
#include "Main/Demo/Main_DemoWindow.h"
#include "SamplePng.h"
#include "TestSupport.h"

#include "port/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each speaker's face stems, over all stages.
const std::map<std::string, std::set<std::string>> kSpeakerFaces = {
    {"カイ", {"lead"}}, {"Kai", {"lead"}},
    {"ユナ", {"s1b", "s2b", "s3c", "s4b", "s5c"}}, {"Yuna", {"s1b", "s2b", "s3c", "s4b", "s5c"}},
    {"ゼノ", {"s3b", "s5b"}}, {"Zeno", {"s3b", "s5b"}},
    {"司令部", {"s0b"}}, {"隊長", {"s0b"}}, {"Leader", {"s0b"}},
};

// The centre of the default left slot, right over the plate's name.
constexpr int kPlateX = 128;

struct Slot {
    bool shown = false;
    bool face = true; // not marked as a picture
    int number = -1;
    bool aimed = false;
    int aimX = 0;
    bool pinned = false;
};

// The stem of a face row ("s1b" of "s1b_03"); empty for placeholders and
// pictures.
std::string Stem(int stage, int number)
{
    const std::string name = FaceTable[stage][number].name;
    const size_t bar = name.rfind('_');
    return bar == std::string::npos ? std::string() : name.substr(0, bar);
}

std::vector<int> Numbers(const std::string& args)
{
    std::vector<int> numbers;
    static const std::regex number(R"(-?\d+)");
    for (std::sregex_iterator it(args.begin(), args.end(), number), end; it != end; ++it) {
        numbers.push_back(std::stoi(it->str()));
    }
    return numbers;
}

// Plays the face, name and text commands of one cut-scene; each line said
// under another's face, or with the speaker's face off the plate, is one
// line of the result. `lines` counts the lines checked.
std::string Walk(const fs::path& script, int stage, int* lines)
{
    static const std::regex command(R"(^\s*([a-z_0-9]+)\s*(.*);)");
    static const std::regex quoted(R"re("([^"]*)")re");
    std::istringstream text(TEXT_ToUtf8(lvtest::ReadFile(script.string()).c_str()));
    std::ostringstream faults;
    Slot slots[2];
    std::string name;
    int number = 0;
    for (std::string line; std::getline(text, line);) {
        ++number;
        std::smatch match;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0 ||
            !std::regex_search(line, match, command)) {
            continue;
        }
        const std::string op = match[1].str();
        const std::string args = match[2].str();
        std::smatch words;
        const std::string said = std::regex_search(args, words, quoted) ? words[1].str() : std::string();
        const std::vector<int> n = Numbers(args);
        const bool slotCommand = op.rfind("charaimage_", 0) == 0 && !n.empty() && (n[0] == 0 || n[0] == 1);
        Slot* const slot = slotCommand ? &slots[n[0]] : nullptr;
        if (op == "name") {
            name = said;
        } else if (op == "charaimage_set" && slot && n.size() == 2) {
            *slot = Slot{true, true, n[1], false, 0, slot->pinned};
        } else if ((op == "charaimage_reset" || op == "charaimage_spdreset") && slot) {
            *slot = Slot{};
        } else if (op == "charaimage_setaim" && slot && slot->shown && n.size() == 7) {
            slot->aimed = true;
            slot->aimX = n[4] + FaceTable[stage][slot->number].w / 2;
        } else if (op == "charaimage_setmtx" && slot && slot->shown) {
            slot->pinned = true;
        } else if (op == "charaimage_flagnface" && slot) {
            slot->face = false;
        } else if ((op == "text" || op == "textopt") && !said.empty() && !name.empty()) {
            ++*lines;
            const std::string where = script.string() + ":" + std::to_string(number) + " " + name + ": ";
            const auto known = kSpeakerFaces.find(name);
            if (known == kSpeakerFaces.end()) {
                faults << where << "a speaker without faces\n";
                continue;
            }
            for (int side = 0; side < 2; ++side) {
                const Slot& s = slots[side];
                const std::string stem = s.shown && s.face ? Stem(stage, s.number) : std::string();
                if (stem.empty()) {
                    continue;
                }
                const int x = s.aimed ? s.aimX : s.pinned ? -1 : side == 0 ? kPlateX : 512;
                const bool speaker = known->second.count(stem) != 0;
                if (x == kPlateX && !speaker) {
                    faults << where << "named under " << stem << "'s face\n";
                } else if (x != kPlateX && speaker) {
                    faults << where << "own face away from the name plate\n";
                }
            }
        }
    }
    return faults.str();
}

TEST(CutSceneFacesTest, TheNamePlateNamesTheFaceAboveIt)
{
    struct Case {
        const char* set;
        int minimumLines; // the high-tempo and boss-rush cut-scenes say nothing
    };
    const fs::path root = SAMPLE_SCRIPT_DIR;
    for (const Case& c : {Case{"DATA/SCRIPT", 30}, Case{"DATA/SCRIPTHT", 0}, Case{"DATA/SCRIPTBR", 0},
                          Case{"DATA/SCRIPTEN", 30}}) {
        const char* const set = c.set;
        int lines = 0;
        std::string faults;
        for (int stage = 0; stage < FACE_STAGES; ++stage) {
            char folder[16];
            std::snprintf(folder, sizeof(folder), "STG%02d", stage);
            const fs::path dir = root / set / "DEMO" / folder;
            ASSERT_TRUE(fs::is_directory(dir)) << dir;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (entry.path().extension() == ".stx") {
                    faults += Walk(entry.path(), stage, &lines);
                }
            }
        }
        EXPECT_GE(lines, c.minimumLines) << set;
        EXPECT_EQ(faults, "") << set;
    }
}

// A character looks the same whichever stage shows them: each speaker's
// stems draw the same pictures for the expressions they share.
TEST(CutSceneFacesTest, EachSpeakerLooksTheSameInEveryStage)
{
    const fs::path faces = fs::path(SAMPLE_IMAGE_DIR) / "2DFACE_nmip";
    std::set<std::set<std::string>> checked;
    for (const auto& [speaker, stems] : kSpeakerFaces) {
        if (stems.size() < 2 || !checked.insert(stems).second) {
            continue;
        }
        const std::string first = *stems.begin();
        for (int n = 0; n < 2; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof(suffix), "_%02d.png", n);
            const lvtest::Picture model = lvtest::ReadPng(lvtest::ReadFile((faces / (first + suffix)).string()));
            ASSERT_GT(model.width, 0) << first << suffix;
            for (const std::string& stem : stems) {
                const lvtest::Picture other = lvtest::ReadPng(lvtest::ReadFile((faces / (stem + suffix)).string()));
                EXPECT_TRUE(other.width == model.width && other.height == model.height && other.rgba == model.rgba)
                    << speaker << ": " << stem << suffix << " is not drawn as " << first << suffix;
            }
        }
    }
    EXPECT_EQ(checked.size(), 2u) << "Yuna's and Zeno's faces";
}

} // namespace
