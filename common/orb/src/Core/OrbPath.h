// Path values kept in one normalised form, compared without regard to case.
#pragma once

#include <string>

namespace Orb {

// "/" separators; no empty, "." or ".." component. A leading "/" is kept as
// a root, so absolute paths stay absolute. A ".." in first place (or first
// after the root) is refused with a warning and gives the empty path.
class Path {
public:
    Path() = default;
    Path(const char* text);
    Path(std::string text);
    Path(const Path& other) = default;
    Path& operator=(const Path& other) = default;
    virtual ~Path() = default;

    const char* c_str() const { return mPath.c_str(); }
    std::string GetPath() const { return mPath; }
    // Up to and including the last "/"; empty without one.
    std::string GetDirectory() const { return mDirectory; }
    std::string GetFileName() const { return mFileName; }
    // After the last "." of the file name; the whole file name without one.
    std::string GetExtension() const;

    // ASCII letters fold to one case; every other byte compares as is.
    bool operator==(const Path& other) const;
    bool operator!=(const Path& other) const { return !(*this == other); }
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }

    // `list` holds extensions separated by ";".
    bool IsExtension(const char* list) const;

private:
    void Normalize(const std::string& text);

    std::string mPath;
    std::string mDirectory;
    std::string mFileName;
};

namespace IO {
// The text after the last "/" or "\"; the whole text without one.
std::string ExtractFileName(const std::string& text);
} // namespace IO

} // namespace Orb
