/*
 * Ties a pack's members to the life of the pack: Setup takes the name from the path, AddMember
 * collects member names, and the destructor releases the file and the resource behind each of
 * them.
 */
#include "IO/Resource/OrbPackResource.h"

#include "Core/OrbPath.h"
#include "IO/OrbFileManager.h"
#include "IO/Resource/OrbResouceManager.h"

namespace Orb::IO::Resource {

PackResource::~PackResource()
{
    // At shut-down the file manager is gone first and the members with it.
    if (!FileManager::mpInstance) {
        return;
    }
    for (const std::string& member : mMembers) {
        const Path path(member);
        if (FileManager::IsExist(path)) {
            FileManager::Release(path);
        }
        // Files are looked up by the full member name, resources by the bare file name.
        const std::string name = ExtractFileName(member);
        if (ResourceManager::IsExist(name, TYPE_ANY)) {
            ResourceManager::Release(name, TYPE_ANY);
        }
    }
}

bool PackResource::Setup(const std::string& path, const u8* data, u32 size)
{
    (void)data;
    mName = ExtractFileName(path);
    mSource = path;
    mType = TYPE_PACK;
    mSize = size;
    return true;
}

void PackResource::AddMember(const std::string& name)
{
    mMembers.push_back(name);
}

} // namespace Orb::IO::Resource
