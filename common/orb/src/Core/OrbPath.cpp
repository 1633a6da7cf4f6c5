/*
 * Turns path text into one normalised form and compares paths on it without regard to ASCII case.
 * Both text constructors run Normalize, which sets the full path, the directory and the file name
 * together, so the three always agree. The extension is not stored but cut from the file name on
 * request, and the list match builds on that cut.
 */
#include "Core/OrbPath.h"

#include "Debug/OrbLogger.h"

#include <cstring>
#include <vector>

namespace Orb {

namespace {

char FoldCase(char c)
{
    // A plain range test does not depend on the locale and is defined for negative char values,
    // unlike tolower.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsFolded(const char* a, std::size_t aLength, const char* b, std::size_t bLength)
{
    // Lengths are passed in, so a piece inside a longer string can be compared without a
    // terminator.
    if (aLength != bLength) {
        return false;
    }
    for (std::size_t i = 0; i < aLength; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

Path::Path(const char* text)
{
    Normalize(text ? std::string(text) : std::string());
}

Path::Path(std::string text)
{
    Normalize(text);
}

// Splits at both separators, resolves "." and "..", then rejoins with "/": "/a/./b\..\c.txt" keeps
// "a" and "c.txt" and gives "/a/c.txt", directory "/a/", file name "c.txt". A trailing separator
// adds only an empty part, so "a/b/" has the file name "b".
void Path::Normalize(const std::string& text)
{
    mPath.clear();
    mDirectory.clear();
    mFileName.clear();

    const bool rooted = !text.empty() && text[0] == '/';
    std::vector<std::string> kept;
    bool first = true;
    std::size_t start = rooted ? 1 : 0;
    // With `<=`, a start equal to the size yields one last empty part; end + 1 then passes the
    // size and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        const bool wasFirst = first;
        first = false;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (wasFirst) {
                Logger::Warning("ルートフォルダより上のパスは定義できません。[%s]", text.c_str());
                // The members were cleared above, so a refused path is left empty.
                return;
            }
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(part);
    }

    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0 || rooted) {
            mPath.push_back('/');
        }
        mPath.append(kept[i]);
    }
    if (rooted && kept.empty()) {
        mPath.push_back('/');
    }
    const std::size_t slash = mPath.rfind('/');
    if (slash == std::string::npos) {
        mFileName = mPath;
    } else {
        mDirectory = mPath.substr(0, slash + 1);
        mFileName = mPath.substr(slash + 1);
    }
}

std::string Path::GetExtension() const
{
    const std::size_t dot = mFileName.rfind('.');
    return dot == std::string::npos ? mFileName : mFileName.substr(dot + 1);
}

bool Path::operator==(const Path& other) const
{
    return EqualsFolded(mPath.data(), mPath.size(), other.mPath.data(), other.mPath.size());
}

bool Path::operator==(const char* text) const
{
    const char* other = text ? text : "";
    return EqualsFolded(mPath.data(), mPath.size(), other, std::strlen(other));
}

bool Path::IsExtension(const char* list) const
{
    const std::string extension = GetExtension();
    const std::string pieces = list ? list : "";
    std::size_t start = 0;
    while (true) {
        std::size_t end = pieces.find(';', start);
        if (end == std::string::npos) {
            end = pieces.size();
        }
        // Pieces are not trimmed, so a space after ";" would count. An empty list is one empty
        // piece and matches only an empty extension.
        if (EqualsFolded(extension.data(), extension.size(), pieces.data() + start, end - start)) {
            return true;
        }
        if (end == pieces.size()) {
            return false;
        }
        start = end + 1;
    }
}

namespace IO {

std::string ExtractFileName(const std::string& text)
{
    const std::size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace IO

} // namespace Orb
