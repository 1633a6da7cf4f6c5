/*
 * Holds one lazily built object with a frame counter and a time scale, and turns the registered
 * clock's seconds into scaled steps. Update moves the scale transition and the counter on, while
 * GetDeltaFrame just reads them, so it can be called repeatedly between updates with the same
 * scale.
 */
#include "Utility/OrbGameTime.h"

#include "Core/OrbMemory.h"

#include <new>

namespace Orb {

GameTime* GameTime::mpInstance = nullptr;
GameTime::FrameTimeSource GameTime::s_frameTimeSource = nullptr;

GameTime::GameTime() : mFrame(0)
{
    mScale.set(1.0f);
}

void GameTime::SetFrameTimeSource(FrameTimeSource source)
{
    s_frameTimeSource = source;
}

GameTime* GameTime::GetInstance()
{
    if (!mpInstance) {
        void* memory = Memory::Allocater::Malloc(sizeof(GameTime), Memory::AREA_TYPE_SYS);
        if (!memory) {
            return nullptr;
        }
        mpInstance = new (memory) GameTime();
    }
    return mpInstance;
}

void GameTime::DestroyInstance()
{
    if (mpInstance) {
        // The object was built by placement new in allocator memory, so it is destroyed by hand
        // before Free gets the block back.
        mpInstance->~GameTime();
        Memory::Allocater::Free(mpInstance, Memory::AREA_TYPE_SYS);
    }
    mpInstance = nullptr;
}

void GameTime::ResetScale()
{
    GetInstance()->mScale.setCurrent(1.0f);
}

void GameTime::SetScale(s32 frames, f32 scale)
{
    TransFloat& value = GetInstance()->mScale;
    if (frames > 0) {
        // Starting from the current value keeps an interrupted transition from jumping.
        value.start(TRANS_MODE_ONCE, static_cast<f32>(frames), TRANS_CURVE_LINEAR, 0, value.getCurrent(), scale, false);
    } else {
        value.set(scale);
    }
}

u32* GameTime::Update()
{
    GameTime* time = GetInstance();
    time->mScale.update(1.0f);
    ++time->mFrame;
    return &time->mFrame;
}

f32 GameTime::GetScale()
{
    return GetInstance()->mScale.getCurrent();
}

f32 GameTime::GetDeltaFrame()
{
    const f32 scale = GetInstance()->mScale.getCurrent();
    const f32 frameTime = s_frameTimeSource ? s_frameTimeSource() : 0.0f;
    // A 1/30 s frame at scale 0.5 gives 2 * 0.5 = 1.
    return static_cast<f32>((frameTime / 0.01666666753590107) * scale);
}

} // namespace Orb
