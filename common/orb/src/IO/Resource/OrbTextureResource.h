// A texture made from the bytes of an image file, named after the file.
#pragma once

#include "IO/Resource/OrbResource.h"
#include "port/d3d9.h"

#include <string>

namespace Orb::IO::Resource {

class TextureResource : public ResourceBase {
public:
    TextureResource() = default;
    // Releases the texture.
    ~TextureResource() override;

    // A full mip chain with linear filtering, or one level with point
    // filtering when the path contains "_nmip"; the size and format are the
    // file's. False (with the error "テクスチャ生成失敗") when no texture was made.
    bool Create(const std::string& path, const void* data, u32 size);
    // The same from a file on disk, with D3DX's defaults; no message.
    bool CreateFromFile(std::string path);

    IDirect3DTexture9* GetTexture() const { return mpTexture; }
    // The image file's size; the texture may be larger.
    u32 GetWidth() const { return mWidth; }
    u32 GetHeight() const { return mHeight; }
    D3DFORMAT GetFormat() const { return mFormat; }

private:
    void ReleaseTexture();

    D3DFORMAT mFormat = D3DFMT_UNKNOWN;
    u32 mWidth = 0;
    u32 mHeight = 0;
    IDirect3DTexture9* mpTexture = nullptr;
};

} // namespace Orb::IO::Resource
