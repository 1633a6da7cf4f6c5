/*
 * Keeps one list of resource pointers behind a recursive lock; the static methods that use it do
 * nothing or report failure while no manager exists. Initialize must run first. RegistResource
 * then hands resources over, lookups lend them out, and Release, ReleaseResource or Finalize
 * destroys them. Registration refuses a name already present, which is what lets the other calls
 * work by name alone.
 */
#include "IO/Resource/OrbResouceManager.h"

#include "Debug/OrbLogger.h"

#include <algorithm>
#include <new>

namespace Orb::IO::Resource {

ResourceManager* ResourceManager::mpInstance = nullptr;

void* ResourceManager::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void ResourceManager::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

ResourceManager::ResourceManager()
{
    ORB_ASSERT(!mpInstance && "Already instance constructed.");
    mpInstance = this;
    // Only saves early regrowth; the list may grow past 64.
    mRegistry.reserve(64);
}

ResourceManager::~ResourceManager()
{
    ORB_ASSERT(mpInstance && "Already instance destructed.");
    mpInstance = nullptr;
}

void ResourceManager::Initialize()
{
    if (!mpInstance) {
        // The constructor stores the object in mpInstance, so the result of new is not needed
        // here.
        new ResourceManager;
    }
}

void ResourceManager::Finalize()
{
    ResourceManager* manager = mpInstance;
    if (!manager) {
        return;
    }
    // Taken out first: a destructor that releases other resources by name
    // then finds nothing here, and each resource is destroyed exactly once.
    stl::sys::vector<ResourceBase*, Memory::AREA_TYPE_SYS> resources;
    {
        // The lock must end before the manager is deleted, since mLock is a member of it.
        Thread::ScopedLock lock(&manager->mLock);
        resources.swap(manager->mRegistry);
    }
    // Runs unlocked with mpInstance still set, so a destructor may call the manager and meets an
    // empty list.
    for (ResourceBase* resource : resources) {
        delete resource;
    }
    delete manager;
}

bool ResourceManager::RegistResource(ResourceBase* resource)
{
    if (!resource) {
        Logger::Error("%s リソースがルヌポ[%s]", "class name", "ResourceManager::RegistResource");
        return false;
    }
    ResourceManager* manager = mpInstance;
    if (!manager) {
        Logger::Warning("ResourceManager::RegistResource: 初期化されていません[%s]", resource->GetName().c_str());
        return false;
    }
    const std::string name = resource->GetName();
    Thread::ScopedLock lock(&manager->mLock);
    // Check and insertion share one lock, so two threads cannot both register the same name.
    if (manager->Find(name)) {
        Logger::Warning("すでに同名のリソースが登録されています [%s]", name.c_str());
        return false;
    }
    manager->mRegistry.push_back(resource);
    return true;
}

bool ResourceManager::IsExist(const std::string& name, TYPE kind)
{
    (void)kind;
    ResourceManager* manager = mpInstance;
    if (!manager) {
        return false;
    }
    Thread::ScopedLock lock(&manager->mLock);
    return manager->Find(name) != nullptr;
}

ResourceBase* ResourceManager::GetResource(const std::string& name, TYPE kind)
{
    (void)kind;
    ResourceBase* found = nullptr;
    if (ResourceManager* manager = mpInstance) {
        Thread::ScopedLock lock(&manager->mLock);
        // The registry keeps ownership; the pointer is good until the resource is released.
        found = manager->Find(name);
    }
    if (!found) {
        Logger::Warning("[%s] File not Found!!:%s", "ResourceManager::GetResource", name.c_str());
    }
    return found;
}

void ResourceManager::WarnKindMismatch(const std::string& name, TYPE wanted, TYPE found)
{
    Logger::Warning("ResourceManager::GetResource: ダウンキャスト失敗[%s] %u -> %u", name.c_str(),
                    static_cast<u32>(found), static_cast<u32>(wanted));
}

void ResourceManager::Release(const std::string& name, TYPE kind)
{
    (void)kind;
    ResourceManager* manager = mpInstance;
    if (!manager) {
        return;
    }
    Thread::ScopedLock lock(&manager->mLock);
    ResourceBase* found = manager->Find(name);
    if (!found) {
        return;
    }
    // Unlisted before it is deleted: nested releases from the destructor change the list too, and
    // must not find this entry again.
    manager->mRegistry.erase(std::find(manager->mRegistry.begin(), manager->mRegistry.end(), found));
    // Still under the (recursive) lock: a pack releases its members' resources
    // from its destructor.
    delete found;
}

void ResourceManager::ReleaseResource(ResourceBase* resource)
{
    ResourceManager* manager = mpInstance;
    if (!manager || !resource) {
        return;
    }
    Thread::ScopedLock lock(&manager->mLock);
    // Only the address is compared, so a pointer that is not registered is neither read through
    // nor deleted.
    const auto at = std::find(manager->mRegistry.begin(), manager->mRegistry.end(), resource);
    if (at == manager->mRegistry.end()) {
        return;
    }
    manager->mRegistry.erase(at);
    delete resource;
}

void ResourceManager::OnLostDevice()
{
    ResourceManager* manager = mpInstance;
    if (!manager) {
        return;
    }
    Thread::ScopedLock lock(&manager->mLock);
    // A hook must not register or release resources: the recursive lock would let it in, and the
    // loop's iterators would become invalid.
    for (ResourceBase* resource : manager->mRegistry) {
        resource->OnLostDevice();
    }
}

void ResourceManager::OnResetDevice()
{
    ResourceManager* manager = mpInstance;
    if (!manager) {
        return;
    }
    Thread::ScopedLock lock(&manager->mLock);
    for (ResourceBase* resource : manager->mRegistry) {
        resource->OnResetDevice();
    }
}

void ResourceManager::ClearRegistry()
{
    ResourceManager* manager = mpInstance;
    if (!manager) {
        return;
    }
    Thread::ScopedLock lock(&manager->mLock);
    // Finalize no longer reaches these resources; whoever still holds the pointers must destroy
    // them.
    manager->mRegistry.clear();
    manager->mRegistry.reserve(64);
}

ResourceBase* ResourceManager::Find(const std::string& name)
{
    // Linear search for the first match; callers hold mLock. Entries are not null, as
    // RegistResource refuses null.
    for (ResourceBase* resource : mRegistry) {
        if (resource->GetName() == name) {
            return resource;
        }
    }
    return nullptr;
}

} // namespace Orb::IO::Resource
