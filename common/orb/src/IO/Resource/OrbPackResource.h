// A loaded pack file: the names of its members, released with it.
#pragma once

#include "Core/OrbMemory.h"
#include "IO/Resource/OrbResource.h"

#include <string>

namespace Orb::IO::Resource {

class PackResource : public ResourceBase {
public:
    using MemberList = stl::sys::vector<std::string, Memory::AREA_TYPE_SYS>;

    PackResource() = default;
    // While the file manager runs, releases each member file and the
    // resource named after it.
    ~PackResource() override;

    // Named after the pack's file name; the bytes are not kept.
    bool Setup(const std::string& path, const u8* data, u32 size);
    // The name as written in the pack's directory.
    void AddMember(const std::string& name);
    const MemberList& GetMembers() const { return mMembers; }
    // The path the pack was loaded from.
    const std::string& GetSource() const { return mSource; }
    // Lets go of the members without releasing them.
    void ClearMembers() { mMembers.clear(); }

private:
    MemberList mMembers;
    std::string mSource;
};

} // namespace Orb::IO::Resource
