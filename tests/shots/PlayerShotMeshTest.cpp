// The shot meshes: loaded at the start of a game, copied by each shot,
// drawn as the main gun's bullet and released.
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Mesh.h"
#include "KivFixture.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotDraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lvtest {
namespace {

constexpr f32 kPi = 3.14159265f;

// A 4 x 4 square facing -z around the origin with one untextured material.
const char kSquareX[] = "xof 0302txt 0032\n"
                        "Mesh Square {\n"
                        " 4;\n"
                        " -2.0;-2.0;0.0;, -2.0;2.0;0.0;, 2.0;2.0;0.0;, 2.0;-2.0;0.0;;\n"
                        " 2;\n"
                        " 3;0,1,2;, 3;0,2,3;;\n"
                        " MeshMaterialList {\n"
                        "  1;\n"
                        "  2;\n"
                        "  0,0;;\n"
                        "  Material {\n"
                        "   1.0;1.0;1.0;1.0;;\n"
                        "   0.0;\n"
                        "   0.0;0.0;0.0;;\n"
                        "   0.0;0.0;0.0;;\n"
                        "  }\n"
                        " }\n"
                        "}\n";

// Gives each test a drawing layer, a zeroed player state and DATA files that exist only when the
// test adds them. A test must call AddMesh before PlayerShot_Initialize, because the load looks
// for the files at that moment and leaves the slot null when one is missing.
class PlayerShotMeshTest : public KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        KIV_InitSinTable();
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
        PlayerState.hitChargeTimer = -120;
    }

    void TearDown() override
    {
        // The meshes go back while the layer of the base fixture is still up. This also covers a
        // test that stopped early at an ASSERT.
        PlayerShot_Release();
        KivLayerTest::TearDown();
    }

    static void AddMesh(const std::string& name)
    {
        // Building the string from the array drops the terminating zero, so the file holds the
        // text alone.
        const std::string text(kSquareX);
        AddFile("DATA/IMAGE/3DMESH/" + name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    static PlayerShotRecord* Bullet(s8 slot, const D3DXVECTOR3& at)
    {
        // The braces zero what is not set here, so the angles are 0 and the bullet flies along +z.
        PlayerShotParams p{};
        p.flags = PSHOT_MAIN_GUN;
        p.meshSlot = slot;
        p.position = at;
        p.speed = 0.4f;
        p.damage = 6;
        return PlayerShot_Create(1, &p);
    }

    void LookAtOrigin()
    {
        // From 30 away, a 45 degree angle spans about 30 x tan(22.5) = 12.4 units to either side
        // of the centre. The square reaches 2, so it covers the middle pixel and stays well clear
        // of the corner.
        KIV_SetProjection(kPi / 4.0f, 1.0f, 150.0f);
        const D3DXVECTOR3 eye(0, 0, -30);
        const D3DXVECTOR3 at(0, 0, 0);
        const D3DXVECTOR3 up(0, 1, 0);
        KIV_SetView(0, &eye, &at, &up, nullptr);
        Orb_SetViewInvMtx(0);
    }
};

TEST_F(PlayerShotMeshTest, InitializeLoadsBothMeshesAndShotsCopyThem)
{
    AddMesh("SHOTA.X");
    AddMesh("SHOTB.X");
    PlayerShot_Initialize();
    ASSERT_NE(PlayerShotMeshes[0], nullptr);
    ASSERT_NE(PlayerShotMeshes[1], nullptr);
    // Just two slots have a file behind them; the rest must stay null so that a shot with such a
    // slot has no mesh to copy.
    for (u32 i = 2; i < PLAYER_SHOT_MESH_SLOTS; ++i) {
        EXPECT_EQ(PlayerShotMeshes[i], nullptr);
    }
    PlayerShotRecord* shot = Bullet(1, D3DXVECTOR3(3, 4, 5));
    ASSERT_NE(shot, nullptr);
    // The buffers are shared, the matrix is the shot's own.
    EXPECT_EQ(shot->mesh.mesh, PlayerShotMeshes[1]->mesh);
    EXPECT_EQ(shot->mesh.world._41, 3.0f);
    EXPECT_EQ(PlayerShotMeshes[1]->world._41, 0.0f);
    PlayerShot_Release();
    EXPECT_EQ(PlayerShotMeshes[0], nullptr);
    EXPECT_EQ(PlayerShotMeshes[1], nullptr);
    // A new game starts with a clear pool.
    AddMesh("SHOTA.X");
    PlayerShot_Initialize();
    // The first game's bullet sat in this record and no PlayerShot_End was called for it, so the
    // zero comes from the release or the new initialize.
    EXPECT_EQ(PlayerShotPool[0].type, 0);
}

TEST_F(PlayerShotMeshTest, TheMainGunsBulletIsItsMesh)
{
    AddMesh("SHOTA.X");
    AddMesh("SHOTB.X");
    PlayerShot_Initialize();
    LookAtOrigin();
    Bullet(0, D3DXVECTOR3(0, 0, 0));
    Begin();
    PlayerShot_DrawAll();
    const std::vector<Pixel> pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, mWidth / 2, mHeight / 2), 0xFFFFFFFF, 8));
    EXPECT_TRUE(ColourNear(At(pixels, 10, 10), 0xFF000000, 8));
    EXPECT_EQ(PlayerShotDrawCounter, 1);
}

TEST_F(PlayerShotMeshTest, AMissingMeshLeavesItsShotsFlyingUndrawn)
{
    AddMesh("SHOTB.X");
    PlayerShot_Initialize();
    // A failed load does not stop the loop over the slots: slot 0 stays null, the file name is
    // logged and slot 1 is still filled.
    EXPECT_EQ(PlayerShotMeshes[0], nullptr);
    EXPECT_NE(PlayerShotMeshes[1], nullptr);
    EXPECT_TRUE(Logged("SHOTA.X"));
    LookAtOrigin();
    PlayerShotRecord* shot = Bullet(0, D3DXVECTOR3(0, 0, 0));
    ASSERT_NE(shot, nullptr);
    PlayerShot_Update(shot);
    // One update at speed 0.4 takes z from 0 to 0.4, so the motion does not depend on the mesh.
    EXPECT_NEAR(shot->position.z, 0.4f, 1e-6f);
    Begin();
    PlayerShot_DrawAll();
    const std::vector<Pixel> pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, mWidth / 2, mHeight / 2), 0xFF000000, 8));
}

} // namespace
} // namespace lvtest
