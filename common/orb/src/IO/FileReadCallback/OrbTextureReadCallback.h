// Image files that become textures: the read callback that turns every
// registered image file into a texture resource named after the file.
#pragma once

#include "Core/OrbTypes.h"
#include "IO/OrbFileManager.h"

#include <cstddef>
#include <string>

namespace Orb::IO {

// "dds", "png", "bmp", "tga", "jpg" or "jpeg" in any letter case. The pack
// reader unpacks such members first.
bool IsTextureExtension(const char* extension);

class TextureReadCallback : public IFileReadCallback {
public:
    TextureReadCallback() = default;
    ~TextureReadCallback() override = default;

    bool CheckExtension(const char* extension) override;
    // True when a texture was made and registered; a texture whose name is
    // registered already is destroyed.
    bool OnLoad(const std::string& path, const u8* data, u32 size) override;
    void OnRelease(const std::string& path) override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p);
};

} // namespace Orb::IO
