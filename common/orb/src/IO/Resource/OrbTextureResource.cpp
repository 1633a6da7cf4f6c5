#include "IO/Resource/OrbTextureResource.h"

#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "port/d3dx9tex.h"
#include "port/dxerr.h"

namespace Orb::IO::Resource {

TextureResource::~TextureResource()
{
    ReleaseTexture();
}

void TextureResource::ReleaseTexture()
{
    if (mpTexture) {
        mpTexture->Release();
        mpTexture = nullptr;
    }
}

bool TextureResource::Create(const std::string& path, const void* data, u32 size)
{
    ReleaseTexture();
    mName = ExtractFileName(path);
    mType = TYPE_TEXTURE_MEMORY;
    mSize = size;
    mFormat = D3DFMT_UNKNOWN;
    const bool oneLevel = path.find("_nmip") != std::string::npos;
    const UINT levels = oneLevel ? 1 : D3DX_DEFAULT;
    const DWORD filter = oneLevel ? D3DX_FILTER_POINT : D3DX_FILTER_LINEAR;
    D3DXIMAGE_INFO info{};
    const HRESULT result =
        D3DXCreateTextureFromFileInMemoryEx(OXDX_GetDevice(), data, size, 0, 0, levels, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, filter, filter, 0, &info, nullptr, &mpTexture);
    mWidth = info.Width;
    mHeight = info.Height;
    mFormat = info.Format;
    if (!mpTexture) {
        // An image file that cannot be read is bad data, not a fault of the
        // program: it is reported and the file is left without a texture.
        if (result == D3DXERR_INVALIDDATA) {
            Logger::Warning("テクスチャ生成失敗[%s] %s", path.c_str(), DXGetErrorStringA(result));
        } else {
            Logger::Error("テクスチャ生成失敗[%s] %s", path.c_str(), DXGetErrorStringA(result));
        }
        return false;
    }
    return true;
}

bool TextureResource::CreateFromFile(std::string path)
{
    ReleaseTexture();
    // The file name with its extension, as Create names textures.
    mName = ExtractFileName(path);
    mType = TYPE_TEXTURE_FILE;
    D3DXIMAGE_INFO info{};
    if (SUCCEEDED(D3DXGetImageInfoFromFileA(path.c_str(), &info))) {
        mWidth = info.Width;
        mHeight = info.Height;
        mFormat = info.Format;
    }
    D3DXCreateTextureFromFileA(OXDX_GetDevice(), path.c_str(), &mpTexture);
    return mpTexture != nullptr;
}

} // namespace Orb::IO::Resource
