// The owner of loaded file contents: files are read by path at once or on
// the load thread, registered under a handle with a reference count, and
// offered to the read callbacks of their extension.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Core/OrbTypes.h"
#include "Thread/OrbThread.h"
#include "port/file.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace Orb::DebugGUI {
class ListView;
namespace TYPES {
struct _rect_tag;
}
} // namespace Orb::DebugGUI

namespace Orb::IO {

using FileHandle = u32;

// A reader of one kind of file (packs, textures), chosen by extension.
class IFileReadCallback {
public:
    virtual ~IFileReadCallback() = default;
    virtual bool CheckExtension(const char* extension) = 0;
    virtual bool OnLoad(const std::string& path, const u8* data, u32 size) = 0;
    virtual void OnRelease(const std::string& path) = 0;
};

class FileManager {
public:
    static constexpr FileHandle INVALID_HANDLE = 0;
    // Handles run from 1 to this and then start at 1 again.
    static constexpr FileHandle MAX_HANDLE = 32767;

    enum STATE : u32 {
        STATE_IDLE = 1,
        STATE_BUSY = 2,
        // A queued request was dropped; shown until the queue has drained.
        STATE_ERROR = 3,
    };

    class FileContents;
    class FileLoadThread;

    static void Initialize();
    static void Finalize();
    static void Update() {}
    static u32 GetStatus();
    static u32 GetQueueCount();
    static FileManager* GetInstance() { return mpInstance; }

    // The manager owns the callback from then on.
    static void RegistReadCallback(IFileReadCallback* callback);

    // The handle of the file with that path, read now or queued for the
    // load thread; 0 on failure. A path already registered or queued gives
    // its handle and leaves the count alone.
    static FileHandle Load(const Path& path, bool synchronous);
    // Registers a copy of the bytes (a pack member), each byte combined by
    // exclusive or with `scrambleKey` on the way (0 copies them as they are).
    // A registered path only gains a reference. 0 for an empty file or a
    // block that cannot be made.
    static FileHandle AddFile(const Path& path, const void* data, u32 size, u8 scrambleKey = 0);
    // Registers a member of the pack file `pack`, read from disk, whose
    // bytes stay there until first asked for (most members of a pack are
    // never used by one stage). A member that a read callback takes (an
    // image, a pack) needs its bytes now: it is registered from `packData`
    // as AddFile does.
    static FileHandle AddPackMember(const Path& path, const std::string& pack, const u8* packData, u32 packSize,
                                    u32 offset, u32 size, u8 scrambleKey);
    // True when the registered file with that path was read from disk as a
    // file of its own.
    static bool IsOnDisk(const Path& path);
    static void Release(Path path);
    // Frees the bytes of a pack member read from its pack file, for a
    // caller done with them: the file stays registered and the next
    // GetAdress reads it again. Files of their own and copies made from
    // memory keep their bytes (there is nothing to read them back from).
    // True when the bytes went.
    static bool ReturnToPack(FileHandle handle);
    static void ReleaseHandle(FileHandle handle);
    static FileHandle Reload(const Path& path, bool synchronous);
    // Queued requests with that handle are dropped unread.
    static void Cancel(FileHandle handle);

    static u8* GetAdress(FileHandle handle);
    static u8* GetAdress(const Path& path);
    static u32 GetSize(FileHandle handle);
    static u32 GetSize(const Path& path);
    static HANDLE GetSystemHandle(FileHandle handle);
    static HANDLE GetSystemHandle(const Path& path);
    static const char* GetName(FileHandle handle);
    static FileHandle GetHandle(const Path& path);
    static bool IsExist(Path path);
    static bool IsValidHandle(FileHandle handle);

    // The debug list of the registered files, made at the first call and
    // filled again at every call; a double click on an image file opens it
    // in a texture viewer. The manager destroys the list with itself. Null
    // without a manager. Main thread only.
    static DebugGUI::ListView* ShowFileList(const DebugGUI::TYPES::_rect_tag& rect);

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    static FileManager* mpInstance;

private:
    // Steps of the load thread, in the reader state.
    enum READER : u32 {
        READER_START = 0,
        READER_READ_DONE = 2,
        READER_ERROR = 3,
        READER_REGISTER = 4,
        READER_REGISTERED = 5,
        READER_DONE = 6,
    };

    FileManager();
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Opens the file and makes its record with a new handle; null (with a
    // warning) when it cannot be opened, is empty or no handle is free.
    FileContents* OpenFile(const Path& path);
    FileHandle NextHandle();
    // A memory file's record under a new handle, or null with *registered
    // set when the path is already known (its reference taken) or
    // INVALID_HANDLE when no handle is free (with a warning).
    FileContents* NewMemoryFile(const Path& path, u32 size, FileHandle* registered);
    bool IsHandleInUse(FileHandle handle);
    FileContents* FindFile(const Path& path);
    FileContents* FindFile(FileHandle handle);
    FileContents* FindQueued(const Path& path);
    void RegistFile(FileContents* file);
    void ReleaseFile(FileContents* file);
    IFileReadCallback* FindCallback(const Path& path);
    // One step of the load thread.
    void ReadStep();
    FileContents* QueueFront();
    // Reports the front request as unread, then removes and destroys it.
    void DropFront();

    FileLoadThread* mpLoadThread = nullptr;
    std::atomic<u32> mState{STATE_IDLE};
    // Handles come from one counter of the manager, on both threads; a new
    // manager numbers from 1 again.
    std::atomic<u32> mLastHandle{0};
    stl::sys::deque<FileContents*, Memory::AREA_TYPE_SYS> mQueue;
    stl::sys::vector<FileContents*, Memory::AREA_TYPE_SYS> mFiles;
    stl::sys::vector<IFileReadCallback*, Memory::AREA_TYPE_SYS> mCallbacks;
    std::atomic<u32> mReaderState{READER_START};
    Thread::MutexLock mTableLock;
    Thread::MutexLock mQueueLock;
    // Load thread only: the front request is in the table already.
    bool mFrontRegistered = false;
    // Cleared by the list when it goes first.
    DebugGUI::ListView* mpFileList = nullptr;

    friend class FileLoadThread;
};

} // namespace Orb::IO
