/*
 * Loads files whole into memory and hands them out by path or by a small number, the handle. Load
 * opens and numbers a file on the caller's thread, then reads it there or puts it in mQueue, which
 * FileLoadThread works off through ReadStep; both ways end in RegistFile, which enters the record
 * in mFiles and offers its bytes to the callback of its extension. Memory copies and pack members
 * join the same table through NewMemoryFile. mTableLock guards mFiles and mQueueLock guards
 * mQueue; code that needs both takes the queue lock first. Initialize has to run before the calls
 * that go through Instance().
 */
#include "IO/OrbFileManager.h"

#include "Debug/GUI/OrbGUIListView.h"
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbFileContents.h"
#include "IO/OrbFileListCallback.h"
#include "IO/Resource/OrbResouceManager.h"
#include "port/os.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Orb::IO {

namespace {

// Backs the operator new of the manager and of its thread. A null block becomes std::bad_alloc
// because a new expression does not test the result of an allocation function that may throw, and
// would run the constructor on null.
void* AllocateSystem(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

FileManager* Instance()
{
    ORB_ASSERT(FileManager::mpInstance);
    return FileManager::mpInstance;
}

} // namespace

// Reads queued files: idles at the lowest priority while nothing is queued,
// and works the queue off one step per call at the highest.
class FileManager::FileLoadThread : public Thread::WorkerThread {
public:
    explicit FileLoadThread(FileManager* manager) : WorkerThread("ファイルロードスレッド"), mpManager(manager) {}
    // Stopped here and not left to the base destructor: by then the object is no longer a
    // FileLoadThread, and a Run call still in progress would be using a destroyed part.
    ~FileLoadThread() override { Stop(); }

    static void* operator new(std::size_t size) { return AllocateSystem(size); }
    static void operator delete(void* p) { Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS); }

protected:
    bool Run() override
    {
        // mState is the wake signal. Load sets STATE_BUSY, which is noticed after the current
        // sleep of about 100 ms. STATE_ERROR also counts as work, so requests behind a dropped one
        // are still read.
        if (mpManager->mState.load() == STATE_IDLE) {
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
            Sleep(100);
            return true;
        }
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        mpManager->ReadStep();
        return true;
    }

private:
    FileManager* mpManager;
};

FileManager* FileManager::mpInstance = nullptr;

void* FileManager::operator new(std::size_t size)
{
    return AllocateSystem(size);
}

void FileManager::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

FileManager::FileManager() = default;
FileManager::~FileManager()
{
    // The pointer is null when the list was never shown or has cleared it through its owner
    // reference, and deleting null does nothing.
    delete mpFileList;
}

void FileManager::Initialize()
{
    // A second start would orphan the running thread and the loaded files.
    if (mpInstance) {
        return;
    }
    FileManager* manager = new FileManager;
    // Set before the thread starts, because callbacks run on that thread by RegistFile may call
    // the static methods, which find the manager through mpInstance.
    mpInstance = manager;
    manager->mState.store(STATE_IDLE);
    manager->mFiles.clear();
    manager->mFiles.reserve(64);
    manager->mCallbacks.clear();
    manager->mReaderState.store(READER_START);
    manager->mpLoadThread = new FileLoadThread(manager);
    // A failed start only warns, since synchronous loads and memory files do not need the thread.
    if (!manager->mpLoadThread->Start()) {
        Logger::Warning("FileManager::Initialize: ファイルロードスレッドを開始できません");
    }
}

// Takes everything down in the order thread, queue, table, callbacks, manager. Files are deleted
// whatever their reference count, and no OnRelease is sent from here. Without a manager the call
// does nothing.
void FileManager::Finalize()
{
    FileManager* manager = mpInstance;
    if (!manager) {
        return;
    }
    // The thread is joined before any queued record goes, so no read can
    // land in freed memory.
    delete manager->mpLoadThread;
    manager->mpLoadThread = nullptr;
    {
        Thread::ScopedLock lock(&manager->mQueueLock);
        // When the thread stops between READER_REGISTER and READER_DONE, the front record is in
        // mQueue and in mFiles at once. Deleting it in both loops would free it twice, so this one
        // passes over it.
        for (std::size_t i = 0; i < manager->mQueue.size(); ++i) {
            // A front request already registered belongs to the table.
            if (i == 0 && manager->mFrontRegistered) {
                continue;
            }
            delete manager->mQueue[i];
        }
        manager->mQueue.clear();
        manager->mFrontRegistered = false;
        manager->mReaderState.store(READER_START);
    }
    {
        Thread::ScopedLock lock(&manager->mTableLock);
        for (FileContents* file : manager->mFiles) {
            delete file;
        }
        manager->mFiles.clear();
    }
    for (IFileReadCallback* callback : manager->mCallbacks) {
        delete callback;
    }
    manager->mCallbacks.clear();
    delete manager;
    mpInstance = nullptr;
}

u32 FileManager::GetStatus()
{
    return Instance()->mState.load();
}

// Includes the request being read, which leaves the queue only in READER_DONE or DropFront.
u32 FileManager::GetQueueCount()
{
    FileManager* manager = Instance();
    Thread::ScopedLock lock(&manager->mQueueLock);
    return static_cast<u32>(manager->mQueue.size());
}

// Order matters, as FindCallback takes the first callback that accepts an extension. mCallbacks
// has no lock and the load thread walks it too, so register callbacks before the first queued
// load.
void FileManager::RegistReadCallback(IFileReadCallback* callback)
{
    ORB_ASSERT(callback && "pCallback");
    Instance()->mCallbacks.push_back(callback);
}

FileHandle FileManager::Load(const Path& path, bool synchronous)
{
    FileManager* manager = Instance();
    FileContents* file = nullptr;
    {
        // Held across both lookups: the load thread registers a request
        // before it leaves the queue, so the file is always seen once.
        Thread::ScopedLock lock(&manager->mQueueLock);
        {
            Thread::ScopedLock table(&manager->mTableLock);
            if (FileContents* registered = manager->FindFile(path)) {
                return registered->mHandle;
            }
        }
        // A hit in the queue answers a synchronous call as well, so the handle returned may belong
        // to a file whose bytes are still to come.
        if (FileContents* queued = manager->FindQueued(path)) {
            return queued->mHandle;
        }
        // Opened here even for a queued load: a missing or empty file gives the caller
        // INVALID_HANDLE at once, and only the read is left to the thread.
        file = manager->OpenFile(path);
        if (!file) {
            return INVALID_HANDLE;
        }
        if (!synchronous) {
            manager->mQueue.push_back(file);
            // Stored while the queue lock is held. READER_DONE sets STATE_IDLE under the same lock
            // and only with an empty queue, so it cannot put the thread to sleep over this new
            // request. It also replaces a STATE_ERROR left by an earlier one.
            manager->mState.store(STATE_BUSY);
            return file->mHandle;
        }
    }

    // From here the record is in neither list and belongs to this call alone, so the read needs no
    // lock and each failure deletes it. The handle is copied now because another thread may
    // release the record once RegistFile has put it in the table.
    const FileHandle handle = file->mHandle;
    if (!file->CreateBuffer(0)) {
        delete file;
        return INVALID_HANDLE;
    }
    DWORD got = 0;
    // ReadFile also succeeds when it meets the end of the file early. A file measured at 1000
    // bytes that yields 600 is refused by the second test.
    if (!ReadFile(file->mhFile, file->GetBuffer(), file->mSize, &got, nullptr) || got != file->mSize) {
        // Never register a truncated file.
        DebugHelp::PrintLastError();
        Logger::Warning("ファイルが読み込めませんでした。%s", path.c_str());
        delete file;
        return INVALID_HANDLE;
    }
    file->CloseSystemFile();
    manager->RegistFile(file);
    return handle;
}

FileManager::FileContents* FileManager::OpenFile(const Path& path)
{
    // A queued request keeps this system handle open until it is read, and FILE_SHARE_READ stops
    // others from opening the file for writing meanwhile. Until a record takes the handle over,
    // each failure below has to close it.
    HANDLE system = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (system == INVALID_HANDLE_VALUE) {
        DebugHelp::PrintLastError();
        Logger::Warning("ファイルが読み込めませんでした。%s", path.c_str());
        return nullptr;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(system, &high);
    // A file of 5 GiB reports high = 1 and a low part of 0x40000000, which alone would pass for 1
    // GiB. INVALID_FILE_SIZE is 0xFFFFFFFF, so a file one byte short of 4 GiB is turned away too.
    if (size == INVALID_FILE_SIZE || high != 0) {
        // One block of at most 4 GiB holds a file.
        Logger::Warning("ファイルが読み込めませんでした。%s", path.c_str());
        CloseHandle(system);
        return nullptr;
    }
    // Empty files are refused here and in AddFile, so 0 from GetSize means that the file is not
    // registered.
    if (size == 0) {
        Logger::Warning("[%s] ファイルサイズが0です。[%s]", "class name", path.c_str());
        CloseHandle(system);
        return nullptr;
    }
    const FileHandle handle = NextHandle();
    if (handle == INVALID_HANDLE) {
        Logger::Warning("FileManager::Load: 空きハンドルがありません[%s]", path.c_str());
        CloseHandle(system);
        return nullptr;
    }
    FileContents* file = new FileContents(path, size);
    file->mHandle = handle;
    file->mhFile = system;
    return file;
}

// The bytes are copied during the call, so the caller may free its own block afterwards. A known
// path is not copied again: the old bytes stay, even if `data` differs.
FileHandle FileManager::AddFile(const Path& path, const void* data, u32 size, u8 scrambleKey)
{
    FileManager* manager = Instance();
    if (size == 0) {
        Logger::Warning("[%s] ファイルサイズが0です。[%s]", "class name", path.c_str());
        return INVALID_HANDLE;
    }
    FileHandle registered = INVALID_HANDLE;
    FileContents* file = manager->NewMemoryFile(path, size, &registered);
    // Null has two meanings, told apart by `registered`: the handle of a path already known, or
    // INVALID_HANDLE when no number was free.
    if (!file) {
        return registered;
    }
    if (!file->CreateBuffer(0)) {
        delete file;
        return INVALID_HANDLE;
    }
    if (scrambleKey == 0) {
        std::memcpy(file->GetBuffer(), data, size);
    } else {
        const u8* from = static_cast<const u8*>(data);
        u8* to = file->GetBuffer();
        for (u32 i = 0; i < size; ++i) {
            // With a key of 0x5A the byte 0x41 becomes 0x1B, and applying the key again gives 0x41
            // back.
            to[i] = static_cast<u8>(from[i] ^ scrambleKey);
        }
    }
    const FileHandle handle = file->mHandle;
    manager->RegistFile(file);
    return handle;
}

FileManager::FileContents* FileManager::NewMemoryFile(const Path& path, u32 size, FileHandle* registered)
{
    {
        Thread::ScopedLock table(&mTableLock);
        if (FileContents* known = FindFile(path)) {
            // The reference is taken under the same lock as the lookup, so the record cannot be
            // released in between. Each successful AddFile or AddPackMember of a path therefore
            // needs its own Release.
            known->AddRef();
            *registered = known->mHandle;
            return nullptr;
        }
    }
    // The table lock has been let go by now. NextHandle takes the queue lock and then the table
    // lock, and calling it with the table lock held would reverse the order Load uses and could
    // deadlock the two threads.
    const FileHandle handle = NextHandle();
    if (handle == INVALID_HANDLE) {
        Logger::Warning("FileManager::AddFile: 空きハンドルがありません[%s]", path.c_str());
        *registered = INVALID_HANDLE;
        return nullptr;
    }
    FileContents* file = new FileContents(path, size);
    file->mHandle = handle;
    file->mFlags |= FileContents::FLAG_FROM_MEMORY;
    return file;
}

FileHandle FileManager::AddPackMember(const Path& path, const std::string& pack, const u8* packData, u32 packSize,
                                      u32 offset, u32 size, u8 scrambleKey)
{
    FileManager* manager = Instance();
    // Size 0 goes to AddFile as well, which warns and returns INVALID_HANDLE.
    if (size == 0 || manager->FindCallback(path)) {
        return AddFile(path, packData + offset, size, scrambleKey);
    }
    FileHandle registered = INVALID_HANDLE;
    FileContents* file = manager->NewMemoryFile(path, size, &registered);
    if (!file) {
        return registered;
    }
    // Only the place of the bytes is noted. `packData` is not passed on, so a deferred record does
    // not depend on that memory staying alive.
    file->Defer(pack, packSize, offset, scrambleKey);
    const FileHandle handle = file->mHandle;
    // The test above found no callback for this path, so RegistFile does not offer one a record
    // that has no bytes yet.
    manager->RegistFile(file);
    return handle;
}

// False for an unknown path, for AddFile copies and for pack members, deferred or not, since
// NewMemoryFile marks all of these as coming from memory.
bool FileManager::IsOnDisk(const Path& path)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    const FileContents* file = manager->FindFile(path);
    return file && !(file->mFlags & FileContents::FLAG_FROM_MEMORY);
}

// The reference taken here is the one a last Release gives up. The callback gets the bytes for the
// length of OnLoad only, as they are freed right after it; it must not keep the pointer. Its
// result is not used, and the record stays registered either way.
void FileManager::RegistFile(FileContents* file)
{
    {
        Thread::ScopedLock table(&mTableLock);
        mFiles.push_back(file);
        file->AddRef();
    }
    // Outside the lock: a pack's callback registers its members.
    if (IFileReadCallback* callback = FindCallback(file->mPath)) {
        callback->OnLoad(file->mPath.GetPath(), file->GetBuffer(), file->mSize);
        file->FreeBuffer();
    }
}

void FileManager::Release(Path path)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    FileContents* file = manager->FindFile(path);
    if (!file) {
        Logger::Warning("指定名のファイルは存在しません[%s]", path.c_str());
        return;
    }
    manager->ReleaseFile(file);
}

void FileManager::ReleaseHandle(FileHandle handle)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    FileContents* file = manager->FindFile(handle);
    if (!file) {
        Logger::Warning("指定ハンドルのファイルは存在しません");
        return;
    }
    manager->ReleaseFile(file);
}

// Must be called with mTableLock held. With a count of 2 it drops to 1 and the file stays; with a
// count of 1 the callback is told, the record leaves mFiles and is destroyed.
void FileManager::ReleaseFile(FileContents* file)
{
    if (file->GetCount() > 1) {
        Logger::Log("カウント減らすだけ[%s]", file->mPath.c_str());
        file->ReleaseRef();
        return;
    }
    if (IFileReadCallback* callback = FindCallback(file->mPath)) {
        // Runs under the table lock while the record is still in mFiles. A callback that releases
        // other files enters that lock again on the same thread, so the lock has to allow this. It
        // may also shift mFiles, which is why the position is looked up only afterwards.
        callback->OnRelease(file->mPath.GetPath());
    }
    // The callback may have released other files of the table.
    const auto at = std::find(mFiles.begin(), mFiles.end(), file);
    if (at != mFiles.end()) {
        mFiles.erase(at);
    }
    if (file->ReleaseRef() <= 0) {
        delete file;
    }
}

// Releases the resource of the same file name, gives up one reference to the file and loads it
// again. The bytes are read anew only if that was the last reference; with a count of 2 the record
// stays and Load returns its handle.
FileHandle FileManager::Reload(const Path& path, bool synchronous)
{
    const std::string resource = ExtractFileName(path.GetPath());
    if (Resource::ResourceManager::IsExist(resource, Resource::TYPE_ANY)) {
        Resource::ResourceManager::Release(resource, Resource::TYPE_ANY);
    }
    if (IsExist(path)) {
        Release(path);
    }
    const FileHandle handle = Load(path, synchronous);
    if (handle == INVALID_HANDLE) {
        Logger::Warning("ファイルリロード失敗[%s]", path.c_str());
        return INVALID_HANDLE;
    }
    // For a queued reload this says only that the request was accepted, not that the bytes have
    // arrived.
    Logger::Log("ファイルリロード成功[%s]", path.c_str());
    return handle;
}

void FileManager::Cancel(FileHandle handle)
{
    // Only marked here: the load thread drops them when it meets them, so
    // a request it is reading stays alive until it lets go of it.
    FileManager* manager = Instance();
    Thread::ScopedLock lock(&manager->mQueueLock);
    // The mark counts until READER_REGISTER has made its check. After that the file is registered,
    // and only a release removes it.
    for (FileContents* file : manager->mQueue) {
        if (file->mHandle == handle) {
            file->mValid.store(false);
        }
    }
}

// The record is used after the table lock is let go, so the caller has to hold a reference that
// keeps it alive. Addresses obtained earlier from GetAdress must no longer be in use.
bool FileManager::ReturnToPack(FileHandle handle)
{
    FileManager* manager = Instance();
    FileContents* file = nullptr;
    {
        Thread::ScopedLock table(&manager->mTableLock);
        file = manager->FindFile(handle);
    }
    if (!file || !file->IsDeferred()) {
        return false;
    }
    file->DropDeferred();
    return true;
}

// Returns the manager's own block, not a copy. The first call for a deferred pack member reads it
// on the calling thread, with the table lock already released so that a slow read does not hold up
// other lookups.
u8* FileManager::GetAdress(FileHandle handle)
{
    FileManager* manager = Instance();
    FileContents* file = nullptr;
    {
        Thread::ScopedLock table(&manager->mTableLock);
        file = manager->FindFile(handle);
    }
    ORB_ASSERT_MSG(file, "指定ハンドルのファイルは存在しません。");
    if (!file) {
        return nullptr;
    }
    u8* data = file->GetBuffer();
    if (!data && file->IsDeferred()) {
        return file->ReadDeferred();
    }
    if (!data) {
        Logger::Error("ファイルがまだ読めてないかも。[%s]", file->mPath.c_str());
    }
    return data;
}

// Works as the handle form does, except that an unknown path is logged and gives null without an
// assertion.
u8* FileManager::GetAdress(const Path& path)
{
    FileManager* manager = Instance();
    FileContents* file = nullptr;
    {
        Thread::ScopedLock table(&manager->mTableLock);
        file = manager->FindFile(path);
    }
    if (!file) {
        Logger::Error("指定名のファイルは存在しません。[%s]", path.c_str());
        return nullptr;
    }
    u8* data = file->GetBuffer();
    if (!data && file->IsDeferred()) {
        return file->ReadDeferred();
    }
    if (!data) {
        Logger::Error("ファイルがまだ読めてないかも。[%s]", file->mPath.c_str());
    }
    return data;
}

// The size is fixed when the record is made, so it is right for a pack member not yet read. A
// queued file is not in the table, so its handle gives 0 until it is registered.
u32 FileManager::GetSize(FileHandle handle)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    FileContents* file = manager->FindFile(handle);
    if (!file) {
        Logger::Error("指定ハンドルのファイルは存在しません。");
        return 0;
    }
    return file->mSize;
}

u32 FileManager::GetSize(const Path& path)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    FileContents* file = manager->FindFile(path);
    if (!file) {
        Logger::Error("指定名のファイルは存在しません。[%s]", path.c_str());
        return 0;
    }
    return file->mSize;
}

// An unknown file gives null, not INVALID_HANDLE_VALUE.
HANDLE FileManager::GetSystemHandle(FileHandle handle)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    FileContents* file = manager->FindFile(handle);
    if (!file) {
        Logger::Error("指定ハンドルのファイルは存在しません。");
        return nullptr;
    }
    return file->mhFile;
}

HANDLE FileManager::GetSystemHandle(const Path& path)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    FileContents* file = manager->FindFile(path);
    if (!file) {
        Logger::Error("指定名のファイルは存在しません。[%s]", path.c_str());
        return nullptr;
    }
    return file->mhFile;
}

// The text belongs to the record and is gone when the record is destroyed, so copy it to keep it.
const char* FileManager::GetName(FileHandle handle)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    FileContents* file = manager->FindFile(handle);
    if (!file) {
        Logger::Error("指定のハンドルは存在しません。");
        return nullptr;
    }
    return file->mPath.c_str();
}

// Logs nothing on a miss, so it also serves as a test. A path still in the queue gives
// INVALID_HANDLE.
FileHandle FileManager::GetHandle(const Path& path)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    FileContents* file = manager->FindFile(path);
    return file ? file->mHandle : INVALID_HANDLE;
}

bool FileManager::IsExist(Path path)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    return manager->FindFile(path) != nullptr;
}

// Numbers are given out again once the counter has gone round, so a handle kept after its release
// may be valid for a different file.
bool FileManager::IsValidHandle(FileHandle handle)
{
    FileManager* manager = Instance();
    Thread::ScopedLock table(&manager->mTableLock);
    return manager->FindFile(handle) != nullptr;
}

DebugGUI::ListView* FileManager::ShowFileList(const DebugGUI::TYPES::_rect_tag& rect)
{
    FileManager* manager = mpInstance;
    if (!manager) {
        return nullptr;
    }
    if (!manager->mpFileList) {
        manager->mpFileList = DebugGUI::ListView::Create("File List", rect, &FileListCallback::GetInstance());
        if (!manager->mpFileList) {
            return nullptr;
        }
        // Gives the list the address of the pointer itself, so that it can clear the pointer when
        // it is destroyed before the manager.
        manager->mpFileList->SetOwnerReference(&manager->mpFileList);
    }
    // The names are copied under the lock and handed over after it, so no list code runs while
    // other threads wait for the table.
    stl::sys::vector<std::string> names;
    {
        Thread::ScopedLock table(&manager->mTableLock);
        for (const FileContents* file : manager->mFiles) {
            names.push_back(file->mPath.GetPath());
        }
    }
    manager->mpFileList->SetItems(names);
    return manager->mpFileList;
}

// Counts on from the last number and skips those in use: 7 gives 8, and 32767 gives 1, so 0 is
// never handed out. When another thread takes 8 first, the exchange fails, reloads `last` with 8
// and tries 9. After MAX_HANDLE numbers found in use it gives up.
FileHandle FileManager::NextHandle()
{
    for (u32 tries = 0; tries < MAX_HANDLE; ++tries) {
        u32 last = mLastHandle.load();
        u32 next = 0;
        do {
            next = last >= MAX_HANDLE ? 1 : last + 1;
        } while (!mLastHandle.compare_exchange_weak(last, next));
        // After the counter wraps, numbers of files still loaded are skipped
        // so that a handle always names one file.
        if (!IsHandleInUse(next)) {
            return next;
        }
    }
    return INVALID_HANDLE;
}

// Load reaches this with mQueueLock already held, so the lock has to let its own thread in again.
// The queue lock is kept during the table search because a request enters the table before it
// leaves the queue, so it is found in one or the other.
bool FileManager::IsHandleInUse(FileHandle handle)
{
    Thread::ScopedLock lock(&mQueueLock);
    for (const FileContents* file : mQueue) {
        if (file->mHandle == handle) {
            return true;
        }
    }
    Thread::ScopedLock table(&mTableLock);
    return FindFile(handle) != nullptr;
}

// Both forms expect the caller to hold mTableLock and search the table from the front.
FileManager::FileContents* FileManager::FindFile(const Path& path)
{
    for (FileContents* file : mFiles) {
        if (file->mPath == path) {
            return file;
        }
    }
    return nullptr;
}

FileManager::FileContents* FileManager::FindFile(FileHandle handle)
{
    for (FileContents* file : mFiles) {
        if (file->mHandle == handle) {
            return file;
        }
    }
    return nullptr;
}

FileManager::FileContents* FileManager::FindQueued(const Path& path)
{
    for (FileContents* file : mQueue) {
        if (file->mPath == path) {
            return file;
        }
    }
    return nullptr;
}

// The first callback in order of registration wins; null means that the bytes simply stay in the
// record.
IFileReadCallback* FileManager::FindCallback(const Path& path)
{
    const std::string extension = path.GetExtension();
    for (IFileReadCallback* callback : mCallbacks) {
        if (callback->CheckExtension(extension.c_str())) {
            return callback;
        }
    }
    return nullptr;
}

// The pointer is still the front after the lock is released, since only the load thread removes
// requests while it runs.
FileManager::FileContents* FileManager::QueueFront()
{
    Thread::ScopedLock lock(&mQueueLock);
    return mQueue.empty() ? nullptr : mQueue.front();
}

void FileManager::DropFront()
{
    FileContents* file = QueueFront();
    // Comes first because later calls, logging included, may replace the thread's last error.
    DebugHelp::PrintLastError();
    // A dropped request is reported, not fatal: the reason is a cancel or
    // an unreadable file.
    Logger::Warning("[%s] async read file error![%s %.2f - kbyte]", "class name", file->mPath.c_str(),
                    static_cast<double>(file->mSize) / 1024.0);
    {
        Thread::ScopedLock lock(&mQueueLock);
        // Taken out under the lock before it is destroyed, so that Cancel and FindQueued do not
        // meet a freed record.
        mQueue.pop_front();
    }
    delete file;
}

// A good file takes five calls: READER_START reads it, READER_READ_DONE checks it, READER_REGISTER
// enters it in the table, READER_REGISTERED passes on and READER_DONE pops it. The steps between
// leave room for Cancel, whose mark is tested in each of the first three.
void FileManager::ReadStep()
{
    switch (mReaderState.load()) {
    case READER_START: {
        FileContents* file = QueueFront();
        if (!file) {
            // READER_DONE and not an idle state directly, because the queue may gain a request
            // right now; READER_DONE looks again under the lock before it sets STATE_IDLE.
            mReaderState.store(READER_DONE);
            return;
        }
        if (!file->mValid.load()) {
            mState.store(STATE_ERROR);
            mReaderState.store(READER_ERROR);
            return;
        }
        if (!file->GetBuffer() && !file->CreateBuffer(0)) {
            mState.store(STATE_ERROR);
            mReaderState.store(READER_ERROR);
            return;
        }
        DWORD got = 0;
        if (!ReadFile(file->mhFile, file->GetBuffer(), file->mSize, &got, nullptr) || got != file->mSize) {
            // Report it while the last error is still this read's.
            mState.store(STATE_ERROR);
            // mReaderState is still READER_START, so the next call goes on with the next request.
            DropFront();
            return;
        }
        mReaderState.store(READER_READ_DONE);
        return;
    }
    case READER_READ_DONE:
        if (!QueueFront()->mValid.load()) {
            mState.store(STATE_ERROR);
            mReaderState.store(READER_ERROR);
            return;
        }
        mReaderState.store(READER_REGISTER);
        return;
    case READER_ERROR:
        DropFront();
        mReaderState.store(READER_START);
        return;
    case READER_REGISTER: {
        FileContents* file = QueueFront();
        if (!file->mValid.load()) {
            mReaderState.store(READER_ERROR);
            return;
        }
        file->CloseSystemFile();
        // From here until READER_DONE the record is in both lists. The flag tells READER_DONE to
        // pop it without deleting it, and tells Finalize to leave it to the table.
        mFrontRegistered = true;
        RegistFile(file);
        mReaderState.store(READER_REGISTERED);
        return;
    }
    case READER_REGISTERED:
        mReaderState.store(READER_DONE);
        return;
    case READER_DONE:
    default: {
        Thread::ScopedLock lock(&mQueueLock);
        // Only a request this thread has registered leaves here; one queued
        // since the queue was found empty waits for the next start.
        if (mFrontRegistered && !mQueue.empty()) {
            mQueue.pop_front();
        }
        mFrontRegistered = false;
        if (mQueue.empty()) {
            mState.store(STATE_IDLE);
        }
        mReaderState.store(READER_START);
        return;
    }
    }
}

} // namespace Orb::IO
