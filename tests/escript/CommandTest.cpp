// The placement, movement and state commands: what each leaves in the
// running enemy's record.
#include "EnemyScriptFixture.h"

#include "KIV/KIV_Math.h"
#include "Main/Main_Stage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using escripttest::EnemyScriptTest;

// Angles in the scripts are mostly written in degrees, while the record holds radians. This factor
// is pi/180, so 10.0 in a source is compared with about 0.1745 in the record.
constexpr f32 kDeg = 0.01745329f;

// Each case runs its whole script inside Spawn, up to the appended stop, and no frame follows. The
// checks therefore see what the commands stored, not any motion made from it.
TEST_F(EnemyScriptTest, MovementCommandsStoreTheirModes)
{
    SetType(1, 100);
    struct Case {
        const char* source;
        void (*check)(const EnemyRecord& e);
    };
    const Case cases[] = {
        {"move_target 0.25, 1.0, 2.0, 3.0 ; move_addx 1.0 ;",
         [](const EnemyRecord& e) {
             EXPECT_EQ(e.moveMode, 4);
             EXPECT_EQ(e.moveIndex, 7);
             // The first argument lands in moveValue and the other three become the velocity (1,
             // 2, 3). move_addx then adds 1 to x, which gives (2, 2, 3).
             EXPECT_FLOAT_EQ(e.moveValue, 0.25f);
             // The target is the velocity, so the velocity commands move it.
             EXPECT_EQ(e.velocity, D3DXVECTOR3(2, 2, 3));
         }},
        {"move_targetxz 0.5, 4.0, 6.0 ;",
         [](const EnemyRecord& e) {
             EXPECT_EQ(e.moveIndex, 5);
             // The two coordinates go to x and z; y stays at the 0 that the cleared record holds.
             EXPECT_EQ(e.velocity, D3DXVECTOR3(4, 0, 6));
         }},
        {"move_circle 1.0, 2.0, 3.0, 4.0, 90.0, 5.0 ; move_pathspeed 7.0 ;",
         [](const EnemyRecord& e) {
             // The first four arguments fill the x and y of two points, with z at 0. The angle
             // stays in moveValue as written, 90.0, unlike the rotation commands, which convert to
             // radians. The final 5.0 is the speed that move_pathspeed then replaces by 7.0.
             EXPECT_EQ(e.moveMode, 7);
             EXPECT_EQ(e.movePoints[0], D3DXVECTOR3(1, 2, 0));
             EXPECT_EQ(e.movePoints[1], D3DXVECTOR3(3, 4, 0));
             EXPECT_FLOAT_EQ(e.moveValue, 90.0f);
             // The circle's speed is the path speed.
             EXPECT_FLOAT_EQ(e.moveSpeed, 7.0f);
         }},
        {"move_circlexz 0.0, 0.0, 1.0, 1.0, 0.0, 1.0 ;", [](const EnemyRecord& e) { EXPECT_EQ(e.moveMode, 10); }},
        {"move_pathcontinue ; move_path 1, 1.0, 0.0, 0.0 ; move_path 2, 2.0, 0.0, 0.0 ;",
         [](const EnemyRecord& e) {
             // Point 0 is the spawn position (5, 6, 7), not an argument, so the path starts where
             // the enemy stands. move_path 1 and 2 fill the entries of the same number and leave
             // moveCount at 2.
             EXPECT_EQ(e.moveMode, 6);
             EXPECT_EQ(e.moveCount, 2);
             EXPECT_EQ(e.moveIndex, 0);
             EXPECT_EQ(e.movePoints[0], D3DXVECTOR3(5, 6, 7));
             EXPECT_EQ(e.movePoints[2], D3DXVECTOR3(2, 0, 0));
         }},
        {"move_parabolaofs 0, -2000, 1.0, 1.0, 1.0 ;",
         [](const EnemyRecord& e) {
             // The ease of -2000 is limited to -999, and a duration of 0 is stored as it is. The
             // target is the current position plus the offset: (5, 6, 7) + (1, 1, 1) = (6, 7, 8).
             EXPECT_EQ(e.moveEase, -999);
             EXPECT_EQ(e.moveCount, 0);
             EXPECT_EQ(e.movePoints[1], D3DXVECTOR3(6, 7, 8));
         }},
        {"move_world 1.0, 1.0, 1.0 ; accel_abszero -0.1, 0.0, 0.0 ; accel_add 0.0, 0.5, 0.0 ; move_stop ;",
         [](const EnemyRecord& e) {
             // move_stop clears the acceleration as well as the velocity and both modes. An
             // acceleration left behind would show here as (-0.1, 0.5, 0).
             EXPECT_EQ(e.moveMode, 0);
             EXPECT_EQ(e.accelMode, 0);
             EXPECT_EQ(e.velocity, D3DXVECTOR3(0, 0, 0));
             EXPECT_EQ(e.accel, D3DXVECTOR3(0, 0, 0));
         }},
        {"accel_abszero -0.1, 0.0, 0.0 ; accel_add 0.0, 0.5, 0.0 ;",
         [](const EnemyRecord& e) {
             // accel_add only changes the stored vector. The mode chosen by accel_abszero remains,
             // and x keeps its -0.1 because 0.0 is added to it.
             EXPECT_EQ(e.accelMode, 1);
             EXPECT_FLOAT_EQ(e.accel.x, -0.1f);
             EXPECT_FLOAT_EQ(e.accel.y, 0.5f);
         }},
        {"move_setgrav 0.5, 0.02 ;",
         [](const EnemyRecord& e) {
             // The falling flag set here is the same one that order_bratakeon waits to see
             // cleared.
             EXPECT_EQ(e.falling, 1);
             EXPECT_FLOAT_EQ(e.fallSpeed, 0.5f);
             EXPECT_FLOAT_EQ(e.gravity, 0.02f);
         }},
        {"rot_set 0.0, 10.0, 0.0 ; rot_parabolaofs 20, 3, 0.0, 80.0, 0.0 ;",
         [](const EnemyRecord& e) {
             // The start is the rotation at the time of the command, 10 degrees, and the target is
             // that plus the offset, 90 degrees in all. An ease of 3 is below half of the 20
             // frames, so it is kept.
             EXPECT_EQ(e.rotMode, 3);
             EXPECT_EQ(e.rotDuration, 20);
             EXPECT_EQ(e.rotEase, 3);
             EXPECT_FLOAT_EQ(e.rotStart.y, 10.0f * kDeg);
             EXPECT_FLOAT_EQ(e.rotTarget.y, 10.0f * kDeg + 80.0f * kDeg);
         }},
        {"rot_homing3d 30, 0.1 ; rot_stop ;",
         [](const EnemyRecord& e) {
             // rot_stop resets only the mode. The frame count and the rate of the homing command
             // stay in the record.
             EXPECT_EQ(e.rotMode, 0);
             EXPECT_EQ(e.rotFrames, 30);
             EXPECT_FLOAT_EQ(e.rotRate, 0.1f);
         }},
        {"twist_set 90.0 ; twist_parabola 10, 9, 180.0 ;",
         [](const EnemyRecord& e) {
             // The ease is limited to half the duration, so 9 becomes 5 for 10 frames. The target
             // is absolute here: 180 degrees, not 90 + 180.
             EXPECT_EQ(e.twistMode, 3);
             EXPECT_EQ(e.twistEase, 5);
             EXPECT_FLOAT_EQ(e.twistStart, 90.0f * kDeg);
             EXPECT_FLOAT_EQ(e.twistTarget, 180.0f * kDeg);
         }},
        {"scale_add 12, 0.1, 0.2, 0.3 ; scale_set 2.0, 2.0, 2.0 ;",
         [](const EnemyRecord& e) {
             // scale_set writes the current scale at once but does not cancel the scale_add before
             // it, whose mode and 12 frames remain.
             EXPECT_EQ(e.scaleMode, 1);
             EXPECT_EQ(e.scaleFrames, 12);
             EXPECT_EQ(e.scale, D3DXVECTOR3(2, 2, 2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ResetGame();
        SetType(1, 100);
        // The stop ends the thread inside the spawn. A source that runs off its end is cut short
        // with a log line instead, as the interpreter tests show.
        SetScript(1, std::string(c.source) + " stop ;");
        // Three different, nonzero coordinates let the commands that start from the current
        // position be told apart from those that ignore it.
        EnemyRecord* e = Spawn(0, 1, D3DXVECTOR3(5, 6, 7));
        c.check(*e);
    }
}

// Placement, motion and facing all come from the gameplay stream, so a
// replay that re-seeds only that stream puts the enemy in the same place
// whatever the general stream holds.
TEST_F(EnemyScriptTest, RandomPlacementDrawsInItsOrderFromTheGameplayStream)
{
    SetScript(1, "pos_rand 0.0, 10.0, 20.0, 30.0, 40.0, 50.0 ; move_rand -1.0, 1.0, -2.0, 2.0, -3.0, 3.0 ;"
                 " rot_rand 0.0, 6.28, 0.0, 3.14, 0.0, 1.0 ; stop ;");
    SetType(1, 100);
    // The two streams get different seeds, so a draw from the wrong one changes either the general
    // seed or the values compared below.
    KIV_SetRandSeed(0, 1234);
    KIV_SetRandSeed(1, 5678);
    EnemyRecord* e = Spawn(0, 1);
    EXPECT_EQ(KIV_RandSeed[0], 1234u) << "the general stream is not drawn";

    // Seeding again replays the spawn's draws. The position is drawn z first and x last, while
    // velocity and rotation go x, y, z. The draws are held in named locals because C++ does not
    // fix the order in which constructor arguments are evaluated.
    KIV_SetRandSeed(1, 5678);
    const f32 z = KIV_RandFloat(1, 40, 50);
    const f32 y = KIV_RandFloat(1, 20, 30);
    const f32 x = KIV_RandFloat(1, 0, 10);
    EXPECT_EQ(e->position, D3DXVECTOR3(x, y, z));
    EXPECT_EQ(e->localPosition, e->position);
    const f32 vx = KIV_RandFloat(1, -1, 1);
    const f32 vy = KIV_RandFloat(1, -2, 2);
    const f32 vz = KIV_RandFloat(1, -3, 3);
    EXPECT_EQ(e->velocity, D3DXVECTOR3(vx, vy, vz));
    // rot_rand takes radians as they stand.
    const f32 rx = KIV_RandFloat(1, 0.0f, 6.28f);
    const f32 ry = KIV_RandFloat(1, 0.0f, 3.14f);
    const f32 rz = KIV_RandFloat(1, 0.0f, 1.0f);
    EXPECT_EQ(e->rotation, D3DXVECTOR3(rx, ry, rz));
}

TEST_F(EnemyScriptTest, ParentCommandsUseTheParentFrame)
{
    SetScript(1, "wait -1 ;");
    // A child fixed to its parent eases from its local position.
    SetScript(2, "pos_parentbone 0, 1.0, 0.0, 0.0 ; userdata_set 1 ; wait 1 ;"
                 " flag_fixparent ; pos_set 0.5, 0.0, 0.0 ; move_parabola 10, 3, 0.0, 0.0, 0.0 ;"
                 " parent_boneset 0, 0.0, 2.0, 0.0 ; stop ;");
    // Without a parent these do nothing, not even limit the ease slot.
    SetScript(3, "pos_parentbone 0, 1.0, 0.0, 0.0 ; move_parabola_p 10, 0, 99, 1.0, 1.0, 1.0 ; stop ;");
    SetType(1, 100);
    SetType(2, 100);
    SetType(3, 100);
    EnemyRecord* parent = Spawn(0, 1, D3DXVECTOR3(10, 0, 0));
    // With the parent at x = 10, the local point (1, 0, 0) becomes 1 * 2 + 10 = 12, so the test
    // sees both the scale and the translation applied.
    parent->mesh.world._11 = 2.0f; // scaled x axis

    // The child is filled in by hand because Spawn takes no parent and runs the script before it
    // returns, too late to set one afterwards.
    EnemyRecord* child = &EnemyPool[1];
    *child = EnemyRecord{};
    child->parent = parent;
    child->type = 2;
    child->typeRecord = &mTypes[2];
    child->threads[0].text = &EnemyScriptSlots[2];
    EnemyScript_Exec(child, &child->threads[0], 0);
    EXPECT_EQ(child->position, D3DXVECTOR3(12, 0, 0));
    EXPECT_EQ(child->localPosition, D3DXVECTOR3(12, 0, 0));
    // The wait of 1 expires in this frame. From then on the child is fixed to its parent, so
    // pos_set gives a local position and move_parabola takes its start from there.
    Frame();
    EXPECT_EQ(child->movePoints[0], D3DXVECTOR3(0.5f, 0, 0));
    // The record keeps the address of the parent's matrix, not a copy, so the parent has to stay
    // in place while the child uses it.
    EXPECT_EQ(child->parentMatrix, &parent->mesh.world);
    EXPECT_EQ(child->parentOffset, D3DXVECTOR3(0, 2, 0));

    EnemyRecord* orphan = Spawn(2, 3, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(orphan->position, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(orphan->moveMode, 0);
    // The third argument of move_parabola_p is the ease. With a parent it would be limited in this
    // shared slot; an untouched 99 shows that the command returned before that step.
    EXPECT_EQ(ScriptArgs.i[2], 99);
}

TEST_F(EnemyScriptTest, FlagLifeAndValueCommands)
{
    SetScript(1, "flag_twist_x ; flag_twist_y ; flag_unlock ; flag_unlock2 ; flag_lockon ; hit_dmgoff ;"
                 " flag_nodisp_on ; flag_nodisp_off ; flag_clipping ; life_set 500 ; def_winder 0.5 ;"
                 " userdata_set 4 ; userdata_add -1 ; floorbone_set 2, 0.0, -1.0, 0.0 ; stop ;");
    SetType(1, 300);
    EnemyRecord* e = Spawn(0, 1);
    // The twist axes exclude one another: flag_twist_y replaces both flag_twist_x and the
    // ENEMY_TWIST_Z that Spawn sets. flag_lockon takes back flag_unlock but not flag_unlock2, and
    // the nodisp pair cancels out.
    EXPECT_EQ(e->flags, ENEMY_TWIST_Y | ENEMY_NOLOCK2 | ENEMY_NODAMAGE | ENEMY_CLIPPING);
    // life_set is limited to the type's hit points, so 500 becomes 300.
    EXPECT_EQ(e->life, 300);
    EXPECT_FLOAT_EQ(e->damageScale[2], 0.5f);
    EXPECT_FLOAT_EQ(e->damageScale[1], 1.0f);
    EXPECT_EQ(e->userData, 3);
    EXPECT_EQ(e->floorBone, 2);
    EXPECT_EQ(e->floorOffset, D3DXVECTOR3(0, -1, 0));

    // A life of 0 set by a script destroys nothing; revive clears the mark.
    SetScript(2, "life_add -1000 ; wait 1 ; life_revive 100 ; stop ;");
    SetType(2, 300);
    EnemyRecord* d = Spawn(1, 2);
    // 300 - 1000 is held at 0 rather than going negative.
    EXPECT_EQ(d->life, 0);
    EXPECT_EQ(d->flags & ENEMY_DEAD, 0u);
    d->flags |= ENEMY_DEAD;
    Frame();
    EXPECT_EQ(d->flags & ENEMY_DEAD, 0u);
    EXPECT_EQ(d->life, 100);
}

TEST_F(EnemyScriptTest, LifeOfParentAndBoss)
{
    SetScript(1, "wait -1 ;");
    SetScript(2, "life_addparent -30 ; life_addboss -50 ; userdatap_bra 0, \"P\" ; childid_bra 4, \"C\" ;"
                 " userdata_add 1 ; stop ;\nP: userdata_add 10 ; stop ;\nC: userdata_add 100 ; stop ;\n");
    SetType(1, 100);
    // Type 3 borrows script slot 1, which just waits, so the boss needs no script of its own.
    SetType(3, 1000, ENEMYTYPE_BOSS, 1);
    SetType(2, 100);
    EnemyRecord* boss = Spawn(5, 3);
    EnemyRecord* parent = Spawn(3, 1);
    parent->userData = 0;
    parent->life = 90;

    EnemyRecord* orphan = Spawn(0, 2);
    // No parent: no life change, and the parent branch falls through.
    EXPECT_EQ(parent->life, 90);
    EXPECT_EQ(boss->life, 950);
    // Spawn sets childId to -1, so the childid_bra for 4 is not taken either and only the
    // userdata_add 1 runs.
    EXPECT_EQ(orphan->userData, 1);

    EnemyRecord* child = &EnemyPool[1];
    *child = EnemyRecord{};
    child->type = 2;
    child->typeRecord = &mTypes[2];
    child->parent = parent;
    child->childId = 4;
    child->threads[0].text = &EnemyScriptSlots[2];
    EnemyScript_Exec(child, &child->threads[0], 0);
    EXPECT_EQ(parent->life, 60);
    EXPECT_EQ(boss->life, 900);
    // The parent's userData of 0 and the childId of 4 satisfy both branches. The first one jumps
    // to P, so the result is 10; 100 would mean that the second had been taken.
    EXPECT_EQ(child->userData, 10);
}

TEST_F(EnemyScriptTest, HitShapesAndMaterials)
{
    SetScript(1, "hit_set 0, 0, 0.0, 0.0, 1.0, 0.5 ; hit_set 1, 0, 0.0, 0.0, 0.0, 0.25 ; hit_disable ;"
                 " hit_set 3, 0, 1.0, 0.0, 0.0, 2.0 ; material_dispoff 1 ; material_dispoff 2 ; stop ;");
    SetType(1, 100);
    u8 enable[2] = {1, 1};
    EnemyRecord* e = &EnemyPool[0];
    *e = EnemyRecord{};
    e->type = 1;
    e->typeRecord = &mTypes[1];
    KIV_MtxIdentity(&e->mesh.world);
    e->worldMatrix = &e->mesh.world;
    e->mesh.enable = enable;
    // This count must match the length of the enable array. Material 2 is one past the end, so the
    // second material_dispoff has to be ignored.
    e->mesh.materialCount = 2;
    e->threads[0].text = &EnemyScriptSlots[1];
    EnemyScript_Exec(e, &e->threads[0], 0);

    // hit_disable takes the enabled bit from the shapes defined so far and keeps their definition.
    // Shape 3 is set after it and so stays enabled.
    EXPECT_EQ(e->hits[0].flags & (HITSHAPE_DEFINED | HITSHAPE_ENABLED), HITSHAPE_DEFINED);
    EXPECT_EQ(e->hits[1].flags & (HITSHAPE_DEFINED | HITSHAPE_ENABLED), HITSHAPE_DEFINED);
    EXPECT_EQ(e->hits[3].flags & (HITSHAPE_DEFINED | HITSHAPE_ENABLED), HITSHAPE_DEFINED | HITSHAPE_ENABLED);
    EXPECT_EQ(e->hits[3].sphere.frame, &e->mesh.world);
    EXPECT_FLOAT_EQ(e->hits[3].sphere.radius, 2.0f);
    EXPECT_EQ(e->hits[2].flags, 0u);
    EXPECT_EQ(enable[0], 1);
    EXPECT_EQ(enable[1], 0);

    SetScript(1, "hit_enable ; hit_destroy ; stop ;");
    // The stop of the first run left the thread without a text, so it needs the slot again before
    // it can run the new script.
    e->threads[0].text = &EnemyScriptSlots[1];
    EnemyScript_Exec(e, &e->threads[0], 0);
    for (const HitShape& hit : e->hits) {
        EXPECT_EQ(hit.flags & HITSHAPE_DEFINED, 0u);
    }
}

TEST_F(EnemyScriptTest, SkinnedEnemiesUseBoneFrames)
{
    SetScript(1, "hit_set 0, 1, 0.0, 0.0, 0.0, 1.0 ; hit_setlockpos 1 ; userdata_set 1 ; hit_set 1, 2, 0.0, 0.0, 0.0,"
                 " 1.0 ; userdata_set 2 ; stop ;");
    SetType(1, 100, ENEMYTYPE_SKINNED);
    D3DXMATRIX bones[2];
    KIV_MtxIdentity(&bones[0]);
    KIV_MtxIdentity(&bones[1]);
    bones[1]._41 = 3.0f;
    tagKIVMESH mesh{};
    mesh.boneCount = 2;
    mesh.worldBoneMtx = bones;
    // The enemy only borrows these locals. Its record points to the mesh list, and the script
    // stores addresses within the bone array.
    tagKIVMESH* meshes[1] = {&mesh};
    EnemyRecord* e = &EnemyPool[0];
    *e = EnemyRecord{};
    e->type = 1;
    e->typeRecord = &mTypes[1];
    e->object.meshCount = 1;
    e->object.meshes = meshes;
    e->threads[0].text = &EnemyScriptSlots[1];
    EnemyScript_Exec(e, &e->threads[0], 0);

    EXPECT_EQ(e->hits[0].sphere.frame, &bones[1]);
    EXPECT_EQ(e->lockMatrix, &bones[1]);
    EXPECT_EQ(e->lockOffset, D3DXVECTOR3(0, 0, 0));
    // Bone 2 does not exist: the script stops there with a log line.
    EXPECT_EQ(e->userData, 1);
    EXPECT_EQ(e->threads[0].text, nullptr);
    EXPECT_NE(Log().find("hit_set: bone 2"), std::string::npos);
}

TEST_F(EnemyScriptTest, ArgumentsBeyondTheRecordStopTheScript)
{
    // The waitrand bounds are valid numbers by themselves, but their distance of 4000000000 does
    // not fit in a signed 32-bit value.
    const char* sources[] = {
        "move_path 10, 1.0, 2.0, 3.0 ; userdata_set 1 ; stop ;",
        "move_path -1, 1.0, 2.0, 3.0 ; userdata_set 1 ; stop ;",
        "hit_set 24, 0, 0.0, 0.0, 0.0, 1.0 ; userdata_set 1 ; stop ;",
        "waitrand -2000000000, 2000000000 ; userdata_set 1 ; stop ;",
        // Only variants 0 and 1 of the boss explosion exist.
        "eft_bomb_boss 2147483647 ; userdata_set 1 ; stop ;",
        "eft_bomb_boss -1 ; userdata_set 1 ; stop ;",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        ResetGame();
        // ResetGame does not empty the log. Searching from this offset keeps a line logged by an
        // earlier case from passing for this one.
        const std::size_t logged = Log().size();
        SetType(1, 100);
        SetScript(1, source);
        EnemyRecord* e = Spawn(0, 1);
        EXPECT_EQ(e->userData, 0);
        EXPECT_EQ(e->threads[0].text, nullptr);
        EXPECT_NE(Log().find("out of range", logged), std::string::npos);
    }
}

TEST_F(EnemyScriptTest, StageScrollRotationIsTaken)
{
    // The stage rotation is already in radians and is copied without conversion. It is set before
    // Spawn because the script runs there.
    StageState.scrollRot = D3DXVECTOR3(0.1f, 0.2f, 0.3f);
    SetScript(1, "rot_setscroll ; stop ;");
    SetType(1, 100);
    EXPECT_EQ(Spawn(0, 1)->rotation, D3DXVECTOR3(0.1f, 0.2f, 0.3f));
}

} // namespace

#include "KIV/KIV_Camera.h"
#include "Main/Main.h"

namespace {

// Identity views: world x > 0 lies in the right half of camera 0's screen,
// world y < 0 in the lower half.
TEST_F(EnemyScriptTest, MirroredAnglesFollowTheScreenHalf)
{
    KIV_MtxIdentity(&KIV_ViewMtx[0]);
    KIV_MtxIdentity(&KIV_ProjMtx);
    SetScript(1, "rot_setrev 10.0, 20.0, 30.0 ; rot_addrev 5, 1.0, 2.0, 3.0 ; stop ;");
    SetType(1, 100);
    struct Case {
        u32 view;
        D3DXVECTOR3 at;
        f32 sx, sy; // signs of x and y
    };
    // In view 1 both cases share x = 0.5, so the half of y decides: below the middle the x angle
    // is negated, above it nothing is. In view 0 the upper right point negates the y angle and the
    // lower left one does not. The z angle keeps its sign throughout.
    const Case cases[] = {
        {0, D3DXVECTOR3(0.5f, 0.5f, 0), 1, -1},
        {0, D3DXVECTOR3(-0.5f, -0.5f, 0), 1, 1},
        {1, D3DXVECTOR3(0.5f, -0.5f, 0), -1, 1},
        {1, D3DXVECTOR3(0.5f, 0.5f, 0), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view << " " << c.at.x << ", " << c.at.y);
        // The view has to be chosen before the spawn, since both commands read it while Spawn runs
        // the script.
        ViewMode = c.view;
        EnemyRecord* e = Spawn(0, 1, c.at);
        EXPECT_FLOAT_EQ(e->rotation.x, c.sx * 10.0f * kDeg);
        EXPECT_FLOAT_EQ(e->rotation.y, c.sy * 20.0f * kDeg);
        EXPECT_FLOAT_EQ(e->rotation.z, 30.0f * kDeg);
        EXPECT_FLOAT_EQ(e->rotSpeed.x, c.sx * 1.0f * kDeg);
        EXPECT_FLOAT_EQ(e->rotSpeed.y, c.sy * 2.0f * kDeg);
        EXPECT_EQ(e->rotFrames, 5);
    }
}

} // namespace
