/*
 * Wraps the Win32 file calls for work on whole files and saves the current render target as a
 * picture. Each function that opens a file by path for its own use closes it before returning,
 * while OpenWrite hands the open handle to its caller for WriteData and WriteString. Read only
 * opens the file and leaves sizing, allocation, locking and closing to ReadHandle. SaveScreenShot
 * relies on GetSize to find a free file name.
 */
#include "IO/OrbFile.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "port/d3dxsurface.h"
#include "port/os.h"

#include <cstring>
#include <ctime>
#include <string>

namespace Orb::IO::File {

namespace {

HANDLE OpenRead(const char* path, DWORD share)
{
    return CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

bool Write(const char* path, const void* data, u32 size)
{
    HANDLE file = OpenWrite(path);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    // WriteFile can succeed with fewer bytes than asked, so the count is compared too.
    const bool wrote = WriteFile(file, data, size, &written, nullptr) && written == size;
    // Closed even after a failed write, and a failed close makes the whole write count as failed.
    const bool closed = CloseHandle(file);
    return wrote && closed;
}

HANDLE OpenWrite(const char* path)
{
    // Share mode 0 keeps others from opening the file until the handle is closed.
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void WriteData(HANDLE file, const void* data, u32 size)
{
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    if (size == 0) {
        // With size 0, `data` must be a readable NUL-terminated string; an empty binary block
        // cannot be passed this way.
        size = static_cast<u32>(std::strlen(static_cast<const char*>(data)));
    }
    DWORD written = 0;
    WriteFile(file, data, size, &written, nullptr);
}

void WriteString(HANDLE file, const char* text)
{
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

u32 GetSize(const Path& path)
{
    HANDLE file = OpenRead(path.c_str(), 0);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    // INVALID_FILE_SIZE is 0xFFFFFFFF and would otherwise pass for a huge file. A result of 0
    // therefore means empty, unopenable or unmeasurable.
    return size == INVALID_FILE_SIZE ? 0 : size;
}

bool GetTime(const char* path, FILETIME* created, FILETIME* accessed, FILETIME* written)
{
    HANDLE file = OpenRead(path, 0);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool got = GetFileTime(file, created, accessed, written);
    CloseHandle(file);
    return got;
}

s64 SystemTimeToTime(const SYSTEMTIME* time)
{
    std::tm calendar{};
    calendar.tm_sec = time->wSecond;
    calendar.tm_min = time->wMinute;
    calendar.tm_hour = time->wHour;
    calendar.tm_mday = time->wDay;
    // SYSTEMTIME counts months from 1 and gives the full year, std::tm counts months from 0 and
    // years from 1900: March 2024 becomes 2 and 124.
    calendar.tm_mon = time->wMonth - 1;
    calendar.tm_year = time->wYear - 1900;
    calendar.tm_wday = time->wDayOfWeek;
    calendar.tm_yday = 0;
    calendar.tm_isdst = 0;
    // mktime reads the fields as local time and works out the weekday and day of the year itself,
    // so the values given for those two do not affect the result.
    return static_cast<s64>(std::mktime(&calendar));
}

void* Read(void* buffer, u32 capacity, const char* path)
{
    // A failed open needs no check here: ReadHandle turns the invalid handle into null.
    return ReadHandle(buffer, capacity, OpenRead(path, FILE_SHARE_READ));
}

void* ReadHandle(void* buffer, u32 capacity, HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // Too large for one block (the allocating form also needs the zero byte),
    // or for the block the caller made.
    if (size == INVALID_FILE_SIZE || high != 0 || (buffer && size > capacity)) {
        CloseHandle(file);
        return nullptr;
    }
    void* block = buffer;
    if (!block) {
        // The extra byte cannot wrap the size to 0, because 0xFFFFFFFF was refused above as
        // INVALID_FILE_SIZE.
        block = Memory::Allocater::Malloc(size + 1, Memory::AREA_TYPE_SYS);
        if (!block) {
            CloseHandle(file);
            return nullptr;
        }
    }
    bool complete = false;
    if (LockFile(file, 0, 0, size, 0)) {
        DWORD got = 0;
        complete = ReadFile(file, block, size, &got, nullptr) && got == size;
        UnlockFile(file, 0, 0, size, 0);
    }
    CloseHandle(file);
    if (!complete) {
        // Only a block allocated here is freed; a caller's buffer stays the caller's, though it
        // may hold part of the file.
        if (!buffer) {
            Memory::Allocater::Free(block, Memory::AREA_TYPE_SYS);
        }
        return nullptr;
    }
    if (!buffer) {
        // Index `size` is the extra byte of the allocated block; a caller's buffer may have no
        // room for it and gets no terminator.
        static_cast<u8*>(block)[size] = 0;
    }
    return block;
}

bool SaveScreenShot(const char* fileName, const char* userFolderName)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!device) {
        return false;
    }
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(device->GetRenderTarget(0, &surface)) || !surface) {
        Logger::Warning("サーフェス取得失敗");
        return false;
    }

    // Stays empty without a user folder name or when the lookup fails, which makes the generated
    // path relative to the working directory.
    std::string folder;
    if (userFolderName) {
        char appData[MAX_PATH] = {};
        if (SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, TRUE)) {
            folder = std::string(appData) + "/" + userFolderName + "/";
            SHCreateDirectoryExA(nullptr, (folder + "screenshot/").c_str(), nullptr);
        } else {
            Logger::Warning("ユーザーフォルダ取得失敗");
        }
    }

    std::string target;
    if (fileName) {
        target = fileName;
    } else {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // The first number whose file is missing or empty.
        for (int n = 0;; ++n) {
            // On 5 March 2024 the first candidate is "240305_0000.png"; if that already has
            // content, "240305_0001.png" is tried next.
            target = folder + "screenshot/" +
                     FormatString("%02d%02d%02d_%04d.png", now.wYear % 100, now.wMonth, now.wDay, n);
            if (GetSize(Path(target)) == 0) {
                break;
            }
        }
    }

    const HRESULT saved = D3DXSaveSurfaceToFileA(target.c_str(), D3DXIFF_PNG, surface, nullptr, nullptr);
    Logger::Log("スクリーンショットを保存しました。[%s]", target.c_str());
    // GetRenderTarget added a reference to the surface, which has to be given back whether or not
    // the save worked.
    surface->Release();
    return SUCCEEDED(saved);
}

} // namespace Orb::IO::File
