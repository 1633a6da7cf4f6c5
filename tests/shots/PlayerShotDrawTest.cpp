// Player shot drawing: the ribbon geometry, what each look draws and the
// render state the pass leaves.
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotDraw.h"
#include "SaveData.h"
#include "ScriptedFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lvtest {
namespace {

// Every record free (the shot meshes stay unloaded).
void ClearPool()
{
    std::memset(static_cast<void*>(PlayerShotPool), 0, sizeof(PlayerShotPool));
}

constexpr f32 kPi = 3.14159265f;

// Camera 0 at (0, 0, -30) looking along +z.
void LookAlongZ()
{
    const D3DXVECTOR3 eye(0, 0, -30);
    const D3DXVECTOR3 at(0, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&KIV_ViewMtx[0], &eye, &at, &up);
    D3DXMatrixInverse(&KIV_InvViewMtx[0], nullptr, &KIV_ViewMtx[0]);
    D3DXMatrixPerspectiveFovLH(&KIV_ProjMtx, kPi / 4.0f, 4.0f / 3.0f, 1.0f, 150.0f);
}

void Reset()
{
    KIV_InitSinTable();
    std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
    PlayerState.hitChargeTimer = -120;
    ClearPool();
    LookAlongZ();
    ViewMode = 0;
    GameConfig.quality = 2;
    GameConfig.flags = 0;
}

// A trail shot whose points run back along -x, one unit apart.
PlayerShotRecord* TrailShot(s32 type)
{
    PlayerShotParams p{};
    p.meshSlot = 1;
    p.speed = 1.0f;
    PlayerShotRecord* shot = PlayerShot_Create(type, &p);
    for (s32 i = 0; i < static_cast<s32>(PLAYER_SHOT_TRAIL_POINTS); ++i) {
        shot->trail[i] = D3DXVECTOR3(-static_cast<f32>(i), 0, 0);
    }
    return shot;
}

TEST(PlayerShotRibbonTest, GatlingRibbonNarrowsAndYellowsTowardItsTail)
{
    Reset();
    PlayerShotRecord* shot = TrailShot(2);
    KIVLVERTEX v[PLAYER_SHOT_RIBBON_VERTICES];
    const D3DXVECTOR3 view(0, 0, 1);
    ASSERT_EQ(PlayerShot_BuildRibbon(v, shot, PSHOT_RIBBON_GATLING, &view), 8u);
    // W = 0.5 x 0.3; the half width falls by W / 4 per point.
    const f32 halves[4] = {0.15f, 0.1125f, 0.075f, 0.0375f};
    const u32 colours[4] = {0xC0FFFFFF, 0xA4FFFF8F, 0x90FFFF3F, 0x84FFFF0F};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i * 2].x, -static_cast<f32>(i), 1e-6f);
        EXPECT_NEAR(v[i * 2].y, -halves[i], 1e-6f);
        EXPECT_NEAR(v[i * 2 + 1].y, halves[i], 1e-6f);
        EXPECT_EQ(v[i * 2].color, colours[i]) << i;
        EXPECT_EQ(v[i * 2 + 1].color, colours[i]);
        EXPECT_NEAR(v[i * 2].u, static_cast<f32>(i) / 3.0f, 1e-6f);
        EXPECT_EQ(v[i * 2].v, 0.376f);
        EXPECT_EQ(v[i * 2 + 1].v, 0.499f);
    }
}

TEST(PlayerShotRibbonTest, LooksDifferInWidthColourAndTextureBand)
{
    Reset();
    const D3DXVECTOR3 view(0, 0, 1);
    KIVLVERTEX v[PLAYER_SHOT_RIBBON_VERTICES];

    PlayerShotRecord* wide = TrailShot(12);
    ASSERT_EQ(PlayerShot_BuildRibbon(v, wide, PSHOT_RIBBON_WIDE, &view), 16u);
    EXPECT_NEAR(v[1].y, 0.35f, 1e-6f);
    EXPECT_NEAR(v[15].u, 1.0f, 1e-6f);

    PlayerShotRecord* winder = TrailShot(3);
    PlayerShot_BuildRibbon(v, winder, PSHOT_RIBBON_WINDER, &view);
    // i = 4 of 8: g = 0.25.
    EXPECT_EQ(v[8].color, 0x90FF3F3Fu);

    PlayerShotRecord* homing = TrailShot(1);
    homing->homingTrailLength = 10;
    homing->width = 1.0f;
    homing->alpha = 0.5f;
    ASSERT_EQ(PlayerShot_BuildRibbon(v, homing, PSHOT_RIBBON_HOMING, &view), 20u);
    // Head: v = 255 x 0.5 = 127 for alpha, red and green; blue full.
    EXPECT_EQ(v[0].color, 0x7F7F7FFFu);
    EXPECT_NEAR(v[18].u, 0.9f, 1e-6f);
    EXPECT_EQ(v[0].v, 0.127f);
    homing->flags |= PSHOT_ALT_LOOK;
    PlayerShot_BuildRibbon(v, homing, PSHOT_RIBBON_HOMING, &view);
    EXPECT_EQ(v[0].v, 0.877f);
    EXPECT_EQ(v[1].v, 0.998f);
    PlayerShot_BuildRibbon(v, homing, PSHOT_RIBBON_HOMING2, &view);
    EXPECT_EQ(v[0].v, 0.002f);

    // An ending shot narrows with its width.
    wide->width = 0.25f;
    PlayerShot_BuildRibbon(v, wide, PSHOT_RIBBON_WIDE, &view);
    EXPECT_NEAR(v[1].y, 0.175f, 1e-6f);

    homing->homingTrailLength = 1;
    EXPECT_EQ(PlayerShot_BuildRibbon(v, homing, PSHOT_RIBBON_HOMING, &view), 0u);
}

class PlayerShotDrawTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        ASSERT_TRUE(InitScripted());
        Reset();
        mCalls.Clear();
    }

    std::size_t Draws() const { return mCalls.Count("DrawPrimitiveUP"); }

    static DWORD State(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        OXDX_GetDevice()->GetRenderState(state, &value);
        return value;
    }

    static PlayerShotRecord* Beam()
    {
        PlayerShotParams p{};
        p.meshSlot = 1;
        p.speed = 0.8f;
        PlayerShotRecord* shot = PlayerShot_Create(10, &p);
        shot->capsule.capsule.offsetB.z = 10.0f;
        return shot;
    }
};

TEST_F(PlayerShotDrawTest, BeamPartsByQualityAndView)
{
    struct Case {
        u32 quality;
        u32 viewMode;
        std::size_t draws;
    };
    // Core, two glow quads, (two refraction quads,) the tip fan, (two
    // refraction half discs,) and four muzzle ring layers drawn twice.
    const Case cases[] = {{2, 0, 16}, {1, 0, 12}, {0, 1, 12}, {2, 2, 8}, {1, 2, 4}};
    for (const Case& c : cases) {
        Reset();
        GameConfig.quality = c.quality;
        ViewMode = c.viewMode;
        Beam();
        mCalls.Clear();
        PlayerShot_DrawAll();
        EXPECT_EQ(Draws(), c.draws) << "quality " << c.quality << " view " << c.viewMode;
    }
}

TEST_F(PlayerShotDrawTest, RibbonsCrossFromBehindAndEveryLiveShotCounts)
{
    for (u32 viewMode : {0u, 2u}) {
        Reset();
        ViewMode = viewMode;
        TrailShot(2);
        TrailShot(14);
        TrailShot(3);
        PlayerShotParams p{};
        p.meshSlot = 1;
        PlayerShot_Create(6, &p);
        mCalls.Clear();
        PlayerShot_DrawAll();
        // The winder ribbon is never crossed; the blast sphere draws nothing.
        EXPECT_EQ(Draws(), viewMode == 2 ? 5u : 3u);
        EXPECT_EQ(PlayerShotDrawCounter, 4);
    }
}

TEST_F(PlayerShotDrawTest, PassRestoresTheWorldState)
{
    TrailShot(2);
    PlayerShot_DrawAll();
    EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(State(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(State(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(State(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
}

TEST_F(PlayerShotDrawTest, ChargeBlastsShowWhileTheirTimersRun)
{
    struct Case {
        s32 fighterType;
        s32 winderTimer;
        s32 hitTimer;
        std::size_t draws;
    };
    // Winder blast: the dark disc and two ring layers drawn twice; lock-on
    // blast: the dark disc twice and four ring layers drawn twice.
    const Case cases[] = {
        {0, 5, -120, 5}, {2, 5, -120, 0}, {1, 0, 10, 10}, {0, 0, -29, 10}, {0, 0, -30, 0}, {0, 40, 0, 15},
    };
    for (const Case& c : cases) {
        Reset();
        PlayerState.fighterType = c.fighterType;
        PlayerState.winderChargeTimer = c.winderTimer;
        PlayerState.hitChargeTimer = c.hitTimer;
        mCalls.Clear();
        PlayerShot_DrawAll();
        EXPECT_EQ(Draws(), c.draws) << c.fighterType << " " << c.winderTimer << " " << c.hitTimer;
    }
}

} // namespace
} // namespace lvtest
