/*
 * Fills and empties the sound table that the play layer takes its samples from, turning a sound
 * index into PCM held in memory. OXSND_LoadOneshot joins the root folder and the name table's
 * entry into a path, has the file registered, then passes the entry to the WAV or Ogg loader. Both
 * loaders leave format, pcmSize and pcm in the entry, and a non-null pcm is what marks it as
 * loaded. The name table must be set before the first load, and the sound state must be enabled.
 * Loading and unloading keep three running totals in the shared OXSND_State.
 */
#include "SoundDS/OrbDSoundCtrl.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbFile.h"
#include "IO/OrbFileManager.h"
#include "SoundDS/OrbDSoundLocal.h"
#include "SoundDS/OrbDSoundOgg.h"
#include "port/mmio.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Orb::IO::FileHandle;
using Orb::IO::FileManager;

// Only the pointer is kept, so the caller's table must outlive all loading and hold a name for
// each index below soundCount.
const char** s_oneshotNames = nullptr;
char s_oneshotRoot[64] = "data/sound";

bool SameText(const char* a, const char* b)
{
    // Stops at the shorter string's end; the final compare is then true only if both ended, so
    // "OGG" matches "ogg" but "og" does not. The unsigned char cast keeps tolower defined for
    // bytes above 127.
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

// A registered file of that name, or the file on disk loaded now.
FileHandle FindSoundFile(const std::string& name)
{
    const Orb::Path path(name);
    const FileHandle handle = FileManager::GetHandle(path);
    if (handle != FileManager::INVALID_HANDLE) {
        return handle;
    }
    // A missing or empty file is not loaded, which lets the caller go on to its next extension.
    if (Orb::IO::File::GetSize(path) > 0) {
        return FileManager::Load(path, true);
    }
    return FileManager::INVALID_HANDLE;
}

// Nulling pcm returns the entry to the not-loaded state, so a second call does nothing.
void FreePcm(_OXSNDDATA_T* entry)
{
    if (entry->pcm) {
        Orb::Memory::Allocater::Free(entry->pcm, Orb::Memory::AREA_TYPE_SYS);
    }
    entry->pcm = nullptr;
}

// The WAVE steps: RIFF/WAVE, at least 16 bytes of PCM "fmt ", then "data"
// copied through the I/O buffer.
bool ReadWave(HMMIO file, _OXSNDDATA_T* entry)
{
    MMCKINFO riff{};
    // Without a search flag this descends into whatever chunk comes first, so its id and form type
    // must be checked here.
    if (mmioDescend(file, &riff, nullptr, 0) != MMSYSERR_NOERROR || riff.ckid != FOURCC_RIFF ||
        riff.fccType != mmioFOURCC('W', 'A', 'V', 'E')) {
        return false;
    }
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < 16) {
        return false;
    }
    WAVEFORMATEX format{};
    // A PCM "fmt " chunk may end after 16 bytes, before cbSize. Anything beyond them is passed
    // over by the seek below.
    if (mmioRead(file, reinterpret_cast<char*>(&format), 16) != 16 || format.wFormatTag != WAVE_FORMAT_PCM) {
        return false;
    }
    format.cbSize = 0;
    entry->format = format;
    // Back to the first chunk inside RIFF: dwDataOffset points at the form type and 4 skips
    // "WAVE", so with RIFF at offset 0 this is 8 + 4 = 12. The search for "data" thus works
    // whichever of the two chunks comes first.
    if (mmioSeek(file, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET) == -1) {
        return false;
    }
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize == 0) {
        return false;
    }
    MMIOINFO info{};
    if (mmioGetInfo(file, &info, 0) != MMSYSERR_NOERROR) {
        return false;
    }
    entry->pcmSize = chunk.cksize;
    entry->pcm = static_cast<u8*>(Orb::Memory::Allocater::Malloc(chunk.cksize, Orb::Memory::AREA_TYPE_SYS));
    if (!entry->pcm) {
        return false;
    }
    u32 copied = 0;
    while (copied < chunk.cksize) {
        // An empty buffer is refilled by mmioAdvance; if it is still empty, the file ended before
        // the chunk did. The partly filled pcm is then freed by OXSND_LoadWav.
        if (info.pchNext == info.pchEndRead &&
            (mmioAdvance(file, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead)) {
            return false;
        }
        // Capped by both the chunk and the buffer: with 20000 bytes wanted, 16384 copied and 8192
        // buffered, count is 3616, and bytes after the chunk stay out.
        const u32 count = std::min<u32>(chunk.cksize - copied, static_cast<u32>(info.pchEndRead - info.pchNext));
        std::memcpy(entry->pcm + copied, info.pchNext, count);
        info.pchNext += count;
        copied += count;
    }
    // After direct buffer access the moved pchNext has to be handed back to the mmio handle.
    return mmioSetInfo(file, &info, 0) == MMSYSERR_NOERROR;
}

} // namespace

// The path is copied. At most 63 characters fit beside the terminator; a longer path leaves the
// previous root in place.
void OXSND_SetOneshotRootDir(char* path)
{
    const bool fits = std::strlen(path) < sizeof(s_oneshotRoot);
    ORB_ASSERT_MSG(fits, "OXSND_SetOneshotRootDir: パスが長すぎる");
    if (fits) {
        std::strcpy(s_oneshotRoot, path);
    }
}

// Null makes OXSND_LoadOneshot refuse every load; sounds already loaded stay.
void OXSND_SetOneshotNameTable(const char** names)
{
    s_oneshotNames = names;
}

// True means the sound is in memory, including when it already was; that early return keeps the
// totals from counting an entry twice. The .ogg name is tried first, so it wins where both files
// exist.
bool OXSND_LoadOneshot(int soundIndex)
{
    _OXSNDSTATE_T& s = OXSND_State;
    if (!s.enable || !s_oneshotNames || soundIndex < 0 || soundIndex >= s.soundCount) {
        return false;
    }
    _OXSNDDATA_T* entry = &s.sounds[soundIndex];
    if (entry->pcm) {
        return true;
    }
    std::string name = FormatString("%s/%s.ogg", s_oneshotRoot, s_oneshotNames[soundIndex]);
    FileHandle handle = FindSoundFile(name);
    if (handle == FileManager::INVALID_HANDLE) {
        name = FormatString("%s/%s.wav", s_oneshotRoot, s_oneshotNames[soundIndex]);
        handle = FindSoundFile(name);
    }
    if (handle == FileManager::INVALID_HANDLE) {
        return false;
    }
    // The file stays registered: its reference is kept for the run.
    entry->fileSize = FileManager::GetSize(handle);
    // The name was built above with an extension, so a dot is always found; taking the last one
    // lets the root or sound name contain dots.
    const char* extension = std::strrchr(name.c_str(), '.') + 1;
    if (SameText(extension, "wav")) {
        entry->kind = 0;
        OXSND_LoadWav(name.c_str(), entry);
    } else if (SameText(extension, "ogg")) {
        entry->kind = 1;
        OXSND_LoadOgg(name.c_str(), entry);
    } else {
        return false;
    }
    // The loaders' return values are not used: pcm is null after any failure, and the totals below
    // change only for a sound that really loaded.
    if (!entry->pcm) {
        return false;
    }
    ++s.loadedCount;
    s.loadedPcmSize += entry->pcmSize;
    s.loadedFileSize += entry->fileSize;
    return true;
}

// The entry must come in without pcm, since a buffer already there would be overwritten or, on an
// early failure, freed.
bool OXSND_LoadWav(const char* fileName, _OXSNDDATA_T* entry)
{
    // Pack members exist only as registered bytes.
    const FileHandle handle =
        FileManager::GetInstance() ? FileManager::GetHandle(Orb::Path(fileName)) : FileManager::INVALID_HANDLE;
    HMMIO file = nullptr;
    if (handle != FileManager::INVALID_HANDLE) {
        MMIOINFO memory{};
        // Registered bytes are read in place as a memory file, so they must stay put until
        // mmioClose.
        memory.fccIOProc = FOURCC_MEM;
        memory.pchBuffer = reinterpret_cast<char*>(FileManager::GetAdress(handle));
        memory.cchBuffer = static_cast<LONG>(FileManager::GetSize(handle));
        file = mmioOpenA(nullptr, &memory, MMIO_READ);
    } else {
        // ReadWave copies straight from the I/O buffer, so the disk file needs MMIO_ALLOCBUF to
        // have one.
        file = mmioOpenA(fileName, nullptr, MMIO_READ | MMIO_ALLOCBUF);
    }
    if (!file) {
        return false;
    }
    const bool read = ReadWave(file, entry);
    mmioClose(file, 0);
    if (!read) {
        FreePcm(entry);
    }
    return read;
}

// Decodes the whole stream to 16-bit PCM in one go. Unlike the WAV loader it reads only registered
// files, never the disk. The source and decoder live on the stack, so once the open succeeds each
// way out must pass through qo_ov_clear.
bool OXSND_LoadOgg(const char* fileName, _OXSNDDATA_T* entry)
{
    const OGG_LIBRARY_T* ov = OGG_GetLibrary();
    if (!ov) {
        return false;
    }
    const FileHandle handle = FileManager::GetHandle(Orb::Path(fileName));
    if (handle == FileManager::INVALID_HANDLE) {
        return false;
    }
    OGG_MEMSOURCE_T source;
    OGG_MemReset(&source, handle);
    OGG_DECODER_T decoder;
    OggVorbis_File* vf = OGG_File(&decoder);
    if (ov->qo_ov_open_callbacks(&source, vf, nullptr, 0, OGG_MemCallbacks) < 0) {
        return false;
    }
    const vorbis_info* info = ov->qo_ov_info(vf, -1);
    const ogg_int64_t frames = ov->qo_ov_pcm_total(vf, -1);
    // A length that is unknown or does not fit one buffer is bad data.
    const std::uint64_t bytes = info ? static_cast<std::uint64_t>(frames) * static_cast<u32>(info->channels) * 2u : 0;
    // The size is frames * channels * 2 bytes: 44100 stereo frames give 176400. A negative error
    // code from the total would turn huge in the unsigned product, but frames <= 0 rejects it
    // anyway.
    if (!ov->qo_ov_seekable(vf) || !info || frames <= 0 || bytes > UINT32_MAX) {
        ov->qo_ov_clear(vf);
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(info->channels);
    format.nSamplesPerSec = static_cast<DWORD>(info->rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(info->channels * 2);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    entry->format = format;
    entry->pcmSize = static_cast<u32>(bytes);
    entry->pcm = static_cast<u8*>(Orb::Memory::Allocater::Malloc(entry->pcmSize, Orb::Memory::AREA_TYPE_SYS));
    if (!entry->pcm) {
        ov->qo_ov_clear(vf);
        return false;
    }
    // A stream that ends early leaves silence behind it.
    OGG_ReadPcm(vf, reinterpret_cast<char*>(entry->pcm), entry->pcmSize, 0, 0);
    ov->qo_ov_clear(vf);
    return true;
}

// Subtracts the sizes stored at load time, so pcmSize and fileSize must not change while the sound
// is loaded. An index out of range or not loaded is ignored.
void OXSND_UnloadOneshot(int soundIndex)
{
    _OXSNDSTATE_T& s = OXSND_State;
    if (soundIndex < 0 || soundIndex >= s.soundCount) {
        return;
    }
    _OXSNDDATA_T* entry = &s.sounds[soundIndex];
    if (!entry->pcm) {
        return;
    }
    --s.loadedCount;
    s.loadedPcmSize -= entry->pcmSize;
    s.loadedFileSize -= entry->fileSize;
    FreePcm(entry);
}

// Entries that are not loaded are skipped, so a partly filled table or a repeated call does no
// harm to the totals.
void OXSND_UnloadAll()
{
    for (int i = 0; i < OXSND_State.soundCount; ++i) {
        OXSND_UnloadOneshot(i);
    }
}

u32 OXSND_GetLoadedCount()
{
    return OXSND_State.loadedCount;
}

u32 OXSND_GetLoadedPcmSize()
{
    return OXSND_State.loadedPcmSize;
}

// Covers loaded entries only: an unload lowers it although the file itself stays registered.
u32 OXSND_GetLoadedFileSize()
{
    return OXSND_State.loadedFileSize;
}
