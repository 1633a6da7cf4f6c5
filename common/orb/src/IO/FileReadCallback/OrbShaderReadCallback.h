// Effect files that become shader resources: the read callback that turns
// every registered ".cfx" file into a shader resource named after the file.
#pragma once

#include "Core/OrbTypes.h"
#include "IO/OrbFileManager.h"

#include <cstddef>
#include <string>

namespace Orb::IO {

class ShaderReadCallback : public IFileReadCallback {
public:
    ShaderReadCallback() = default;
    ~ShaderReadCallback() override = default;

    // "cfx" in any letter case.
    bool CheckExtension(const char* extension) override;
    // True when an effect was made and registered; one whose name is
    // registered already is destroyed.
    bool OnLoad(const std::string& path, const u8* data, u32 size) override;
    void OnRelease(const std::string& path) override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p);
};

} // namespace Orb::IO
