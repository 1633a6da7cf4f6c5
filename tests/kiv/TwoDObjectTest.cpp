// 2D objects: loading by name, texel-exact drawing on the logical screen,
// the opaque path and the blend modes, turned and scaled quads, caller-made
// vertices and screen copies.
#include "Graphics/OrbGraphics.h"
#include "ImageFiles.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Direct3D.h"
#include "KivFixture.h"

namespace lvtest {
namespace {

using namespace imagefiles;

// 4 x 4 texels, each its own colour; texel (x, y) is Pattern()[y * 4 + x].
Argbs Pattern()
{
    // At i = 15 the parts are 241, 45 and 169, so none leaves its byte, and red alone already
    // differs between any two texels.
    Argbs texels;
    for (uint32_t i = 0; i < 16; ++i) {
        texels.push_back(Argb(0xFF, 0x10 + i * 15, 0xF0 - i * 13, 0x40 + i * 7));
    }
    return texels;
}

class Kiv2DObjectTest : public KivLayerTest {
protected:
    // The file is stored with its extension but loaded without it, as KIV_Load2DObject adds the
    // extension itself. The caller releases the object.
    tagKIV2DOBJ* LoadPattern(const char* name = "DATA/IMAGE/2D/PATTERN")
    {
        AddFile(std::string(name) + ".PNG", MakePng(4, 4, Pattern()));
        return KIV_Load2DObject(name, 0);
    }
    // The device state every 2D draw leaves behind.
    void ExpectStateAfterDraw()
    {
        // Blending is off even after a blended draw, so code that follows a 2D draw has to enable
        // it again.
        EXPECT_EQ(RenderState(D3DRS_FOGENABLE), TRUE);
        EXPECT_EQ(RenderState(D3DRS_ZENABLE), TRUE);
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), FALSE);
    }
    // The pixels of a w x h rectangle at (x, y) that are not the clear colour.
    int Covered(const std::vector<Pixel>& pixels, UINT x, UINT y, UINT w, UINT h, Pixel clear = 0xFF000000)
    {
        // A pixel drawn in exactly the clear colour counts as not covered, so the images used here
        // must not contain it. The rectangle has to lie on the screen.
        int count = 0;
        for (UINT j = y; j < y + h; ++j) {
            for (UINT i = x; i < x + w; ++i) {
                count += At(pixels, i, j) != clear;
            }
        }
        return count;
    }
};

TEST_F(Kiv2DObjectTest, LoadingTriesTheFourExtensionsAndKeepsTheTexturesSize)
{
    AddFile("img/a.PNG", MakePng(2, 2, Argbs(4, 0xFF00FF00)));
    AddFile("img/a.DDS", MakeDds(2, 2, 0, kDdsArgb, BgraBytes(Argbs(4, 0xFFFF0000))));
    // The 100 x 60 image becomes a 128 x 64 texture, and the object reports the texture's size.
    // Source rectangles are therefore measured against 128 x 64.
    AddFile("img/b.bmp", MakeBmp(100, 60, Argbs(6000, 0xFF0000FF)));
    // PNG data under the .ors extension loads, as the content decides the decoder. The "_nmip"
    // ending asks for a single level, where a full chain of 8 x 8 would have four.
    AddFile("img/c_nmip.ors", MakePng(8, 8, Argbs(64, 0xFFFFFFFF)));

    tagKIV2DOBJ* dds = KIV_Load2DObject("img/a", 0);
    ASSERT_NE(dds, nullptr);
    D3DSURFACE_DESC desc{};
    dds->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << "the DDS file comes before the PNG file";
    EXPECT_EQ(dds->texture->GetLevelCount(), 2u);

    tagKIV2DOBJ* wide = KIV_Load2DObject("IMG/B", 0);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, 128u) << "rounded up to powers of two";
    EXPECT_EQ(wide->height, 64u);
    EXPECT_EQ(wide->colorKeyed, 0u);

    tagKIV2DOBJ* single = KIV_Load2DObject("img/c_nmip", 1);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->texture->GetLevelCount(), 1u);
    EXPECT_EQ(single->colorKeyed, 1u);

    // A missing file is silent, while the broken one below is logged, so callers must check for
    // null themselves.
    const std::string before = Log();
    EXPECT_EQ(KIV_Load2DObject("img/none", 0), nullptr);
    EXPECT_EQ(Log(), before) << "nothing to say about a missing image";

    AddFile("img/broken.PNG", Bytes{0x89, 'P', 'N', 'G', 0, 0});
    EXPECT_EQ(KIV_Load2DObject("img/broken", 0), nullptr);
    EXPECT_TRUE(Logged("テクスチャ生成に失敗しました。")) << Log();

    KIV_Release2DObject(dds);
    KIV_Release2DObject(wide);
    KIV_Release2DObject(single);
    // Null is accepted, so an object that failed to load can be released without a check.
    KIV_Release2DObject(nullptr);
}

TEST_F(Kiv2DObjectTest, OpaqueWhiteDrawsTexelExactThroughTheOpaquePath)
{
    tagKIV2DOBJ* object = LoadPattern();
    ASSERT_NE(object, nullptr);
    const Argbs texels = Pattern();
    Begin();
    // The arguments are the target rectangle, the object, the source rectangle in texels, the
    // blend mode and the colour. At this screen's scale of 1 each texel falls on one pixel, which
    // allows exact comparison.
    KIV_Render2DObject(10, 20, 4, 4, object, 0, 0, 4, 4, 0, 0xFFFFFFFF);
    // Mode 0 with opaque white turns into ONE and ZERO, a plain overwrite. A tinted mode 0 blends,
    // as the next test shows.
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), D3DBLEND_ZERO);
    ExpectStateAfterDraw();
    // A source rectangle inside the texture.
    KIV_Render2DObject(30, 20, 2, 2, object, 1, 2, 2, 2, 0, 0xFFFFFFFF);
    const std::vector<Pixel> pixels = End();
    for (UINT i = 0; i < 16; ++i) {
        EXPECT_EQ(At(pixels, 10 + i % 4, 20 + i / 4), texels[i]) << "texel " << i;
    }
    // The source starts at texel (1, 2), index 2 * 4 + 1 = 9, and its last texel is (2, 3), index
    // 14.
    EXPECT_EQ(At(pixels, 30, 20), texels[2 * 4 + 1]);
    EXPECT_EQ(At(pixels, 31, 21), texels[3 * 4 + 2]);
    // Four pixels from 10 end at 13, so 14 is the first one outside.
    EXPECT_EQ(At(pixels, 14, 20), 0xFF000000u);
    KIV_Release2DObject(object);
}

TEST_F(Kiv2DObjectTest, BlendModesTintsAndTheAlphaTest)
{
    // Half-transparent red with one fully transparent texel.
    Argbs texels(16, Argb(0x80, 0xFF, 0, 0));
    // White at alpha 0 would show clearly if the alpha test let it through, even on the opaque
    // path, which ignores alpha in blending.
    texels[0] = Argb(0, 0xFF, 0xFF, 0xFF);
    AddFile("half.png", MakePng(4, 4, texels));
    tagKIV2DOBJ* object = KIV_Load2DObject("half", 0);
    ASSERT_NE(object, nullptr);

    Begin(0xFF0000FF);
    KIV_Render2DObject(0, 0, 4, 4, object, 0, 0, 4, 4, 0, 0xFFFFFFFF);   // opaque
    KIV_Render2DObject(10, 0, 4, 4, object, 0, 0, 4, 4, 16, 0xFFFFFFFF); // blended
    KIV_Render2DObject(20, 0, 4, 4, object, 0, 0, 4, 4, 0, 0xFF808080);  // blended and tinted
    KIV_Render2DObject(30, 0, 4, 4, object, 0, 0, 4, 4, 1, 0xFFFFFFFF);  // added
    ExpectStateAfterDraw();
    const std::vector<Pixel> pixels = End();
    // The opaque path writes red in full although its alpha is 0x80.
    EXPECT_TRUE(ColourNear(At(pixels, 1, 1), 0xFFFF0000));
    EXPECT_EQ(At(pixels, 0, 0), 0xFF0000FFu) << "texels of alpha 0 are never drawn";
    // Alpha 0x80 keeps 128 of the red and 127 of the blue.
    EXPECT_TRUE(ColourNear(At(pixels, 11, 1), 0xFF80007F));
    // The tint halves the red before blending, 128 * 128 / 255 = 64 or 0x40; its alpha is 0xFF, so
    // the blue is the same as before.
    EXPECT_TRUE(ColourNear(At(pixels, 21, 1), 0xFF40007F));
    // Adding keeps the screen's blue at 0xFF and puts the 0x80 of red on top.
    EXPECT_TRUE(ColourNear(At(pixels, 31, 1), 0xFF8000FF));
    KIV_Release2DObject(object);
}

TEST_F(Kiv2DObjectTest, NullObjectsWarnOnlyInThePlainDraw)
{
    Begin();
    KIV_Render2DObject(0, 0, 4, 4, nullptr, 0, 0, 4, 4, 16, 0xFFFFFFFF);
    EXPECT_TRUE(Logged("2DオブジェクトがNULLだぜ"));
    // The log is saved after the one expected warning, so the later comparison covers each call
    // that follows.
    const std::string before = Log();
    KIV_Render2DObjectFast(0, 0, 4, 4, nullptr, 0, 0, 4, 4);
    KIV_Render2DObjectEx(0, 0, 4, 4, nullptr, 0, 0, 4, 4, 0, 1, 1, 0, 16, 0xFFFFFFFF);
    // A created object whose texture could not be made draws nothing.
    tagKIV2DOBJ empty{0, nullptr, 64, 64};
    KIV_Render2DObject(0, 0, 4, 4, &empty, 0, 0, 4, 4, 16, 0xFFFFFFFF);
    KIV_Render2DObjectEx(0, 0, 4, 4, &empty, 0, 0, 4, 4, 0, 1, 1, 0, 16, 0xFFFFFFFF);
    KIV_CopyScreenTo2DObject(0, 0, 640, 480, &empty, 0, 0);
    KIV_StretchScreenTo2DObject(64, 64, &empty);
    const std::vector<Pixel> pixels = End();
    EXPECT_EQ(Log(), before);
    EXPECT_EQ(Covered(pixels, 0, 0, 8, 8), 0);
}

// Runs on a screen half the logical size, where a position or size left unscaled would show.
class Kiv2DObjectSmallScreenTest : public Kiv2DObjectTest {
protected:
    u32 DisplayMode() const override { return 0; } // 320 x 240: scale 0.5
};

TEST_F(Kiv2DObjectSmallScreenTest, LogicalPositionsAndSizesFollowTheScreenScale)
{
    tagKIV2DOBJ* object = LoadPattern();
    ASSERT_NE(object, nullptr);
    Begin();
    KIV_Render2DObject(320, 240, 8, 8, object, 0, 0, 4, 4, 16, 0xFFFFFFFF);
    const std::vector<Pixel> pixels = End();
    // 320 and 240 halve to 160 and 120, and 8 x 8 becomes 4 x 4. The counted area is larger than
    // the quad, so stray pixels around it would be noticed.
    EXPECT_EQ(Covered(pixels, 150, 110, 20, 20), 16) << "4 x 4 pixels at (160, 120)";
    EXPECT_NE(At(pixels, 160, 120), 0xFF000000u);
    EXPECT_NE(At(pixels, 163, 123), 0xFF000000u);
    KIV_Release2DObject(object);
}

TEST_F(Kiv2DObjectTest, TurnedAndScaledQuadsAboutTheirPivot)
{
    AddFile("white.png", MakePng(4, 4, Argbs(16, 0xFFFFFFFF)));
    tagKIV2DOBJ* object = KIV_Load2DObject("white", 0);
    ASSERT_NE(object, nullptr);
    struct Case {
        u8 pivot;
        float scale;
        float angle;
        // The rectangle expected to be covered, and nothing else around.
        UINT x, y, w, h;
    };
    // The pivot's high digit is vertical, 1 for top and 2 for bottom; its low digit is horizontal,
    // 2 for left and 1 for right; 0 is the centre of either. The pivot stays fixed: about the
    // centre at 105, doubling 10 gives 95 to 115. A clockwise quarter turn about (100, 110) swings
    // the square from above that point to below it, rows 110 to 119.
    const Case cases[] = {
        {0x12, 2.0f, 0.0f, 100, 100, 20, 20},       // top left: grows right and down
        {0x00, 2.0f, 0.0f, 95, 95, 20, 20},         // centre: grows both ways
        {0x21, 1.0f, 0.0f, 100, 100, 10, 10},       // bottom right, unscaled
        {0x22, 1.0f, 1.5707964f, 100, 110, 10, 10}, // a quarter turn clockwise about the bottom left
        {0x00, 1.0f, 3.1415927f, 100, 100, 10, 10}, // a half turn about the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pivot " << int(c.pivot) << " scale " << c.scale << " angle " << c.angle);
        Begin();
        KIV_Render2DObjectEx(100, 100, 10, 10, object, 0, 0, 4, 4, c.pivot, c.scale, c.scale, c.angle, 16, 0xFFFFFFFF);
        ExpectStateAfterDraw();
        const std::vector<Pixel> pixels = End();
        // The first count shows the expected rectangle is full. The second, over a larger area,
        // gives the same number only if nothing outside it was drawn.
        EXPECT_EQ(Covered(pixels, c.x, c.y, c.w, c.h), static_cast<int>(c.w * c.h));
        EXPECT_EQ(Covered(pixels, 60, 60, 100, 100), static_cast<int>(c.w * c.h));
    }

    // A pivot 12.5 pixels from the corners is taken as 12: a 25-pixel quad
    // about its centre loses a pixel on each side even unturned.
    Begin();
    KIV_Render2DObjectEx(200, 200, 25, 25, object, 0, 0, 4, 4, 0, 1.0f, 1.0f, 0.0f, 16, 0xFFFFFFFF);
    const std::vector<Pixel> pixels = End();
    // The centre stands at 212.5, and 12 each way leaves 24 columns, 201 to 224, instead of 25.
    EXPECT_EQ(At(pixels, 200, 210), 0xFF000000u);
    EXPECT_NE(At(pixels, 201, 210), 0xFF000000u);
    EXPECT_NE(At(pixels, 224, 210), 0xFF000000u);
    EXPECT_EQ(At(pixels, 225, 210), 0xFF000000u);
    KIV_Release2DObject(object);
}

TEST_F(Kiv2DObjectTest, CallerVerticesDrawUntexturedOrWithTheObject)
{
    tagKIV2DOBJ* object = LoadPattern();
    ASSERT_NE(object, nullptr);
    // Binds a texture first, so that the draw without an object has something to unbind; left
    // bound, it would colour the plain quad.
    KIV_BindTexture(object->texture);
    // Positions are already in screen pixels, with the reciprocal depth at 1. As a strip, the four
    // corners make the two triangles asked for below.
    const KIVTLVERTEX strip[4] = {{50, 50, 0, 1, 0xFFFF0000, 0, 0},
                                  {60, 50, 0, 1, 0xFF00FF00, 0, 0},
                                  {50, 60, 0, 1, 0xFF0000FF, 0, 0},
                                  {60, 60, 0, 1, 0xFFFFFFFF, 0, 0}};
    Begin();
    KIV_RenderTLPrimitive(strip, 2, nullptr, 16, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(KIV_CurrentTexture, nullptr);
    ExpectStateAfterDraw();
    const std::vector<Pixel> pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 50, 50), 0xFFFF0000, 8));
    // Pixel 59 is one short of the green corner at 60, so about a tenth of the red, some 25 of
    // 255, is still mixed in. Hence the wider tolerance.
    EXPECT_TRUE(ColourNear(At(pixels, 59, 50), 0xFF00FF00, 30));
    // 50 to 60 covers pixels 50 to 59 each way, 10 * 10 = 100, as the right and bottom edges are
    // left out.
    EXPECT_EQ(Covered(pixels, 40, 40, 30, 30), 100);

    KIV_RenderTLPrimitive(strip, 2, object, 16, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(KIV_CurrentTexture, object->texture);
    KIV_Release2DObject(object);
}

TEST_F(Kiv2DObjectTest, ScreenCopiesFillCreatedObjects)
{
    tagKIV2DOBJ* target = KIV_Create2DObject(640, 480, 1);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->texture, nullptr);
    // A created object keeps the size asked for and is not rounded to 1024 x 512.
    EXPECT_EQ(target->width, 640u);
    D3DSURFACE_DESC desc{};
    target->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    // Textures in the default pool do not survive a device reset, so such an object has to be
    // released before one and made again after it.
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Format, OXDX_GetPresentParameters()->BackBufferFormat);

    // Left half red, right half green, copied whole, then drawn back over a
    // blue screen.
    Begin(0xFF00FF00);
    const D3DRECT left{0, 0, 320, 480};
    mDevice->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    KIV_CopyScreenTo2DObject(0, 0, 640, 480, target, 0, 0);
    // Covers the source picture with blue, so the red and green read below can come only from the
    // copy.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    KIV_Render2DObject(0, 0, 640, 480, target, 0, 0, 640, 480, 16, 0xFFFFFFFF);
    std::vector<Pixel> pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 100, 240), 0xFFFF0000));
    EXPECT_TRUE(ColourNear(At(pixels, 500, 240), 0xFF00FF00));

    // The stretch fills the object from the top-left quarter of the screen
    // in four overlapping copies. A red block at the screen's top left
    // (0..128 x 0..64 of a 256 x 128 quarter) lands in each copy's corner.
    tagKIV2DOBJ* work = KIV_Create2DObject(512, 256, 1);
    ASSERT_NE(work->texture, nullptr);
    Begin(0xFF000000);
    // The red fills the left and upper half of the quarter that is copied.
    const D3DRECT block{0, 0, 128, 64};
    mDevice->Clear(1, &block, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    KIV_StretchScreenTo2DObject(512, 256, work);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    KIV_Render2DObjectFast(0, 0, 512, 256, work, 0, 0, 512, 256);
    pixels = End();
    struct Probe {
        UINT x, y;
        bool red;
    };
    // The copies beginning at x 256 and y 128 end their red at 256 + 128 = 384 and 128 + 64 = 192.
    // So 380 is red and 390 is not, and 180 is red and 200 is not.
    const Probe probes[] = {{10, 10, true},   {250, 120, true}, {260, 10, true},  {380, 120, true},
                            {390, 10, false}, {10, 130, true},  {250, 180, true}, {260, 180, true},
                            {380, 180, true}, {10, 200, false}, {390, 140, false}};
    for (const Probe& p : probes) {
        // Compares the outcome with the expected flag, so a probe that should be black fails if
        // red has spread to it.
        EXPECT_EQ(ColourNear(At(pixels, p.x, p.y), 0xFFFF0000, 8), p.red) << p.x << ", " << p.y;
    }
    KIV_Release2DObject(work);
    KIV_Release2DObject(target);
}

} // namespace
} // namespace lvtest
