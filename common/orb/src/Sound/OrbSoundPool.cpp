/*
 * Turns database entries into sounds held in memory. A database is an ordered list whose position
 * is the sound id; load takes an id, finds a file under the root folder, lets the matching record
 * decode it and then adds its sizes to the pool's totals. A record's clear takes the same sizes
 * off again through the hub's pool, so loading and clearing have to stay paired. createDecodeData
 * must run before load, because without the record table no id is accepted.
 */
#include "Sound/OrbSoundPool.h"

#include "Core/OrbPath.h"
#include "Debug/OrbDebugFont.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbPrimitive.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "IO/OrbFile.h"
#include "IO/OrbJsonUtil.h"
#include "Sound/OrbSound.h"
#include "SoundDS/OrbDSoundOgg.h"
#include "port/mmio.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Orb {

namespace {

using IO::FileHandle;
using IO::FileManager;

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kXwma = mmioFOURCC('X', 'W', 'M', 'A');
constexpr WORD kXwmaTag = 0xFFFE;

void* AllocSys(u32 size)
{
    return Memory::Allocater::Malloc(size, Memory::AREA_TYPE_SYS);
}

void FreeSys(void* p)
{
    if (p) {
        Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
    }
}

// The match is exact, case included, and yields the category number: BGM 1, SE 2, VOICE 3, AMBIENT
// 4. Other text, the empty string included, becomes 0, which setup warns about yet still stores.
s32 TypeFromText(const std::string& text)
{
    if (text == "SE") {
        return 2;
    }
    if (text == "VOICE") {
        return 3;
    }
    if (text == "BGM") {
        return 1;
    }
    if (text == "AMBIENT") {
        return 4;
    }
    return 0;
}

// A registered file is read from its bytes (a pack member exists only
// there), anything else from disk.
HMMIO OpenRiff(const std::string& path)
{
    const FileHandle handle = FileManager::GetHandle(Path(path));
    if (handle != FileManager::INVALID_HANDLE) {
        // The memory file is read in place: given pchBuffer, mmio allocates nothing and mmioClose
        // frees nothing, so the registered bytes must stay put until the file is closed.
        MMIOINFO memory{};
        memory.fccIOProc = FOURCC_MEM;
        memory.pchBuffer = reinterpret_cast<char*>(FileManager::GetAdress(handle));
        memory.cchBuffer = static_cast<LONG>(FileManager::GetSize(handle));
        return mmioOpenA(nullptr, &memory, MMIO_READ);
    }
    return mmioOpenA(path.c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
}

// Copies `size` bytes from the current position through the I/O buffer.
bool CopyThroughBuffer(HMMIO file, u8* destination, u32 size)
{
    MMIOINFO info{};
    if (mmioGetInfo(file, &info, 0) != MMSYSERR_NOERROR) {
        return false;
    }
    u32 copied = 0;
    while (copied < size) {
        // An advance that succeeds but brings no bytes means the end of the file, so a chunk size
        // larger than the file ends in false instead of an endless loop. With 5000 bytes left in
        // the buffer and refills of 8192, a 20000-byte chunk is copied as 5000, 8192 and 6808.
        if (info.pchNext == info.pchEndRead &&
            (mmioAdvance(file, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead)) {
            return false;
        }
        const u32 count = std::min<u32>(size - copied, static_cast<u32>(info.pchEndRead - info.pchNext));
        std::memcpy(destination + copied, info.pchNext, count);
        info.pchNext += count;
        copied += count;
    }
    // The loop moved only the local copy of pchNext; mmioSetInfo hands the new position back to
    // the file.
    return mmioSetInfo(file, &info, 0) == MMSYSERR_NOERROR;
}

} // namespace

// ---- databases -------------------------------------------------------------------------

bool SoundPool::Database::setup(int count, const char* const* paths, const int* types)
{
    // A null path becomes an empty string instead of being skipped, so paths[i] keeps id i. A zero
    // count or a missing array leaves an empty database and still returns true.
    mEntries.clear();
    if (count > 0 && paths && types) {
        for (int i = 0; i < count; ++i) {
            mEntries.push_back({paths[i] ? paths[i] : "", types[i]});
        }
    }
    Logger::Log("SoundPool::Database::setup: Total:%d", static_cast<int>(mEntries.size()));
    Logger::BreakPoint(__FILE__, __LINE__);
    return true;
}

bool SoundPool::Database::setup(IO::FileHandle handle)
{
    // Cleared before any check, so a failed call leaves the database empty rather than with its
    // former entries. Pointers obtained from getEntry are dead after this.
    mEntries.clear();
    if (handle == FileManager::INVALID_HANDLE) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(FileManager::GetAdress(handle));
    const u32 size = FileManager::GetSize(handle);
    picojson::value root;
    std::string error;
    if (!Json::Parse(text, size, &root, &error)) {
        Logger::Log("%s", error.c_str());
        Logger::BreakPoint(__FILE__, __LINE__);
        return false;
    }
    if (!root.is<picojson::object>() || !root.contains("db") || !root.get("db").is<picojson::array>()) {
        Logger::Warning("SoundPool::Database::setup: \"db\"の配列がありません");
        Logger::BreakPoint(__FILE__, __LINE__);
        return false;
    }
    const picojson::array& elements = root.get("db").get<picojson::array>();
    for (const picojson::value& element : elements) {
        // A bad element keeps its place, so the ids after it stay as written.
        const bool hasPath = element.is<picojson::object>() && element.contains("Path") &&
            element.get("Path").is<std::string>();
        const bool hasType = element.is<picojson::object>() && element.contains("Type") &&
            element.get("Type").is<std::string>();
        const std::string path = hasPath ? element.get("Path").get<std::string>() : std::string();
        if (!hasPath) {
            Logger::Warning("SoundPool::Database::setup: Pathがありません (%d)", static_cast<int>(mEntries.size()));
            Logger::BreakPoint(__FILE__, __LINE__);
        }
        const std::string typeText = hasType ? element.get("Type").get<std::string>() : std::string();
        const s32 type = TypeFromText(typeText);
        if (type == 0) {
            Logger::Warning("SoundPool::Database::setup: Type Unknown (%s, %s)", path.c_str(), typeText.c_str());
            Logger::BreakPoint(__FILE__, __LINE__);
        }
        mEntries.push_back({path, type});
    }
    Logger::Log("SoundPool::Database::setup: Total:%d", static_cast<int>(mEntries.size()));
    Logger::BreakPoint(__FILE__, __LINE__);
    return true;
}

SoundPool::Database::Entry* SoundPool::Database::getEntry(u32 index)
{
    return &mEntries.at(index);
}

s32 SoundPool::Database::getType(u32 index)
{
    return mEntries.at(index).type;
}

// ---- decoded sounds ----------------------------------------------------------------------

SoundPool::DecodeData::~DecodeData()
{
    clear();
}

// Frees the blocks but leaves mSize, mFileSize and the pool's totals alone; clear and the failure
// path of decodeWav deal with those. The null pointers make a second call harmless.
void SoundPool::DecodeData::freeData()
{
    FreeSys(mpData);
    FreeSys(mpPacketTable);
    mpData = nullptr;
    mpPacketTable = nullptr;
    mPacketCount = 0;
}

void SoundPool::DecodeData::clear()
{
    Sound* hub = Sound::getInstance();
    // Held data is taken to be counted: load adds these amounts right after a successful decode,
    // and here they come off. A record filled by calling a decoder directly would lower totals
    // that never rose. The sizes are zeroed only after this subtraction.
    if (mpData && hub) {
        SoundPool* pool = hub->getPool();
        --pool->mLoadedCount;
        pool->mBufferBytes -= mSize;
        pool->mFileBytes -= mFileSize;
    }
    freeData();
    mSize = 0;
    mFileSize = 0;
    mType = TYPE_NONE;
    mFormat = WAVEFORMATEX{};
}

bool SoundPool::DecodeData::decodeWav(const std::string& path)
{
    // The type picks the RIFF form to expect and must be set before the call, as load does. The
    // record must hold no data yet, since its pointers are overwritten without being freed.
    if (mType != TYPE_WAV && mType != TYPE_XWMA) {
        return false;
    }
    const bool xwma = mType == TYPE_XWMA;
    HMMIO file = OpenRiff(path);
    if (!file) {
        return false;
    }
    // Failures after the open go through here, so the file is closed and a packet table already
    // read is freed. mFormat may stay filled; load wipes it with clear.
    const auto fail = [this, file] {
        mmioClose(file, 0);
        freeData();
        mSize = 0;
        return false;
    };
    MMCKINFO riff{};
    if (mmioDescend(file, &riff, nullptr, 0) != MMSYSERR_NOERROR || riff.ckid != FOURCC_RIFF ||
        riff.fccType != (xwma ? kXwma : kWave)) {
        return fail();
    }
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < 16) {
        return fail();
    }
    WAVEFORMATEX format{};
    // WAVEFORMATEX is 18 bytes, but a plain format chunk may hold just 16. cbSize is therefore
    // left at zero here and read separately below when the chunk has it.
    if (mmioRead(file, reinterpret_cast<char*>(&format), 16) != 16) {
        return fail();
    }
    if (format.wFormatTag != (xwma ? kXwmaTag : WAVE_FORMAT_PCM)) {
        WORD extra = 0;
        if (chunk.cksize >= 18 && mmioRead(file, reinterpret_cast<char*>(&extra), 2) != 2) {
            return fail();
        }
        if (extra > 0) {
            Logger::Warning("SoundPool::DecodeData::decodeWav: ３チャンネル以上の波形には非対応 (%s)", path.c_str());
            Logger::BreakPoint(__FILE__, __LINE__);
            return fail();
        }
    }
    format.cbSize = 0;
    mFormat = format;
    // The first inner chunk follows the four bytes of the form type. For a RIFF header at offset
    // 0, dwDataOffset is 8, so the searches below restart at 12.
    const LONG afterForm = static_cast<LONG>(riff.dwDataOffset + 4);
    if (xwma) {
        chunk.ckid = mmioFOURCC('d', 'p', 'd', 's');
        if (mmioSeek(file, afterForm, SEEK_SET) == -1 ||
            mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize % 4 != 0) {
            return fail();
        }
        // Entries are 32-bit: a 40-byte chunk makes 10 packets. An empty chunk passes and leaves
        // the table null.
        mPacketCount = chunk.cksize / 4;
        if (mPacketCount > 0) {
            mpPacketTable = static_cast<u32*>(AllocSys(chunk.cksize));
            if (!mpPacketTable ||
                mmioRead(file, reinterpret_cast<char*>(mpPacketTable), static_cast<LONG>(chunk.cksize)) !=
                    static_cast<LONG>(chunk.cksize)) {
                return fail();
            }
        }
    }
    // The data chunk may come before or after the packet table.
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioSeek(file, afterForm, SEEK_SET) == -1 ||
        mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize == 0) {
        return fail();
    }
    mpData = static_cast<u8*>(AllocSys(chunk.cksize));
    if (!mpData || !CopyThroughBuffer(file, mpData, chunk.cksize)) {
        return fail();
    }
    mSize = chunk.cksize;
    mmioClose(file, 0);
    return true;
}

// Success shows only through mpData, which load tests afterwards. Only a registered file can be
// read, so load gets a handle for the path first.
void SoundPool::DecodeData::decodeOgg(const std::string& path)
{
    const OGG_LIBRARY_T* ov = OGG_GetLibrary();
    const FileHandle handle = FileManager::GetHandle(Path(path));
    if (!ov || handle == FileManager::INVALID_HANDLE) {
        return;
    }
    OGG_MEMSOURCE_T source{};
    OGG_MemReset(&source, handle);
    OGG_DECODER_T decoder{};
    OggVorbis_File* vf = OGG_File(&decoder);
    // The source sits on the stack and is read through the callbacks until ov_clear, so it has to
    // outlive vf. After a failed open there is nothing to clear; after a successful one, each way
    // out clears vf.
    if (ov->qo_ov_open_callbacks(&source, vf, nullptr, 0, OGG_MemCallbacks) < 0) {
        return;
    }
    const vorbis_info* info = ov->qo_ov_info(vf, -1);
    const ogg_int64_t frames = ov->qo_ov_pcm_total(vf, -1);
    // Two bytes per sample: 44100 stereo frames give 44100 * 2 * 2 = 176400 bytes. The product is
    // 64-bit so that the limit check below sees the true size. A non-zero result also proves that
    // info is not null, which the test of info->rate relies on.
    const u64 bytes = info && info->channels > 0 && frames > 0
        ? static_cast<u64>(frames) * static_cast<u64>(info->channels) * 2u
        : 0;
    // A stream that cannot seek has no length, and a corrupt length must
    // not turn into a huge block.
    if (!ov->qo_ov_seekable(vf) || bytes == 0 || bytes > std::numeric_limits<u32>::max() || info->rate <= 0) {
        ov->qo_ov_clear(vf);
        return;
    }
    mFormat = WAVEFORMATEX{};
    mFormat.wFormatTag = WAVE_FORMAT_PCM;
    mFormat.nChannels = static_cast<WORD>(info->channels);
    mFormat.nSamplesPerSec = static_cast<DWORD>(info->rate);
    mFormat.wBitsPerSample = 16;
    mFormat.nBlockAlign = static_cast<WORD>(info->channels * 2);
    mFormat.nAvgBytesPerSec = mFormat.nBlockAlign * mFormat.nSamplesPerSec;
    mSize = static_cast<u32>(bytes);
    mpData = static_cast<u8*>(AllocSys(mSize));
    if (mpData) {
        OGG_ReadPcmCounted(vf, reinterpret_cast<char*>(mpData), mSize, 0, 0, nullptr);
    } else {
        mSize = 0;
    }
    ov->qo_ov_clear(vf);
}

// ---- the pool ----------------------------------------------------------------------------

SoundPool::~SoundPool()
{
    // Each record's destructor runs clear, which may still write to the counters of the hub's
    // pool. Deleting in the destructor body keeps this pool's own members alive meanwhile.
    delete[] mpDecodeData;
}

void SoundPool::createDecodeData(int capacity)
{
    // The table never grows or moves, so record pointers stay valid until the pool is destroyed.
    if (mpDecodeData || capacity <= 0) {
        return;
    }
    mpDecodeData = new DecodeData[capacity];
    mCapacity = capacity;
}

bool SoundPool::isEnableDecodeDataFromId(u32 id)
{
    const Sound* hub = Sound::getInstance();
    if (!hub || !hub->isInitialized() || !mpDecodeData || mDatabase.isEmpty()) {
        return false;
    }
    // A negative id arrives as a huge unsigned number, -1 as 4294967295, and so fails this test
    // too.
    if (id < mDatabase.getSize()) {
        return true;
    }
    Logger::Warning("SoundPool::isEnableDecodeDataFromId: データベースオーバー (%u)", id);
    Logger::BreakPoint(__FILE__, __LINE__);
    return false;
}

SoundPool::DecodeData* SoundPool::getDecodeData(int id)
{
    if (!isEnableDecodeDataFromId(static_cast<u32>(id))) {
        return nullptr;
    }
    // The table is sized once; a database larger than it leaves the rest
    // without records.
    if (id >= mCapacity) {
        Logger::Warning("SoundPool::getDecodeData: 容量オーバー (%d/%d)", id, mCapacity);
        Logger::BreakPoint(__FILE__, __LINE__);
        return nullptr;
    }
    return &mpDecodeData[id];
}

bool SoundPool::load(int id)
{
    DecodeData* record = getDecodeData(id);
    if (!record) {
        return false;
    }
    if (record->isLoaded()) {
        return true;
    }
    // The order decides: when several kinds exist for one name, Ogg wins over xWMA and xWMA over
    // WAV.
    static constexpr struct {
        const char* extension;
        u32 type;
    } kKinds[] = {{"ogg", DecodeData::TYPE_OGG}, {"xwma", DecodeData::TYPE_XWMA}, {"wav", DecodeData::TYPE_WAV}};
    const std::string& name = mDatabase.getEntry(static_cast<u32>(id))->path;
    FileHandle handle = FileManager::INVALID_HANDLE;
    std::string path;
    u32 type = DecodeData::TYPE_NONE;
    for (const auto& kind : kKinds) {
        path = FormatString("%s/%s.%s", mRootFolder.c_str(), name.c_str(), kind.extension);
        const Path found(path);
        handle = FileManager::GetHandle(found);
        // The disk is asked only when the path is not registered, and an empty file counts as
        // missing. Once a file is found the search ends, even if Load returns no handle.
        if (handle == FileManager::INVALID_HANDLE && IO::File::GetSize(found) != 0) {
            handle = FileManager::Load(found, true);
            type = kind.type;
            break;
        }
        if (handle != FileManager::INVALID_HANDLE) {
            type = kind.type;
            break;
        }
    }
    if (handle == FileManager::INVALID_HANDLE) {
        return false;
    }
    record->mFileSize = FileManager::GetSize(handle);
    record->mType = type;
    if (type == DecodeData::TYPE_OGG) {
        record->decodeOgg(path);
    } else {
        record->decodeWav(path);
    }
    if (!record->isLoaded()) {
        // mpData is null here, so clear leaves the totals untouched and only resets the type, size
        // and format set on the way.
        record->clear();
        Logger::Warning("SoundPool::load: 読み込み失敗: %s", path.c_str());
        Logger::BreakPoint(__FILE__, __LINE__);
        return false;
    }
    ++mLoadedCount;
    mBufferBytes += record->mSize;
    mFileBytes += record->mFileSize;
    return true;
}

void SoundPool::drawDecodeData(float x, float y, int id)
{
    const Sound* hub = Sound::getInstance();
    if (!hub || !hub->isInitialized() || !mpDecodeData || mDatabase.isEmpty() || id < 0 || id >= mCapacity) {
        return;
    }
    if (Renderer::getInstance()) {
        OXPRIM_2DRect(0, x - 4.0f, y - 4.0f, 320.0f, 106.0f, 0x800000A0);
    }
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    DebugFont::PrintColor(0xFFA0FFA0, "[DECODE DATA] %d/%d\n", id, mCapacity - 1);
    const DecodeData& data = mpDecodeData[id];
    // The database may have been filled again with fewer entries since.
    if (data.isLoaded() && static_cast<u32>(id) < mDatabase.getSize()) {
        static const char* const kTypeNames[] = {"unknown", "Wave", "Ogg", "xWMA"};
        const Database::Entry* entry = mDatabase.getEntry(static_cast<u32>(id));
        DebugFont::Print("\"%s\"\n", entry->path.c_str());
        DebugFont::Print("%s, %dch, %dhz, %dbit\n", kTypeNames[data.mType <= DecodeData::TYPE_XWMA ? data.mType : 0],
                         static_cast<int>(data.mFormat.nChannels), static_cast<int>(data.mFormat.nSamplesPerSec),
                         static_cast<int>(data.mFormat.wBitsPerSample));
        DebugFont::Print("SoundType  : %s\n", Sound::getCategoryName(entry->type));
        DebugFont::Print("BufferSize : %d\n", static_cast<int>(data.mSize));
        DebugFont::Print("FileSize   : %d\n", static_cast<int>(data.mFileSize));
        DebugFont::Print("xWMA Packet: %d\n", static_cast<int>(data.mPacketCount));
    }
    DebugFont::RestorePosition();
}

} // namespace Orb
