// Meshes drawn on the offscreen device and read back: subsets of an X
// file, meshes filled through their locks, copies in another vertex format
// and the skinned copy the game draws its animated models with.
#include "DeviceFixture.h"
#include "TestSupport.h"
#include "port/d3dxmesh.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using lvtest::ColourNear;
using lvtest::Pixel;

constexpr Pixel kBlack = 0xFF000000u;
constexpr Pixel kRed = 0xFFFF0000u;
constexpr Pixel kGreen = 0xFF00FF00u;
constexpr Pixel kBlue = 0xFF0000FFu;
constexpr Pixel kWhite = 0xFFFFFFFFu;

// The vertex the game's skinned models use (XYZ | NORMAL | TEX1).
struct ModelVertex {
    // The order follows the flexible vertex format, which fixes position, normal, then texture
    // coordinates. Eight floats make 32 bytes, and the format below has to describe the same
    // layout because locked buffers are cast to this type.
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kModelFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// World units are the back buffer's pixels (y down), depth 0..1.
D3DMATRIX PixelProjection(float width, float height)
{
    // With row vectors, x = 0 maps to -1 and x = width to 1, while y = 0 maps to 1 and y = height
    // to -1. The negative y scale is what makes y run down the screen.
    D3DMATRIX m{};
    m._11 = 2.0f / width;
    m._22 = -2.0f / height;
    m._33 = 1.0f;
    m._41 = -1.0f;
    m._42 = 1.0f;
    m._44 = 1.0f;
    return m;
}

// Gives each test a device that is ready to draw in pixel coordinates: the transforms are set, the
// target is black and a scene is open. Tests build or load a mesh, draw subsets of it, and compare
// the pixels read back with the expected areas.
class MeshDrawTest : public lvtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
        const D3DMATRIX identity = Identity();
        const D3DMATRIX projection = PixelProjection(kWidth, kHeight);
        mDevice->SetTransform(D3DTS_WORLD, &identity);
        mDevice->SetTransform(D3DTS_VIEW, &identity);
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
        // Without lighting, a vertex that has no diffuse colour is drawn opaque white. The white
        // areas expected from untextured meshes rely on this.
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Point sampling keeps texels from blending, so a 2 x 2 texture stretched over a quad
        // gives four plain blocks.
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        // Depth is cleared to 1, behind the quads at 0.5.
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    }

    void TearDown() override
    {
        // The device is null if SetUp failed to create it. A bound texture is referenced by the
        // device, so it is unbound before the base class tears down.
        if (mDevice) {
            mDevice->SetTexture(0, nullptr);
        }
        DeviceTest::TearDown();
    }

    // A mesh of quads in back-buffer pixels, two triangles each, the
    // attributes given per triangle.
    ID3DXMesh* MakeQuads(const std::vector<RECT>& quads, const std::vector<DWORD>& attributes, DWORD options)
    {
        // The caller owns the returned mesh and must release it, and gets null if creation fails.
        // The attributes need two entries per quad, because that many are copied below.
        ID3DXMesh* mesh = nullptr;
        const DWORD faces = static_cast<DWORD>(quads.size() * 2);
        EXPECT_EQ(D3DXCreateMeshFVF(faces, static_cast<DWORD>(quads.size() * 4), options, kModelFvf, mDevice, &mesh),
                  D3D_OK);
        if (!mesh) {
            return nullptr;
        }
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        auto* v = static_cast<ModelVertex*>(data);
        for (size_t q = 0; q < quads.size(); ++q) {
            const float l = static_cast<float>(quads[q].left);
            const float t = static_cast<float>(quads[q].top);
            const float r = static_cast<float>(quads[q].right);
            const float b = static_cast<float>(quads[q].bottom);
            // Corners go clockwise on screen from the top left, all at depth 0.5. U grows to the
            // right and V grows downwards.
            v[4 * q + 0] = ModelVertex{l, t, 0.5f, 0, 0, -1, 0, 0};
            v[4 * q + 1] = ModelVertex{r, t, 0.5f, 0, 0, -1, 1, 0};
            v[4 * q + 2] = ModelVertex{r, b, 0.5f, 0, 0, -1, 1, 1};
            v[4 * q + 3] = ModelVertex{l, b, 0.5f, 0, 0, -1, 0, 1};
        }
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &data);
        // Indices are written as 16-bit values, so the options must not include D3DXMESH_32BIT.
        auto* i = static_cast<WORD*>(data);
        for (size_t q = 0; q < quads.size(); ++q) {
            const WORD base = static_cast<WORD>(4 * q);
            // The diagonal runs from top left to bottom right. The first triangle is the upper
            // right half and the second the lower left half, both clockwise on screen, which D3D's
            // default culling keeps.
            const WORD corners[6] = {base, static_cast<WORD>(base + 1), static_cast<WORD>(base + 2),
                                     base,  static_cast<WORD>(base + 2), static_cast<WORD>(base + 3)};
            std::memcpy(i + 6 * q, corners, sizeof(corners));
        }
        mesh->UnlockIndexBuffer();
        DWORD* a = nullptr;
        mesh->LockAttributeBuffer(0, &a);
        std::memcpy(a, attributes.data(), faces * sizeof(DWORD));
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    void ExpectArea(const std::vector<Pixel>& pixels, const RECT& area, Pixel colour)
    {
        // Inner pixels only: edges belong to the rasteriser's rules.
        for (LONG y = area.top + 1; y < area.bottom - 1; ++y) {
            for (LONG x = area.left + 1; x < area.right - 1; ++x) {
                ASSERT_TRUE(ColourNear(At(pixels, x, y), colour, 2)) << "at " << x << ", " << y;
            }
        }
    }
};

TEST_F(MeshDrawTest, EachSubsetOfAnXFileDrawsItsOwnFacesWithTheFileTextureCoordinates)
{
    const std::string text = lvtest::ReadFile(MESH_DATA_DIR "/quads.x");
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(text.data(), static_cast<DWORD>(text.size()), D3DXMESH_MANAGED, mDevice,
                                        nullptr, &materials, nullptr, &count, &mesh),
              D3D_OK);
    // This must be fatal, since the next line reads the second material.
    ASSERT_EQ(count, 2u);
    // The name is stored inside the material buffer, so it has to be read before the buffer is
    // released.
    EXPECT_STREQ(static_cast<D3DXMATERIAL*>(materials->GetBufferPointer())[1].pTextureFilename, "quad.png");
    materials->Release();

    // Subset 1 alone, with a 2 x 2 texture: its top-left texel lands at the
    // quad's top left, so V runs down the screen as in the file.
    IDirect3DTexture9* checker = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
    mDevice->SetTexture(0, checker);
    ASSERT_EQ(mesh->DrawSubset(1), D3D_OK);
    auto pixels = Read();
    // The first quad belongs to subset 0, so it must still show the clear colour.
    ExpectArea(pixels, RECT{4, 4, 28, 44}, kBlack);
    // The second quad is 24 by 40 pixels, so each texel of the 2 x 2 texture covers 12 by 20.
    ExpectArea(pixels, RECT{36, 4, 48, 24}, kRed);
    ExpectArea(pixels, RECT{48, 4, 60, 24}, kGreen);
    ExpectArea(pixels, RECT{36, 24, 48, 44}, kBlue);
    ExpectArea(pixels, RECT{48, 24, 60, 44}, kWhite);

    IDirect3DTexture9* red = MakeTexture(1, 1, {kRed});
    mDevice->SetTexture(0, red);
    ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
    // A subset the mesh does not have draws nothing.
    ASSERT_EQ(mesh->DrawSubset(7), D3D_OK);
    pixels = Read();
    ExpectArea(pixels, RECT{4, 4, 28, 44}, kRed);
    // Nothing was cleared between the draws, so the white texel from the first one shows that
    // neither later call touched this quad.
    ExpectArea(pixels, RECT{48, 24, 60, 44}, kWhite);

    // Unbinding makes the device drop its reference, so the releases that follow give up the last
    // ones the test knows of.
    mDevice->SetTexture(0, nullptr);
    red->Release();
    checker->Release();
    mesh->Release();
}

TEST_F(MeshDrawTest, RewrittenAttributesRegroupTheSubsetsAndBadIndicesAreNotDrawn)
{
    const RECT left{4, 4, 28, 44};
    const RECT right{36, 4, 60, 44};
    // Faces 0 and 1 form the left quad, faces 2 and 3 the right one. Subset 1 is therefore faces 1
    // and 2.
    ID3DXMesh* mesh = MakeQuads({left, right}, {0, 1, 1, 0}, D3DXMESH_MANAGED);
    ASSERT_NE(mesh, nullptr);
    // Half of each quad: the left one's lower and the right one's upper
    // triangle.
    ASSERT_EQ(mesh->DrawSubset(1), D3D_OK);
    auto pixels = Read();
    // The left diagonal runs from (4, 4) to (28, 44). At x = 20 it is near y = 31, so (20, 10) is
    // in the undrawn upper half. At x = 10 it is at y = 14, so (10, 38) is in the drawn lower
    // half.
    EXPECT_EQ(At(pixels, 20, 10), kBlack);
    EXPECT_EQ(At(pixels, 10, 38), kWhite);
    EXPECT_EQ(At(pixels, 42, 38), kBlack);
    EXPECT_EQ(At(pixels, 52, 10), kWhite);

    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
    // The new ids group the faces by quad and reverse their order, so the draw calls below only
    // work if the subsets are rebuilt from the edited attributes.
    attributes[0] = attributes[1] = 3;
    attributes[2] = attributes[3] = 2;
    ASSERT_EQ(mesh->UnlockAttributeBuffer(), D3D_OK);
    // A face naming a vertex the mesh does not have is left out.
    void* data = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
    // Index 7 is the second corner of face 2, the right quad's upper triangle. The mesh has 8
    // vertices, numbered 0 to 7, so 9 names none of them.
    static_cast<WORD*>(data)[7] = 9;
    ASSERT_EQ(mesh->UnlockIndexBuffer(), D3D_OK);

    // Only the colour is cleared. The depth buffer still holds 0.5 from the first draw, and D3D's
    // default less-or-equal test lets the same depth through again.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    ASSERT_EQ(mesh->DrawSubset(3), D3D_OK);
    pixels = Read();
    ExpectArea(pixels, left, kWhite);
    ExpectArea(pixels, right, kBlack);
    ASSERT_EQ(mesh->DrawSubset(2), D3D_OK);
    pixels = Read();
    // Face 3 of the same subset is still drawn, so one bad face does not cost the whole subset.
    EXPECT_EQ(At(pixels, 42, 38), kWhite);
    EXPECT_EQ(At(pixels, 52, 10), kBlack);
    mesh->Release();
}

TEST_F(MeshDrawTest, CreateRefusesWhatCannotBeAMesh)
{
    // A non-null marker shows that a failed create call overwrites the output pointer with null.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
    EXPECT_EQ(D3DXCreateMeshFVF(0, 3, D3DXMESH_MANAGED, kModelFvf, mDevice, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 0, D3DXMESH_MANAGED, kModelFvf, mDevice, &mesh), D3DERR_INVALIDCALL);
    // A format without a position cannot be drawn as a mesh.
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_NORMAL, mDevice, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, kModelFvf, nullptr, &mesh), D3DERR_INVALIDCALL);
    // 16-bit indices cannot reach 70000 vertices, so the same request succeeds only with the
    // 32-bit option, as the next call shows.
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED, kModelFvf, mDevice, &mesh), D3DERR_INVALIDCALL);
    ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, kModelFvf, mDevice, &mesh), D3D_OK);
    EXPECT_EQ(mesh->GetNumVertices(), 70000u);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
    // One lock of a kind at a time.
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
    // The refused second lock does not disturb the first, which can still be unlocked once. A
    // further unlock has nothing to release and fails.
    EXPECT_EQ(mesh->LockVertexBuffer(0, &data), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->UnlockVertexBuffer(), D3D_OK);
    EXPECT_EQ(mesh->UnlockVertexBuffer(), D3DERR_INVALIDCALL);
    mesh->Release();
}

TEST_F(MeshDrawTest, ACloneInAnotherFormatKeepsWhatBothFormatsHave)
{
    const RECT quad{8, 8, 40, 40};
    ID3DXMesh* mesh = MakeQuads({quad}, {5, 5}, D3DXMESH_MANAGED);
    ASSERT_NE(mesh, nullptr);
    ID3DXMesh* clone = nullptr;
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, fvf, mDevice, &clone), D3D_OK);
    // The source is released before the clone is used, which shows that the clone has its own
    // buffers.
    mesh->Release();
    EXPECT_EQ(clone->GetFVF(), fvf);
    EXPECT_EQ(clone->GetNumFaces(), 2u);

    struct ColourVertex {
        // The diffuse colour comes between position and texture coordinates, as the flexible
        // vertex format orders them.
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
    };
    void* data = nullptr;
    ASSERT_EQ(clone->LockVertexBuffer(0, &data), D3D_OK);
    auto* v = static_cast<ColourVertex*>(data);
    // Vertex 2 is the bottom right corner, at x = 40 with texture coordinates (1, 1). Position and
    // texture coordinates survive even though they sit at different offsets in the two formats.
    EXPECT_EQ(v[2].x, 40.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].v, 1.0f);
    // The source has no diffuse colour, so the clone's is filled with opaque white.
    EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);
    v[0].colour = v[1].colour = v[2].colour = v[3].colour = kGreen;
    clone->UnlockVertexBuffer();
    ASSERT_EQ(clone->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    // The clone was made with 32-bit indices, so they are read as DWORD. Entry 5 is the last
    // corner of the second triangle, the quad's vertex 3.
    EXPECT_EQ(static_cast<const DWORD*>(data)[5], 3u);
    clone->UnlockIndexBuffer();

    ASSERT_EQ(clone->DrawSubset(5), D3D_OK);
    // With lighting off and no texture bound, the vertex colour reaches the screen unchanged.
    ExpectArea(Read(), quad, kGreen);
    clone->Release();
}

TEST_F(MeshDrawTest, TheSkinnedCopyDrawsWhereTheBonesPutIt)
{
    // The game's road for animated models: a bind-pose mesh, skin
    // information from its bones, a write-only copy that is drawn, and the
    // copy rewritten from the bind pose at every update.
    const RECT quad{4, 8, 20, 40};
    ID3DXMesh* bindPose = MakeQuads({quad}, {0, 0}, D3DXMESH_MANAGED);
    ASSERT_NE(bindPose, nullptr);
    ID3DXSkinInfo* skin = nullptr;
    // The vertex count and format must match the mesh being skinned: one quad has 4 vertices. The
    // 2 is the number of bones.
    ASSERT_EQ(D3DXCreateSkinInfoFVF(4, kModelFvf, 2, &skin), D3D_OK);
    const DWORD top[] = {0, 1};
    const DWORD bottom[] = {2, 3};
    const float ones[] = {1.0f, 1.0f};
    // Each vertex follows one bone with full weight, the top edge bone 0 and the bottom edge bone
    // 1. The result therefore shows whether both bones are applied.
    ASSERT_EQ(skin->SetBoneInfluence(0, 2, top, ones), D3D_OK);
    ASSERT_EQ(skin->SetBoneInfluence(1, 2, bottom, ones), D3D_OK);
    ID3DXMesh* drawn = nullptr;
    ASSERT_EQ(bindPose->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_WRITEONLY, kModelFvf, mDevice, &drawn), D3D_OK);

    // Both bones 36 pixels to the right.
    D3DXMATRIX bones[2];
    for (D3DXMATRIX& bone : bones) {
        // The offset is in the fourth row, as for D3DX's row vectors.
        bone = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 36, 0, 0, 1);
    }
    void* source = nullptr;
    void* destination = nullptr;
    // Both buffers stay locked during the update, which reads the bind pose through one pointer
    // and writes the skinned vertices through the other.
    ASSERT_EQ(bindPose->LockVertexBuffer(D3DLOCK_READONLY, &source), D3D_OK);
    ASSERT_EQ(drawn->LockVertexBuffer(0, &destination), D3D_OK);
    ASSERT_EQ(skin->UpdateSkinnedMesh(bones, nullptr, source, destination), D3D_OK);
    // The bind pose must stay unmoved, because later updates start from it again. If it were
    // changed, the offsets would add up from one update to the next.
    EXPECT_EQ(static_cast<const ModelVertex*>(source)[0].x, 4.0f);
    // The copy is unlocked before drawing, so the new vertices are in place when the subset is
    // drawn.
    drawn->UnlockVertexBuffer();
    bindPose->UnlockVertexBuffer();

    ASSERT_EQ(drawn->DrawSubset(0), D3D_OK);
    const auto pixels = Read();
    // The bind-pose position stays black, and the quad appears 36 pixels to the right: 4 + 36 = 40
    // and 20 + 36 = 56. The copy is write-only, so the test checks it through the pixels.
    ExpectArea(pixels, quad, kBlack);
    ExpectArea(pixels, RECT{40, 8, 56, 40}, kWhite);

    drawn->Release();
    skin->Release();
    bindPose->Release();
}

} // namespace
