// Skin information on the CPU: weighted blends of positions and normals,
// vertices no bone moves, and influences that name vertices out of range.
#include "port/d3dxmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

D3DXMATRIX Translation(float x, float y, float z)
{
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

class SkinInfoTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (mSkin) {
            mSkin->Release();
        }
    }

    ID3DXSkinInfo* mSkin = nullptr;
};

TEST_F(SkinInfoTest, PositionsAndNormalsAreTheWeightedSumsOfTheirBones)
{
    ASSERT_EQ(D3DXCreateSkinInfoFVF(3, kFvf, 2, &mSkin), D3D_OK);
    EXPECT_EQ(mSkin->GetNumBones(), 2u);
    // Vertex 0 half on each bone, vertex 1 on bone 1 only, vertex 2 on none.
    const DWORD bone0[] = {0};
    const float half[] = {0.5f};
    const DWORD bone1[] = {0, 1};
    const float weights1[] = {0.5f, 1.0f};
    ASSERT_EQ(mSkin->SetBoneInfluence(0, 1, bone0, half), D3D_OK);
    ASSERT_EQ(mSkin->SetBoneInfluence(1, 2, bone1, weights1), D3D_OK);

    const std::vector<Vertex> source = {
        {1, 0, 0, 1, 0, 0, 0.25f, 0.75f},
        {0, 1, 0, 0, 1, 0, 0.5f, 0.5f},
        {2, 2, 2, 0, 0, 1, 1.0f, 1.0f},
    };
    std::vector<Vertex> destination(3, Vertex{9, 9, 9, 9, 9, 9, 7, 7});
    D3DXMATRIX bones[2];
    bones[0] = Translation(10, 0, 0);
    // Bone 1: a quarter turn about Z (x becomes y), then up 4.
    D3DXMatrixRotationZ(&bones[1], 1.5707963f);
    bones[1]._42 = 4.0f;
    ASSERT_EQ(mSkin->UpdateSkinnedMesh(bones, nullptr, source.data(), destination.data()), D3D_OK);

    // Vertex 0: (11, 0, 0) / 2 + (0, 5, 0) / 2.
    EXPECT_NEAR(destination[0].x, 5.5f, 1e-5f);
    EXPECT_NEAR(destination[0].y, 2.5f, 1e-5f);
    EXPECT_NEAR(destination[0].z, 0.0f, 1e-5f);
    // The normal moves without the translation and is not renormalised:
    // (1, 0, 0) / 2 + (0, 1, 0) / 2.
    EXPECT_NEAR(destination[0].nx, 0.5f, 1e-5f);
    EXPECT_NEAR(destination[0].ny, 0.5f, 1e-5f);
    EXPECT_NEAR(destination[1].x, -1.0f, 1e-5f);
    EXPECT_NEAR(destination[1].y, 4.0f, 1e-5f);
    EXPECT_NEAR(destination[1].nx, -1.0f, 1e-5f);
    // A vertex no bone moves keeps its source position and normal.
    EXPECT_EQ(destination[2].x, 2.0f);
    EXPECT_EQ(destination[2].nz, 1.0f);
    // Texture coordinates of the destination are not touched.
    EXPECT_EQ(destination[0].u, 7.0f);
    EXPECT_EQ(destination[2].v, 7.0f);

    // Normals go through the inverse transposes when they are given.
    D3DXMATRIX normalBones[2] = {Translation(0, 0, 0), Translation(0, 0, 0)};
    normalBones[1]._22 = 3.0f;
    ASSERT_EQ(mSkin->UpdateSkinnedMesh(bones, normalBones, source.data(), destination.data()), D3D_OK);
    EXPECT_NEAR(destination[1].ny, 3.0f, 1e-5f);
    EXPECT_NEAR(destination[1].y, 4.0f, 1e-5f);
}

TEST_F(SkinInfoTest, TheSourceMayBeTheDestination)
{
    ASSERT_EQ(D3DXCreateSkinInfoFVF(2, kFvf, 2, &mSkin), D3D_OK);
    const DWORD both[] = {0, 1};
    const float halves[] = {0.5f, 0.5f};
    ASSERT_EQ(mSkin->SetBoneInfluence(0, 2, both, halves), D3D_OK);
    ASSERT_EQ(mSkin->SetBoneInfluence(1, 2, both, halves), D3D_OK);
    std::vector<Vertex> vertices = {{1, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0}};
    const D3DXMATRIX bones[2] = {Translation(2, 0, 0), Translation(0, 2, 0)};
    ASSERT_EQ(mSkin->UpdateSkinnedMesh(bones, nullptr, vertices.data(), vertices.data()), D3D_OK);
    EXPECT_NEAR(vertices[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(vertices[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(vertices[1].z, 1.0f, 1e-5f);
    EXPECT_NEAR(vertices[1].ny, 1.0f, 1e-5f);
}

TEST_F(SkinInfoTest, InfluencesOutOfRangeAreRefusedAndChangeNothing)
{
    EXPECT_EQ(D3DXCreateSkinInfoFVF(2, D3DFVF_NORMAL, 1, &mSkin), D3DERR_INVALIDCALL);
    EXPECT_EQ(mSkin, nullptr);
    ASSERT_EQ(D3DXCreateSkinInfoFVF(2, kFvf, 1, &mSkin), D3D_OK);
    const DWORD good[] = {1};
    const DWORD bad[] = {0, 2};
    const float weights[] = {1.0f, 1.0f};
    ASSERT_EQ(mSkin->SetBoneInfluence(0, 1, good, weights), D3D_OK);
    EXPECT_EQ(mSkin->SetBoneInfluence(0, 2, bad, weights), D3DERR_INVALIDCALL);
    EXPECT_EQ(mSkin->SetBoneInfluence(1, 1, good, weights), D3DERR_INVALIDCALL);

    std::vector<Vertex> source = {{1, 1, 1, 0, 0, 1, 0, 0}, {1, 1, 1, 0, 0, 1, 0, 0}};
    std::vector<Vertex> destination(2);
    const D3DXMATRIX bones[1] = {Translation(5, 0, 0)};
    ASSERT_EQ(mSkin->UpdateSkinnedMesh(bones, nullptr, source.data(), destination.data()), D3D_OK);
    // The refused call left bone 0 on vertex 1 only.
    EXPECT_EQ(destination[0].x, 1.0f);
    EXPECT_EQ(destination[1].x, 6.0f);
}

} // namespace
