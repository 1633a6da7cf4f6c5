// The registry of named resources: owns them, finds them by name and passes
// the device-loss notices on to them.
#pragma once

#include "Core/OrbMemory.h"
#include "IO/Resource/OrbResource.h"
#include "Thread/OrbThread.h"

#include <cstddef>
#include <string>

namespace Orb::IO::Resource {

// Names are compared exactly (case-sensitive); the kind given to lookups and
// releases is not compared, except by the typed GetResource.
class ResourceManager {
public:
    static void Initialize();
    // Destroys every resource in registration order, then the manager.
    static void Finalize();

    // Takes ownership when it returns true. A name already registered is
    // refused with a warning and the caller keeps the resource.
    static bool RegistResource(ResourceBase* resource);
    static bool IsExist(const std::string& name, TYPE kind);
    // The first resource with that name; null with a warning when none.
    static ResourceBase* GetResource(const std::string& name, TYPE kind);
    // The same, as the class asked for: null with a warning when the
    // resource is of another class, or of another kind when one is given.
    template <class T>
    static T* GetResource(const std::string& name, TYPE kind)
    {
        ResourceBase* found = GetResource(name, kind);
        if (!found) {
            return nullptr;
        }
        T* typed = dynamic_cast<T*>(found);
        if (!typed || (kind != TYPE_ANY && found->GetType() != kind)) {
            WarnKindMismatch(name, kind, found->GetType());
            return nullptr;
        }
        return typed;
    }
    // Removes and destroys the first resource with that name, if any.
    static void Release(const std::string& name, TYPE kind);
    static void ReleaseResource(ResourceBase* resource);
    static void OnLostDevice();
    static void OnResetDevice();
    // Forgets every resource without destroying it.
    static void ClearRegistry();
    static ResourceManager* GetInstance() { return mpInstance; }

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    static ResourceManager* mpInstance;

private:
    ResourceManager();
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    ResourceBase* Find(const std::string& name);
    static void WarnKindMismatch(const std::string& name, TYPE wanted, TYPE found);

    stl::sys::vector<ResourceBase*, Memory::AREA_TYPE_SYS> mRegistry;
    Thread::MutexLock mLock;
};

} // namespace Orb::IO::Resource
