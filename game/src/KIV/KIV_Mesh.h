// The KIV layer's drawable mesh record. Records may be copied by value: a
// copy shares the buffers, materials, enable bytes and textures of the
// original, and only the original is released.
#pragma once

#include "Core/OrbTypes.h"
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
