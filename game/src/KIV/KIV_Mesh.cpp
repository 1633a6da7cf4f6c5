/*
 * Builds, places, draws and frees tagKIVMESH records: a D3DX mesh with materials, textures and,
 * for skinned models, bone matrices. A record starts zeroed, so KIV_ReleaseMesh can take it at any
 * stage of building. The position, angle and scale setters rebuild the world matrix at once, and
 * the render functions hand that matrix to the device and draw material i as subset i.
 * KIV_RenderMesh brackets each subset with BeginMode and EndMode, which share the saved ambient
 * colour. Code here that sets stage 0 directly also updates KIV_CurrentTexture, so that the
 * texture cache stays true.
 */
#include "KIV/KIV_Mesh.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Texture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Null when there is no memory. Blocks come from the system area and must be freed to the same
// area, as FreeArray does. The zeroes matter: cleanup takes a null pointer to mean that nothing is
// there.
void* AllocZeroed(u64 size)
{
    void* memory = Orb::Memory::Allocater::Malloc(static_cast<u32>(size), Orb::Memory::AREA_TYPE_SYS);
    if (memory) {
        std::memset(memory, 0, size);
    }
    return memory;
}

template <class T>
void FreeArray(T*& array)
{
    if (array) {
        Orb::Memory::Allocater::Free(array, Orb::Memory::AREA_TYPE_SYS);
        array = nullptr;
    }
}

// Direct3D multiplies row vectors from the left, so scaling a row of the rotation stretches the
// model along its own axis before it is turned. The translation in row 3 is not touched.
void ScaleRow(D3DXMATRIX* m, int row, f32 s)
{
    if (s != 1.0f) {
        m->m[row][0] *= s;
        m->m[row][1] *= s;
        m->m[row][2] *= s;
    }
}

std::string Join(const char* folder, const char* name)
{
    return FormatString("%s%s", folder ? folder : "", name ? name : "");
}

// Modes that take the alpha into the material when it is not negative
// (mode 8 takes any alpha).
bool WritesAlpha(int mode, f32 alpha)
{
    return (mode >= 0 && mode <= 4 && alpha >= 0.0f) || mode == 8;
}

// Level 0 gives black and level 1 white. The braces zero the specular and emissive colours, so a
// black material adds no light of its own.
D3DMATERIAL9 FixedMaterial(f32 level)
{
    D3DMATERIAL9 material{};
    material.Diffuse = {level, level, level, 1.0f};
    material.Ambient = {level, level, level, 1.0f};
    return material;
}

// Sets the state of a mode before a subset is drawn; false for modes that
// draw with the state as it stands.
bool BeginMode(IDirect3DDevice9* device, int mode, DWORD* savedAmbient)
{
    auto blend = [device](D3DBLEND source, D3DBLEND destination) {
        device->SetRenderState(D3DRS_SRCBLEND, source);
        device->SetRenderState(D3DRS_DESTBLEND, destination);
    };
    // The old ambient colour is read before it is overwritten, because EndMode puts it back. Modes
    // 1 to 4 use this; the others leave savedAmbient alone.
    auto whiteAmbient = [device, savedAmbient]() {
        device->GetRenderState(D3DRS_AMBIENT, savedAmbient);
        device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    };
    switch (mode) {
    // Ordinary transparency. Depth writing is not switched off, so the subset can still hide what
    // is drawn behind it later.
    case 0:
        blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        return true;
    case 1:
    case 2:
        whiteAmbient();
        // Additive: the source times its alpha is added to the picture. Depth writing is off so
        // that a glow does not hide what is drawn after it. Mode 1 also drops the fog, whose
        // colour would otherwise be added along with the source.
        blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        if (mode == 1) {
            device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        }
        return true;
    case 3:
        whiteAmbient();
        // The result is destination x (1 - source colour), so bright parts darken the picture: a
        // white source gives black and a black one changes nothing.
        blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        return true;
    case 4:
        whiteAmbient();
        // The result is d x (s + 1 - d) for source s and destination d. With d = 0.5, s = 1
        // brightens to 0.75, s = 0.5 leaves 0.5 and s = 0 darkens to 0.25.
        blend(D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        return true;
    case 8:
        // The blend of mode 0, but without depth writing.
        blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        return true;
    case 20:
        // Needs no counterpart in EndMode, since blending off is the state the other modes return
        // to.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        return true;
    case 30:
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // The result is source x (1 - destination), so a white source inverts the picture.
        // Lighting is off, which keeps lights and material from changing the source colour.
        blend(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        return true;
    default:
        return false;
    }
}

// Puts back the fixed values of a mode after the subset is drawn.
void EndMode(IDirect3DDevice9* device, int mode, DWORD savedAmbient)
{
    // Apart from the ambient colour these are fixed values, not the ones found before the draw:
    // after modes 1 to 4 fog and depth writing are on whatever the caller had set. The blend
    // factors stay as the mode left them.
    switch (mode) {
    case 0:
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, savedAmbient);
        break;
    case 8:
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        break;
    case 30:
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        break;
    default:
        break;
    }
}

// The fixed-material modes draw untextured: stage 0 is emptied and the
// cache says so.
void UnbindTexture(IDirect3DDevice9* device)
{
    device->SetTexture(0, nullptr);
    KIV_CurrentTexture = nullptr;
}

// Whether mode 0 draws the mesh without transparency: no additive
// material, material alpha 1, opaque textures and, where the vertices have
// a colour, alpha 1 in every one of them.
bool DrawsOpaque(const tagKIVMESH* mesh)
{
    for (u32 i = 0; i < mesh->materialCount; ++i) {
        // The index is tested first because only the first KIV_MESH_ADDITIVE_FLAGS materials have
        // a flag.
        const bool additive = i < KIV_MESH_ADDITIVE_FLAGS && mesh->additive[i];
        if (additive || mesh->materials[i].Diffuse.a < 1.0f || !KIV_TextureIsOpaque(mesh->textures[i])) {
            return false;
        }
    }
    const DWORD fvf = mesh->mesh->GetFVF();
    if (!(fvf & D3DFVF_DIFFUSE)) {
        return true;
    }
    // The loader's formats: a position, perhaps a normal, then the colour.
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ) {
        return false;
    }
    // A position is three floats, 12 bytes, and a normal adds 12 more. The stride comes from the
    // mesh, so texture coordinates after the colour do not matter.
    const size_t offset = (fvf & D3DFVF_NORMAL) ? 24 : 12;
    const size_t stride = mesh->mesh->GetNumBytesPerVertex();
    void* data = nullptr;
    // When the colours cannot be read, the answer is the cautious one, not opaque.
    if (FAILED(mesh->mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
        return false;
    }
    bool opaque = true;
    const DWORD count = mesh->mesh->GetNumVertices();
    for (DWORD v = 0; v < count && opaque; ++v) {
        // A D3DCOLOR is 0xAARRGGBB, so in little endian its alpha is the fourth byte. With normals
        // and a stride of 36, vertex 2 has it at 2 x 36 + 24 + 3 = 99.
        opaque = static_cast<const u8*>(data)[v * stride + offset + 3] == 0xFF;
    }
    mesh->mesh->UnlockVertexBuffer();
    return opaque;
}

} // namespace

// Null when there is no memory. Scale and world matrix are zero too, so a scale must be set before
// the mesh can show anything.
tagKIVMESH* KIV_NewMesh()
{
    return static_cast<tagKIVMESH*>(AllocZeroed(sizeof(tagKIVMESH)));
}

// Call it once per mesh, as a second call would lose the first arrays. On false, whatever was
// allocated stays in the record for KIV_ReleaseMesh.
bool KIV_AllocMeshMaterials(tagKIVMESH* mesh, u32 count)
{
    mesh->materialCount = count;
    if (count == 0) {
        return true;
    }
    mesh->materials = static_cast<D3DMATERIAL9*>(AllocZeroed(u64{count} * sizeof(D3DMATERIAL9)));
    mesh->textures = static_cast<IDirect3DTexture9**>(AllocZeroed(u64{count} * sizeof(IDirect3DTexture9*)));
    mesh->enable = static_cast<u8*>(AllocZeroed(count));
    if (!mesh->materials || !mesh->textures || !mesh->enable) {
        return false;
    }
    // All materials start enabled; the render functions skip those set to 0.
    std::memset(mesh->enable, 1, count);
    return true;
}

// The same contract as for the materials. The matrices start as zero, not identity, and have to be
// filled before use.
bool KIV_AllocMeshBones(tagKIVMESH* mesh, u32 count)
{
    mesh->boneCount = count;
    if (count == 0) {
        return true;
    }
    const u64 size = u64{count} * sizeof(D3DXMATRIX);
    mesh->boneMtx = static_cast<D3DXMATRIX*>(AllocZeroed(size));
    mesh->offsetMtx = static_cast<D3DXMATRIX*>(AllocZeroed(size));
    mesh->worldBoneMtx = static_cast<D3DXMATRIX*>(AllocZeroed(size));
    return mesh->boneMtx && mesh->offsetMtx && mesh->worldBoneMtx;
}

tagKIVMESH* KIV_LoadXFile(const char* folder, const char* fileName)
{
    const std::string path = Join(folder, fileName);
    tagKIVMESH* mesh = KIV_NewMesh();
    if (!mesh) {
        return nullptr;
    }
    // A name that is too long is cut to fit and still ends in a zero. Only the file name is kept,
    // without the folder.
    std::snprintf(mesh->fileName, sizeof(mesh->fileName), "%s", fileName ? fileName : "");

    const Orb::IO::FileHandle handle = Orb::IO::FileManager::Load(Orb::Path(path), true);
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    // Starts as a failure so that an invalid handle takes the same way out as a file D3DX refuses.
    HRESULT result = E_FAIL;
    if (Orb::IO::FileManager::IsValidHandle(handle)) {
        result = D3DXLoadMeshFromXInMemory(Orb::IO::FileManager::GetAdress(handle),
                                           Orb::IO::FileManager::GetSize(handle), D3DXMESH_MANAGED, OXDX_GetDevice(),
                                           nullptr, &materials, nullptr, &materialCount, &mesh->mesh);
        // The mesh holds what the file said; a pack member's bytes can be
        // read again should the file be loaded once more.
        Orb::IO::FileManager::ReturnToPack(handle);
    }
    if (FAILED(result) || !mesh->mesh || !KIV_AllocMeshMaterials(mesh, materialCount)) {
        // A broken or missing data file is not a programming error: the
        // caller gets null and goes on without the mesh.
        Orb::Logger::Warning("Xファイルの読み込みに失敗しました");
        Orb::Logger::Warning("KIV_LoadXFile: %s", path.c_str());
        Orb::Logger::BreakPoint(__FILE__, __LINE__);
        if (materials) {
            materials->Release();
        }
        KIV_ReleaseMesh(mesh);
        return nullptr;
    }

    // The texture names lie inside this D3DX buffer, so it may be released only after the loop has
    // loaded the textures.
    const D3DXMATERIAL* source = materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
    for (u32 i = 0; source && i < materialCount; ++i) {
        D3DMATERIAL9& material = mesh->materials[i];
        material = source[i].MatD3D;
        // D3DX does not fill in the ambient colour from an X file; without this copy ambient light
        // would leave the mesh dark. The ambient alpha is left alone.
        material.Ambient.r = material.Diffuse.r;
        material.Ambient.g = material.Diffuse.g;
        material.Ambient.b = material.Diffuse.b;
        if (source[i].pTextureFilename && source[i].pTextureFilename[0] != '\0') {
            mesh->textures[i] = KIV_LoadTexture(Join(folder, source[i].pTextureFilename).c_str());
        }
        // The data marks glowing parts by an emissive red equal to the
        // diffuse red. Only the first 32 materials have a flag.
        if (material.Emissive.r == material.Diffuse.r) {
            if (i < KIV_MESH_ADDITIVE_FLAGS) {
                mesh->additive[i] = 1;
            }
            // Cleared for each match, also past the flagged materials, so that the marker does not
            // light the part. The comparison is exact, and a material with both reds at 0 matches
            // as well.
            material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
    if (materials) {
        materials->Release();
    }
    // Has to come last: it looks at the additive flags, materials and textures set above.
    mesh->opaque = DrawsOpaque(mesh) ? 1 : 0;
    return mesh;
}

tagKIVMESH* KIV_LoadMesh(const char* folder, const char* fileName)
{
    tagKIVMESH* mesh = KIV_LoadXFile(folder, fileName);
    if (!mesh) {
        return nullptr;
    }
    // Each setter rebuilds the world matrix from all three values. The scale is still 0 during the
    // first two calls, so the matrix is right only after the third.
    KIV_SetMeshPos(mesh, 0.0f, 0.0f, 0.0f);
    KIV_SetMeshAngle(mesh, 0.0f, 0.0f, 0.0f);
    KIV_SetMeshScale(mesh, 1.0f, 1.0f, 1.0f);
    mesh->flags = 0;
    return mesh;
}

// Makes the mesh from the record's arrays and copies them, so the file record can be freed
// afterwards. The caller owns the returned reference; null means D3DX made no mesh.
ID3DXMesh* CreateMesh(const tagKMFFILE* file)
{
    ID3DXMesh* mesh = nullptr;
    const HRESULT result =
        D3DXCreateMeshFVF(file->faceCount, file->vertexCount, D3DXMESH_MANAGED, KMF_FVF, OXDX_GetDevice(), &mesh);
    ORB_ASSERT(SUCCEEDED(result) && mesh && "メッシュ生成失敗");
    if (FAILED(result) || !mesh) {
        return nullptr;
    }
    void* data = nullptr;
    if (SUCCEEDED(mesh->LockVertexBuffer(0, &data))) {
        std::memcpy(data, file->vertices, u64{file->vertexCount} * sizeof(KMFVERTEX));
        mesh->UnlockVertexBuffer();
    }
    if (SUCCEEDED(mesh->LockIndexBuffer(0, &data))) {
        // The mesh is created without the 32-bit flag, so its index buffer holds u16 like the
        // file.
        std::memcpy(data, file->indices, u64{file->faceCount} * 3 * sizeof(u16));
        mesh->UnlockIndexBuffer();
    }
    DWORD* attributes = nullptr;
    if (SUCCEEDED(mesh->LockAttributeBuffer(0, &attributes))) {
        // One number per face; DrawSubset(i) later draws the faces whose number is i.
        std::memcpy(attributes, file->attributes, u64{file->faceCount} * sizeof(u32));
        mesh->UnlockAttributeBuffer();
    }
    return mesh;
}

// The mesh's bindMesh must be set beforehand. On success mesh->mesh is a clone of it and the
// caller owns the returned skin info; on failure the skin info is released here and null comes
// back.
ID3DXSkinInfo* KIV_CreateSkinInfo(tagKIVMESH* mesh, const tagKMFFILE* file)
{
    ID3DXSkinInfo* skin = nullptr;
    if (FAILED(D3DXCreateSkinInfoFVF(file->vertexCount, KMF_FVF, file->boneCount, &skin)) || !skin) {
        return nullptr;
    }
    for (u32 b = 0; b < file->boneCount; ++b) {
        const tagKMFBONE& bone = file->bones[b];
        // The cast only changes the type's name, since u32 and DWORD are both 32 bits wide. Bone b
        // keeps its number from the file.
        skin->SetBoneInfluence(b, bone.influenceCount, reinterpret_cast<const DWORD*>(bone.vertices), bone.weights);
    }
    // The clone gives drawing a mesh of its own, with the same vertex format, while bindMesh stays
    // a separate copy. Its pointer overwrites mesh->mesh, which should be empty at this point.
    if (!mesh->bindMesh ||
        FAILED(mesh->bindMesh->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_WRITEONLY, KMF_FVF, OXDX_GetDevice(),
                                            &mesh->mesh))) {
        skin->Release();
        return nullptr;
    }
    return skin;
}

void KIV_UpdateMeshMtx(tagKIVMESH* mesh)
{
    if (!mesh) {
        return;
    }
    // The scale follows the rotation because it multiplies the rows written here. The effect on a
    // vertex is scale first, then rotation, then position.
    KIV_MtxRotationZXY(&mesh->world, mesh->pos.x, mesh->pos.y, mesh->pos.z, mesh->angle.x, mesh->angle.y,
                       mesh->angle.z);
    ScaleRow(&mesh->world, 0, mesh->scale.x);
    ScaleRow(&mesh->world, 1, mesh->scale.y);
    ScaleRow(&mesh->world, 2, mesh->scale.z);
}

void KIV_SetMeshPos(tagKIVMESH* mesh, f32 x, f32 y, f32 z)
{
    if (mesh) {
        mesh->pos = D3DXVECTOR3(x, y, z);
        KIV_UpdateMeshMtx(mesh);
    }
}

void KIV_SetMeshAngle(tagKIVMESH* mesh, f32 x, f32 y, f32 z)
{
    if (mesh) {
        mesh->angle = D3DXVECTOR3(x, y, z);
        KIV_UpdateMeshMtx(mesh);
    }
}

void KIV_SetMeshScale(tagKIVMESH* mesh, f32 x, f32 y, f32 z)
{
    if (mesh) {
        mesh->scale = D3DXVECTOR3(x, y, z);
        KIV_UpdateMeshMtx(mesh);
    }
}

// Call it after the setters: each of them runs KIV_UpdateMeshMtx and would overwrite this result.
// An unknown order leaves the world matrix as it was.
void KIV_UpdateMeshMtxEx(int order, tagKIVMESH* mesh)
{
    if (!mesh) {
        return;
    }
    const D3DXVECTOR3& p = mesh->pos;
    const D3DXVECTOR3& a = mesh->angle;
    switch (order) {
    case 0:
        KIV_MtxRotationOrder0(&mesh->world, p.x, p.y, p.z, a.x, a.y, a.z);
        ScaleRow(&mesh->world, 0, mesh->scale.x);
        break;
    case 1:
        KIV_MtxRotationOrder1(&mesh->world, p.x, p.y, p.z, a.x, a.y, a.z);
        ScaleRow(&mesh->world, 1, mesh->scale.y);
        break;
    case 2:
        KIV_MtxRotationOrder2(&mesh->world, p.x, p.y, p.z, a.x, a.y);
        ScaleRow(&mesh->world, 2, mesh->scale.z);
        break;
    default:
        break;
    }
}

void KIV_RenderMesh(tagKIVMESH* mesh, int mode, f32 alpha)
{
    if (!mesh || !mesh->mesh) {
        return;
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetTransform(D3DTS_WORLD, &mesh->world);
    for (u32 i = 0; i < mesh->materialCount; ++i) {
        if (!mesh->enable[i]) {
            continue;
        }
        const bool additive = i < KIV_MESH_ADDITIVE_FLAGS && mesh->additive[i];
        // Glowing materials turn additive in mode 0 only; any other mode treats all materials
        // alike.
        const int effective = (additive && mode == 0) ? 1 : mode;
        DWORD savedAmbient = 0xFFFFFFFF;
        // For a mode BeginMode does not know, neither material nor texture is set, and the subset
        // is drawn with whatever the device holds.
        if (BeginMode(device, effective, &savedAmbient)) {
            if (effective == 20 || effective == 30) {
                const D3DMATERIAL9 fixed = FixedMaterial(effective == 20 ? 0.0f : 1.0f);
                device->SetMaterial(&fixed);
                UnbindTexture(device);
            } else {
                D3DMATERIAL9& material = mesh->materials[i];
                // The alpha is written into the mesh's own material and lasts beyond this draw. A
                // later call with a negative alpha in modes 0 to 4 therefore uses the last one
                // written.
                if (WritesAlpha(effective, alpha)) {
                    material.Diffuse.a = alpha;
                    material.Ambient.a = alpha;
                }
                device->SetMaterial(&material);
                KIV_BindTexture(mesh->textures[i]);
            }
        }
        mesh->mesh->DrawSubset(i);
        EndMode(device, effective, savedAmbient);
    }
}

void KIV_RenderSkinMesh(tagKIVMESH* mesh)
{
    if (!mesh || !mesh->mesh) {
        return;
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetTransform(D3DTS_WORLD, &mesh->world);
    for (u32 i = 0; i < mesh->materialCount; ++i) {
        if (!mesh->enable[i]) {
            continue;
        }
        const D3DMATERIAL9& material = mesh->materials[i];
        device->SetMaterial(&material);
        device->SetTexture(0, mesh->textures[i]);
        // The texture was set on the device directly, so the cache is brought into line by hand.
        KIV_CurrentTexture = mesh->textures[i];
        const f32 alpha = material.Diffuse.a;
        // The material's own alpha picks the state: 1 draws solid, 0.5 mixes half and half with
        // the picture. Depth writing is left as it stands in both cases.
        if (alpha == 1.0f) {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        } else if (alpha != 0.0f) {
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        }
        mesh->mesh->DrawSubset(i);
        // Blending goes off again so that it does not leak into the next subset or the next
        // object.
        if (alpha != 1.0f) {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        }
    }
}

void KIV_ReleaseMesh(tagKIVMESH* mesh)
{
    if (!mesh) {
        return;
    }
    if (mesh->bindMesh) {
        mesh->bindMesh->Release();
    }
    if (mesh->skinInfo) {
        mesh->skinInfo->Release();
    }
    if (mesh->mesh) {
        mesh->mesh->Release();
    }
    // The array is tested because the material count is stored before the allocation and may stand
    // without it. The textures must be released before FreeArray drops the list of them.
    for (u32 i = 0; mesh->textures && i < mesh->materialCount; ++i) {
        if (mesh->textures[i]) {
            KIV_ReleaseTexture(mesh->textures[i]);
        }
    }
    FreeArray(mesh->materials);
    FreeArray(mesh->enable);
    FreeArray(mesh->textures);
    FreeArray(mesh->boneMtx);
    FreeArray(mesh->offsetMtx);
    FreeArray(mesh->worldBoneMtx);
    // The record itself goes last, and the caller's pointer is dead afterwards.
    Orb::Memory::Allocater::Free(mesh, Orb::Memory::AREA_TYPE_SYS);
}
