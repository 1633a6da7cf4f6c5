/*
 * Gives sound effects and music their names by index and places a playing sound in stereo by a
 * world point. Sound_InitTables registers the folders and names before it loads the effects, since
 * the loads pass bare indices. Sound_PlayAt projects the point to screen pixels for a first pan
 * and can then leave the point on the channel for the sound layer to follow.
 */
#include "Sound.h"

#include "KIV/KIV_Camera.h"
#include "OrbSystem.h"
#include "SoundDS/OrbDSoundCtrl.h"
#include "SoundDS/OrbDSoundStream.h"

#include <cstring>

namespace {

// The place in the list is the index: "Select" is 0 and "DrillStart" 40, so inserting a name
// shifts those after it.
const char* kSeNames[SOUND_SE_COUNT] = {
    "Select", "Decide", "Cancel",  "Extend",  "Bomb1",  "Bomb2",  "Bomb3",   "Bomb4",      "BombLB",     "Damage1",
    "Shot1",  "Shot2",  "Shot3",   "Shot4",   "Shot5",  "Shot6",  "Shot7",   "Shot8",      "Shot9",      "ShotA",
    "ShotB",  "Charge", "BitLoop", "Hit1",    "Hit2",   "Hit3",   "Hit4",    "OverKl",     "LockOn",     "Slot",
    "Maximum", "Warning", "Boost", "Through", "Spark",  "Spark2", "Spark3",  "Touch",      "Quake",      "PileDriver",
    "DrillStart",
};

// Index and name part after 16: index 17 is "050" and 18 is "051".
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
    OXSND_SetStreamNameTable(kBgmNames, static_cast<int>(SOUND_BGM_COUNT));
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

void Sound_PlayAt(_OXSNDCH_T* channel, const D3DXVECTOR3* position, bool positional, bool distance)
{
    if (!channel) {
        return;
    }
    // Without a system object the default mode stands.
    const Orb::System* system = Orb::System::mpInstance;
    const Orb::DisplayModeSize& mode =
        Orb::System::getDisplayMode(system ? system->mDisplayMode : Orb::DISPLAY_MODE_COUNT);
    D3DVIEWPORT9 viewport{};
    viewport.Width = mode.width;
    viewport.Height = mode.height;
    viewport.MaxZ = 1.0f;
    // A null world matrix is the identity.
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, position, &viewport, &KIV_ProjMtx, &KIV_ViewMtx[0], nullptr);
    const s32 half = static_cast<s32>(mode.width) / 2;
    // On a mode 640 wide, screen.x 480 gives (480 - 320) / 320 = 0.5. The left edge gives -1, the
    // right edge 1, and points off the screen go beyond.
    OXSND_SetPan(channel, (screen.x - static_cast<f32>(half)) / static_cast<f32>(half), -1);
    if (positional) {
        channel->flags |= OXSND_FLAG_PAN3D;
        std::memcpy(channel->position, position, sizeof(channel->position));
        // Without positional, distance has no effect.
        if (distance) {
            channel->flags |= OXSND_FLAG_ATTENUATE;
        }
    }
}
