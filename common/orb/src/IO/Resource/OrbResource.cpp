/*
 * Takes the storage of resources from the system memory area; a failed allocation throws, and the
 * release must name the same area.
 */
#include "IO/Resource/OrbResource.h"

#include "Core/OrbMemory.h"

#include <new>

namespace Orb::IO::Resource {

void* ResourceBase::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void ResourceBase::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

} // namespace Orb::IO::Resource
