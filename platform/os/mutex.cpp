// Named mutexes as lock files of the application-data folder. An
// open-file-description lock belongs to the handle, so two handles of one
// process exclude each other as two processes do.
#include "port/os.h"
#include "port/sync.h"

#include "os_handle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Owns the descriptor. Closing it also drops the lock, so CloseHandle on a held mutex releases it.
class NamedMutex : public os::OsObject {
public:
    explicit NamedMutex(int fd) : mFd(fd) {}
    ~NamedMutex() override { close(mFd); }

    bool Lock()
    {
        // Zeroed because l_len 0 covers the whole file and these locks require l_pid to be 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // F_OFD_SETLK does not wait: when another handle holds the lock it fails at once and
        // mOwned stays false.
        mOwned = fcntl(mFd, F_OFD_SETLK, &lock) == 0;
        return mOwned;
    }

    bool Unlock()
    {
        if (!mOwned) {
            return false;
        }
        struct flock lock {};
        lock.l_type = F_UNLCK;
        lock.l_whence = SEEK_SET;
        fcntl(mFd, F_OFD_SETLK, &lock);
        mOwned = false;
        return true;
    }

private:
    int mFd;
    bool mOwned = false;
};

} // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name)
{
    (void)attributes;
    // The name becomes a file name, so a separator would lead out of the folder.
    if (!name || !*name || std::strpbrk(name, "/\\")) {
        SetLastError(EINVAL);
        return nullptr;
    }
    char folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, TRUE)) {
        SetLastError(ENOENT);
        return nullptr;
    }
    const std::string path = std::string(folder) + "/" + name + ".mutex";
    // O_CLOEXEC matters for the lock: a started program that inherited the descriptor would keep
    // it held after this process closed its own.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    auto* mutex = new NamedMutex(fd);
    bool taken = true;
    if (initialOwner) {
        taken = mutex->Lock();
    }
    HANDLE handle = os::RegisterHandle(mutex);
    // The handle is returned even when the lock was not obtained, so a caller must check for
    // ERROR_ALREADY_EXISTS. Without initialOwner no lock is tried and 0 is set.
    SetLastError(taken ? 0 : ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    bool released = false;
    // Runs under the registry lock, so no other thread can close the mutex during the unlock.
    if (!os::WithHandle<NamedMutex>(mutex, [&released](NamedMutex& object) { released = object.Unlock(); })) {
        SetLastError(EBADF);
        return FALSE;
    }
    return released ? TRUE : FALSE;
}
