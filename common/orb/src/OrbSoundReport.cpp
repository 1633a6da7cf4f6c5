/*
 * Turns a filled SoundFacts record into the sound section of the start-up report, without asking
 * the sound system anything itself. The xaudio2 field picks one of two layouts, and each stops
 * early when its part of the sound system is not available.
 */
#include "OrbSoundReport.h"

namespace Orb::SystemReport {

namespace {

// The speaker-position bits from 0x1 upwards.
const char* const SpeakerNames[18] = {
    "Left",
    "Right",
    "Center",
    "LFE",
    "Ls",
    "Rs",
    "FrontLeftCenter",
    "FrontRightCenter",
    "BackCenter",
    "SideLeft",
    "SideRight",
    "TopCenter",
    "TopFrontLeft",
    "TopFrontCenter",
    "TopFrontRight",
    "TopBackLeft",
    "TopBackCenter",
    "TopBackRight",
};

} // namespace

Text SoundDeviceInfo(const SoundFacts& sound)
{
    Text text;
    text += "\n【 Sound 】\n";
    if (sound.xaudio2) {
        text += "  System       : XAudio2\n";
        if (!sound.initialized) {
            text += "  Sound System Disable!\n";
            return text;
        }
        // Without details the device fields hold nothing to show, so the report ends after the
        // system line.
        if (!sound.detailsRead) {
            return text;
        }
        Append(text, "  DeviceID     : %s\n", sound.deviceId);
        // An empty display name falls back to the wave-out name.
        Append(text, "  DisplayName  : %s\n", sound.displayName[0] ? sound.displayName : sound.waveOutName);
        Append(text, "  BasicFormat  : %dChannel, %uHz, %dbit\n", static_cast<int>(sound.channels), sound.sampleRate,
               static_cast<int>(sound.bitsPerSample));
        Append(text, "  Output       : %uChannel\n", sound.outputChannels);
        Text speakers = "  Speaker      :";
        for (u32 bit = 0; bit < 18; ++bit) {
            // Bit n selects SpeakerNames[n], so a mask of 0x3 gives "Left, Right," with the
            // closing comma kept. Bits from 18 upwards have no name and are skipped.
            if ((sound.speakerMask >> bit) & 1u) {
                speakers += ' ';
                speakers += SpeakerNames[bit];
                speakers += ',';
            }
        }
        speakers += '\n';
        text += speakers;
        return text;
    }
    text += "  System  : DirectSound\n";
    if (!sound.directSound) {
        text += "  Sound System Disable!\n";
    } else {
        Append(text, "  WaveOut : %s\n", sound.waveOutName);
    }
    return text;
}

} // namespace Orb::SystemReport
