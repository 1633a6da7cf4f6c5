// RIFF reading in the style of the Windows multimedia I/O functions, over a
// file on disk or a block of memory. A bounded walker: a chunk whose size
// runs past its parent or past the end of the data is never entered, so a
// truncated or malformed WAV fails with a result instead of a huge read.
#pragma once

#include "port/mmsystem.h"

using FOURCC = DWORD;
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
        (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
// I/O procedure of a memory file (MMIOINFO::fccIOProc).
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');

struct HMMIO__;
using HMMIO = HMMIO__*;

// I/O state. While a caller holds it (mmioGetInfo .. mmioSetInfo) it reads
// the bytes between pchNext and pchEndRead directly and calls mmioAdvance
// when they are used up.
struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    UINT wErrorRet;
    LONG cchBuffer;
    char* pchBuffer;
    char* pchNext;
    char* pchEndRead;
    char* pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};
using LPMMCKINFO = MMCKINFO*;

constexpr DWORD MMIO_READ = 0x00000000u;
constexpr DWORD MMIO_WRITE = 0x00000001u;
constexpr DWORD MMIO_READWRITE = 0x00000002u;
constexpr DWORD MMIO_CREATE = 0x00001000u;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000u;

constexpr UINT MMIO_FINDCHUNK = 0x0010u;
constexpr UINT MMIO_FINDRIFF = 0x0020u;
constexpr UINT MMIO_FINDLIST = 0x0040u;

constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = 258;
constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
constexpr MMRESULT MMIOERR_UNBUFFERED = 266;

// Opens `fileName` for reading, or, with a null name and info->fccIOProc ==
// FOURCC_MEM, the caller's info->cchBuffer bytes at info->pchBuffer (they
// must stay valid until mmioClose). Only reading is supported. Null on
// failure, with the reason in info->wErrorRet when info is given.
HMMIO mmioOpenA(LPCSTR fileName, LPMMIOINFO info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// Bytes read (0 at the end), -1 on a bad argument.
LONG mmioRead(HMMIO file, char* buffer, LONG count);
// SEEK_SET 0, SEEK_CUR 1, SEEK_END 2; the new position or -1.
LONG mmioSeek(HMMIO file, LONG offset, int origin);
// Reads the chunk header at the current position (with MMIO_FINDCHUNK,
// MMIO_FINDRIFF or MMIO_FINDLIST the first matching chunk from here, within
// `parent` when given) and moves to its data (past the form type of a RIFF
// or LIST chunk).
MMRESULT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags);
// Moves past the end of the chunk (and its pad byte).
MMRESULT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT flags);
MMRESULT mmioGetInfo(HMMIO file, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetInfo(HMMIO file, const MMIOINFO* info, UINT flags);
// Refills the I/O buffer from the position info->pchNext has reached; at the
// end of the data the buffer comes back empty (pchNext == pchEndRead).
MMRESULT mmioAdvance(HMMIO file, LPMMIOINFO info, UINT flags);
