// Image files that become textures.
#pragma once

namespace Orb::IO {

// "dds", "png", "bmp", "tga", "jpg" or "jpeg" in any letter case. The pack
// reader unpacks such members first.
bool IsTextureExtension(const char* extension);

} // namespace Orb::IO
