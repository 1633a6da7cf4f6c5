// The KIV layer's drawable mesh: a D3DX mesh with its materials, textures
// and a world matrix built from position, angles and scale, made from an X
// file or, for skinned models, from a KMF file (through the 3D object).
// Drawn in the mesh blend modes. Records may be copied by value: a copy
// shares the buffers, materials, enable bytes and textures of the original,
// and only the original is released. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_KMF.h"
#include "port/d3d9.h"
#include "port/d3dxmath.h"
#include "port/d3dxmesh.h"

constexpr u32 KIV_MESH_MAX_BONES = 32;
// Additive flags exist for this many materials; an X file may have more.
constexpr u32 KIV_MESH_ADDITIVE_FLAGS = 32;

struct tagKIVMESH {
    // Cleared by every loader; the layer does not read it.
    u32 flags;
    D3DXVECTOR3 pos;
    // Radians.
    D3DXVECTOR3 angle;
    D3DXVECTOR3 scale;
    D3DXMATRIX world;
    // What is drawn; for a KMF mesh the skinned copy rewritten every update.
    ID3DXMesh* mesh;
    D3DMATERIAL9* materials;
    // Null for none; shared through the texture table.
    IDirect3DTexture9** textures;
    u32 materialCount;
    // 1: mode 0 draws the material additively.
    u8 additive[KIV_MESH_ADDITIVE_FLAGS];
    // One per material; 0 skips the material when drawing.
    u8* enable;
    // X files only: 1 when mode 0 draws every material without
    // transparency (alpha 1 from vertices, materials and textures, nothing
    // additive), so hidden parts cost nothing when drawn behind others.
    u8 opaque;
    // KMF only: the unskinned vertices and the bone influences.
    ID3DXMesh* bindMesh;
    ID3DXSkinInfo* skinInfo;
    char fileName[260];
    u32 boneCount;
    u16 parent[KIV_MESH_MAX_BONES];
    // One per bone: the pose in model space, the offsets of the file and the
    // pose in the world with unit axes.
    D3DXMATRIX* boneMtx;
    D3DXMATRIX* offsetMtx;
    D3DXMATRIX* worldBoneMtx;
    // The rest pose and the animated pose, relative to the parent.
    D3DXQUATERNION startRot[KIV_MESH_MAX_BONES];
    D3DXVECTOR3 startPos[KIV_MESH_MAX_BONES];
    D3DXQUATERNION curRot[KIV_MESH_MAX_BONES];
    D3DXVECTOR3 curPos[KIV_MESH_MAX_BONES];
};

// Loads folder + name through the file manager (the file stays registered)
// into a new record with its materials and their textures (folder + texture
// name). Null, with "Xファイルの読み込みに失敗しました" logged, when the
// file cannot be loaded or is not a readable X file.
tagKIVMESH* KIV_LoadXFile(const char* folder, const char* fileName);
// KIV_LoadXFile at the origin, unturned, scale 1.
tagKIVMESH* KIV_LoadMesh(const char* folder, const char* fileName);
// The bind-pose mesh of a KMF file (XYZ | NORMAL | TEX1, managed).
ID3DXMesh* CreateMesh(const tagKMFFILE* file);
// The bone influences of the file; also clones the bind-pose mesh into the
// drawn mesh. Null when either cannot be made.
ID3DXSkinInfo* KIV_CreateSkinInfo(tagKIVMESH* mesh, const tagKMFFILE* file);

// world = Scaling(scale) x KIV_MtxRotationZXY(pos, angle). Null is ignored
// by these.
void KIV_UpdateMeshMtx(tagKIVMESH* mesh);
void KIV_SetMeshPos(tagKIVMESH* mesh, f32 x, f32 y, f32 z);
void KIV_SetMeshAngle(tagKIVMESH* mesh, f32 x, f32 y, f32 z);
void KIV_SetMeshScale(tagKIVMESH* mesh, f32 x, f32 y, f32 z);
// Rewrites only row `order` (0..2, scaled) and the position row, through
// KIV_MtxRotationOrder0..2; the other rows keep what they held.
void KIV_UpdateMeshMtxEx(int order, tagKIVMESH* mesh);

// Draws an X mesh in mode 0..30 (0 blended, 1 additive without fog, 2
// additive, 3 darkening, 4 screen, 8 blended without depth writes, 20 black,
// 30 inverting; other modes draw with the device state as it stands).
// Where the mode takes it, alpha >= 0 (mode 8: any alpha) is written into
// the materials, where it stays.
void KIV_RenderMesh(tagKIVMESH* mesh, int mode, f32 alpha);
// Draws a skinned KMF mesh, blending each material by its diffuse alpha.
void KIV_RenderSkinMesh(tagKIVMESH* mesh);
// Releases the meshes, the skin info, the textures, the arrays and the
// record. Null is ignored.
void KIV_ReleaseMesh(tagKIVMESH* mesh);

// Internal to the layer's mesh units: a zeroed record and its arrays in the
// system area.
tagKIVMESH* KIV_NewMesh();
bool KIV_AllocMeshMaterials(tagKIVMESH* mesh, u32 count);
bool KIV_AllocMeshBones(tagKIVMESH* mesh, u32 count);
