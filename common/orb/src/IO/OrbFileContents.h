// One file of the file manager: its path, handle, bytes and reference count.
#pragma once

#include "IO/OrbFileManager.h"

#include <mutex>
#include <string>

namespace Orb::IO {

class ReferenceCounter {
public:
    virtual void OnZero() {}
    virtual void OnAddRef() {}
    virtual ~ReferenceCounter() = default;

    s32 AddRef();
    // The count after the release; OnZero runs when it reaches 0.
    s32 ReleaseRef();
    s32 GetCount() const { return mCount; }

private:
    s32 mCount = 0;
};

class FileManager::FileContents : public ReferenceCounter {
public:
    enum FLAG : u32 {
        FLAG_FROM_MEMORY = 0x1,
    };

    FileContents(const Path& path, u32 size);
    // Frees the bytes and closes a file still open.
    ~FileContents() override;
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    // A block of `size` bytes (the stored size when 0) in AREA_TYPE_SYS.
    bool CreateBuffer(u32 size);
    void FreeBuffer();
    u8* GetBuffer() const { return mpData.load(); }
    void CloseSystemFile();
    // A pack member whose bytes stay in its pack file until first asked for.
    bool IsDeferred() const { return !mPackPath.empty(); }
    // `packSize` is the pack file's size when it was read: a pack of
    // another size since is not read from.
    void Defer(const std::string& pack, u32 packSize, u32 offset, u8 scrambleKey);
    // A deferred member's bytes, read from its pack once; null (with a
    // warning) when the pack can no longer be read.
    u8* ReadDeferred();
    // Frees a deferred member's bytes; they are read again when next asked for.
    void DropDeferred();

    // False marks a queued request as cancelled.
    std::atomic<bool> mValid{true};
    FileHandle mHandle = INVALID_HANDLE;
    Path mPath;
    u32 mSize;
    HANDLE mhFile = nullptr;
    u32 mFlags = 0;

private:
    // Freed by the load thread while the main thread may read it.
    std::atomic<u8*> mpData{nullptr};
    std::string mPackPath;
    u32 mPackSize = 0;
    u32 mPackOffset = 0;
    u8 mPackKey = 0;
    std::mutex mDeferredLock;
};

} // namespace Orb::IO
