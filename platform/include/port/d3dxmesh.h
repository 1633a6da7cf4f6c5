// The D3DX meshes the engine and the game draw with: meshes read from X
// files (the text form), meshes made empty for a vertex format and filled
// by the caller, their copies in another vertex format, and the skin
// information that moves a mesh's vertices with its bones on the CPU.
#pragma once

#include "port/d3d9.h"
#include "port/d3dx9tex.h"
#include "port/d3dxmath.h"

// Mesh options: where the buffers live, their usage and the index size.
constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
constexpr DWORD D3DXMESH_VB_WRITEONLY = 0x040;
constexpr DWORD D3DXMESH_VB_DYNAMIC = 0x080;
constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
constexpr DWORD D3DXMESH_IB_WRITEONLY = 0x400;
constexpr DWORD D3DXMESH_IB_DYNAMIC = 0x800;
constexpr DWORD D3DXMESH_SYSTEMMEM = D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM;
constexpr DWORD D3DXMESH_MANAGED = D3DXMESH_VB_MANAGED | D3DXMESH_IB_MANAGED;
constexpr DWORD D3DXMESH_WRITEONLY = D3DXMESH_VB_WRITEONLY | D3DXMESH_IB_WRITEONLY;
constexpr DWORD D3DXMESH_DYNAMIC = D3DXMESH_VB_DYNAMIC | D3DXMESH_IB_DYNAMIC;

// A block of memory handed out by D3DX (the materials of an X file).
struct ID3DXBuffer : IDirect3DUnknown9 {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
using LPD3DXBUFFER = ID3DXBuffer*;

// One material of an X file; the name is null when the material has no
// texture. Both live in the materials buffer.
struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename;
};

struct ID3DXMesh;
using LPD3DXMESH = ID3DXMesh*;

// A triangle list: vertices in the mesh's vertex format, three indices per
// face (16 bits, or 32 with D3DXMESH_32BIT) and one attribute (subset
// number) per face. Faces of a subset are drawn in their order in the mesh.
struct ID3DXMesh : IDirect3DUnknown9 {
    // Draws the faces whose attribute is `attribId` with the device's
    // current state: sets the vertex format, stream 0 and the indices.
    // A subset without faces draws nothing and succeeds; a face naming a
    // vertex the mesh does not have is not drawn (and reported).
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    // A copy in another vertex format on `device`: components present in
    // both formats are copied, the others are zero (a new diffuse colour is
    // opaque white); indices (converted to the new index size) and
    // attributes are copied.
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) = 0;
    // One lock of each kind at a time; writing through a lock of the
    // index or attribute buffer regroups the subsets at the next draw.
    virtual HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
};

// An empty mesh (every byte zero) of numFaces faces and numVertices
// vertices. D3DERR_INVALIDCALL for zero counts, a vertex format that is
// not a position format, or more than 65535 vertices with 16-bit indices.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          LPD3DXMESH* mesh);

// The meshes of an X file in text form, joined into one: every mesh of the
// file in file order, moved by the transforms of the frames it sits in
// (normals by their inverse transposes, renormalised). The vertices are the
// file's, in the file's order and shared as the file shares them; a
// position used with different normals is repeated after its mesh's
// vertices, once per further normal. Faces of more than three corners
// become fans; texture coordinates, strings and winding are kept as they
// are (no V flip, no handedness change, no escapes). The vertex format is
// XYZ, with NORMAL, DIFFUSE and TEX1 when a mesh of the file has normals,
// vertex colours or texture coordinates (zero, white and zero for the
// meshes without). Materials: diffuse from the face colour, specular and
// emissive (alpha 1) and power from the file, ambient zero; a mesh without
// a material list gets one opaque white material. Attributes are material
// numbers; faces past a short face-material list take its last entry.
// D3DXERR_INVALIDDATA (with the reason sent to the layer's message
// callback) for data that is not a whole, consistent X text; the binary and
// compressed forms are not read. Adjacency and effect instances are not
// produced: those outputs are set to null.
HRESULT D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, LPD3DXBUFFER* effectInstances,
                                  DWORD* numMaterials, LPD3DXMESH* mesh);

// Bone influences over the vertices of a mesh of one vertex format.
struct ID3DXSkinInfo : IDirect3DUnknown9 {
    // Replaces the bone's influences. D3DERR_INVALIDCALL for a bone or a
    // vertex out of range.
    virtual HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices,
                                     const float* weights) = 0;
    virtual DWORD GetNumBones() = 0;
    // Blends positions and normals of the source vertices into the
    // destination: each is the weighted sum of the vertex moved by the bones
    // that influence it (normals by the inverse-transpose matrices when
    // given, else by the bone matrices; they are not renormalised). Weights
    // are taken as they are. A vertex no bone influences keeps its source
    // position and normal; the other components of the destination are
    // left as they are. Source and destination may be the same memory.
    virtual HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                                      LPCVOID source, void* destination) = 0;
};
using LPD3DXSKININFO = ID3DXSkinInfo*;

// D3DERR_INVALIDCALL for a vertex format without a position.
HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, LPD3DXSKININFO* skinInfo);
