// The wave-out device query of the system report, from SDL's device list.
#include "port/mmsystem.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

// Answers a device query by holding SDL's audio subsystem open just long enough to look up one
// playback device's name; WAVE_MAPPER stands for the first device.
MMRESULT waveOutGetDevCapsA(UINT deviceId, LPWAVEOUTCAPSA caps, UINT size)
{
    if (!caps || size < sizeof(WAVEOUTCAPSA)) {
        return MMSYSERR_INVALPARAM;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return MMSYSERR_NODRIVER;
    }
    MMRESULT result = MMSYSERR_NOERROR;
    const int count = SDL_GetNumAudioDevices(0);
    const int index = deviceId == WAVE_MAPPER ? 0 : static_cast<int>(deviceId);
    const char* name = (index >= 0 && index < count) ? SDL_GetAudioDeviceName(index, 0) : nullptr;
    // Tested before the name, so a machine without devices reports a missing driver and not a bad
    // number.
    if (count <= 0) {
        result = MMSYSERR_NODRIVER;
    } else if (!name) {
        result = MMSYSERR_BADDEVICEID;
    } else {
        std::memset(caps, 0, sizeof(*caps));
        // Copied before SDL_QuitSubSystem, as the name belongs to SDL; a long one is cut to fit.
        std::snprintf(caps->szPname, sizeof(caps->szPname), "%s", name);
        caps->wChannels = 2;
        caps->vDriverVersion = 0x0100;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return result;
}
