// DirectSound 8 as the engine's sound layer calls it, carried out on FAudio.
//
// Every sound buffer is a FAudio source voice playing the buffer's memory:
// the buffer is cut at its notification offsets into segments that are
// queued in turn (one segment when it has none), so a looping buffer is a
// ring, and each segment's start moves the play cursor and signals the
// notifications placed there. The stop notification fires only when a
// playing buffer stops (Stop, or the end of a non-looping play). Each buffer
// has its own lock: a stream thread may Lock/Unlock while the main thread
// sets volume and pan.
#pragma once

#include "port/com.h"
#include "port/mmsystem.h"

// ---- results -------------------------------------------------------------------
constexpr HRESULT DS_OK = S_OK;
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_FXUNAVAILABLE = static_cast<HRESULT>(0x887800DCu);
constexpr HRESULT DSERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x88781161u);

// ---- cooperative levels ------------------------------------------------------------
constexpr DWORD DSSCL_NORMAL = 0x1;
constexpr DWORD DSSCL_PRIORITY = 0x2;
constexpr DWORD DSSCL_EXCLUSIVE = 0x3;
constexpr DWORD DSSCL_WRITEPRIMARY = 0x4;

// ---- buffer capabilities (the values the engine's descriptions add up to) ----------
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x0008;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x0020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x0040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x0080;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x0100;
constexpr DWORD DSBCAPS_CTRLFX = 0x0200;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x8000;

constexpr DWORD DSBPLAY_LOOPING = 0x1;

constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;

constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_CENTER = 0;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFFu;

// ---- effects -----------------------------------------------------------------------
constexpr DWORD DSFXR_LOCSOFTWARE = 1;
constexpr DWORD DSFXR_UNKNOWN = 5;

// I3DL2 environment presets, in DirectSound's order.
enum : DWORD {
    DSFX_I3DL2_ENVIRONMENT_PRESET_DEFAULT,
    DSFX_I3DL2_ENVIRONMENT_PRESET_GENERIC,
    DSFX_I3DL2_ENVIRONMENT_PRESET_PADDEDCELL,
    DSFX_I3DL2_ENVIRONMENT_PRESET_ROOM,
    DSFX_I3DL2_ENVIRONMENT_PRESET_BATHROOM,
    DSFX_I3DL2_ENVIRONMENT_PRESET_LIVINGROOM,
    DSFX_I3DL2_ENVIRONMENT_PRESET_STONEROOM,
    DSFX_I3DL2_ENVIRONMENT_PRESET_AUDITORIUM,
    DSFX_I3DL2_ENVIRONMENT_PRESET_CONCERTHALL,
    DSFX_I3DL2_ENVIRONMENT_PRESET_CAVE,
    DSFX_I3DL2_ENVIRONMENT_PRESET_ARENA,
    DSFX_I3DL2_ENVIRONMENT_PRESET_HANGAR,
    DSFX_I3DL2_ENVIRONMENT_PRESET_CARPETEDHALLWAY,
    DSFX_I3DL2_ENVIRONMENT_PRESET_HALLWAY,
    DSFX_I3DL2_ENVIRONMENT_PRESET_STONECORRIDOR,
    DSFX_I3DL2_ENVIRONMENT_PRESET_ALLEY,
    DSFX_I3DL2_ENVIRONMENT_PRESET_FOREST,
    DSFX_I3DL2_ENVIRONMENT_PRESET_CITY,
    DSFX_I3DL2_ENVIRONMENT_PRESET_MOUNTAINS,
    DSFX_I3DL2_ENVIRONMENT_PRESET_QUARRY,
    DSFX_I3DL2_ENVIRONMENT_PRESET_PLAIN,
    DSFX_I3DL2_ENVIRONMENT_PRESET_PARKINGLOT,
    DSFX_I3DL2_ENVIRONMENT_PRESET_SEWERPIPE,
    DSFX_I3DL2_ENVIRONMENT_PRESET_UNDERWATER,
    DSFX_I3DL2_ENVIRONMENT_PRESET_SMALLROOM,
    DSFX_I3DL2_ENVIRONMENT_PRESET_MEDIUMROOM,
    DSFX_I3DL2_ENVIRONMENT_PRESET_LARGEROOM,
    DSFX_I3DL2_ENVIRONMENT_PRESET_MEDIUMHALL,
    DSFX_I3DL2_ENVIRONMENT_PRESET_LARGEHALL,
    DSFX_I3DL2_ENVIRONMENT_PRESET_PLATE,
};

extern const GUID GUID_DSFX_STANDARD_I3DL2REVERB;
extern const IID IID_IDirectSound8;
extern const IID IID_IDirectSoundBuffer;
extern const IID IID_IDirectSoundBuffer8;
extern const IID IID_IDirectSoundNotify;
extern const IID IID_IDirectSoundFXI3DL2Reverb8;

// ---- records -----------------------------------------------------------------------
struct DSBUFFERDESC {
    DWORD dwSize; // sizeof(DSBUFFERDESC)
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
    GUID guid3DAlgorithm;
};
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset; // a byte offset in the buffer, or DSBPN_OFFSETSTOP
    HANDLE hEventNotify;
};
using LPCDSBPOSITIONNOTIFY = const DSBPOSITIONNOTIFY*;

struct DSEFFECTDESC {
    DWORD dwSize; // sizeof(DSEFFECTDESC)
    DWORD dwFlags;
    GUID guidDSFXClass;
    std::uintptr_t dwReserved1;
    std::uintptr_t dwReserved2;
};
using LPDSEFFECTDESC = DSEFFECTDESC*;

// ---- interfaces ----------------------------------------------------------------------
// A sound buffer. Volume is in hundredths of a decibel (DSBVOLUME_MIN is
// silence); pan attenuates the other side by as many hundredths of a decibel,
// for mono and stereo buffers alike.
struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    // Regions of the buffer to write: the second one is used when the range
    // wraps past the end. Unlock hands both back.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                         DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    // DSBFREQUENCY_ORIGINAL restores the format's rate.
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;

protected:
    ~IDirectSoundBuffer() = default;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

struct IDirectSoundBuffer8 : IDirectSoundBuffer {
    // One I3DL2 reverb (GUID_DSFX_STANDARD_I3DL2REVERB) or none (count 0);
    // the buffer must be stopped and made with DSBCAPS_CTRLFX.
    virtual HRESULT SetFX(DWORD effectCount, LPDSEFFECTDESC effects, DWORD* resultCodes) = 0;
    virtual HRESULT GetObjectInPath(REFGUID objectClass, DWORD index, REFGUID interfaceId, void** object) = 0;

protected:
    ~IDirectSoundBuffer8() = default;
};
using LPDIRECTSOUNDBUFFER8 = IDirectSoundBuffer8*;

// Notification positions of a DSBCAPS_CTRLPOSITIONNOTIFY buffer (from
// QueryInterface); they stay set after this interface is released. The
// buffer must be stopped.
struct IDirectSoundNotify : IUnknown {
    virtual HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) = 0;

protected:
    ~IDirectSoundNotify() = default;
};
using LPDIRECTSOUNDNOTIFY = IDirectSoundNotify*;

struct IDirectSoundFXI3DL2Reverb8 : IUnknown {
    virtual HRESULT SetPreset(DWORD preset) = 0;

protected:
    ~IDirectSoundFXI3DL2Reverb8() = default;
};

struct IDirectSound8 : IUnknown {
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    // Secondary buffers of 8- or 16-bit PCM, mono or stereo.
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) = 0;

protected:
    ~IDirectSound8() = default;
};
using LPDIRECTSOUND8 = IDirectSound8*;

// Opens the default output device (device must be null). DSERR_NODRIVER
// when the system has no usable audio output.
HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* sound, LPUNKNOWN outer);
