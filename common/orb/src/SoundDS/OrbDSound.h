// The DirectSound sound layer: decoded sounds played on a fixed pool of
// channels in four volume groups (categories 0 to 3) under a master group
// (4), with volume, pan and frequency fades, distance attenuation and
// screen pan from a listener camera, pause, resume and stop by group mask,
// and a guard against starting a sound effect twice within three frames.
// Main thread only; music streams (OrbDSoundStream) share the channel
// record and the per-frame update.
#pragma once

#include "Camera/OrbCamera.h"
#include "Core/OrbTypes.h"
#include "Utility/OrbMtxRef.h"
#include "Utility/OrbTween.h"
#include "port/dsound.h"

struct _OXSNDSTREAM_T;

// A channel's 3D source.
using _OXSNDSRC_T = MTXREF_T;

// Channel flags.
constexpr u32 OXSND_FLAG_STREAM = 0x1; // a stream record; the only bit a reset keeps
constexpr u32 OXSND_FLAG_SECOND = 0x2; // the reverberated second buffer plays along
constexpr u32 OXSND_FLAG_PAUSE = 0x4;
constexpr u32 OXSND_FLAG_PAUSE_STOPPED = 0x8; // stopped by a pause: restart on resume
constexpr u32 OXSND_FLAG_ATTENUATE = 0x10;
constexpr u32 OXSND_FLAG_PAN3D = 0x20;
constexpr u32 OXSND_FLAG_LOOP = 0x40;

// Channel states.
constexpr u32 OXSND_STATE_FREE = 0;
constexpr u32 OXSND_STATE_START = 1; // the next update plays it
constexpr u32 OXSND_STATE_PLAY = 2;
constexpr u32 OXSND_STATE_PAUSE = 3; // silent, buffer stopped

constexpr int OXSND_CATEGORY_COUNT = 4;
constexpr int OXSND_CATEGORY_MASTER = 4;
constexpr int OXSND_HISTORY_COUNT = 16;
constexpr int OXSND_REVERB_COUNT = 31;

// One decoded sound of the sound table.
struct _OXSNDDATA_T {
    u8* pcm; // AREA_TYPE_SYS; null while not loaded
    u32 pcmSize;
    u32 fileSize;
    u32 kind; // 0 WAV, 1 Ogg Vorbis
    WAVEFORMATEX format;
};

struct _OXSNDCH_T {
    u32 flags; // OXSND_FLAG_*
    u32 state; // OXSND_STATE_*
    s32 sampleRate;
    s32 soundIndex; // -1 when free; the track in a stream record
    s32 category; // -1 when free
    u32 serial;
    f32 elapsed; // frames since the start
    f32 savedVolume;
    f32 attenuation; // 0.001 to 1.0
    f32 nearDistance;
    f32 farDistance;
    TWEENF_T volume; // current: 0.0 to 1.0
    TWEENF_T pan; // current: -1.0 (left) to 1.0 (right)
    TWEENF_T frequency; // current: ratio to the sample rate
    _OXSNDSRC_T source;
    f32 position[3]; // an offset in the source's frame, else a world position
    IDirectSoundBuffer* buffer;
    IDirectSoundBuffer8* buffer2; // the reverberated copy
    _OXSNDDATA_T* data;
    _OXSNDSTREAM_T* stream; // a stream record's own address
};

// ---- lifecycle ----------------------------------------------------------------
// Any failure leaves the layer disabled; every call then does nothing.
void OXSND_Init(HWND window, int channelCount, int soundCount);
// Also after a failed init.
void OXSND_Release();
// Switching on takes effect only after a successful init.
void OXSND_SetEnable(u8 on);
void OXSND_Update();
// Null: no listener. Only the view, projection, viewport and position of
// the record are read (see _OXCAM_T).
void OXSND_SetListenerCamera(const _OXCAM_T* camera);

// Where the DirectSound object comes from (DirectSoundCreate8 unless set;
// null restores it). Takes effect at the next OXSND_Init.
using OXSND_CREATE_FUNC = HRESULT (*)(LPCGUID device, LPDIRECTSOUND8* sound, LPUNKNOWN outer);
void OXSND_SetCreateFunction(OXSND_CREATE_FUNC create);

// ---- one sound ------------------------------------------------------------------
// Starts at the next update; null when refused.
_OXSNDCH_T* OXSND_Play(int category, int soundIndex, bool loop, bool effects);
u32 OXSND_GetState(_OXSNDCH_T* channel);
// frames < 1 frees the channel at once, else it fades out and is freed.
void OXSND_Stop(_OXSNDCH_T* channel, int frames);
// frames > 0 fades; 0 sets and stops the fade; < 0 sets only the current
// value and lets a running fade go on.
void OXSND_SetVolume(_OXSNDCH_T* channel, float volume, int frames);
void OXSND_SetPan(_OXSNDCH_T* channel, float pan, int frames);
void OXSND_FadePan(_OXSNDCH_T* channel, float from, float to, int frames);
void OXSND_SetFrequency(_OXSNDCH_T* channel, float ratio, int frames);
void OXSND_SetDistance(_OXSNDCH_T* channel, float nearDistance, float farDistance);
void OXSND_Set3DSource(_OXSNDCH_T* channel, const _OXSNDSRC_T* source, const float* position, bool attenuate,
                       bool pan3D);
void OXSND_SetPanFromPosition(_OXSNDCH_T* channel, const float* worldPosition, bool keep, bool attenuate);
void OXSND_Pause(_OXSNDCH_T* channel, int frames);
void OXSND_Resume(_OXSNDCH_T* channel, int frames);

// ---- groups and user volumes -------------------------------------------------------
void OXSND_SetCategoryVolume(int category, float volume, int frames);
void OXSND_SetCategoryScale(int index, float scale);
float OXSND_GetCategoryScale(int index);
// 0 to 100; a larger value is refused with a warning.
void OXSND_SetUserVolume(int index, unsigned value);
int OXSND_GetUserVolume(int index);
float OXSND_GetUserVolumeRate(int index);
// Bit n of keepMask keeps category n.
void OXSND_PauseAll(u32 keepMask, int frames);
void OXSND_ResumeAll(int frames);
void OXSND_StopAll(u32 keepMask, int frames);
void OXSND_StopChannelAll(u32 keepMask, int frames);

// ---- queries ----------------------------------------------------------------------
IDirectSound8* OXSND_GetDirectSound();
int OXSND_GetChannelCount();
_OXSNDCH_T* OXSND_GetChannel(int i);
bool OXSND_CheckCategoryMask(const _OXSNDCH_T* channel, u32 mask);

// ---- reverb (an I3DL2 preset on the effect copies) -------------------------------------
void OXSND_SetReverb(int index);
int OXSND_GetReverb();
// "NONE" for 0 and for any index outside the table.
const char* OXSND_GetReverbName(int index);

// ---- debug displays (change nothing) ------------------------------------------------------
// Text at (x, y); with the renderer on a translucent backdrop. The channels
// in columns of 16: state mark, number, elapsed frames, volume and pan (with
// the renderer: the sound and bars of volume, pan and frequency).
void OXSND_DrawChannelInfo(float x, float y);
// The recently-played list in two columns of 8: in use or free, sound.
void OXSND_DrawHistory(float x, float y);

// ---- the rules, in hundredths of a decibel ------------------------------------------
// The channel's level from its volume, attenuation, group scales and user
// volumes.
LONG OXSND_CalcVolume(const _OXSNDCH_T* channel);
LONG OXSND_CalcPan(float pan);
// Distance gain from the listener's eye to worldPosition.
f32 OXSND_CalcAttenuation(const _OXSNDCH_T* channel, const D3DXVECTOR3* worldPosition);

// ---- channel steps shared with the streams --------------------------------------------
void OXSND_ResetChannel(_OXSNDCH_T* channel);
void OXSND_UpdateChannel(_OXSNDCH_T* channel);
// The first free channel, else the one playing longest.
_OXSNDCH_T* OXSND_FindFreeChannel();
