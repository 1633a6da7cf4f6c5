// The two music slots of the DirectSound layer: an Ogg Vorbis file decoded
// while it plays into a two-second buffer that a stream thread per playing
// slot refills a second at a time, looping between the loop points of the
// ".sli" file beside it. A slot is a channel of the layer, so volume, pan,
// fades, pause and groups apply to it unchanged.
#pragma once

#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundOgg.h"

constexpr unsigned OXSND_STREAM_COUNT = 2;

// Stream flags; the stream thread sets them while the main thread reads
// them, so they are only touched atomically.
constexpr u32 OXSND_STREAM_FLAG_LOOP_POINTS = 0x1;
constexpr u32 OXSND_STREAM_FLAG_DATA_END = 0x2; // the decoder reached the end of the data
constexpr u32 OXSND_STREAM_FLAG_FINISHED = 0x4; // the thread has ended; the update stops the slot

class StreamThread;

struct _OXSNDSTREAM_T {
    _OXSNDCH_T channel; // soundIndex holds the track; stream points here
    u32 streamFlags; // OXSND_STREAM_FLAG_*
    StreamThread* thread;
    HANDLE events[3]; // the play cursor at the start, at the middle; stopped
    OGG_DECODER_T decoder;
    HANDLE file;
    char fileName[64];
    s32 loopCount;
    s32 endCount; // refills since the data ended
    s32 loopStart; // sample frames; 0 and 0: no loop
    s32 loopEnd;
    // Whole seconds for the debug displays, kept by whoever decodes, so that
    // nobody else reads the decoder while the thread uses it.
    s32 playTime;
    s32 totalTime;
};

// Up to 63 characters; longer paths fail the check and are not stored.
void OXSND_SetStreamRootDir(char* path);
// Track names, indexed by track; the table of `count` names must outlive
// every play.
void OXSND_SetStreamNameTable(const char** names, int count);
// Category 3 plays in slot 1, every other in slot 0. With keepIfSame a
// slot that plays this track and is not fading out goes on untouched.
// Null when the track cannot be opened or is not in the table.
_OXSNDSTREAM_T* OXSND_PlayStream(int category, int track, bool keepIfSame);
// frames 0: at once (the thread is joined). Otherwise the volume goes to
// 0.0 (a fade for frames > 0) and the update stops the slot.
void OXSND_StopStream(_OXSNDSTREAM_T* slot, int frames);
void OXSND_StopStreamAll(u32 keepMask, int frames);
// Slot 0 or 1, else null.
_OXSNDSTREAM_T* OXSND_GetStream(unsigned i);
_OXSNDSTREAM_T* OXSND_FindFreeStream();
// Whole seconds; -1 while disabled, for null or for a free slot.
int OXSND_GetPlayTime(_OXSNDSTREAM_T* slot);
int OXSND_GetTotalTime(_OXSNDSTREAM_T* slot);

// The two slots as debug text at (x, y): state mark, elapsed frames, play
// position and length, loop points and loop count; on a translucent
// backdrop when the renderer exists. Changes nothing.
void OXSND_DrawStreamInfo(float x, float y);

// Steps of a play, shared with the stream thread.
bool OXSND_OpenStream(_OXSNDSTREAM_T* slot, const char* fileName);
bool OXSND_CreateStreamBuffer(_OXSNDSTREAM_T* slot);
// Decodes one second into half 0 or 1; false when the data ended (the
// rest of the half is silence) or there is no buffer.
bool OXSND_FillStream(_OXSNDSTREAM_T* slot, int half);
void OXSND_LoadLoopPoints(_OXSNDSTREAM_T* slot);
// Parses ".sli" text of `size` bytes (no terminator needed). False, with
// both values 0, when the text holds no usable loop.
bool OXSND_ParseLoopPoints(const char* text, u32 size, s32* loopStart, s32* loopEnd);
