// Browser open, the temporary folder and file stamps.
#include "port/shell.h"

#include "os_path.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to posix_spawnp so that the browser helper gets this process's environment, including its
// display variables.
extern char** environ;

namespace {

std::atomic<ShellOpenHook> s_openHook{nullptr};

bool IsWebAddress(const char* text)
{
    return strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0;
}

// A folder that only this user can enter, and not a link to elsewhere.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    // lstat looks at the link itself, so a symbolic link fails the directory test. The mask
    // refuses any group or other permission: 0700 passes, 0750 does not.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// Returns the folder with a trailing "/", or an empty string on failure. The fallback creates a
// new folder on every call, so GetTempPathA calls this only once.
std::string FindTempFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        return std::string(runtime) + "/";
    }
    // A shared folder gets a fresh, unguessable name of ours (mkdtemp makes it 0700).
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/lumivex-XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so pattern must be writable and
    // holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        return std::string();
    }
    return pattern + "/";
}

} // namespace

std::intptr_t ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show)
{
    (void)owner;
    (void)directory;
    (void)show;
    // Only a plain "open" is supported, with a null verb meaning the same; any parameters are
    // refused.
    if (!file || (verb && std::strcmp(verb, "open") != 0) || (parameters && parameters[0] != '\0')) {
        return SE_ERR_ACCESSDENIED;
    }
    // Requiring a web scheme keeps local files, programs and anything that starts like an option
    // away from xdg-open.
    if (!IsWebAddress(file) || std::strpbrk(file, " \t\r\n") != nullptr) {
        return SE_ERR_ACCESSDENIED;
    }
    if (const ShellOpenHook hook = s_openHook.load()) {
        // Windows callers take a result above 32 as success, hence 33 here and at the end.
        return hook(file) ? 33 : SE_ERR_NOASSOC;
    }
    pid_t child = 0;
    char program[] = "xdg-open";
    std::string address = file;
    char* argv[] = {program, address.data(), nullptr};
    // Returns an error number and not -1, so zero means started. No shell is involved, so "&" or
    // "?" in the address arrives unchanged. Whether a browser then opens is not known here.
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) {
        return SE_ERR_NOASSOC;
    }
    // xdg-open hands over to the browser and ends; reap it so no zombie stays.
    std::thread([child] {
        int status = 0;
        // Waits on a detached thread so the caller is not held up. child is captured by value
        // because the calling frame may be gone by then.
        waitpid(child, &status, 0);
    }).detach();
    return 33;
}

void OS_SetShellOpenHook(ShellOpenHook hook)
{
    s_openHook.store(hook);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer)
{
    static std::once_flag once;
    static std::string folder;
    // Every caller gets the same folder, and a failed first attempt is not repeated.
    std::call_once(once, [] { folder = FindTempFolder(); });
    if (folder.empty()) {
        errno = ENOENT;
        return 0;
    }
    // The needed size counts the terminator, the length returned on success does not. For a folder
    // of 20 characters, size 20 returns 21 and copies nothing; size 21 copies and returns 20.
    if (!buffer || size <= folder.size()) {
        return static_cast<DWORD>(folder.size() + 1);
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

// Either output may be null when the caller does not need it, and neither is written when the file
// cannot be examined.
BOOL OS_GetFileStamp(LPCSTR path, SYSTEMTIME* localWriteTime, DWORD* attributes)
{
    if (!path) {
        return FALSE;
    }
    struct stat info {};
    if (stat(os::ToSystemSeparators(path).c_str(), &info) != 0) {
        return FALSE;
    }
    if (localWriteTime) {
        std::tm local {};
        const std::time_t seconds = info.st_mtim.tv_sec;
        localtime_r(&seconds, &local);
        // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
        localWriteTime->wYear = static_cast<WORD>(local.tm_year + 1900);
        localWriteTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
        localWriteTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
        localWriteTime->wDay = static_cast<WORD>(local.tm_mday);
        localWriteTime->wHour = static_cast<WORD>(local.tm_hour);
        localWriteTime->wMinute = static_cast<WORD>(local.tm_min);
        localWriteTime->wSecond = static_cast<WORD>(local.tm_sec);
        // Nanoseconds are cut down to whole milliseconds: 987654321 gives 987.
        localWriteTime->wMilliseconds = static_cast<WORD>(info.st_mtim.tv_nsec / 1000000);
    }
    if (attributes) {
        DWORD bits = S_ISDIR(info.st_mode) ? OS_FILE_ATTRIBUTE_DIRECTORY : OS_FILE_ATTRIBUTE_ARCHIVE;
        // Looks at the owner's write bit alone, not at whether this process could write the file.
        if ((info.st_mode & S_IWUSR) == 0) {
            bits |= OS_FILE_ATTRIBUTE_READONLY;
        }
        *attributes = bits;
    }
    return TRUE;
}
