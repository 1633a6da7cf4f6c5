// The user's application-data folder and folder creation.
#include "port/os.h"

#include "os_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finds the user's data folder and creates folders along with their missing parents. The data
// folder is the first absolute path from XDG_DATA_HOME, HOME or the password database, the last
// two with .local/share added, and empty when none is found. Both public calls create through
// MakeFolders, whose codes keep a new folder, an existing one and a failure apart.
std::string DataHome()
{
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') {
        return std::string();
    }
    return std::string(home) + "/.local/share";
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p; returns an ERROR_ code.
int MakeFolders(const std::string& path)
{
    if (path.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    }
    // Makes each prefix in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 keeps the leading
    // slash from producing an empty prefix.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') {
            continue;
        }
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
        }
    }
    // EEXIST was let through above, and a plain file of that name causes it too, so the result is
    // checked to be a folder.
    return IsFolder(path) ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
}

} // namespace

BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create)
{
    (void)owner;
    if (!path || csidl != CSIDL_APPDATA) {
        return FALSE;
    }
    const std::string folder = DataHome();
    // The terminator must fit as well, so MAX_PATH - 1 characters is the longest path accepted.
    if (folder.empty() || folder.size() >= MAX_PATH) {
        return FALSE;
    }
    if (!IsFolder(folder)) {
        if (!create) {
            return FALSE;
        }
        const int result = MakeFolders(folder);
        // Another program may create the folder after the IsFolder check, so "already exists"
        // counts as success.
        if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS) {
            return FALSE;
        }
    }
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return TRUE;
}

int SHCreateDirectoryExA(HWND owner, LPCSTR path, const void* security)
{
    (void)owner;
    (void)security;
    if (!path) {
        return ERROR_PATH_NOT_FOUND;
    }
    std::string folder = os::ToSystemSeparators(path);
    // A lone "/" is kept, so the root reports ERROR_ALREADY_EXISTS and not the error for an empty
    // path.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return MakeFolders(folder);
}
