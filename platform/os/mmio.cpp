// RIFF reading over a file read whole or over the caller's memory. The whole
// source is the I/O buffer, so mmioGetInfo hands out the bytes from the
// current position to the end and mmioAdvance has nothing more to add.
#include "port/mmio.h"

#include "os_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// State of one open source. data points either into owned or at the caller's memory, and every
// function that moves pos keeps it at or below size, which the unsigned subtraction in mmioRead
// relies on.
struct HMMIO__ {
    std::vector<char> owned; // the file's bytes (a memory file keeps none)
    char* data = nullptr;
    DWORD size = 0;
    DWORD pos = 0;
};

namespace {

// Positions are LONG in this interface.
constexpr std::uint64_t kMaxSize = 0x7FFFFFFFu;

// Builds the value from the highest byte down, so the result does not depend on the host's byte
// order: 24 01 00 00 gives 0x124. The BYTE cast stops a char of 0x80 or more from being
// sign-extended over the higher bits.
DWORD ReadLe32(const char* bytes)
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<BYTE>(bytes[i]);
    }
    return value;
}

// Lets mmioOpenA record the reason and return null in one statement. info is optional when a file
// is opened by name, hence the check.
HMMIO Fail(LPMMIOINFO info, MMRESULT reason)
{
    if (info) {
        info->wErrorRet = reason;
    }
    return nullptr;
}

// Sets reason before each failing return. After success it still holds a leftover code, so it may
// be read only when the result is false.
bool ReadWholeFile(const char* name, std::vector<char>* bytes, MMRESULT* reason)
{
    const std::string path = os::ResolvePath(name);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *reason = MMIOERR_FILENOTFOUND;
        return false;
    }
    struct stat info {};
    // Directories and pipes are refused because st_size has to give the byte count. The limit
    // keeps every later cast to LONG in range.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= kMaxSize;
    *reason = MMIOERR_CANNOTOPEN;
    if (ok) {
        try {
            bytes->resize(static_cast<size_t>(info.st_size));
        } catch (const std::bad_alloc&) {
            *reason = MMIOERR_OUTOFMEMORY;
            ok = false;
        }
    }
    size_t got = 0;
    while (ok && got < bytes->size()) {
        const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
        // A zero here means the file became shorter after fstat. That counts as a failure, since
        // the rest of the buffer would hold zeros and not file data.
        if (n <= 0) {
            *reason = MMIOERR_CANNOTREAD;
            ok = false;
        } else {
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}

// The position a caller's I/O state has reached; false when it points
// outside the data.
bool PositionOf(const HMMIO__* file, const MMIOINFO* info, DWORD* pos)
{
    // One past the last byte is accepted, because that is where pchNext stands once everything has
    // been consumed.
    if (!info || info->pchNext < file->data || info->pchNext > file->data + file->size) {
        return false;
    }
    *pos = static_cast<DWORD>(info->pchNext - file->data);
    return true;
}

void FillInfo(HMMIO file, LPMMIOINFO info)
{
    std::memset(info, 0, sizeof(*info));
    info->dwFlags = MMIO_READ;
    // An empty owned with data set means the bytes belong to the caller, which is how a memory
    // file is told from one read from disk.
    info->fccIOProc = file->owned.empty() && file->data ? FOURCC_MEM : FOURCC_DOS;
    info->cchBuffer = static_cast<LONG>(file->size);
    info->pchBuffer = file->data;
    info->pchNext = file->data + file->pos;
    info->pchEndRead = file->data + file->size;
    info->pchEndWrite = info->pchEndRead;
    info->lBufOffset = 0;
    // The whole source is already in the buffer, so the disk offset stands at the end whatever pos
    // is.
    info->lDiskOffset = static_cast<LONG>(file->size);
    info->hmmio = file;
}

} // namespace

HMMIO mmioOpenA(LPCSTR fileName, LPMMIOINFO info, DWORD flags)
{
    if (flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) {
        return Fail(info, MMSYSERR_INVALPARAM);
    }
    auto* file = new (std::nothrow) HMMIO__();
    if (!file) {
        return Fail(info, MMIOERR_OUTOFMEMORY);
    }
    if (!fileName) {
        // A memory file is described by info alone, so here info is required. A positive cchBuffer
        // also makes the cast to DWORD exact.
        if (!info || info->fccIOProc != FOURCC_MEM || !info->pchBuffer || info->cchBuffer <= 0) {
            delete file;
            return Fail(info, MMSYSERR_INVALPARAM);
        }
        // The caller's buffer is borrowed and not copied. It must stay valid until mmioClose.
        file->data = info->pchBuffer;
        file->size = static_cast<DWORD>(info->cchBuffer);
    } else {
        MMRESULT reason = MMSYSERR_NOERROR;
        if (!ReadWholeFile(fileName, &file->owned, &reason)) {
            delete file;
            return Fail(info, reason);
        }
        // data points into owned, so owned must not be resized from here on.
        file->data = file->owned.data();
        file->size = static_cast<DWORD>(file->owned.size());
    }
    if (info) {
        info->wErrorRet = MMSYSERR_NOERROR;
    }
    return file;
}

MMRESULT mmioClose(HMMIO file, UINT)
{
    if (!file) {
        return MMSYSERR_INVALPARAM;
    }
    // Frees the bytes of a file read from disk, so pointers obtained through mmioGetInfo end with
    // the handle. A caller's own buffer is left alone.
    delete file;
    return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO file, char* buffer, LONG count)
{
    if (!file || count < 0 || (count > 0 && !buffer)) {
        return -1;
    }
    // Short reads are normal: with size 100, pos 90 and count 20 this gives 10, and at the end it
    // gives 0. Only bad arguments return -1.
    const DWORD n = std::min(static_cast<DWORD>(count), file->size - file->pos);
    if (n > 0) {
        std::memcpy(buffer, file->data + file->pos, n);
    }
    file->pos += n;
    return static_cast<LONG>(n);
}

LONG mmioSeek(HMMIO file, LONG offset, int origin)
{
    if (!file) {
        return -1;
    }
    std::int64_t base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = file->pos;
        break;
    case 2:
        base = file->size;
        break;
    default:
        return -1;
    }
    // Summed in 64 bits so that pos plus a large offset cannot overflow. With size 100, origin 2
    // and offset -8 the target is 92; a target below zero fails and leaves pos where it was.
    const std::int64_t target = base + offset;
    if (target < 0) {
        return -1;
    }
    // Past the end there is nothing to read: stop there.
    file->pos = static_cast<DWORD>(std::min<std::int64_t>(target, file->size));
    return static_cast<LONG>(file->pos);
}

// Walks sibling chunks from the current position, which must be at a chunk header. A container
// that does not match is skipped whole; its children are not searched.
MMRESULT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags)
{
    if (!file || !chunk) {
        return MMSYSERR_INVALPARAM;
    }
    // chunk is both the request and the result, so the wanted values are taken before a match
    // overwrites them.
    const FOURCC wantedId = chunk->ckid;
    const FOURCC wantedType = chunk->fccType;
    std::uint64_t end = file->size;
    if (parent) {
        // The parent's data bounds the search, but never beyond the file: dwDataOffset 8 and
        // cksize 36 end it at 44.
        end = std::min<std::uint64_t>(end, std::uint64_t(parent->dwDataOffset) + parent->cksize);
    }
    std::uint64_t pos = file->pos;
    while (pos + 8 <= end) {
        const char* header = file->data + pos;
        const FOURCC id = ReadLe32(header);
        const DWORD size = ReadLe32(header + 4);
        const std::uint64_t dataOffset = pos + 8;
        const std::uint64_t dataEnd = dataOffset + size;
        const bool container = id == FOURCC_RIFF || id == FOURCC_LIST;
        // An outer RIFF that claims more than the file holds is read up to
        // the end of the file (its chunks are checked against that); any
        // other chunk must fit inside what holds it.
        if (dataEnd > end && !(container && !parent)) {
            break;
        }
        FOURCC type = 0;
        if (container) {
            // The four type bytes count as part of the container's size and must be present before
            // they are read.
            if (size < 4 || dataOffset + 4 > end) {
                break;
            }
            type = ReadLe32(file->data + dataOffset);
        }
        // With no find flag set, the first well-formed chunk is the match.
        bool match = true;
        if (flags & MMIO_FINDCHUNK) {
            match = id == wantedId;
        } else if (flags & MMIO_FINDRIFF) {
            match = id == FOURCC_RIFF && type == wantedType;
        } else if (flags & MMIO_FINDLIST) {
            match = id == FOURCC_LIST && type == wantedType;
        }
        if (match) {
            chunk->ckid = id;
            chunk->cksize = size;
            chunk->fccType = type;
            chunk->dwDataOffset = static_cast<DWORD>(dataOffset);
            chunk->dwFlags = 0;
            // For a container the position goes past the type, to the first child, while
            // dwDataOffset stays at the type. A RIFF header at 0 gives dwDataOffset 8 and position
            // 12.
            file->pos = static_cast<DWORD>(dataOffset + (container ? 4 : 0));
            return MMSYSERR_NOERROR;
        }
        // Chunks start on even offsets, so an odd size has a pad byte that cksize does not count.
        // A header at 12 with size 5 has data from 20 to 25, and the next header is at 26.
        pos = dataEnd + (size & 1);
    }
    // A failed search moves the position to where the walk stopped. A caller that wants to search
    // the same range again must seek back first.
    file->pos = static_cast<DWORD>(std::min<std::uint64_t>(pos, file->size));
    return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT)
{
    if (!file || !chunk) {
        return MMSYSERR_INVALPARAM;
    }
    // Works only from the values mmioDescend stored, including the pad byte: offset 20 and size 5
    // lead to 26. The clamp matters for an outer RIFF that claims more than the file holds.
    const std::uint64_t end = std::uint64_t(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    file->pos = static_cast<DWORD>(std::min<std::uint64_t>(end, file->size));
    return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO file, LPMMIOINFO info, UINT)
{
    if (!file || !info) {
        return MMSYSERR_INVALPARAM;
    }
    FillInfo(file, info);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO file, const MMIOINFO* info, UINT)
{
    DWORD pos = 0;
    // Only pchNext is taken from the caller's state; changes to its other fields have no effect.
    if (!file || !PositionOf(file, info, &pos)) {
        return MMSYSERR_INVALPARAM;
    }
    file->pos = pos;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO file, LPMMIOINFO info, UINT)
{
    DWORD pos = 0;
    if (!file || !PositionOf(file, info, &pos)) {
        return MMSYSERR_INVALPARAM;
    }
    file->pos = pos;
    // The refill leaves pchNext where the caller had it. Once that equals pchEndRead, advancing
    // yields no more data, and this is the caller's sign to stop.
    FillInfo(file, info);
    return MMSYSERR_NOERROR;
}
