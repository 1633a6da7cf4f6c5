#include "Sound.h"

#include "SoundDS/OrbDSoundCtrl.h"
#include "SoundDS/OrbDSoundStream.h"

namespace {

const char* kSeNames[SOUND_SE_COUNT] = {
    "Select", "Decide", "Cancel",  "Extend",  "Bomb1",  "Bomb2",  "Bomb3",   "Bomb4",      "BombLB",     "Damage1",
    "Shot1",  "Shot2",  "Shot3",   "Shot4",   "Shot5",  "Shot6",  "Shot7",   "Shot8",      "Shot9",      "ShotA",
    "ShotB",  "Charge", "BitLoop", "Hit1",    "Hit2",   "Hit3",   "Hit4",    "OverKl",     "LockOn",     "Slot",
    "Maximum", "Warning", "Boost", "Through", "Spark",  "Spark2", "Spark3",  "Touch",      "Quake",      "PileDriver",
    "DrillStart",
};

const char* kBgmNames[SOUND_BGM_COUNT] = {
    "000", "001", "002", "003", "004", "005", "006", "007", "008", "009",
    "010", "011", "012", "013", "014", "015", "016", "050", "051",
};

// The sound layer takes its folders as writable texts.
char s_SeRoot[] = "data/SE";
char s_BgmRoot[] = "data/BGM";

} // namespace

void Sound_InitTables()
{
    OXSND_SetOneshotRootDir(s_SeRoot);
    OXSND_SetOneshotNameTable(kSeNames);
    OXSND_SetStreamRootDir(s_BgmRoot);
    OXSND_SetStreamNameTable(kBgmNames);
    for (u32 i = 0; i < SOUND_SE_COUNT; ++i) {
        OXSND_LoadOneshot(static_cast<int>(i));
    }
}

const char* Sound_GetSeName(u32 index)
{
    return index < SOUND_SE_COUNT ? kSeNames[index] : "";
}

const char* Sound_GetBgmName(u32 index)
{
    return index < SOUND_BGM_COUNT ? kBgmNames[index] : "";
}
