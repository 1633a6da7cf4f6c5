// D3DX skin information: bone influences and the CPU blend of positions
// and normals.
#include "fvf.h"
#include "port/d3dxmesh.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Blends skinned vertices on the CPU. SetBoneInfluence stores, for each bone, the vertices it
// moves and their weights; UpdateSkinnedMesh then runs through the bones, adds each weighted
// transform into per-vertex sums, and writes the sums out once all bones are done. The vertex
// layout decoded when the object is created gives the stride and the place of the normal for both
// source and destination buffers. The sums live in members, so an update overwrites those of the
// one before.
struct Vec3 {
    float x, y, z;
};

// Copies bytes rather than casting the pointer, since a raw vertex buffer promises neither
// alignment nor a Vec3 object at that address.
Vec3 Load(const unsigned char* at)
{
    Vec3 v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

void Store(unsigned char* at, const Vec3& v)
{
    std::memcpy(at, &v, sizeof(v));
}

class SkinInfo final : public ID3DXSkinInfo {
public:
    SkinInfo(DWORD numVertices, const d3dx::FvfLayout& layout, DWORD numBones)
        : mVertices(numVertices)
        , mLayout(layout)
        , mBones(numBones)
    {
    }

    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        const long refs = --mRefs;
        if (refs == 0) {
            delete this;
        }
        return static_cast<ULONG>(refs);
    }

    // Replaces the bone's earlier influences rather than adding to them; a count of zero clears
    // the bone, and the arrays may then be null.
    HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const float* weights) override
    {
        if (bone >= mBones.size() || (numInfluences > 0 && (!vertices || !weights))) {
            return D3DERR_INVALIDCALL;
        }
        // All indices are checked before anything is stored, so a refused call leaves the bone as
        // it was and UpdateSkinnedMesh can index its sums unchecked.
        for (DWORD i = 0; i < numInfluences; ++i) {
            if (vertices[i] >= mVertices) {
                return D3DERR_INVALIDCALL;
            }
        }
        mBones[bone].vertices.assign(vertices, vertices + numInfluences);
        mBones[bone].weights.assign(weights, weights + numInfluences);
        return D3D_OK;
    }

    DWORD GetNumBones() override { return static_cast<DWORD>(mBones.size()); }

    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                              LPCVOID source, void* destination) override;

private:
    ~SkinInfo() override = default;

    struct Bone {
        std::vector<DWORD> vertices;
        std::vector<float> weights;
    };

    std::atomic<long> mRefs{1};
    DWORD mVertices;
    d3dx::FvfLayout mLayout;
    std::vector<Bone> mBones;
    // Per vertex during an update: whether any bone reached it, and the
    // sums.
    std::vector<unsigned char> mReached;
    std::vector<Vec3> mPositions;
    std::vector<Vec3> mNormals;
};

HRESULT SkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                                    LPCVOID source, void* destination)
{
    if (!boneTransforms || !source || !destination) {
        return D3DERR_INVALIDCALL;
    }
    const auto* from = static_cast<const unsigned char*>(source);
    auto* to = static_cast<unsigned char*>(destination);
    const size_t stride = mLayout.size;
    const int normal = mLayout.normalOffset;

    // Summed apart from both buffers, so they may be one and the same.
    mReached.assign(mVertices, 0);
    mPositions.assign(mVertices, Vec3{0.0f, 0.0f, 0.0f});
    // Stays empty when the layout has no normal, marked by a negative offset.
    mNormals.assign(normal >= 0 ? mVertices : 0, Vec3{0.0f, 0.0f, 0.0f});
    for (size_t b = 0; b < mBones.size(); ++b) {
        const D3DXMATRIX& m = boneTransforms[b];
        const D3DXMATRIX& n = boneInvTransposeTransforms ? boneInvTransposeTransforms[b] : m;
        const Bone& bone = mBones[b];
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            const DWORD vertex = bone.vertices[i];
            const size_t at = vertex * stride;
            const float w = bone.weights[i];
            const Vec3 p = Load(from + at);
            Vec3& sum = mPositions[vertex];
            // Row vector times matrix, with the translation in the fourth row. Weights are used as
            // given, not normalised: x = 1 under 0.25 of a bone shifting by 4 and 0.75 of an
            // identity bone gives 0.25 * 5 + 0.75 * 1 = 2.
            sum.x += w * (p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41);
            sum.y += w * (p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42);
            sum.z += w * (p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
            if (normal >= 0) {
                const Vec3 v = Load(from + at + normal);
                Vec3& nsum = mNormals[vertex];
                // Normals are directions, so the translation row is left out; the sum is not
                // brought back to unit length.
                nsum.x += w * (v.x * n._11 + v.y * n._21 + v.z * n._31);
                nsum.y += w * (v.x * n._12 + v.y * n._22 + v.z * n._32);
                nsum.z += w * (v.x * n._13 + v.y * n._23 + v.z * n._33);
            }
            mReached[vertex] = 1;
        }
    }
    for (DWORD vertex = 0; vertex < mVertices; ++vertex) {
        const size_t at = vertex * stride;
        if (mReached[vertex]) {
            Store(to + at, mPositions[vertex]);
            if (normal >= 0) {
                // Only position and normal are written; other vertex fields in the destination
                // keep their contents.
                Store(to + at + normal, mNormals[vertex]);
            }
        } else if (to != from) {
            // A vertex no bone moves stays where the source has it.
            std::memcpy(to + at, from + at, 12);
            if (normal >= 0) {
                std::memcpy(to + at + normal, from + at + normal, 12);
            }
        }
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, LPD3DXSKININFO* skinInfo)
{
    if (!skinInfo) {
        return D3DERR_INVALIDCALL;
    }
    *skinInfo = nullptr;
    // The output is already null here, so an fvf that does not decode leaves the caller with no
    // stale pointer.
    const d3dx::FvfLayout layout = d3dx::DecodeFvf(fvf);
    if (!layout.valid) {
        return D3DERR_INVALIDCALL;
    }
    *skinInfo = new SkinInfo(numVertices, layout, numBones);
    return D3D_OK;
}
