// The bone hierarchy of a model: per bone a position, rotation and scale
// with dirty bits, updated from the root down into each bone's model-space
// matrix and its skinning matrix.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

#include <cstddef>
#include <string>

namespace Orb {

struct ModelData;

class Skelton {
public:
    class Bone {
    public:
        static constexpr u32 DIRTY_POSITION = 0x1;
        static constexpr u32 DIRTY_ROTATION = 0x2;
        static constexpr u32 DIRTY_SCALE = 0x4;
        // Stays set once a scale was given.
        static constexpr u32 SCALE_SET = 0x8;

        // The setters take effect at the next update that reaches the bone.
        void SetPosition(const f32 v[3]);
        // Degrees: yaw v[1], pitch v[0], roll v[2].
        void SetRotation(const f32 v[3]);
        void SetScale(const f32 v[3]);
        const f32* GetPosition() const { return mPosition; }
        const f32* GetRotation() const { return mRotation; }
        const f32* GetScale() const { return mScale; }

        static void* operator new(std::size_t size);
        static void operator delete(void* p);

        std::string mName;
        u32 mDirty = 0;
        Bone* mpParent = nullptr;
        stl::sys::vector<Bone*, Memory::AREA_TYPE_SYS> mChildren;
        // The bind-pose local matrix as currently scaled.
        D3DXMATRIX mLocal;
        // Rotation from the angles, translation from the position.
        D3DXMATRIX mPose;
        // The bone in model space.
        D3DXMATRIX mWorld;
        // inverse(initial world) × world: the identity at rest.
        D3DXMATRIX mSkin;
        D3DXMATRIX mInitLocal;
        // The world matrix at the last hierarchy reset.
        D3DXMATRIX mInitWorld;
        s32 mKind = 1;
        f32 mPosition[3] = {};
        f32 mRotation[3] = {};
        f32 mScale[3] = {};
    };

    struct StandardBone {
        s32 kind;
        std::string name;
    };

    // Bones from the data's bone records, in their order; the first is the
    // root of every update. A parent may come before or after its children
    // in the data; a parent that would close a loop is not taken.
    explicit Skelton(const ModelData* data);
    virtual ~Skelton();
    Skelton(const Skelton&) = delete;
    Skelton& operator=(const Skelton&) = delete;

    void ResetHierarchy();
    // The bone and everything below it; null means the root.
    void UpdateBone(Bone* bone);
    // The first bone of that exact name, or null.
    Bone* FindBone(const char* name);
    // The index of the first bone of that name; 0 (the root) when none.
    u8 GetBoneIndex(const char* name);
    Bone* GetBone(u8 index);
    u32 GetBoneCount() const { return static_cast<u32>(mBones.size()); }
    // The kind of the standard bone of that name; 1 when the name is not
    // in the table.
    static s32 GetStandardKind(const Bone* bone);

private:
    stl::sys::vector<Bone*, Memory::AREA_TYPE_SYS> mBones;
    const ModelData* mpData;
};

} // namespace Orb
