// X3DAudio over F3DAudio, which takes the same records packed; arguments
// X3DAudio would refuse are refused here rather than read out of bounds.
#include "port/x3daudio.h"

#include <F3DAudio.h>

#include <bit>
#include <cstring>

// The caller's handle is passed to F3DAudio as it is, so it must have room for all that F3DAudio
// writes into it.
static_assert(X3DAUDIO_HANDLE_BYTESIZE == F3DAUDIO_HANDLE_BYTESIZE);

namespace {

// Copies by field because the packed records cannot be reached by casting the pointer.
F3DAUDIO_VECTOR Vector(const X3DAUDIO_VECTOR& v)
{
    return {v.x, v.y, v.z};
}

// F3DAudio keeps the speaker mask in the first four bytes of the handle, as
// X3DAudio does.
std::uint32_t SpeakerMask(const X3DAUDIO_HANDLE instance)
{
    // An array parameter is really a pointer, so the size comes from the mask and not from the
    // handle.
    std::uint32_t mask = 0;
    std::memcpy(&mask, instance, sizeof(mask));
    return mask;
}

} // namespace

// Must run before X3DAudioCalculate, which reads the speaker mask back out of the handle.
void X3DAudioInitialize(std::uint32_t speakerChannelMask, float speedOfSound, X3DAUDIO_HANDLE instance)
{
    F3DAudioInitialize(speakerChannelMask, speedOfSound, instance);
}

// There is no result to report a refusal with: a refused call returns with dspSettings unchanged.
void X3DAudioCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener,
                       const X3DAUDIO_EMITTER* emitter, std::uint32_t flags, X3DAUDIO_DSP_SETTINGS* dspSettings)
{
    if (!instance || !listener || !emitter || !dspSettings) {
        return;
    }
    const std::uint32_t mask = SpeakerMask(instance);
    // The output count must equal the speakers in the mask: 0x3 has two bits set, 0x3F six. Matrix
    // and delay arrays are required only if the flags ask for them, and an emitter of several
    // channels must bring its azimuths. Cones and custom curves are not carried over to F3DAudio,
    // so a call that uses them is refused.
    if (emitter->ChannelCount == 0 || (emitter->ChannelCount > 1 && !emitter->pChannelAzimuths) ||
        dspSettings->SrcChannelCount != emitter->ChannelCount ||
        dspSettings->DstChannelCount != static_cast<std::uint32_t>(std::popcount(mask)) ||
        ((flags & X3DAUDIO_CALCULATE_REDIRECT_TO_LFE) && !(mask & SPEAKER_LOW_FREQUENCY)) ||
        ((flags & X3DAUDIO_CALCULATE_MATRIX) && !dspSettings->pMatrixCoefficients) ||
        ((flags & X3DAUDIO_CALCULATE_DELAY) && !dspSettings->pDelayTimes) || listener->pCone || emitter->pCone ||
        emitter->pVolumeCurve || emitter->pLFECurve || emitter->pLPFDirectCurve || emitter->pLPFReverbCurve ||
        emitter->pReverbCurve) {
        return;
    }
    // Zeroed first, so the cone and curve pointers that are not copied below stay null.
    F3DAUDIO_LISTENER l{};
    l.OrientFront = Vector(listener->OrientFront);
    l.OrientTop = Vector(listener->OrientTop);
    l.Position = Vector(listener->Position);
    l.Velocity = Vector(listener->Velocity);
    F3DAUDIO_EMITTER e{};
    e.OrientFront = Vector(emitter->OrientFront);
    e.OrientTop = Vector(emitter->OrientTop);
    e.Position = Vector(emitter->Position);
    e.Velocity = Vector(emitter->Velocity);
    e.InnerRadius = emitter->InnerRadius;
    e.InnerRadiusAngle = emitter->InnerRadiusAngle;
    e.ChannelCount = emitter->ChannelCount;
    e.ChannelRadius = emitter->ChannelRadius;
    e.pChannelAzimuths = emitter->pChannelAzimuths;
    e.CurveDistanceScaler = emitter->CurveDistanceScaler;
    e.DopplerScaler = emitter->DopplerScaler;
    F3DAUDIO_DSP_SETTINGS s{};
    s.pMatrixCoefficients = dspSettings->pMatrixCoefficients;
    s.pDelayTimes = dspSettings->pDelayTimes;
    s.SrcChannelCount = dspSettings->SrcChannelCount;
    s.DstChannelCount = dspSettings->DstChannelCount;
    // The caller's current values go in, so one that F3DAudio does not compute for these flags
    // comes back unchanged.
    s.LPFDirectCoefficient = dspSettings->LPFDirectCoefficient;
    s.LPFReverbCoefficient = dspSettings->LPFReverbCoefficient;
    s.ReverbLevel = dspSettings->ReverbLevel;
    s.DopplerFactor = dspSettings->DopplerFactor;
    F3DAudioCalculate(instance, &l, &e, flags, &s);
    // Only single values need copying back; the matrix and delays were written through the
    // caller's own pointers.
    dspSettings->LPFDirectCoefficient = s.LPFDirectCoefficient;
    dspSettings->LPFReverbCoefficient = s.LPFReverbCoefficient;
    dspSettings->ReverbLevel = s.ReverbLevel;
    dspSettings->DopplerFactor = s.DopplerFactor;
    dspSettings->EmitterToListenerAngle = s.EmitterToListenerAngle;
    dspSettings->EmitterToListenerDistance = s.EmitterToListenerDistance;
    dspSettings->EmitterVelocityComponent = s.EmitterVelocityComponent;
    dspSettings->ListenerVelocityComponent = s.ListenerVelocityComponent;
}
