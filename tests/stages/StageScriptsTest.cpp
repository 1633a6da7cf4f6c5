// The scripts of every stage in every script set, read from the built packs
// with the game's own loader and text reader: each word is a word of its
// language, each branch has its label, each path ends in a command that
// yields, and each stage brings enemies that fight and a boss with a gauge.
#include "Application.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Script.h"
#include "ScriptWords.h"
#include "System.h"
#include "TestSupport.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr u32 kRemaster = 0x20;
constexpr u32 kBossRush = 0x10;

struct ScriptSet {
    const char* name;
    u32 flags;
    bool english;
    // The story set's stage 0 comes with the game's opening flow.
    s32 firstStage;
};

const ScriptSet kSets[] = {
    {"story", 0, false, 1},
    {"story (English)", 0, true, 1},
    {"remaster", kRemaster, false, 0},
    {"boss rush", kBossRush, false, 0},
};

constexpr s32 kStages = 7;
constexpr s32 kEnemySlots = 48;
constexpr s32 kWaveSlots = 2;
constexpr s32 kDemoSlots = 16;

// What one script says, as the reader reads it.
struct Reading {
    std::vector<std::string> words;
    std::vector<std::string> problems;
};

template <size_t N> std::set<std::string> Words(const char* const (&list)[N])
{
    return std::set<std::string>(list, list + N);
}

// Commands whose quoted argument is text to show, not a label.
bool TakesText(const std::string& word)
{
    return word == "name" || word == "text" || word == "textopt" || word == "staffroll" || word == "print";
}

Reading Read(const ScriptText& text, const std::set<std::string>& language)
{
    Reading reading;
    std::string last;
    std::set<std::string> labels;
    std::set<std::string> targets;
    char word[SCRIPT_WORD_SIZE];
    for (s32 offset = 0; offset < text.size;) {
        std::memset(ScriptArgs.str, 0, sizeof(ScriptArgs.str));
        const s32 next = Script_ReadCommand(text.bytes, text.size, offset, word);
        if (word[0] == '\0' || next <= offset) {
            break;
        }
        const bool label = next < text.size && text.bytes[next] == ':';
        offset = label ? next + 1 : next;
        if (label) {
            labels.insert(word);
            continue;
        }
        last = word;
        reading.words.push_back(word);
        if (language.count(word) == 0) {
            reading.problems.push_back("unknown word " + last);
        }
        if (ScriptArgs.str[0] != '\0' && !TakesText(last)) {
            targets.insert(ScriptArgs.str);
        }
    }
    for (const std::string& target : targets) {
        if (labels.count(target) == 0) {
            reading.problems.push_back("a branch to the missing label " + target);
        }
    }
    // A path may end by looping back; any other end must yield.
    if (last != "end" && last != "stop" && last != "exit" && last != "wait" && last != "bra") {
        reading.problems.push_back("ends in " + last);
    }
    return reading;
}

bool Has(const Reading& reading, const char* word)
{
    for (const std::string& w : reading.words) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

bool Fires(const Reading& reading)
{
    for (const std::string& w : reading.words) {
        if (w.rfind("shot", 0) == 0 || w == "enemy_req" || w == "enemy_req2") {
            return true;
        }
    }
    return false;
}

class StageScriptsTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        lvtest::UserFolderTest::SetUp();
        mApplication = std::make_unique<Orb::Application>(ProductName);
        ASSERT_TRUE(mApplication->Initialize(GetModuleHandleA(nullptr), "", SW_SHOW));
    }
    void TearDown() override
    {
        lvtest::CloseApplication(*mApplication);
        mApplication.reset();
        lvtest::UserFolderTest::TearDown();
    }
    // The loaded slots of one kind of script; the list ends at the first gap.
    static s32 Load(SCRIPT_KIND kind, const ScriptSet& set, s32 stage, s32 count)
    {
        Script_LoadTexts(kind, Script_RootFolder(kind, set.flags, set.english), stage, s_slots, count);
        s32 loaded = 0;
        while (loaded < count && s_slots[loaded].size > 0) {
            ++loaded;
        }
        return loaded;
    }

    static ScriptText s_slots[kEnemySlots];
    std::unique_ptr<Orb::Application> mApplication;
};

ScriptText StageScriptsTest::s_slots[kEnemySlots];

// Between them the sets also use every command of every language, so each
// runs somewhere in play.
TEST_F(StageScriptsTest, EveryScriptReadsAsItsLanguage)
{
    struct Kind {
        SCRIPT_KIND kind;
        const char* name;
        s32 count;
        std::set<std::string> words;
        mutable std::set<std::string> unused;
    };
    const Kind kinds[] = {
        {SCRIPT_KIND_ENMSET, "wave", kWaveSlots, Words(stages::kWaveWords), Words(stages::kWaveWords)},
        {SCRIPT_KIND_ENEMY, "enemy", kEnemySlots, Words(stages::kEnemyWords), Words(stages::kEnemyWords)},
        {SCRIPT_KIND_DEMO, "cut-scene", kDemoSlots, Words(stages::kDemoWords), Words(stages::kDemoWords)},
    };
    for (const ScriptSet& set : kSets) {
        for (s32 stage = set.firstStage; stage < kStages; ++stage) {
            for (const Kind& kind : kinds) {
                // The remaster set shares the story set's waves.
                if (stage == 0
                    && std::strcmp(Script_RootFolder(kind.kind, set.flags, set.english), "DATA/SCRIPT") == 0) {
                    continue;
                }
                const s32 loaded = Load(kind.kind, set, stage, kind.count);
                EXPECT_GT(loaded, 0) << set.name << " stage " << stage << " has no " << kind.name << " scripts";
                for (s32 n = 0; n < loaded; ++n) {
                    const Reading reading = Read(s_slots[n], kind.words);
                    for (const std::string& problem : reading.problems) {
                        ADD_FAILURE() << set.name << " stage " << stage << " " << kind.name << " " << n << ": "
                                      << problem;
                    }
                    for (const std::string& word : reading.words) {
                        kind.unused.erase(word);
                    }
                }
            }
        }
    }
    for (const Kind& kind : kinds) {
        for (const std::string& word : kind.unused) {
            ADD_FAILURE() << "no " << kind.name << " script uses " << word;
        }
    }
}

// Every type of a stage's table has a script, at least three kinds take
// hits and fire, and every boss shows its gauge.
TEST_F(StageScriptsTest, EachStageHasFightingKindsAndABossWithAGauge)
{
    const std::set<std::string> language = Words(stages::kEnemyWords);
    for (const ScriptSet& set : kSets) {
        if (set.english) {
            continue; // the English set has cut-scenes only
        }
        for (s32 stage = set.firstStage; stage < kStages; ++stage) {
            const s32 loaded = Load(SCRIPT_KIND_ENEMY, set, stage, kEnemySlots);
            const EnemyTypeRecord* types = EnemyTypeTables[stage];
            std::set<std::string> kinds;
            s32 bosses = 0;
            for (s32 t = 1; t < ENEMY_TYPE_COUNT && types[t].name[0] != '\0'; ++t) {
                const s32 slot = types[t].scriptSlot < 0 ? t : types[t].scriptSlot;
                ASSERT_LT(slot, loaded) << set.name << " stage " << stage << " type " << t << " has no script";
                const Reading reading = Read(s_slots[slot], language);
                if (Has(reading, "hit_set") && Fires(reading)) {
                    kinds.insert(types[t].name);
                }
                if (types[t].flags & ENEMYTYPE_BOSS) {
                    ++bosses;
                    EXPECT_TRUE(Has(reading, "life_bossgaugeset"))
                        << set.name << " stage " << stage << " boss type " << t;
                }
            }
            EXPECT_GE(kinds.size(), 3u) << set.name << " stage " << stage;
            EXPECT_GT(bosses, 0) << set.name << " stage " << stage;
        }
    }
}

} // namespace
