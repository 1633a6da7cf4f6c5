/*
 * Recognises image files by extension and turns their bytes into texture resources. The extension
 * test is a free function, so code without a callback object can ask the same question. A loaded
 * texture passes to the resource manager on registration, and release finds it again by the path's
 * file name.
 */
#include "IO/FileReadCallback/OrbTextureReadCallback.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbTextureResource.h"

#include <new>

namespace Orb::IO {

namespace {

// Only `text` is folded, and only A to Z, so `lower` must already be lower case: "PNG" matches
// "png".
bool EqualsIgnoringCase(const char* text, const char* lower)
{
    for (; *text && *lower; ++text, ++lower) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *lower) {
            return false;
        }
    }
    // Equal only if both ended here, which keeps "jpg" apart from "jpeg" and "pn" from "png".
    return *text == *lower;
}

} // namespace

bool IsTextureExtension(const char* extension)
{
    static const char* const kExtensions[] = {"dds", "png", "bmp", "tga", "jpg", "jpeg"};
    if (!extension) {
        return false;
    }
    for (const char* accepted : kExtensions) {
        if (EqualsIgnoringCase(extension, accepted)) {
            return true;
        }
    }
    return false;
}

void* TextureReadCallback::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void TextureReadCallback::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

bool TextureReadCallback::CheckExtension(const char* extension)
{
    return IsTextureExtension(extension);
}

bool TextureReadCallback::OnLoad(const std::string& path, const u8* data, u32 size)
{
    auto* texture = new Resource::TextureResource;
    // A texture that fails either step was never handed over, so it is freed below.
    if (texture->Create(path, data, size) && Resource::ResourceManager::RegistResource(texture)) {
        return true;
    }
    delete texture;
    return false;
}

void TextureReadCallback::OnRelease(const std::string& path)
{
    Resource::ResourceManager::Release(ExtractFileName(path), Resource::TYPE_TEXTURE_MEMORY);
}

} // namespace Orb::IO
