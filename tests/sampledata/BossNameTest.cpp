// The boss gauge shows the boss type's name whatever the player's language,
// so every boss whose gauge the game shows carries a proper name in Latin
// letters that fits the gauge, and the cut-scenes call a boss by that same
// name in both languages: a line that names a boss in English names it in
// the Japanese cut-scene of the same place too. Read from the type tables
// and from the scripts as they are packed.
#include "Main/Enemy/Main_Enemy.h"
#include "TestSupport.h"

#include "port/text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Boss {
    int stage;
    int type;
    std::string name;
};

std::string Script(const std::string& set, int stage, int slot)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/%s/ENEMY/STG%02d/%03d.stx", set.c_str(), stage, slot);
    const fs::path file = std::string(SAMPLE_SCRIPT_DIR) + path;
    return fs::exists(file) ? TEXT_ToUtf8(lvtest::ReadFile(file.string()).c_str()) : std::string();
}

// Every type whose gauge the game shows: at spawn by its flags, or by its
// script's life_bossgaugeset.
std::vector<Boss> Bosses()
{
    std::vector<Boss> bosses;
    for (int stage = 0; stage < ENEMY_STAGES; ++stage) {
        for (int type = 1; type < ENEMY_TYPE_COUNT; ++type) {
            const EnemyTypeRecord& row = EnemyTypeTables[stage][type];
            const int slot = row.scriptSlot < 0 ? type : row.scriptSlot;
            const bool gauge = (row.flags & ENEMYTYPE_BOSSGAUGE) != 0 ||
                               Script("DATA/SCRIPT", stage, slot).find("life_bossgaugeset") != std::string::npos;
            if (gauge) {
                bosses.push_back({stage, type, std::string(row.name, strnlen(row.name, sizeof(row.name)))});
            }
        }
    }
    return bosses;
}

// The texts of the cut-scene lines of one file, as UTF-8.
std::string SaidIn(const fs::path& file)
{
    std::istringstream text(TEXT_ToUtf8(lvtest::ReadFile(file.string()).c_str()));
    std::string said;
    for (std::string line; std::getline(text, line);) {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && (line.compare(first, 5, "text ") == 0 || line.compare(first, 8, "textopt ") == 0)) {
            said += line.substr(first) + "\n";
        }
    }
    return said;
}

TEST(BossNameTest, BossesCarryProperNamesThatFitTheGauge)
{
    const std::vector<Boss> bosses = Bosses();
    ASSERT_GE(bosses.size(), 11u);
    for (const Boss& boss : bosses) {
        SCOPED_TRACE("stage " + std::to_string(boss.stage) + " type " + std::to_string(boss.type) + " \"" + boss.name + "\"");
        ASSERT_FALSE(boss.name.empty());
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(boss.name[0])));
        for (const char c : boss.name) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == ' ') << "'" << c << "'";
        }
        // Drawn from x 610 - 6 per letter at 7.5 per letter, inside the
        // gauge's frame at x 384 to 640.
        EXPECT_LE(610.0 + 1.5 * static_cast<double>(boss.name.size()), 640.0);
    }
}

TEST(BossNameTest, CutScenesCallABossByItsGaugeNameInBothLanguages)
{
    std::set<std::string> names;
    for (const Boss& boss : Bosses()) {
        names.insert(boss.name.substr(0, boss.name.find(' ')));
    }
    const fs::path english = fs::path(SAMPLE_SCRIPT_DIR) / "DATA/SCRIPTEN/DEMO";
    const fs::path japanese = fs::path(SAMPLE_SCRIPT_DIR) / "DATA/SCRIPT/DEMO";
    int named = 0;
    std::ostringstream faults;
    for (const auto& entry : fs::recursive_directory_iterator(english)) {
        if (entry.path().extension() != ".stx") {
            continue;
        }
        const fs::path other = japanese / fs::relative(entry.path(), english);
        const std::string en = SaidIn(entry.path());
        const std::string ja = fs::exists(other) ? SaidIn(other) : std::string();
        for (const std::string& name : names) {
            if ((en.find(name) != std::string::npos) != (ja.find(name) != std::string::npos)) {
                faults << fs::relative(entry.path(), english).string() << ": \"" << name << "\" in one language only\n";
            }
            named += en.find(name) != std::string::npos;
        }
    }
    EXPECT_GE(named, 1);
    EXPECT_EQ(faults.str(), "");
}

} // namespace
