// The KIV layer's skinned, animated models made from KMF files: one skinned
// mesh, an object transform, a timeline of frames driven by the file's
// frame flag words, motions that start at frames of that timeline, ten
// parameter bytes that parameter frames set (game code times its own
// actions by them) and per-bone keys applied by software skinning. Each
// game frame the owner animates, updates and draws its objects. Main
// thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_KMF.h"
#include "KIV/KIV_Mesh.h"
#include "port/d3dxmath.h"

// The only type that is ever made: a KMF skinned object.
constexpr u8 KIV_3DOBJ_TYPE_KMF = 2;
constexpr u32 KIV_3DOBJ_PARAM_COUNT = KMF_PARAM_COUNT;

// A bone's keys with counts and frames widened.
struct tagKIVBONEMOTION {
    u32 rotKeyCount;
    u32 rotFrames[KMF_MAX_KEYS];
    D3DXQUATERNION rotKeys[KMF_MAX_KEYS];
    u32 posKeyCount;
    u32 posFrames[KMF_MAX_KEYS];
    D3DXVECTOR3 posKeys[KMF_MAX_KEYS];
};

struct tagKIV3DOBJ {
    u8 type;
    u32 meshCount;
    tagKIVMESH** meshes;
    D3DXVECTOR3 pos;
    // Radians.
    D3DXVECTOR3 angle;
    D3DXVECTOR3 scale;
    D3DXMATRIX mtx;
    u8 param[KIV_3DOBJ_PARAM_COUNT];
    u8 motion;
    // KMF_NONE: the motion does not exist.
    u16 motionStart[KMF_MOTION_COUNT];
    u32 frame;
    u32 frameCount;
    u16* frameFlags;
    // The frame the last draw showed.
    u32 drawnFrame;
    // 1 when the transform or the frame changed since the last update.
    u8 changed;
    tagKIVBONEMOTION* boneMotions;
};

// Reads the KMF file and builds its object, with textures from the file's
// folder. Null when the file cannot be read or is not valid KMF data.
tagKIV3DOBJ* KIV_Load3DObject(const char* path);
// The object of a read file; texture names are relative to `folder`
// (ending in "/"). The file's arrays stay the caller's. Null when the mesh
// cannot be made.
tagKIV3DOBJ* KIV_Create3DObject(const tagKMFFILE* file, const char* folder);
// Null is ignored.
void KIV_Release3DObject(tagKIV3DOBJ* object);

// These set the changed flag; null is ignored.
void KIV_Set3DObjectPos(tagKIV3DOBJ* object, f32 x, f32 y, f32 z);
void KIV_Set3DObjectAngle(tagKIV3DOBJ* object, f32 x, f32 y, f32 z);
void KIV_Set3DObjectScale(tagKIV3DOBJ* object, f32 x, f32 y, f32 z);
void KIV_Set3DObjectScaleAll(tagKIV3DOBJ* object, f32 s);

// Starts motion m at its first frame; nothing for a motion that does not
// exist.
void KIV_Set3DObjectMotion(tagKIV3DOBJ* object, int motion);
// -1 for null.
int KIV_Get3DObjectMotion(const tagKIV3DOBJ* object);
// 0 for null or an index above 9; setting such an index does nothing.
u8 KIV_Get3DObjectParam(const tagKIV3DOBJ* object, int index);
void KIV_Set3DObjectParam(tagKIV3DOBJ* object, int index, u8 value);

// One frame of the timeline by the current frame's flag word.
void KIV_Animate3DObject(tagKIV3DOBJ* object);
// Transform (when changed), keys, bones, skinning and world bones.
void KIV_Update3DObject(tagKIV3DOBJ* object);
// The same with three extra angles applied in the object's own frame (X,
// then Y, then Z) when the transform changed.
void KIV_Update3DObjectRot(tagKIV3DOBJ* object, const D3DXVECTOR3* extra);
// Updates first when changed; records the drawn frame.
void KIV_Render3DObject(tagKIV3DOBJ* object);

// m = Scaling(scale) x KIV_MtxRotationZXY(position, angle).
void KIV_Update3DObjectMtx(D3DXMATRIX* m, const D3DXVECTOR3* pos, const D3DXVECTOR3* angle, const D3DXVECTOR3* scale);
// The pose at the current frame into the mesh's current rotations and
// positions.
void KIV_InterpolateKeys(tagKIV3DOBJ* object);
// Bone matrices from the current pose, then the skinned vertices.
void KIV_UpdateBoneMtx(tagKIVMESH* mesh);
// Bone matrices in the world with unit axes, for attaching things to bones.
void KIV_UpdateBoneWorld(tagKIVMESH* mesh);
