// The engine's game pads: DirectInput controllers, Xbox pads through
// XInput and the keyboard mapped onto the first pad, as per-device records
// of sticks, hat and 32 button bits with press, release and auto-repeat
// edges, one merged record of all devices and a record of 29 special keys.
// A pad can vibrate after a delay for a time. The owner calls Update once
// per frame and OnDeviceChange on WM_DEVICECHANGE.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"

#include "port/dinput.h"
#include "port/xinput.h"

namespace Orb {

class Pad {
public:
    // Button bits of a device record.
    enum BUTTON : u32 {
        // 0..11: the pad's buttons (DirectInput buttons 0..11; XInput A, B,
        // X, Y, LB, RB, left and right trigger, START, BACK, left and right
        // stick press; keys Z X C V A S D F Q W E R).
        BUTTON_L_UP = 1u << 12,
        BUTTON_L_DOWN = 1u << 13,
        BUTTON_L_LEFT = 1u << 14,
        BUTTON_L_RIGHT = 1u << 15,
        BUTTON_R_UP = 1u << 16,
        BUTTON_R_DOWN = 1u << 17,
        BUTTON_R_LEFT = 1u << 18,
        BUTTON_R_RIGHT = 1u << 19,
        BUTTON_HAT_UP = 1u << 20,
        BUTTON_HAT_DOWN = 1u << 21,
        BUTTON_HAT_LEFT = 1u << 22,
        BUTTON_HAT_RIGHT = 1u << 23,
        // 24..28: logical button k is set when a button of mPadButtonMask[k]
        // is held (engine settings).
        BUTTON_LOGICAL_0 = 1u << 24,
        BUTTON_PADS = 0xFFFu,
    };
    // Bits of the special-key record: 0 Space, 1 left Shift, 2 left Alt, 3
    // left Ctrl, 4 right Shift, 5 right Alt, 6 right Ctrl, 7 Enter, 8 Tab, 9
    // Pause, 10 Backspace, 11 Insert, 12 Delete, 13 Home, 14 End, 15 Page
    // Up, 16 Page Down, 17..28 F1..F12.
    static constexpr u32 SPECIAL_KEY_COUNT = 29;

    // Record flags.
    enum FLAG : u32 {
        FLAG_POLLED = 0x1,
        FLAG_VIBRATION = 0x2,
        FLAG_KEYBOARD = 0x4,
        FLAG_XINPUT = 0x8,
    };

    // hold, the previous hold, the bits that went down (trig) and up
    // (release) this frame, repeat (trig, then every second frame from the
    // 16th frame held) and the frames each bit has been held.
    struct ButtonState {
        u32 hold;
        u32 prev;
        u32 trig;
        u32 release;
        u32 repeat;
        u8 counter[32];

        void Update();
    };

    struct PadData {
        u32 flags;
        // Device number: the record's index when created; AssignNumber swaps.
        u8 number;
        // Indices (0..5 of lX, lY, lZ, lRx, lRy, lRz) of the right stick's
        // DirectInput axes.
        u8 rightAxisX;
        u8 rightAxisY;
        // -1..1, y grows downwards.
        f32 leftX;
        f32 leftY;
        f32 rightX;
        f32 rightY;
        f32 hatX;
        f32 hatY;
        // lX, lY, lZ, lRx, lRy, lRz / 1000 (DirectInput pads).
        f32 axes[6];
        ButtonState buttons;
        // Frames until the vibration starts, and frames it lasts.
        f32 vibrationDelay;
        f32 vibrationTime;
        IDirectInputDevice8A* device;
        // The last state read, its thumb values after the dead zone.
        XINPUT_STATE xinputState;
        IDirectInputEffect* effect;
        // The XInput user index of an XInput pad, given when it was found:
        // its state and its motors are both read and driven through it.
        DWORD xinputUser;
    };

    explicit Pad(HWND window);
    virtual ~Pad();
    Pad(const Pad&) = delete;
    Pad& operator=(const Pad&) = delete;

    // Finds the devices again; false when DirectInput is unavailable (the
    // keyboard record exists either way).
    bool Initialize(HWND window);
    void OnDeviceChange(HWND window);
    void Update();
    // A negative number, or one no record carries, gives the merged record.
    PadData* GetState(int number);
    // The bits of mask that went down this frame on pad `device` (negative:
    // all pads); 0 without a pad object.
    static u32 GetTrig(u32 mask, s32 device);
    // Vibrates the pad `number` after `delayFrames` for `durationFrames`,
    // when the settings allow vibration and the pad can.
    void Vibrate(int number, int delayFrames, int durationFrames);
    // The first record with a pad button held takes the number (swapping
    // with the record that had it).
    void AssignNumber(u8 number);
    // The device report (debug prints); nothing without a pad object.
    static void PrintDevices();

    const ButtonState& GetKeyState() const { return mKeys; }
    u32 GetDeviceCount() const { return static_cast<u32>(mDevices.size()); }

    static Pad* mpInstance;

private:
    bool CreateDevices(HWND window);
    void SetUpDirectInputPad(PadData& record, HWND window);
    void AddXInputPad(u32 index);
    void AddKeyboard();
    void ReleaseDevices();
    // Reads a device; false when it cannot be read this frame.
    bool ReadXInput(PadData& record);
    bool ReadDirectInput(PadData& record);
    void UpdateVibration(PadData& record, f32 frames);
    void StartVibration(PadData& record);
    void StopVibration(PadData& record);

    static BOOL EnumDevicesCallback(LPCDIDEVICEINSTANCEA instance, LPVOID reference);
    static BOOL EnumAxesCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference);

    IDirectInput8A* mpDirectInput;
    // Grows by the frame time while the settings say not to wait for frames;
    // nothing reads it.
    f32 mElapsedTime;
    // Only its ButtonState words are filled.
    PadData mMerged;
    stl::sys::vector<PadData> mDevices;
    ButtonState mKeys;
    u32 mXInputCount;
};

} // namespace Orb
