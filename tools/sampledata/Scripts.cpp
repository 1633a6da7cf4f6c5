#include "Scripts.h"

#include "port/text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace sample {

namespace {

bool Convert(const fs::path& from, const fs::path& to)
{
    std::ifstream input(from, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    if (!input) {
        std::fprintf(stderr, "sampledata: cannot read %s\n", from.c_str());
        return false;
    }
    std::string bytes = text.str();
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
    return ok;
}

} // namespace sample
