// Replays: the gameplay seed, the player's name and one record of the input
// per game frame, stored deflated in "%x.rep" of the user folder (the
// player's best run) and "./DATA/rep%04d.rep" (the demonstrations).
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Score.h"

#include <cstddef>

// One hour at 60 frames per second.
constexpr u32 REPLAY_FRAME_MAX = 216000;

// Fourteen little-endian words at the start of a replay file.
struct ReplayHeader {
    u32 installId; // of the recording installation
    char playerName[PLAYER_NAME_SIZE];
    u32 reserved[6];
    u32 seed; // of random channel 1
    u32 frameCount; // the index of the last recorded frame
    u32 dataSize; // bytes of deflated frames after the header
};
static_assert(sizeof(ReplayHeader) == 56);
static_assert(offsetof(ReplayHeader, playerName) == 4);
static_assert(offsetof(ReplayHeader, seed) == 44);
static_assert(offsetof(ReplayHeader, frameCount) == 48);
static_assert(offsetof(ReplayHeader, dataSize) == 52);

// Button states of one frame: virtual buttons 0 to 3 (the directions), then
// the buttons of actions 2 to 5 (Gatling, Winder, Lock-on, BIT).
constexpr u32 REPLAY_FRAME_BUTTONS = 8;
struct ReplayFrame {
    u8 buttons[REPLAY_FRAME_BUTTONS];
};
static_assert(sizeof(ReplayFrame) == 8);

struct ReplayData {
    ReplayHeader header;
    ReplayFrame frames[REPLAY_FRAME_MAX];
};

extern ReplayData ReplayBuffer;
// The file image: the header and the deflated frames.
extern u8 ReplayFileBuffer[sizeof(ReplayData)];

// id 0 and index < 0: a new recording; id 0 and index >= 0: demonstration
// `index`; any other id: the player's replay of that install id. Random
// channel 1 is seeded from the recording's seed. A replay
// that cannot be read whole is refused with a warning: the frames hold what
// could be inflated (nothing pressed after that) and random channel 1 is
// not seeded from it.
void REPLAY_Initialize(u32 replayId, s32 replayIndex);
// Stores the recording; false during a playback and when nothing was
// written.
bool REPLAY_Save(bool toUserFolder);
// Deletes this installation's replay ("%x.rep" in the user folder): a best
// run reached with a continue must not keep an older run's replay as its
// own. True when no such file is left.
bool REPLAY_DeleteUserReplay();
