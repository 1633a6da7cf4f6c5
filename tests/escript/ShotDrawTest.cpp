// Drawing the enemy shots on the offscreen device: every live shot is
// counted, a beam shows along its axis, and the render states are left as
// the rest of the frame expects them.
#include "KivFixture.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"

#include <gtest/gtest.h>

namespace {

// Sets up a camera at z = -10 looking at the origin, an owner with an identity matrix, and
// parameters for one beam and one projectile. The shot pool, mesh table and owner are globals, so
// they are set afresh for each test.
class EnemyShotDrawTest : public lvtest::KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        EnemyShot_ResetPool();
        mMesh = tagKIVMESH{};
        ShotMeshTable[0] = &mMesh;
        KIV_InitSinTable();
        KIV_SetProjection(0.7853982f, 1.0f, 150.0f);
        const D3DXVECTOR3 eye(0, 0, -10);
        const D3DXVECTOR3 target(0, 0, 0);
        const D3DXVECTOR3 up(0, 1, 0);
        KIV_SetView(0, &eye, &target, &up, nullptr);
        Orb_SetViewInvMtx(0);

        mBeam = ShotParamRecord{};
        mBeam.kind = 2;
        mBeam.speed = 4.0f;
        mBeam.accel = 1.0f;
        mBeam.maxSpeed = 4.0f;
        mBeam.scale = D3DXVECTOR3(1, 1, 1);
        mBeam.hitShapes[0] = 7; // a capsule of radius 1
        mBeam.hitShapes[1] = -1;
        mBeam.flags = SHOTF_NOCLIP | SHOTF_PIERCE | SHOTF_NOFOGFLASH | SHOTF_AXIS_X;
        // The projectile keeps the beam's speeds and scale; only the kind, the flags and the first
        // hit shape differ.
        mProjectile = mBeam;
        mProjectile.kind = 1;
        mProjectile.flags = SHOTF_NOCLIP;
        mProjectile.hitShapes[0] = -1;

        mOwner = &EnemyPool[0];
        *mOwner = EnemyRecord{};
        mOwner->type = 1;
        KIV_MtxIdentity(&mOwner->mesh.world);
        mOwner->worldMatrix = &mOwner->mesh.world;
    }

    tagKIVMESH mMesh;
    ShotParamRecord mBeam;
    ShotParamRecord mProjectile;
    EnemyRecord* mOwner = nullptr;
};

TEST_F(EnemyShotDrawTest, BeamsShowAlongTheirAxisAndStatesAreRestored)
{
    ShotRequest request{};
    ShotRecord* beam = EnemyShot_Spawn(2, mOwner, &mBeam, &request);
    ASSERT_NE(beam, nullptr);
    ASSERT_NE(EnemyShot_Spawn(1, mOwner, &mProjectile, &request), nullptr);
    // One update must come before drawing, because it gives the beam its length of 4.
    EnemyShot_UpdateAll();
    ASSERT_FLOAT_EQ(beam->length, 4.0f);

    Begin();
    // Fog and culling start at the opposite of the values expected below, so those checks pass
    // only if drawing sets them itself.
    mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    EnemyShot_DrawAll();
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    const auto pixels = End();
    // The projectile counts as drawn although its mesh is zeroed.
    EXPECT_EQ(ShotDrawCounter, 2);

    // Along the beam (x 1 to 3 at the origin's depth) and not above it.
    const UINT y = mHeight / 2;
    // Adds the three colour bytes and leaves out the top one, so the result runs from 0 to 765.
    auto brightness = [](lvtest::Pixel p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    EXPECT_GT(brightness(At(pixels, mWidth / 2 + mWidth / 10, y)), 300u);
    // Same column, but a tenth of the way down the picture: a sum of 0 means nothing was drawn
    // there.
    EXPECT_EQ(brightness(At(pixels, mWidth / 2 + mWidth / 10, mHeight / 10)), 0u);
}

} // namespace
