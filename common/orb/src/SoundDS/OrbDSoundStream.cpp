/*
 * Plays music from Ogg files on disk through looping DirectSound buffers of two seconds, which one
 * thread per playing slot refills a second at a time. OXSND_PlayStream clears the slot, opens the
 * decoder, buffer and events, decodes the first second, starts the thread and marks the channel as
 * start pending. From then on the play cursor's notifications wake the thread, which decodes into
 * the half that is not being played. Flags, times, loop points and the loop count are written
 * through atomic_ref, since other threads read them. OXSND_StopStreamNow takes a slot apart in a
 * fixed order, thread first, because the thread uses everything else.
 */
#include "SoundDS/OrbDSoundStream.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbDebugFont.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbPrimitive.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "IO/OrbFile.h"
#include "SoundDS/OrbDSoundLocal.h"
#include "Thread/OrbThread.h"
#include "Utility/OrbStrUtil.h"
#include "port/file.h"
#include "port/sync.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <string>

// Refills its slot's buffer whenever the play cursor enters a half, until
// the stream has finished or the buffer stops.
class StreamThread : public Orb::Thread::WorkerThread {
public:
    // The wake event is manual-reset, so it stays set if it is signalled before the thread reaches
    // its wait. If it can't be created, Run waits on the three buffer events alone.
    explicit StreamThread(_OXSNDSTREAM_T* slot)
        : WorkerThread("サウンドストリームスレッド")
        , mpSlot(slot)
        , mWake(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
    }
    // A track change stops the stream: the thread is woken from its wait
    // instead of being waited for until the wait runs out.
    ~StreamThread() override
    {
        if (mWake) {
            SetEvent(mWake);
        }
        // The thread must end here, before this class's part of the object is gone, because Run is
        // virtual and uses its members. The wake event is closed only afterwards, as the thread
        // may still be waiting on it.
        Stop();
        if (mWake) {
            CloseHandle(mWake);
        }
    }

protected:
    void OnStart() override { OXSND_LoadLoopPoints(mpSlot); }
    bool Run() override;

private:
    _OXSNDSTREAM_T* mpSlot;
    HANDLE mWake; // set when the thread is to end
};

namespace {

_OXSNDSTREAM_T s_streams[OXSND_STREAM_COUNT] = {};
// The caller's table is kept by pointer, so it must outlive every OXSND_PlayStream call.
const char** s_streamNames = nullptr;
int s_streamNameCount = 0;
char S_pSoundRootDir[64] = "data/sound";

// Position notification drives the refills; without that flag the buffer could not report the play
// cursor. Volume and pan control are needed for the channel's fades.
constexpr DWORD kStreamCaps = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME |
    DSBCAPS_CTRLPAN | DSBCAPS_LOCSOFTWARE;
// Refills after the end of the data: the half that met the end and two of
// silence, so the slot stops about when the last sound has been heard.
constexpr s32 kEndRefills = 3;

u32 Flags(_OXSNDSTREAM_T* slot)
{
    return std::atomic_ref<u32>(slot->streamFlags).load();
}

// An atomic OR, so a bit set at the same moment by another thread is not lost.
void SetFlags(_OXSNDSTREAM_T* slot, u32 bits)
{
    std::atomic_ref<u32>(slot->streamFlags).fetch_or(bits);
}

void StoreSeconds(s32* field, double seconds)
{
    // Fractions are cut off, 83.7 giving 83; a negative value, which the decoder returns on
    // errors, becomes -1 for unknown.
    std::atomic_ref<s32>(*field).store(seconds >= 0.0 ? static_cast<s32>(seconds) : -1);
}

// One second of the stream's PCM.
u32 HalfSize(_OXSNDSTREAM_T* slot)
{
    const vorbis_info* info = OGG_GetLibrary()->qo_ov_info(OGG_File(&slot->decoder), -1);
    // For 44100 Hz stereo: 2 channels * 44100 * 2 bytes = 176400, so the whole ring takes 352800
    // bytes.
    return static_cast<u32>(info->channels) * static_cast<u32>(info->rate) * 2u;
}

// False once the data has ended.
bool Decode(_OXSNDSTREAM_T* slot, void* region, DWORD bytes)
{
    const int result = OGG_ReadPcm(OGG_File(&slot->decoder), static_cast<char*>(region), bytes,
                                   static_cast<u32>(slot->loopStart), static_cast<u32>(slot->loopEnd));
    // A refill that jumps back several times, as with a loop shorter than a second, still counts
    // as one.
    if (result == OGG_READ_LOOPED) {
        // Read by the debug display on the main thread.
        std::atomic_ref<s32>(slot->loopCount).fetch_add(1);
    }
    return result != OGG_READ_END;
}

// The next number of the text; false when none is left.
bool ReadNumber(const char** cursor, s32* value)
{
    if (!std::strpbrk(*cursor, "0123456789")) {
        return false;
    }
    *value = STR_ReadKeyValue(cursor);
    return true;
}

} // namespace

bool StreamThread::Run()
{
    _OXSNDSTREAM_T* slot = mpSlot;
    const HANDLE handles[4] = {slot->events[0], slot->events[1], slot->events[2], mWake};
    // The lowest signalled index wins, so a refill that is already due is done before the wake
    // event is seen. The time limit returns control to the base class after 100 ms at the latest.
    const DWORD wait = WaitForMultipleObjects(mWake ? 4 : 3, handles, FALSE, 100);
    if (wait == WAIT_TIMEOUT) {
        return true;
    }
    if (wait == WAIT_OBJECT_0 + 3) {
        return false; // asked to end
    }
    if (wait == WAIT_OBJECT_0 || wait == WAIT_OBJECT_0 + 1) {
        // Entering one half frees the other.
        OXSND_FillStream(slot, wait == WAIT_OBJECT_0 ? 1 : 0);
        // The refill that meets the end counts 1. At the next one the cursor enters the half with
        // the last data, count 2; when it leaves that half the count is 3 and the stream ends.
        if ((Flags(slot) & OXSND_STREAM_FLAG_DATA_END) && ++slot->endCount >= kEndRefills) {
            SetFlags(slot, OXSND_STREAM_FLAG_FINISHED);
            return false;
        }
        return true;
    }
    // The buffer stopped, or the wait failed.
    SetFlags(slot, OXSND_STREAM_FLAG_FINISHED);
    return false;
}

// ---- layer hooks --------------------------------------------------------------------

void OXSND_ClearStreams()
{
    for (_OXSNDSTREAM_T& slot : s_streams) {
        // Overwrites the record without closing or freeing anything, so the slots must hold
        // nothing live at this point.
        slot = _OXSNDSTREAM_T{};
        OXSND_ResetChannel(&slot.channel);
        slot.channel.stream = &slot;
        slot.channel.flags |= OXSND_FLAG_STREAM;
    }
}

bool OXSND_IsStreamFinished(_OXSNDSTREAM_T* slot)
{
    return (Flags(slot) & OXSND_STREAM_FLAG_FINISHED) != 0;
}

// Also cleans up a slot that was only partly built: each resource is released only if it is there,
// which the failure paths of OXSND_OpenStream and OXSND_PlayStream rely on.
void OXSND_StopStreamNow(_OXSNDSTREAM_T* slot)
{
    if (!slot) {
        return;
    }
    if (slot->thread) {
        // The object was built with placement new in SYS memory, so it is destroyed and freed in
        // two steps. The destructor ends the thread, after which nothing else uses the decoder,
        // buffer or events.
        slot->thread->~StreamThread();
        Orb::Memory::Allocater::Free(slot->thread, Orb::Memory::AREA_TYPE_SYS);
        slot->thread = nullptr;
    }
    // Silenced before its events go, so no notification reaches a closed one.
    if (slot->channel.buffer) {
        slot->channel.buffer->Stop();
    }
    for (HANDLE& event : slot->events) {
        if (event) {
            CloseHandle(event);
            event = nullptr;
        }
    }
    // A file handle in the slot doubles as the mark that the decoder record is open and may be
    // cleared.
    if (slot->file) {
        // Closes the file through the close callback.
        OGG_GetLibrary()->qo_ov_clear(OGG_File(&slot->decoder));
        slot->file = nullptr;
    }
    OXSND_ResetChannel(&slot->channel);
    // Old end flags would make the next track look finished, and old loop points would already
    // apply to its first second, which is decoded before its own are loaded.
    std::atomic_ref<u32>(slot->streamFlags).store(0);
    slot->loopStart = 0;
    slot->loopEnd = 0;
}

// ---- interface ------------------------------------------------------------------------

void OXSND_SetStreamRootDir(char* path)
{
    // Strictly less, to leave room for the final zero: 63 characters fit.
    const bool fits = std::strlen(path) < sizeof(S_pSoundRootDir);
    ORB_ASSERT_MSG(fits, "OXSND_SetStreamRootDir: パスが長すぎる");
    if (fits) {
        std::strcpy(S_pSoundRootDir, path);
    }
}

void OXSND_SetStreamNameTable(const char** names, int count)
{
    s_streamNames = names;
    s_streamNameCount = names ? count : 0;
}

// Returns the slot now holding the track, or null on failure. Once the track number is accepted, a
// failure also means the slot's previous track has been stopped.
_OXSNDSTREAM_T* OXSND_PlayStream(int category, int track, bool keepIfSame)
{
    if (!OXSND_State.enable || !s_streamNames) {
        return nullptr;
    }
    // The number comes from script text.
    if (track < 0 || track >= s_streamNameCount) {
        Orb::Logger::Warning("OXSND_PlayStream: no track %d (%d tracks)", track, s_streamNameCount);
        return nullptr;
    }
    // Category 3 has the second slot to itself; all others share the first, so starting one
    // replaces another there.
    _OXSNDSTREAM_T* slot = &s_streams[category == 3 ? 1 : 0];
    _OXSNDCH_T* channel = &slot->channel;
    // A track that is fading out has a target volume of 0 and does not count as the same one still
    // playing, so it is started again from the beginning.
    if (keepIfSame && channel->soundIndex == track && channel->volume.end > 0.0001f && !OXSND_IsStreamFinished(slot)) {
        return slot;
    }
    // Stops at once, without a fade, because the new track reuses the same decoder record, buffer
    // pointer and events.
    OXSND_StopStream(slot, 0);

    const std::string fileName = FormatString("%s/%s.ogg", S_pSoundRootDir, s_streamNames[track]);
    if (fileName.size() >= sizeof(slot->fileName) || !OXSND_OpenStream(slot, fileName.c_str())) {
        Orb::Logger::Warning("OXSND_PlayStream: OGGを開けない");
        return nullptr;
    }
    void* memory = Orb::Memory::Allocater::Malloc(sizeof(StreamThread), Orb::Memory::AREA_TYPE_SYS);
    slot->thread = new (memory) StreamThread(slot);
    // If the start fails, the thread object is already in the slot, so OXSND_StopStreamNow frees
    // it with the rest.
    if (!slot->thread->Start()) {
        OXSND_StopStreamNow(slot);
        Orb::Logger::Warning("OXSND_PlayStream: OGGを開けない");
        return nullptr;
    }
    channel->buffer->Stop();
    channel->buffer->SetCurrentPosition(0);

    // A new track starts unpaused, whatever a pause left on the slot.
    channel->flags &= ~(OXSND_FLAG_PAUSE | OXSND_FLAG_PAUSE_STOPPED);
    channel->flags |= OXSND_FLAG_LOOP; // the ring always loops
    // Playback is only requested here; this function never calls Play on the buffer.
    channel->state = OXSND_STATE_START;
    channel->soundIndex = track;
    channel->category = category;
    OXSND_SetVolume(channel, 1.0f, 0);
    OXSND_SetPan(channel, 0.0f, 0);
    channel->attenuation = 1.0f;
    channel->frequency.flags = 0;
    channel->frequency.current = channel->frequency.start = channel->frequency.end = 1.0f;
    channel->serial = OXSND_State.serial++;
    return slot;
}

void OXSND_StopStream(_OXSNDSTREAM_T* slot, int frames)
{
    if (!OXSND_State.enable || !slot) {
        return;
    }
    // A free channel normally has nothing to stop, but if its thread has finished, the thread
    // object and decoder are still held and must be released.
    if (slot->channel.state == OXSND_STATE_FREE && !OXSND_IsStreamFinished(slot)) {
        return;
    }
    // A fade only sets a volume target, after taking the channel out of pause. The thread and
    // decoder stay until a stop with 0 frames or OXSND_StopStreamNow.
    if (frames != 0) {
        if (slot->channel.state == OXSND_STATE_PAUSE) {
            slot->channel.state = OXSND_STATE_PLAY;
        }
        slot->channel.flags &= ~(OXSND_FLAG_PAUSE | OXSND_FLAG_PAUSE_STOPPED);
        OXSND_SetVolume(&slot->channel, 0.0f, frames);
        return;
    }
    OXSND_StopStreamNow(slot);
}

void OXSND_StopStreamAll(u32 keepMask, int frames)
{
    for (_OXSNDSTREAM_T& slot : s_streams) {
        // Slots whose category is in the mask are left alone.
        if (!OXSND_CheckCategoryMask(&slot.channel, keepMask)) {
            OXSND_StopStream(&slot, frames);
        }
    }
}

_OXSNDSTREAM_T* OXSND_GetStream(unsigned i)
{
    // The index is unsigned, so a negative number passed in turns into a huge one and gives null.
    return i < OXSND_STREAM_COUNT ? &s_streams[i] : nullptr;
}

_OXSNDSTREAM_T* OXSND_FindFreeStream()
{
    for (_OXSNDSTREAM_T& slot : s_streams) {
        if (slot.channel.state == OXSND_STATE_FREE) {
            return &slot;
        }
    }
    // With no free slot, the one with the larger elapsed value is returned, still in use; a tie
    // gives the first.
    return s_streams[1].channel.elapsed > s_streams[0].channel.elapsed ? &s_streams[1] : &s_streams[0];
}

int OXSND_GetPlayTime(_OXSNDSTREAM_T* slot)
{
    if (!OXSND_State.enable || !slot || slot->channel.state == OXSND_STATE_FREE) {
        return -1;
    }
    // This is the decoder's position after the last refill, not the sound being heard. It moves
    // once per refill and can be two seconds ahead: when the cursor enters the first half at the
    // start, the decoder goes on to second 2.
    return std::atomic_ref<s32>(slot->playTime).load();
}

int OXSND_GetTotalTime(_OXSNDSTREAM_T* slot)
{
    if (!OXSND_State.enable || !slot || slot->channel.state == OXSND_STATE_FREE) {
        return -1;
    }
    return std::atomic_ref<s32>(slot->totalTime).load();
}

namespace {

// Whole seconds as "m:ss" followed by `after`, or dashes when not above 0.
std::string Clock(s32 seconds, const char* after)
{
    if (seconds <= 0) {
        return std::string("-:--") + after;
    }
    // 125 seconds give "2:05".
    return FormatString("%d:%02d%s", seconds / 60, seconds % 60, after);
}

s32 Load(const s32& field)
{
    // atomic_ref needs a non-const object here; the field is only read.
    return std::atomic_ref<s32>(const_cast<s32&>(field)).load();
}

} // namespace

void OXSND_DrawStreamInfo(float x, float y)
{
    using Orb::DebugFont;
    if (Orb::Renderer::getInstance()) {
        OXPRIM_2DRect(0, x - 4.0f, y - 4.0f, 320.0f, static_cast<float>(OXSND_STREAM_COUNT * 14 + 22), 0x800000A0);
    }
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    DebugFont::PrintColor(0xFFA0FFA0, "[SOUND CHANNEL(STREAM)]\n");
    for (unsigned i = 0; i < OXSND_STREAM_COUNT; ++i) {
        const _OXSNDSTREAM_T& slot = s_streams[i];
        const _OXSNDCH_T& channel = slot.channel;
        const char* mark = OXSND_GetStateMark(channel.state);
        const double elapsed = static_cast<double>(channel.elapsed);
        const s32 loops = Load(slot.loopCount);
        if (channel.state == OXSND_STATE_FREE) {
            DebugFont::Print("%s%02u %-5.0f -:--/-:-- [-:--~-:--] L%d\n", mark, i, elapsed, loops);
            continue;
        }
        // Loop points are sample positions and are divided by the rate to show seconds: 88200 at
        // 44100 Hz is 0:02. The 1 avoids a division by zero when no rate is set.
        const s32 rate = channel.sampleRate > 0 ? channel.sampleRate : 1;
        const std::string line = FormatString("%s%02u %-5.0f ", mark, i, elapsed) + Clock(Load(slot.playTime), "/") +
                                 Clock(Load(slot.totalTime), " ") + "[" + Clock(Load(slot.loopStart) / rate, "~") +
                                 Clock(Load(slot.loopEnd) / rate, "] ") + FormatString("L%d\n", loops);
        DebugFont::Print("%s", line.c_str());
    }
    DebugFont::RestorePosition();
}

// ---- steps ------------------------------------------------------------------------------

bool OXSND_OpenStream(_OXSNDSTREAM_T* slot, const char* fileName)
{
    const OGG_LIBRARY_T* ov = OGG_GetLibrary();
    // Checked before anything is opened, so the copy into slot->fileName further down always fits.
    if (!ov || std::strlen(fileName) >= sizeof(slot->fileName)) {
        return false;
    }
    HANDLE file =
        CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    OggVorbis_File* vf = OGG_File(&slot->decoder);
    // A failed open leaves the file handle with the caller, so it is closed here. After a
    // successful one it belongs to the decoder, whose close callback closes it.
    if (ov->qo_ov_open_callbacks(file, vf, nullptr, 0, OGG_FileCallbacks) < 0) {
        CloseHandle(file);
        return false;
    }
    slot->file = file;
    // Jumping back to the loop start needs a seekable source.
    if (!ov->qo_ov_seekable(vf) || !OXSND_CreateStreamBuffer(slot)) {
        // Whatever was made goes again: decoder, file, buffer and events.
        OXSND_StopStreamNow(slot);
        return false;
    }
    // Reset on opening rather than on stopping, so the debug display still shows the last track's
    // loop count on a free slot.
    slot->loopCount = 0;
    slot->endCount = 0;
    std::strcpy(slot->fileName, fileName);
    StoreSeconds(&slot->totalTime, ov->qo_ov_time_total(vf, -1));
    // The loop points are still 0: the first second plays without them.
    OXSND_FillStream(slot, 0);
    return true;
}

bool OXSND_CreateStreamBuffer(_OXSNDSTREAM_T* slot)
{
    const vorbis_info* info = OGG_GetLibrary()->qo_ov_info(OGG_File(&slot->decoder), -1);
    if (!info) {
        return false;
    }
    const u32 half = HalfSize(slot);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(info->channels);
    format.nSamplesPerSec = static_cast<DWORD>(info->rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(info->channels * 2);
    format.nAvgBytesPerSec = half;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kStreamCaps, 2 * half, 0, &format, GUID_NULL};
    _OXSNDCH_T* channel = &slot->channel;
    // From here on a failure leaves the buffer and any events in the slot, for the caller to
    // release with OXSND_StopStreamNow.
    if (FAILED(OXSND_State.directSound->CreateSoundBuffer(&desc, &channel->buffer, nullptr)) || !channel->buffer) {
        channel->buffer = nullptr;
        return false;
    }
    IDirectSoundNotify* notify = nullptr;
    if (FAILED(channel->buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify))) || !notify) {
        return false;
    }
    bool made = true;
    for (HANDLE& event : slot->events) {
        // Auto-reset, so one notification leads to one refill.
        event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        made = made && event;
    }
    // The order must match the handles in StreamThread::Run: start of the ring, its middle (176400
    // for 44100 Hz stereo), and the stop of the buffer.
    const DSBPOSITIONNOTIFY positions[3] = {
        {0, slot->events[0]},
        {half, slot->events[1]},
        {DSBPN_OFFSETSTOP, slot->events[2]},
    };
    made = made && SUCCEEDED(notify->SetNotificationPositions(3, positions));
    notify->Release();
    if (!made) {
        return false;
    }
    channel->sampleRate = static_cast<s32>(info->rate);
    return true;
}

// Decodes one second into half 0 or 1 of the ring. The first call comes from OXSND_OpenStream
// before the thread exists and later ones from the thread, so two threads never use the decoder at
// once.
bool OXSND_FillStream(_OXSNDSTREAM_T* slot, int half)
{
    IDirectSoundBuffer* buffer = slot->channel.buffer;
    if (!buffer) {
        return false;
    }
    const u32 size = HalfSize(slot);
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    // Half 1 of a 44100 Hz stereo stream starts at byte 176400. A half never crosses the end of
    // the ring, but a second region is still filled if DirectSound returns one.
    if (FAILED(buffer->Lock(static_cast<u32>(half) * size, size, &first, &firstBytes, &second, &secondBytes, 0))) {
        return false;
    }
    bool more = Decode(slot, first, firstBytes);
    if (more && second) {
        more = Decode(slot, second, secondBytes);
    }
    buffer->Unlock(first, firstBytes, second, secondBytes);
    StoreSeconds(&slot->playTime, OGG_GetLibrary()->qo_ov_time_tell(OGG_File(&slot->decoder)));
    if (!more) {
        // From now on StreamThread::Run counts refills towards the end of the stream.
        SetFlags(slot, OXSND_STREAM_FLAG_DATA_END);
    }
    return more;
}

void OXSND_LoadLoopPoints(_OXSNDSTREAM_T* slot)
{
    // The name is added to the full file name, so "a.ogg" looks for "a.ogg.sli". Without that
    // file, or when it is empty, the loop end stays 0 and the track plays through once.
    const Orb::Path path(FormatString("%s.sli", slot->fileName));
    const u32 size = Orb::IO::File::GetSize(path);
    if (size == 0) {
        return;
    }
    char* text = static_cast<char*>(Orb::IO::File::Read(nullptr, 0, path.c_str()));
    if (!text) {
        return;
    }
    // The block ends in a zero byte at the size it was read with.
    s32 loopStart = 0;
    s32 loopEnd = 0;
    const void* terminator = std::memchr(text, '\0', size);
    const u32 length = terminator ? static_cast<u32>(static_cast<const char*>(terminator) - text) : size;
    if (OXSND_ParseLoopPoints(text, length, &loopStart, &loopEnd)) {
        std::atomic_ref<s32>(slot->loopStart).store(loopStart);
        std::atomic_ref<s32>(slot->loopEnd).store(loopEnd);
        SetFlags(slot, OXSND_STREAM_FLAG_LOOP_POINTS);
    } else {
        Orb::Logger::Warning("OXSND_LoadLoopPoints: ループ位置が読めない[%s]", path.c_str());
    }
    Orb::Memory::Allocater::Free(text, Orb::Memory::AREA_TYPE_SYS);
}

bool OXSND_ParseLoopPoints(const char* text, u32 size, s32* loopStart, s32* loopEnd)
{
    *loopStart = 0;
    *loopEnd = 0;
    // The text comes with a length and need not end in a zero, which the string searches below
    // depend on.
    const std::string copy(text, size);
    const char* cursor = copy.c_str();
    const bool marked = size >= 5 && std::memcmp(cursor, "#2.00", 5) == 0;
    if (marked) {
        // Skips the header, so that the digits of "#2.00" are not taken for the first number.
        cursor = std::strstr(cursor, "From");
        if (!cursor) {
            return false;
        }
    }
    s32 first = 0;
    s32 second = 0;
    if (!ReadNumber(&cursor, &first) || !ReadNumber(&cursor, &second)) {
        return false;
    }
    // "#2.00": from the loop end back to the loop start; otherwise start and
    // length.
    const s64 start = marked ? second : first;
    // Marked text with 441000 then 44100 gives start 44100 and end 441000; unmarked text gives the
    // same from 44100 and 396900. The sum is 64-bit, so two large numbers can't wrap before the
    // range check.
    const s64 end = marked ? first : static_cast<s64>(first) + second;
    // Empty and reversed loops are refused, and both results stay 0, which means no loop.
    if (end <= start || end > INT_MAX) {
        return false;
    }
    *loopStart = static_cast<s32>(start);
    *loopEnd = static_cast<s32>(end);
    return true;
}
