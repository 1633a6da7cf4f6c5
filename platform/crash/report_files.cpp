// The crash report's folder and files: private to the user, and never
// reached through a link someone else could have planted.
#include "port/crash.h"

#include "../os/handle.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Backslash separators become "/"; false when the path does not fit. Nothing
// is allocated: this runs after a crash.
bool CopySystemPath(const char* path, char* out, std::size_t size)
{
    // Null and empty paths are refused here, so the callers set EINVAL for them as they do for a
    // path that is too long.
    if (!path || !path[0]) {
        return false;
    }
    const std::size_t length = std::strlen(path);
    // The length must stay below the size to leave a byte for the terminator: a 4096-byte buffer
    // takes at most 4095 characters. The loop below runs to i == length and so copies that
    // terminator too.
    if (length >= size) {
        return false;
    }
    for (std::size_t i = 0; i <= length; ++i) {
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    return true;
}

// With O_EXCL the open fails if anything already has the name, a dangling link included. Replacing
// therefore unlinks first, which removes a link itself and not its target. If the name is taken
// again between the two calls, the open fails and nothing foreign is written to.
int CreateNewFile(const char* path, bool replace)
{
    if (replace && unlink(path) != 0 && errno != ENOENT) {
        return -1;
    }
    return open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// A write may take fewer bytes than asked, so the pointer and count move on by what was taken
// until nothing is left. An interrupted call is simply repeated.
bool WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t wrote = write(fd, bytes, count);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        bytes += wrote;
        count -= static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

BOOL OS_CreatePrivateFolder(LPCSTR path)
{
    char folder[PATH_MAX];
    if (!CopySystemPath(path, folder, sizeof(folder))) {
        errno = EINVAL;
        return FALSE;
    }
    std::size_t length = std::strlen(folder);
    // A trailing slash would make lstat follow a link to the folder behind it. Stopping at length
    // 1 keeps the root path "/" whole.
    while (length > 1 && folder[length - 1] == '/') {
        folder[--length] = '\0';
    }
    // A folder that is already there is accepted at this point and has to pass the same checks as
    // a new one.
    if (mkdir(folder, 0700) != 0 && errno != EEXIST) {
        return FALSE;
    }
    struct stat info {};
    if (lstat(folder, &info) != 0) {
        return FALSE;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return FALSE;
    }
    // The folder must belong to the effective user and give group and others no rights: 0700 & 077
    // is 0 and passes, 0755 & 077 is 055 and is refused.
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        errno = EACCES;
        return FALSE;
    }
    return TRUE;
}

HANDLE OS_CreateReportFile(LPCSTR path)
{
    char file[PATH_MAX];
    if (!CopySystemPath(path, file, sizeof(file))) {
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    const int fd = CreateNewFile(file, true);
    if (fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    auto* object = new os::FileObject;
    object->fd = fd;
    object->writable = true;
    return os::RegisterHandle(object);
}

BOOL CopyFileA(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists)
{
    char source[PATH_MAX];
    char target[PATH_MAX];
    if (!CopySystemPath(existingFile, source, sizeof(source)) ||
        !CopySystemPath(newFile, target, sizeof(target))) {
        errno = EINVAL;
        return FALSE;
    }
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return FALSE;
    }
    // The flag is inverted: failIfExists leaves an existing target alone and lets the exclusive
    // open fail.
    const int out = CreateNewFile(target, !failIfExists);
    if (out < 0) {
        const int error = errno;
        close(in);
        errno = error;
        return FALSE;
    }
    bool copied = true;
    char piece[8192];
    for (;;) {
        const ssize_t got = read(in, piece, sizeof(piece));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            copied = false;
            break;
        }
        if (got == 0) {
            break;
        }
        if (!WriteAll(out, piece, static_cast<std::size_t>(got))) {
            copied = false;
            break;
        }
    }
    // Saved before the closes, which could overwrite the errno of a failed read or write.
    const int error = errno;
    close(in);
    if (close(out) != 0) {
        copied = false;
    }
    errno = error;
    return copied ? TRUE : FALSE;
}
