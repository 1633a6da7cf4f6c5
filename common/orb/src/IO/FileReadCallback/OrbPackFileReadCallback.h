// Unpacks ".orp" pack files: every member becomes an in-memory file of the
// file manager, and a pack resource listing them is registered under the
// pack's file name, so that releasing the pack releases its members.
#pragma once

#include "Core/OrbTypes.h"
#include "IO/OrbFileManager.h"

#include <cstddef>
#include <string>

namespace Orb::IO {

// The layout of a pack, shared with the pack writer. Numbers are
// little-endian; offsets count from the start of the file.
namespace PackFormat {
inline constexpr char kMagic[4] = {'O', 'R', 'P', '0'};
inline constexpr u32 kVersion = 1;
// The scramble flag's value for scrambled members; any other is plain.
inline constexpr u32 kScrambled = 1;
// Magic, version, scramble flag, entry count.
inline constexpr u32 kHeaderSize = 16;
// Name, data offset, unused, data size, unused.
inline constexpr u32 kEntrySize = 112;
// Names end with a zero byte within the field.
inline constexpr u32 kNameSize = 96;
inline constexpr u32 kEntryDataOffset = 96;
inline constexpr u32 kEntryDataSize = 104;
} // namespace PackFormat

class PackFileReadCallback : public IFileReadCallback {
public:
    PackFileReadCallback() = default;
    ~PackFileReadCallback() override = default;

    bool CheckExtension(const char* extension) override;
    // False when the pack is refused or its pack resource is not kept.
    bool OnLoad(const std::string& path, const u8* data, u32 size) override;
    void OnRelease(const std::string& path) override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p);
};

} // namespace Orb::IO
