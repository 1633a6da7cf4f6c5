// The sound device report of the system object.
#include "OrbSoundReport.h"
#include "OrbSystem.h"

#include "SoundDS/OrbDSound.h"
#include "Utility/OrbDirectXDialog.h"
#include "port/mmsystem.h"

#include <cstring>

namespace Orb {

bool System::printSoundDeviceInfo()
{
    SoundFacts sound{};
    sound.directSound = OXSND_GetDirectSound() != nullptr;
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(0, &caps, sizeof(caps)) == MMSYSERR_NOERROR) {
        std::memcpy(sound.waveOutName, caps.szPname, sizeof(sound.waveOutName));
        sound.waveOutName[sizeof(sound.waveOutName) - 1] = '\0';
    }
    SystemReport::Print(SystemReport::SoundDeviceInfo(sound));
    // The reader's texts are no longer needed once both reports are out.
    delete DirectXDialog::mpInstance;
    return true;
}

} // namespace Orb
