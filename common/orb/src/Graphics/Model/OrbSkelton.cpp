/*
 * Turns a list of bone records into a linked hierarchy and keeps each bone's model-space and
 * skinning matrices. The constructor creates the bones, links them by name and resets them, which
 * fixes the rest pose that skinning is measured against. After that, setters on a bone store
 * values and mark dirty bits, and nothing moves until UpdateBone folds them into the matrices and
 * passes the result down to the children. Name lookups are linear, exact searches in record order.
 */
#include "Graphics/Model/OrbSkelton.h"

#include "Debug/OrbLogger.h"
#include "Graphics/Model/OrbModelData.h"
#include "Utility/OrbVectorMath.h"

#include <new>

namespace Orb {

namespace {

// Kind 1 for the trunk and head, 2 for the limbs.
const Skelton::StandardBone s_StandardBones[] = {
    {1, "Y"},        {1, "X"},        {1, "Z"},        {1, "hip"},      {1, "waist"},    {1, "breast"},
    {1, "neck"},     {1, "head"},     {2, "L_collar"}, {2, "L_harm"},   {2, "L_harmEX"}, {2, "L_larm"},
    {2, "L_hand"},   {2, "R_collar"}, {2, "R_harm"},   {2, "R_harmEX"}, {2, "R_larm"},   {2, "R_hand"},
    {2, "L_hleg"},   {2, "L_lleg"},   {2, "L_foot"},   {2, "R_hleg"},   {2, "R_lleg"},   {2, "R_foot"},
    {2, "L_kata"},   {2, "R_kata"},   {2, "L_siri"},   {2, "R_siri"},   {2, "L_toe"},    {2, "R_toe"},
};

// Rows 0, 1 and 2 of m times scale x, y and z.
void ScaleRows(D3DXMATRIX* m, const f32 scale[3])
{
    // Row 3, the translation, is left alone, so scaling stretches along the bone's own axes
    // without moving its origin.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            m->m[row][column] *= scale[row];
        }
    }
}

bool IsAncestorOrSelf(const Skelton::Bone* candidate, const Skelton::Bone* bone)
{
    // Walks upward from candidate, so true means that bone is candidate or lies above it. With B
    // already under A, linking A under B starts at B, reaches A and is refused. The walk ends
    // because refused links keep the chains free of loops.
    for (const Skelton::Bone* at = candidate; at; at = at->mpParent) {
        if (at == bone) {
            return true;
        }
    }
    return false;
}

} // namespace

void* Skelton::Bone::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    // A new expression does not check the result of a throwing operator new, so returning null
    // would construct the bone at address zero.
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void Skelton::Bone::operator delete(void* p)
{
    // The area has to match the one operator new allocated from.
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

void Skelton::Bone::SetPosition(const f32 v[3])
{
    mPosition[0] = v[0];
    mPosition[1] = v[1];
    mPosition[2] = v[2];
    mDirty |= DIRTY_POSITION;
}

void Skelton::Bone::SetRotation(const f32 v[3])
{
    mRotation[0] = v[0];
    mRotation[1] = v[1];
    mRotation[2] = v[2];
    mDirty |= DIRTY_ROTATION;
}

void Skelton::Bone::SetScale(const f32 v[3])
{
    mScale[0] = v[0];
    mScale[1] = v[1];
    mScale[2] = v[2];
    // SCALE_SET outlives the update that clears DIRTY_SCALE; only ResetHierarchy removes it.
    mDirty |= DIRTY_SCALE | SCALE_SET;
}

Skelton::Skelton(const ModelData* data)
    : mpData(data)
{
    const auto& records = data->bones;
    mBones.reserve(records.size());
    for (const ModelData::Bone& record : records) {
        Bone* bone = new Bone;
        bone->mName = record.name;
        MTX_Identity(&bone->mPose);
        MTX_Identity(&bone->mInitWorld);
        MTX_Identity(&bone->mWorld);
        MTX_Identity(&bone->mSkin);
        MTX_Load(&bone->mInitLocal, record.matrix);
        bone->mLocal = bone->mInitLocal;
        // GetStandardKind looks the bone up by mName, so the name must be assigned before this.
        bone->mKind = record.kind != 0 ? record.kind : GetStandardKind(bone);
        mBones.push_back(bone);
    }
    // Parents are linked once every bone exists, so data that lists a child
    // before its parent still builds the hierarchy it describes.
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].parent.empty()) {
            continue;
        }
        // Bones and records share indices, so a match at j names mBones[j]. The first record of a
        // duplicated name becomes the parent; an unknown name leaves the bone without one.
        for (size_t j = 0; j < records.size(); ++j) {
            if (records[j].name != records[i].parent) {
                continue;
            }
            Bone* bone = mBones[i];
            Bone* parent = mBones[j];
            if (IsAncestorOrSelf(parent, bone)) {
                // Updates walk down from the root and would never end.
                Logger::Warning("Skelton::Skelton: 親子関係がループしています[%s -> %s]", bone->mName.c_str(),
                                parent->mName.c_str());
            } else {
                bone->mpParent = parent;
                parent->mChildren.push_back(bone);
            }
            break;
        }
    }
    ResetHierarchy();
}

Skelton::~Skelton()
{
    // mBones owns the bones; the parent and child pointers are only links, so no recursion is
    // needed.
    for (Bone* bone : mBones) {
        delete bone;
    }
}

void Skelton::ResetHierarchy()
{
    if (mBones.empty()) {
        Logger::Warning("Skelton::ResetHierarchy 骨がないモデル");
        return;
    }
    for (Bone* bone : mBones) {
        // Changes set but not yet updated are dropped here, while the getters keep returning the
        // last values given.
        bone->mDirty = 0;
        bone->mLocal = bone->mInitLocal;
        MTX_Identity(&bone->mPose);
    }
    UpdateBone(nullptr);
    // The update above measured the skins against the previous rest pose;
    // against the new one they are the identity.
    for (Bone* bone : mBones) {
        bone->mInitWorld = bone->mWorld;
        MTX_Identity(&bone->mSkin);
    }
}

void Skelton::UpdateBone(Bone* bone)
{
    if (!bone) {
        if (mBones.empty()) {
            return;
        }
        bone = mBones[0];
    }
    if (bone->mDirty & Bone::DIRTY_ROTATION) {
        bone->mDirty &= ~Bone::DIRTY_ROTATION;
        const D3DXVECTOR3 degrees(bone->mRotation);
        MTX_RotationYawPitchRollDeg(&bone->mPose, &degrees);
        if (bone->mDirty & Bone::SCALE_SET) {
            ScaleRows(&bone->mLocal, bone->mScale);
        }
    }
    if (bone->mDirty & Bone::DIRTY_SCALE) {
        bone->mDirty &= ~Bone::DIRTY_SCALE;
        ScaleRows(&bone->mLocal, bone->mScale);
    }
    if (bone->mDirty & Bone::DIRTY_POSITION) {
        bone->mDirty &= ~Bone::DIRTY_POSITION;
        bone->mPose._41 = bone->mPosition[0];
        bone->mPose._42 = bone->mPosition[1];
        bone->mPose._43 = bone->mPosition[2];
    }
    // Own matrices come first, then the parent's. With a rest translation of (0,10,0), a pose of
    // (0,2,0) and no parent, mWorld holds (0,12,0) and mSkin moves vertices by (0,2,0). A parent's
    // mWorld is used as stored, so its pending changes must be updated before starting at a child.
    MTX_Multiply(&bone->mWorld, &bone->mLocal, &bone->mPose);
    if (bone->mpParent) {
        MTX_Multiply(&bone->mWorld, &bone->mWorld, &bone->mpParent->mWorld);
    }
    // A degenerate rest pose has no inverse; it then counts as the identity.
    D3DXMATRIX inverse;
    if (!MTX_Inverse(&inverse, &bone->mInitWorld)) {
        MTX_Identity(&inverse);
    }
    MTX_Multiply(&bone->mSkin, &inverse, &bone->mWorld);
    // Children read this bone's mWorld, so it must be final before the descent.
    for (Bone* child : bone->mChildren) {
        UpdateBone(child);
    }
}

Skelton::Bone* Skelton::FindBone(const char* name)
{
    for (Bone* bone : mBones) {
        if (bone->mName == name) {
            return bone;
        }
    }
    return nullptr;
}

u8 Skelton::GetBoneIndex(const char* name)
{
    for (size_t i = 0; i < mBones.size(); ++i) {
        if (mBones[i]->mName == name) {
            return static_cast<u8>(i);
        }
    }
    return 0;
}

Skelton::Bone* Skelton::GetBone(u8 index)
{
    // An index from GetBoneIndex passes whenever the skeleton has a bone; with none, even its
    // fallback 0 is out of range.
    ORB_ASSERT(index < mBones.size());
    return mBones[index];
}

s32 Skelton::GetStandardKind(const Bone* bone)
{
    // For example, "L_hand" gives 2 and "head" gives 1; case matters.
    for (const StandardBone& standard : s_StandardBones) {
        if (standard.name == bone->mName) {
            return standard.kind;
        }
    }
    return 1;
}

} // namespace Orb
