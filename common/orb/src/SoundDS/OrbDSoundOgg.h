// The Ogg Vorbis decoder library of the DirectSound layer: loading
// "qovorbis.dll" by name, its entry points, the read callbacks over files on
// disk and over file-manager contents, and the PCM read loop with loop
// points.
#pragma once

#include "Core/OrbTypes.h"
#include "IO/OrbFileManager.h"
#include "port/qovorbis.h"

#include <cstddef>

// Bytes reserved for a decoder record wherever one lives.
constexpr int OGG_DECODER_SIZE = 960;

// Space for one OggVorbis_File.
struct OGG_DECODER_T {
    alignas(16) u8 bytes[OGG_DECODER_SIZE];
};
inline OggVorbis_File* OGG_File(OGG_DECODER_T* decoder)
{
    return reinterpret_cast<OggVorbis_File*>(decoder->bytes);
}

// OGG_LoadLibrary results.
enum : int {
    OGG_LOAD_OK = 0,
    OGG_LOAD_NO_LIBRARY = 1,
    OGG_LOAD_NO_ENTRY = 2,
    OGG_LOAD_RECORD_TOO_LARGE = 3,
};

// The entry points, in the order they are resolved after
// Query_sizeof_OggVorbis_File.
#define OGG_ENTRY_POINTS(X)                                                                                            \
    X(qo_ov_clear)                                                                                                     \
    X(qo_ov_open_callbacks)                                                                                            \
    X(qo_ov_test_callbacks)                                                                                            \
    X(qo_ov_test_open)                                                                                                 \
    X(qo_ov_bitrate)                                                                                                   \
    X(qo_ov_bitrate_instant)                                                                                           \
    X(qo_ov_streams)                                                                                                   \
    X(qo_ov_seekable)                                                                                                  \
    X(qo_ov_serialnumber)                                                                                              \
    X(qo_ov_raw_total)                                                                                                 \
    X(qo_ov_pcm_total)                                                                                                 \
    X(qo_ov_time_total)                                                                                                \
    X(qo_ov_raw_seek)                                                                                                  \
    X(qo_ov_pcm_seek)                                                                                                  \
    X(qo_ov_pcm_seek_page)                                                                                             \
    X(qo_ov_time_seek)                                                                                                 \
    X(qo_ov_time_seek_page)                                                                                            \
    X(qo_ov_raw_seek_lap)                                                                                              \
    X(qo_ov_pcm_seek_lap)                                                                                              \
    X(qo_ov_pcm_seek_page_lap)                                                                                         \
    X(qo_ov_time_seek_lap)                                                                                             \
    X(qo_ov_time_seek_page_lap)                                                                                        \
    X(qo_ov_raw_tell)                                                                                                  \
    X(qo_ov_pcm_tell)                                                                                                  \
    X(qo_ov_time_tell)                                                                                                 \
    X(qo_ov_info)                                                                                                      \
    X(qo_ov_comment)                                                                                                   \
    X(qo_ov_read_float)                                                                                                \
    X(qo_ov_read)                                                                                                      \
    X(qo_ov_crosslap)                                                                                                  \
    X(qo_ov_halfrate)                                                                                                  \
    X(qo_ov_halfrate_p)                                                                                                \
    X(qo_SetCPUType)                                                                                                   \
    X(qo_DetectCPU)                                                                                                    \
    X(qo_ScaleOutput)

struct OGG_LIBRARY_T {
    decltype(&::Query_sizeof_OggVorbis_File) Query_sizeof_OggVorbis_File;
#define OGG_DECLARE_ENTRY(name) decltype(&::name) name;
    OGG_ENTRY_POINTS(OGG_DECLARE_ENTRY)
#undef OGG_DECLARE_ENTRY
};

// fileName null means "qovorbis.dll". Nothing happens when the library is
// already loaded. A missing entry point or a record larger than
// OGG_DECODER_SIZE unloads it again.
int OGG_LoadLibrary(const char* fileName);
// Every decoder must be cleared first. Always 0.
int OGG_FreeLibrary();
// The entry points; null while the library is not loaded.
const OGG_LIBRARY_T* OGG_GetLibrary();

// Callbacks over a Win32 file handle (music streams). Seeks use the low 32
// bits of the offset.
std::size_t OGG_FileRead(void* buffer, std::size_t size, std::size_t count, void* handle);
int OGG_FileSeek(void* handle, ogg_int64_t offset, int whence);
int OGG_FileClose(void* handle);
long OGG_FileTell(void* handle);
extern const ov_callbacks OGG_FileCallbacks;

// Callbacks over the contents of a registered file (one-shots). Each open
// decoder reads through a source of its own, so decoders never share a
// read position.
struct OGG_MEMSOURCE_T {
    Orb::IO::FileHandle handle;
    const u8* data;
    u32 size;
    u32 position;
};
// Points the source at the start of the file's contents; before each open.
void OGG_MemReset(OGG_MEMSOURCE_T* source, Orb::IO::FileHandle handle);
std::size_t OGG_MemRead(void* buffer, std::size_t size, std::size_t count, void* source);
int OGG_MemSeek(void* source, ogg_int64_t offset, int whence);
int OGG_MemClose(void* source);
long OGG_MemTell(void* source);
extern const ov_callbacks OGG_MemCallbacks;

// OGG_ReadPcm results.
enum : int {
    OGG_READ_OK = 0,
    OGG_READ_LOOPED = 1, // the stream jumped back to the loop start at least once
    OGG_READ_END = 2, // the data ended; the rest of the buffer is silence
};

// Fills exactly `size` bytes with 16-bit little-endian PCM. With a loop end
// above 0, a read that carries the decoder to or past it is dropped and the
// decoder goes back to the loop start.
int OGG_ReadPcm(OggVorbis_File* vf, char* buffer, u32 size, u32 loopStart, u32 loopEnd);

// The read loop of the XAudio2 sound system: as OGG_ReadPcm, but the read
// that reaches the loop end is kept before the jump back (the seek's result
// is not looked at), and *bytesRead, when given, receives the bytes decoded
// (the silence after the end of the data not counted).
int OGG_ReadPcmCounted(OggVorbis_File* vf, char* buffer, u32 size, u32 loopStart, u32 loopEnd, u32* bytesRead);
