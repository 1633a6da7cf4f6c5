/*
 * Makes texture records, finds them by number or name, and draws them as pre-transformed quads. A
 * record either owns its texture, marked by OXTEX_DYNAMIC_ID, or points at one held by a resource,
 * and OXTEX_Delete decides by that id alone. Loading gives a record the hash of its upper-cased
 * file stem; lookups compare that hash with the entries of a table which the caller installs with
 * OXTEX_SetTable and fills itself. Two reserved ids bypass the table and lead to the renderer's
 * targets.
 */
#include "Graphics/OrbTexture.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "IO/OrbFileManager.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbTextureResource.h"
#include "Utility/OrbHash.h"
#include "port/d3dx9tex.h"
#include "port/dxerr.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// The table belongs to the caller; just its address is kept, so it must stay alive until another
// one is set.
_OX2DOBJ_T** s_pTable = nullptr;
u32 s_tableCount = 0;
u32 (*s_pIdRemap)(u32) = nullptr;

constexpr u32 kFrameTextureId = 1;
constexpr u32 kSubCaptureTextureId = 2;
constexpr DWORD kVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// Seven four-byte fields without padding: the stride and the layout the vertex format describes.
static_assert(sizeof(Vertex) == 28);

_OX2DOBJ_T* NewRecord()
{
    void* p = Orb::Memory::Allocater::Malloc(sizeof(_OX2DOBJ_T), Orb::Memory::AREA_TYPE_SYS);
    if (!p) {
        return nullptr;
    }
    // Zeroing leaves the texture pointer null, so a record whose texture was never made can be
    // freed without a Release.
    std::memset(p, 0, sizeof(_OX2DOBJ_T));
    return static_cast<_OX2DOBJ_T*>(p);
}

void FreeRecord(_OX2DOBJ_T* record)
{
    Orb::Memory::Allocater::Free(record, Orb::Memory::AREA_TYPE_SYS);
}

// Changes only the bytes a to z, independent of the locale. Ids and looked-up names both pass
// through it, which makes the lookup ignore case.
void ToUpper(std::string* text)
{
    for (char& c : *text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

u32 HashName(const std::string& name)
{
    return HASH_Fnv1(reinterpret_cast<const u8*>(name.data()), static_cast<u32>(name.size()), 0);
}

// The id of a loaded texture: its file stem in capitals.
u32 IdOfFile(const char* fileName)
{
    std::string stem = Orb::IO::ExtractFileName(fileName);
    ToUpper(&stem);
    // Only the last extension is cut: "wall.01.dds" is hashed as "WALL.01".
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos) {
        stem.resize(dot);
    }
    return HashName(stem);
}

_OX2DOBJ_T* FindInTable(u32 id)
{
    // A null table ends the loop at once. With duplicate ids the lowest index wins.
    for (u32 i = 0; s_pTable && i < s_tableCount; ++i) {
        if (s_pTable[i] && s_pTable[i]->id == id) {
            return s_pTable[i];
        }
    }
    return nullptr;
}

// A size in whole texels; what cannot be one gives 0.
UINT Texels(float size)
{
    // The range check comes before the cast because converting a float outside the integer's range
    // is undefined; NaN fails it too. 640.7 gives 640, 0.5 gives 0.
    return size >= 1.0f && size < 65536.0f ? static_cast<UINT>(size) : 0;
}

} // namespace

_OX2DOBJ_T* OXTEX_CreateDynamic(float width, float height, D3DFORMAT format)
{
    _OX2DOBJ_T* record = NewRecord();
    if (!record) {
        return nullptr;
    }
    // The record keeps the size as given, fraction included, while the texture gets whole texels.
    record->width = width;
    record->height = height;
    record->format = format;
    record->id = OXTEX_DYNAMIC_ID;
    IDirect3DDevice9* device = OXDX_GetDevice();
    // A level count of 0 asks for the full mip chain. The default pool is required for a render
    // target, so the texture must be released before a device reset.
    const HRESULT result = D3DXCreateTexture(device, Texels(width), Texels(height), 0, D3DUSAGE_RENDERTARGET, format,
                                             D3DPOOL_DEFAULT, &record->texture);
    if (FAILED(result)) {
        Orb::Logger::Error("D3DXCreateTexture : %s", DXGetErrorStringA(result));
        FreeRecord(record);
        return nullptr;
    }
    if (!record->texture) {
        Orb::Logger::Error("動的テクスチャ生成に失敗 : %s", DXGetErrorStringA(result));
        FreeRecord(record);
        return nullptr;
    }
    IDirect3DSurface9* surface = nullptr;
    if (SUCCEEDED(record->texture->GetSurfaceLevel(0, &surface))) {
        device->ColorFill(surface, nullptr, 0x00000000);
        surface->Release();
    }
    return record;
}

_OX2DOBJ_T* OXTEX_Load(const char* fileName)
{
    using Orb::IO::FileManager;
    using Orb::IO::Resource::ResourceManager;
    using Orb::IO::Resource::TextureResource;
    if (!fileName) {
        return nullptr;
    }
    // The resource key keeps the extension, unlike the record's id, which is made from the stem.
    const std::string key = Orb::IO::ExtractFileName(fileName);
    if (!ResourceManager::GetResource(key, Orb::IO::Resource::TYPE_ANY)) {
        Orb::Logger::Print("OXTEX_Load: WARNING リソースが事前にロードされていない %s\n", fileName);
        const Orb::IO::FileHandle hFile = FileManager::Load(Orb::Path(fileName), true);
        ORB_ASSERT(hFile != Orb::IO::FileManager::INVALID_HANDLE && "ファイルが存在しない");
        // A file that loads is not enough: its read callback must also have registered a resource
        // under this key.
        if (hFile == FileManager::INVALID_HANDLE || !ResourceManager::IsExist(key, Orb::IO::Resource::TYPE_ANY)) {
            Orb::Logger::Warning("OXTEX_Load: WARNING テクスチャが作られませんでした %s", fileName);
            return nullptr;
        }
    }
    TextureResource* resource = ResourceManager::GetResource<TextureResource>(key, Orb::IO::Resource::TYPE_ANY);
    if (!resource || !resource->GetTexture()) {
        Orb::Logger::Warning("OXTEX_Load: WARNING テクスチャではありません %s", fileName);
        return nullptr;
    }
    _OX2DOBJ_T* record = NewRecord();
    if (!record) {
        return nullptr;
    }
    // The record's id is a name hash, so OXTEX_Delete leaves this texture alone; the resource has
    // to outlive the record.
    record->texture = resource->GetTexture();
    record->width = static_cast<f32>(resource->GetWidth());
    record->height = static_cast<f32>(resource->GetHeight());
    record->format = resource->GetFormat();
    record->id = IdOfFile(fileName);
    return record;
}

_OX2DOBJ_T* OXTEX_Get(u32 id)
{
    if (id == 0) {
        return nullptr;
    }
    if (id == kFrameTextureId || id == kSubCaptureTextureId) {
        const Orb::Renderer* renderer = Orb::Renderer::getInstance();
        if (!renderer) {
            return nullptr;
        }
        return id == kFrameTextureId ? renderer->getFrameTexture() : renderer->getSubCaptureTexture();
    }
    // Runs after the reserved ids are handled, so 0, 1 and 2 never reach the remapping function.
    // Its result is searched as it is, not remapped again.
    if (s_pIdRemap && id < 256) {
        id = s_pIdRemap(id);
    }
    return FindInTable(id);
}

_OX2DOBJ_T* OXTEX_GetByName(const char* name)
{
    if (!name) {
        return nullptr;
    }
    const std::size_t length = std::strlen(name);
    if (length > OXTEX_NAME_MAX) {
        Orb::Logger::Warning("OXTEX_GetByName: WARNING 名前が長すぎます %.*s...", static_cast<int>(OXTEX_NAME_MAX), name);
        return nullptr;
    }
    // The whole name is hashed, so it must come without extension: "hero" finds HERO.DDS,
    // "hero.dds" does not.
    std::string upper(name, length);
    ToUpper(&upper);
    if (upper == "FBF") {
        return OXTEX_Get(kFrameTextureId);
    }
    if (upper == "SBF") {
        return OXTEX_Get(kSubCaptureTextureId);
    }
    return FindInTable(HashName(upper));
}

void OXTEX_Draw(const _OX2DOBJ_T* object, const float destination[4], const float source[4], D3DCOLOR colour)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!object || !device) {
        return;
    }
    const float x = destination[0];
    const float y = destination[1];
    const float w = destination[2];
    const float h = destination[3];
    // One texel in from the left and top edges.
    const float left = (source[0] + 1.0f) / object->width;
    // The right and bottom edges are not moved in. For a 256 wide texture and source {0, 0, 256,
    // 256}, u runs from 1/256 to 1.
    const float right = (source[0] + source[2]) / object->width;
    const float top = (source[1] + 1.0f) / object->height;
    const float bottom = (source[1] + source[3]) / object->height;
    // Strip order, row by row; the fan order used by RenderTarget would give a crossed quad here.
    const Vertex quad[4] = {
        {x, y, 0.0f, 1.0f, colour, left, top},
        {x + w, y, 0.0f, 1.0f, colour, right, top},
        {x, y + h, 0.0f, 1.0f, colour, left, bottom},
        {x + w, y + h, 0.0f, 1.0f, colour, right, bottom},
    };
    OXTEX_SetDrawState(colour);
    OXDX_SetTexture(0, object->texture);
    OXDX_SetFVF(kVertexFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
}

void OXTEX_Delete(_OX2DOBJ_T** object)
{
    if (!object || !*object) {
        return;
    }
    _OX2DOBJ_T* record = *object;
    // The dynamic id is the only mark of ownership, so changing a record's id also changes who
    // releases the texture.
    if (record->id == OXTEX_DYNAMIC_ID && record->texture) {
        record->texture->Release();
        record->texture = nullptr;
    }
    FreeRecord(record);
    *object = nullptr;
}

void OXTEX_SetDrawState(D3DCOLOR colour)
{
    if (IDirect3DDevice9* device = OXDX_GetDevice()) {
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        device->SetTransform(D3DTS_WORLD, &identity);
    }
    OXDX_SetRenderState(D3DRS_ZENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // Alpha is the top byte: 0xFFFFFFFF draws with blending off, 0x80FFFFFF with blending on.
    // Transparent texels alone do not turn it on.
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, (colour >> 24) < 0xFF ? TRUE : FALSE);
    OXDX_SetRenderState(D3DRS_FOGENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
    OXDX_SetBlendMode(OXDX_BLEND_HALF);
}

void OXTEX_SetTable(_OX2DOBJ_T** table, u32 count)
{
    s_pTable = table;
    // A null table forces the count to 0, whatever the caller passed.
    s_tableCount = table ? count : 0;
}

void OXTEX_SetIdRemap(u32 (*remap)(u32 id))
{
    s_pIdRemap = remap;
}
