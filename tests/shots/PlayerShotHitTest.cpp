// Player shot hits: which shot meets which enemy shot and enemy, what a
// hit does to the shot and to beams, the floor, and what hits leave behind.
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectSwirl.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotEffect.h"
#include "SaveData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every record free (the shot meshes stay unloaded).
void ClearPool()
{
    // Zeroed records have type 0, which is how the tests recognise a shot that has been freed.
    std::memset(static_cast<void*>(PlayerShotPool), 0, sizeof(PlayerShotPool));
}

constexpr f32 kPi = 3.14159265f;
// Enemy shot kind of beams.
constexpr s32 kBeam = 2;

// Fixture that builds small scenes by hand: enemy shots and enemies go straight into their pools
// with hit shapes on fixture-owned matrices, a player shot is created, and one PlayerShot_Update
// runs the hit tests.
class PlayerShotHitTest : public ::testing::Test {
protected:
    // Table-driven tests also call this at the start of every case, so it has to undo whatever a
    // case changed. Settings made by a test before such a call are lost if they are reset here.
    void SetUp() override
    {
        KIV_InitSinTable();
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
        // As Player_Initialize leaves it: enemy damage from shots unscaled.
        PlayerState.damageFactor = 1.0f;
        std::memset(static_cast<void*>(EnemyPool), 0, sizeof(EnemyPool));
        std::memset(static_cast<void*>(EnemyShotPool), 0, sizeof(EnemyShotPool));
        ClearPool();
        GameConfig.quality = 2;
        GameConfig.statChargeWinder = 0;
        ViewMode = 3;
        const D3DXVECTOR3 eye(0, 0, -30);
        const D3DXVECTOR3 at(0, 0, 0);
        const D3DXVECTOR3 up(0, 1, 0);
        // The eye is 30 from the origin with a 45 degree vertical field of view, so the visible
        // half height there is 30 x tan(22.5) = 12.4 and the half width 16.6. The offscreen test
        // relies on x = 100 lying outside that.
        D3DXMatrixLookAtLH(&KIV_ViewMtx[0], &eye, &at, &up);
        D3DXMatrixInverse(&KIV_InvViewMtx[0], nullptr, &KIV_ViewMtx[0]);
        D3DXMatrixPerspectiveFovLH(&KIV_ProjMtx, kPi / 4.0f, 4.0f / 3.0f, 1.0f, 150.0f);
        ChrCamera.eye = eye;
        // The Place helpers write the translation row alone, so a rotation left by an earlier case
        // would survive without this.
        for (D3DXMATRIX& frame : mFrames) {
            KIV_MtxIdentity(&frame);
        }
        mParam.flags = SHOTF_PLAYERHIT;
    }

    // Enemy shot i: a sphere (or a capsule along +z of `length`) at `at`.
    ShotRecord* PlaceEnemyShot(int i, const D3DXVECTOR3& at, s32 kind, bool capsule = false, f32 length = 10.0f)
    {
        ShotRecord* shot = &EnemyShotPool[i];
        shot->kind = kind;
        // All placed enemy shots share mParam, so changing its flags affects every one of them,
        // even after placement.
        shot->param = &mParam;
        shot->position = at;
        // Enemy shots use matrices from index 0 and enemies from index 64, so an index of 64 or
        // more here would overlap the enemies' half.
        D3DXMATRIX* frame = &mFrames[i];
        KIV_SetMtxRow(frame, 3, &at);
        shot->hitKind = capsule ? 1 : 0;
        if (capsule) {
            const D3DXVECTOR3 end(0, 0, length);
            HitShape_SetCapsule(&shot->hits[0], frame, nullptr, frame, &end, 0.5f);
        } else {
            HitShape_SetSphere(&shot->hits[0], frame, nullptr, 0.5f);
        }
        return shot;
    }

    EnemyRecord* PlaceEnemy(int i, const D3DXVECTOR3& at, f32 radius = 1.0f)
    {
        EnemyRecord* enemy = &EnemyPool[i];
        enemy->type = 1;
        enemy->position = at;
        D3DXMATRIX* frame = &mFrames[64 + i];
        KIV_SetMtxRow(frame, 3, &at);
        // The first shape is left undefined: only defined shapes count.
        HitShape_SetSphere(&enemy->hits[3], frame, nullptr, radius);
        // A sentinel that a recorded hit overwrites. LastHitAt looks at x alone, so tests that
        // want to see a second hit put back just that component.
        enemy->lastHitPoint = D3DXVECTOR3(-999, -999, -999);
        enemy->typeRecord = &mEnemyType;
        // Far above the damage of 5 that Fire gives, so a hit leaves 995 and does not kill; tests
        // that need a kill lower it.
        enemy->life = 1000;
        for (f32& scale : enemy->damageScale) {
            scale = 1.0f;
        }
        return enemy;
    }

    // Creates shots from the plain parameter block. The tests build PlayerShotHomingParams
    // themselves for types 4 and 7, which need a target and a path.
    static PlayerShotRecord* Fire(s32 type, const D3DXVECTOR3& at, f32 speed = 0.0f, u32 flags = 0)
    {
        PlayerShotParams p{};
        p.flags = flags;
        p.meshSlot = 1;
        p.position = at;
        p.speed = speed;
        p.damage = 5;
        p.radius = 2.0f;
        return PlayerShot_Create(type, &p);
    }

    static bool LastHitAt(const EnemyRecord* enemy) { return enemy->lastHitPoint.x != -999.0f; }

    ShotParamRecord mParam{};
    EnemyTypeRecord mEnemyType{};
    // Hit shapes refer to these matrices by pointer, so moving a matrix after placement moves the
    // shape, and the array has to outlive the updates.
    D3DXMATRIX mFrames[128];
};

TEST_F(PlayerShotHitTest, EnemyShotsStopOnlyShotsThatCannotPassOn)
{
    struct Case {
        s32 type;
        u32 paramFlags;
        bool capsule;
        bool survives;
    };
    const Case cases[] = {
        // Even an undestroyable shot stops a bullet.
        {1, SHOTF_PLAYERHIT, false, false},
        {1, SHOTF_PLAYERHIT, true, false},
        {3, SHOTF_PLAYERHIT | SHOTF_DESTRUCTIBLE, false, false},
        // Shots that do not meet player shots are passed.
        {1, SHOTF_DESTRUCTIBLE, false, true},
        // Piercing shots pass on.
        {5, SHOTF_PLAYERHIT, false, true},
        {13, SHOTF_PLAYERHIT, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        // Has to follow SetUp, which puts the flags back to SHOTF_PLAYERHIT.
        mParam.flags = c.paramFlags;
        // Both centres are 0.3 apart and the enemy shape has radius 0.5, so they overlap from the
        // start and the outcome depends on the flags and types alone.
        PlaceEnemyShot(0, D3DXVECTOR3(0, 0, -0.3f), 1, c.capsule);
        PlayerShotRecord* shot = Fire(c.type, D3DXVECTOR3(0, 0, 0));
        PlayerShot_Update(shot);
        EXPECT_EQ(shot->type != 0, c.survives) << "type " << c.type;
    }
}

TEST_F(PlayerShotHitTest, EnemyShotsBreakWhenDestructibleOrHitByACharge)
{
    struct Case {
        s32 type;
        u32 flags;
        u32 paramFlags;
        bool broken;
    };
    // The two uncharged rows without the destructible flag leave the enemy shot alone. The last
    // two show that a charge shot breaks it regardless of both param flags, including
    // SHOTF_PLAYERHIT.
    const Case cases[] = {
        {1, 0, SHOTF_PLAYERHIT | SHOTF_DESTRUCTIBLE, true},
        {1, 0, SHOTF_PLAYERHIT, false},
        {13, 0, SHOTF_PLAYERHIT, false},
        {13, PSHOT_CHARGE, SHOTF_PLAYERHIT, true},
        {13, PSHOT_CHARGE, 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        mParam.flags = c.paramFlags;
        ShotRecord* enemyShot = PlaceEnemyShot(0, D3DXVECTOR3(0, 0, 0.3f), 1);
        PlayerShot_Update(Fire(c.type, D3DXVECTOR3(0, 0, 0), 0.0f, c.flags));
        // A kind of 0 marks the enemy shot's record as gone.
        EXPECT_EQ(enemyShot->kind == 0, c.broken) << "type " << c.type << " flags " << c.flags;
    }
}

TEST_F(PlayerShotHitTest, WinderChargeCountsEnemyShotsItTouches)
{
    // With no flags set, an ordinary player shot would ignore these; the winder charge must still
    // count them.
    mParam.flags = 0;
    PlaceEnemyShot(0, D3DXVECTOR3(0, 0, 3), 1);
    PlaceEnemyShot(1, D3DXVECTOR3(0, 3, 0), 1);
    // A beam is cut, not counted.
    PlaceEnemyShot(2, D3DXVECTOR3(3, 0, 0), kBeam, true);
    PlayerShotRecord* shot = Fire(6, D3DXVECTOR3(0, 0, 0));
    PlayerShot_Update(shot);
    EXPECT_EQ(GameConfig.statChargeWinder, 2u);
    EXPECT_EQ(shot->type, 6);
}

TEST_F(PlayerShotHitTest, ChargeShotsCutEnemyBeams)
{
    // The sphere touches the beam's side 2.5 along it: cut at the contact
    // less the beam's radius.
    ShotRecord* side = PlaceEnemyShot(0, D3DXVECTOR3(2.5f, 0, 0), kBeam, true);
    // The sphere sits behind the start of this one: nothing is left.
    ShotRecord* behind = PlaceEnemyShot(1, D3DXVECTOR3(-2.5f, 0, 0), kBeam, true);
    // The record's length is what a cut shortens; it is set to match the 10 units given to the
    // capsules.
    side->length = behind->length = 10.0f;
    // Turns the capsule's +z axis to -x. From its start at (2.5, 0, 2) it passes the origin's
    // nearest point, (0, 0, 2), after 2.5 units. The translation row is written after the rotation
    // so that the start is exactly this point.
    KIV_MtxRotateY(&mFrames[0], -kPi / 2);
    const D3DXVECTOR3 atSide(2.5f, 0, 2);
    KIV_SetMtxRow(&mFrames[0], 3, &atSide);
    // A winder-charge blast sphere of radius 2 at the origin, as type 15.
    PlayerShotRecord* shot = Fire(15, D3DXVECTOR3(0, 0, 0), 0.0f, PSHOT_CHARGE | PSHOT_WINDER);
    // Cleared right before the update so that the score holds the two cuts alone: 2 x 20 = 40.
    RunScore = ScoreRecord{};
    PlayerShot_Update(shot);
    // A beam cut away completely keeps a length of 0.01, not zero.
    EXPECT_EQ(behind->length, 0.01f);
    EXPECT_GT(side->length, 0.01f);
    EXPECT_LT(side->length, 10.0f);
    EXPECT_EQ(RunScore.score, 40u) << "20 points a cut";
}

TEST_F(PlayerShotHitTest, LockOnSalvoShotsMeetEnemyShotsOnlyWithTheChargeFlag)
{
    for (bool charge : {false, true}) {
        SetUp();
        PlaceEnemyShot(0, D3DXVECTOR3(0, 0, -0.5f), 1);
        PlayerShotHomingParams p{};
        p.flags = 0x4008;
        // Slot 0 was zeroed by SetUp, so it gives the shot a valid pointer to aim at without
        // placing an enemy that could be hit.
        p.target = &EnemyPool[0];
        p.targetPoint = &EnemyPool[0].position;
        p.speed = 0.01f;
        p.homingTrailLength = 48;
        PlayerShotRecord* shot = PlayerShot_Create(7, &p);
        // Set by hand so that the shape takes part in the hit test on the very first update.
        shot->sphere.flags |= HITSHAPE_ENABLED;
        if (charge) {
            shot->flags |= PSHOT_CHARGE;
        }
        PlayerShot_Update(shot);
        // A type-7 hit starts the hit charge; homing shots fly on.
        EXPECT_EQ(PlayerState.hitChargeTimer, charge ? 60 : 0);
        EXPECT_NE(shot->type, 0);
    }
}

TEST_F(PlayerShotHitTest, BeamsAreCutByEnemyBeams)
{
    PlaceEnemyShot(0, D3DXVECTOR3(0, 0, 6), kBeam, true);
    // Turns the enemy beam to +x, so from (-5, 0, 6) it runs to (5, 0, 6) and crosses the player's
    // beam at its middle.
    KIV_MtxRotateY(&mFrames[0], kPi / 2);
    const D3DXVECTOR3 start(-5, 0, 6);
    KIV_SetMtxRow(&mFrames[0], 3, &start);
    PlayerShotRecord* beam = Fire(9, D3DXVECTOR3(0, 0, 0), 1.0f, PSHOT_GATLING);
    D3DXMATRIX bit;
    KIV_MtxIdentity(&bit);
    // A beam's capsule hangs from the matrices of whatever fires it, so the test supplies one. An
    // identity matrix makes the beam run along +z from the origin; it must stay alive through the
    // updates.
    beam->capsule.capsule.frameA = beam->capsule.capsule.frameB = &bit;
    // Twenty steps at speed 1 would take the beam well past z = 6, so the result shows a cut
    // repeated in later frames: 6 - 0.3 = 5.7.
    for (int i = 0; i < 20; ++i) {
        PlayerShot_Update(beam);
    }
    // Cut where the axes cross (z = 6), less the beam's radius; it grows
    // back by its speed first every frame.
    EXPECT_NEAR(beam->capsule.capsule.offsetB.z, 5.7f, 1e-4f);
    EXPECT_EQ(beam->type, 9);
}

TEST_F(PlayerShotHitTest, OffscreenEnemiesAreHitOnlyByHomingShotsOrWhenTheirTypeAllows)
{
    EnemyTypeRecord offscreenOk{};
    offscreenOk.flags = ENEMYTYPE_OFFSCREENHIT;
    const EnemyTypeRecord plain{};
    struct Case {
        s32 type;
        const EnemyTypeRecord* typeRecord;
        bool hit;
    };
    // The second row has no type record at all, which must count as not allowing offscreen hits.
    const Case cases[] = {{1, &plain, false}, {1, nullptr, false}, {1, &offscreenOk, true}, {4, &plain, true}};
    for (const Case& c : cases) {
        SetUp();
        const D3DXVECTOR3 far(100, 0, 0);
        EnemyRecord* enemy = PlaceEnemy(0, far);
        enemy->typeRecord = c.typeRecord;
        PlayerShotRecord* shot;
        if (c.type == 4) {
            PlayerShotHomingParams p{};
            p.flags = 0x4008;
            p.target = enemy;
            p.targetPoint = &enemy->position;
            // With all four path points on the enemy, the shot is in contact with it wherever it
            // is along its path.
            p.p0 = p.p1 = p.p2 = p.p3 = far;
            p.speed = 0.01f;
            p.homingTrailLength = 48;
            shot = PlayerShot_Create(4, &p);
            shot->sphere.flags |= HITSHAPE_ENABLED;
        } else {
            shot = Fire(c.type, far);
        }
        PlayerShot_Update(shot);
        EXPECT_EQ(LastHitAt(enemy), c.hit) << "type " << c.type;
        if (c.type == 4 && c.hit) {
            // The homing shot stays in the pool to end, but its sphere is no longer defined, so it
            // cannot hit again while it does.
            EXPECT_TRUE(shot->flags & PSHOT_ENDING);
            EXPECT_FALSE(shot->sphere.flags & HITSHAPE_DEFINED);
        }
    }
}

TEST_F(PlayerShotHitTest, WhatAnEnemyHitDoesToEachShotType)
{
    struct Case {
        s32 type;
        bool survives;
        u32 flagsSet;
        f32 speedAfter;
    };
    // speedAfter is read for surviving shots alone. That is type 2 here, which drops from speed 1
    // to 0.1 and starts to end instead of being freed.
    const Case cases[] = {
        {1, false, 0, 0.0f},           {3, false, 0, 0.0f}, {12, false, 0, 0.0f}, {14, false, 0, 0.0f},
        {2, true, PSHOT_ENDING, 0.1f},
    };
    for (const Case& c : cases) {
        SetUp();
        EnemyRecord* enemy = PlaceEnemy(0, D3DXVECTOR3(0, 0, 1));
        // Same place as the first enemy, so the shot touches both and pool order decides which one
        // takes it.
        PlaceEnemy(1, D3DXVECTOR3(0, 0, 1));
        PlayerShotRecord* shot = Fire(c.type, D3DXVECTOR3(0, 0, 0), 1.0f);
        PlayerShot_Update(shot);
        EXPECT_TRUE(LastHitAt(enemy));
        // Only one enemy takes a shot that does not pierce.
        EXPECT_FALSE(LastHitAt(&EnemyPool[1])) << "type " << c.type;
        EXPECT_EQ(shot->type != 0, c.survives) << "type " << c.type;
        if (c.survives) {
            EXPECT_EQ(shot->flags & c.flagsSet, c.flagsSet);
            EXPECT_NEAR(shot->speed, c.speedAfter, 1e-6f);
        }
    }
}

TEST_F(PlayerShotHitTest, PiercingShotsHitEveryEnemyOnceAndBlastsEveryEnemyInReach)
{
    // The gatling charge's sphere is 1.5 behind the shot.
    EnemyRecord* first = PlaceEnemy(0, D3DXVECTOR3(0, 0, -1));
    EnemyRecord* second = PlaceEnemy(1, D3DXVECTOR3(0, 0, -2));
    // After moving 0.1 the sphere's centre is at z = 0.1 - 1.5 = -1.4, which is 0.4 from the first
    // enemy and 0.6 from the second, inside both radii of 1.
    PlayerShotRecord* shot = Fire(5, D3DXVECTOR3(0, 0, 0), 0.1f, PSHOT_GATLING);
    PlayerShot_Update(shot);
    EXPECT_TRUE(LastHitAt(first));
    EXPECT_TRUE(LastHitAt(second));
    // Enemies are listed in the order they are hit, which is pool order, and a null entry follows
    // the last one.
    EXPECT_EQ(shot->hitList[0], first);
    EXPECT_EQ(shot->hitList[1], second);
    EXPECT_EQ(shot->hitList[2], nullptr);
    // Restores the sentinel so that a repeated hit would show. The sphere still overlaps both
    // enemies in the next update; the hit list is what holds it back.
    first->lastHitPoint.x = -999.0f;
    PlayerShot_Update(shot);
    EXPECT_FALSE(LastHitAt(first));
    EXPECT_EQ(shot->hitList[2], nullptr);
    // Damaged once, by the shot's damage.
    EXPECT_EQ(first->life, 995);
    EXPECT_EQ(second->life, 995);

    PlayerShotRecord* blast = Fire(8, D3DXVECTOR3(0, 0, 0));
    // The blast is a different shot, so enemies already listed by the first one can be hit again.
    first->lastHitPoint.x = second->lastHitPoint.x = -999.0f;
    PlayerShot_Update(blast);
    EXPECT_TRUE(LastHitAt(first));
    EXPECT_TRUE(LastHitAt(second));
}

TEST_F(PlayerShotHitTest, DeadEnemiesAreSkippedUnlessTheirDyingEffectRuns)
{
    EnemyRecord* dead = PlaceEnemy(0, D3DXVECTOR3(0, 0, 0));
    dead->flags = ENEMY_DEAD;
    EnemyRecord* dying = PlaceEnemy(1, D3DXVECTOR3(0, 0, 0));
    dying->flags = ENEMY_DEAD | ENEMY_DYING;
    // Type 13 passes through enemies, so a hit on one of the two could not hide what happens to
    // the other.
    PlayerShot_Update(Fire(13, D3DXVECTOR3(0, 0, 0)));
    EXPECT_FALSE(LastHitAt(dead));
    EXPECT_TRUE(LastHitAt(dying));
}

TEST_F(PlayerShotHitTest, BeamsAreCutAtTheFirstEnemyInPoolOrder)
{
    // Slots and distances are deliberately out of step: slot 0 is at z = 8, slot 1 at 5 and slot 2
    // at 9.
    EnemyRecord* nearer = PlaceEnemy(1, D3DXVECTOR3(0, 0, 5), 0.5f);
    EnemyRecord* farther = PlaceEnemy(0, D3DXVECTOR3(0, 0, 8), 0.5f);
    EnemyRecord* later = PlaceEnemy(2, D3DXVECTOR3(0, 0, 9), 0.5f);
    // Speed 20 carries the tip past all three enemies in a single update, so the cuts alone decide
    // who is reached.
    PlayerShotRecord* beam = Fire(10, D3DXVECTOR3(0, 0, 0), 20.0f, PSHOT_WINDER);
    D3DXMATRIX bit;
    KIV_MtxIdentity(&bit);
    beam->capsule.capsule.frameA = beam->capsule.capsule.frameB = &bit;
    PlayerShot_Update(beam);
    // Pool order: the farther enemy first, cut there; the nearer one still
    // touches; the one beyond the first cut no longer does.
    EXPECT_TRUE(LastHitAt(farther));
    EXPECT_TRUE(LastHitAt(nearer));
    EXPECT_FALSE(LastHitAt(later));
    // The second cut shortens the beam again, to before the nearer enemy's centre.
    EXPECT_LT(beam->capsule.capsule.offsetB.z, 5.0f);
    EXPECT_TRUE(beam->capsule.flags & HITSHAPE_DEFINED);
    EXPECT_EQ(farther->life, 995);
    EXPECT_EQ(nearer->life, 995);
    EXPECT_EQ(later->life, 1000);
}

TEST_F(PlayerShotHitTest, ABeamThatDestroysAnEnemyIsNotCutThere)
{
    EnemyRecord* weak = PlaceEnemy(0, D3DXVECTOR3(0, 0, 5), 0.5f);
    // Less than the shot's damage of 5, so the hit kills.
    weak->life = 3;
    PlayerShotRecord* beam = Fire(9, D3DXVECTOR3(0, 0, 0), 20.0f, PSHOT_GATLING);
    D3DXMATRIX bit;
    KIV_MtxIdentity(&bit);
    beam->capsule.capsule.frameA = beam->capsule.capsule.frameB = &bit;
    PlayerShot_Update(beam);
    EXPECT_TRUE(weak->flags & ENEMY_DEAD);
    // The full length after one step: 20 of growth plus 0.3. A cut would have left it below the
    // enemy at z = 5.
    EXPECT_NEAR(beam->capsule.capsule.offsetB.z, 20.3f, 1e-4f);
}

TEST_F(PlayerShotHitTest, FloorStopsWinderBulletsAndCutsBeamsOnlyWithShadowsOn)
{
    StageState.shadowFloor = -5.0f;
    for (bool shadows : {false, true}) {
        SetUp();
        StageState.shadowFloor = -5.0f;
        // SetUp zeroes PlayerState, so the flag can be set only after it.
        PlayerState.flags = shadows ? PLAYER_FLAG_SHADOWS : 0;
        PlayerShotParams p{};
        p.meshSlot = 1;
        // Already half a unit under the floor at -5, so a single update is enough for the bullet
        // to meet it.
        p.position = D3DXVECTOR3(0, -5.5f, 0);
        // Pitched down: forward is -y.
        p.angles = D3DXVECTOR3(kPi / 2, 0, 0);
        p.speed = 0.5f;
        PlayerShotRecord* bullet = PlayerShot_Create(3, &p);
        PlayerShot_Update(bullet);
        EXPECT_EQ(bullet->type == 0, shadows);

        p.position = D3DXVECTOR3(0, 0, 0);
        p.speed = 40.0f;
        PlayerShotRecord* beam = PlayerShot_Create(10, &p);
        D3DXMATRIX bit;
        // The capsule follows this matrix and not the shot's angles, so it needs the same pitch: a
        // quarter turn about x takes +z to -y.
        KIV_MtxRotationZXY(&bit, 0, 0, 0, kPi / 2, 0, 0);
        beam->capsule.capsule.frameA = beam->capsule.capsule.frameB = &bit;
        PlayerShot_Update(beam);
        if (shadows) {
            // The floor's top face is 4.99 below the frame and 4.69 below
            // end A: the length becomes that distance + 0.1, and the tip
            // is the beam's position.
            EXPECT_NEAR(beam->capsule.capsule.offsetB.z, 4.79f, 1e-3f);
            EXPECT_NEAR(beam->position.y, -4.79f, 1e-3f);
        } else {
            // Without shadows the beam passes the floor and reaches 40.
            EXPECT_EQ(beam->capsule.capsule.offsetB.z, 40.0f);
        }
    }
}

TEST_F(PlayerShotHitTest, LockOnChargeHitStartsTheBlastAtThePathsEnd)
{
    PlayerShotHomingParams p{};
    p.flags = 0x4008;
    p.target = &EnemyPool[0];
    p.targetPoint = &EnemyPool[0].position;
    p.p3 = D3DXVECTOR3(7, 8, 9);
    p.speed = 0.1f;
    p.homingTrailLength = 48;
    PlayerShotRecord* shot = PlayerShot_Create(7, &p);
    // Kept apart from the path's end at (7, 8, 9), so the check below can tell which of the two
    // points the blast uses.
    const D3DXVECTOR3 contact(1, 1, 1);
    PlayerShot_HitEffect(shot, &contact, &contact, nullptr);
    EXPECT_EQ(PlayerState.hitChargeTimer, 60);
    EXPECT_EQ(PlayerState.hitChargeOrigin, D3DXVECTOR3(7, 8, 9));

    // Without hit effects nothing is left behind.
    PlayerState.hitChargeTimer = 0;
    shot->flags |= PSHOT_NO_HIT_EFFECT;
    PlayerShot_HitEffect(shot, &contact, &contact, nullptr);
    EXPECT_EQ(PlayerState.hitChargeTimer, 0);
}

TEST_F(PlayerShotHitTest, BonusGatlingHitsTakeTheFirstIdleChargeShotSlot)
{
    // A running timer makes slot 0 busy, so the two hits must land in slots 1 and 2. Type 12 gives
    // kind 0 for 30 frames, type 14 kind 1 for 60.
    PlayerState.chargeShots[0].timer = 5;
    PlayerShotRecord* small = Fire(12, D3DXVECTOR3(0, 0, 0));
    PlayerShotRecord* large = Fire(14, D3DXVECTOR3(0, 0, 0));
    const D3DXVECTOR3 a(1, 2, 3);
    const D3DXVECTOR3 b(4, 5, 6);
    PlayerShot_HitEffect(small, &a, &a, nullptr);
    PlayerShot_HitEffect(large, &b, &b, nullptr);
    EXPECT_EQ(PlayerState.chargeShots[1].kind, 0);
    EXPECT_EQ(PlayerState.chargeShots[1].timer, 30);
    EXPECT_EQ(PlayerState.chargeShots[1].point, a);
    EXPECT_EQ(PlayerState.chargeShots[2].kind, 1);
    EXPECT_EQ(PlayerState.chargeShots[2].timer, 60);
    EXPECT_EQ(PlayerState.chargeShots[2].point, b);

    // All eight running: no trace.
    for (ChargeShotSlot& slot : PlayerState.chargeShots) {
        slot.timer = 9;
    }
    // Comparing a copy of the entire record also catches a write outside the slots.
    const PlayerRecord before = PlayerState;
    PlayerShot_HitEffect(small, &b, &b, nullptr);
    EXPECT_EQ(std::memcmp(&before, &PlayerState, sizeof(before)), 0);

    // A kill below the top quality shows nothing either.
    PlayerState.chargeShots[7].timer = 0;
    GameConfig.quality = 1;
    EnemyRecord* enemy = PlaceEnemy(0, D3DXVECTOR3(0, 0, 0));
    enemy->flags = ENEMY_DEAD;
    PlayerShot_HitEffect(small, &b, &b, enemy);
    EXPECT_EQ(PlayerState.chargeShots[7].timer, 0);
    // With the same quality and the same slot, an enemy that is still alive gets the trace, so the
    // kill is what suppressed it.
    enemy->flags = 0;
    PlayerShot_HitEffect(small, &b, &b, enemy);
    EXPECT_EQ(PlayerState.chargeShots[7].timer, 30);
}

} // namespace

namespace {

// The band, ring and emitter pools emptied, and their records in use.
void ClearEffectPools()
{
    // SetUp leaves these pools alone, so records from one case would be counted in the next unless
    // this runs as well.
    for (PrgBandRecord& record : PrgEffectPool0) {
        PrgEffect_Reset0(&record);
    }
    for (PrgRingRecord& record : PrgEffectPool1) {
        PrgEffect_Reset1(&record);
    }
    for (PrgEmitter4& emitter : PrgEmitters4) {
        PrgEffect_ResetEmitter4(&emitter);
    }
}

struct EffectCount {
    int bands;
    int rings;
    int emitters;
};

EffectCount CountEffects()
{
    EffectCount count{};
    for (const PrgBandRecord& record : PrgEffectPool0) {
        count.bands += record.state != PRGEFFECT_FREE;
    }
    for (const PrgRingRecord& record : PrgEffectPool1) {
        count.rings += record.state != PRGEFFECT_FREE;
    }
    for (const PrgEmitter4& emitter : PrgEmitters4) {
        // The comparison turns the flag into 0 or 1; adding the masked value itself would add the
        // bit's weight.
        count.emitters += (emitter.flags & PRGEMITTER4_IN_USE) != 0;
    }
    return count;
}

TEST_F(PlayerShotHitTest, HitEffectsSpawnByTypeAndQuality)
{
    struct Case {
        s32 type;
        u32 flags;
        u32 quality;
        EffectCount expected;
    };
    // The expected counts are bands, rings and emitters. For type 7, quality 0 loses the bands and
    // the emitter but keeps both rings. Type 4 leaves its one band at quality 2, and the changed
    // flags in the third row remove even that.
    const Case cases[] = {
        {4, 0x4008, 2, {1, 0, 0}}, {4, 0x4008, 1, {0, 0, 0}}, {4, 0x5008, 2, {0, 0, 0}},
        {7, 0x4008, 2, {3, 2, 1}}, {7, 0x4008, 0, {0, 2, 0}}, {12, 0, 1, {3, 2, 0}},
        {12, 0, 2, {3, 2, 0}},     {14, 0, 2, {3, 2, 1}},     {14, 0, 0, {0, 2, 0}},
        {1, 0, 2, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SetUp();
        ClearEffectPools();
        // Follows SetUp, which sets the quality back to 2.
        GameConfig.quality = c.quality;
        PlayerShotRecord* shot;
        if (c.type == 4 || c.type == 7) {
            PlayerShotHomingParams p{};
            p.flags = c.flags;
            p.target = &EnemyPool[0];
            p.targetPoint = &EnemyPool[0].position;
            p.speed = 0.1f;
            p.homingTrailLength = 48;
            shot = PlayerShot_Create(c.type, &p);
        } else {
            shot = Fire(c.type, D3DXVECTOR3(0, 0, 0), 1.0f, c.flags);
        }
        const D3DXVECTOR3 point(1, 2, 3);
        const D3DXVECTOR3 motion(0, 0, 1);
        // Called directly and with no enemy, so the counts come from the shot's type, flags and
        // quality and not from a collision.
        PlayerShot_HitEffect(shot, &point, &motion, nullptr);
        const EffectCount got = CountEffects();
        EXPECT_EQ(got.bands, c.expected.bands) << "type " << c.type << " quality " << c.quality;
        EXPECT_EQ(got.rings, c.expected.rings) << "type " << c.type << " quality " << c.quality;
        EXPECT_EQ(got.emitters, c.expected.emitters) << "type " << c.type << " quality " << c.quality;
    }
}

} // namespace
