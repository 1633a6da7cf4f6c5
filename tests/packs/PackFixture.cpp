/*
 * Builds packs as strings, header and directory first and member data after them, and runs the
 * managers the pack tests need. MakePack fills the fields in place with PutU32 and EntryAt, so a
 * test can use the same two helpers to damage a finished pack. SetUp starts the file manager
 * before its read callback is registered, and TearDown stops things in the order the game does.
 */
#include "PackFixture.h"

#include "Debug/OrbLogger.h"
#include "IO/FileReadCallback/OrbPackFileReadCallback.h"
#include "IO/Resource/OrbResouceManager.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace packtest {

using Orb::IO::FileManager;
namespace PackFormat = Orb::IO::PackFormat;

// Stores the lowest byte first: 0x01020304 becomes 04 03 02 01. The four bytes must already exist,
// since operator[] does not extend the string.
void PutU32(std::string& bytes, std::size_t at, u32 value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::size_t EntryAt(u32 index)
{
    return PackFormat::kHeaderSize + static_cast<std::size_t>(index) * PackFormat::kEntrySize;
}

std::string MakePack(const std::vector<MemberBytes>& members, u32 scrambleFlag, u8 key)
{
    // The index one past the last entry gives the end of the directory, where data starts. The
    // zero fill also ends every name shorter than its field.
    std::string pack(EntryAt(static_cast<u32>(members.size())), '\0');
    pack.replace(0, 4, "ORP0");
    PutU32(pack, 4, PackFormat::kVersion);
    PutU32(pack, 8, scrambleFlag);
    PutU32(pack, 12, static_cast<u32>(members.size()));
    for (u32 i = 0; i < members.size(); ++i) {
        pack.replace(EntryAt(i), members[i].name.size(), members[i].name);
        // The current size is the offset of the next appended byte, so it must be stored before
        // this member's data is added.
        PutU32(pack, EntryAt(i) + PackFormat::kEntryDataOffset, static_cast<u32>(pack.size()));
        PutU32(pack, EntryAt(i) + PackFormat::kEntryDataSize, static_cast<u32>(members[i].bytes.size()));
        for (char c : members[i].bytes) {
            // Any flag but kScrambled leaves the data plain, even when a key is given.
            pack += scrambleFlag == PackFormat::kScrambled ? static_cast<char>(c ^ key) : c;
        }
    }
    return pack;
}

void PackTest::SetUp()
{
    UserFolderTest::SetUp();
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    mRoot = DataHome() + "/game";
    ASSERT_EQ(mkdir(mRoot.c_str(), 0755), 0);
    FileManager::Initialize();
    FileManager::RegistReadCallback(new Orb::IO::PackFileReadCallback);
    Orb::IO::Resource::ResourceManager::Initialize();
}

void PackTest::TearDown()
{
    // The game's order: the file manager stops before the resources go.
    FileManager::Finalize();
    Orb::IO::Resource::ResourceManager::Finalize();
    UserFolderTest::TearDown();
}

std::string PackTest::Make(const std::string& name, const std::string& bytes)
{
    const std::string path = mRoot + "/" + name;
    // Creates each folder below mRoot in turn: for src/data/b.x first src, then src/data. Results
    // are ignored because a folder may exist from an earlier call.
    for (std::size_t slash = path.find('/', mRoot.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
    EXPECT_TRUE(lvtest::WriteFile(path, bytes));
    return path;
}

bool PackTest::Logged(const std::string& text) const
{
    return Log().find(text) != std::string::npos;
}

bool PackTest::WaitForIdle()
{
    // A load that never finishes gives false after 20 seconds instead of hanging the test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FileManager::GetStatus() != FileManager::STATE_IDLE) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string PackTest::Bytes(const Orb::Path& path)
{
    const Orb::IO::FileHandle handle = FileManager::GetHandle(path);
    if (handle == FileManager::INVALID_HANDLE) {
        return {};
    }
    // The explicit size keeps zero bytes inside the data.
    return std::string(reinterpret_cast<const char*>(FileManager::GetAdress(handle)), FileManager::GetSize(handle));
}

} // namespace packtest
