// Enemy actions and explosions against the effect pools (no device).
#include "EnemyFixture.h"

#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectScreen.h"
#include "Effect/PrgEffectSwirl.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_EnemyAction.h"
#include "Main/Enemy/Main_EnemyExplosion.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Script.h"
#include "SaveData.h"
#include "System.h"

#include <cstring>
#include <vector>

using namespace enemytest;

namespace {

// Runs enemy recipes against the real effect pools and then counts what they left there.
// Everything a recipe reads (script arguments, quality, camera, matrices) is global, so SetUp puts
// it into a known state and the tests change only what they are about.
class EnemyActionTest : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        KIV_InitSinTable();
        // A fixed seed makes the random parts of the recipes come out the same on each run.
        KIV_SetRandSeed(0, 11);
        D3DXMATRIX identity;
        KIV_MtxIdentity(&identity);
        KIV_ViewMtx[0] = KIV_InvViewMtx[0] = KIV_ProjMtx = identity;
        GameConfig.flags = 0;
        GameConfig.quality = 2;
        ChrCamera = {};
        std::memset(&ScriptArgs, 0, sizeof(ScriptArgs));
        Orb::IO::FileManager::Initialize();
        PrgEffect_Initialize();
        // All mesh slots point to one empty mesh, so 3D effects can be spawned without loading a
        // file. Nothing here draws them.
        for (tagKIVMESH*& mesh : Effect3DMeshes) {
            mesh = &mFakeMesh;
        }
        Effect3D_Initialize();
        mEnemy = Spawn(TYPE_SMALL, 1.0f, 2.0f, 3.0f);
        // The mesh matrix is set to identity on purpose, although the enemy was spawned at (1, 2,
        // 3).
        KIV_MtxIdentity(&mEnemy->mesh.world);
    }
    void TearDown() override
    {
        // The enemies go first, because their slots point at records of the effect pools. The 3D
        // records are then cleared before the mesh slots, so that no record is left with a mesh
        // that is gone.
        Enemy_ResetPool();
        Effect3D_Initialize();
        for (tagKIVMESH*& mesh : Effect3DMeshes) {
            mesh = nullptr;
        }
        PrgEffect_Release();
        Orb::IO::FileManager::Finalize();
        GameConfig.flags = 0;
        EnemyTest::TearDown();
    }

    // Takes the pool by reference, so its size comes from the array type. The pointers lead into
    // the pool itself, in slot order, and mean nothing once the pool is initialized again.
    template <typename T, int N> static std::vector<T*> Live(T (&pool)[N])
    {
        std::vector<T*> live;
        for (T& record : pool) {
            if ((record.flags & PRGEFFECT_FREE_FLAGS) == 0) {
                live.push_back(&record);
            }
        }
        return live;
    }
    static std::vector<PrgEmitter4*> LiveEmitters()
    {
        std::vector<PrgEmitter4*> live;
        for (PrgEmitter4& emitter : PrgEmitters4) {
            // Emitters mark the opposite of the other pools: a set bit means in use, not free.
            if ((emitter.flags & PRGEMITTER4_IN_USE) != 0) {
                live.push_back(&emitter);
            }
        }
        return live;
    }
    // Live 3D effects of one id, copies counted.
    static int Meshes(u16 id)
    {
        int count = 0;
        for (s32 i = 0; i < Effect3DPoolSize; ++i) {
            count += Effect3DPool[i].id == id ? 1 : 0;
        }
        return count;
    }
    // Counts the enemy's filled effect slots, that is, what Enemy_Action with -1 is able to stop.
    static int Registered(const EnemyRecord* e)
    {
        int count = 0;
        for (void* handle : e->effects) {
            count += handle != nullptr ? 1 : 0;
        }
        return count;
    }
    int AnySpawn() const
    {
        // Adds up three of the effect pools, the emitters and the 3D records, so that one number
        // can show that nothing was spawned.
        int live = static_cast<int>(Live(PrgEffectPool0).size() + Live(PrgEffectPool1).size() +
                                    Live(PrgEffectPool8).size() + LiveEmitters().size());
        for (s32 i = 0; i < Effect3DPoolSize; ++i) {
            live += Effect3DPool[i].id != EFFECT3D_FREE ? 1 : 0;
        }
        return live;
    }

    // A member, so that it outlives all the slots that point to it until TearDown clears them.
    tagKIVMESH mFakeMesh{};
    EnemyRecord* mEnemy = nullptr;
};

TEST_F(EnemyActionTest, NumbersWithoutARecipeDoNothing)
{
    // -2 and 109 lie directly beside the range -1 to 108; the others are further out.
    for (s32 action : {-2, 109, 500, 999, 1002, 5000}) {
        Enemy_Action(mEnemy, action);
    }
    for (s32 kind : {-1, 6, 7}) {
        Enemy_Explosion(mEnemy, kind, 30);
    }
    EXPECT_EQ(0, AnySpawn());
    // Action -1 with nothing registered.
    Enemy_Action(mEnemy, -1);
    EXPECT_EQ(0, Registered(mEnemy));
}

TEST_F(EnemyActionTest, LaserChargeRingsAndEmitterByQualityAndVariant)
{
    ScriptArgs.i[0] = 3; // a bone: ignored for a mesh enemy
    ScriptArgs.f[2] = 1.5f;
    // The lowest quality leaves out the emitter, so only the two rings may appear.
    GameConfig.quality = 0;
    Enemy_Action(mEnemy, ENEMY_ACTION_LASERCHARGE);
    const auto rings = Live(PrgEffectPool1);
    ASSERT_EQ(2u, rings.size());
    EXPECT_EQ(mEnemy->worldMatrix, rings[0]->matrix);
    EXPECT_EQ(D3DXVECTOR3(0, 0, 1.5f), rings[0]->position);
    // The second ring waits 51 updates' worth of delay before it shows.
    EXPECT_EQ(51, rings[1]->life.delay);
    EXPECT_TRUE(LiveEmitters().empty());
    EXPECT_EQ(2, Registered(mEnemy));

    struct Case {
        s32 variant;
        u32 flags;
    };
    // 0x40 is in each result. Variants 0, 1 and 2 add one bit each, 0x80, 0x100 and 0x200; a
    // number outside that range, such as 3 or -1, adds nothing.
    for (const Case& c : {Case{0, 0xC0}, Case{1, 0x140}, Case{2, 0x240}, Case{3, 0x40}, Case{-1, 0x40}}) {
        PrgEffect_Initialize();
        // The slots are emptied along with the pools. Otherwise the rings of the last round would
        // still fill the first slots and the emitter would not land in slot 2.
        Enemy_ReleaseEffects(mEnemy);
        GameConfig.quality = 1;
        ScriptArgs.i[1] = c.variant;
        Enemy_Action(mEnemy, ENEMY_ACTION_LASERCHARGE);
        const auto emitters = LiveEmitters();
        ASSERT_EQ(1u, emitters.size()) << c.variant;
        EXPECT_EQ(c.flags, emitters[0]->flags & ~PRGEMITTER4_IN_USE) << c.variant;
        EXPECT_EQ(emitters[0], mEnemy->effects[2]) << c.variant;
    }
}

TEST_F(EnemyActionTest, BlurIsAScreenQuadRefusedWhileBlurIsOff)
{
    // Thirteen integers, copied as a block to the start of the script's integer arguments.
    const s32 args[13] = {1, 2, 3, 4, 10, 20, 300, 200, 255, 128, 64, 32, 2};
    std::memcpy(ScriptArgs.i, args, sizeof(args));
    GameConfig.flags = CONFIG_FLAG_BLUR_OFF;
    Enemy_Action(mEnemy, ENEMY_ACTION_BLUR);
    EXPECT_TRUE(Live(PrgEffectPool8).empty());

    GameConfig.flags = 0;
    Enemy_Action(mEnemy, ENEMY_ACTION_BLUR);
    const auto quads = Live(PrgEffectPool8);
    ASSERT_EQ(1u, quads.size());
    // The quad is live but not registered, so stopping the enemy does not reach it.
    EXPECT_EQ(0, Registered(mEnemy));
}

TEST_F(EnemyActionTest, TheSeventeenthRegisteredEffectOutlivesTheEnemysStop)
{
    // Action 21: two registered rings a call.
    for (int i = 0; i < 9; ++i) {
        Enemy_Action(mEnemy, 21);
    }
    // The pointers are taken before the stop, so the same 18 records can be looked at afterwards.
    const auto rings = Live(PrgEffectPool1);
    ASSERT_EQ(18u, rings.size());
    EXPECT_EQ(16, Registered(mEnemy));
    Enemy_Action(mEnemy, -1);
    EXPECT_EQ(0, Registered(mEnemy));
    int stopped = 0;
    for (PrgRingRecord* ring : rings) {
        stopped += (ring->flags & PRGEFFECT_STOP) != 0 ? 1 : 0;
    }
    // Nine calls make 18 rings, but the enemy has room for 16. The last two were spawned all the
    // same and run on without the stop flag.
    EXPECT_EQ(16, stopped);
}

TEST_F(EnemyActionTest, SplashBelowLowFlyingEnemies)
{
    struct Case {
        f32 y;
        bool spawns;
        f32 scale;
    };
    // The splash's own scale at its spawn.
    const D3DXVECTOR3 at(0, 0, 0);
    // Spawned directly to learn the unscaled size. The loop clears the pool before each case, so
    // this record is not counted there.
    const f32 base = Effect3D_SpawnAt(1, 100, 0, &at)->scale.x;
    // Nothing at -3; from there the splash grows with depth, a tenth at -3.5 and full size at -8,
    // and stays at full size at -20.
    for (const Case& c : {Case{-3.0f, false, 0}, Case{-3.5f, true, 0.1f}, Case{-8.0f, true, 1.0f},
                          Case{-20.0f, true, 1.0f}}) {
        Effect3D_Initialize();
        mEnemy->position.y = c.y;
        Enemy_Action(mEnemy, 13);
        ASSERT_EQ(c.spawns ? 1 : 0, Meshes(100)) << c.y;
        if (c.spawns) {
            for (s32 i = 0; i < Effect3DPoolSize; ++i) {
                if (Effect3DPool[i].id == 100) {
                    EXPECT_NEAR(c.scale * base, Effect3DPool[i].scale.x, 1e-5f) << c.y;
                    // The splash keeps one fixed height, however low the enemy flies.
                    EXPECT_EQ(-10.9f, Effect3DPool[i].pos.y);
                }
            }
        }
    }
}

TEST_F(EnemyActionTest, ThinnedSpawnsFollowQualityAndHeight)
{
    struct Case {
        u32 quality;
        u32 frame;
        f32 y;
        int spawned;
    };
    // Low quality spawns on frame 8 but not on 4, medium on 4 but not on 6, high even on 7. The
    // last case shows the height limit: 0 still spawns, 0.01 does not.
    const Case cases[] = {
        {0, 8, 0.0f, 1}, {0, 4, 0.0f, 0}, {1, 4, 0.0f, 1}, {1, 6, 0.0f, 0},
        {2, 7, 0.0f, 1}, {2, 7, 0.01f, 0},
    };
    for (const Case& c : cases) {
        Effect3D_Initialize();
        GameConfig.quality = c.quality;
        FrameCounter = c.frame;
        mEnemy->position.y = c.y;
        Enemy_Action(mEnemy, 24);
        EXPECT_EQ(c.spawned, Meshes(56)) << c.quality << "/" << c.frame << "/" << c.y;
    }
    // The counter is global and SetUp does not reset it, so it is put back for the tests that
    // follow.
    FrameCounter = 0;
}

TEST_F(EnemyActionTest, TheLockOnLineSetsTheLockPoint)
{
    D3DXMATRIX world;
    KIV_MtxIdentity(&world);
    // A scale of 2 and a move of 5 along x tell the two apart. The lock point is 5 + 1 = 6, not 5
    // + 2 = 7, so the scale does not stretch the offset.
    world._11 = 2.0f;
    world._41 = 5.0f;
    mEnemy->mesh.world = world;
    ScriptArgs.i[1] = 0;
    ScriptArgs.i[2] = 3;
    ScriptArgs.f[0] = 1.0f;
    Enemy_Action(mEnemy, 20);
    EXPECT_EQ(mEnemy->worldMatrix, mEnemy->lockMatrix);
    EXPECT_EQ(D3DXVECTOR3(1, 0, 0), mEnemy->lockOffset);
    EXPECT_EQ(D3DXVECTOR3(6, 0, 0), mEnemy->lockPoint);
    EXPECT_EQ(0, Meshes(53));
    // The lock point is set in either case; with 1 instead of 3 the action also spawns the 3D
    // effect.
    ScriptArgs.i[2] = 1;
    Enemy_Action(mEnemy, 20);
    EXPECT_EQ(1, Meshes(53));
}

TEST_F(EnemyActionTest, OneHoldAndFadeDrawServesBothBands)
{
    Enemy_Action(mEnemy, 57);
    const auto bands = Live(PrgEffectPool0);
    ASSERT_EQ(2u, bands.size());
    // Two separate random draws would leave the bands with different times, and one would vanish
    // before the other.
    EXPECT_EQ(bands[0]->life.hold, bands[1]->life.hold);
    EXPECT_EQ(bands[0]->life.fadeOut, bands[1]->life.fadeOut);
    GameConfig.quality = 1;
    PrgEffect_Initialize();
    Enemy_Action(mEnemy, 57);
    EXPECT_TRUE(Live(PrgEffectPool0).empty());
}

TEST_F(EnemyActionTest, BuildUpTimesItsBandAndRing)
{
    Enemy_Explosion(mEnemy, 3, 30);
    EXPECT_EQ(2, Registered(mEnemy));
    // The slots hold untyped pointers, so these casts rely on the recipe registering the band
    // first and the ring second.
    const auto* band = static_cast<PrgBandRecord*>(mEnemy->effects[0]);
    const auto* ring = static_cast<PrgRingRecord*>(mEnemy->effects[1]);
    // For a length of 30 both pairs add up to 31: 21 + 10 for the band and 1 + 30 for the ring.
    EXPECT_EQ(21, band->life.delay);
    EXPECT_EQ(10, band->life.fadeIn);
    EXPECT_EQ(1, ring->life.hold);
    EXPECT_EQ(30, ring->life.fadeIn);
}

TEST_F(EnemyActionTest, MediumExplosionDebrisByQuality)
{
    struct Case {
        u32 quality;
        int id27, id13, id47, id48;
    };
    // Id 3 comes three times at each quality. Medium adds two of id 27; high also swaps the two of
    // id 13 for two of id 47 and eight of id 48.
    for (const Case& c : {Case{0, 0, 2, 0, 0}, Case{1, 2, 2, 0, 0}, Case{2, 2, 0, 2, 8}}) {
        GameConfig.quality = c.quality;
        Effect3D_Initialize();
        Enemy_Explosion(mEnemy, 1, 0);
        EXPECT_EQ(3, Meshes(3)) << c.quality;
        EXPECT_EQ(c.id27, Meshes(27)) << c.quality;
        EXPECT_EQ(c.id13, Meshes(13)) << c.quality;
        EXPECT_EQ(c.id47, Meshes(47)) << c.quality;
        EXPECT_EQ(c.id48, Meshes(48)) << c.quality;
    }
}

TEST_F(EnemyActionTest, LargeExplosionNearRingOnlyWhenTheCameraIsClose)
{
    struct Case {
        u32 quality;
        f32 distance;
        bool nearRing;
        bool emitter;
    };
    // 24 is still close and 24.5 no longer is. At the lowest quality even a distance of 1 gives no
    // near ring. The emitter depends on the quality, not on the distance.
    for (const Case& c : {Case{0, 1, false, false}, Case{1, 24, true, true}, Case{1, 24.5f, false, true}}) {
        PrgEffect_Initialize();
        GameConfig.quality = c.quality;
        ChrCamera.eye = mEnemy->position + D3DXVECTOR3(0, 0, c.distance);
        Enemy_Explosion(mEnemy, 2, 0);
        bool near = false;
        for (PrgRingRecord* ring : Live(PrgEffectPool1)) {
            // The explosion makes other rings as well; the near one is known by its radius of 20.
            near = near || ring->radius0 == 20.0f;
        }
        EXPECT_EQ(c.nearRing, near) << c.quality << "/" << c.distance;
        EXPECT_EQ(c.emitter, !LiveEmitters().empty()) << c.quality << "/" << c.distance;
        EXPECT_EQ(0.1f, ChrCamera.shakeAmplitudeY);
        EXPECT_EQ(50, ChrCamera.shakeFade);
    }
}

TEST_F(EnemyActionTest, BossExplosionsKeepOnlyWhatTheyRegister)
{
    Enemy_Explosion(mEnemy, 4, 0);
    // The quad and the 3D effect exist but are not registered, so stopping the enemy leaves them
    // alone.
    EXPECT_EQ(0, Registered(mEnemy));
    EXPECT_EQ(1u, Live(PrgEffectPool8).size());
    EXPECT_EQ(1, Meshes(39));
    EXPECT_EQ(0.3f, ChrCamera.shakeAmplitudeY);
    EXPECT_EQ(30, ChrCamera.shakeFade);

    PrgEffect_Initialize();
    GameConfig.flags = CONFIG_FLAG_BLUR_OFF;
    Enemy_Explosion(mEnemy, 5, 0);
    // Kind 4 registered nothing, so all three slots come from kind 5.
    EXPECT_EQ(3, Registered(mEnemy));
    EXPECT_TRUE(Live(PrgEffectPool9).empty());
}

TEST_F(EnemyActionTest, EveryRecipeRunsOnAPlainEnemy)
{
    // Recipes that need bones or a parent leave those parts out.
    for (s32 action = -1; action <= 108; ++action) {
        Enemy_Action(mEnemy, action);
        // Slots and pools are emptied after each action. Otherwise they would fill up, and later
        // recipes would find no free record to run with.
        Enemy_ReleaseEffects(mEnemy);
        PrgEffect_Initialize();
        Effect3D_Initialize();
    }
    for (s32 kind = 0; kind <= 5; ++kind) {
        Enemy_Explosion(mEnemy, kind, 10);
    }
    // There is nothing to compare: the test passes when each recipe has returned.
    SUCCEED();
}

} // namespace
