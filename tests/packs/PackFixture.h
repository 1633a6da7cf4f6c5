// A running file manager with the pack reader and the resource manager, and
// packs made byte by byte.
#pragma once

#include "Core/OrbTypes.h"
#include "IO/OrbFileManager.h"
#include "TestSupport.h"

#include <string>
#include <vector>

namespace packtest {

struct MemberBytes {
    std::string name;
    std::string bytes;
};

// A pack with the members in directory order, their data after the
// directory; `key` is applied to the data when the flag is 1.
std::string MakePack(const std::vector<MemberBytes>& members, u32 scrambleFlag = 0, u8 key = 0);
void PutU32(std::string& bytes, std::size_t at, u32 value);
// Offset of entry i's field in a pack.
std::size_t EntryAt(u32 index);

class PackTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the test's game folder and gives its full path.
    std::string Make(const std::string& name, const std::string& bytes);
    bool Logged(const std::string& text) const;
    static bool WaitForIdle();
    // The bytes of a registered file; empty when it has none.
    static std::string Bytes(const Orb::Path& path);

    std::string mRoot;
};

} // namespace packtest
