/*
 * Holds the bytes of one managed file and counts the references to it. A deferred file first
 * records where its bytes lie in a pack; ReadDeferred then loads and unscrambles them on demand,
 * and DropDeferred frees them so that a later request reads them again. Both take the same lock,
 * so a block is not freed while it is being filled. The buffer pointer itself is atomic and can be
 * read without that lock.
 */
#include "IO/OrbFileContents.h"

#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"

#include <cstring>
#include <new>

namespace Orb::IO {

s32 ReferenceCounter::AddRef()
{
    ++mCount;
    OnAddRef();
    return mCount;
}

s32 ReferenceCounter::ReleaseRef()
{
    --mCount;
    if (mCount == 0) {
        OnZero();
    }
    return mCount;
}

FileManager::FileContents::FileContents(const Path& path, u32 size) : mPath(path), mSize(size) {}

FileManager::FileContents::~FileContents()
{
    FreeBuffer();
    CloseSystemFile();
}

void* FileManager::FileContents::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void FileManager::FileContents::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

bool FileManager::FileContents::CreateBuffer(u32 size)
{
    // A size of 0 keeps the stored one; any other replaces it, even if the allocation below fails.
    if (size != 0) {
        mSize = size;
    }
    // The old block goes first, so after a failure there is no buffer at all.
    FreeBuffer();
    u8* data = static_cast<u8*>(Memory::Allocater::Malloc(mSize, Memory::AREA_TYPE_SYS));
    if (!data) {
        DebugHelp::PrintLastError();
        Logger::Error("FileContents::CreateBuffer error![%s %.2f - kbyte]\n", mPath.c_str(),
                      static_cast<double>(mSize) / 1024.0);
        ORB_ASSERT_MSG(data, "メモリが確保できなかった");
        return false;
    }
    mpData.store(data);
    return true;
}

void FileManager::FileContents::FreeBuffer()
{
    // Swapping in null hands the block to exactly one caller, so two threads freeing at once
    // cannot free it twice.
    u8* data = mpData.exchange(nullptr);
    if (data) {
        Memory::Allocater::Free(data, Memory::AREA_TYPE_SYS);
    }
}

void FileManager::FileContents::Defer(const std::string& pack, u32 packSize, u32 offset, u8 scrambleKey)
{
    mPackPath = pack;
    mPackSize = packSize;
    mPackOffset = offset;
    mPackKey = scrambleKey;
}

u8* FileManager::FileContents::ReadDeferred()
{
    std::lock_guard<std::mutex> guard(mDeferredLock);
    // A thread that waited for the lock finds the block the first one loaded and does not read the
    // pack again.
    if (u8* data = GetBuffer()) {
        return data;
    }
    HANDLE pack = CreateFileA(mPackPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD got = 0;
    DWORD high = 0;
    // The order matters: the pack's size is checked before its offset is trusted, and the block is
    // allocated just before the read that fills it. A short read counts as a failure.
    const bool read = pack != INVALID_HANDLE_VALUE && GetFileSize(pack, &high) == mPackSize && high == 0 &&
                      SetFilePointer(pack, static_cast<LONG>(mPackOffset), nullptr, FILE_BEGIN) == mPackOffset &&
                      CreateBuffer(0) && ReadFile(pack, GetBuffer(), mSize, &got, nullptr) && got == mSize;
    if (pack != INVALID_HANDLE_VALUE) {
        CloseHandle(pack);
    }
    if (!read) {
        Logger::Warning("パックからファイルが読み込めませんでした。[%s] %s", mPackPath.c_str(), mPath.c_str());
        // Callers take the size beside the address: they get a block of that
        // size whose zero bytes every reader refuses as a bad file, never a
        // null address with a size.
        if (!GetBuffer() && !CreateBuffer(0)) {
            return nullptr;
        }
        // The block may hold part of a failed read, so all of it is cleared. It stays as the
        // buffer, and later calls return it until it is dropped.
        std::memset(GetBuffer(), 0, mSize);
        return GetBuffer();
    }
    u8* data = GetBuffer();
    if (mPackKey != 0) {
        for (u32 i = 0; i < mSize; ++i) {
            // XOR with the one-byte key: with key 0x5A, a stored 0x41 becomes 0x1B.
            data[i] = static_cast<u8>(data[i] ^ mPackKey);
        }
    }
    return data;
}

void FileManager::FileContents::DropDeferred()
{
    std::lock_guard<std::mutex> guard(mDeferredLock);
    FreeBuffer();
}

void FileManager::FileContents::CloseSystemFile()
{
    if (mhFile) {
        // Clearing the handle afterwards makes a second call, such as the destructor's, do
        // nothing.
        CloseHandle(mhFile);
        mhFile = nullptr;
    }
}

} // namespace Orb::IO
