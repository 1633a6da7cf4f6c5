// The sound device report of the system object.
#include "OrbSoundReport.h"
#include "OrbSystem.h"

#include "Sound/OrbSound.h"
#include "SoundDS/OrbDSound.h"
#include "Utility/OrbDirectXDialog.h"
#include "port/mmsystem.h"
#include "port/text.h"
#include "port/xaudio2.h"

#include <cstring>

namespace Orb {

// Has to run after printSystemInfo, which copies the DirectX version and the display memory out of
// the DirectXDialog deleted at the end here.
bool System::printSoundDeviceInfo()
{
    SoundFacts sound{};
    sound.directSound = OXSND_GetDirectSound() != nullptr;
    WAVEOUTCAPSA caps{};
    // Asks for the first wave output device only. If there is none, the name stays the empty text
    // set by the initialiser.
    if (waveOutGetDevCapsA(0, &caps, sizeof(caps)) == MMSYSERR_NOERROR) {
        std::memcpy(sound.waveOutName, caps.szPname, sizeof(sound.waveOutName));
        sound.waveOutName[sizeof(sound.waveOutName) - 1] = '\0';
    }
    if (const Sound* hub = Sound::getInstance()) {
        sound.xaudio2 = true;
        sound.initialized = hub->isInitialized();
        XAUDIO2_DEVICE_DETAILS details{};
        // A hub can exist without having finished its setup, so both its state and its engine
        // pointer are tested before the engine is used. Otherwise detailsRead stays false and the
        // format fields zero.
        if (sound.initialized && hub->getXAudio2() && SUCCEEDED(hub->getXAudio2()->GetDeviceDetails(0, &details))) {
            sound.detailsRead = true;
            TEXT_WideToUtf8(details.DeviceID, sound.deviceId, sizeof(sound.deviceId));
            TEXT_WideToUtf8(details.DisplayName, sound.displayName, sizeof(sound.displayName));
            sound.channels = details.OutputFormat.Format.nChannels;
            sound.sampleRate = details.OutputFormat.Format.nSamplesPerSec;
            sound.bitsPerSample = details.OutputFormat.Format.wBitsPerSample;
            sound.outputChannels = hub->getOutputChannels();
            sound.speakerMask = hub->getChannelMask();
        }
    }
    SystemReport::Print(SystemReport::SoundDeviceInfo(sound));
    // The reader's texts are no longer needed once both reports are out.
    delete DirectXDialog::mpInstance;
    return true;
}

} // namespace Orb
