// Every stage of the story set, the remaster set and the boss rush played
// through the real program, one stage per test, from its opening cut-scene
// to the link into the next stage (after stage 6: the ending), by a scripted
// pad: it steers the fighter onto the enemies, fires the gatling, the winder
// and the lock-on weapons and their charges, and skips the cut-scenes as a
// player in a hurry would. Each stage prints what it saw. Each stage is also
// played by a pilot who never fires and watches every cut-scene, so that
// every boss has to leave by itself once its time is up.
#include "Application.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Mesh.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_Vector.h"
#include "Effect/Effect2D.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Score.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "System.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"
#include "Pilot.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The cut-scene each stage opens with.
const s32 kOpenings[7] = {1, 9, 17, 25, 33, 41, 49};

// The file names of the stage's meshes.
std::set<std::string> MeshNames()
{
    std::set<std::string> names;
    for (const tagKIVMESH* mesh : StageMeshSlots) {
        if (mesh) {
            names.insert(mesh->fileName);
        }
    }
    return names;
}

// What one stage showed.
struct StageSeen {
    bool opening = false;
    std::set<s32> appeared;
    std::set<s32> fired;
    std::set<s32> killed;
    s32 kills = 0;
    bool bossAppeared = false;
    bool bossGauge = false;
    // Every boss gauge started full.
    bool gaugesFull = true;
    bool bossKilled = false;
    bool tallied = false;
    u32 destroyed = 0;
    s64 tally = -1;
    // Kills by the gatling, the winder and the lock-on.
    u32 byWeapon[3] = {};
    bool reached = false;
    bool scenery = false;
    // The next stage's opening cut-scene started after the link.
    bool nextOpening = false;
    // The boss warning's band and lines, which hold or repeat, were gone
    // when the next stage began.
    bool spritesCleared = false;
    // The count-down left at the end of each boss fight: what it paid.
    std::vector<s32> bossTimeLeft;
    s32 frames = 0;

    // Kinds that appeared, fired and were shot down.
    std::set<s32> FullKinds() const
    {
        std::set<s32> kinds;
        for (s32 type : killed) {
            if (appeared.count(type) && fired.count(type)) {
                kinds.insert(type);
            }
        }
        return kinds;
    }
    std::string Describe() const
    {
        auto list = [](const std::set<s32>& s) {
            std::string out;
            for (s32 v : s) {
                out += std::to_string(v) + " ";
            }
            return out;
        };
        char text[200];
        std::snprintf(text, sizeof(text),
                      "kills %d (gatling %u, winder %u, lock-on %u), boss %d/%d/%d, destroyed %u, tally %lld, %d frames",
                      kills, byWeapon[0], byWeapon[1], byWeapon[2], bossAppeared, bossGauge, bossKilled, destroyed,
                      static_cast<long long>(tally), frames);
        return "appeared " + list(appeared) + "| fired " + list(fired) + "| killed " + list(killed) + "| " + text;
    }
};

struct StageCase {
    const char* set;
    u32 flags;
    s32 stage;
};

void PrintTo(const StageCase& c, std::ostream* out)
{
    *out << c.set << " stage " << c.stage;
}

class StagePlayTest : public lvtest::UserFolderTest {
protected:
    // The game seeds its random streams from the clock, the gameplay one
    // when the replay recording starts; a test plays one known game, so
    // that a failure plays the same way again.
    static void StartGame(u32 flags, s32 stage)
    {
        System_ReleaseProcess();
        KIV_SetRandSeed(0, kSeed);
        Main_Initialize(flags, static_cast<u32>(stage), 0, -1);
        KIV_SetRandSeed(1, kSeed);
        ProcessMode = PROCESS_GAME;
    }
    static constexpr u32 kSeed = 0x2f6a91c3u;

    // Plays the stage from its opening until the game links into the next
    // stage or, after stage 6, is completed.
    // A pilot that never fires stops at the boss's appearance, unless it
    // waits the bosses out: then it also watches every cut-scene to its
    // end, which starts each boss's count-down as late as it can start.
    StageSeen Play(Orb::Application& application, s32 stage, s32 frameLimit, bool fires = true,
                   bool waitsOut = false)
    {
        StageSeen seen;
        lvtest::Pad pad;
        lvtest::Pilot pilot(fires, false, !waitsOut);
        u32 lastDestroyed = 0;
        bool wasAlive[ENEMY_POOL_SIZE] = {};
        s32 wasType[ENEMY_POOL_SIZE] = {};
        bool wasBoss[ENEMY_POOL_SIZE] = {};
        s32 wasParent[ENEMY_POOL_SIZE] = {};
        bool stageResult = false;
        const EnemyRecord* lastGauged = nullptr;
        bool countingDown = false;
        s32 bossTime = 0;
        const std::set<std::string> stageMeshes = MeshNames();
        for (s32 frame = 0; frame < frameLimit && !seen.reached && (fires || waitsOut || !seen.bossAppeared);
             ++frame) {
            // The fighter cannot be hit: the pilot aims and fires but does
            // not dodge, and a lost game would end the stage early.
            PlayerState.flags |= PLAYER_FLAG_DEMO_NOHIT;
            pad.Clear();
            pilot.Frame(&pad);
            pad.Apply();
            const u32 scoreBefore = RunScore.score;
            application.UpdateAll();
            pilot.Learn();
            seen.frames = frame + 1;
            // A boss fight's end pays what its count-down held on the frame before.
            if (countingDown && !(GameModeFlags & GAMEMODE_BONUS_COUNTDOWN)) {
                seen.bossTimeLeft.push_back(bossTime);
            }
            countingDown = (GameModeFlags & GAMEMODE_BONUS_COUNTDOWN) != 0;
            bossTime = StageScores[stage].bossTime;
            if (frame < 3 && (DemoState.flags & DF_RUN) && DemoState.id == kOpenings[stage]) {
                seen.opening = true;
            }
            // A boss gauge starts full, as a player expects.
            const EnemyRecord* gauged = (HudState.flags & HUD_BOSS_SHOWN) ? HudState.boss.enemy : nullptr;
            if (gauged && gauged != lastGauged && gauged->type != 0 && gauged->typeRecord) {
                seen.gaugesFull &= gauged->life >= gauged->typeRecord->hitPoints;
            }
            lastGauged = gauged;
            // Kills the score counted were made by the fighter's shots:
            // nothing else scores a kill while the fighter cannot be hit.
            // An enemy shot down is left dead, or already gone when its
            // script ends at once; one that left is gone too. A gone one
            // counts only in a frame where the kills add up; parts that
            // went with their carrier are never scored.
            const u32 destroyed = StageScores[stage].destroyed;
            std::vector<u32> dead;
            std::vector<u32> gone;
            for (u32 i = 0; i < ENEMY_POOL_SIZE; ++i) {
                const EnemyRecord& e = EnemyPool[i];
                const bool alive = e.type != 0 && !(e.flags & ENEMY_DEAD);
                if (alive) {
                    seen.appeared.insert(e.type);
                    if (e.typeRecord->flags & ENEMYTYPE_BOSS) {
                        seen.bossAppeared = true;
                        seen.bossGauge |= (HudState.flags & HUD_BOSS_SHOWN) && HudState.boss.enemy == &e;
                    }
                }
                if (!wasAlive[i] || (alive && e.type == wasType[i])) {
                    continue;
                }
                const s32 parent = wasParent[i];
                const EnemyRecord* carrier = parent >= 0 ? &EnemyPool[parent] : nullptr;
                if (carrier && (carrier->type == 0 || (carrier->flags & ENEMY_DEAD))) {
                    continue;
                }
                (e.type == wasType[i] ? dead : gone).push_back(i);
            }
            const u32 newKills = destroyed - lastDestroyed;
            seen.kills += static_cast<s32>(newKills);
            if (dead.size() + gone.size() == newKills) {
                dead.insert(dead.end(), gone.begin(), gone.end());
            }
            for (u32 i : dead) {
                seen.killed.insert(wasType[i]);
                seen.bossKilled |= wasBoss[i];
            }
            for (u32 i = 0; i < ENEMY_POOL_SIZE; ++i) {
                const EnemyRecord& e = EnemyPool[i];
                wasAlive[i] = e.type != 0 && !(e.flags & ENEMY_DEAD);
                wasType[i] = e.type;
                wasBoss[i] = wasAlive[i] && (e.typeRecord->flags & ENEMYTYPE_BOSS);
                wasParent[i] = wasAlive[i] && e.parent ? static_cast<s32>(e.parent->index) : -1;
            }
            lastDestroyed = destroyed;
            for (const ShotRecord& shot : EnemyShotPool) {
                if (shot.kind != 0 && shot.owner && shot.owner->type != 0) {
                    seen.fired.insert(shot.owner->type);
                }
            }
            // The enemy bonus of the tally, paid once whether the
            // cut-scene is watched or skipped.
            const bool result = (DemoState.flags & DF_STAGERESULT) != 0;
            if (stageResult && !result) {
                seen.tallied = true;
                seen.destroyed = StageScores[stage].destroyed;
                seen.tally = static_cast<s64>(RunScore.score) - scoreBefore;
            }
            stageResult = result;

            if (stage < 6) {
                const bool reached = StageNo == stage + 1;
                if (reached && !seen.reached) {
                    // The warning's band (9), line makers (24, 26) and lines (25, 27).
                    seen.spritesCleared = std::none_of(std::begin(Effect2DPool), std::end(Effect2DPool),
                                                       [](const Effect2DRecord& effect) {
                                                           const u16 id = static_cast<u16>(effect.id);
                                                           return id == 9 || (id >= 24 && id <= 27);
                                                       });
                }
                seen.reached = reached;
            } else {
                seen.reached = (GameModeFlags & (GAMEMODE_COMPLETED | GAMEMODE_COMPLETED_TRUE)) != 0;
            }
        }
        // The next stage starts with its own opening.
        for (s32 frame = 0; frame < 3 && seen.reached && stage < 6 && !seen.nextOpening; ++frame) {
            application.UpdateAll();
            seen.nextOpening = (DemoState.flags & DF_RUN) && DemoState.id == kOpenings[stage + 1];
        }
        const ScoreRecord& score = StageScores[stage];
        seen.byWeapon[0] = score.gatlingHits;
        seen.byWeapon[1] = score.winderHits;
        seen.byWeapon[2] = score.lockonHits;
        // The link loads meshes of the next stage's own.
        for (const std::string& name : MeshNames()) {
            seen.scenery |= !stageMeshes.count(name);
        }
        return seen;
    }
};

class EveryStageTest : public StagePlayTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(EveryStageTest, PlaysFromItsOpeningToTheNextStage)
{
    const StageCase& c = GetParam();
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartGame(c.flags, c.stage);

    const StageSeen seen = Play(application, c.stage, 20000);
    std::printf("%s stage %d: %s\n", c.set, c.stage, seen.Describe().c_str());
    EXPECT_TRUE(seen.opening) << "the opening cut-scene";
    // The boss rush sends the bosses alone, some with the parts they carry.
    const size_t kinds = (c.flags & GAMEMODE_BOSSRUSH) ? 1 : 3;
    EXPECT_GE(seen.FullKinds().size(), kinds) << "kinds that appear, fire and are shot down: " << seen.Describe();
    EXPECT_TRUE(seen.bossAppeared && seen.bossGauge) << "the boss and its gauge";
    EXPECT_TRUE(seen.gaugesFull) << "a boss gauge started part empty";
    EXPECT_TRUE(seen.bossKilled) << "the boss is shot down";
    EXPECT_TRUE(seen.tallied) << "the tally";
    EXPECT_GT(seen.destroyed, 0u);
    EXPECT_EQ(seen.tally, static_cast<s64>(seen.destroyed) * 300) << "the enemy bonus";
    EXPECT_TRUE(seen.reached) << "the stage hands over";
    if (c.stage < 6) {
        EXPECT_TRUE(seen.scenery) << "the next stage's scenery";
        EXPECT_TRUE(seen.nextOpening) << "the next stage's opening";
        EXPECT_TRUE(seen.spritesCleared) << "the boss warning left on the screen";
        EXPECT_NE(Log().find("Stage_LinkLoad stage " + std::to_string(c.stage + 1)), std::string::npos);
    }

    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

// The waves lead on to the boss also for a player who never fires: none of
// them waits for a kill that only the fighter could make.
TEST_F(StagePlayTest, StageOneReachesItsBossWithoutAShotFired)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartGame(0, 1);

    const StageSeen seen = Play(application, 1, 8000, false);
    EXPECT_TRUE(seen.bossAppeared) << seen.Describe();
    EXPECT_EQ(seen.kills, 0);

    lvtest::CloseApplication(application);
}

std::vector<StageCase> Cases()
{
    std::vector<StageCase> cases;
    for (s32 stage = 0; stage <= 6; ++stage) {
        cases.push_back({"Story", 0, stage});
        cases.push_back({"Remaster", GAMEMODE_REMASTER, stage});
        cases.push_back({"BossRush", GAMEMODE_BOSSRUSH, stage});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sets, EveryStageTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<StageCase>& info) {
                             return std::string(info.param.set) + std::to_string(info.param.stage);
                         });

// A boss that is not fought stays until its count-down has run out and
// then leaves: only a boss destroyed early pays a bonus for the time left.
class WaitedOutTest : public StagePlayTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(WaitedOutTest, BossesLeaveOnlyWhenTheirCountDownHasRunOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "minutes of play that check the scripts, not memory use";
#endif
    const StageCase& c = GetParam();
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartGame(c.flags, c.stage);

    const StageSeen seen = Play(application, c.stage, 40000, false, true);
    EXPECT_TRUE(seen.reached) << "the stage hands over: " << seen.Describe();
    EXPECT_FALSE(seen.bossTimeLeft.empty()) << "a boss fight";
    for (size_t i = 0; i < seen.bossTimeLeft.size(); ++i) {
        EXPECT_EQ(seen.bossTimeLeft[i], 0) << "boss fight " << i << " ended with its count-down running";
    }
    EXPECT_FALSE(seen.bossKilled) << seen.Describe();
    EXPECT_EQ(seen.kills, 0) << seen.Describe();

    lvtest::CloseApplication(application);
}

INSTANTIATE_TEST_SUITE_P(Sets, WaitedOutTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<StageCase>& info) {
                             return std::string(info.param.set) + std::to_string(info.param.stage);
                         });

} // namespace
