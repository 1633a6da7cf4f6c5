#include "IO/FileReadCallback/OrbPackFileReadCallback.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "IO/FileReadCallback/OrbTextureReadCallback.h"
#include "IO/Resource/OrbPackResource.h"
#include "IO/Resource/OrbResouceManager.h"
#include "OrbSystem.h"

#include <cstring>
#include <new>

namespace Orb::IO {

namespace {

u32 ReadU32(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

// The packs this thread is unpacking, innermost first through `outer`: a
// pack nested in another is unpacked while its holders are. A member naming
// one of them would make a pack hold a reference to itself, which no release
// ever gives back.
class Unpacking {
public:
    explicit Unpacking(const std::string& path) : mPath(path), mOuter(tInnermost) { tInnermost = this; }
    ~Unpacking() { tInnermost = mOuter; }
    Unpacking(const Unpacking&) = delete;
    Unpacking& operator=(const Unpacking&) = delete;

    static bool Includes(const Path& path)
    {
        for (const Unpacking* pack = tInnermost; pack; pack = pack->mOuter) {
            if (pack->mPath == path) {
                return true;
            }
        }
        return false;
    }

private:
    const Path mPath;
    const Unpacking* const mOuter;
    static thread_local const Unpacking* tInnermost;
};

thread_local const Unpacking* Unpacking::tInnermost = nullptr;

struct Member {
    std::string name;
    Path path;
    u32 offset;
    u32 size;
    bool texture;
};

// The directory's entries that can be unpacked safely, in directory order;
// the others are skipped with a warning.
stl::sys::vector<Member> ReadDirectory(const std::string& pack, const u8* data, u32 size, u32 count)
{
    stl::sys::vector<Member> members;
    members.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        const u8* entry = data + PackFormat::kHeaderSize + static_cast<std::size_t>(i) * PackFormat::kEntrySize;
        const void* end = std::memchr(entry, 0, PackFormat::kNameSize);
        if (!end) {
            Logger::Warning("PackFileReadCallback::OnLoad: 名前が終端していません[%s] #%u", pack.c_str(), i);
            continue;
        }
        std::string name(reinterpret_cast<const char*>(entry), static_cast<const u8*>(end) - entry);
        const u32 offset = ReadU32(entry + PackFormat::kEntryDataOffset);
        const u32 length = ReadU32(entry + PackFormat::kEntryDataSize);
        if (static_cast<u64>(offset) + length > size) {
            Logger::Warning("PackFileReadCallback::OnLoad: データがファイルの外にあります[%s] %s", pack.c_str(),
                            name.c_str());
            continue;
        }
        Path path(name);
        if (path.GetPath().empty()) {
            Logger::Warning("PackFileReadCallback::OnLoad: 名前が空です[%s] #%u", pack.c_str(), i);
            continue;
        }
        if (Unpacking::Includes(path)) {
            Logger::Warning("PackFileReadCallback::OnLoad: 読み込み中のパックを含んでいます[%s] %s", pack.c_str(),
                            name.c_str());
            continue;
        }
        const bool texture = IsTextureExtension(path.GetExtension().c_str());
        members.push_back({std::move(name), std::move(path), offset, length, texture});
    }
    return members;
}

bool EqualsIgnoringCase(const char* text, const char* lower)
{
    for (; *text && *lower; ++text, ++lower) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *lower) {
            return false;
        }
    }
    return *text == *lower;
}

} // namespace

void* PackFileReadCallback::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void PackFileReadCallback::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

bool PackFileReadCallback::CheckExtension(const char* extension)
{
    return extension && EqualsIgnoringCase(extension, "orp");
}

bool PackFileReadCallback::OnLoad(const std::string& path, const u8* data, u32 size)
{
    // A pack is outside input: nothing is read beyond its size, and a pack
    // that is refused leaves nothing behind.
    if (!data || size < PackFormat::kHeaderSize) {
        Logger::Warning("PackFileReadCallback::OnLoad: ヘッダが足りません[%s]", path.c_str());
        return false;
    }
    if (std::memcmp(data, PackFormat::kMagic, sizeof(PackFormat::kMagic)) != 0) {
        Logger::Warning("ファイル識別ヘッダがおかしい[%s]", path.c_str());
        return false;
    }
    const u32 version = ReadU32(data + 4);
    if (version != PackFormat::kVersion) {
        Logger::Warning("バージョンが最新じゃないです %d -> %d [%s]", static_cast<int>(version),
                        static_cast<int>(PackFormat::kVersion), path.c_str());
        return false;
    }
    const bool scrambled = ReadU32(data + 8) == PackFormat::kScrambled;
    const u32 count = ReadU32(data + 12);
    if (static_cast<u64>(count) * PackFormat::kEntrySize > size - PackFormat::kHeaderSize) {
        Logger::Warning("PackFileReadCallback::OnLoad: ディレクトリがファイルの外にあります[%s] %u", path.c_str(),
                        count);
        return false;
    }

    const Unpacking unpacking(path);
    const stl::sys::vector<Member> members = ReadDirectory(path, data, size, count);
    Resource::PackResource* pack = new Resource::PackResource;
    pack->Setup(path, data, size);
    // Unscrambled on the way into each member's own block, so the pack's
    // bytes stay as they are and members that share bytes stay intact.
    const u8 key = scrambled ? System::GetPackScrambleKey() : 0;
    // A pack read from disk leaves its members' bytes there until they are
    // asked for; a pack inside another has no file to read them from.
    const bool onDisk = FileManager::IsOnDisk(Path(path));
    stl::sys::vector<FileHandle> added;
    added.reserve(members.size());
    // Textures first, then the rest, each in directory order.
    for (const bool textures : {true, false}) {
        for (const Member& member : members) {
            if (member.texture == textures) {
                const FileHandle handle =
                    onDisk ? FileManager::AddPackMember(member.path, path, data, size, member.offset, member.size, key)
                           : FileManager::AddFile(member.path, data + member.offset, member.size, key);
                if (handle != FileManager::INVALID_HANDLE) {
                    added.push_back(handle);
                }
                pack->AddMember(member.name);
            }
        }
    }
    if (!Resource::ResourceManager::RegistResource(pack)) {
        // A pack of the same name is registered already (perhaps one of
        // these members): it keeps its members, and this one gives back
        // exactly the references it took, so nothing of it stays behind.
        pack->ClearMembers();
        delete pack;
        for (const FileHandle handle : added) {
            FileManager::ReleaseHandle(handle);
        }
        return false;
    }
    return true;
}

void PackFileReadCallback::OnRelease(const std::string& path)
{
    // Only the pack this file registered: a refused pack of the same name
    // must not take another's members with it.
    const std::string name = ExtractFileName(path);
    if (!Resource::ResourceManager::IsExist(name, Resource::TYPE_PACK)) {
        return;
    }
    const auto* pack = Resource::ResourceManager::GetResource<Resource::PackResource>(name, Resource::TYPE_PACK);
    if (pack && pack->GetSource() == path) {
        Resource::ResourceManager::Release(name, Resource::TYPE_PACK);
    }
}

} // namespace Orb::IO
