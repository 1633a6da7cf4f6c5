// State shared by the units of the DirectSound layer (and read by its
// debug displays).
#pragma once

#include "SoundDS/OrbDSound.h"

struct _OXSNDHISTORY_T {
    s32 soundIndex; // -1 when free
    s32 age; // updates since it was played
};

struct _OXSNDSTATE_T {
    s32 channelCount;
    s32 soundCount;
    _OXSNDDATA_T* sounds; // the sound table, AREA_TYPE_SYS
    u32 loadedCount;
    u32 loadedPcmSize;
    u32 loadedFileSize;
    IDirectSound8* directSound;
    u8 enable; // set only by a fully successful init
    s32 reverb; // 0 "NONE" to 30
    f32 scale[OXSND_CATEGORY_COUNT + 1];
    s32 userVolume[OXSND_CATEGORY_COUNT + 1];
    u32 serial;
    _OXSNDHISTORY_T history[OXSND_HISTORY_COUNT];
    _OXSNDCH_T* channels; // AREA_TYPE_SYS
};

extern _OXSNDSTATE_T OXSND_State;

// Stream slots as the layer drives them.
// Clears both slots into free stream records.
void OXSND_ClearStreams();
// The stream thread has ended or is ending.
bool OXSND_IsStreamFinished(_OXSNDSTREAM_T* slot);
// Ends the thread, then frees the decoder and the buffer, whatever the
// enable flag says.
void OXSND_StopStreamNow(_OXSNDSTREAM_T* slot);

// The debug displays' mark of a channel state: "▲" start pending, "▼"
// playing, "■" paused, "□" free (code page 932).
const char* OXSND_GetStateMark(u32 state);
