// Files on disk behind the Win32 file calls.
#include "port/file.h"

#include "handle.h"
#include "os_path.h"
#include "port/os.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os {

// Serves Win32 file handles from POSIX descriptors: CreateFileA resolves the path, opens it and
// registers a FileObject, and the later calls get that object back through AsFile. The object owns
// the descriptor and closes it when destroyed. Reasons for failure travel in errno, which is also
// what GetLastError reads, so helpers that probe the disk have to put it back. Reads, writes and
// SetFilePointer share the descriptor's one file position.
FileObject::~FileObject()
{
    if (fd >= 0) {
        close(fd);
    }
}

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so a link whose target is missing still counts as an existing
    // name.
    return lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case; the
// smallest such name when several differ only in case, so the choice does
// not depend on directory order. Empty when there is none.
std::string FindFolded(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        return std::string();
    }
    std::string best;
    while (const dirent* entry = readdir(dir)) {
        // Names compare by byte value, where capitals come first: of "Data" and "DATA", "DATA" is
        // chosen.
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (best.empty() || best > entry->d_name)) {
            best = entry->d_name;
        }
    }
    closedir(dir);
    return best;
}

} // namespace

std::string ResolvePath(const char* path)
{
    const std::string text = ToSystemSeparators(path);
    // A path that exists as written is returned untouched, without any folder being scanned.
    if (text.empty() || Exists(text)) {
        return text;
    }
    // The probes and folder scans below can set errno; the value held here is put back before
    // returning.
    const int savedError = errno;
    std::vector<std::string> parts;
    // "/a//b" splits into "", "a", "" and "b". The <= lets a trailing slash yield one last empty
    // part; empty parts are skipped when joining.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // A relative path starts out empty, which FindFolded takes as the current folder.
    std::string resolved = text[0] == '/' ? "/" : "";
    // Goes left to right because a folder can only be scanned under its real spelling: with
    // Data/level.dat on disk, data/LEVEL.DAT first becomes Data, then Data/level.dat.
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        std::string name = part;
        if (part != "." && part != ".." && !Exists(resolved + part)) {
            const std::string folded = FindFolded(resolved, part);
            // A part without a match keeps the caller's spelling, so a file about to be created
            // gets the name that was asked for.
            if (!folded.empty()) {
                name = folded;
            }
        }
        if (!resolved.empty() && resolved.back() != '/') {
            resolved += '/';
        }
        resolved += name;
    }
    // The trailing slash went with the empty parts and is restored here, but not doubled when the
    // result is just "/".
    if (!text.empty() && text.back() == '/' && (resolved.empty() || resolved.back() != '/')) {
        resolved += '/';
    }
    errno = savedError;
    return resolved;
}

} // namespace os

namespace {

os::FileObject* AsFile(HANDLE handle)
{
    // Null, the invalid marker and the current thread's handle are turned away before the lookup;
    // callers report the null result as EBADF.
    if (!handle || handle == INVALID_HANDLE_VALUE || handle == GetCurrentThread()) {
        return nullptr;
    }
    return os::FindHandle<os::FileObject>(handle);
}

// Returns false so that a caller can set errno and give its BOOL failure in one statement.
bool Fail(int error)
{
    errno = error;
    return false;
}

FILETIME ToFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    // 1601-01-01 to 1970-01-01.
    constexpr std::int64_t kEpochDifference = 11644473600LL;
    // Counts 100-nanosecond ticks since 1601: second 0 of 1970 becomes 116444736000000000. Times
    // before 1601 would be negative and are held at 0.
    const std::int64_t ticks = (seconds + kEpochDifference) * 10000000LL + nanoseconds / 100;
    const std::uint64_t value = ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

BOOL SetLock(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD countLow, DWORD countHigh, bool lock)
{
    os::FileObject* object = AsFile(file);
    if (!object) {
        return Fail(EBADF);
    }
    struct flock range {};
    // The system grants a write lock only on a descriptor open for writing. A read-only handle
    // therefore takes a shared lock, which other read-only handles can hold on the same range.
    range.l_type = static_cast<short>(!lock ? F_UNLCK : object->writable ? F_WRLCK : F_RDLCK);
    range.l_whence = SEEK_SET;
    const std::uint64_t start = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
    const std::uint64_t count = (static_cast<std::uint64_t>(countHigh) << 32) | countLow;
    constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
    // Has to return before l_len is filled in, since a length of 0 would lock everything from
    // `start` onwards.
    if (count == 0) {
        return TRUE;
    }
    // off_t is signed, so a start above INT64_MAX would turn negative in the cast.
    if (start > kLargest) {
        return Fail(EINVAL);
    }
    range.l_start = static_cast<off_t>(start);
    // Zero means "to the end of the file and beyond", which covers a range
    // too long to state.
    range.l_len = count > kLargest - start ? 0 : static_cast<off_t>(count);
    // These locks belong to the open file, not the process: two CreateFileA handles in one program
    // can conflict, and closing one leaves the other's locks in place. A conflict fails at once
    // instead of waiting.
    return fcntl(object->fd, F_OFD_SETLK, &range) == 0 ? TRUE : FALSE;
}

} // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile)
{
    (void)shareMode;
    (void)security;
    (void)templateFile;
    if (!path || !path[0]) {
        Fail(ENOENT);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    // Asking for neither read nor write access opens the file for reading.
    int mode = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case CREATE_NEW:
        mode |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        mode |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        mode |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        mode |= O_TRUNC;
        break;
    default:
        Fail(EINVAL);
        return INVALID_HANDLE_VALUE;
    }
    // POSIX leaves O_TRUNC on a read-only open undefined, so CREATE_ALWAYS and TRUNCATE_EXISTING
    // require write access.
    if ((mode & O_TRUNC) && !write) {
        Fail(EINVAL);
        return INVALID_HANDLE_VALUE;
    }
    // Resolving comes before opening so that creating SAVE.DAT beside an existing save.dat reuses
    // that file instead of adding a second one.
    const std::string resolved = os::ResolvePath(path);
    // Folders are refused before anything is truncated or created.
    struct stat info {};
    if (stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        Fail(EISDIR);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = open(resolved.c_str(), mode, 0644);
    if (fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    if (flags & FILE_FLAG_SEQUENTIAL_SCAN) {
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    os::FileObject* object = new os::FileObject;
    object->fd = fd;
    // Kept for SetLock, which picks the lock type by it.
    object->writable = write;
    return os::RegisterHandle(object);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* done, void* overlapped)
{
    if (done) {
        *done = 0;
    }
    os::FileObject* object = AsFile(file);
    if (!object || overlapped || (!buffer && count)) {
        return Fail(object ? EINVAL : EBADF);
    }
    DWORD total = 0;
    // read may deliver less than asked, so it repeats until the count is met or the file ends. The
    // end is a success with a smaller `done`: asking for 100 bytes of a 30-byte file gives TRUE
    // and 30.
    while (total < count) {
        const ssize_t got = read(object->fd, static_cast<char*>(buffer) + total, count - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Bytes read before the error are still reported, as the file position has already
            // moved past them.
            if (done) {
                *done = total;
            }
            return FALSE;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<DWORD>(got);
    }
    if (done) {
        *done = total;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* done, void* overlapped)
{
    if (done) {
        *done = 0;
    }
    os::FileObject* object = AsFile(file);
    if (!object || overlapped || (!buffer && count)) {
        return Fail(object ? EINVAL : EBADF);
    }
    DWORD total = 0;
    while (total < count) {
        const ssize_t put = write(object->fd, static_cast<const char*>(buffer) + total, count - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (done) {
                *done = total;
            }
            // A write of 0 bytes sets no errno, so ENOSPC is supplied; after a negative result the
            // system's own reason stands.
            return put == 0 ? Fail(ENOSPC) : FALSE;
        }
        total += static_cast<DWORD>(put);
    }
    if (done) {
        *done = total;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* high)
{
    os::FileObject* object = AsFile(file);
    struct stat info {};
    if (!object) {
        Fail(EBADF);
        return INVALID_FILE_SIZE;
    }
    if (fstat(object->fd, &info) != 0) {
        return INVALID_FILE_SIZE;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (high) {
        *high = static_cast<DWORD>(size >> 32);
    }
    // The size is split in halves: 5 GiB is 0x140000000, so `high` gets 1 and 0x40000000 is
    // returned. Without `high` the upper half is lost to the caller.
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method)
{
    os::FileObject* object = AsFile(file);
    if (!object) {
        Fail(EBADF);
        return INVALID_SET_FILE_POINTER;
    }
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        Fail(EINVAL);
        return INVALID_SET_FILE_POINTER;
    }
    // Without `high` the distance is a signed 32-bit value.
    const std::int64_t move = high ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*high)) << 32) |
                                                               static_cast<std::uint32_t>(distance))
                                   : static_cast<std::int64_t>(distance);
    // The halves are joined before the sign counts: `high` -1 with distance -16 moves back 16
    // bytes. lseek refuses a position before the start but allows one past the end, without
    // growing the file.
    const off_t position = lseek(object->fd, static_cast<off_t>(move), whence);
    if (position < 0) {
        return INVALID_SET_FILE_POINTER;
    }
    const std::uint64_t where = static_cast<std::uint64_t>(position);
    if (high) {
        *high = static_cast<LONG>(where >> 32);
    }
    return static_cast<DWORD>(where & 0xFFFFFFFFu);
}

BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD countLow, DWORD countHigh)
{
    return SetLock(file, offsetLow, offsetHigh, countLow, countHigh, true);
}

BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD countLow, DWORD countHigh)
{
    return SetLock(file, offsetLow, offsetHigh, countLow, countHigh, false);
}

BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME* accessed, FILETIME* written)
{
    os::FileObject* object = AsFile(file);
    if (!object) {
        return Fail(EBADF);
    }
    struct statx info {};
    // The empty path with AT_EMPTY_PATH makes statx describe the descriptor itself, so a renamed
    // file still answers.
    if (statx(object->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return FALSE;
    }
    // Not every file system records a birth time; the mask tells, and the time of the last status
    // change serves otherwise.
    const statx_timestamp& birth = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
    if (created) {
        *created = ToFileTime(birth.tv_sec, birth.tv_nsec);
    }
    if (accessed) {
        *accessed = ToFileTime(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
    }
    if (written) {
        *written = ToFileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    }
    return TRUE;
}
