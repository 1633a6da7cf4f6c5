// The DirectInput objects: the DirectInput object, a controller's device
// and its constant-force effect.
#pragma once

#include "input_internal.h"
#include "port/dinput.h"

#include <memory>
#include <vector>

namespace lvinput {

class DirectInput final : public IDirectInput8A {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8A** device, IUnknown* outer) override;
    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference,
                        DWORD flags) override;
    HRESULT Initialize(HINSTANCE instance, DWORD version) override;

private:
    ULONG mRefs = 1;
};

class Effect;

class Device final : public IDirectInputDevice8A {
public:
    Device(DirectInput* owner, std::shared_ptr<Controller> controller);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetCapabilities(DIDEVCAPS* caps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID reference, DWORD flags) override;
    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) override;
    HRESULT CreateEffect(REFGUID effectGuid, const DIEFFECT* effect, IDirectInputEffect** out,
                         IUnknown* outer) override;
    HRESULT Poll() override;

    // For the effects.
    bool ExclusivelyAcquired() const { return mAcquired && (mCooperation & DISCL_EXCLUSIVE); }
    void AddEffect(Effect* effect);
    void RemoveEffect(Effect* effect);
    // The motors follow the strongest effect playing.
    void UpdateMotors();

private:
    ~Device() override;
    // The axis a property header names, or -1.
    int AxisOf(const DIPROPHEADER& header) const;
    bool WindowAllows() const;
    // DI_OK, or the failure of a device that is not acquired or was just lost.
    HRESULT CheckReadable();
    void StopEffects();

    ULONG mRefs = 1;
    DirectInput* mOwner;
    std::shared_ptr<Controller> mController;
    const DIDATAFORMAT* mFormat = nullptr;
    HWND mWindow = nullptr;
    DWORD mCooperation = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool mAcquired = false;
    DWORD mAutoCenter = DIPROPAUTOCENTER_ON;
    LONG mMin[kMaxAxes];
    LONG mMax[kMaxAxes];
    std::vector<Effect*> mEffects;
};

class Effect final : public IDirectInputEffect {
public:
    explicit Effect(Device* device);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetParameters(const DIEFFECT* effect, DWORD flags) override;
    HRESULT Start(DWORD iterations, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT GetEffectStatus(DWORD* status) override;
    HRESULT Unload() override;

    // Stops without touching the motors (the device updates them).
    void Halt() { mPlaying = false; }
    // The motor speed while playing (0 when not), and the milliseconds
    // left (0: until stopped).
    Uint16 PlayingStrength(Uint32* remaining) const;

private:
    ~Effect() override;
    bool Playing() const;

    ULONG mRefs = 1;
    Device* mDevice;
    LONG mMagnitude = 0;
    DWORD mGain = 10000;
    DWORD mDuration = INFINITE;
    bool mPlaying = false;
    bool mEndless = true;
    Uint64 mEnd = 0;
};

} // namespace lvinput
