// A scripted player for whole-program tests: a pad whose held buttons turn
// into the edge states the game reads, and a pilot that steers the fighter
// onto the enemies, works through every weapon and skips the cut-scenes as
// a player in a hurry would.
#pragma once

#include "Core/OrbTypes.h"

struct EnemyRecord;

namespace lvtest {

// What is held this frame, turned into the edge states the game reads
// (pressed on the first frame, released on the frame after).
class Pad {
public:
    void Clear() { mDown = 0; }
    // The button the configuration maps to an action.
    void Action(u32 action);
    void Button(u32 button) { mDown |= 1u << button; }
    // Lets go of an action's button again this frame.
    void Drop(u32 action);
    // Writes the frame's states into the game's pad.
    void Apply();

private:
    u32 mDown = 0;
    u32 mWas = 0;
};

// Steers so that the guns point at the enemy nearest the line of fire, and
// fires gatling bursts and charges, winder bursts and charges, then the
// lock-on (held for homing shots, let go to fill its gauge, pressed again
// for the charged salvo), and, when asked, taps the BIT button, which
// moves the BIT on to the next target. Which screen direction a pad direction moves the
// fighter depends on the camera (some views are rolled or seen from
// behind), so it learns that from what each direction did.
class Pilot {
public:
    // A pilot that does not skip watches the cut-scenes to their ends.
    explicit Pilot(bool fires = true, bool bit = false, bool skips = true) : mFires(fires), mBit(bit), mSkips(skips)
    {
    }
    // Before the frame's update: what to hold.
    void Frame(Pad* pad);
    // After it: what the held direction did on the screen.
    void Learn();

private:
    void Steer(Pad* pad);
    void Fire(Pad* pad) const;

    bool mFires;
    bool mBit;
    bool mSkips;
    s32 mPlayFrames = 0;
    s32 mDemoFrames = 0;
    s32 mHeld = -1;
    bool mHadFrame = false;
    s32 mLastX = 0;
    s32 mLastY = 0;
    // Screen pixels per frame for up, down, left and right.
    f32 mResponse[4][2] = {{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
};

// An enemy the fighter's shots can hit that is on the screen.
bool Shootable(const EnemyRecord& enemy);

} // namespace lvtest
