// The one-shot sound table of the DirectSound layer: sounds named by index
// into a caller's name table, found as "<root>/<name>.ogg" or ".wav" among
// the registered files (pack members) or on disk, decoded once to 16-bit
// PCM and kept until unloaded.
#pragma once

#include "SoundDS/OrbDSound.h"

// Up to 63 characters; longer paths fail the check and are not stored.
void OXSND_SetOneshotRootDir(char* path);
// Names indexed by sound index; the table must outlive every load.
void OXSND_SetOneshotNameTable(const char** names);
// True when the sound is loaded afterwards (also when it already was).
bool OXSND_LoadOneshot(int soundIndex);
// The registered file's bytes when the file manager holds fileName,
// otherwise the file on disk.
bool OXSND_LoadWav(const char* fileName, _OXSNDDATA_T* entry);
// A file registered with the file manager.
bool OXSND_LoadOgg(const char* fileName, _OXSNDDATA_T* entry);
void OXSND_UnloadOneshot(int soundIndex);
void OXSND_UnloadAll();
u32 OXSND_GetLoadedCount();
u32 OXSND_GetLoadedPcmSize();
u32 OXSND_GetLoadedFileSize();
