/*
 * Binds the Vorbis decoder DLL at run time, feeds it compressed bytes and turns its output into
 * PCM with loop points. OGG_LoadLibrary fills one shared table of function pointers, and both read
 * loops call through that table unchecked, so the library has to be loaded before a decoder is
 * opened or read. The decoder pulls its input through one of two callback sets, either from a
 * Win32 handle or from a memory source that carries its own position.
 */
#include "SoundDS/OrbDSoundOgg.h"

#include "port/file.h"
#include "port/module.h"

#include <algorithm>
#include <cstring>

namespace {

HMODULE s_module = nullptr;
OGG_LIBRARY_T s_library = {};

template <class F>
bool Resolve(F* entry, const char* name)
{
    *entry = reinterpret_cast<F>(GetProcAddress(s_module, name));
    return *entry != nullptr;
}

// Also undoes a load that stopped halfway. The table is zeroed with the module, so no pointer into
// the freed DLL remains.
void Unload()
{
    s_library = OGG_LIBRARY_T{};
    if (s_module) {
        FreeLibrary(s_module);
    }
    s_module = nullptr;
}

OGG_MEMSOURCE_T* Source(void* source)
{
    return static_cast<OGG_MEMSOURCE_T*>(source);
}

} // namespace

int OGG_LoadLibrary(const char* fileName)
{
    // Loads are not counted: a second call keeps the present library whatever name it gives, and a
    // single OGG_FreeLibrary undoes them all.
    if (s_module) {
        return OGG_LOAD_OK;
    }
    s_module = LoadLibraryA(fileName ? fileName : "qovorbis.dll");
    if (!s_module) {
        return OGG_LOAD_NO_LIBRARY;
    }
    if (!Resolve(&s_library.Query_sizeof_OggVorbis_File, "Query_sizeof_OggVorbis_File")) {
        Unload();
        return OGG_LOAD_NO_ENTRY;
    }
    // Asked before any decoder exists, because the library writes its record into the fixed space
    // of OGG_DECODER_T and a larger one would run past it.
    if (s_library.Query_sizeof_OggVorbis_File() > OGG_DECODER_SIZE) {
        Unload();
        return OGG_LOAD_RECORD_TOO_LARGE;
    }
    bool resolved = true;
// After the first name that fails, the && skips the remaining lookups; the half-filled table is
// then dropped by Unload.
#define OGG_RESOLVE_ENTRY(name) resolved = resolved && Resolve(&s_library.name, #name);
    OGG_ENTRY_POINTS(OGG_RESOLVE_ENTRY)
#undef OGG_RESOLVE_ENTRY
    if (!resolved) {
        Unload();
        return OGG_LOAD_NO_ENTRY;
    }
    return OGG_LOAD_OK;
}

int OGG_FreeLibrary()
{
    Unload();
    return 0;
}

const OGG_LIBRARY_T* OGG_GetLibrary()
{
    return s_module ? &s_library : nullptr;
}

std::size_t OGG_FileRead(void* buffer, std::size_t size, std::size_t count, void* handle)
{
    if (size == 0) {
        return 0;
    }
    DWORD done = 0;
    ReadFile(handle, buffer, static_cast<DWORD>(size * count), &done, nullptr);
    // Counts whole items as fread does: 10 bytes read with size 4 give 2.
    return done / size;
}

int OGG_FileSeek(void* handle, ogg_int64_t offset, int whence)
{
    DWORD method = 0;
    switch (whence) {
    case 0:
        method = FILE_BEGIN;
        break;
    case 1:
        method = FILE_CURRENT;
        break;
    case 2:
        method = FILE_END;
        break;
    default:
        return -1;
    }
    // Going through u32 to a signed LONG keeps small backward seeks intact: -10 becomes 0xFFFFFFF6
    // and then -10 again.
    const LONG distance = static_cast<LONG>(static_cast<u32>(offset));
    return SetFilePointer(handle, distance, nullptr, method) == INVALID_SET_FILE_POINTER ? -1 : 0;
}

int OGG_FileClose(void* handle)
{
    return CloseHandle(handle) ? 0 : -1;
}

long OGG_FileTell(void* handle)
{
    return static_cast<long>(SetFilePointer(handle, 0, nullptr, FILE_CURRENT));
}

const ov_callbacks OGG_FileCallbacks = {OGG_FileRead, OGG_FileSeek, OGG_FileClose, OGG_FileTell};

// The contents are borrowed, not copied, so they must stay in memory until the decoder is cleared.
void OGG_MemReset(OGG_MEMSOURCE_T* source, Orb::IO::FileHandle handle)
{
    source->handle = handle;
    source->data = Orb::IO::FileManager::GetAdress(handle);
    source->size = Orb::IO::FileManager::GetSize(handle);
    source->position = 0;
}

std::size_t OGG_MemRead(void* buffer, std::size_t size, std::size_t count, void* source)
{
    OGG_MEMSOURCE_T* memory = Source(source);
    if (size == 0 || memory->position >= memory->size) {
        return 0;
    }
    // Only whole items are copied: with 10 bytes left and size 4, two items go out and the
    // position advances by 8.
    const std::size_t items = std::min<std::size_t>(count, (memory->size - memory->position) / size);
    std::memcpy(buffer, memory->data + memory->position, items * size);
    memory->position += static_cast<u32>(items * size);
    return items;
}

int OGG_MemSeek(void* source, ogg_int64_t offset, int whence)
{
    OGG_MEMSOURCE_T* memory = Source(source);
    const u32 low = static_cast<u32>(offset);
    u32 position = 0;
    switch (whence) {
    case 0:
        position = low;
        break;
    case 1:
        // Unsigned wrap-around does the backward seek: position 100 with offset -10 adds
        // 4294967286 and gives 90.
        position = memory->position + low;
        break;
    case 2:
        position = memory->size + low;
        break;
    default:
        return -1;
    }
    // Compared unsigned, so a position before the start lands at the end too.
    if (position > memory->size) {
        memory->position = memory->size;
        return -1;
    }
    memory->position = position;
    return 0;
}

int OGG_MemClose(void*)
{
    return 0;
}

long OGG_MemTell(void* source)
{
    return static_cast<long>(Source(source)->position);
}

const ov_callbacks OGG_MemCallbacks = {OGG_MemRead, OGG_MemSeek, OGG_MemClose, OGG_MemTell};

// One decoder read usually returns far less than asked, so reads are chained until the buffer is
// full. With loopEnd 1000, a read that takes the decoder from 900 to 1100 is dropped: the buffer
// pointer has not moved, so the first read after the jump overwrites it and no gap is left.
int OGG_ReadPcm(OggVorbis_File* vf, char* buffer, u32 size, u32 loopStart, u32 loopEnd)
{
    const OGG_LIBRARY_T& ov = s_library;
    bool looped = false;
    // A loop shorter than one decoder read would drop every read forever;
    // two jumps with nothing kept between them end the data instead.
    bool keptSinceJump = true;
    while (size > 0) {
        long n = ov.qo_ov_read(vf, buffer, static_cast<int>(std::min<u32>(size, 0x7FFFFFFFu)), 0, 2, 1, nullptr);
        // Zero is the end of the data and a negative value a decoder error; both end the fill.
        if (n <= 0) {
            break;
        }
        if (loopEnd > 0 && ov.qo_ov_pcm_tell(vf) >= static_cast<ogg_int64_t>(loopEnd)) {
            n = 0;
            looped = true;
            if (!keptSinceJump || ov.qo_ov_pcm_seek(vf, loopStart) != 0) {
                break;
            }
            keptSinceJump = false;
            continue;
        }
        keptSinceJump = true;
        size -= static_cast<u32>(n);
        buffer += n;
    }
    // Bytes still missing mean the loop was broken off, so the end is reported even if an earlier
    // pass jumped back.
    if (size > 0) {
        std::memset(buffer, 0, size);
        return OGG_READ_END;
    }
    return looped ? OGG_READ_LOOPED : OGG_READ_OK;
}

// Every pass keeps what it read, so size always shrinks and even a very short loop ends without
// the guard of OGG_ReadPcm. When the read that fills the buffer also reaches the loop end, the
// jump is still made, and the next call begins at the loop start.
int OGG_ReadPcmCounted(OggVorbis_File* vf, char* buffer, u32 size, u32 loopStart, u32 loopEnd, u32* bytesRead)
{
    const OGG_LIBRARY_T& ov = s_library;
    if (bytesRead) {
        *bytesRead = 0;
    }
    bool looped = false;
    while (size > 0) {
        const long n = ov.qo_ov_read(vf, buffer, static_cast<int>(std::min<u32>(size, 0x7FFFFFFFu)), 0, 2, 1, nullptr);
        if (n <= 0) {
            std::memset(buffer, 0, size);
            return OGG_READ_END;
        }
        if (bytesRead) {
            *bytesRead += static_cast<u32>(n);
        }
        size -= static_cast<u32>(n);
        buffer += n;
        if (loopEnd > 0 && ov.qo_ov_pcm_tell(vf) >= static_cast<ogg_int64_t>(loopEnd)) {
            looped = true;
            ov.qo_ov_pcm_seek(vf, loopStart);
        }
    }
    return looped ? OGG_READ_LOOPED : OGG_READ_OK;
}
