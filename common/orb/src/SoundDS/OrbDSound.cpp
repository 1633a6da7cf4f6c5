/*
 * Plays sounds on DirectSound through a fixed table of one-shot channels and the channels inside
 * the stream slots, with the shared settings in OXSND_State. OXSND_Play only prepares a buffer and
 * marks its channel START; OXSND_Update, called each frame, then advances fades, applies volume,
 * pan and frequency, starts the buffer and frees the channel once it is silent or finished.
 * Setters act at once or begin a fade that later updates carry out. OXSND_Init must come first, as
 * it makes the tables, the device and the decoder; OXSND_Release takes them down, streams before
 * decoder and buffers before device.
 */
#include "SoundDS/OrbDSound.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbDebugFont.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbPrimitive.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"
#include "SoundDS/OrbDSoundCtrl.h"
#include "SoundDS/OrbDSoundLocal.h"
#include "SoundDS/OrbDSoundOgg.h"
#include "SoundDS/OrbDSoundStream.h"
#include "Utility/OrbGameTime.h"
#include "Utility/OrbVectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// OXSND_Init replaces this whole structure, so a reverb or scale chosen before it is lost. The
// listener and the create function below are kept apart and survive.
_OXSNDSTATE_T OXSND_State = {};

namespace {

// Borrowed, and read again at each update that needs it, so the camera must outlive its use here
// or be replaced with null. Without one, attenuation is 1 and positions do not change the pan.
const _OXCAM_T* s_listener = nullptr;
OXSND_CREATE_FUNC s_create = nullptr;

// Below this a channel is silent: it ends, or a pause takes hold.
constexpr f32 kSilentVolume = 0.0001f;
// DirectSound refuses SetVolume, SetPan or SetFrequency on a buffer that was not created with the
// matching control flag.
constexpr DWORD kOneShotCaps =
    DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2;

// Indexed by reverb number. The order must follow the I3DL2 preset numbers, shifted up by one for
// NONE, because ApplyReverb derives the preset from the same index.
const char* const kReverbNames[OXSND_REVERB_COUNT] = {
    "NONE",       "DEFAULT",       "GENERIC",     "PADDEDCELL", "ROOM",      "BATHROOM",   "LIVINGROOM",
    "STONEROOM",  "AUDITORIUM",    "CONCERTHALL", "CAVE",       "ARENA",     "HANGAR",     "CARPETEDHALLWAY",
    "HALLWAY",    "STONECORRIDOR", "ALLEY",       "FOREST",     "CITY",      "MOUNTAINS",  "QUARRY",
    "PLAIN",      "PARKINGLOT",    "SEWERPIPE",   "UNDERWATER", "SMALLROOM", "MEDIUMROOM", "LARGEROOM",
    "MEDIUMHALL", "LARGEHALL",     "PLATE",
};

// The setters use channel->buffer unchecked after this test, so a channel may leave the FREE state
// only once its buffer exists.
bool IsLive(const _OXSNDCH_T* channel)
{
    return OXSND_State.enable && channel && channel->state != OXSND_STATE_FREE;
}

// The master index counts as a group too, so scale and userVolume need an element at
// OXSND_CATEGORY_MASTER itself.
bool IsGroup(int index)
{
    return index >= 0 && index <= OXSND_CATEGORY_MASTER;
}

// Dividing by 101 keeps the rate just below 1: a setting of 100 gives 0.990 and 50 gives 0.495.
f32 Rate(int index)
{
    return static_cast<f32>(OXSND_State.userVolume[index]) * static_cast<f32>(1.0 / 101.0);
}

// Hundredths of a decibel of a linear level, truncated toward zero.
LONG Decibels(f32 level)
{
    // The factor 3322 makes each halving cost 1000 units: 0.5 gives -0.30103 * 3322, so -1000. The
    // level must be above zero, and both callers turn away values near zero first.
    const f32 logarithm = static_cast<f32>(std::log10(static_cast<f64>(level)));
    return static_cast<LONG>(logarithm * 3322.0f);
}

// A linear fade that stops at its end.
void StartFade(TWEENF_T* fade, f32 from, f32 to, int frames)
{
    TWEENF_T prepared{};
    prepared.flags = TWEEN_FLAG_ACTIVE;
    prepared.start = from;
    prepared.end = to;
    prepared.duration = static_cast<f32>(frames);
    prepared.kind = 0;
    TWEENF_Start(fade, &prepared);
}

// Fixes a fade at one value.
void HoldFade(TWEENF_T* fade, f32 value)
{
    // All three values are set because others read more than current: OXSND_Pause saves
    // volume.end, for example. Clearing the flags ends a fade that was running.
    fade->current = value;
    fade->start = value;
    fade->end = value;
    fade->flags = 0;
}

void PlayBuffers(_OXSNDCH_T* channel)
{
    const DWORD flags = (channel->flags & OXSND_FLAG_LOOP) ? DSBPLAY_LOOPING : 0;
    channel->buffer->Play(0, 0, flags);
    if (channel->flags & OXSND_FLAG_SECOND) {
        channel->buffer2->Play(0, 0, flags);
    }
}

// The whole sound into the buffer, both lock regions in order.
bool CopyPcm(IDirectSoundBuffer* buffer, const _OXSNDDATA_T* data)
{
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    if (FAILED(buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER))) {
        return false;
    }
    // Copies no more than the sound holds, even if the locked region is larger. When the lock is
    // split, the second region continues where the first stopped.
    const DWORD head = std::min(firstBytes, data->pcmSize);
    std::memcpy(first, data->pcm, head);
    if (second) {
        std::memcpy(second, data->pcm + head, std::min(secondBytes, data->pcmSize - head));
    }
    buffer->Unlock(first, firstBytes, second, secondBytes);
    return true;
}

// Effects can be set only on a stopped, unlocked buffer made with DSBCAPS_CTRLFX, hence the Stop
// before the call. If the effect cannot be set, the copy simply stays dry.
void ApplyReverb(IDirectSoundBuffer8* buffer)
{
    if (OXSND_State.reverb == 0) {
        return;
    }
    DSEFFECTDESC effect{sizeof(DSEFFECTDESC), 0, GUID_DSFX_STANDARD_I3DL2REVERB, 0, 0};
    DWORD result = 0;
    if (FAILED(buffer->SetFX(1, &effect, &result))) {
        return;
    }
    IDirectSoundFXI3DL2Reverb8* reverb = nullptr;
    if (SUCCEEDED(buffer->GetObjectInPath(GUID_DSFX_STANDARD_I3DL2REVERB, 0, IID_IDirectSoundFXI3DL2Reverb8,
                                          reinterpret_cast<void**>(&reverb)))) {
        // Number 0 means no reverb, so presets lie one lower: CAVE is name 10 and preset 9.
        reverb->SetPreset(static_cast<DWORD>(OXSND_State.reverb - 1));
        reverb->Release();
    }
}

// The reverberated copy for OXSND_Play; false when it cannot be made.
bool MakeSecondBuffer(_OXSNDCH_T* channel, const DSBUFFERDESC& desc)
{
    IDirectSoundBuffer* second = nullptr;
    if (FAILED(OXSND_State.directSound->CreateSoundBuffer(&desc, &second, nullptr)) || !second) {
        return false;
    }
    // Effects need the newer interface. QueryInterface adds a reference of its own, so the first
    // one can be dropped at once.
    second->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&channel->buffer2));
    second->Release();
    if (!channel->buffer2 || !CopyPcm(channel->buffer2, channel->data)) {
        return false;
    }
    channel->buffer2->Stop();
    channel->buffer2->SetCurrentPosition(0);
    ApplyReverb(channel->buffer2);
    // Set only after the copy is complete, because other functions use buffer2 whenever they see
    // this flag. On failure OXSND_ResetChannel goes by the pointer instead and still releases a
    // half-made copy.
    channel->flags |= OXSND_FLAG_SECOND;
    return true;
}

bool RecentlyPlayed(int soundIndex)
{
    for (const _OXSNDHISTORY_T& entry : OXSND_State.history) {
        if (entry.soundIndex == soundIndex) {
            return true;
        }
    }
    return false;
}

// With no empty entry left the sound goes unrecorded, and RecentlyPlayed will not hold back its
// next start.
void EnterHistory(int soundIndex)
{
    for (_OXSNDHISTORY_T& entry : OXSND_State.history) {
        if (entry.soundIndex < 0) {
            entry = {soundIndex, 0};
            return;
        }
    }
}

void AgeHistory()
{
    for (_OXSNDHISTORY_T& entry : OXSND_State.history) {
        // An entry starts at age 0 and is dropped by the third update, when its age becomes 3;
        // until then the same sound is refused in category 1.
        if (entry.soundIndex >= 0 && ++entry.age > 2) {
            entry.soundIndex = -1;
        }
    }
}

// The channel's place in the world: its position moved by its source's
// matrix, or the position itself without one.
D3DXVECTOR3 WorldPosition(const _OXSNDCH_T* channel)
{
    const D3DXVECTOR3 local(channel->position);
    D3DXMATRIX matrix;
    if (!MTXREF_GetMatrix(&matrix, &channel->source)) {
        return local;
    }
    D3DXVECTOR3 world;
    VEC3_Transform(&world, &matrix, &local);
    return world;
}

// The end of a sound: a stream's thread must be gone before its buffer.
void EndChannel(_OXSNDCH_T* channel)
{
    // Callers must not touch the channel's buffer after this; for a one-shot channel it has
    // already been released.
    if (channel->flags & OXSND_FLAG_STREAM) {
        OXSND_StopStreamNow(channel->stream);
    } else {
        OXSND_ResetChannel(channel);
    }
}

template <class F>
void ForEachChannel(F f)
{
    for (int i = 0; i < OXSND_State.channelCount; ++i) {
        f(&OXSND_State.channels[i]);
    }
}

template <class F>
void ForEachStream(F f)
{
    for (unsigned i = 0; i < OXSND_STREAM_COUNT; ++i) {
        f(&OXSND_GetStream(i)->channel);
    }
}

} // namespace

// ---- lifecycle ----------------------------------------------------------------

void OXSND_SetCreateFunction(OXSND_CREATE_FUNC create)
{
    // Takes effect at the next OXSND_Init. Null brings back DirectSoundCreate8.
    s_create = create;
}

void OXSND_Init(HWND window, int channelCount, int soundCount)
{
    using Orb::Memory::Allocater;
    // Balanced by CoUninitialize in OXSND_Release, so the two belong on the same thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _OXSNDSTATE_T& s = OXSND_State;
    // Overwrites the old pointers without freeing them, so a second OXSND_Init needs an
    // OXSND_Release before it.
    s = _OXSNDSTATE_T{};
    s.channelCount = std::max(channelCount, 0);
    s.soundCount = std::max(soundCount, 0);

    const u32 tableSize = static_cast<u32>(sizeof(_OXSNDDATA_T)) * static_cast<u32>(s.soundCount);
    s.sounds = static_cast<_OXSNDDATA_T*>(Allocater::Malloc(tableSize, Orb::Memory::AREA_TYPE_SYS));
    std::memset(s.sounds, 0, tableSize);
    for (_OXSNDHISTORY_T& entry : s.history) {
        // Empty is -1 because 0 is a valid sound index.
        entry = {-1, 0};
    }
    const u32 channelSize = static_cast<u32>(sizeof(_OXSNDCH_T)) * static_cast<u32>(s.channelCount);
    s.channels = static_cast<_OXSNDCH_T*>(Allocater::Malloc(channelSize, Orb::Memory::AREA_TYPE_SYS));
    // The zeroing must precede the reset: OXSND_ResetChannel releases every buffer pointer that is
    // not null, and fresh memory could hold anything.
    std::memset(s.channels, 0, channelSize);
    ForEachChannel(OXSND_ResetChannel);
    OXSND_ClearStreams();
    for (int i = 0; i <= OXSND_CATEGORY_MASTER; ++i) {
        s.scale[i] = 1.0f;
    }
    for (int i = 0; i < OXSND_CATEGORY_COUNT; ++i) {
        s.userVolume[i] = 100;
    }

    const OXSND_CREATE_FUNC create = s_create ? s_create : DirectSoundCreate8;
    // On failure the tables stay allocated and enable stays 0, so sounds are refused while
    // OXSND_Release can still free everything.
    if (FAILED(create(nullptr, &s.directSound, nullptr)) || !s.directSound) {
        s.directSound = nullptr;
        Orb::Logger::Warning("OXSND_Init: DirectSound初期化失敗\n");
        return;
    }
    s.directSound->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (OGG_LoadLibrary(nullptr) != OGG_LOAD_OK) {
        Orb::Logger::Warning("OXSND_Init: QoVorbis初期化失敗");
        return;
    }
    const OGG_LIBRARY_T* library = OGG_GetLibrary();
    library->qo_SetCPUType(library->qo_DetectCPU());
    // Set last, so playback opens only when both the device and the decoder are ready.
    s.enable = 1;
}

void OXSND_Release()
{
    _OXSNDSTATE_T& s = OXSND_State;
    // Mask 0 keeps no category and 0 frames means at once, so the one-shot buffers are released
    // before the sound data and the device they came from.
    OXSND_StopChannelAll(0, 0);
    // Also while switched off: no stream thread may outlive the decoder.
    for (unsigned i = 0; i < OXSND_STREAM_COUNT; ++i) {
        OXSND_StopStreamNow(OXSND_GetStream(i));
    }
    OXSND_UnloadAll();
    if (s.sounds) {
        Orb::Memory::Allocater::Free(s.sounds, Orb::Memory::AREA_TYPE_SYS);
    }
    if (s.channels) {
        Orb::Memory::Allocater::Free(s.channels, Orb::Memory::AREA_TYPE_SYS);
    }
    s.sounds = nullptr;
    s.channels = nullptr;
    s.soundCount = 0;
    s.channelCount = 0;
    OGG_FreeLibrary();
    if (s.directSound) {
        s.directSound->Release();
        s.directSound = nullptr;
    }
    CoUninitialize();
    s.enable = 0;
}

// Only flips the switch. Buffers already playing are not stopped here, but updates and most
// setters do nothing until it is on again.
void OXSND_SetEnable(u8 on)
{
    // Without the device and the decoder there is nothing to switch on.
    OXSND_State.enable = (on && OXSND_State.directSound && OGG_GetLibrary()) ? 1 : 0;
}

void OXSND_SetListenerCamera(const _OXCAM_T* camera)
{
    s_listener = camera;
}

// Meant for one call per frame, since the history's ages are counted in calls. While sound is off
// nothing advances, neither fades nor history.
void OXSND_Update()
{
    if (!OXSND_State.enable) {
        return;
    }
    for (unsigned i = 0; i < OXSND_STREAM_COUNT; ++i) {
        _OXSNDSTREAM_T* slot = OXSND_GetStream(i);
        if (OXSND_IsStreamFinished(slot)) {
            OXSND_StopStream(slot, 0);
        }
        OXSND_UpdateChannel(&slot->channel);
    }
    ForEachChannel(OXSND_UpdateChannel);
    AgeHistory();
}

// ---- channels ----------------------------------------------------------------------

void OXSND_ResetChannel(_OXSNDCH_T* channel)
{
    if (!channel) {
        return;
    }
    channel->elapsed = 0.0f;
    // The stream mark stays because it tells what kind of slot this is, not what it plays; loop,
    // pause and 3D marks go.
    channel->flags &= OXSND_FLAG_STREAM;
    channel->attenuation = 1.0f;
    // Only the current values are reset here. The fades' ends and flags keep old contents until
    // OXSND_Play holds them at fresh values.
    channel->volume.current = 1.0f;
    channel->frequency.current = 1.0f;
    channel->pan.current = 0.0f;
    channel->soundIndex = -1;
    channel->category = -1;
    channel->state = OXSND_STATE_FREE;
    channel->data = nullptr;
    if (channel->buffer) {
        channel->buffer->Release();
        channel->buffer = nullptr;
    }
    if (channel->buffer2) {
        channel->buffer2->Release();
        channel->buffer2 = nullptr;
    }
}

// Prefers the first free channel and otherwise picks the one with the most elapsed frames, loops
// and paused sounds included; on a tie the lower index wins. With elapsed 40, 90 and 90 the second
// is taken. The result may still be sounding, so the caller must reset it. Null comes back only
// when the table is empty.
_OXSNDCH_T* OXSND_FindFreeChannel()
{
    _OXSNDCH_T* longest = nullptr;
    for (int i = 0; i < OXSND_State.channelCount; ++i) {
        _OXSNDCH_T* channel = &OXSND_State.channels[i];
        if (channel->state == OXSND_STATE_FREE) {
            return channel;
        }
        if (!longest || channel->elapsed > longest->elapsed) {
            longest = channel;
        }
    }
    return longest;
}

_OXSNDCH_T* OXSND_Play(int category, int soundIndex, bool loop, bool effects)
{
    _OXSNDSTATE_T& s = OXSND_State;
    if (!s.enable || soundIndex < 0) {
        return nullptr;
    }
    // With no reverb chosen a second buffer would only double the sound, so the request is
    // dropped.
    if (s.reverb == 0) {
        effects = false;
    }
    if (soundIndex >= s.soundCount || !s.sounds[soundIndex].pcm) {
        return nullptr;
    }
    if (category == 1) {
        if (RecentlyPlayed(soundIndex)) {
            return nullptr;
        }
        // Entered before a channel or buffer is obtained, so a start that fails further down also
        // holds back repeats.
        EnterHistory(soundIndex);
    }
    _OXSNDCH_T* channel = OXSND_FindFreeChannel();
    if (!channel) {
        return nullptr;
    }
    OXSND_ResetChannel(channel);

    _OXSNDDATA_T* data = &s.sounds[soundIndex];
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = kOneShotCaps | (effects ? DSBCAPS_CTRLFX : 0);
    desc.dwBufferBytes = data->pcmSize;
    desc.lpwfxFormat = &data->format;
    desc.guid3DAlgorithm = GUID_NULL;
    if (FAILED(s.directSound->CreateSoundBuffer(&desc, &channel->buffer, nullptr)) || !channel->buffer) {
        channel->buffer = nullptr;
        return nullptr;
    }
    // Must be set before MakeSecondBuffer, which copies its samples from channel->data.
    channel->data = data;
    if (!CopyPcm(channel->buffer, data)) {
        OXSND_ResetChannel(channel);
        return nullptr;
    }
    if (effects && !MakeSecondBuffer(channel, desc)) {
        Orb::Logger::Warning("OXSND_Play: WARNING セカンダリバッファ生成失敗");
        OXSND_ResetChannel(channel);
        return nullptr;
    }
    channel->buffer->Stop();
    channel->buffer->SetCurrentPosition(0);
    if (loop) {
        channel->flags |= OXSND_FLAG_LOOP;
    }
    // Nothing sounds yet: the next update sees START and plays the buffer, so volume, pan or
    // position set until then apply from the first sample. The state and category must be set
    // before the setters below, which ignore a FREE channel and compute volume from the category.
    channel->state = OXSND_STATE_START;
    channel->soundIndex = soundIndex;
    channel->category = category;
    channel->sampleRate = static_cast<s32>(data->format.nSamplesPerSec);
    OXSND_SetVolume(channel, 1.0f, 0);
    OXSND_SetPan(channel, 0.0f, 0);
    channel->attenuation = 1.0f;
    // Default range for distance attenuation: full volume within 1 unit, the floor from 30 units
    // on, unless OXSND_SetDistance changes it.
    channel->nearDistance = 1.0f;
    channel->farDistance = 30.0f;
    HoldFade(&channel->frequency, 1.0f);
    MTXREF_Clear(&channel->source);
    channel->position[0] = channel->position[1] = channel->position[2] = 0.0f;
    // Each sound started gets the next number, which tells two uses of the same channel apart.
    channel->serial = s.serial++;
    return channel;
}

void OXSND_UpdateChannel(_OXSNDCH_T* channel)
{
    if (!IsLive(channel) || channel->state == OXSND_STATE_PAUSE) {
        return;
    }
    D3DXVECTOR3 world(0.0f, 0.0f, 0.0f);
    if (channel->flags & (OXSND_FLAG_ATTENUATE | OXSND_FLAG_PAN3D)) {
        world = WorldPosition(channel);
    }
    // Comes before the volume step, because OXSND_CalcVolume multiplies by the attenuation stored
    // here.
    if (channel->flags & OXSND_FLAG_ATTENUATE) {
        channel->attenuation = OXSND_CalcAttenuation(channel, &world);
    }

    TWEENF_Update(&channel->volume);
    // Only the channel's own fade value counts, not distance or category scales, so a far-off
    // sound keeps running. A volume held at 0 ends the channel here at its next update.
    if (channel->volume.current < kSilentVolume) {
        if (channel->flags & OXSND_FLAG_PAUSE) {
            channel->flags |= OXSND_FLAG_PAUSE_STOPPED;
            // PAUSE also skips the status check below, where a stopped buffer would pass for a
            // finished one and the channel would be lost.
            channel->state = OXSND_STATE_PAUSE;
            if (!(channel->flags & OXSND_FLAG_STREAM)) {
                channel->buffer->Stop();
                if (channel->flags & OXSND_FLAG_SECOND) {
                    channel->buffer2->Stop();
                }
            }
        } else if (!TWEENF_IsActive(&channel->volume) || channel->volume.end < kSilentVolume) {
            // Silent for good; a fade up from silence goes on.
            EndChannel(channel);
            return;
        }
    }
    // A negative frame count writes the current value and the buffer's level without cancelling
    // the fade in progress.
    OXSND_SetVolume(channel, channel->volume.current, -1);

    // While the channel follows a position, a pan fade stands still; the position decides.
    if (channel->flags & OXSND_FLAG_PAN3D) {
        OXSND_SetPanFromPosition(channel, world, false, false);
    } else if (TWEENF_IsActive(&channel->pan)) {
        TWEENF_Update(&channel->pan);
        OXSND_SetPan(channel, channel->pan.current, -1);
    }
    if (TWEENF_IsActive(&channel->frequency)) {
        TWEENF_Update(&channel->frequency);
        OXSND_SetFrequency(channel, channel->frequency.current, -1);
    }

    // Starts after the levels are applied and before the status check, which would otherwise end a
    // buffer that has not played yet. A channel paused before its first update skips this, and
    // OXSND_Resume starts it.
    if (channel->state == OXSND_STATE_START) {
        PlayBuffers(channel);
        channel->state = OXSND_STATE_PLAY;
    }
    if (channel->state != OXSND_STATE_PAUSE) {
        DWORD status = 0;
        channel->buffer->GetStatus(&status);
        if (!(status & DSBSTATUS_PLAYING)) {
            EndChannel(channel);
            return;
        }
    }
    // Frames actually played, since paused channels return early; OXSND_FindFreeChannel compares
    // these.
    channel->elapsed += Orb::GameTime::GetDeltaFrame();
}

u32 OXSND_GetState(_OXSNDCH_T* channel)
{
    return (OXSND_State.enable && channel) ? channel->state : OXSND_STATE_FREE;
}

void OXSND_Stop(_OXSNDCH_T* channel, int frames)
{
    if (!channel) {
        return;
    }
    if (frames < 1) {
        EndChannel(channel);
        return;
    }
    if (channel->state == OXSND_STATE_FREE) {
        return;
    }
    // A paused channel is skipped by updates and would never finish. Back in PLAY without its
    // pause marks, and already silent, it is ended by the next update.
    if (channel->state == OXSND_STATE_PAUSE) {
        channel->state = OXSND_STATE_PLAY;
    }
    channel->flags &= ~(OXSND_FLAG_PAUSE | OXSND_FLAG_PAUSE_STOPPED);
    OXSND_SetVolume(channel, 0.0f, frames);
}

// The sign of frames picks the mode, here as in the pan and frequency setters: above 0 starts a
// fade and leaves the buffer to the updates, 0 sets the value and ends any fade, below 0 changes
// only the current value.
void OXSND_SetVolume(_OXSNDCH_T* channel, float volume, int frames)
{
    if (!IsLive(channel)) {
        return;
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (frames > 0) {
        StartFade(&channel->volume, channel->volume.current, volume, frames);
        return;
    }
    if (frames == 0) {
        HoldFade(&channel->volume, volume);
    } else {
        channel->volume.current = volume;
    }
    const LONG level = OXSND_CalcVolume(channel);
    channel->buffer->SetVolume(level);
    if (channel->flags & OXSND_FLAG_SECOND) {
        channel->buffer2->SetVolume(level);
    }
}

void OXSND_SetPan(_OXSNDCH_T* channel, float pan, int frames)
{
    if (!IsLive(channel)) {
        return;
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    if (frames > 0) {
        OXSND_FadePan(channel, channel->pan.current, pan, frames);
        return;
    }
    if (frames == 0) {
        HoldFade(&channel->pan, pan);
    } else {
        channel->pan.current = pan;
    }
    const LONG level = OXSND_CalcPan(pan);
    channel->buffer->SetPan(level);
    if (channel->flags & OXSND_FLAG_SECOND) {
        channel->buffer2->SetPan(level);
    }
}

void OXSND_FadePan(_OXSNDCH_T* channel, float from, float to, int frames)
{
    if (!IsLive(channel)) {
        return;
    }
    // The pan in effect is saved and put back, so starting a fade from another side does not alter
    // it before the next update.
    const f32 current = channel->pan.current;
    StartFade(&channel->pan, std::clamp(from, -1.0f, 1.0f), std::clamp(to, -1.0f, 1.0f), frames);
    channel->pan.current = current;
}

void OXSND_SetFrequency(_OXSNDCH_T* channel, float ratio, int frames)
{
    if (!IsLive(channel)) {
        return;
    }
    // The floor keeps the result off 0 Hz, which DirectSound reads as the original rate. For a
    // 22050 Hz sound a ratio of 1.5 gives 33075, and the lowest ratio gives 220.
    ratio = std::max(ratio, 0.01f);
    if (frames > 0) {
        StartFade(&channel->frequency, channel->frequency.current, ratio, frames);
        return;
    }
    if (frames == 0) {
        HoldFade(&channel->frequency, ratio);
    } else {
        channel->frequency.current = ratio;
    }
    const f64 hertz = std::min(static_cast<f64>(ratio * static_cast<f32>(channel->sampleRate)), 4294967295.0);
    const DWORD frequency = static_cast<DWORD>(hertz);
    // Stream buffers refuse: they have no frequency control.
    channel->buffer->SetFrequency(frequency);
    if (channel->flags & OXSND_FLAG_SECOND) {
        channel->buffer2->SetFrequency(frequency);
    }
}

void OXSND_SetDistance(_OXSNDCH_T* channel, float nearDistance, float farDistance)
{
    if (!IsLive(channel)) {
        return;
    }
    channel->nearDistance = nearDistance;
    channel->farDistance = farDistance;
}

void OXSND_Set3DSource(_OXSNDCH_T* channel, const _OXSNDSRC_T* source, const float* position, bool attenuate,
                       bool pan3D)
{
    if (!channel) {
        return;
    }
    if (!source) {
        MTXREF_Clear(&channel->source);
        channel->flags &= ~(OXSND_FLAG_ATTENUATE | OXSND_FLAG_PAN3D);
        return;
    }
    // The position is an offset in the source's own space, so a null one means the source's
    // origin. False for attenuate or pan3D does not clear a mark set earlier; only a null source
    // removes both.
    MTXREF_Copy(&channel->source, source);
    for (int i = 0; i < 3; ++i) {
        channel->position[i] = position ? position[i] : 0.0f;
    }
    if (attenuate) {
        channel->flags |= OXSND_FLAG_ATTENUATE;
    }
    if (pan3D) {
        channel->flags |= OXSND_FLAG_PAN3D;
    }
}

void OXSND_SetPanFromPosition(_OXSNDCH_T* channel, const float* worldPosition, bool keep, bool attenuate)
{
    if (!channel || !s_listener) {
        return;
    }
    const D3DXVECTOR3 world(worldPosition);
    D3DXVECTOR3 screen;
    OXCAM_Project(&screen, &world, s_listener);
    // Without a system object the default mode stands.
    const Orb::System* system = Orb::System::mpInstance;
    const u32 mode = system ? system->mDisplayMode : Orb::DISPLAY_MODE_COUNT;
    const s32 half = static_cast<s32>(Orb::System::getDisplayMode(mode).width) / 2;
    // Maps the screen onto -1 to 1, with 0 at the centre. At a width of 1280 half is 640, so x =
    // 960 gives (960 - 640) / 640 = 0.5; points off screen are clamped by OXSND_SetPan.
    OXSND_SetPan(channel, (screen.x - static_cast<f32>(half)) / static_cast<f32>(half), -1);
    // With keep the position is stored, and each later update projects it again. A source matrix
    // still set on the channel would be applied to it as well.
    if (keep) {
        channel->flags |= OXSND_FLAG_PAN3D;
        std::memcpy(channel->position, worldPosition, sizeof(channel->position));
        if (attenuate) {
            channel->flags |= OXSND_FLAG_ATTENUATE;
        }
    }
}

void OXSND_Pause(_OXSNDCH_T* channel, int frames)
{
    // A free slot has nothing to pause; a mark left on it would silence the
    // next sound it plays at the next resume.
    if (!IsLive(channel)) {
        return;
    }
    // A second pause must not save the silence of the first one.
    if (!(channel->flags & OXSND_FLAG_PAUSE)) {
        // Saves the target of a running fade, not its value of the moment: a fade from 1.0 to 0.3
        // paused halfway comes back to 0.3.
        channel->savedVolume = channel->volume.end;
    }
    channel->flags |= OXSND_FLAG_PAUSE;
    // The buffer is not stopped here. The update that finds the volume silent does that and moves
    // the state to PAUSE.
    OXSND_SetVolume(channel, 0.0f, frames);
}

void OXSND_Resume(_OXSNDCH_T* channel, int frames)
{
    if (!IsLive(channel) || !(channel->flags & OXSND_FLAG_PAUSE)) {
        return;
    }
    // Only a pause that took full hold stopped the buffers. One still fading out just turns its
    // volume round from where it is.
    if (channel->flags & OXSND_FLAG_PAUSE_STOPPED) {
        // Just above kSilentVolume, so the next update does not take the restarted channel for a
        // silent one and end it.
        channel->volume.current = 0.001f;
        channel->state = OXSND_STATE_PLAY;
        PlayBuffers(channel);
    }
    channel->flags &= ~(OXSND_FLAG_PAUSE | OXSND_FLAG_PAUSE_STOPPED);
    OXSND_SetVolume(channel, channel->savedVolume, frames);
}

// ---- groups -------------------------------------------------------------------------

void OXSND_SetCategoryVolume(int category, float volume, int frames)
{
    const auto set = [&](_OXSNDCH_T* channel) {
        if (channel->category == category) {
            OXSND_SetVolume(channel, volume, frames);
        }
    };
    ForEachStream(set);
    ForEachChannel(set);
}

void OXSND_SetCategoryScale(int index, float scale)
{
    if (IsGroup(index)) {
        OXSND_State.scale[index] = std::clamp(scale, 0.0f, 1.0f);
    }
}

float OXSND_GetCategoryScale(int index)
{
    return IsGroup(index) ? OXSND_State.scale[index] : 0.0f;
}

void OXSND_SetUserVolume(int index, unsigned value)
{
    // Refused rather than clamped. A negative number passed in becomes a huge unsigned one and is
    // refused too.
    if (value > 100) {
        Orb::Logger::Warning("OXSND_SetUserVolume: 値が不正\n");
        return;
    }
    if (IsGroup(index)) {
        OXSND_State.userVolume[index] = static_cast<s32>(value);
    }
}

int OXSND_GetUserVolume(int index)
{
    return IsGroup(index) ? OXSND_State.userVolume[index] : 0;
}

float OXSND_GetUserVolumeRate(int index)
{
    return IsGroup(index) ? Rate(index) : 0.0f;
}

// Bit n of the mask spares category n: 6 keeps categories 1 and 2 playing.
void OXSND_PauseAll(u32 keepMask, int frames)
{
    const auto pause = [&](_OXSNDCH_T* channel) {
        if (!OXSND_CheckCategoryMask(channel, keepMask)) {
            OXSND_Pause(channel, frames);
        }
    };
    ForEachChannel(pause);
    ForEachStream(pause);
}

// Also resumes channels that were paused singly, as the pause mark does not record who set it.
void OXSND_ResumeAll(int frames)
{
    const auto resume = [&](_OXSNDCH_T* channel) { OXSND_Resume(channel, frames); };
    ForEachChannel(resume);
    ForEachStream(resume);
}

void OXSND_StopAll(u32 keepMask, int frames)
{
    OXSND_StopChannelAll(keepMask, frames);
    OXSND_StopStreamAll(keepMask, frames);
}

// Does not ask whether sound is enabled, so OXSND_Release can use it while switched off. Free
// channels pass through unharmed.
void OXSND_StopChannelAll(u32 keepMask, int frames)
{
    ForEachChannel([&](_OXSNDCH_T* channel) {
        if (OXSND_CheckCategoryMask(channel, keepMask)) {
            return;
        }
        if (frames > 0) {
            OXSND_Stop(channel, frames);
        } else {
            OXSND_ResetChannel(channel);
        }
    });
}

// ---- queries --------------------------------------------------------------------------

IDirectSound8* OXSND_GetDirectSound()
{
    // The pointer is borrowed: no reference is added for the caller.
    return OXSND_State.enable ? OXSND_State.directSound : nullptr;
}

int OXSND_GetChannelCount()
{
    return OXSND_State.channelCount;
}

_OXSNDCH_T* OXSND_GetChannel(int i)
{
    return (i >= 0 && i < OXSND_State.channelCount) ? &OXSND_State.channels[i] : nullptr;
}

bool OXSND_CheckCategoryMask(const _OXSNDCH_T* channel, u32 mask)
{
    // A channel without a valid category matches no mask, so pause-all and stop-all include it.
    // The range test also keeps the shift below within bounds.
    if (!channel || channel->category < 0 || channel->category >= OXSND_CATEGORY_COUNT) {
        return false;
    }
    return (mask & (1u << channel->category)) != 0;
}

// ---- reverb ---------------------------------------------------------------------------

void OXSND_SetReverb(int index)
{
    // Heard only in sounds started later with effects; buffers already made keep theirs.
    OXSND_State.reverb = std::clamp(index, 0, OXSND_REVERB_COUNT - 1);
}

int OXSND_GetReverb()
{
    return OXSND_State.reverb;
}

const char* OXSND_GetReverbName(int index)
{
    return (index >= 0 && index < OXSND_REVERB_COUNT) ? kReverbNames[index] : kReverbNames[0];
}

// ---- rules ------------------------------------------------------------------------------

LONG OXSND_CalcVolume(const _OXSNDCH_T* channel)
{
    const s32 category = channel->category;
    if (category < 0 || category >= OXSND_CATEGORY_COUNT) {
        return DSBVOLUME_MAX;
    }
    const _OXSNDSTATE_T& s = OXSND_State;
    // With fade, attenuation and scales at 1 and both user volumes at 100, the level is 0.990 *
    // 0.990 = 0.980, which Decibels turns into -28.
    const f32 level = channel->volume.current * channel->attenuation * s.scale[OXSND_CATEGORY_MASTER] *
        s.scale[category] * (Rate(category) * Rate(OXSND_CATEGORY_MASTER));
    // Written as a negation so that NaN is silenced too. The limit itself, 0.002, still gives
    // -8965; anything lower drops to DSBVOLUME_MIN.
    if (!(level >= 0.002f)) {
        return DSBVOLUME_MIN;
    }
    return Decibels(level);
}

LONG OXSND_CalcPan(float pan)
{
    const f32 amount = std::fabs(pan);
    // A position with no camera yet gives no pan at all (NaN): centre it.
    if (!(amount >= 0.001f)) {
        return DSBPAN_CENTER;
    }
    if (pan < -0.998f) {
        return DSBPAN_LEFT;
    }
    if (pan > 0.998f) {
        return DSBPAN_RIGHT;
    }
    // Panning lowers the opposite side, and the sign says which. At 0.5 the far side gets
    // Decibels(0.5) = -1000, returned as +1000 to quieten the left; at -0.5 it is -1000 and the
    // right goes down.
    const LONG far = Decibels(1.0f - amount);
    return pan < 0.0f ? far : -far;
}

f32 OXSND_CalcAttenuation(const _OXSNDCH_T* channel, const D3DXVECTOR3* worldPosition)
{
    if (!s_listener) {
        return 1.0f;
    }
    D3DXVECTOR3 eye;
    OXCAM_GetPosition(&eye, s_listener);
    const f32 distance = VEC3_Distance(&eye, worldPosition);
    if (distance < channel->nearDistance) {
        return 1.0f;
    }
    // A straight line from 1 at the near distance to 0 at the far one. With 1 and 30, a distance
    // of 15.5 gives 1 - 14.5 / 29 = 0.5.
    const f32 gain = 1.0f - (distance - channel->nearDistance) / (channel->farDistance - channel->nearDistance);
    // Equal distances divide by zero; the far side of them is the floor.
    if (!(gain > 0.001f)) {
        // Lies below the 0.002 limit of OXSND_CalcVolume, so the sound is inaudible, yet its
        // channel stays alive and is heard again on coming closer.
        return 0.001f;
    }
    // A far distance smaller than the near one would push the gain above 1.
    return std::min(gain, 1.0f);
}

// ---- debug displays ---------------------------------------------------------------------------

namespace {

constexpr u32 kPanelColour = 0x800000A0;
constexpr u32 kHeadingColour = 0xFFA0FFA0;
constexpr float kLine = 14.0f;
constexpr float kChannelColumn = 160.0f;
constexpr int kChannelRows = 16;
constexpr float kHistoryColumn = 88.0f;
constexpr int kHistoryRows = 8;

// Volume, pan and frequency of one channel line at column x, line top y.
void DrawChannelBars(const _OXSNDCH_T& channel, float x, float y)
{
    const float volume = channel.volume.current * channel.attenuation;
    OXPRIM_2DRect(1, x + 64.0f, y + 10.0f, volume * 88.0f, 3.0f, 0xC000FF00);
    // The marker is 2 wide and centred on x + 108, moving 44 either way: its centre is at x + 64
    // for pan -1 and x + 152 for pan 1, the ends of a full volume bar.
    OXPRIM_2DRect(0, x + 107.0f + channel.pan.current * 44.0f, y + 2.0f, 2.0f, 10.0f, 0xC0FFFF00);
    const float shift = channel.frequency.current - 1.0f;
    if (std::fabs(shift) >= 0.0001f) {
        // Grows from the same centre, to the right for a raised pitch and to the left for a
        // lowered one; ratios 1.5 and 0.5 both give a width of 22.
        const float width = std::fabs(shift) * 44.0f;
        OXPRIM_2DRect(2, shift > 0.0f ? x + 108.0f : x + 108.0f - width, y + 2.0f, width, 10.0f, 0xC0FF0000);
    }
}

} // namespace

const char* OXSND_GetStateMark(u32 state)
{
    switch (state) {
    case OXSND_STATE_START:
        return "\x81\xa3"; // "▲"
    case OXSND_STATE_PLAY:
        return "\x81\xa5"; // "▼"
    case OXSND_STATE_PAUSE:
        return "\x81\xa1"; // "■"
    default:
        return "\x81\xa0"; // "□"
    }
}

void OXSND_DrawChannelInfo(float x, float y)
{
    using Orb::DebugFont;
    const _OXSNDSTATE_T& s = OXSND_State;
    // Before OXSND_Init and after OXSND_Release there is no table, and only the heading is drawn.
    const int count = s.channels ? s.channelCount : 0;
    const bool bars = Orb::Renderer::getInstance() != nullptr;
    if (bars) {
        // Sixteen rows to a column: 40 channels take 40 / 16 + 1 = 3 columns, 480 wide. The height
        // is 16 * 14 for the rows plus 22 for heading and margins.
        OXPRIM_2DRect(3, x - 4.0f, y - 4.0f, static_cast<float>(count / kChannelRows + 1) * kChannelColumn, 246.0f,
                      kPanelColour);
    }
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    DebugFont::PrintColor(kHeadingColour, "[SOUND CHANNEL]\n");
    for (int i = 0; i < count; ++i) {
        const float column = x + static_cast<float>(i / kChannelRows) * kChannelColumn;
        if (i > 0 && i % kChannelRows == 0) {
            DebugFont::SetOrigin(static_cast<int>(column), static_cast<int>(y + kLine));
        }
        const _OXSNDCH_T& channel = s.channels[i];
        const char* mark = OXSND_GetStateMark(channel.state);
        if (bars) {
            DebugFont::Print("%s%02d %d\n", mark, i, channel.soundIndex);
            // The extra row skips the heading, keeping bars level with their text: channel 17 lies
            // in the second column at y + 28. Without a renderer the figures are printed instead.
            DrawChannelBars(channel, column, y + static_cast<float>(i % kChannelRows + 1) * kLine);
        } else {
            DebugFont::Print("%s%02d %-3.0f v%4.2f p%5.2f\n", mark, i, static_cast<double>(channel.elapsed),
                             static_cast<double>(channel.volume.current * channel.attenuation),
                             static_cast<double>(channel.pan.current));
        }
    }
    DebugFont::RestorePosition();
}

void OXSND_DrawHistory(float x, float y)
{
    using Orb::DebugFont;
    if (Orb::Renderer::getInstance()) {
        OXPRIM_2DRect(0, x - 4.0f, y - 4.0f, 2.0f * kHistoryColumn, kHistoryRows * kLine + 22.0f, kPanelColour);
    }
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    DebugFont::PrintColor(kHeadingColour, "[SOUND HISTORY]\n");
    for (int i = 0; i < OXSND_HISTORY_COUNT; ++i) {
        // The second column starts below the heading, after the first eight entries.
        if (i == kHistoryRows) {
            DebugFont::SetOrigin(static_cast<int>(x + kHistoryColumn), static_cast<int>(y + kLine));
        }
        const _OXSNDHISTORY_T& entry = OXSND_State.history[i];
        // The filled mark shows a sound still held back from repeating; an empty entry prints the
        // hollow one and -1.
        DebugFont::Print("%s%02d %d\n", entry.soundIndex >= 0 ? "\x81\xa5" : "\x81\xa0", i, entry.soundIndex);
    }
    DebugFont::RestorePosition();
}
