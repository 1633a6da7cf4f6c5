// The title's backdrop: the sea's swell and colours, the cloud layers'
// wrap, the camera paths and the sun's glare.
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Main_Stage.h"
#include "SaveData.h"
#include "KIV/KIV_ScreenFade.h"
#include "TitleFixture.h"
#include "Title/Title_BG.h"

#include <algorithm>
#include <cstring>

namespace lvtest {
namespace {

TEST(TitleBackdrop, TheSeaRowsSwellAQuarterWaveApartWithWhiteCrestsAndBlueTroughs)
{
    KIV_InitSinTable();
    static TitleSea sea;
    std::memset(&sea, 0, sizeof(sea));
    TitleSea_Update(&sea);
    const struct {
        int row;
        f32 y;
        u32 color;
    } rows[] = {
        {0, -90.0f, 0xFFFFFFFF},  // sin 90: a crest
        {1, -100.0f, 0xFF9F9FDF}, // sin 180
        {2, -110.0f, 0xFF3F3FBF}, // sin 270: a trough
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(sea.pos[r.row][0].y, r.y, 1e-3f) << "row " << r.row;
        EXPECT_EQ(sea.color[r.row][5], r.color) << "row " << r.row;
    }
    EXPECT_NEAR(sea.pos[0][0].x, -2600.0f, 1e-3f);
    EXPECT_NEAR(sea.pos[0][31].x, 167.7419f * 31.0f - 2600.0f, 1e-2f);
    EXPECT_NEAR(sea.pos[31][0].z, 162.5f * 31.0f - 650.0f, 1e-2f);
    EXPECT_FLOAT_EQ(sea.phaseA, 0.85f);
    EXPECT_FLOAT_EQ(sea.scrollB, 0.027f);

    sea.wave = 359.0f;
    sea.scrollA = 0.98f;
    TitleSea_Update(&sea);
    EXPECT_NEAR(sea.wave, 0.5f, 1e-4f);
    EXPECT_NEAR(sea.scrollA, 0.015f, 1e-5f);
}

TEST(TitleBackdrop, CloudLayersSwayAndWrapAcrossTwiceTheirLength)
{
    KIV_InitSinTable();
    TitleSky sky{};
    sky.length = 2880.0f;
    sky.layerA = D3DXVECTOR3(0.0f, 150.0f, -2879.5f);
    sky.swayB = 90.0f;
    TitleSky_Update(&sky, 20.0f, -1.2f, -0.75f);
    EXPECT_NEAR(sky.layerA.z, 2879.3f, 1e-2f) << "from -2880 on to +2880";
    EXPECT_NEAR(sky.layerB.x, 20.0f + 720.0f, 1e-3f);
    EXPECT_FLOAT_EQ(sky.swayA, 359.5f);
}

TEST(TitleBackdrop, APathPassesNearItsControlPointsAndMovesOnAfterItsSegment)
{
    TitleCamPath path{};
    path.p0 = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    path.p1 = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    path.p2 = D3DXVECTOR3(20.0f, 0.0f, 0.0f);
    path.rate = 0.5f;
    const D3DXVECTOR3 next(30.0f, 0.0f, 0.0f);
    TitleCamPath_Update(&path, 0.25f, &next);
    EXPECT_FLOAT_EQ(path.point.x, 5.0f) << "halfway between p0 and p1 at t 0";
    TitleCamPath_Update(&path, 0.25f, &next);
    TitleCamPath_Update(&path, 0.25f, &next);
    EXPECT_FLOAT_EQ(path.point.x, 15.0f) << "t 1";
    EXPECT_FLOAT_EQ(path.p2.x, 30.0f) << "past the end the points moved on";
    EXPECT_FLOAT_EQ(path.p0.x, 10.0f);
    EXPECT_FLOAT_EQ(path.rate, 0.25f);
    EXPECT_FLOAT_EQ(path.t, 0.0f);
}

class TitleSunTest : public KivLayerTest {};

TEST_F(TitleSunTest, TheGlareIsFullAtTheScreenCentreAndNoneFarOff)
{
    static tagKIVMESH sun;
    std::memset(&StageState, 0, sizeof(StageState));
    StageState.sunMesh = &sun;
    StageState.sunPos = TitleSunPosition;
    KIV_SetProjection(3.14159265f / 4.0f, 0.1f, 3000.0f);
    const D3DXVECTOR3 eye(0.0f, 120.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    for (int camera = 0; camera < 2; ++camera) {
        KIV_SetView(camera, &eye, &TitleSunPosition, &up, nullptr);
        Orb_SetViewInvMtx(camera);
    }
    TitleSun_Update();
    EXPECT_EQ(StageState.sunScreen[0], 320);
    EXPECT_EQ(StageState.sunScreen[1], 240);
    EXPECT_EQ(StageState.flareAlpha, 255);
    EXPECT_FLOAT_EQ(sun.world.m[3][2], 1000.0f) << "the billboard stands at the sun";
    EXPECT_NEAR(KIV_Vec3Length(reinterpret_cast<const D3DXVECTOR3*>(sun.world.m[0])), 20.0f, 1e-3f);

    const D3DXVECTOR3 aside(1000.0f, 120.0f, 1000.0f);
    KIV_SetView(1, &eye, &aside, &up, nullptr);
    TitleSun_Update();
    EXPECT_EQ(StageState.flareAlpha, 0);
    StageState.sunMesh = nullptr;
}

class TitleGlareTest : public TitleTest {
protected:
    Pixel CornerWith(s16 glare)
    {
        StageState.flareAlpha = glare;
        Frame();
        return At(ReadBackBuffer(), 4, 4);
    }
};

// The backdrop is drawn under a white quad of half the glare, added.
TEST_F(TitleGlareTest, TheGlareLightensTheWholeScreen)
{
    Enter();
    Frames(12);
    MenuItem_ClearAll();
    ScreenFade.alpha = 0.0f;
    ScreenFade.target = 0.0f;
    GameConfig.quality = 1;
    // A dark picture to lighten: the sea seen from above, filling the view.
    TitleEyePath = {};
    TitleDirPath = {};
    TitleDirPath.point = D3DXVECTOR3(0.0f, -1.0f, 0.001f);
    TitleDirPath.p0 = TitleDirPath.p1 = TitleDirPath.p2 = TitleDirPath.point;
    TitleEyePath.rate = TitleDirPath.rate = 0.0f;
    const Pixel plain = CornerWith(0);
    const Pixel lit = CornerWith(254);
    ASSERT_LT((plain >> 16) & 0xFF, 200u) << "the picture is dark enough to show the glare";
    for (int shift = 0; shift < 24; shift += 8) {
        const int before = static_cast<int>((plain >> shift) & 0xFF);
        const int after = static_cast<int>((lit >> shift) & 0xFF);
        EXPECT_NEAR(after, std::min(before + 127, 255), 3) << "channel at bit " << shift;
    }
}

} // namespace
} // namespace lvtest
