#include "KIV/KIV_Texture.h"

#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Direct3D.h"
#include "port/d3dx9tex.h"
#include "port/dxerr.h"

#include <cstring>

tagKIVTEXSLOT KIV_TextureTable[KIV_TEXTURE_SLOT_COUNT];

namespace {

char FoldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII letters in either case, as the file manager compares paths.
bool SameName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (FoldCase(*a) != FoldCase(*b)) {
            return false;
        }
    }
    return *a == *b;
}

// Targa files get an alpha channel whatever they hold; the test is on the
// last four characters exactly as written.
bool IsTarga(const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length < 4) {
        return false;
    }
    const char* extension = name + length - 4;
    return std::strcmp(extension, ".TGA") == 0 || std::strcmp(extension, ".tga") == 0;
}

// Whether every texel of the top level has full alpha. Formats without
// alpha are; of the others only A8R8G8B8 is looked at, the rest are taken
// to have transparent texels.
bool TopLevelOpaque(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc))) {
        return false;
    }
    switch (desc.Format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_L8:
        return true;
    case D3DFMT_A8R8G8B8:
        break;
    default:
        return false;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
        return false;
    }
    bool opaque = true;
    for (UINT y = 0; y < desc.Height && opaque; ++y) {
        const u8* row = static_cast<const u8*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x) {
            if (row[4 * x + 3] != 0xFF) {
                opaque = false;
                break;
            }
        }
    }
    texture->UnlockRect(0);
    return opaque;
}

} // namespace

void KIV_ClearTexTable()
{
    for (tagKIVTEXSLOT& slot : KIV_TextureTable) {
        slot.refCount = 0;
        slot.texture = nullptr;
    }
}

void KIV_ReleaseTexTable()
{
    for (tagKIVTEXSLOT& slot : KIV_TextureTable) {
        if (slot.texture) {
            slot.texture->Release();
            slot.texture = nullptr;
            slot.refCount = 0;
        }
    }
}

IDirect3DTexture9* KIV_LoadTexture(const char* fileName)
{
    for (tagKIVTEXSLOT& slot : KIV_TextureTable) {
        if (slot.texture && SameName(slot.name, fileName)) {
            ++slot.refCount;
            return slot.texture;
        }
    }
    const D3DFORMAT format = IsTarga(fileName) ? D3DFMT_A8R8G8B8 : D3DFMT_UNKNOWN;

    tagKIVTEXSLOT* slot = nullptr;
    for (tagKIVTEXSLOT& candidate : KIV_TextureTable) {
        if (!candidate.texture) {
            slot = &candidate;
            break;
        }
    }
    if (!slot) {
        Orb::Logger::Warning("KIV_LoadTexture: テクスチャテーブルに空きがありません。[%s]", fileName);
        return nullptr;
    }
    // A longer name is cut to the slot; it then never matches a later load.
    std::strncpy(slot->name, fileName, sizeof(slot->name) - 1);
    slot->name[sizeof(slot->name) - 1] = '\0';

    const Orb::Path path(fileName);
    const Orb::IO::FileHandle handle = Orb::IO::FileManager::Load(path, true);
    if (!Orb::IO::FileManager::IsValidHandle(handle)) {
        return nullptr;
    }
    const HRESULT result = D3DXCreateTextureFromFileInMemoryEx(
        OXDX_GetDevice(), Orb::IO::FileManager::GetAdress(handle), Orb::IO::FileManager::GetSize(handle), 0, 0, 0, 0,
        format, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr, nullptr, &slot->texture);
    Orb::IO::FileManager::ReturnToPack(handle);
    if (FAILED(result) || !slot->texture) {
        slot->texture = nullptr;
        slot->refCount = 0;
        // A file that is no readable image is bad data: reported, and the
        // mesh goes without the texture.
        if (result == D3DXERR_INVALIDDATA) {
            Orb::Logger::Warning("テクスチャ生成に失敗しました。%s [%s]", DXGetErrorDescriptionA(result), fileName);
        } else {
            Orb::Logger::Error("テクスチャ生成に失敗しました。%s [%s]", DXGetErrorDescriptionA(result), fileName);
        }
        return nullptr;
    }
    slot->refCount = 1;
    slot->opaque = TopLevelOpaque(slot->texture);
    return slot->texture;
}

namespace {

// A texture about to go must not stay bound, nor in the cache, where a new
// texture made at the same address would be taken for it.
void Unbind(IDirect3DDevice9* device, IDirect3DTexture9* texture)
{
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    if (bound) {
        bound->Release();
    }
    if (bound == texture) {
        device->SetTexture(0, nullptr);
        KIV_CurrentTexture = nullptr;
    }
    if (KIV_CurrentTexture == texture) {
        KIV_CurrentTexture = nullptr;
    }
}

} // namespace

void KIV_ReleaseTexture(IDirect3DTexture9* texture)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!device || !texture) {
        return;
    }
    for (tagKIVTEXSLOT& slot : KIV_TextureTable) {
        if (slot.texture != texture) {
            continue;
        }
        if (--slot.refCount > 0) {
            return;
        }
        Unbind(device, texture);
        texture->Release();
        slot.texture = nullptr;
        slot.refCount = 0;
        return;
    }
    Unbind(device, texture);
    texture->Release();
}

tagKIVTEXSLOT* KIV_GetTexSlot(int index)
{
    return &KIV_TextureTable[index];
}

bool KIV_TextureIsOpaque(IDirect3DTexture9* texture)
{
    if (!texture) {
        return true;
    }
    for (const tagKIVTEXSLOT& slot : KIV_TextureTable) {
        if (slot.texture == texture) {
            return slot.opaque;
        }
    }
    return false;
}
