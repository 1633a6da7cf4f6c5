// Named resources made from loaded files and kept by the resource manager.
#pragma once

#include "Core/OrbTypes.h"

#include <cstddef>
#include <string>

namespace Orb::IO::Resource {

// The kind of a resource; lookups that do not care pass TYPE_ANY.
enum TYPE : u32 {
    TYPE_ANY = 0,
    TYPE_TEXTURE_MEMORY = 2,
    TYPE_TEXTURE_FILE = 4,
    // The renderer looks its effect up with the kind of textures made from
    // files; shader resources report that kind.
    TYPE_SHADER = 4,
    TYPE_PACK = 6,
};

class IResource {
public:
    virtual ~IResource() = default;
    virtual std::string GetName() = 0;
    virtual TYPE GetType() = 0;
};

// Name, kind and source size shared by every resource, and the device-loss
// hooks the manager passes on. Resources live in the system memory area.
class ResourceBase : public IResource {
public:
    ResourceBase() = default;
    ~ResourceBase() override = default;
    ResourceBase(const ResourceBase&) = delete;
    ResourceBase& operator=(const ResourceBase&) = delete;

    std::string GetName() override { return mName; }
    TYPE GetType() override { return mType; }
    virtual void OnLostDevice() {}
    virtual void OnResetDevice() {}
    // Byte size of the file the resource was made from.
    u32 GetSize() const { return mSize; }

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

protected:
    // The file name without its folders, for resources made from files.
    std::string mName;
    TYPE mType = TYPE_ANY;
    u32 mSize = 0;
};

} // namespace Orb::IO::Resource
