// X meshes of the layer: material import, the world matrix, the mesh blend
// modes on the offscreen device, the bound-texture cache and release.
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Mesh.h"
#include "KIV/KIV_Texture.h"
#include "MeshFixture.h"

namespace lvtest {
namespace {

// The trailing slash matters: folder and file name are joined as they stand, giving names such as
// data/image/mesh/tex.png.
constexpr const char* kFolder = "data/image/mesh/";

// Registers a mesh of three panels, a malformed mesh and the panels' texture before each test. The
// tests load their own meshes and release them at the end.
class XMeshTest : public MeshTest {
protected:
    void SetUp() override
    {
        // The base set-up starts the layer, so it comes before the files are registered.
        MeshTest::SetUp();
        AddFile("data/image/mesh/panels.x", Data("panels.x"));
        AddFile("data/image/mesh/broken.x", Data("broken.x"));
        AddImage("data/image/mesh/tex.png", 0xFF336699);
    }
    // Full ambient light, no fog: a material shows its ambient (= diffuse)
    // colour.
    void PlainLight()
    {
        PixelSpace();
        mDevice->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    }
    // Leaves one material enabled, so that pixels and leftover render states can be traced to it.
    // An index past the last material disables them all.
    static void Only(tagKIVMESH* mesh, u32 material)
    {
        for (u32 i = 0; i < mesh->materialCount; ++i) {
            mesh->enable[i] = i == material ? 1 : 0;
        }
    }
    // Sample points in back-buffer pixels: one row crosses all three panels, with material 0 at
    // kRedX, 1 at kTexturedX and 2 at kGlowX. They fit the picture once PixelSpace has set the
    // projection.
    static constexpr UINT kY = 200;
    static constexpr UINT kRedX = 120;
    static constexpr UINT kTexturedX = 320;
    static constexpr UINT kGlowX = 520;
};

TEST_F(XMeshTest, MaterialsAreImportedWithAmbientFromDiffuseAndGlowingPartsMarkedAdditive)
{
    tagKIVMESH* mesh = KIV_LoadMesh(kFolder, "panels.x");
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->fileName, "panels.x");
    EXPECT_EQ(mesh->flags, 0u);
    EXPECT_TRUE(MatrixNear(mesh->world, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    ASSERT_EQ(mesh->materialCount, 3u);
    for (u32 i = 0; i < 3; ++i) {
        // Alpha is left out of the comparison; the import rule checked here concerns the three
        // colour channels.
        const D3DMATERIAL9& m = mesh->materials[i];
        EXPECT_EQ(m.Ambient.r, m.Diffuse.r) << i;
        EXPECT_EQ(m.Ambient.g, m.Diffuse.g) << i;
        EXPECT_EQ(m.Ambient.b, m.Diffuse.b) << i;
        EXPECT_EQ(mesh->enable[i], 1) << i;
    }
    EXPECT_EQ(mesh->additive[0], 0);
    EXPECT_EQ(mesh->additive[1], 0);
    EXPECT_EQ(mesh->additive[2], 1);
    EXPECT_EQ(mesh->materials[2].Emissive.r, 0.0f) << "a glowing part's emissive colour is cleared";
    EXPECT_EQ(mesh->textures[0], nullptr);
    ASSERT_NE(mesh->textures[1], nullptr);
    // The texture is the first one loaded in this test and so sits in slot 0, under its full path
    // rather than the bare name in the mesh.
    EXPECT_STREQ(KIV_GetTexSlot(0)->name, "data/image/mesh/tex.png");
    // An X mesh has no skinning data, unlike an object built from a KMF file.
    EXPECT_EQ(mesh->bindMesh, nullptr);
    EXPECT_EQ(mesh->boneCount, 0u);
    KIV_ReleaseMesh(mesh);
}

TEST_F(XMeshTest, MissingAndMalformedFilesGiveNullWithTheLogLine)
{
    EXPECT_EQ(KIV_LoadMesh(kFolder, "none.x"), nullptr);
    EXPECT_EQ(KIV_LoadMesh(kFolder, "broken.x"), nullptr);
    EXPECT_TRUE(Logged("Xファイルの読み込みに失敗しました"));
    // The log must name the failing file as well as the failure.
    EXPECT_TRUE(Logged("data/image/mesh/broken.x"));
    // Null meshes are ignored everywhere.
    KIV_SetMeshPos(nullptr, 1, 2, 3);
    KIV_RenderMesh(nullptr, 0, 1.0f);
    KIV_RenderSkinMesh(nullptr);
    KIV_ReleaseMesh(nullptr);
}

TEST_F(XMeshTest, TheWorldMatrixIsScaleThenYawPitchRollThenPosition)
{
    tagKIVMESH* mesh = KIV_LoadMesh(kFolder, "panels.x");
    ASSERT_NE(mesh, nullptr);
    KIV_SetMeshScale(mesh, 2.0f, 3.0f, 4.0f);
    KIV_SetMeshAngle(mesh, 0.3f, 0.5f, 0.7f);
    // No draw follows before the matrix is compared, so it must be up to date once the last setter
    // returns.
    KIV_SetMeshPos(mesh, 10.0f, 20.0f, 30.0f);
    D3DXMATRIX rotation;
    // D3DX takes yaw, pitch, roll, which are the turns about Y, X and Z. The mesh angles (0.3,
    // 0.5, 0.7) are therefore passed as 0.5, 0.3, 0.7.
    D3DXMatrixRotationYawPitchRoll(&rotation, 0.5f, 0.3f, 0.7f);
    D3DXMATRIX expected = rotation;
    for (int c = 0; c < 3; ++c) {
        // With row vectors, a scale applied before the rotation multiplies whole rows; applied
        // after it, it would multiply columns.
        expected.m[0][c] *= 2.0f;
        expected.m[1][c] *= 3.0f;
        expected.m[2][c] *= 4.0f;
    }
    // The position goes in unscaled and unturned because it is applied last.
    expected._41 = 10.0f;
    expected._42 = 20.0f;
    expected._43 = 30.0f;
    EXPECT_TRUE(MatrixNear(mesh->world, expected));
    KIV_ReleaseMesh(mesh);
}

TEST_F(XMeshTest, ModeZeroBlendsByTheGivenAlphaWhichStaysAndDrawsGlowingPartsAdditively)
{
    tagKIVMESH* mesh = KIV_LoadMesh(kFolder, "panels.x");
    ASSERT_NE(mesh, nullptr);
    PlainLight();
    Begin(0xFF404040);
    KIV_RenderMesh(mesh, 0, 0.5f);
    auto pixels = End();
    // Half of red 255 plus half of the background's 64 is about 160 (A0), and the other channels
    // keep half of 64, which is 32 (20).
    EXPECT_TRUE(ColourNear(At(pixels, kRedX, kY), 0xFFA02020));
    EXPECT_TRUE(ColourNear(At(pixels, kTexturedX, kY), 0xFF3A536D));
    // The background stays whole here: half of the glow colour 80 40 00 added to 40 40 40 gives 80
    // 60 40.
    EXPECT_TRUE(ColourNear(At(pixels, kGlowX, kY), 0xFF806040)) << "glow added at half strength";
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE)) << "the additive part turns fog back on";
    // The alpha is written into the mesh's own materials, so it outlives the draw.
    EXPECT_EQ(mesh->materials[0].Diffuse.a, 0.5f);
    EXPECT_EQ(mesh->materials[0].Ambient.a, 0.5f);

    // A negative alpha keeps what the materials last received.
    mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // Fog was switched off again just above because the additive part of the last draw left it on,
    // and fog could tint the sampled pixels.
    Begin(0xFF404040);
    KIV_RenderMesh(mesh, 0, -1.0f);
    pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, kRedX, kY), 0xFFA02020));
    EXPECT_EQ(mesh->materials[0].Diffuse.a, 0.5f);

    // Mode 8 draws the glowing part as a plain blended one.
    mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    Begin(0xFF404040);
    KIV_RenderMesh(mesh, 8, 1.0f);
    pixels = End();
    // At alpha 1 the glow colour replaces the background instead of being added to it. The new
    // alpha also replaces the stored 0.5, so red is now opaque.
    EXPECT_TRUE(ColourNear(At(pixels, kGlowX, kY), 0xFF804000));
    EXPECT_TRUE(ColourNear(At(pixels, kRedX, kY), 0xFFFF0000));
    KIV_ReleaseMesh(mesh);
}

TEST_F(XMeshTest, FixedMaterialModesAndModesThatDrawWithTheStateLeftBehind)
{
    tagKIVMESH* mesh = KIV_LoadMesh(kFolder, "panels.x");
    ASSERT_NE(mesh, nullptr);
    Only(mesh, 0);
    PlainLight();
    struct Case {
        int mode;
        Pixel expected;
    };
    // On grey 0x40: darkening keeps what red lacks, 20 is black, 30 inverts
    // the background, and mode 5 after mode 20 draws black again.
    const Case cases[] = {{3, 0xFF004040}, {20, 0xFF000000}, {30, 0xFFBFBFBF}, {5, 0xFF000000}};
    for (const Case& c : cases) {
        // Repeated for each case, since a mode such as 3 leaves fog on for the next one.
        mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
        Begin(0xFF404040);
        if (c.mode == 5) {
            KIV_RenderMesh(mesh, 20, 1.0f);
            // Wipes the black panel that mode 20 has just drawn; otherwise the pixel would be
            // black before mode 5 draws. Clearing depth keeps the first panel from hiding the
            // second.
            mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
        }
        KIV_RenderMesh(mesh, c.mode, 1.0f);
        const auto pixels = End();
        EXPECT_TRUE(ColourNear(At(pixels, kRedX, kY), c.expected)) << "mode " << c.mode;
        // The mask drops the alpha byte. The comparison is exact because nothing may have been
        // drawn there.
        EXPECT_EQ(At(pixels, kTexturedX, kY) & 0xFFFFFF, 0x404040u) << "disabled materials are skipped";
    }
    KIV_ReleaseMesh(mesh);
}

TEST_F(XMeshTest, EachModePutsBackItsFixedValues)
{
    tagKIVMESH* mesh = KIV_LoadMesh(kFolder, "panels.x");
    ASSERT_NE(mesh, nullptr);
    // The glowing material must stay out: in mode 0 it turns fog on, which would break the FALSE
    // expected in that row.
    Only(mesh, 0);
    PixelSpace();
    // The columns after mode are the states expected once the draw has returned, not those in
    // force during it.
    struct Case {
        int mode;
        DWORD blend, zwrite, fog, lighting, ambient;
    };
    // An unusual ambient value, so that a mode which overwrites it without putting it back is
    // noticed.
    constexpr DWORD kAmbient = 0x11223344;
    // Before each draw: blending on, depth writing on, fog off, lighting on.
    const Case cases[] = {
        {0, FALSE, TRUE, FALSE, TRUE, kAmbient},  {1, FALSE, TRUE, TRUE, TRUE, kAmbient},
        {2, FALSE, TRUE, TRUE, TRUE, kAmbient},   {3, FALSE, TRUE, TRUE, TRUE, kAmbient},
        {4, FALSE, TRUE, TRUE, TRUE, kAmbient},   {8, FALSE, TRUE, FALSE, TRUE, kAmbient},
        {20, FALSE, TRUE, FALSE, TRUE, kAmbient}, {30, FALSE, TRUE, FALSE, TRUE, kAmbient},
        {5, TRUE, TRUE, FALSE, TRUE, kAmbient},   {31, TRUE, TRUE, FALSE, TRUE, kAmbient},
    };
    // All five states are set anew for each case because most modes leave blending off and some
    // leave fog on. Modes 5 and 31 are expected to end with exactly these values.
    for (const Case& c : cases) {
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
        mDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
        mDevice->SetRenderState(D3DRS_AMBIENT, kAmbient);
        Begin();
        KIV_RenderMesh(mesh, c.mode, 1.0f);
        End();
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), c.blend) << "mode " << c.mode;
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), c.zwrite) << "mode " << c.mode;
        EXPECT_EQ(RenderState(D3DRS_FOGENABLE), c.fog) << "mode " << c.mode;
        EXPECT_EQ(RenderState(D3DRS_LIGHTING), c.lighting) << "mode " << c.mode;
        EXPECT_EQ(RenderState(D3DRS_AMBIENT), c.ambient) << "mode " << c.mode;
    }
    KIV_ReleaseMesh(mesh);
}

TEST_F(XMeshTest, TexturesGoThroughTheBoundTextureCache)
{
    tagKIVMESH* mesh = KIV_LoadMesh(kFolder, "panels.x");
    ASSERT_NE(mesh, nullptr);
    Only(mesh, 1);
    PlainLight();
    Begin();
    KIV_RenderMesh(mesh, 0, 1.0f);
    auto pixels = End();
    // The textured material is the only one drawn, so its texture is the last one bound.
    EXPECT_EQ(KIV_CurrentTexture, mesh->textures[1]);
    EXPECT_TRUE(ColourNear(At(pixels, kTexturedX, kY), 0xFF336699));

    // The fixed-material modes draw untextured and leave the cache empty.
    Begin();
    KIV_RenderMesh(mesh, 30, 1.0f);
    pixels = End();
    EXPECT_EQ(KIV_CurrentTexture, nullptr);
    IDirect3DBaseTexture9* bound = nullptr;
    // Asks the device as well, since an empty cache alone would not prove that the texture stage
    // was cleared.
    mDevice->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    // White is a black background inverted; the texture's colour must not show.
    EXPECT_TRUE(ColourNear(At(pixels, kTexturedX, kY), 0xFFFFFFFF));
    KIV_ReleaseMesh(mesh);
}

TEST_F(XMeshTest, ReleasingAMeshKeepsATextureAnotherMeshShares)
{
    tagKIVMESH* first = KIV_LoadMesh(kFolder, "panels.x");
    tagKIVMESH* second = KIV_LoadMesh(kFolder, "panels.x");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Loading the same path twice gives one shared texture with a count of 2, not two copies.
    EXPECT_EQ(first->textures[1], second->textures[1]);
    EXPECT_EQ(KIV_GetTexSlot(0)->refCount, 2);
    KIV_ReleaseMesh(first);
    EXPECT_EQ(KIV_GetTexSlot(0)->refCount, 1);
    // One release lowers the count to 1, and the slot must still hold the texture that the second
    // mesh draws with.
    EXPECT_EQ(KIV_GetTexSlot(0)->texture, second->textures[1]);
    KIV_ReleaseMesh(second);
    // The last release brings the count to zero and empties the slot.
    EXPECT_EQ(KIV_GetTexSlot(0)->texture, nullptr);
}

} // namespace
} // namespace lvtest
