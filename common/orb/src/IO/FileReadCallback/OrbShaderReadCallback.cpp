/*
 * Builds a shader resource from a file's bytes and leaves it with the resource manager once
 * registration succeeds. Load and release meet through the name: OnRelease gives back the shader
 * registered under the path's file name.
 */
#include "IO/FileReadCallback/OrbShaderReadCallback.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbShaderResource.h"

#include <cctype>
#include <new>

namespace Orb::IO {

void* ShaderReadCallback::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void ShaderReadCallback::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

bool ShaderReadCallback::CheckExtension(const char* extension)
{
    if (!extension) {
        return false;
    }
    const char* expected = "cfx";
    for (; *extension && *expected; ++extension, ++expected) {
        if (std::tolower(static_cast<unsigned char>(*extension)) != *expected) {
            return false;
        }
    }
    // Both strings must end together: "cf" stops with 'x' still expected and "cfxx" with an 'x'
    // left over, so both are refused.
    return *extension == *expected;
}

bool ShaderReadCallback::OnLoad(const std::string& path, const u8* data, u32 size)
{
    auto* shader = new Resource::ShaderResource;
    // Registration is tried only after Create succeeds; if either step fails, the object still
    // belongs here and is deleted below.
    if (shader->Create(path, data, size) && Resource::ResourceManager::RegistResource(shader)) {
        return true;
    }
    delete shader;
    return false;
}

void ShaderReadCallback::OnRelease(const std::string& path)
{
    Resource::ResourceManager::Release(ExtractFileName(path), Resource::TYPE_SHADER);
}

} // namespace Orb::IO
