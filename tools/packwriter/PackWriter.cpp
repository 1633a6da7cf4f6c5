// packwriter: builds a ".orp" pack from folders and files.
//
//   packwriter [--scramble] [--root FOLDER] OUTPUT.orp INPUT...
//
// Each INPUT is a file, or a folder whose files are all taken (sorted by
// path). A member is named by its path relative to the root folder (the
// working folder unless --root is given), with "/" separators. --scramble
// combines every member byte with the engine's pack scramble key, which
// LUMIVEX_PACK_SCRAMBLE_KEY overrides for the writer and the game alike.
// The pack is written beside OUTPUT first (its folder is made when missing)
// and moved over it only when whole.
#include "IO/FileReadCallback/OrbPackFileReadCallback.h"
#include "OrbSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace Orb::IO;

namespace {

// One file to pack, as measured by Describe. The size is fixed there: the directory offsets are
// summed from it, and CopyMember refuses a file whose length no longer matches.
struct Member {
    std::string name;
    fs::path source;
    u32 size;
};

// Returns false in every case, so a caller can report a problem and give up in one return
// statement.
bool Fail(const std::string& message)
{
    std::fprintf(stderr, "packwriter: %s\n", message.c_str());
    return false;
}

// Resolves links and dot parts so that Collect can compare paths with != and Describe can relate
// them by text alone. The weak form accepts a path whose last parts do not exist yet, as the
// output may not. On an error the path comes back as given.
fs::path FullPath(const fs::path& path)
{
    std::error_code error;
    const fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : full;
}

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The
// vector must already reach at + 4 bytes.
void PutU32(std::vector<char>& out, std::size_t at, u32 value)
{
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Folds only A to Z, independent of the locale; all other bytes pass unchanged. The result serves
// as a lookup key and is not stored in the pack.
std::string FoldCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The files of the inputs, in order; the pack being written is left out.
bool Collect(const std::vector<std::string>& inputs, const fs::path& output, std::vector<fs::path>* files)
{
    // Must match the name Write builds, or a partial pack left in an input folder by an
    // interrupted run would be packed as a member.
    fs::path temporary = output;
    temporary += ".part";
    for (const std::string& input : inputs) {
        std::error_code error;
        if (fs::is_regular_file(input, error)) {
            files->push_back(FullPath(input));
            continue;
        }
        if (!fs::is_directory(input, error)) {
            return Fail("no such file or folder: " + input);
        }
        std::vector<fs::path> found;
        // A failed step sets error and ends the loop, so the check after it is what tells a broken
        // walk from a finished one.
        for (fs::recursive_directory_iterator it(input, error), end; !error && it != end; it.increment(error)) {
            std::error_code kind;
            if (!it->is_regular_file(kind)) {
                continue;
            }
            const fs::path full = FullPath(it->path());
            if (full != output && full != temporary) {
                found.push_back(full);
            }
        }
        if (error) {
            return Fail("cannot read the folder " + input + ": " + error.message());
        }
        // Directory iteration has no defined order, so sorting keeps the pack repeatable. Only
        // this folder's files are sorted; the inputs keep their command line order.
        std::sort(found.begin(), found.end());
        files->insert(files->end(), found.begin(), found.end());
    }
    return true;
}

bool Describe(const fs::path& root, const std::vector<fs::path>& files, std::vector<Member>* members)
{
    // The game finds members by path without regard to case, so two
    // spellings of one name could never both be read.
    std::map<std::string, fs::path> names;
    for (const fs::path& file : files) {
        // Works on text only, so both paths must have been through FullPath. With root /a/b,
        // /a/b/c/d.txt gives "c/d.txt", while /a/x.txt gives "../x.txt" and is refused below.
        const std::string name = file.lexically_relative(root).generic_string();
        if (name.empty() || name == ".." || name.rfind("../", 0) == 0) {
            return Fail(file.string() + " lies outside the root " + root.string());
        }
        // The limit leaves at least one zero byte after the name in its field, which MakeDirectory
        // fills with zeros beforehand.
        if (name.size() >= PackFormat::kNameSize) {
            return Fail("name longer than " + std::to_string(PackFormat::kNameSize - 1) + " bytes: " + name);
        }
        // When the key exists, emplace changes nothing and returns the earlier entry, so the
        // message can name both files. The same file given twice also ends here.
        const auto [at, added] = names.emplace(FoldCase(name), file);
        if (!added) {
            return Fail("two members named " + name + ": " + at->second.string() + " and " + file.string());
        }
        std::error_code error;
        const std::uintmax_t size = fs::file_size(file, error);
        if (error || size > std::numeric_limits<u32>::max()) {
            return Fail("cannot read " + file.string());
        }
        members->push_back({name, file, static_cast<u32>(size)});
    }
    return true;
}

// Header and directory; the members follow in directory order.
bool MakeDirectory(const std::vector<Member>& members, bool scramble, std::vector<char>* head)
{
    // Summed in 64 bits so that the total cannot wrap before it is checked against the 32-bit
    // limit.
    const u64 directoryEnd = PackFormat::kHeaderSize + static_cast<u64>(members.size()) * PackFormat::kEntrySize;
    u64 offset = directoryEnd;
    for (const Member& member : members) {
        offset += member.size;
    }
    if (offset > std::numeric_limits<u32>::max()) {
        return Fail("the pack would be larger than 4 GiB");
    }
    head->assign(static_cast<std::size_t>(directoryEnd), 0);
    std::memcpy(head->data(), PackFormat::kMagic, sizeof(PackFormat::kMagic));
    PutU32(*head, 4, PackFormat::kVersion);
    PutU32(*head, 8, scramble ? PackFormat::kScrambled : 0);
    PutU32(*head, 12, static_cast<u32>(members.size()));
    // Starts again behind the directory. Members of 10, 0 and 5 bytes get directoryEnd, then
    // directoryEnd + 10 twice: an empty member shares its offset with the next one.
    offset = directoryEnd;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& member = members[i];
        const std::size_t entry = PackFormat::kHeaderSize + i * PackFormat::kEntrySize;
        std::memcpy(head->data() + entry, member.name.data(), member.name.size());
        PutU32(*head, entry + PackFormat::kEntryDataOffset, static_cast<u32>(offset));
        PutU32(*head, entry + PackFormat::kEntryDataSize, member.size);
        offset += member.size;
    }
    return true;
}

// Copies in chunks of up to 64 KiB. A key of 0 leaves the bytes as they are, so plain and
// scrambled packs share this path. Output errors are left in the stream for Write to check.
bool CopyMember(const Member& member, u8 key, std::ofstream& out)
{
    std::ifstream in(member.source, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    u32 left = member.size;
    while (in && left > 0) {
        const std::size_t chunk = std::min<std::size_t>(buffer.size(), left);
        in.read(buffer.data(), static_cast<std::streamsize>(chunk));
        if (static_cast<std::size_t>(in.gcount()) != chunk) {
            break;
        }
        for (std::size_t i = 0; i < chunk; ++i) {
            buffer[i] = static_cast<char>(static_cast<u8>(buffer[i]) ^ key);
        }
        out.write(buffer.data(), static_cast<std::streamsize>(chunk));
        left -= static_cast<u32>(chunk);
    }
    // A file that changed size since it was measured would break the
    // directory's offsets.
    if (left != 0 || in.peek() != std::ifstream::traits_type::eof()) {
        // Reached when the file ended early, which leaves a remainder, and when bytes still follow
        // the measured size.
        return Fail("cannot read " + member.source.string() + " whole");
    }
    return true;
}

bool Write(const fs::path& output, const std::vector<Member>& members, bool scramble)
{
    std::vector<char> head;
    if (!MakeDirectory(members, scramble, &head)) {
        return false;
    }
    const u8 key = scramble ? Orb::System::GetPackScrambleKey() : 0;
    fs::path temporary = output;
    temporary += ".part";
    std::error_code error;
    // The result is not checked here: if the folder is still missing, opening the stream fails and
    // written stays false.
    fs::create_directories(output.parent_path(), error);
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        written = static_cast<bool>(out);
        for (std::size_t i = 0; written && i < members.size(); ++i) {
            written = CopyMember(members[i], key, out);
        }
        // Closing flushes buffered data, so a full disk may show only now; the stream is therefore
        // tested once more afterwards.
        out.close();
        written = written && static_cast<bool>(out);
    }
    if (written) {
        // Replaces an existing output in one step, and only after the stream is closed.
        fs::rename(temporary, output, error);
    }
    if (!written || error) {
        fs::remove(temporary, error);
        return Fail("cannot write " + output.string());
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: packwriter [--scramble] [--root FOLDER] OUTPUT.orp INPUT...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool scramble = false;
    fs::path root = ".";
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--scramble") {
            scramble = true;
        } else if (argument == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (argument.rfind("--", 0) == 0) {
            // A --root with no folder after it also lands here.
            return Usage();
        } else {
            arguments.push_back(argument);
        }
    }
    if (arguments.size() < 2) {
        return Usage();
    }
    // Made absolute before Collect, which compares it with the full paths it finds.
    const fs::path output = FullPath(arguments[0]);
    std::vector<fs::path> files;
    std::vector<Member> members;
    // The chain stops at the first failure, so bad inputs or names are refused before anything is
    // written to disk.
    if (!Collect({arguments.begin() + 1, arguments.end()}, output, &files) ||
        !Describe(FullPath(root), files, &members) || !Write(output, members, scramble)) {
        return 1;
    }
    return 0;
}
