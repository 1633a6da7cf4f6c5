// Commands that reach other records: exit and spawning, enemy shots fired
// into the shot pool, ending shots, shadow discs, sounds and the stage.
#include "EnemyScriptFixture.h"

#include "Effect/PrgEffectTrail.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One degree in radians. The scripts give angles in degrees, while the records checked here hold
// radians.
constexpr f32 kDeg = 0.01745329f;

// A test writes scripts into slots, ties types to them and spawns an enemy. Spawn already carries
// out the script's first run up to its first wait or stop, so many checks follow it directly;
// Frame is needed just for what comes after a wait. The shot commands read the tables this fixture
// hangs into the controller.
class EnemyAttackTest : public escripttest::EnemyScriptTest {
protected:
    void SetUp() override
    {
        EnemyScriptTest::SetUp();
        EnemyShot_ResetPool();
        mMesh = tagKIVMESH{};
        // An empty mesh is enough, as these tests look at the shot records and draw nothing.
        ShotMeshTable[0] = &mMesh;
        for (ShotParamRecord& type : mShotTypes) {
            type = ShotParamRecord{};
            // Shots() passes over records whose kind is 0, so the test types carry another value.
            type.kind = 1;
            type.accel = 1.0f;
            type.scale = D3DXVECTOR3(1, 1, 1);
            for (s32& hit : type.hitShapes) {
                hit = -1;
            }
        }
        EnemySetController = EnemySetControllerRecord{};
        // With a null pointer here the shot commands would read the stage's own tables, as
        // BeforeTheEnemySetTheStagesOwnShotTypes relies on.
        EnemySetController.shotTable = mShotTypes;
        EnemySetController.typeTable = mTypes;
    }

    // The live shots in pool order.
    std::vector<const ShotRecord*> Shots() const
    {
        // The pointers lead into the pool itself: later changes to a shot show through them, but
        // shots fired afterwards need a new call.
        std::vector<const ShotRecord*> shots;
        for (const ShotRecord& shot : EnemyShotPool) {
            if (shot.kind != 0) {
                shots.push_back(&shot);
            }
        }
        return shots;
    }

    tagKIVMESH mMesh;
    ShotParamRecord mShotTypes[SHOT_TYPE_COUNT];
};

TEST_F(EnemyAttackTest, ExitFreesTheEnemyAndEndsEveryRun)
{
    // The sub-thread started below thread 1 runs at once and frees the enemy:
    // the outer run must not go on.
    SetScript(1, "substart \"A\" ; wait -1 ;\nA: substart \"B\" ; userdata_set 5 ; stop ;\nB: exit ;\n");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    Frame();
    EXPECT_EQ(e->type, 0);
    // A value of 5 would mean that thread A went on after the exit command in B had freed its
    // enemy.
    EXPECT_EQ(e->userData, 0);
    EXPECT_NE(e->flags & ENEMY_FREEING, 0u);
}

TEST_F(EnemyAttackTest, SpawnCommandsPlaceNewEnemies)
{
    SetScript(1, "rot_set 0.0, 10.0, 0.0 ; enemy_req 2, 1.0, 0.0, 0.0 ; enemy_req2 2, 0.0, 1.0, 0.0, 0.0, 20.0, 0.0 ;"
                 " enemy_reqchild 7, 2, 0, 0.0, 0.0, 3.0 ; wait -1 ;");
    SetScript(2, "wait -1 ;");
    SetType(1, 100);
    SetType(2, 50);
    EnemyRecord* e = Spawn(0, 1, D3DXVECTOR3(10, 0, 0));
    EXPECT_EQ(EnemyPool[1].type, 2);
    // The offset is added to the spawner's place, 10 + 1 = 11, without being turned by its 10
    // degrees.
    EXPECT_EQ(EnemyPool[1].position, D3DXVECTOR3(11, 0, 0));
    // 270 degrees in radians: enemy_req gives the new enemy this base angle and takes nothing from
    // the spawner's rotation. enemy_req2 below does add it, 10 + 20 = 30 degrees.
    EXPECT_FLOAT_EQ(EnemyPool[1].rotation.y, 4.712389f);
    EXPECT_EQ(EnemyPool[1].parent, nullptr);
    EXPECT_EQ(EnemyPool[1].childId, -1);
    EXPECT_EQ(EnemyPool[2].position, D3DXVECTOR3(10, 1, 0));
    EXPECT_FLOAT_EQ(EnemyPool[2].rotation.y, 10.0f * kDeg + 20.0f * kDeg);

    const EnemyRecord& child = EnemyPool[3];
    // The link goes both ways, by the parent pointer with the id 7 and by the parent's child list
    // at index 0.
    EXPECT_EQ(child.parent, e);
    EXPECT_EQ(child.childId, 7);
    EXPECT_EQ(e->children[0], &child);
    EXPECT_NE(child.flags & ENEMY_FIXPARENT, 0u);
    // The child keeps a pointer to the parent's matrix, not a copy, so it depends on that matrix
    // staying where it is.
    EXPECT_EQ(child.parentMatrix, e->worldMatrix);
    EXPECT_EQ(child.parentOffset, D3DXVECTOR3(0, 0, 3));
    EXPECT_EQ(child.position, D3DXVECTOR3(10, 0, 3));
    // Equal positions mean that the child does not seem to have moved in its first frame.
    EXPECT_EQ(child.prevPosition, child.position);
    EXPECT_EQ(child.localPosition, D3DXVECTOR3(0, 0, 0));
}

TEST_F(EnemyAttackTest, AnEnemySpawnedByACommandRunsOnABudgetOfItsOwn)
{
    // Each spawned enemy's first run never waits and is cut off; the
    // spawning run keeps its own budget and goes on.
    SetScript(1, "enemy_req 2, 0.0, 0.0, 0.0 ; enemy_req 2, 0.0, 0.0, 0.0 ; enemy_req 2, 0.0, 0.0, 0.0 ;"
                 " userdata_set 1 ; wait -1 ;");
    SetScript(2, "L: userdata_add 1 ; bra \"L\" ;");
    SetType(1, 100);
    SetType(2, 100);
    EnemyRecord* e = Spawn(0, 1);
    // With a shared budget the first endless script would have used it up, and this command would
    // never have been reached.
    EXPECT_EQ(e->userData, 1);
    EXPECT_NE(e->threads[0].text, nullptr);
    for (s32 n = 1; n <= 3; ++n) {
        EXPECT_EQ(EnemyPool[n].type, 2) << n;
        // The cut-off ends the thread but leaves the enemy in the pool.
        EXPECT_EQ(EnemyPool[n].threads[0].text, nullptr) << n;
        // A lower bound shows that the loop ran for a good while before it was cut off, without
        // tying the test to the exact limit.
        EXPECT_GT(EnemyPool[n].userData, 100) << n;
    }
}

TEST_F(EnemyAttackTest, ShotsLeaveFromTheEnemyFrameWithoutItsScale)
{
    SetScript(1, "rot_set 0.0, 30.0, 0.0 ; shot 3, 90.0, 0.0, 0.0, 0.0 ; shot 3, 0.0, 0.0, 0.0, 1.0 ; stop ;");
    SetType(1, 100);
    // Built by hand instead of by Spawn, so that the world matrix can hold a scale before the
    // script runs.
    EnemyRecord* e = &EnemyPool[0];
    *e = EnemyRecord{};
    e->type = 1;
    e->typeRecord = &mTypes[1];
    e->position = D3DXVECTOR3(1, 2, 3);
    KIV_MtxIdentity(&e->mesh.world);
    // With the scale left in, the second shot's offset of 1 along z would end at 3 + 2 = 5; the
    // test asks for 3 + 1 = 4.
    e->mesh.world._11 = e->mesh.world._22 = e->mesh.world._33 = 2.0f;
    e->mesh.world._41 = 1.0f;
    e->mesh.world._42 = 2.0f;
    e->mesh.world._43 = 3.0f;
    e->worldMatrix = &e->mesh.world;
    e->threads[0].text = &EnemyScriptSlots[1];
    EnemyScript_Exec(e, &e->threads[0], 0);

    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0]->param, &mShotTypes[3]);
    EXPECT_EQ(shots[0]->owner, e);
    EXPECT_EQ(shots[0]->position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(shots[0]->offset, D3DXVECTOR3(0, 0, 0));
    // The aim adds to the y angle in the view from above.
    EXPECT_FLOAT_EQ(shots[0]->rotation.y, 30.0f * kDeg + 90.0f * kDeg);
    EXPECT_EQ(shots[1]->position, D3DXVECTOR3(1, 2, 4));
    EXPECT_EQ(shots[1]->offset, D3DXVECTOR3(0, 0, 1));
    // A plain shot takes the enemy's place once and then flies free, unlike the shot_mtx commands.
    EXPECT_EQ(shots[0]->followMatrix, nullptr);

    // From the side the aim turns the x angle.
    ViewMode = 1;
    SetScript(1, "shot 3, 90.0, 0.0, 0.0, 0.0 ; stop ;");
    // Slot 1 has been given new text, so the thread is set on it again before the direct call.
    e->threads[0].text = &EnemyScriptSlots[1];
    EnemyScript_Exec(e, &e->threads[0], 0);
    // The pool is listed again, because the earlier list was made before this third shot. The
    // enemy's own x angle is 0, so the aim alone gives 90 degrees.
    EXPECT_FLOAT_EQ(Shots()[2]->rotation.x, 90.0f * kDeg);
}

TEST_F(EnemyAttackTest, BoneShotsFollowTheirFrameAndDrawInOrder)
{
    SetScript(1, "shot_mtx 0, 5, 45.0, 0.0, 0.0, 0.0 ; shot_mtxrotcircle 1, 5, 10.0, 10.0, 0.0, 0.0, 0.0 ;"
                 " shot_mtxrand00 2, 5, 0.0, 0.5, 0.5, 0.25, 0.25, 0.0, 1.0, 0.0 ; stop ;");
    SetType(1, 100);
    // Noted before the spawn, since the script already draws its random numbers within it.
    const u32 seed = KIV_RandSeed[1];
    EnemyRecord* e = Spawn(0, 1, D3DXVECTOR3(4, 5, 6));
    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 3u);
    // Not skinned: the enemy frame, the bone ignored.
    EXPECT_EQ(shots[0]->followMatrix, e->worldMatrix);
    EXPECT_EQ(shots[0]->position, D3DXVECTOR3(4, 5, 6));
    EXPECT_FLOAT_EQ(shots[0]->rotation.y, 45.0f * kDeg);
    // yawOffset keeps the 10 as written in the script, while the rotation angles are turned into
    // radians.
    EXPECT_FLOAT_EQ(shots[1]->yawOffset, 10.0f);
    EXPECT_FLOAT_EQ(shots[1]->rotation.x, 10.0f * kDeg);
    EXPECT_FLOAT_EQ(shots[1]->rotation.y, 10.0f * kDeg);
    // Both ends of each random range are equal, 0.5 and 0.5 or 0.25 and 0.25, so the result is
    // fixed although the draws still take place.
    EXPECT_FLOAT_EQ(shots[2]->speed, 0.5f);
    EXPECT_FLOAT_EQ(shots[2]->drift, 0.25f);
    EXPECT_EQ(shots[2]->position, D3DXVECTOR3(4, 6, 6));
    // Three draws for the circle, two for the random speed and drift.
    u32 expected = seed;
    // Steps the generator by hand, wrapping at 32 bits. A command that drew once more or less
    // would end on another seed and shift whatever is drawn later.
    for (s32 n = 0; n < 5; ++n) {
        expected = expected * 214013u + 2531011u;
    }
    EXPECT_EQ(KIV_RandSeed[1], expected);
}

TEST_F(EnemyAttackTest, ShotTypesOutsideTheTableStopTheScript)
{
    SetScript(1, "shot 48, 0.0, 0.0, 0.0, 0.0 ; userdata_set 1 ; stop ;");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    // A number outside the table ends the run, so the next command is not reached. An undefined
    // row inside the table is milder: it makes no shot and the script goes on.
    EXPECT_EQ(e->userData, 0);
    EXPECT_TRUE(Shots().empty());
    EXPECT_NE(Log().find("shot: shot type 48"), std::string::npos);
}

TEST_F(EnemyAttackTest, EndingShotsAndShotLikeEnemies)
{
    SetScript(1, "shot 0, 0.0, 0.0, 0.0, 0.0 ; shot 0, 0.0, 0.0, 0.0, 0.0 ; wait 1 ; shot_endall ; userdata_set 1 ;"
                 " stop ;");
    SetScript(2, "wait -1 ;");
    SetType(1, 100);
    SetType(2, 100, ENEMYTYPE_SHOTLIKE);
    EnemyRecord* shooter = Spawn(0, 1);
    EnemyRecord* shotLike = Spawn(1, 2);
    ASSERT_EQ(Shots().size(), 2u);
    Frame();
    // shot_endall treats shot-like enemies as shots, but frees them at once, whereas real shots
    // are just marked.
    EXPECT_EQ(shotLike->type, 0);
    EXPECT_EQ(shooter->userData, 1);
    for (const ShotRecord* shot : Shots()) {
        EXPECT_NE(shot->flags & SHOT_ENDREQ, 0u);
    }
    // The marked shots stay in the pool until this update takes them out, so the flag could still
    // be checked above.
    EnemyShot_UpdateAll();
    EXPECT_TRUE(Shots().empty());

    // A shot-like enemy ending them all removes itself; its run ends there.
    SetScript(2, "shot_endall ; userdata_set 1 ; stop ;");
    // The first shot-like enemy has been freed, so slot 1 can be used again.
    shotLike = Spawn(1, 2);
    EXPECT_EQ(shotLike->type, 0);
    // The command behind shot_endall must not run, because the record no longer belongs to a
    // living enemy.
    EXPECT_EQ(shotLike->userData, 0);
}

TEST_F(EnemyAttackTest, ShadowDiscsStageAndSounds)
{
    StageState.scrollRot = D3DXVECTOR3(0, 0, 0);
    SetScript(1, "eft_shadowsetprim 0, 16, 0.0, -1.0, 0.0, 2.5 ; eft_shadowsetprim 0, 8, 0.0, 0.0, 0.0, 1.0 ;"
                 " eft_shadowreset 0 ; stage_scrollposset 0.0, 0.0, -0.5 ; stage_scrollrotset 0.0, 180.0, 0.0 ;"
                 " stage_brightset 1.0 ; sound_swing ; sound_beam 0.5 ; userdata_set 1 ; stop ;");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    // A null frame marks an unused disc. Resetting disc 0 does not move the second one up: it
    // stays at index 1 with its 8 segments.
    EXPECT_EQ(e->shadows[0].frame, nullptr);
    EXPECT_EQ(e->shadows[1].frame, e->worldMatrix);
    EXPECT_EQ(e->shadows[1].segments, 8u);
    EXPECT_EQ(StageState.scrollSpeedTarget, D3DXVECTOR3(0, 0, -0.5f));
    // The script's 180 degrees arrive as radians; the scroll speed above is passed on unchanged.
    EXPECT_FLOAT_EQ(StageState.scrollRotSpeedTarget.y, 180.0f * kDeg);
    // The command's value goes into darknessTarget as it is, so 1.0 is not turned round on the
    // way.
    EXPECT_FLOAT_EQ(StageState.darknessTarget, 1.0f);
    // Sounds without a sound layer are refused quietly.
    EXPECT_EQ(e->userData, 1);
}

} // namespace

namespace {

TEST_F(EnemyAttackTest, ChildrenAreDestroyedByTheirParentPointer)
{
    SetScript(1, "wait 1 ; child_killall ; stop ;");
    SetScript(2, "wait -1 ;");
    SetType(1, 100);
    SetType(2, 100);
    EnemyRecord* parent = Spawn(0, 1);
    EnemyRecord* listed = Spawn(1, 2);
    EnemyRecord* unlisted = Spawn(2, 2);
    EnemyRecord* other = Spawn(3, 2);
    // The links are set by hand so that one child is missing from the parent's list. Both must
    // die, so the command has to go by the parent pointer and not by children[].
    listed->parent = parent;
    unlisted->parent = parent;
    parent->children[0] = listed;
    Frame();
    EXPECT_NE(listed->flags & ENEMY_DEAD, 0u);
    EXPECT_NE(unlisted->flags & ENEMY_DEAD, 0u);
    // This enemy has the same type but no parent, so it must be left alone.
    EXPECT_EQ(other->flags & ENEMY_DEAD, 0u);
}

TEST_F(EnemyAttackTest, ModelReplacementPlacesTheCopyAtTheEnemy)
{
    tagKIVMESH model{};
    // The count of 3 serves as a mark by which the copy is recognised in the enemy's mesh.
    model.materialCount = 3;
    EnemyXModelTable[2] = &model;
    SetScript(1, "rot_set 0.0, 90.0, 0.0 ; obj_copymesh 2 ; userdata_set 1 ; obj_copymesh 3 ; userdata_set 2 ; stop ;");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1, D3DXVECTOR3(1, 2, 3));
    // The table entry points to a local mesh, so it is taken out once Spawn has run the script,
    // before the mesh goes out of scope.
    EnemyXModelTable[2] = nullptr;
    EXPECT_EQ(e->mesh.materialCount, 3u);
    EXPECT_EQ(e->mesh.pos, D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(e->mesh.angle.y, 90.0f * kDeg);
    // The pointer must lead to the enemy's own matrix, not to one in the model that was copied.
    EXPECT_EQ(e->worldMatrix, &e->mesh.world);
    // The world matrix already holds the enemy's place after the command, without waiting for a
    // further frame.
    EXPECT_FLOAT_EQ(e->mesh.world._41, 1.0f);
    EXPECT_FLOAT_EQ(e->mesh.world._43, 3.0f);
    // Model 3 is not loaded: the script stops.
    EXPECT_EQ(e->userData, 1);
    EXPECT_NE(Log().find("obj_copymesh: model 3"), std::string::npos);
}

TEST_F(EnemyAttackTest, TrailsAreAttachedToTheShotAndStoppedWithIt)
{
    // The effect pools as the game start leaves them.
    for (PrgTrailRecord& record : PrgEffectPool3) {
        record.state = PRGEFFECT_FREE;
    }
    // Two bits are set, 1 and 2, so two trails are made. They fill the shot's list from the front,
    // at 0 and 1, not at the bit numbers.
    mShotTypes[4].effectBits = 0x6;
    SetScript(1, "shot 4, 0.0, 0.0, 0.0, 0.0 ; stop ;");
    SetType(1, 100);
    Spawn(0, 1);
    ASSERT_EQ(Shots().size(), 1u);
    ShotRecord* shot = &EnemyShotPool[0];
    EXPECT_NE(shot->effects[0], nullptr);
    EXPECT_NE(shot->effects[1], nullptr);
    EXPECT_EQ(shot->effects[2], nullptr);
    // Ending the shot clears its pointers, so it holds on to no trail that goes on without it.
    EnemyShot_Kill(shot);
    for (void* effect : shot->effects) {
        EXPECT_EQ(effect, nullptr);
    }
    // Stopping lets each trail end by itself.
    EXPECT_NE(PrgEffectPool3[0].flags & PRGEFFECT_STOP, 0u);
}

} // namespace

#include "Player/PlayerShot.h"

namespace {

// Covers the commands by which an enemy fires the player's kind of shot. These go into
// PlayerShotPool, which is emptied here along with the count of last frame's enemies used by the
// random lock-on.
class EnemyPlayerShotTest : public EnemyAttackTest {
protected:
    void SetUp() override
    {
        EnemyAttackTest::SetUp();
        for (PlayerShotRecord& shot : PlayerShotPool) {
            shot = PlayerShotRecord{};
        }
        CountedEnemiesPrev = 0;
    }
    std::vector<const PlayerShotRecord*> PlayerShots() const
    {
        std::vector<const PlayerShotRecord*> shots;
        for (const PlayerShotRecord& shot : PlayerShotPool) {
            if (shot.type != 0) {
                shots.push_back(&shot);
            }
        }
        return shots;
    }
    // Gives the seed that a known number of draws leads to. Comparing it with the real one checks
    // how many draws a command made without looking at the drawn values.
    static u32 Advance(u32 seed, s32 draws)
    {
        for (s32 n = 0; n < draws; ++n) {
            seed = seed * 214013u + 2531011u;
        }
        return seed;
    }
};

TEST_F(EnemyPlayerShotTest, GatlingRoundsOfThePlayersKind)
{
    SetScript(1, "rot_set 0.0, 45.0, 0.0 ; shot_gatling 7, 0.5, 0.5, 0.0, 0.0, 1.0 ; stop ;");
    SetType(1, 100);
    Spawn(0, 1, D3DXVECTOR3(1, 2, 3));
    const auto shots = PlayerShots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->type, 2);
    // The damage is the command's first argument, 7, and the yaw comes from the enemy's own 45
    // degrees.
    EXPECT_EQ(shots[0]->damage, 7);
    EXPECT_NE(shots[0]->flags & PSHOT_GATLING, 0u);
    EXPECT_FLOAT_EQ(shots[0]->angles.y, 45.0f * kDeg);
}

TEST_F(EnemyPlayerShotTest, LockOnLasersChooseAnotherEnemy)
{
    SetScript(1, "wait -1 ;");
    SetType(1, 100);
    SetScript(2, "wait -1 ;");
    SetType(2, 100);
    EnemyRecord* shooter = Spawn(0, 2, D3DXVECTOR3(0, 0, 0));
    EnemyRecord* target = Spawn(1, 1, D3DXVECTOR3(-5, 0, 0));
    struct Case {
        const char* source;
        s32 lasers;
        s32 draws;
    };
    // A laser costs four draws, so 3 lasers take 12 and 2 take 8. A refused target or a count of 0
    // must leave the seed untouched. With -1 the command picks the target itself, and slot 1 holds
    // the one other enemy.
    const Case cases[] = {
        {"shot_lockon 1, 3, 0, 0.1, 0.2 ;", 3, 12},
        {"shot_lockon -1, 2, 1, 0.1, 0.2 ;", 2, 8},
        {"shot_lockon 0, 2, 0, 0.1, 0.2 ;", 0, 0}, // itself
        {"shot_lockon 5, 2, 0, 0.1, 0.2 ;", 0, 0}, // a free slot
        {"shot_lockon 1, 0, 0, 0.1, 0.2 ;", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        for (PlayerShotRecord& shot : PlayerShotPool) {
            shot = PlayerShotRecord{};
        }
        SetScript(3, std::string(c.source) + " stop ;");
        const u32 seed = KIV_RandSeed[1];
        // A fresh thread drops the place where the last case stopped, so each script is read from
        // its start.
        shooter->threads[0] = ScriptThread{};
        shooter->threads[0].text = &EnemyScriptSlots[3];
        EnemyScript_Exec(shooter, &shooter->threads[0], 0);
        const auto shots = PlayerShots();
        ASSERT_EQ(static_cast<s32>(shots.size()), c.lasers);
        EXPECT_EQ(KIV_RandSeed[1], Advance(seed, c.draws));
        for (const PlayerShotRecord* shot : shots) {
            EXPECT_EQ(shot->type, 4);
            EXPECT_EQ(shot->target.enemy, target);
            // The laser holds the address of the enemy's position, so it sees the target move
            // without being told.
            EXPECT_EQ(shot->targetPoint, &target->position);
            // The damage of 20 is the same for each case and is not among the values the scripts
            // change.
            EXPECT_EQ(shot->damage, 20);
        }
    }

    // Drawn among last frame's counted enemies: every other one refuses the
    // lock, so 64 draws find nothing.
    target->flags |= ENEMY_NOLOCK2;
    // Two counted enemies are the shooter, which cannot lock on to itself, and the target, which
    // has just been barred.
    CountedEnemiesPrev = 2;
    SetScript(3, "shot_lockon -2, 2, 0, 0.1, 0.2 ; stop ;");
    const u32 seed = KIV_RandSeed[1];
    shooter->threads[0] = ScriptThread{};
    shooter->threads[0].text = &EnemyScriptSlots[3];
    EnemyScript_Exec(shooter, &shooter->threads[0], 0);
    EXPECT_TRUE(PlayerShots().empty());
    // One draw for each try and none for lasers: exactly 64, after which the command gives up
    // instead of searching for ever.
    EXPECT_EQ(KIV_RandSeed[1], Advance(seed, 64));
}

} // namespace

namespace {

TEST_F(EnemyAttackTest, BeforeTheEnemySetTheStagesOwnShotTypes)
{
    // Without a table in the controller, the shot types come from ShotParamTables for the current
    // stage, here stage 0.
    EnemySetController.shotTable = nullptr;
    StageNo = 0;
    ShotMeshTable[2] = &mMesh;
    SetScript(1, "shot 3, 0.0, 0.0, 0.0, 0.0 ; shot 5, 0.0, 0.0, 0.0, 0.0 ; userdata_set 1 ; stop ;");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    // The shot points to the row in the stage table itself, not to a copy of it.
    EXPECT_EQ(shots[0]->param, &ShotParamTables[0][3]);
    EXPECT_EQ(shots[0]->life, 300);
    EXPECT_EQ(shots[0]->param->flags, 0x615Cu);
    // An undefined row makes no shot and the script goes on.
    EXPECT_EQ(e->userData, 1);
    // Two rows of other stages are read directly, to check that the tables are filled beyond the
    // stage used above.
    EXPECT_EQ(ShotParamTables[6][4].kind, 2);
    EXPECT_EQ(ShotParamTables[2][0].kind, 1);
}

} // namespace
