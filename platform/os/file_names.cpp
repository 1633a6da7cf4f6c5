// Renaming, removing and flushing files, for savers that must never leave a
// half-written file in place of a good one.
#include "port/file.h"

#include "handle.h"
#include "os_path.h"
#include "os_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries out flush, rename and delete with fsync, renameat2 and unlink, leaving the reason for a
// failure in errno. A saver writes a new file, calls FlushFileBuffers on it and then moves it over
// the old one; the flush must come first, because MoveFileExA can flush the folder but never the
// file's contents. The two path calls resolve letter case through os::ResolvePath and refuse
// folders.
BOOL Fail(int error)
{
    errno = error;
    return FALSE;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The rename is only lasting once the folder that holds the name is flushed.
bool SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "save.dat" gives ".", "/save.dat" gives "/" and "a/save.dat" gives "a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

} // namespace

BOOL FlushFileBuffers(HANDLE file)
{
    if (!file || file == INVALID_HANDLE_VALUE) {
        return Fail(EBADF);
    }
    os::FileObject* object = os::FindHandle<os::FileObject>(file);
    if (!object) {
        return Fail(EBADF);
    }
    return fsync(object->fd) == 0 ? TRUE : FALSE;
}

BOOL MoveFileExA(LPCSTR existingFile, LPCSTR newFile, DWORD flags)
{
    if (!existingFile || !existingFile[0] || !newFile || !newFile[0]) {
        return Fail(ENOENT);
    }
    const std::string from = os::ResolvePath(existingFile);
    const std::string to = os::ResolvePath(newFile);
    if (IsFolder(from) || IsFolder(to)) {
        return Fail(EISDIR);
    }
    // The kernel checks RENAME_NOREPLACE as part of the rename, so a file that appears at the last
    // moment is not overwritten.
    const unsigned int mode = (flags & MOVEFILE_REPLACE_EXISTING) ? 0u : RENAME_NOREPLACE;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), mode) != 0) {
        return FALSE;
    }
    // On this failure the rename has already happened: the file is under its new name, though
    // perhaps not lastingly.
    if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncFolderOf(to)) {
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    if (!path || !path[0]) {
        return Fail(ENOENT);
    }
    const std::string file = os::ResolvePath(path);
    if (IsFolder(file)) {
        return Fail(EISDIR);
    }
    return unlink(file.c_str()) == 0 ? TRUE : FALSE;
}
