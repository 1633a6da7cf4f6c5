/*
 * Packs files and memory blocks into a zip archive through one minizip handle that is kept from a
 * successful Open until Close. Open settles the folder for relative sources, then AddFile and
 * AddBuffer each write one complete entry, opening it, feeding the data in small pieces and
 * closing it. Both refuse to work without an open archive. Close finishes the archive and drops
 * the folder, while the counts last until Reset, which Open also runs first.
 */
#include "IO/OrbZipWriter.h"

#include "port/shell.h"

#include <minizip/zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace Orb::IO {

namespace {

constexpr u32 kPieceSize = 2048;

bool IsTrimmed(char c)
{
    return c == ' ' || c == '/' || c == '\\';
}

// Entry names use "/" and never start or end with a separator or blank.
std::string EntryName(const std::string& folder, const std::string& fileName)
{
    // With folder "data\sub" and file "a.txt" this builds "data/sub/a.txt". An empty folder adds
    // no separator, so the file name then stands alone.
    std::string name = folder;
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (!name.empty() && name.back() != '/') {
        name += '/';
    }
    name += fileName;
    while (!name.empty() && IsTrimmed(name.back())) {
        name.pop_back();
    }
    std::size_t start = 0;
    while (start < name.size() && name[start] == ' ') {
        ++start;
    }
    while (start < name.size() && (name[start] == '/' || name[start] == '\\')) {
        ++start;
    }
    return name.substr(start);
}

zip_fileinfo EntryInfo(const SYSTEMTIME& time, DWORD attributes)
{
    zip_fileinfo info {};
    info.tmz_date.tm_year = time.wYear;
    // SYSTEMTIME counts months from 1 and minizip from 0, so January goes from 1 to 0.
    info.tmz_date.tm_mon = time.wMonth - 1u;
    info.tmz_date.tm_mday = time.wDay;
    info.tmz_date.tm_hour = time.wHour;
    info.tmz_date.tm_min = time.wMinute;
    info.tmz_date.tm_sec = time.wSecond;
    // Zero makes minizip build the entry's time from tmz_date; any other value would be used in
    // its place.
    info.dosDate = 0;
    info.internal_fa = 0;
    info.external_fa = attributes;
    return info;
}

SYSTEMTIME CurrentUtcTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Flooring to whole days gives the date, and what remains since midnight gives the clock time,
    // cut to whole seconds.
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss clock(floor<seconds>(now - day));
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    time.wHour = static_cast<WORD>(clock.hours().count());
    time.wMinute = static_cast<WORD>(clock.minutes().count());
    time.wSecond = static_cast<WORD>(clock.seconds().count());
    return time;
}

} // namespace

ZipWriter::ZipWriter() : mpArchive(nullptr), mFileCount(0), mTotalBytes(0)
{
}

ZipWriter::~ZipWriter()
{
    Close();
}

void ZipWriter::Reset()
{
    Close();
    mFileCount = 0;
    mTotalBytes = 0;
}

bool ZipWriter::Open(const char* path, const char* baseFolder, bool append)
{
    // Runs before the path is checked, so even a failed Open closes the earlier archive and clears
    // the counts.
    Reset();
    if (!path || path[0] == '\0') {
        return false;
    }
    std::error_code error;
    const std::filesystem::path fullPath = std::filesystem::absolute(path, error);
    if (error) {
        return false;
    }
    // Asking to append to a file that does not exist creates a new archive.
    const bool addToExisting = append && std::filesystem::exists(fullPath, error);
    mpArchive = zipOpen64(fullPath.c_str(), addToExisting ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
    if (!mpArchive) {
        return false;
    }
    if (!baseFolder) {
        mBaseFolder = fullPath.parent_path().string();
    } else {
        mBaseFolder = baseFolder;
    }
    // AddFile puts its own "/" after the folder, so "/data/" becomes "/data". The last character
    // always stays, which keeps a root of "/" from turning into the empty working folder.
    while (mBaseFolder.size() > 1 && IsTrimmed(mBaseFolder.back())) {
        mBaseFolder.pop_back();
    }
    return true;
}

bool ZipWriter::AddFile(const char* sourcePath, const char* folderInArchive, bool deleteSource)
{
    const char* folder = folderInArchive ? folderInArchive : "";
    if (!mpArchive || !sourcePath || std::strchr(folder, ':')) {
        return false;
    }
    std::string source = sourcePath;
    if (source.empty()) {
        return false;
    }
    if (source[0] != '/' && !mBaseFolder.empty()) {
        source = mBaseFolder + "/" + source;
    }
    SYSTEMTIME written {};
    DWORD attributes = 0;
    if (!OS_GetFileStamp(source.c_str(), &written, &attributes)) {
        return false;
    }
    std::FILE* file = std::fopen(source.c_str(), "rb");
    if (!file) {
        return false;
    }
    // Only the last part of the source path enters the archive: "tex/a.png" added under "gfx"
    // becomes "gfx/a.png".
    const std::size_t slash = source.find_last_of('/');
    const std::string name = EntryName(folder, slash == std::string::npos ? source : source.substr(slash + 1));
    const zip_fileinfo info = EntryInfo(written, attributes);
    if (zipOpenNewFileInZip(mpArchive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        std::fclose(file);
        return false;
    }
    // Counted as soon as the entry opens, even if writing its data fails later.
    ++mFileCount;
    bool failed = false;
    char piece[kPieceSize];
    for (;;) {
        const std::size_t count = std::fread(piece, 1, sizeof(piece), file);
        if (count > 0) {
            if (zipWriteInFileInZip(mpArchive, piece, static_cast<unsigned>(count)) != ZIP_OK) {
                failed = true;
                break;
            }
            mTotalBytes += static_cast<u32>(count);
        }
        // A short read means end of file or an error, and ferror tells them apart. A file of 4096
        // bytes takes three reads: 2048, 2048 and 0.
        if (count < sizeof(piece)) {
            failed = failed || std::ferror(file) != 0;
            break;
        }
    }
    // Closed even after a failed write, because minizip needs the current entry ended before the
    // next one starts.
    if (zipCloseFileInZip(mpArchive) != ZIP_OK) {
        failed = true;
    }
    std::fclose(file);
    // A failed entry must never cost the caller its only copy of the file.
    if (deleteSource && !failed) {
        std::remove(source.c_str());
    }
    return !failed;
}

// Null data is accepted with size 0 and gives an empty entry, as the loop then never runs. The
// entry is stamped with the current UTC time.
bool ZipWriter::AddBuffer(const void* data, u32 size, const char* nameInArchive)
{
    if (!mpArchive || !nameInArchive || std::strchr(nameInArchive, ':') || (!data && size > 0)) {
        return false;
    }
    const std::string name = EntryName("", nameInArchive);
    const zip_fileinfo info = EntryInfo(CurrentUtcTime(), OS_FILE_ATTRIBUTE_NORMAL);
    if (zipOpenNewFileInZip(mpArchive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        return false;
    }
    ++mFileCount;
    bool failed = false;
    const char* bytes = static_cast<const char*>(data);
    for (u32 offset = 0; offset < size && !failed; offset += kPieceSize) {
        // The last piece takes what is left: 5000 bytes go out as 2048, 2048 and 904.
        const u32 count = size - offset < kPieceSize ? size - offset : kPieceSize;
        failed = zipWriteInFileInZip(mpArchive, bytes + offset, count) != ZIP_OK;
    }
    mTotalBytes += size;
    if (zipCloseFileInZip(mpArchive) != ZIP_OK) {
        failed = true;
    }
    return !failed;
}

bool ZipWriter::Close()
{
    if (!mpArchive) {
        mBaseFolder.clear();
        return true;
    }
    // zipClose writes the central directory that lists the entries, so a failure here affects the
    // whole archive. The handle is gone either way and is cleared, so that a later Close or the
    // destructor does not use it again.
    const bool closed = zipClose(mpArchive, nullptr) == ZIP_OK;
    mpArchive = nullptr;
    mBaseFolder.clear();
    return closed;
}

} // namespace Orb::IO
