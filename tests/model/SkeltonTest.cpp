// The skeleton: kinds from the standard table, the rest pose, updates of
// changed bones down the hierarchy, lookups by name, and data whose
// parents come late or loop.
#include "Debug/OrbLogger.h"
#include "Graphics/Model/OrbModelData.h"
#include "Graphics/Model/OrbSkelton.h"
#include "TestSupport.h"
#include "Utility/OrbVectorMath.h"

#include <cmath>
#include <cstring>

namespace {

using Orb::ModelData;
using Orb::Skelton;

// An empty parent makes a root. Elements 12 to 14 are the translation, so x, y and z are an offset
// from the parent and not a place in the world. A kind of 0 leaves the choice to the standard
// table; another value is kept as given.
ModelData::Bone Record(const char* name, const char* parent, float x, float y, float z, s32 kind = 0)
{
    ModelData::Bone bone;
    bone.name = name;
    bone.parent = parent;
    bone.kind = kind;
    bone.matrix[12] = x;
    bone.matrix[13] = y;
    bone.matrix[14] = z;
    return bone;
}

// Vectors are rows here, with the offset in the fourth row, so products read from child to parent:
// local * parent world.
D3DXMATRIX Translation(float x, float y, float z)
{
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

::testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected)
{
    // Element i is row i / 4, column i % 4: element 13 is m[3][1], the y offset. The first
    // difference above the tolerance ends the check and is the one reported.
    for (int i = 0; i < 16; ++i) {
        if (std::abs(actual.m[i / 4][i % 4] - expected.m[i / 4][i % 4]) > 1e-5f) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "element " << i << ": " << actual.m[i / 4][i % 4] << " is not " << expected.m[i / 4][i % 4];
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

class SkeltonTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        // The base goes first because it sets the user folder that the log is written to; the
        // tests read their warnings back through Log().
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        // hip at (0, 1, 0); waist 1 above it; head 1 above the waist.
        mData.bones = {Record("hip", "", 0, 1, 0), Record("waist", "hip", 0, 1, 0), Record("head", "waist", 0, 1, 0)};
    }

    // Tests change this before they build a Skelton, which takes its address; as a fixture member
    // it outlives the skeleton local to the test.
    ModelData mData;
};

TEST_F(SkeltonTest, KindsComeFromTheRecordOrTheStandardTable)
{
    mData.bones = {Record("Y", "", 0, 0, 0), Record("L_hand", "Y", 0, 0, 0), Record("tail", "Y", 0, 0, 0),
                   Record("R_toe", "Y", 0, 0, 0, 7)};
    Skelton skeleton(&mData);
    EXPECT_EQ(skeleton.FindBone("Y")->mKind, 1);
    EXPECT_EQ(skeleton.FindBone("L_hand")->mKind, 2);
    EXPECT_EQ(skeleton.FindBone("tail")->mKind, 1);
    EXPECT_EQ(skeleton.FindBone("R_toe")->mKind, 7);
}

TEST_F(SkeltonTest, TheRestPoseChainsTheLocalMatricesWithIdentitySkins)
{
    Skelton skeleton(&mData);
    ASSERT_EQ(skeleton.GetBoneCount(), 3u);
    // Three offsets of 1 add up along hip, waist and head: 1 + 1 + 1 = 3.
    EXPECT_TRUE(MatrixNear(skeleton.FindBone("head")->mWorld, Translation(0, 3, 0)));
    EXPECT_EQ(skeleton.FindBone("head")->mpParent, skeleton.FindBone("waist"));
    ASSERT_EQ(skeleton.FindBone("hip")->mChildren.size(), 1u);
    for (u32 i = 0; i < skeleton.GetBoneCount(); ++i) {
        // Skin is inverse(rest) × now, and before any change the two are equal, which leaves the
        // identity.
        EXPECT_TRUE(MatrixNear(skeleton.GetBone(static_cast<u8>(i))->mSkin, Translation(0, 0, 0))) << i;
    }
}

TEST_F(SkeltonTest, ARotationTurnsTheBoneAndEverythingBelowIt)
{
    Skelton skeleton(&mData);
    Skelton::Bone* waist = skeleton.FindBone("waist");
    // Angles are in degrees, x axis first: 90 here matches the 1.5707963 radians given to
    // D3DXMatrixRotationX below.
    const float pitch[3] = {90.0f, 0.0f, 0.0f};
    waist->SetRotation(pitch);
    // Null singles out no bone: the changed waist is found, and the head follows although nothing
    // was set on it.
    skeleton.UpdateBone(nullptr);

    D3DXMATRIX turn;
    D3DXMatrixRotationX(&turn, 1.5707963f);
    // From left to right: the waist's own offset, the turn, then the hip's world matrix. The
    // offset (0, 1, 0) turns to (0, 0, 1), and the hip adds (0, 1, 0).
    const D3DXMATRIX waistWorld = Translation(0, 1, 0) * turn * Translation(0, 1, 0);
    EXPECT_TRUE(MatrixNear(waist->mWorld, waistWorld));
    EXPECT_TRUE(MatrixNear(skeleton.FindBone("head")->mWorld, Translation(0, 1, 0) * waistWorld));
    // The pose turns the waist's own offset too: the waist moves to
    // (0, 1, 1) and the head, one further along its turned axis, to (0, 1, 2).
    EXPECT_NEAR(waist->mWorld._43, 1.0f, 1e-5f);
    EXPECT_NEAR(skeleton.FindBone("head")->mWorld._42, 1.0f, 1e-5f);
    EXPECT_NEAR(skeleton.FindBone("head")->mWorld._43, 2.0f, 1e-5f);
    // Skin = inverse(rest) × now: the rest pose moved onto the new one.
    EXPECT_TRUE(MatrixNear(Translation(0, 2, 0) * waist->mSkin, waistWorld));
    // The hip is above the changed bone, so it keeps its rest pose.
    EXPECT_TRUE(MatrixNear(skeleton.FindBone("hip")->mSkin, Translation(0, 0, 0)));
}

TEST_F(SkeltonTest, ScaleAndPositionChangesAsTheyAccumulate)
{
    Skelton skeleton(&mData);
    Skelton::Bone* hip = skeleton.FindBone("hip");
    const float two[3] = {2.0f, 2.0f, 2.0f};
    hip->SetScale(two);
    skeleton.UpdateBone(hip);
    hip->SetScale(two);
    skeleton.UpdateBone(hip);
    // The scale goes into the local matrix in place: twice is four times.
    EXPECT_EQ(hip->mLocal._11, 4.0f);
    EXPECT_EQ(hip->mLocal._22, 4.0f);
    // The scale multiplies from the left, so the offset row stays at 1 while the axes grow.
    EXPECT_EQ(hip->mLocal._42, 1.0f);
    // Once a scale was set, every rotation change multiplies it in again.
    const float none[3] = {0.0f, 0.0f, 0.0f};
    hip->SetRotation(none);
    skeleton.UpdateBone(hip);
    // The zero rotation adds no turn, but the stored scale of 2 goes in again: 4 * 2 = 8.
    EXPECT_EQ(hip->mLocal._33, 8.0f);

    const float place[3] = {5.0f, 0.0f, 0.0f};
    hip->SetPosition(place);
    skeleton.UpdateBone(hip);
    // The hip has no parent, so its world offset is its local one; the accumulated scale does not
    // stretch the 5.
    EXPECT_EQ(hip->mWorld._41, 5.0f);
    EXPECT_EQ(hip->GetPosition()[0], 5.0f);
    // A rotation change alone clears the position from the pose.
    hip->SetRotation(none);
    skeleton.UpdateBone(hip);
    EXPECT_EQ(hip->mWorld._41, 0.0f);
    // A reset puts the data's pose back.
    skeleton.ResetHierarchy();
    // No UpdateBone call is needed here: the reset computes the world matrices itself, drops the
    // accumulated scale and leaves no change pending.
    EXPECT_TRUE(MatrixNear(hip->mWorld, Translation(0, 1, 0)));
    EXPECT_EQ(hip->mDirty, 0u);
}

TEST_F(SkeltonTest, LookupsByNameTakeTheFirstBoneOrNothing)
{
    mData.bones.push_back(Record("waist", "hip", 0, 9, 0));
    Skelton skeleton(&mData);
    EXPECT_EQ(skeleton.GetBoneIndex("waist"), 1);
    EXPECT_EQ(skeleton.FindBone("waist"), skeleton.GetBone(1));
    // An unknown name gives 0, which is also the hip's index; only FindBone's null tells the two
    // apart.
    EXPECT_EQ(skeleton.GetBoneIndex("tail"), 0);
    EXPECT_EQ(skeleton.FindBone("tail"), nullptr);
    // Names are compared with case.
    EXPECT_EQ(skeleton.FindBone("Hip"), nullptr);
}

TEST_F(SkeltonTest, ParentsListedAfterTheirChildrenStillHoldThem)
{
    mData.bones = {Record("root", "", 0, 1, 0), Record("hand", "arm", 1, 0, 0), Record("arm", "root", 1, 0, 0)};
    Skelton skeleton(&mData);
    EXPECT_EQ(skeleton.FindBone("hand")->mpParent, skeleton.FindBone("arm"));
    // The hand comes before its arm in the data, yet gets the full chain: x is 1 + 1 = 2, and y is
    // the root's 1.
    EXPECT_TRUE(MatrixNear(skeleton.FindBone("hand")->mWorld, Translation(2, 1, 0)));
}

TEST_F(SkeltonTest, ALoopOfParentsIsCutWithAWarning)
{
    mData.bones = {Record("root", "", 0, 0, 0), Record("a", "b", 0, 0, 0), Record("b", "a", 0, 0, 0),
                   Record("self", "self", 0, 0, 0)};
    Skelton skeleton(&mData);
    EXPECT_EQ(skeleton.FindBone("a")->mpParent, skeleton.FindBone("b"));
    // The link from a to b is made first, so b's link back to a is the one that would close the
    // loop. It is dropped, and b becomes a top bone with a below it.
    EXPECT_EQ(skeleton.FindBone("b")->mpParent, nullptr);
    EXPECT_EQ(skeleton.FindBone("self")->mpParent, nullptr);
    // Walking down from b has to end at a; with the loop still closed it would come round to b
    // again.
    skeleton.UpdateBone(skeleton.FindBone("b"));
    // The warning names the dropped link as child -> parent.
    EXPECT_NE(Log().find("親子関係がループしています[b -> a]"), std::string::npos) << Log();
    EXPECT_NE(Log().find("親子関係がループしています[self -> self]"), std::string::npos) << Log();
}

TEST_F(SkeltonTest, DataWithoutBonesLeavesAnEmptySkeletonWithAWarning)
{
    mData.bones.clear();
    Skelton skeleton(&mData);
    // Updating everything must also work when there is no bone to start from.
    skeleton.UpdateBone(nullptr);
    EXPECT_EQ(skeleton.GetBoneCount(), 0u);
    EXPECT_EQ(skeleton.FindBone("hip"), nullptr);
    EXPECT_NE(Log().find("Skelton::ResetHierarchy 骨がないモデル"), std::string::npos) << Log();
}

} // namespace
