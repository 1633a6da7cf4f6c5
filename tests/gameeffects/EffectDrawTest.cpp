// Effect draws on the offscreen device, read back: the 2D sprite cells and
// passes, the band's shape and wave, the late pass, the screen copy quad,
// and every programmed kind drawing with the device state put back.
#include "Effect/Effect2D.h"
#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectArc.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectCable.h"
#include "Effect/PrgEffectScreen.h"
#include "Effect/PrgEffectSwirl.h"
#include "Effect/PrgEffectTrail.h"
#include "ImageFiles.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Math.h"
#include "KivFixture.h"
#include "Main/DebugView.h"
#include "Main/Main.h"
#include "SaveData.h"

#include <functional>

namespace lvtest {
namespace {

using namespace imagefiles;

// Sets up a fixed view for drawing effects and reading the pixels back. The eye is 20 units in
// front of the origin, where one unit covers about 29 pixels around the screen centre (320, 240).
// The sample points in the tests follow from that: radius 3 lies 87 pixels out.
class EffectDrawTest : public KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        // Flags and counters are globals that outlive a test, so each test starts them from zero.
        GameConfig.flags = 0;
        GameModeFlags = 0;
        DebugViewFlags = 0;
        Effect2DDrawCounter = 0;
        EffectDrawCounter = 0;
        const D3DXVECTOR3 eye(0.0f, 0.0f, -20.0f);
        const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        KIV_SetView(0, &eye, &target, &up, nullptr);
        Orb_SetViewInvMtx(0);
        Effect2D_Initialize();
        PrgEffect_Initialize();
    }
    void TearDown() override
    {
        // The effects and the work texture are released before the base class tears its layer
        // down.
        Effect2D_Release();
        PrgEffect_Release();
        // Only some tests create this texture. The pointer is cleared so that the next TearDown
        // does not release it again.
        if (SceneWorkTexture) {
            KIV_Release2DObject(SceneWorkTexture);
            SceneWorkTexture = nullptr;
        }
        KivLayerTest::TearDown();
    }
    // Pixels brighter than black in a rectangle.
    int Lit(const std::vector<Pixel>& pixels, UINT x, UINT y, UINT w, UINT h)
    {
        int count = 0;
        for (UINT j = y; j < y + h; ++j) {
            for (UINT i = x; i < x + w; ++i) {
                // The mask drops alpha, so an opaque black pixel does not count as lit.
                count += (At(pixels, i, j) & 0xFFFFFF) != 0;
            }
        }
        return count;
    }
    static int Green(Pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
    // A white ring from radius 2 to 4, turned to the camera. Both radii of each pair are equal,
    // which keeps the middle of the band at radius 3, and the fields not set here stay zero, so
    // there is no delay.
    static PrgBandParams FacingBand(u32 segments)
    {
        PrgBandParams p{};
        p.flags = PRGBAND_FACE_CAMERA;
        p.blendMode = 1;
        p.segments = segments;
        p.innerRadius0 = p.innerRadius1 = 2.0f;
        p.outerRadius0 = p.outerRadius1 = 4.0f;
        p.innerColour = p.outerColour = 0xFFFFFFFF;
        p.hold = -1;
        p.layers = 1;
        return p;
    }
    // As the 3D effect draw offers them: fog off, culling none.
    void DrawPass(s32 pass)
    {
        mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        PrgEffect_DrawWorldKinds(pass);
        // Puts fog and culling back to the values the pass changed, so the state checks after a
        // draw see only what the effects themselves left behind.
        mDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
    void DrawWorld()
    {
        // Offers all three passes, so a record is drawn whichever pass it belongs to.
        for (s32 pass = 0; pass < 3; ++pass) {
            DrawPass(pass);
        }
    }
};

TEST_F(EffectDrawTest, SpriteCellsComeFromTheGridAndBlendModesPickThePass)
{
    // Animation 3 shows cell (0, 128, 16, 32) of slot 2; cell column 3, row
    // 1 is three widths right and one height down.
    Argbs texels(64 * 256, 0xFF0000FF);
    // Paints just the expected cell red on a blue sheet: x = 3 x 16 = 48 to 63, y = 128 + 32 = 160
    // to 191. A wrong column or row would show blue.
    for (int y = 160; y < 192; ++y) {
        for (int x = 48; x < 64; ++x) {
            texels[y * 64 + x] = 0xFFFF0000;
        }
    }
    AddFile("DATA/IMAGE/2D/EFFECT03_NMIP.PNG", MakePng(64, 256, texels));
    Effect2D_LoadTextures();
    ASSERT_NE(Effect2DTextures[2], nullptr);
    // Only the sheet for slot 2 was added, so a slot without a file keeps a null texture.
    EXPECT_EQ(Effect2DTextures[0], nullptr);

    // The last three arguments are cell column, cell row and delay. This sprite takes the red
    // cell, the next one the plain blue cell at column 0, row 0.
    Effect2D_SpawnRotated(3, 200.0f, 240.0f, 0.0f, 3, 1, 0);
    Effect2D_SpawnRotated(3, 440.0f, 240.0f, 0.0f, 0, 0, 0);
    Effect2D_UpdateAll();
    Begin();
    // Passes 1 to 3 run first and must leave the counter at 0, which shows that both sprites
    // belong to pass 0 alone.
    Effect2D_DrawAll(1);
    Effect2D_DrawAll(2);
    Effect2D_DrawAll(3);
    EXPECT_EQ(Effect2DDrawCounter, 0);
    Effect2D_DrawAll(0);
    EXPECT_EQ(Effect2DDrawCounter, 2);
    const std::vector<Pixel> pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 200, 240), 0xFFFF0000));
    EXPECT_TRUE(ColourNear(At(pixels, 440, 240), 0xFF0000FF));
    // The strip between the two sprites stays black, so neither is drawn wider than its cell.
    EXPECT_EQ(Lit(pixels, 300, 200, 40, 80), 0);
}

TEST_F(EffectDrawTest, BandsAreClosedStripsWhoseWaveShapesTheirAlpha)
{
    // wave 180 on 40 segments: full at the top (segment 0), 0.707 on the
    // right (segment 10), nothing at the bottom (segment 20).
    PrgBandParams wave = FacingBand(40);
    // The alpha follows the cosine of wave x segment / segments. Segment 10 gives 180 x 10 / 40 =
    // 45 degrees, so 0.707 x 255 is about 180; segment 20 gives 90 degrees and nothing.
    wave.wave0 = wave.wave1 = 180.0f;
    ASSERT_NE(PrgEffect_Spawn0(&wave), nullptr);
    PrgEffect_UpdateAll();
    Begin();
    DrawWorld();
    std::vector<Pixel> pixels = End();
    // The three samples lie 87 pixels above, right of and below the centre, in the middle of the
    // band and away from its edges.
    const int top = Green(At(pixels, 320, 153));
    const int right = Green(At(pixels, 407, 240));
    const int bottom = Green(At(pixels, 320, 327));
    EXPECT_GT(top, 245);
    EXPECT_NEAR(right, 180, 12);
    EXPECT_LT(bottom, 12);
    // The hole in the middle.
    EXPECT_EQ(Lit(pixels, 300, 220, 40, 40), 0);
    // Drawing the band must leave depth testing on for whatever is drawn next.
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), TRUE);

    // Four segments make a square: its edge passes inside the circle's rim.
    PrgEffect_Initialize();
    PrgBandParams square = FacingBand(4);
    // An inner radius of 0 fills the hole, so the samples test the outer edge alone.
    square.innerRadius0 = square.innerRadius1 = 0.0f;
    PrgEffect_Spawn0(&square);
    PrgEffect_UpdateAll();
    Begin();
    DrawWorld();
    pixels = End();
    // The corners lie 4 x 29 = 116 pixels from the centre. This point is 110 above it, just inside
    // the top corner.
    EXPECT_GT(Green(At(pixels, 320, 130)), 200);
    EXPECT_GT(Green(At(pixels, 320 + 50, 240 - 50)), 200);
    // Tells a square from a circle. The point is about 102 pixels out, inside a circle of 116, but
    // 72 + 72 = 144 is more than 116, so it lies beyond the square's straight edge.
    EXPECT_EQ(At(pixels, 320 + 72, 240 - 72) & 0xFFFFFF, 0u);
}

TEST_F(EffectDrawTest, WaitingRecordsAreNotDrawnAndLateRecordsOnlyInPassTwo)
{
    PrgBandParams waiting = FacingBand(16);
    // One update does not use up a delay of 5, so no pass may draw the record yet.
    waiting.delay = 5;
    PrgEffect_Spawn0(&waiting);
    PrgEffect_UpdateAll();
    Begin();
    DrawWorld();
    std::vector<Pixel> pixels = End();
    EXPECT_EQ(Lit(pixels, 0, 0, mWidth, mHeight), 0);

    PrgEffect_Initialize();
    PrgBandParams late = FacingBand(16);
    // The flag is added to the facing flag rather than replacing it, so the band still turns to
    // the camera.
    late.flags |= PRGEFFECT_LATE;
    PrgEffect_Spawn0(&late);
    PrgEffect_UpdateAll();
    Begin();
    // Passes 0 and 1 are read back on their own first. Drawing all three together would not show
    // which one drew the record.
    DrawPass(0);
    DrawPass(1);
    pixels = End();
    EXPECT_EQ(Lit(pixels, 0, 0, mWidth, mHeight), 0);
    Begin();
    DrawPass(2);
    pixels = End();
    EXPECT_GT(Lit(pixels, 0, 0, mWidth, mHeight), 1000);
}

TEST_F(EffectDrawTest, ScreenCopyQuadsDrawTheCopyInLayersAndStopAtAWaitingRecord)
{
    SceneWorkTexture = KIV_Create2DObject(mWidth, mHeight, 1);
    ASSERT_NE(SceneWorkTexture->texture, nullptr);
    // Clears the screen to white and copies it, so the quad's picture is plain white and its
    // brightness depends only on alpha and layers.
    Begin(0xFFFFFFFF);
    KIV_CopyScreenTo2DObject(0, 0, 640, 480, SceneWorkTexture, 0, 0);
    End();

    PrgScreenParams p{};
    p.x = 100;
    p.y = 100;
    p.width = 200;
    p.height = 100;
    p.colour = 0x80FFFFFF;
    p.hold = -1;
    // Each layer covers 128/255 of what is still dark, so three of them reach about 223 of 255,
    // where a single one would stop at 128.
    p.layers = 3;
    ASSERT_NE(PrgEffect_Spawn8(&p), nullptr);
    PrgEffect_UpdateAll();
    Begin();
    PrgEffect_DrawScreenKinds(0);
    std::vector<Pixel> pixels = End();
    // Three half-transparent copies of white over black: 1 - (1 - 128/255)^3.
    EXPECT_NEAR(Green(At(pixels, 200, 150)), 223, 4);
    EXPECT_EQ(At(pixels, 50, 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), TRUE);

    // A record still in its delay ahead of it in the pool hides it.
    PrgEffect_Initialize();
    // The order of the two spawns matters. The waiting record goes in first, so the draw meets it
    // before the ready one and stops there.
    p.delay = 3;
    PrgEffect_Spawn8(&p);
    p.delay = 0;
    PrgEffect_Spawn8(&p);
    PrgEffect_UpdateAll();
    Begin();
    PrgEffect_DrawAll8();
    pixels = End();
    // The second record has no delay and would be drawn if the waiting one were merely skipped.
    EXPECT_EQ(Lit(pixels, 0, 0, mWidth, mHeight), 0);
}

TEST_F(EffectDrawTest, EveryWorldKindDrawsAndPutsTheDeviceStateBack)
{
    SceneWorkTexture = KIV_Create2DObject(mWidth, mHeight, 1);
    // These matrices are the moving anchors of the ribbon, trail and cable. The effects are given
    // their addresses, so they have to stay alive and in place while the records are updated.
    D3DXMATRIX left;
    D3DXMATRIX right;
    KIV_MtxIdentity(&left);
    KIV_MtxIdentity(&right);
    left._41 = -4.0f;
    right._41 = 4.0f;
    // The order matters: the index is the kind number named in the failure messages, and entry n
    // calls PrgEffect_Spawn n.
    const std::function<void(int)> spawns[] = {
        [&](int) {
            PrgBandParams p = FacingBand(24);
            PrgEffect_Spawn0(&p);
        },
        [&](int) {
            PrgRingParams p{};
            p.blendMode = 1;
            p.radius0 = p.radius1 = 3.0f;
            p.aspectX = 1.0f;
            p.centreColour = p.rimColour = 0xFFFFFFFF;
            p.hold = -1;
            p.layers = 1;
            PrgEffect_Spawn1(&p);
        },
        [&](int) {
            PrgRibbonParams p{};
            p.blendMode = 1;
            p.segments = 10;
            p.subSteps = 2;
            p.matrix[0] = &left;
            p.matrix[1] = &right;
            p.colour[0] = p.colour[1] = 0xFFFFFFFF;
            p.tailScale = 1.0f;
            p.hold = -1;
            p.layers = 1;
            PrgEffect_Spawn2(&p);
        },
        [&](int) {
            // Follows a single matrix, unlike the ribbon above, which is stretched between two.
            PrgTrailParams p{};
            p.flags = PRGTRAIL_CAP;
            p.blendMode = 1;
            p.segments = 10;
            p.subSteps = 2;
            p.matrix = &left;
            p.headWidth = p.tailWidth = 1.0f;
            p.centreColour = p.edgeColour = 0xFFFFFFFF;
            p.hold = -1;
            p.layers = 1;
            PrgEffect_Spawn3(&p);
        },
        [&](int) {
            PrgSwirlParams p{};
            p.blendMode = 1;
            p.length = 16;
            p.steps = 1;
            p.velocity = D3DXVECTOR3(0.0f, 0.3f, 0.0f);
            p.radius0 = p.radius1 = 2.0f;
            p.spin = 20.0f;
            p.width0 = p.width1 = 0.5f;
            p.headColour = p.tailColour = 0xFFFFFFFF;
            p.hold = -1;
            p.layers = 1;
            PrgEffect_Spawn4(&p);
        },
        [&](int) {
            // Minimum and maximum are equal for widths, interval and hold, which takes the chance
            // out of those values. The spread and jitter are left in, so the test counts lit
            // pixels instead of sampling fixed points.
            PrgArcParams p{};
            p.blendMode = 1;
            p.direction = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
            p.spread = 30.0f;
            p.speed = 20.0f;
            p.jitter = 20.0f;
            p.headWidthMin = p.headWidthMax = 0.5f;
            p.tailWidthMin = p.tailWidthMax = 0.5f;
            p.headColour = p.tailColour = 0xFFFFFFFF;
            p.maxArcs = -1;
            p.burst = 4;
            p.intervalMin = p.intervalMax = 3;
            p.holdMin = p.holdMax = 30;
            p.layers = 1;
            PrgEffect_Spawn5(&p);
        },
        [&](int) {
            PrgCableParams p{};
            p.blendMode = 1;
            p.width0 = p.width1 = 0.5f;
            p.sag = 0.5f;
            p.lag = 3;
            p.matrixA = &left;
            p.matrixB = &right;
            p.colourA = p.colourB = 0xFFFFFFFF;
            p.flags = PRGCABLE_GLINT;
            p.hold = -1;
            p.layers = 1;
            PrgEffect_Spawn6(&p);
        },
        [&](int) {
            PrgLensParams p{};
            p.blendMode = 1;
            // The lens draws from the screen copy, which is why the loop below fills that texture
            // with grey before the spawn. A black copy could leave nothing to count.
            p.texture = SceneWorkTexture;
            p.segments = 12;
            p.rings = 3;
            p.wobbleU = p.wobbleV = 0.01f;
            p.spin = 10.0f;
            p.ringStep = 90.0f;
            p.radius0 = p.radius1 = 3.0f;
            p.centreColour = p.midColour = p.rimColour = 0xFFFFFFFF;
            p.hold = -1;
            p.layers = 1;
            PrgEffect_Spawn7(&p);
        },
    };
    for (int kind = 0; kind < 8; ++kind) {
        // Empties the pool, so the counter and the pixels below belong to one kind alone.
        PrgEffect_Initialize();
        // The screen copy: a grey screen.
        Begin(0xFF808080);
        KIV_CopyScreenTo2DObject(0, 0, 640, 480, SceneWorkTexture, 0, 0);
        End();
        spawns[kind](kind);
        // Twelve updates lift both anchors from 0 to 3.3 units in steps of 0.3. Shapes built from
        // past positions get their length from this movement.
        for (int frame = 0; frame < 12; ++frame) {
            left._42 = static_cast<f32>(frame) * 0.3f;
            right._42 = left._42;
            // Comes after the matrices are moved, so each update sees the new position.
            PrgEffect_UpdateAll();
        }
        // Sets a known value just before the draw, so the check below reports what this kind left
        // behind.
        mDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
        Begin();
        EffectDrawCounter = 0;
        DrawWorld();
        const std::vector<Pixel> pixels = End();
        // One record over three passes must count once: 0 would mean that no pass took it, 2 or
        // more that several did.
        EXPECT_EQ(EffectDrawCounter, 1) << "kind " << kind;
        EXPECT_GT(Lit(pixels, 0, 0, mWidth, mHeight), 200) << "kind " << kind;
        EXPECT_EQ(RenderState(D3DRS_ZENABLE), TRUE) << "kind " << kind;
        // Starts at 0, which is not a valid address mode, so a read that fails cannot pass for
        // WRAP.
        DWORD address = 0;
        mDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
        EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_WRAP)) << "kind " << kind;
    }
}

} // namespace
} // namespace lvtest
