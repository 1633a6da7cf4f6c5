// 3D objects from KMF files: what the loader builds, the timeline driven by
// frame flag words, the interpolated pose with software skinning, world
// bone matrices and skinned drawing.
#include "KIV/KIV_3DObject.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Texture.h"
#include "MeshFixture.h"

#include <cmath>
#include <vector>

namespace lvtest {
namespace {

constexpr const char* kArm = "data/image/chara/arm/arm.kmf";
constexpr const char* kPanel = "data/image/chara/panel/panel.kmf";

class ObjectTest : public MeshTest {
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        AddFile(kArm, Kmf("arm"));
        AddFile(kPanel, Kmf("panel"));
        AddImage("data/image/chara/arm/skin.png", 0xFF336699);
        AddImage("data/image/chara/panel/skin.png", 0xFF336699);
    }
    void TearDown() override
    {
        KIV_Release3DObject(mObject);
        MeshTest::TearDown();
    }
    // The skinned vertices' positions.
    std::vector<D3DXVECTOR3> Skinned() const
    {
        ID3DXMesh* drawn = mObject->meshes[0]->mesh;
        std::vector<D3DXVECTOR3> positions;
        void* data = nullptr;
        if (FAILED(drawn->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
            ADD_FAILURE() << "no lock";
            return positions;
        }
        const auto* vertices = static_cast<const KMFVERTEX*>(data);
        for (DWORD i = 0; i < drawn->GetNumVertices(); ++i) {
            positions.emplace_back(vertices[i].x, vertices[i].y, vertices[i].z);
        }
        drawn->UnlockVertexBuffer();
        return positions;
    }

    tagKIV3DOBJ* mObject = nullptr;
};

::testing::AssertionResult Near(const D3DXVECTOR3& actual, float x, float y, float z)
{
    if (std::fabs(actual.x - x) > 1e-5f || std::fabs(actual.y - y) > 1e-5f || std::fabs(actual.z - z) > 1e-5f) {
        return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                             << ") is not (" << x << ", " << y << ", " << z << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ObjectTest, TheLoaderBuildsASkinnedObjectAtFrameZeroWithTheFilesMaterialsAndTextures)
{
    mObject = KIV_Load3DObject(kArm);
    ASSERT_NE(mObject, nullptr);
    EXPECT_EQ(mObject->type, KIV_3DOBJ_TYPE_KMF);
    EXPECT_EQ(mObject->meshCount, 1u);
    EXPECT_EQ(mObject->frame, 0u);
    EXPECT_EQ(KIV_Get3DObjectMotion(mObject), 0);
    EXPECT_EQ(mObject->changed, 1);
    EXPECT_EQ(mObject->frameCount, 24u);
    EXPECT_EQ(mObject->frameFlags[17], 0x8002u);
    EXPECT_EQ(mObject->motionStart[3], 20u);
    EXPECT_EQ(mObject->boneMotions[1].rotFrames[1], 8u);
    const tagKIVMESH* mesh = mObject->meshes[0];
    ASSERT_NE(mesh->bindMesh, nullptr);
    ASSERT_NE(mesh->skinInfo, nullptr);
    ASSERT_NE(mesh->mesh, nullptr);
    EXPECT_EQ(mesh->boneCount, 2u);
    EXPECT_EQ(mesh->parent[0], KMF_NONE);
    EXPECT_EQ(mesh->parent[1], 0u);
    EXPECT_EQ(mesh->offsetMtx[1]._41, -1.0f);
    // Materials as the file has them: no ambient or additive rule.
    ASSERT_EQ(mesh->materialCount, 2u);
    EXPECT_EQ(mesh->materials[1].Ambient.a, 0.5f);
    EXPECT_EQ(mesh->materials[1].Ambient.r, 0.0f);
    EXPECT_EQ(mesh->additive[0], 0);
    ASSERT_NE(mesh->textures[0], nullptr);
    EXPECT_EQ(mesh->textures[1], nullptr);
    EXPECT_STREQ(KIV_GetTexSlot(0)->name, "data/image/chara/arm/skin.png");

    EXPECT_EQ(KIV_Load3DObject("data/image/chara/none.kmf"), nullptr);
    EXPECT_EQ(KIV_Get3DObjectMotion(nullptr), -1);
    KIV_Animate3DObject(nullptr);
    KIV_Update3DObject(nullptr);
    KIV_Render3DObject(nullptr);
    KIV_Release3DObject(nullptr);
}

TEST_F(ObjectTest, FrameFlagWordsDriveTheTimeline)
{
    mObject = KIV_Load3DObject(kArm);
    ASSERT_NE(mObject, nullptr);
    KIV_Update3DObject(mObject);
    EXPECT_EQ(mObject->changed, 0);

    // Frame and motion after each step from frame 0 of motion 0: frame 2
    // sets parameter 3 to 5 on arrival, leaving frame 5 starts motion 1 at
    // 8, leaving 12 jumps to 16, and 17 asks for motion 2, which does not
    // exist, so the timeline stays there.
    struct Step {
        u32 frame;
        int motion;
        u8 param3;
    };
    const Step steps[] = {{1, 0, 0},  {2, 0, 5},  {3, 0, 5},  {4, 0, 5},  {5, 0, 5},  {8, 1, 5},
                          {9, 1, 5},  {10, 1, 5}, {11, 1, 5}, {12, 1, 5}, {16, 1, 5}, {17, 1, 5},
                          {17, 1, 5}, {17, 1, 5}};
    for (const Step& s : steps) {
        KIV_Animate3DObject(mObject);
        EXPECT_EQ(mObject->frame, s.frame);
        EXPECT_EQ(KIV_Get3DObjectMotion(mObject), s.motion) << "at frame " << s.frame;
        EXPECT_EQ(KIV_Get3DObjectParam(mObject, 3), s.param3) << "at frame " << s.frame;
    }
    KIV_Update3DObject(mObject);
    KIV_Animate3DObject(mObject);
    EXPECT_EQ(mObject->changed, 0) << "a timeline that stays put changes nothing";

    // A motion that does not exist leaves motion, frame and changed flag.
    KIV_Set3DObjectMotion(mObject, 2);
    EXPECT_EQ(mObject->frame, 17u);
    EXPECT_EQ(KIV_Get3DObjectMotion(mObject), 1);
    EXPECT_EQ(mObject->changed, 0);

    // Motion 3 runs to the last frame, whose plain flag goes back to 0.
    KIV_Set3DObjectMotion(mObject, 3);
    EXPECT_EQ(mObject->frame, 20u);
    EXPECT_EQ(mObject->changed, 1);
    for (u32 expected : {21u, 22u, 23u, 0u, 1u}) {
        KIV_Animate3DObject(mObject);
        EXPECT_EQ(mObject->frame, expected);
    }
    KIV_Set3DObjectParam(mObject, 9, 77);
    EXPECT_EQ(KIV_Get3DObjectParam(mObject, 9), 77);
    KIV_Set3DObjectParam(mObject, 10, 1);
    EXPECT_EQ(KIV_Get3DObjectParam(mObject, 10), 0);
}

TEST_F(ObjectTest, SoftwareSkinningFollowsTheInterpolatedKeys)
{
    mObject = KIV_Load3DObject(kArm);
    ASSERT_NE(mObject, nullptr);
    // The root stands at its start position (0, 2, 0) (no position key);
    // the child at its single key (1, 0, 0), turned about Z by 90 degrees
    // times frame / 8, past frame 8 too.
    for (u32 frame : {0u, 4u, 8u, 12u}) {
        mObject->frame = frame;
        KIV_Update3DObject(mObject);
        const float angle = 1.5707964f * static_cast<float>(frame) / 8.0f;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const std::vector<D3DXVECTOR3> v = Skinned();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_TRUE(Near(v[0], 0, 2, 0)) << "frame " << frame;
        EXPECT_TRUE(Near(v[1], 1, 2, 0)) << "frame " << frame;
        EXPECT_TRUE(Near(v[2], 1 + c, 2 + s, 0)) << "frame " << frame;
        EXPECT_TRUE(Near(v[3], 1 + c - s, 2 + s + c, 0)) << "frame " << frame;
    }
}

TEST_F(ObjectTest, WorldBoneMatricesCarryPositionAndTurnWithUnitAxes)
{
    mObject = KIV_Load3DObject(kArm);
    ASSERT_NE(mObject, nullptr);
    KIV_Set3DObjectScaleAll(mObject, 2.0f);
    KIV_Set3DObjectPos(mObject, 10.0f, 0.0f, 0.0f);
    mObject->frame = 8;
    KIV_Update3DObject(mObject);
    const D3DXMATRIX& bone = mObject->meshes[0]->worldBoneMtx[1];
    for (int row = 0; row < 3; ++row) {
        const float length = std::sqrt(bone.m[row][0] * bone.m[row][0] + bone.m[row][1] * bone.m[row][1] +
                                       bone.m[row][2] * bone.m[row][2]);
        EXPECT_NEAR(length, 1.0f, 1e-5f) << "row " << row;
    }
    // The child's X axis points up after its quarter turn; it stands at
    // (1, 2, 0) in the model, scaled by 2 and moved by 10 in X.
    EXPECT_NEAR(bone._11, 0.0f, 1e-5f);
    EXPECT_NEAR(bone._12, 1.0f, 1e-5f);
    EXPECT_TRUE(Near(D3DXVECTOR3(bone._41, bone._42, bone._43), 12, 4, 0));

    // Extra angles turn the object in its own frame.
    const D3DXVECTOR3 extra(0.0f, 0.0f, 1.5707964f);
    KIV_Set3DObjectScaleAll(mObject, 1.0f);
    KIV_Update3DObjectRot(mObject, &extra);
    EXPECT_NEAR(mObject->mtx._12, 1.0f, 1e-6f);
    EXPECT_NEAR(mObject->mtx._41, 10.0f, 1e-6f);
}

TEST_F(ObjectTest, SkinnedMaterialsBlendByTheirDiffuseAlpha)
{
    mObject = KIV_Load3DObject(kPanel);
    ASSERT_NE(mObject, nullptr);
    PixelSpace();
    mDevice->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    Begin(0xFF404040);
    KIV_Render3DObject(mObject);
    auto pixels = End();
    EXPECT_EQ(mObject->changed, 0) << "the draw updated the changed object first";
    EXPECT_TRUE(ColourNear(At(pixels, 200, 200), 0xFF336699));
    EXPECT_TRUE(ColourNear(At(pixels, 440, 200), 0xFF209F20)) << "green at half alpha";
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(KIV_CurrentTexture, nullptr) << "the last material has none";
    EXPECT_EQ(mObject->drawnFrame, 0u);

    // Alpha 0 draws with the blend state as it stands (alpha testing off
    // to see it).
    mObject->meshes[0]->materials[1].Diffuse.a = 0.0f;
    mObject->meshes[0]->enable[0] = 0;
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const auto& [blending, expected] : {std::pair{FALSE, 0xFF00FF00u}, std::pair{TRUE, 0xFF404040u}}) {
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, blending);
        Begin(0xFF404040);
        KIV_Render3DObject(mObject);
        pixels = End();
        EXPECT_TRUE(ColourNear(At(pixels, 440, 200), expected)) << "blending " << blending;
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    }
}

} // namespace
} // namespace lvtest
