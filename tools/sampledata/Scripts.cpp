#include "Scripts.h"

#include "port/text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace sample {

namespace {

bool ReadBytes(const fs::path& path, std::string* bytes)
{
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    if (!input) {
        std::fprintf(stderr, "sampledata: cannot read %s\n", path.c_str());
        return false;
    }
    *bytes = text.str();
    return true;
}

bool Convert(const fs::path& from, const fs::path& to)
{
    std::string bytes;
    if (!ReadBytes(from, &bytes)) {
        return false;
    }
    if (from.extension() == ".stx") {
        const std::string converted = TEXT_Cp932FromUtf8(bytes.c_str());
        // Anything beyond ASCII must survive the round trip, or a character
        // would turn into another (or into UTF-8 bytes) in play.
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii && (converted == bytes || TEXT_ToUtf8(converted.c_str()) != bytes)) {
            std::fprintf(stderr, "sampledata: %s is not UTF-8 within code page 932\n", from.c_str());
            return false;
        }
        bytes = converted;
    }
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    std::ofstream output(to, std::ios::binary | std::ios::trunc);
    output << bytes;
    if (!output.flush()) {
        std::fprintf(stderr, "sampledata: cannot write %s\n", to.c_str());
        return false;
    }
    return true;
}

// The other sets repeat the story set's files in the folders named here;
// a file of their own takes the place of the story set's.
struct SharedFolders {
    const char* set;
    std::vector<const char*> folders;
};
const SharedFolders kSharedFolders[] = {
    {"DATA/SCRIPTHT", {"DEMO", "ENEMY"}},
    {"DATA/SCRIPTBR", {"DEMO", "ENEMY"}},
    {"DATA/SCRIPTEN", {"DEMO"}},
};
const char* const kStorySet = "DATA/SCRIPT";

// Writes the story set's files of `folder` into `set` where the set has none
// of its own. A file of its own that repeats the story set's is refused: a
// change made to one copy alone would leave the other behind.
bool ShareFolder(const fs::path& source, const fs::path& output, const std::string& set, const char* folder)
{
    const fs::path story = source / kStorySet / folder;
    std::error_code error;
    bool ok = true;
    for (fs::recursive_directory_iterator it(story, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file()) {
            continue;
        }
        const fs::path relative = fs::relative(it->path(), source / kStorySet);
        const fs::path own = source / set / relative;
        std::string ownBytes;
        std::string storyBytes;
        if (!fs::exists(own)) {
            ok = Convert(it->path(), output / set / relative) && ok;
        } else if (!ReadBytes(own, &ownBytes) || !ReadBytes(it->path(), &storyBytes)) {
            ok = false;
        } else if (ownBytes == storyBytes) {
            std::fprintf(stderr, "sampledata: %s repeats %s unchanged; leave it out, the build fills it in\n",
                         own.c_str(), it->path().c_str());
            ok = false;
        }
    }
    if (error) {
        std::fprintf(stderr, "sampledata: cannot list %s\n", story.c_str());
        return false;
    }
    return ok;
}

} // namespace

bool WriteScripts(const fs::path& source, const fs::path& output)
{
    std::error_code error;
    bool ok = true;
    for (fs::recursive_directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file()) {
            ok = Convert(it->path(), output / fs::relative(it->path(), source)) && ok;
        }
    }
    if (error) {
        std::fprintf(stderr, "sampledata: cannot list %s\n", source.c_str());
        return false;
    }
    for (const SharedFolders& shared : kSharedFolders) {
        for (const char* folder : shared.folders) {
            ok = ShareFolder(source, output, shared.set, folder) && ok;
        }
    }
    return ok;
}

} // namespace sample
