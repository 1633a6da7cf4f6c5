// The constant-force effect of a DirectInput device, played on its motors.
#include "dinput_internal.h"

#include <algorithm>
#include <cstdlib>

namespace lvinput {

// Turns one constant force into a motor strength that runs out by the clock. SetParameters and
// Start store magnitude, gain, duration and end time, then have the device refresh its motors;
// Playing and PlayingStrength work out the current answer from that state and SDL's ticks, so no
// timer is needed here. The effect holds a reference to its device and stays on the device's
// effect list from construction to destruction.
Effect::Effect(Device* device) : mDevice(device)
{
    mDevice->AddRef();
    mDevice->AddEffect(this);
}

Effect::~Effect()
{
    // Leaves the list while the reference still keeps the device alive; Release may be what
    // destroys it.
    mDevice->RemoveEffect(this);
    mDevice->Release();
}

HRESULT Effect::QueryInterface(REFIID iid, void** object)
{
    if (!object) {
        return DIERR_INVALIDPARAM;
    }
    if (!IsEqualGUID(iid, IID_IDirectInputEffect)) {
        *object = nullptr;
        return DIERR_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IDirectInputEffect*>(this);
    return DI_OK;
}

ULONG Effect::AddRef()
{
    return ++mRefs;
}

ULONG Effect::Release()
{
    const ULONG left = --mRefs;
    if (left == 0) {
        mPlaying = false;
        delete this;
    }
    return left;
}

HRESULT Effect::SetParameters(const DIEFFECT* effect, DWORD flags)
{
    if (!effect || effect->dwSize != sizeof(DIEFFECT)) {
        return DIERR_INVALIDPARAM;
    }
    if (flags & DIEP_TYPESPECIFICPARAMS) {
        if (effect->cbTypeSpecificParams != sizeof(DICONSTANTFORCE) || !effect->lpvTypeSpecificParams) {
            return DIERR_INVALIDPARAM;
        }
    }
    // The checks all come before the first store, so a refused call leaves the old parameters
    // whole.
    if ((flags & DIEP_GAIN) && effect->dwGain > 10000) {
        return DIERR_INVALIDPARAM;
    }
    if (flags & DIEP_TYPESPECIFICPARAMS) {
        mMagnitude = static_cast<const DICONSTANTFORCE*>(effect->lpvTypeSpecificParams)->lMagnitude;
    }
    if (flags & DIEP_GAIN) {
        mGain = effect->dwGain;
    }
    if (flags & DIEP_DURATION) {
        mDuration = effect->dwDuration;
    }
    if (flags & DIEP_START) {
        return Start(1, 0);
    }
    // A running effect takes a new magnitude or gain at once, but mEnd is set only in Start, so a
    // new duration counts from the next start.
    if (mPlaying) {
        mDevice->UpdateMotors();
    }
    return DI_OK;
}

HRESULT Effect::Start(DWORD iterations, DWORD flags)
{
    (void)flags; // one effect per device: playing solo changes nothing
    if (!mDevice->ExclusivelyAcquired()) {
        return DIERR_NOTEXCLUSIVEACQUIRED;
    }
    mEndless = iterations == INFINITE || mDuration == INFINITE;
    if (!mEndless) {
        // Microseconds become whole milliseconds before multiplying: 1500999 with 2 iterations
        // gives 1500 * 2 = 3000. The 64-bit cast keeps many iterations from overflowing.
        const Uint64 length = static_cast<Uint64>(mDuration / 1000) * iterations;
        mEnd = SDL_GetTicks64() + length;
    }
    mPlaying = iterations > 0;
    mDevice->UpdateMotors();
    return DI_OK;
}

HRESULT Effect::Stop()
{
    mPlaying = false;
    mDevice->UpdateMotors();
    return DI_OK;
}

HRESULT Effect::GetEffectStatus(DWORD* status)
{
    if (!status) {
        return DIERR_INVALIDPARAM;
    }
    *status = Playing() ? DIEGES_PLAYING : 0;
    return DI_OK;
}

HRESULT Effect::Unload()
{
    return Stop();
}

bool Effect::Playing() const
{
    return mPlaying && (mEndless || SDL_GetTicks64() < mEnd);
}

Uint16 Effect::PlayingStrength(Uint32* remaining) const
{
    *remaining = 0;
    if (!Playing()) {
        return 0;
    }
    // An endless effect leaves `remaining` at 0, the value that means "until changed" in
    // Controller::SetMotors.
    if (!mEndless) {
        *remaining = static_cast<Uint32>(std::max<Uint64>(1, mEnd - SDL_GetTicks64()));
    }
    // The sign is dropped and the size capped before gain applies: magnitude -5000 at gain 5000
    // gives 2500, which scales to 16383 of 65535.
    const long long force = std::min<long long>(std::llabs(mMagnitude), DI_FFNOMINALMAX) * mGain / 10000;
    return static_cast<Uint16>(force * 0xFFFF / DI_FFNOMINALMAX);
}

} // namespace lvinput
