// KMF, the layer's own file of a skinned, animated model: one triangle mesh
// with materials and texture names, up to 32 bones with their vertex
// weights, a table of motions over one shared frame timeline, a flag word
// per frame, and per-bone rotation and position keys. Little endian and
// packed; the records below have exactly the file's layout.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3d9.h"
#include "port/d3dxmath.h"

#include <cstddef>

constexpr u32 KMF_MAX_MATERIALS = 32;
constexpr u32 KMF_MAX_BONES = 32;
constexpr u32 KMF_MAX_INFLUENCES = 1000;
constexpr u32 KMF_MAX_KEYS = 512;
constexpr u32 KMF_MOTION_COUNT = 256;
constexpr u32 KMF_TEXTURE_NAME_SIZE = 64;
// Parent index of a root bone; motion start of a motion that does not exist.
constexpr u16 KMF_NONE = 0xFFFF;

// Frame flag words, read by the 3D object's animator.
constexpr u16 KMF_FLAG_PLAIN = 0xFFFF;
// Sets object parameter (w >> 8) & 15 to w & 0xFF on arrival.
constexpr u16 KMF_FLAG_PARAM = 0x4000;
// Without the parameter bit: leaving the frame starts motion w & 0xFF.
constexpr u16 KMF_FLAG_MOTION = 0x8000;
// Words 0 to 0x3FFF jump to that frame when the frame is left.
constexpr u32 KMF_PARAM_COUNT = 10;

// XYZ | NORMAL | TEX1.
struct KMFVERTEX {
    f32 x, y, z;
    f32 nx, ny, nz;
    f32 u, v;
};
constexpr DWORD KMF_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct tagKMFBONE {
    // Takes a mesh-space vertex into the bone's space in the bind pose.
    D3DXMATRIX offset;
    u16 parent;
    u16 pad0;
    D3DXQUATERNION startRot;
    // Relative to the parent.
    D3DXVECTOR3 startPos;
    u16 influenceCount;
    u16 pad1;
    u32 vertices[KMF_MAX_INFLUENCES];
    f32 weights[KMF_MAX_INFLUENCES];
};

// One bone's keys over the whole timeline; frames rise strictly.
struct tagKMFMOTION {
    u16 rotKeyCount;
    u16 rotFrames[KMF_MAX_KEYS];
    u16 pad0;
    D3DXQUATERNION rotKeys[KMF_MAX_KEYS];
    u16 posKeyCount;
    u16 posFrames[KMF_MAX_KEYS];
    u16 pad1;
    D3DXVECTOR3 posKeys[KMF_MAX_KEYS];
};

static_assert(sizeof(KMFVERTEX) == 32);
static_assert(sizeof(D3DMATERIAL9) == 68);
static_assert(sizeof(tagKMFBONE) == 8100);
static_assert(offsetof(tagKMFBONE, startRot) == 68 && offsetof(tagKMFBONE, vertices) == 100);
static_assert(sizeof(tagKMFMOTION) == 16392);
static_assert(offsetof(tagKMFMOTION, rotKeys) == 1028 && offsetof(tagKMFMOTION, posKeyCount) == 9220 &&
              offsetof(tagKMFMOTION, posKeys) == 10248);

// The read file: counts widened, sections as they stand in the file. The
// five arrays come from the system area; whoever asked for the record frees
// them with KIV_FreeKMFFile once its object is built.
struct tagKMFFILE {
    u32 vertexCount;
    KMFVERTEX* vertices;
    u32 faceCount;
    // Three per face.
    u16* indices;
    // The material of each face.
    u32* attributes;
    u32 materialCount;
    D3DMATERIAL9 materials[KMF_MAX_MATERIALS];
    // Relative to the file's folder; empty for no texture.
    char textureNames[KMF_MAX_MATERIALS][KMF_TEXTURE_NAME_SIZE];
    u32 boneCount;
    tagKMFBONE* bones;
    // Read and kept, never used.
    u32 reserved;
    u32 frameCount;
    u16 motionStart[KMF_MOTION_COUNT];
    u16 frameFlags[65536];
    // One per bone, in bone order.
    tagKMFMOTION* motions;
};

// Loads the file through the file manager (at once; it stays registered)
// and reads it front to back. False, with the record's arrays freed, when
// the file cannot be loaded or is not valid KMF data (a count over its
// limit, a section past the end, an index or frame outside its range, a
// parent chain without a root), which is logged with the reason.
bool KIV_ReadKMFFile(tagKMFFILE* file, const char* path);
// The same read straight from the disk with the file functions.
bool KIV_ReadKMFFileDirect(tagKMFFILE* file, const char* path);
// Frees the five arrays and nulls them; the counts stay.
void KIV_FreeKMFFile(tagKMFFILE* file);
