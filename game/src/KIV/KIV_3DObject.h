// The KIV layer's skinned, animated model made from a KMF file: one skinned
// mesh, an object transform, a timeline of flagged frames, motions and
// per-bone keys.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Mesh.h"
#include "port/d3dxmath.h"

constexpr u32 KIV_BONE_MAX_KEYS = 512;
constexpr u32 KIV_3DOBJ_PARAMS = 10;
constexpr u32 KIV_3DOBJ_MOTIONS = 256;

// One bone's keys, counts and key frames widened to 32 bits.
struct tagKIVBONEMOTION {
    u32 rotKeyCount;
    u32 rotKeyFrame[KIV_BONE_MAX_KEYS];
    D3DXQUATERNION rotKey[KIV_BONE_MAX_KEYS];
    u32 posKeyCount;
    u32 posKeyFrame[KIV_BONE_MAX_KEYS];
    D3DXVECTOR3 posKey[KIV_BONE_MAX_KEYS];
};

struct tagKIV3DOBJ {
    // 2: a KMF skinned object, the only type ever made.
    u8 type;
    u32 meshCount;
    tagKIVMESH** meshes;
    D3DXVECTOR3 pos;
    // Radians.
    D3DXVECTOR3 angle;
    D3DXVECTOR3 scale;
    D3DXMATRIX matrix;
    u8 param[KIV_3DOBJ_PARAMS];
    u8 motion;
    // 0xFFFF: the motion does not exist.
    u16 motionStart[KIV_3DOBJ_MOTIONS];
    u32 frame;
    u32 frameCount;
    u16* frameFlags;
    u32 drawnFrame;
    // 1 when the transform or the frame changed since the last update.
    u8 changed;
    tagKIVBONEMOTION* boneMotions;
};
