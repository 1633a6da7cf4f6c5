// Multimedia types shared by the sound pieces: result codes, the wave format
// record and the wave-out device query of the system report; the timer
// period calls of the frame clock.
#pragma once

#include "port/types.h"

using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The first 16 bytes are the "fmt " chunk of a PCM WAV file.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

constexpr UINT MAXPNAMELEN = 32;
using MMVERSION = UINT;

struct WAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    char szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
using LPWAVEOUTCAPSA = WAVEOUTCAPSA*;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;

// The sound output device `deviceId` (0 is the first, WAVE_MAPPER the
// default) as the system's audio layer names it, cut to 31 characters.
// MMSYSERR_NODRIVER when there is no audio at all, MMSYSERR_BADDEVICEID for
// an id past the last device.
MMRESULT waveOutGetDevCapsA(UINT deviceId, LPWAVEOUTCAPSA caps, UINT size);

// ---- timer period ------------------------------------------------------------
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;

// Linux timers and sleeps are already as fine as a millisecond, so a period
// only has to lie between the two limits timeGetDevCaps gives (1 to
// 1000000 ms); it changes nothing. TIMERR_NOCANDO for any other period, and
// from timeEndPeriod for a period that has no matching timeBeginPeriod.
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
