// The model on the engine's device: parts built from model data, their
// flags and vertices, textures by name, fixed-function drawing read back
// pixel by pixel, bones by name and the processor skinning.
#include "Graphics/Model/OrbModel.h"
#include "Graphics/Model/OrbModelData.h"
#include "Graphics/Model/OrbSkelton.h"
#include "Camera/OrbCamera.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbLightFog.h"
#include "Graphics/OrbPrimitive.h"
#include "Graphics/OrbTexture.h"
#include "GraphicsSupport.h"
#include "RendererFixture.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbShaderResource.h"
#include "IO/Resource/OrbTextureResource.h"
#include "ImageFiles.h"
#include "Utility/OrbMtxRef.h"
#include "port/d3dxeffect.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

using lvtest::ColourNear;
using lvtest::Pixel;
using Orb::Model;
using Orb::ModelData;
using Orb::IO::Resource::ResourceManager;
using Orb::IO::Resource::TextureResource;

// Builds Orb::Model objects from ModelData written by hand and checks their parts, their bones and
// the pixels they draw. The usual path is to fill the data, construct the model, resolve its
// textures, give Update a world matrix, draw and read the back buffer. Whether the data has a
// skeleton and whether an effect is given decides if a model is static, skinned by the processor
// or skinned by the effect. ModelTest sets up a projection in which positions are pixels, while
// ModelRendererTest goes through the renderer's camera. Both share the global resource manager, so
// textures must be registered before a model looks them up by name.
constexpr Pixel kBlack = 0xFF000000u;
constexpr Pixel kWhite = 0xFFFFFFFFu;
constexpr Pixel kRed = 0xFFFF0000u;
constexpr Pixel kGreen = 0xFF00FF00u;
constexpr Pixel kBlue = 0xFF0000FFu;

// Layout of a vertex in the buffers of static and processor-skinned parts: 12 + 12 + 4 + 8 = 36
// bytes. Vertices copies the raw buffer into it, so a change to the model's vertex format has to
// be repeated here.
struct StaticVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
};

D3DXMATRIX Identity()
{
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Row-vector convention: the offset sits in the fourth row, which is _41 to _43.
D3DXMATRIX Translation(float x, float y, float z)
{
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// A quad of two triangles in back-buffer pixels, wound as the model draws
// its front faces (counter-clockwise on the screen), texture coordinates
// through the index list.
ModelData::Mesh Quad(const char* name, float left, float top, float right, float bottom)
{
    ModelData::Mesh mesh;
    mesh.name = name;
    // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left. Tests with weights rely on 1 and 2 being the right-hand side.
    mesh.positions = {{left, top, 0.5f}, {right, top, 0.5f}, {right, bottom, 0.5f}, {left, bottom, 0.5f}};
    mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // With y down, 0, 3, 2 goes down the left side and then along the bottom, which is
    // counter-clockwise on the screen. The same numbers serve the texture coordinates, as both
    // lists are in corner order.
    for (const auto& corners : {std::array<u32, 3>{0, 3, 2}, std::array<u32, 3>{0, 2, 1}}) {
        ModelData::Triangle t;
        std::memcpy(t.position, corners.data(), sizeof(t.position));
        t.hasTexCoordIndex = true;
        std::memcpy(t.texCoordIndex, corners.data(), sizeof(t.texCoordIndex));
        mesh.triangles.push_back(t);
    }
    return mesh;
}

ModelData::Bone Bone(const char* name, const char* parent, float x, float y, float z)
{
    ModelData::Bone bone;
    bone.name = name;
    bone.parent = parent;
    // Elements 12 to 14 are the translation row of the 4x4 matrix; the rest keeps its default. An
    // empty parent name makes the bone a root.
    bone.matrix[12] = x;
    bone.matrix[13] = y;
    bone.matrix[14] = z;
    return bone;
}

// Both techniques colour with the texture, the fog colour and light 0's
// diffuse colour; the skinning one moves each vertex by its bones.
const char kEffect[] = R"(LVFX 1
@common
uniform mat4 MatrixWVP;
uniform mat4 MatrixUV;
uniform sampler2D MeshTexture;
uniform vec4 FogColor;
uniform vec4 LightDiffuseColor;

@vertex static
void main()
{
    gl_Position = MatrixWVP * gl_Vertex;
    gl_TexCoord[0] = MatrixUV * vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);
}

@vertex skinned
uniform mat4 MatrixOffset[64];
void main()
{
    vec4 p = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        p += BlendWeights[i] * (MatrixOffset[int(BlendIndices[i])] * gl_Vertex);
    }
    gl_Position = MatrixWVP * p;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}

@fragment lit
void main()
{
    gl_FragColor = texture2D(MeshTexture, gl_TexCoord[0].xy) * FogColor * vec4(LightDiffuseColor.rgb, 1.0);
}

@technique StaticShader
@pass P0 static lit

@technique SkiningShader
@pass P0 skinned lit
)";

ID3DXEffect* MakeEffect()
{
    ID3DXEffect* effect = nullptr;
    // The size leaves out the string's terminating zero. If creation fails the pointer stays null,
    // so callers check it before use; they also release the effect.
    EXPECT_EQ(D3DXCreateEffect(OXDX_GetDevice(), kEffect, sizeof(kEffect) - 1, &effect), D3D_OK);
    return effect;
}

// Draws straight to the back buffer with the fixed projection from SetUp. Tests fill mData first
// and construct the Model afterwards.
class ModelTest : public lvtest::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(OpenDevice());
        ResourceManager::Initialize();
        IDirect3DDevice9* device = OXDX_GetDevice();
        D3DSURFACE_DESC desc{};
        IDirect3DSurface9* target = nullptr;
        // GetRenderTarget adds a reference to the surface, hence the Release once its size is
        // known.
        device->GetRenderTarget(0, &target);
        target->GetDesc(&desc);
        target->Release();
        mWidth = desc.Width;
        // World units are back-buffer pixels (y down), depth 0..1.
        D3DXMATRIX projection = Identity();
        // Maps x to 2x / width - 1 and y to 1 - 2y / height. On a target 640 wide, x = 160 becomes
        // -0.5. The sign of _22 turns y downwards, and z passes through unchanged.
        projection._11 = 2.0f / static_cast<float>(desc.Width);
        projection._22 = -2.0f / static_cast<float>(desc.Height);
        projection._41 = -1.0f;
        projection._42 = 1.0f;
        const D3DXMATRIX identity = Identity();
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // Point sampling keeps each textured pixel equal to one texel, so colours can be compared
        // exactly, even at the border between two texels.
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
        // The scene is opened here, so tests can call Draw directly.
        device->BeginScene();
    }

    void TearDown() override
    {
        // Runs while the device still exists, ahead of the base class's teardown, because the
        // registered textures were made on that device.
        ResourceManager::Finalize();
        GraphicsTest::TearDown();
    }

    // A texture resource named `name` of one colour.
    static void AddTexture(const std::string& name, imagefiles::Argbs texels, int width = 1, int height = 1)
    {
        const imagefiles::Bytes png = imagefiles::MakePng(width, height, texels);
        // The test does not delete the resource after registering it. A failed ASSERT returns from
        // this helper alone, so the calling test goes on and fails later at its pixels.
        auto* resource = new TextureResource;
        ASSERT_TRUE(resource->Create(name, png.data(), static_cast<u32>(png.size())));
        ASSERT_TRUE(ResourceManager::RegistResource(resource));
    }

    // Material i uses texture i.
    void AddMaterials(std::initializer_list<const char*> textures)
    {
        for (const char* name : textures) {
            // The material is pushed before its name, so size() is still the index the name is
            // about to get. For a.png and b.png this gives materials 0 and 1.
            mData.materials.push_back(ModelData::Material{static_cast<s32>(mData.textureNames.size())});
            mData.textureNames.push_back(name);
        }
    }

    // Rows lie mWidth pixels apart. The coordinates are not checked, so they have to be inside the
    // back buffer.
    Pixel At(const std::vector<Pixel>& pixels, UINT x, UINT y) const { return pixels[y * mWidth + x]; }

    static std::vector<StaticVertex> Vertices(Model::MeshPart* part)
    {
        void* data = nullptr;
        EXPECT_EQ(part->vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        // Copied out so that the buffer is unlocked before any check runs. The part must use the
        // StaticVertex layout; nothing here compares the strides.
        std::vector<StaticVertex> out(part->vertexCount);
        std::memcpy(out.data(), data, out.size() * sizeof(StaticVertex));
        part->vertexBuffer->Unlock();
        return out;
    }

    ModelData mData;
    UINT mWidth = 0;
};

TEST_F(ModelTest, StaticPartsTakeTheirFlagsFromTheirNames)
{
    struct Case {
        const char* name;
        bool fog, alpha, depthWrite;
    };
    // "_alpha" turns blending on, "_nozw" turns depth writing off and "_nofog" turns fog off. The
    // last rows show that the marks combine in one name.
    const Case cases[] = {
        {"body", true, false, true},
        {"glass_alpha", true, true, true},
        {"sky_nofog", false, false, true},
        {"decal_alpha_nozw", true, true, false},
        {"decal_alpha_nozw_nofog", false, true, false},
    };
    for (const Case& c : cases) {
        mData.meshes.push_back(Quad(c.name, 0, 0, 8, 8));
    }
    Model model(&mData, nullptr);
    ASSERT_EQ(model.GetSkinMode(), Model::SKIN_STATIC);
    ASSERT_EQ(model.GetPartCount(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 is no valid index for five parts, so the GetPart check below also proves that
        // FindPart wrote the index.
        u32 index = 99;
        Model::MeshPart* part = model.FindPart(c.name, &index);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part, model.GetPart(index));
        EXPECT_EQ(part->fog, c.fog);
        EXPECT_EQ(part->alphaBlend, c.alpha);
        EXPECT_EQ(part->depthWrite, c.depthWrite);
    }
    // Part names are compared with case.
    EXPECT_EQ(model.FindPart("Body", nullptr), nullptr);
    // A null name addresses parts without naming them, and overrides the fog flag that the name
    // had set.
    model.SetNodeFog(nullptr, true);
    EXPECT_TRUE(model.FindPart("sky_nofog", nullptr)->fog);
    model.SetNodeFog("body", false);
    EXPECT_FALSE(model.FindPart("body", nullptr)->fog);
}

TEST_F(ModelTest, VerticesComeFromTheListsEachTriangleHas)
{
    AddMaterials({"a.png", "b.png"});
    ModelData::Mesh mesh;
    mesh.name = "m";
    mesh.positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    mesh.normals = {{0, 0, -1}};
    mesh.texCoords = {{0.25f, 0.5f}, {0.75f, 1}, {1, 0}};
    mesh.materials = {1, 0};
    ModelData::Triangle plain;
    plain.position[0] = 2;
    // Corners in reverse order, so v[0] comes from position 2 and v[2] from position 0. Of the
    // texture indices just the first is set; the others stay 0.
    plain.position[1] = 1;
    plain.position[2] = 0;
    plain.hasTexCoordIndex = true;
    plain.texCoordIndex[0] = 1;
    // Copies the positions and the index list, so each field added below is tested against a list
    // that is also present.
    ModelData::Triangle rich = plain;
    rich.hasNormal = true;
    rich.hasColour = true;
    rich.colour[1] = 0x80112233u;
    rich.hasTexCoord = true; // its own coordinates win over the index list
    rich.texCoord[0] = D3DXVECTOR2(0.5f, 0.125f);
    ModelData::Triangle broken = plain;
    // The mesh has positions 0 to 2, so 3 is the first number out of range.
    broken.position[2] = 3;
    // The broken triangle stands in the middle: the rich one must then fill vertices 3 to 5
    // without a gap.
    mesh.triangles = {plain, broken, rich};
    mData.meshes.push_back(mesh);

    Model model(&mData, nullptr);
    Model::MeshPart* part = model.GetPart(0);
    ASSERT_NE(part, nullptr);
    // The triangle naming a position the mesh lacks is left out.
    ASSERT_EQ(part->vertexCount, 6u);
    EXPECT_NE(Log().find("メッシュ[m]の範囲外の番号を持つポリゴン1個を外しました"), std::string::npos) << Log();
    const auto v = Vertices(part);
    EXPECT_EQ(v[0].x, 7.0f);
    EXPECT_EQ(v[2].z, 3.0f);
    EXPECT_EQ(v[0].ny, 1.0f); // no normals: up
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    // Index 1 of the coordinate list gives 0.75, and index 0 gives 0.25 for the next corner.
    EXPECT_EQ(v[0].u, 0.75f);
    EXPECT_EQ(v[1].u, 0.25f);
    // This triangle has a normal index, left at 0, so it takes the mesh's one normal and not the
    // upward default.
    EXPECT_EQ(v[3].nz, -1.0f);
    EXPECT_EQ(v[4].colour, 0x80112233u);
    EXPECT_EQ(v[3].u, 0.5f);
    EXPECT_EQ(v[3].v, 0.125f);
    // The second corner's own coordinate was left at zero. The index list would have given 0.25,
    // so the triangle's own coordinates win for all corners and not just for those that were
    // filled in.
    EXPECT_EQ(v[4].u, 0.0f);
    // The first material names the texture.
    EXPECT_EQ(part->materialIndex, 1);
    EXPECT_EQ(part->textureName, "b.png");
}

TEST_F(ModelTest, PartsDrawWithTheirTexturesByNameAndTheirVisibility)
{
    AddTexture("red.png", {kRed});
    AddTexture("blue.png", {kBlue});
    AddMaterials({"red.png", "missing.png"});
    mData.meshes.push_back(Quad("left", 10, 10, 40, 40));
    mData.meshes.push_back(Quad("right", 50, 10, 80, 40));
    mData.meshes[0].materials = {0};
    mData.meshes[1].materials = {1};
    Model model(&mData, nullptr);
    // Looks the names up in the resource manager, so it has to follow the AddTexture calls.
    model.ResolveTextures();
    EXPECT_NE(model.GetTexture("red.png"), nullptr);
    EXPECT_EQ(model.GetTexture("missing.png"), nullptr);
    const D3DXMATRIX world = Identity();
    model.Update(&world);
    model.Draw();
    auto pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 25, 25), kRed);
    // A texture the resource manager lacks: the part is drawn untextured.
    EXPECT_EQ(At(pixels, 65, 25), kWhite);
    EXPECT_EQ(At(pixels, 45, 25), kBlack);

    // blue.png is not among the model's own texture names, and ResolveTextures is not called
    // again: a name set on a node is looked up by this call.
    model.SetNodeTexture("right", "blue.png");
    model.SetNodeVisible("left", false);
    EXPECT_FALSE(model.IsNodeVisible("left"));
    // Depth is cleared with the colour, so that nothing left from the first picture can hide the
    // second.
    OXDX_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    // The input world matrix places the model.
    const D3DXMATRIX moved = Translation(0, 50, 0);
    // Moves the quads from rows 10 to 40 down to rows 60 to 90, which is why the samples below are
    // taken at y = 75. The old place, y = 25, must be black.
    model.Update(&moved);
    model.Draw();
    pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 25, 75), kBlack);
    EXPECT_EQ(At(pixels, 65, 75), kBlue);
    EXPECT_EQ(At(pixels, 65, 25), kBlack);

    // Back to the first material's texture.
    model.SetNodeTexture("right", nullptr);
    EXPECT_EQ(model.FindPart("right", nullptr)->textureName, "missing.png");
    // Hides the whole model, whatever the visibility of its parts.
    model.SetVisible(false);
    OXDX_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    model.Draw();
    EXPECT_EQ(At(ReadBackBuffer(), 65, 75), kBlack);
}

TEST_F(ModelTest, AlphaPartsBlendAndNoDepthWritePartsLeaveTheDepthAlone)
{
    AddTexture("half.png", {0x80FFFFFFu});
    AddMaterials({"half.png"});
    mData.meshes.push_back(Quad("veil_alpha_nozw", 10, 10, 40, 40));
    mData.meshes[0].materials = {0};
    // Behind the veil (greater depth) but drawn after it.
    mData.meshes.push_back(Quad("back", 20, 20, 30, 30));
    for (D3DXVECTOR3& p : mData.meshes[1].positions) {
        // The veil lies at 0.5. Had it written that depth, this part would fail the depth test at
        // 0.75 and the pixel at (25, 25) would stay grey.
        p.z = 0.75f;
    }
    Model model(&mData, nullptr);
    model.ResolveTextures();
    const D3DXMATRIX world = Identity();
    model.Update(&world);
    model.Draw();
    const auto pixels = ReadBackBuffer();
    // Alpha 0x80 is 128 / 255, so white over black gives about 0x80 in each channel. The tolerance
    // of 2 leaves room for rounding.
    EXPECT_TRUE(ColourNear(At(pixels, 15, 15), 0xFF808080u, 2)) << std::hex << At(pixels, 15, 15);
    EXPECT_EQ(At(pixels, 25, 25), kWhite);
}

TEST_F(ModelTest, ADataOfOneBoneHasNoSkeleton)
{
    // A single bone is not enough for a skeleton, so the model is treated as static although bone
    // data is present.
    mData.bones = {Bone("root", "", 0, 0, 0)};
    mData.meshes.push_back(Quad("body", 0, 0, 8, 8));
    Model model(&mData, nullptr);
    EXPECT_EQ(model.GetSkelton(), nullptr);
    EXPECT_EQ(model.GetSkinMode(), Model::SKIN_STATIC);
    EXPECT_FALSE(model.HasBone("root"));
    EXPECT_EQ(model.GetBoneLocalMatrix("root"), nullptr);
    // Without a skeleton the query answers with a matrix instead of failing the name check that a
    // model with bones makes. Update has not run, so the result is the identity.
    EXPECT_EQ(model.GetBoneWorldMatrix("root"), Identity());
}

TEST_F(ModelTest, BonesByNameInModelSpaceAndInTheWorld)
{
    mData.bones = {Bone("root", "", 0, 0, 0), Bone("arm", "root", 1, 0, 0)};
    mData.meshes.push_back(Quad("body", 0, 0, 8, 8));
    Model model(&mData, nullptr);
    ASSERT_NE(model.GetSkelton(), nullptr);
    // The mesh has no weights at all; having a skeleton and no effect is what selects processor
    // skinning.
    EXPECT_EQ(model.GetSkinMode(), Model::SKIN_SOFTWARE);
    EXPECT_TRUE(model.HasBone("arm"));
    EXPECT_FALSE(model.HasBone("leg"));
    EXPECT_EQ(*model.GetBoneLocalMatrix("arm"), Translation(1, 0, 0));

    // Scale 2: the world matrix's axes double, its position stays.
    model.SetScale(2.0f);
    const D3DXMATRIX world = Translation(10, 20, 30);
    model.Update(&world);
    D3DXMATRIX scaled = Translation(10, 20, 30);
    scaled._11 = scaled._22 = scaled._33 = 2.0f;
    EXPECT_EQ(model.GetWorldMatrix(), scaled);
    const D3DXMATRIX arm = model.GetBoneWorldMatrix("arm");
    // The arm's offset of 1 is doubled by the scale and then moved by 10: 1 x 2 + 10 = 12.
    EXPECT_EQ(arm._41, 12.0f);
    EXPECT_EQ(arm._11, 2.0f);

    // A bone followed through a matrix reference.
    MTXREF_T ref{};
    // The reference keeps the model and the bone's name, and the matrix is worked out when
    // MTXREF_GetMatrix is called.
    MTXREF_SetBone(&ref, &model, "arm");
    D3DXMATRIX resolved = Identity();
    ASSERT_TRUE(MTXREF_GetMatrix(&resolved, &ref));
    EXPECT_EQ(resolved, arm);
    // Each form drops the other.
    const D3DXMATRIX followed = Translation(1, 2, 3);
    MTXREF_SetMatrix(&ref, &followed);
    EXPECT_EQ(ref.model, nullptr);
    MTXREF_SetBone(&ref, &model, "a_bone_name_longer_than_the_record_holds");
    EXPECT_EQ(ref.matrix, nullptr);
    // The record holds 23 characters and the terminating zero; a longer name is cut there and
    // still terminated.
    EXPECT_STREQ(ref.boneName, "a_bone_name_longer_than");

    // An unknown name is logged here and does not stop the program, unlike the lookups in the next
    // test.
    model.SelectBone("leg");
    EXPECT_NE(Log().find("そんな骨ないよ[leg]"), std::string::npos) << Log();
}

TEST_F(ModelTest, NamesThatDoNotExistFailTheirChecks)
{
    mData.bones = {Bone("root", "", 0, 0, 0), Bone("arm", "root", 1, 0, 0)};
    mData.meshes.push_back(Quad("body", 0, 0, 8, 8));
    Model model(&mData, nullptr);
    // EXPECT_DEATH runs its statement in a child process and matches the text against what that
    // process writes to stderr. The model in this process is unharmed, so the same object serves
    // all four checks and the calls after them.
    EXPECT_DEATH(model.SetNodeVisible("head", false), "指定のノードは存在しない");
    EXPECT_DEATH(model.IsNodeVisible("head"), "指定のノードは存在しない");
    EXPECT_DEATH(model.GetBoneWorldMatrix("leg"), "指定名のボーンは取得できません。");
    EXPECT_DEATH(model.GetBoneLocalMatrix("leg"), "指定名のボーンは取得できません。");
    // Missing parts change nothing where no check is made.
    const float v[2] = {0.5f, 0.0f};
    // Returns false for a missing part, so a caller can tell; SetNodeFog below ignores it
    // silently.
    EXPECT_FALSE(model.SetNodeUVScroll("head", v));
    model.SetNodeFog("head", true);
    EXPECT_TRUE(model.SetNodeUVScroll("body", v));
    EXPECT_TRUE(model.FindPart("body", nullptr)->uvScrollOn);
}

TEST_F(ModelTest, WithoutAnEffectTheProcessorSkinsTheVerticesByTheirBones)
{
    // The right half of the quad hangs on "arm", the left on "root".
    mData.bones = {Bone("root", "", 0, 0, 0), Bone("arm", "root", 0, 0, 0)};
    ModelData::Mesh mesh = Quad("body", 10, 10, 40, 40);
    mesh.boneNames = {"root", "arm"};
    for (ModelData::Triangle& t : mesh.triangles) {
        // Three corners with one weight for each of the two bone names, stored corner by corner.
        t.weights.resize(6);
        for (int c = 0; c < 3; ++c) {
            const bool right = t.position[c] == 1 || t.position[c] == 2;
            // The slot is corner x number of bones + bone. For the triangle 0, 3, 2 the weights
            // become 1,0, 1,0, 0,1: the first two corners follow the root, the third follows the
            // arm.
            t.weights[c * 2 + (right ? 1 : 0)] = 1.0f;
        }
    }
    mData.meshes.push_back(mesh);
    Model model(&mData, nullptr);
    ASSERT_EQ(model.GetSkinMode(), Model::SKIN_SOFTWARE);
    const float right[3] = {30.0f, 0.0f, 0.0f};
    // The bone moves after the model is built, so its starting position serves as the rest pose.
    // Update has to follow for the move to reach the vertices. The right edge goes from 40 to 70.
    model.GetSkelton()->FindBone("arm")->SetPosition(right);
    const D3DXMATRIX world = Identity();
    model.Update(&world);
    model.Draw();
    const auto pixels = ReadBackBuffer();
    // Stretched to 70 pixels wide; the rest pose is kept for the next update.
    EXPECT_EQ(At(pixels, 25, 25), kWhite);
    EXPECT_EQ(At(pixels, 60, 25), kWhite);
    EXPECT_EQ(At(pixels, 75, 25), kBlack);
    // The third vertex of the first triangle is position 2, the bottom right corner. After the
    // draw its buffer still reads 40 and not 70, otherwise each further update would add the
    // bone's movement again.
    EXPECT_EQ(Vertices(model.GetPart(0))[2].x, 40.0f);
}

TEST_F(ModelTest, AnEffectGetsTheFogLightAndTextureTransformOfEachPart)
{
    // The left texel is white and the right one blue, so the colour of a pixel tells which half of
    // the texture it came from.
    AddTexture("halves.png", {kWhite, kBlue}, 2, 1);
    AddMaterials({"halves.png"});
    mData.meshes.push_back(Quad("misty", 10, 10, 40, 40));
    mData.meshes.push_back(Quad("clear_nofog", 50, 10, 80, 40));
    mData.meshes[0].materials = {0};
    mData.meshes[1].materials = {0};
    ID3DXEffect* effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    OXFOG_Set(10.0f, 40.0f, 0xFF00FF00, -1);
    // Yellow light lets red and green through and removes blue, so the blue texel turns black.
    OXLIGHT_SetDiffuse(0, 0xFFFFFF00);
    OXLIGHT_Set(0);

    Model model(&mData, effect);
    ASSERT_EQ(model.GetSkinMode(), Model::SKIN_STATIC);
    model.ResolveTextures();
    // The clear part shows only the texture's right half.
    const f32 offset[2] = {0.5f, 0.0f};
    const f32 scale[2] = {0.5f, 1.0f};
    // The transform makes u' = 0.5 + 0.5u, which runs from 0.5 to 1 across the part: the blue
    // texel alone.
    model.SetNodeUVTransform("clear_nofog", offset, scale);
    const D3DXMATRIX world = Identity();
    model.Update(&world);
    model.Draw();
    const auto pixels = ReadBackBuffer();
    // White texel x green fog x yellow light; the blue half is black.
    EXPECT_TRUE(ColourNear(At(pixels, 15, 25), kGreen, 2)) << std::hex << At(pixels, 15, 25);
    EXPECT_TRUE(ColourNear(At(pixels, 35, 25), kBlack, 2)) << std::hex << At(pixels, 35, 25);
    // Without fog the colour is (1, 1, 1, 1): blue x yellow is black too,
    // so the stretched right half fills the part.
    EXPECT_TRUE(ColourNear(At(pixels, 55, 25), kBlack, 2)) << std::hex << At(pixels, 55, 25);
    EXPECT_TRUE(ColourNear(At(pixels, 75, 25), kBlack, 2)) << std::hex << At(pixels, 75, 25);
    OXDX_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    const f32 left[2] = {0.0f, 0.0f};
    model.SetNodeUVTransform("clear_nofog", left, scale);
    model.Draw();
    // With offset 0 the pixel at x = 75 has u = 25 / 30 x 0.5 = 0.42, inside the white half, and
    // shows the light's yellow. This also proves that the part is drawn at all, since the black
    // checked above equals the cleared background.
    EXPECT_TRUE(ColourNear(At(ReadBackBuffer(), 75, 25), 0xFFFFFF00u, 2));
    effect->Release();
}

TEST_F(ModelTest, WithAnEffectTheBonesMoveTheVerticesThroughThePalette)
{
    mData.bones = {Bone("root", "", 0, 0, 0), Bone("arm", "root", 0, 0, 0)};
    ModelData::Mesh mesh = Quad("body_nozw", 10, 10, 40, 40);
    // A bone the skeleton lacks stands for the root.
    mesh.boneNames = {"nobody", "arm"};
    for (ModelData::Triangle& t : mesh.triangles) {
        t.weights.resize(6);
        for (int c = 0; c < 3; ++c) {
            const bool right = t.position[c] == 1 || t.position[c] == 2;
            t.weights[c * 2 + (right ? 1 : 0)] = 1.0f;
        }
    }
    mData.meshes.push_back(mesh);
    AddTexture("white.png", {kWhite});
    AddMaterials({"white.png"});
    mData.meshes[0].materials = {0};
    ID3DXEffect* effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    // White light, and a part without fog, leave the white texel unchanged, so the pixels can be
    // compared exactly.
    OXLIGHT_SetDiffuse(0, 0xFFFFFFFF);
    OXLIGHT_Set(0);

    Model model(&mData, effect);
    // The same kind of skeleton as in the processor test; the effect passed to the constructor is
    // what changes the mode.
    ASSERT_EQ(model.GetSkinMode(), Model::SKIN_EFFECT);
    // Skinned parts test "_alpha" only.
    EXPECT_TRUE(model.GetPart(0)->depthWrite);
    EXPECT_FALSE(model.GetPart(0)->fog);
    model.ResolveTextures();
    const float right[3] = {30.0f, 0.0f, 0.0f};
    model.GetSkelton()->FindBone("arm")->SetPosition(right);
    const D3DXMATRIX world = Identity();
    model.Update(&world);
    model.Draw();
    const auto pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 25, 25), kWhite);
    EXPECT_EQ(At(pixels, 60, 25), kWhite);
    EXPECT_EQ(At(pixels, 75, 25), kBlack);
    // Left of the quad nothing is drawn, so the left edge has not followed the arm.
    EXPECT_EQ(At(pixels, 5, 25), kBlack);
    effect->Release();
}

TEST_F(ModelTest, TheMotionBlurEffectSkinsThroughThePaletteToo)
{
    mData.bones = {Bone("root", "", 0, 0, 0), Bone("arm", "root", 0, 0, 0)};
    ModelData::Mesh mesh = Quad("body", 10, 10, 40, 40);
    mesh.boneNames = {"root", "arm"};
    for (ModelData::Triangle& t : mesh.triangles) {
        t.weights.resize(6);
        for (int c = 0; c < 3; ++c) {
            const bool right = t.position[c] == 1 || t.position[c] == 2;
            t.weights[c * 2 + (right ? 1 : 0)] = 1.0f;
        }
    }
    mData.meshes.push_back(mesh);
    AddTexture("white.png", {kWhite});
    AddMaterials({"white.png"});
    mData.meshes[0].materials = {0};
    // Uses the effect file from the data directory instead of kEffect, so this fails when the
    // file's skinning technique no longer fits the model.
    const std::string text = lvtest::ReadFile(LUMIVEX_DATA_DIR "/shader/motion_blur.cfx");
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(D3DXCreateEffect(OXDX_GetDevice(), text.data(), static_cast<UINT>(text.size()), &effect), D3D_OK);
    Model skinned(&mData, effect);
    ASSERT_EQ(skinned.GetSkinMode(), Model::SKIN_EFFECT);
    skinned.ResolveTextures();
    const float right[3] = {30.0f, 0.0f, 0.0f};
    skinned.GetSkelton()->FindBone("arm")->SetPosition(right);
    const D3DXMATRIX world = Identity();
    // A blue frame behind the model.
    AddTexture("frame.png", {kBlue});
    const auto* frame = ResourceManager::GetResource<TextureResource>("frame.png", Orb::IO::Resource::TYPE_ANY);
    ASSERT_NE(frame, nullptr);
    // The effect samples the frame behind the model from this parameter, not from the back buffer.
    // That is why drawing twice below does not mix the colours twice.
    ASSERT_EQ(effect->SetTexture("BlurFilterTexture", frame->GetTexture()), D3D_OK);
    const float area[2] = {1.0f, 1.0f};
    effect->SetFloatArray("BlurFilterArea", area, 2);
    // Updated and drawn twice with one world matrix, so the second draw sees a model that stood
    // still between frames.
    skinned.Update(&world);
    skinned.DrawWithEffect(effect);
    skinned.Update(&world);
    skinned.DrawWithEffect(effect);
    // Half the white texture, half the blue frame, over the quad as the bone
    // stretched it.
    const auto pixels = ReadBackBuffer();
    EXPECT_TRUE(ColourNear(At(pixels, 25, 25), 0xFF8080FFu, 3));
    EXPECT_TRUE(ColourNear(At(pixels, 60, 25), 0xFF8080FFu, 3));
    EXPECT_EQ(At(pixels, 75, 25), kBlack);
    // The effect's parameter and texture stage 1 both let go of the frame texture before the
    // fixture finalises the resource manager.
    effect->SetTexture("BlurFilterTexture", nullptr);
    OXDX_GetDevice()->SetTexture(1, nullptr);
    effect->Release();
}

TEST_F(ModelTest, APartWithMoreThanFourBonesKeepsItsFirstFourWithAWarning)
{
    mData.bones = {Bone("a", "", 0, 0, 0), Bone("b", "a", 0, 0, 0)};
    ModelData::Mesh mesh = Quad("crowd", 0, 0, 8, 8);
    // Five slots that name just two different bones: the limit counts entries in this list, not
    // distinct bones.
    mesh.boneNames = {"a", "b", "a", "b", "a"};
    mesh.triangles.resize(1);
    // Three corners x five bones = 15 weights.
    mesh.triangles[0].weights.assign(15, 0.2f);
    mData.meshes.push_back(mesh);
    ID3DXEffect* effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    Model model(&mData, effect);
    EXPECT_NE(Log().find("ウェイトの関連付けは一頂点骨4つまで[crowd:0番目のポリゴン 割り当てられてる骨:a,b,a,b,a)]"),
              std::string::npos)
        << Log();
    // Vertex of an effect-skinned part: 12 + 16 + 4 + 12 + 8 = 52 bytes, with no colour. The
    // assertion below guards against padding, which would shift the fields read from the raw
    // buffer.
    struct SkinVertex {
        float x, y, z;
        float weight[4];
        u8 bone[4];
        float nx, ny, nz, u, v;
    };
    static_assert(sizeof(SkinVertex) == 52);
    Model::MeshPart* part = model.GetPart(0);
    void* data = nullptr;
    ASSERT_EQ(part->vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* v = static_cast<const SkinVertex*>(data);
    // The kept weights are not scaled up to make 1 again; that would give 0.25 here.
    EXPECT_EQ(v[0].weight[3], 0.2f);
    // The index is the slot in the part's own bone list. Slot 3 names "b", which is bone 1 of the
    // skeleton, so a skeleton index would read 1.
    EXPECT_EQ(v[0].bone[3], 3);
    EXPECT_EQ(v[0].ny, 1.0f);
    part->vertexBuffer->Unlock();
    effect->Release();
}

// Through the renderer: the primitive batcher's model entry draws the model
// with the renderer's first camera.
class ModelRendererTest : public lvtest::RendererTest {};

TEST_F(ModelRendererTest, TheBatcherDrawsTheModelThroughTheRenderersCamera)
{
    ASSERT_NE(Make(), nullptr);
    // The primitive queue is global, so entries left by an earlier test are dropped first.
    OXPRIM_Clear();
    ModelData data;
    ModelData::Mesh mesh;
    mesh.name = "plate_nofog";
    // World units here and not pixels, as the renderer's camera does the projection.
    mesh.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Counter-clockwise as the camera sees them: the model culls clockwise
    // faces.
    ModelData::Triangle t;
    for (const auto& corners : {std::array<u32, 3>{0, 1, 2}, std::array<u32, 3>{0, 2, 3}}) {
        std::memcpy(t.position, corners.data(), sizeof(t.position));
        mesh.triangles.push_back(t);
    }
    data.meshes.push_back(mesh);
    data.textureNames = {"white.png"};
    data.materials = {ModelData::Material{0}};
    data.meshes[0].materials = {0};
    ResourceManager::Initialize();
    const imagefiles::Bytes png = imagefiles::MakePng(1, 1, {kWhite});
    auto* texture = new TextureResource;
    ASSERT_TRUE(texture->Create("white.png", png.data(), static_cast<u32>(png.size())));
    ASSERT_TRUE(ResourceManager::RegistResource(texture));
    OXLIGHT_SetDiffuse(0, 0xFFFFFFFF);
    OXLIGHT_Set(0);
    ID3DXEffect* effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    Model model(&data, effect);
    // Two nulls give the parts the texture of their first material and look it up at once, so
    // ResolveTextures is not needed.
    model.SetNodeTexture(nullptr, nullptr);
    const D3DXMATRIX world = Translation(0.5f, 0, 0);
    model.Update(&world);
    // This just queues the model; it is drawn inside Frame. The model and the effect have to stay
    // alive until then.
    ASSERT_TRUE(OXPRIM_Model(0, 0, &model));
    mRenderer->setClearColor(0xFF000000);
    Frame();
    const auto pixels = ReadBackBuffer();
    D3DXVECTOR3 inside;
    D3DXVECTOR3 outside;
    const D3DXVECTOR3 centre(0.5f, 0.0f, 0.0f);
    // The plate spans -1 to 1 and is moved by 0.5, so it covers -0.5 to 1.5. The point at -0.75
    // would lie on an unmoved plate, and black there shows that the world matrix was applied.
    const D3DXVECTOR3 beyond(-0.75f, 0.0f, 0.0f);
    // Sample points are projected with the same camera, so the test does not depend on its
    // position or on the size of the back buffer.
    OXCAM_Project(&inside, &centre, mRenderer->getCamera(0));
    OXCAM_Project(&outside, &beyond, mRenderer->getCamera(0));
    EXPECT_EQ(At(pixels, static_cast<UINT>(inside.x), static_cast<UINT>(inside.y)), kWhite);
    EXPECT_EQ(At(pixels, static_cast<UINT>(outside.x), static_cast<UINT>(outside.y)), kBlack);
    // The entry leaves the world transform as the identity.
    D3DXMATRIX after;
    OXDX_GetDevice()->GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(after, Identity());
    // The renderer's lists and the queue are emptied while the model they refer to still exists.
    mRenderer->resetDrawLists(false);
    OXPRIM_Clear();
    effect->Release();
    ResourceManager::Finalize();
}

TEST_F(ModelRendererTest, TheMotionBlurEntryMixesInTheFrameBehindTheModelAlongItsMotion)
{
    LoadGlowEffect("motion_blur.cfx");
    ASSERT_NE(Make(), nullptr);
    mRenderer->setClearColor(0xFF000000);
    const auto* shader = ResourceManager::GetResource<Orb::IO::Resource::ShaderResource>(
        "motion_blur.cfx", Orb::IO::Resource::TYPE_SHADER);
    ASSERT_NE(shader, nullptr);
    ModelData data;
    ModelData::Mesh mesh;
    mesh.name = "plate_nofog";
    mesh.positions = {{-0.25f, -1, 0}, {0.25f, -1, 0}, {0.25f, 1, 0}, {-0.25f, 1, 0}};
    mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corners : {std::array<u32, 3>{0, 1, 2}, std::array<u32, 3>{0, 2, 3}}) {
        ModelData::Triangle t;
        std::memcpy(t.position, corners.data(), sizeof(t.position));
        t.hasTexCoordIndex = true;
        std::memcpy(t.texCoordIndex, corners.data(), sizeof(t.texCoordIndex));
        mesh.triangles.push_back(t);
    }
    mesh.materials = {0};
    data.meshes.push_back(mesh);
    data.textureNames = {"white.png"};
    data.materials = {ModelData::Material{0}};
    const imagefiles::Bytes png = imagefiles::MakePng(1, 1, {kWhite});
    auto* texture = new TextureResource;
    ASSERT_TRUE(texture->Create("white.png", png.data(), static_cast<u32>(png.size())));
    ASSERT_TRUE(ResourceManager::RegistResource(texture));
    // Made without an effect: the blur entry brings its own shader, found by the name under which
    // it was loaded above.
    Model model(&data, nullptr);
    model.SetNodeTexture(nullptr, nullptr);
    // The draw function is called directly with a record that has just the model filled in, so
    // neither the queue nor a whole frame is involved.
    _OXPRIM_T record{};
    record.model.model = &model;

    _OXCAM_T* camera = mRenderer->getCamera(0);
    D3DXVECTOR3 here;
    D3DXVECTOR3 before;
    const D3DXVECTOR3 centre(0.5f, 0.0f, 0.0f);
    const D3DXVECTOR3 earlier(0.0f, 0.0f, 0.0f);
    OXCAM_Project(&here, &centre, camera);
    OXCAM_Project(&before, &earlier, camera);
    // Half a world unit in pixels. It has to be more than a few pixels, or the trail could not be
    // told from the model's own place.
    const float travel = here.x - before.x;
    ASSERT_GT(travel, 4.0f);
    // The last frame: blue, with red from the left edge to well behind the
    // model's way.
    IDirect3DSurface9* frame = nullptr;
    ASSERT_EQ(mRenderer->getFrameTexture()->texture->GetSurfaceLevel(0, &frame), D3D_OK);
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->ColorFill(frame, nullptr, kBlue);
    // If the model is at x = 200 and travel is 40, red ends at 140. The place the step starts
    // from, 160, is still blue, so red can appear in the result only if the trail reaches further
    // back than the step itself.
    const RECT band = {0, 0, static_cast<LONG>(here.x - 1.5f * travel), 240};
    device->ColorFill(frame, &band, kRed);
    frame->Release();

    struct Step {
        const char* what;
        D3DXVECTOR3 from;
        bool red;
    };
    // Standing still the trail is the frame right behind (blue); after a
    // step right it reaches back into the red.
    const Step steps[] = {{"still", centre, false}, {"moving", earlier, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const D3DXMATRIX from = Translation(step.from.x, step.from.y, step.from.z);
        const D3DXMATRIX to = Translation(centre.x, centre.y, centre.z);
        model.Update(&from);
        OXCAM_Apply(camera);
        OXPRIM_ModelBlurDraw(&record); // the position the trail starts from
        model.Update(&to);
        OXCAM_Apply(camera);
        // Removes the picture and the depth of the first draw, which served just to record a
        // position.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
        OXPRIM_ModelBlurDraw(&record);
        const auto pixels = ReadBackBuffer();
        const Pixel pixel = At(pixels, static_cast<UINT>(here.x), static_cast<UINT>(here.y));
        if (step.red) {
            // White makes up half of the pixel and adds 0x80 to each channel. A blue frame then
            // gives red 0x80 and blue 0xFF, a red frame the reverse. 0xC0 lies midway, so both
            // checks together mean that red outweighs blue.
            EXPECT_GT((pixel >> 16) & 0xFF, 0xC0u) << std::hex << pixel;
            EXPECT_LT(pixel & 0xFF, 0xC0u) << std::hex << pixel;
        } else {
            EXPECT_TRUE(ColourNear(pixel, 0xFF8080FF, 3));
        }
        // Two travels to the right is one world unit, well past the plate's half width of 0.25.
        // Nothing is drawn ahead of the motion.
        EXPECT_EQ(At(pixels, static_cast<UINT>(here.x + 2.0f * travel), static_cast<UINT>(here.y)), kBlack);
    }
    float scale = 0.0f;
    EXPECT_EQ(shader->GetEffect()->GetFloat("blurScale", &scale), D3D_OK);
    EXPECT_EQ(scale, 10.0f);
    D3DXMATRIX after;
    device->GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(after, Identity());
}

TEST_F(ModelRendererTest, TheBoneDisplayQueuesAMarkForEveryBone)
{
    ASSERT_NE(Make(), nullptr);
    OXPRIM_Clear();
    ModelData data;
    // A chain of three bones without any mesh, as the marks come from the skeleton alone.
    data.bones = {Bone("root", "", 0, 0, 0), Bone("arm", "root", 1, 0, 0), Bone("hand", "arm", 1, 0, 0)};
    Model model(&data, nullptr);
    model.SelectBone("arm");
    model.SetBoneDisplay(true);
    const D3DXMATRIX world = Identity();
    // Update queues the marks, so the display is switched on before it. They stay in the queue
    // until it is cleared.
    model.Update(&world);
    // A circle per bone; a line to the parent and three axis lines for each
    // bone with a parent.
    EXPECT_EQ(OXPRIM_GetCount(), 3u + 2u * 4u);
    model.SetBoneDisplay(false);
    model.Update(&world);
    // Still 3 + 8 = 11: with the display off, Update adds nothing, and it does not remove the
    // marks already queued.
    EXPECT_EQ(OXPRIM_GetCount(), 11u);
    mRenderer->resetDrawLists(false);
    OXPRIM_Clear();
}

} // namespace
