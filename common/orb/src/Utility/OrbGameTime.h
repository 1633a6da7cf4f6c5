// Game time: the last frame's length as a step in frames of 1/60 s, times a
// global time scale. Every per-frame timer of the engine advances by it.
#pragma once

#include "Core/OrbTypes.h"
#include "Utility/OrbTransValue.h"

namespace Orb {

class GameTime {
public:
    // Where the frame time comes from: the graphics device registers its
    // clock (the length of the last frame in seconds). Without one the frame
    // time is 0.
    using FrameTimeSource = f32 (*)();
    static void SetFrameTimeSource(FrameTimeSource source);

    // Every function but DestroyInstance creates the instance on first use.
    static GameTime* GetInstance();
    static void DestroyInstance();
    // The scale's value becomes 1.0; a running scale transition goes on.
    static void ResetScale();
    // Moves the scale linearly to `scale` over `frames` updates, or sets it
    // at once when frames <= 0.
    static void SetScale(s32 frames, f32 scale);
    // Advances the scale by one frame and counts the frame.
    static u32* Update();
    static f32 GetScale();
    // The last frame's length in frames of 1/60 s, times the scale.
    static f32 GetDeltaFrame();

    virtual ~GameTime() = default;

private:
    GameTime();

    static GameTime* mpInstance;
    static FrameTimeSource s_frameTimeSource;

    TransFloat mScale;
    u32 mFrame;
};

} // namespace Orb
