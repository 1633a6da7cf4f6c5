// 3D mesh effects: the mesh table, the pool and its size, spawns and their
// refusals, phases with their durations and children, motion, following,
// billboards, texture scroll, the end of an effect and the two draw passes.
#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "KIV/KIV_Camera.h"
#include "KivFixture.h"
#include "Main/DebugView.h"
#include "SaveData.h"

#include <cmath>
#include <string>

namespace lvtest {
namespace {

// One name fewer than there are slots, because slot 23 has no mesh of its own.
constexpr const char* kNames[EFFECT3D_MESH_COUNT - 1] = {
    "SONICWAVE.X", "SONICWAVEBILL.X", "BOMB.X",      "FIRE.X",   "SHOTHIT.X",      "SHOTHIT2.X",
    "SHOTHIT3.X",  "SHOTHIT4.X",      "LASERHIT.X",  "LASERHITB.X", "MUZZLE.X",    "SMOKE.X",
    "MISSILESMOKE.X", "CLOUD.X",     "CLOUDR.X",    "BLAST.X",  "SPHERE.X",       "SPHERE2.X",
    "SPHERE3.X",   "SPHERE4.X",       "RADIATE.X",   "PIECE.X",  "LINE.X"};
constexpr int kMissingSlot = 23;

class Effect3DTest : public KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        // Every name gets the same quad, so the tests depend only on which slots are filled, never
        // on the shape of a mesh.
        const std::string quad = ReadFile(std::string(EFFECT_DATA_DIR) + "/quad.x");
        for (const char* name : kNames) {
            AddFile(std::string("DATA/IMAGE/3DEFFECT/") + name, std::vector<std::uint8_t>(quad.begin(), quad.end()));
        }
        GameConfig.flags = 0;
        // Quality 2 gives the large pool of 1024 records. It has to be set before
        // Effect3D_Initialize, which reads it to choose the size.
        GameConfig.quality = 2;
        Effect3D_LoadMeshes();
        Effect3D_Initialize();
        // The programmed effects of the world are drawn with the passes.
        PrgEffect_Initialize();
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, and before the base fixture is taken down.
        PrgEffect_Release();
        Effect3D_Release();
        KivLayerTest::TearDown();
    }
    static int Live(u16 id)
    {
        int count = 0;
        // Counts only up to the current pool size; records above it are not in use.
        for (int i = 0; i < Effect3DPoolSize; ++i) {
            count += Effect3DPool[i].id == id;
        }
        return count;
    }
    // Spawns receive its address and a following effect keeps that pointer, so it is a member that
    // outlives the records and not a local of some helper.
    D3DXVECTOR3 mAt{1.0f, 2.0f, 3.0f};
};

TEST_F(Effect3DTest, MeshesLoadByTableAndThePoolSizeFollowsTheGraphicsQuality)
{
    for (int slot = 0; slot < EFFECT3D_MESH_COUNT; ++slot) {
        EXPECT_EQ(Effect3DMeshes[slot] == nullptr, slot == kMissingSlot) << slot;
    }
    for (const auto& [quality, size] : {std::pair{0u, 512}, std::pair{1u, 512}, std::pair{2u, 1024}}) {
        GameConfig.quality = quality;
        Effect3D_Initialize();
        EXPECT_EQ(Effect3DPoolSize, size);
        // The last record within the size, which shows that the reset reaches the end of the pool:
        // free, with scale, alpha and colour at 1.
        const Effect3DRecord& r = Effect3DPool[size - 1];
        EXPECT_EQ(r.id, EFFECT3D_FREE);
        EXPECT_EQ(r.scale.x, 1.0f);
        EXPECT_EQ(r.alpha, 1.0f);
        EXPECT_EQ(r.b, 1.0f);
    }
    Effect3D_Release();
    EXPECT_EQ(Effect3DMeshes[0], nullptr);
}

TEST_F(Effect3DTest, RefusedSpawnsTakeNoRecord)
{
    struct Case {
        const char* name;
        u32 flags;
        s32 poolSize;
        s32 slot;
        s32 count;
    };
    // Each row spoils one condition and leaves the others valid, so the refusal can have only that
    // cause. EFFECT3D_MESH_COUNT is the first number past the table.
    const Case cases[] = {{"effects off", CONFIG_FLAG_EFFECTS_OFF, 1024, 0, 1},
                          {"no pool", 0, 0, 0, 1},
                          {"unloaded mesh", 0, 1024, kMissingSlot, 1},
                          {"no such slot", 0, 1024, EFFECT3D_MESH_COUNT, 1},
                          {"no copies", 0, 1024, 0, 0}};
    for (const Case& c : cases) {
        GameConfig.flags = c.flags;
        Effect3DPoolSize = c.poolSize;
        EXPECT_EQ(Effect3D_SpawnAt(c.count, 81, c.slot, &mAt), nullptr) << c.name;
        // Record 0 is the first that a spawn would take from an empty pool, so it being free shows
        // that nothing was claimed.
        EXPECT_EQ(Effect3DPool[0].id, EFFECT3D_FREE) << c.name;
    }
}

TEST_F(Effect3DTest, AFullPoolKeepsTheCopiesThatFitAndReturnsNull)
{
    GameConfig.quality = 0;
    Effect3D_Initialize();
    ASSERT_EQ(Effect3DPoolSize, 512);
    // A marker just above the small pool, to be found unchanged at the end. The loop then occupies
    // 0 to 509, as any id other than EFFECT3D_FREE counts as taken, even 0.
    Effect3DPool[512].id = 7;
    for (int i = 0; i < 510; ++i) {
        Effect3DPool[i].id = 0;
    }
    // Only 510 and 511 are free for the three copies. Two are made and stay, yet the result is
    // null, so null does not mean that nothing was spawned.
    EXPECT_EQ(Effect3D_SpawnAt(3, 81, 0, &mAt), nullptr);
    EXPECT_EQ(Effect3DPool[510].id, 81);
    EXPECT_EQ(Effect3DPool[511].id, 81);
    EXPECT_EQ(Effect3DPool[512].id, 7) << "records above the pool size are never touched";
    EXPECT_EQ(Effect3D_SpawnAt(1, 81, 0, &mAt), nullptr);
}

TEST_F(Effect3DTest, PhasesRunDurationPlusOneUpdatesAndSpawnTheirChildren)
{
    // Id 4: phase 0 shrinks it at the spawn; phase 1 spawns two 5, phase 2
    // one 13, each in a single update; phase 3 lasts three, then 1 again.
    Effect3DRecord* r = Effect3D_SpawnAt(1, 4, 0, &mAt);
    ASSERT_NE(r, nullptr);
    // The spawn already runs the first update, so phase 0 is over and phase 1 is waiting. Its
    // children appear only with the next update.
    EXPECT_EQ(r->phase, 1);
    EXPECT_NEAR(r->scale.x, 0.01f, 1e-6f);
    EXPECT_EQ(Live(5), 0);
    Effect3D_UpdateAll();
    EXPECT_EQ(r->phase, 2);
    EXPECT_EQ(Live(5), 2);
    Effect3D_UpdateAll();
    EXPECT_EQ(r->phase, 3);
    EXPECT_EQ(Live(13), 1);
    // The update that left phase 2 put the frame at 0. Two updates raise it to 1 and 2, and the
    // third ends the phase and leads back to phase 1 at frame 0.
    for (int frame : {1, 2}) {
        Effect3D_UpdateAll();
        EXPECT_EQ(r->phase, 3);
        EXPECT_EQ(r->frame, frame);
    }
    Effect3D_UpdateAll();
    EXPECT_EQ(r->phase, 1);
    EXPECT_EQ(r->frame, 0);
    for (int i = 0; i < Effect3DPoolSize; ++i) {
        if (Effect3DPool[i].id == 5) {
            // The pointer goes into the parent's own record, so the children move with it and do
            // not merely start at its place.
            EXPECT_EQ(Effect3DPool[i].follow, &r->pos) << "children keep the parent's position";
        }
    }

    // Id 2's phase 1 has duration 24: 25 updates.
    Effect3DRecord* spark = Effect3D_SpawnAt(1, 2, 0, &mAt);
    ASSERT_NE(spark, nullptr);
    int updates = 0;
    while (spark->phase == 1 && updates < 100) {
        // Updates this record alone, so the rest of the pool does not advance. The limit of 100
        // keeps a phase that never ends from hanging the test.
        Effect3D_UpdateRecord(spark);
        ++updates;
    }
    EXPECT_EQ(updates, 25);
}

TEST_F(Effect3DTest, RandomAnglesAreDrawnPerCopyAndMeshAnglesAreAppliedOnce)
{
    // Id 0 shrinks to a tenth at the spawn; the X angle turns each copy.
    const D3DXVECTOR3 angles(EFFECT3D_RANDOM_ANGLE, 0.0f, 0.0f);
    ASSERT_NE(Effect3D_SpawnAtAngles(2, 0, 0, &mAt, &angles), nullptr);
    const Effect3DRecord& a = Effect3DPool[0];
    const Effect3DRecord& b = Effect3DPool[1];
    for (const Effect3DRecord* r : {&a, &b}) {
        // The drawn X angle is built into the mesh matrix once and then cleared, or it would turn
        // the mesh again in every update.
        EXPECT_EQ(r->angle.x, 0.0f) << "consumed";
        // A turn about X leaves the first row of the matrix alone, so _11 is still the plain scale
        // of 0.1. The angle shows in _22, which is compared between the two copies below.
        EXPECT_NEAR(r->mesh.world._11, 0.1f, 1e-6f);
        EXPECT_EQ(r->mesh.world._12, 0.0f) << "no Y or Z turn";
        EXPECT_EQ(r->mesh.world._13, 0.0f);
        EXPECT_EQ(r->mesh.world._21, 0.0f);
        EXPECT_EQ(r->mesh.world._41, 1.0f);
        EXPECT_EQ(r->mesh.world._43, 3.0f);
    }
    EXPECT_NE(a.mesh.world._22, b.mesh.world._22) << "each copy its own angle";

    // A billboard keeps its Z angle and a Z spin turns it steadily; it
    // faces camera 0, which looks along +Z here.
    const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    KIV_SetView(0, &eye, &origin, &up, nullptr);
    // Billboards take their facing from this inverse of the view, so it has to follow KIV_SetView
    // and come before the spawn.
    Orb_SetViewInvMtx(0);
    Effect3DRecord* bill = Effect3D_SpawnAt(1, 62, 0, &mAt);
    ASSERT_NE(bill, nullptr);
    // The angle after the spawn need not be 0, so the spin of 0.05 an update is measured from
    // here: 0.2 more after four.
    const f32 start = bill->angle.z;
    for (int i = 1; i <= 4; ++i) {
        Effect3D_UpdateRecord(bill);
        EXPECT_NEAR(bill->angle.z, start + 0.05f * static_cast<f32>(i), 1e-6f);
    }
    EXPECT_NEAR(bill->mesh.world._11, std::cos(bill->angle.z) * bill->scale.x, 1e-5f);
}

TEST_F(Effect3DTest, AFollowerDropsATargetThatJumps)
{
    D3DXVECTOR3 target = mAt;
    Effect3DRecord* r = Effect3D_SpawnAt(1, 81, 0, &target);
    ASSERT_NE(r, nullptr);
    // A move of 0.3 in one update is followed, while the 0.6 further down counts as a jump. The
    // effect then lets go of the target and stays at the last place it followed to.
    target.x += 0.3f;
    Effect3D_UpdateRecord(r);
    EXPECT_EQ(r->pos.x, target.x);
    EXPECT_EQ(r->mesh.world._41, target.x);
    const f32 kept = target.x;
    target.x += 0.6f;
    Effect3D_UpdateRecord(r);
    EXPECT_EQ(r->follow, nullptr);
    EXPECT_EQ(r->pos.x, kept);
    target.x = kept;
    Effect3D_UpdateRecord(r);
    EXPECT_EQ(r->pos.x, kept) << "never followed again";
}

TEST_F(Effect3DTest, AnEffectEndsWhenItsAlphaReachesZero)
{
    // Id 81 fades by 0.1 a frame once its first phase ran at the spawn.
    Effect3DRecord* r = Effect3D_SpawnAt(1, 81, 0, &mAt);
    ASSERT_NE(r, nullptr);
    int updates = 0;
    // The end of the effect is seen in its id, which changes when the record is freed. Fading by
    // 0.1 from 1 takes ten updates.
    while (r->id == 81 && updates < 100) {
        Effect3D_UpdateAll();
        ++updates;
    }
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(r->alpha, 1.0f) << "a freed record is reset";
}

TEST_F(Effect3DTest, DecayingVelocityAndTextureScroll)
{
    // Id 2 scatters at the spawn, then slows by 0.01 a frame to a stop and
    // scrolls U by 0.25 every second frame and V every eighth.
    Effect3DRecord* r = Effect3D_SpawnAt(1, 2, 0, &mAt);
    ASSERT_NE(r, nullptr);
    // The scatter is random, so only its range is checked: from -0.1 up to, but not including,
    // 0.1.
    for (f32 v : {r->vel.x, r->vel.y, r->vel.z}) {
        EXPECT_GE(v, -0.1f);
        EXPECT_LT(v, 0.1f);
    }
    EXPECT_EQ(r->u[1], 1.0f);
    EXPECT_EQ(r->v[2], 0.0f);
    // Ten steps of 0.01 are enough to stop even the fastest start of 0.1.
    for (int i = 0; i < 10; ++i) {
        const D3DXVECTOR3 before = r->vel;
        Effect3D_UpdateRecord(r);
        // The speed must shrink by the full step or reach 0, never pass it and reverse. 0.00999 in
        // place of 0.01 leaves room for rounding.
        EXPECT_LE(std::fabs(r->vel.x), std::fmax(std::fabs(before.x) - 0.00999f, 0.0f));
    }
    EXPECT_EQ(r->vel.x, 0.0f);
    EXPECT_EQ(r->vel.y, 0.0f);
    EXPECT_TRUE(r->flags & EFFECT3D_REC_OVERRIDE);
    // Frames 0..9 of phase 1: U at 2, 4, 6 and 8; V at 8.
    EXPECT_FLOAT_EQ(r->u[1], 2.0f);
    // V makes one step of 0.25 from 0, while U makes four and goes from 1 to 2. Frame 0 scrolls
    // neither.
    EXPECT_FLOAT_EQ(r->v[2], 0.25f);
}

TEST_F(Effect3DTest, PassesSplitByBlendModeAndOverridesAreUndoneAfterTheDraw)
{
    EffectDrawCounter = 0;
    ASSERT_NE(Effect3D_SpawnAt(1, 1, 0, &mAt), nullptr); // smoke, blended
    Effect3DRecord* spark = Effect3D_SpawnAt(1, 2, 0, &mAt); // additive
    ASSERT_NE(spark, nullptr);
    // Three updates reach frame 2, where U first scrolls. Together with the red of 0.5 this gives
    // the draw both texture coordinates and a colour to override, and so something to undo.
    for (int i = 0; i < 3; ++i) {
        Effect3D_UpdateRecord(spark);
    }
    spark->r = 0.5f;
    Begin();
    Effect3D_Draw(0);
    // Passes 0 and 1 each draw one of the two effects and pass 2 draws neither, so no effect is
    // drawn twice.
    EXPECT_EQ(EffectDrawCounter, 1);
    Effect3D_Draw(1);
    EXPECT_EQ(EffectDrawCounter, 2);
    Effect3D_Draw(2);
    EXPECT_EQ(EffectDrawCounter, 2);
    End();
    // The passes must hand back fog, lighting and culling as other drawing expects them.
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));

    // The shared mesh has its own coordinates and a white material again.
    ID3DXMesh* mesh = Effect3DMeshes[0]->mesh;
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    // The texture coordinates are two floats at the end of each vertex, hence the last 8 bytes.
    // The first vertex must again read (0, 1), since all effects of this slot share the mesh.
    const f32* first = reinterpret_cast<const f32*>(static_cast<const u8*>(data) + mesh->GetNumBytesPerVertex() - 8);
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_EQ(first[1], 1.0f);
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(Effect3DMeshes[0]->materials[0].Diffuse.r, 1.0f);
}

} // namespace
} // namespace lvtest
