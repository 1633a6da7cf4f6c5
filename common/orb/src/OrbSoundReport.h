// The sound device report as text, made from a record of the sound
// system's facts.
#pragma once

#include "Core/OrbTypes.h"
#include "OrbReportText.h"

namespace Orb {

struct SoundFacts {
    // The XAudio2 hub exists; otherwise the DirectSound layer is described.
    bool xaudio2;
    bool initialized; // the hub is initialised
    bool detailsRead; // the hub's device 0 could be described
    char deviceId[256];
    char displayName[256]; // empty: the wave-out name is shown
    u32 channels;
    u32 sampleRate;
    u32 bitsPerSample;
    u32 outputChannels;
    u32 speakerMask;
    bool directSound; // the DirectSound layer has its object
    char waveOutName[32]; // product name of wave-out device 0
};

namespace SystemReport {

Text SoundDeviceInfo(const SoundFacts& sound);

} // namespace SystemReport

} // namespace Orb
