// X3DAudio 1.7 as the engine's sound field calls it, carried out by
// F3DAudio: levels of an emitter's channels on the speakers of a layout,
// Doppler factor and distance, for a listener. Left-handed coordinates.
#pragma once

#include "port/d3dtypes.h"
#include "port/types.h"

#include <cstdint>

constexpr int X3DAUDIO_HANDLE_BYTESIZE = 20;
using X3DAUDIO_HANDLE = std::uint8_t[X3DAUDIO_HANDLE_BYTESIZE];

constexpr float X3DAUDIO_SPEED_OF_SOUND = 343.5f;

constexpr std::uint32_t X3DAUDIO_CALCULATE_MATRIX = 0x00000001;
constexpr std::uint32_t X3DAUDIO_CALCULATE_DELAY = 0x00000002;
constexpr std::uint32_t X3DAUDIO_CALCULATE_LPF_DIRECT = 0x00000004;
constexpr std::uint32_t X3DAUDIO_CALCULATE_DOPPLER = 0x00000020;
constexpr std::uint32_t X3DAUDIO_CALCULATE_REDIRECT_TO_LFE = 0x00020000;

using X3DAUDIO_VECTOR = D3DVECTOR;

struct X3DAUDIO_DISTANCE_CURVE_POINT {
    float Distance;
    float DSPSetting;
};

struct X3DAUDIO_DISTANCE_CURVE {
    X3DAUDIO_DISTANCE_CURVE_POINT* pPoints;
    std::uint32_t PointCount;
};

struct X3DAUDIO_CONE {
    float InnerAngle;
    float OuterAngle;
    float InnerVolume;
    float OuterVolume;
    float InnerLPF;
    float OuterLPF;
    float InnerReverb;
    float OuterReverb;
};

// OrientFront and OrientTop must be orthonormal.
struct X3DAUDIO_LISTENER {
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    X3DAUDIO_CONE* pCone;
};

// An emitter of more than one channel needs ChannelCount azimuths.
// CurveDistanceScaler scales the distance (at least FLT_MIN) for the
// inverse-square law. Cones and custom distance curves are not offered: the
// pointers must be null.
struct X3DAUDIO_EMITTER {
    X3DAUDIO_CONE* pCone;
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    float InnerRadius;
    float InnerRadiusAngle;
    std::uint32_t ChannelCount;
    float ChannelRadius;
    float* pChannelAzimuths;
    X3DAUDIO_DISTANCE_CURVE* pVolumeCurve;
    X3DAUDIO_DISTANCE_CURVE* pLFECurve;
    X3DAUDIO_DISTANCE_CURVE* pLPFDirectCurve;
    X3DAUDIO_DISTANCE_CURVE* pLPFReverbCurve;
    X3DAUDIO_DISTANCE_CURVE* pReverbCurve;
    float CurveDistanceScaler;
    float DopplerScaler;
};

// pMatrixCoefficients holds SrcChannelCount x DstChannelCount levels
// (destination-major); DstChannelCount is the speaker count of the layout
// given at initialisation. pDelayTimes (CALCULATE_DELAY) holds one time per
// destination channel.
struct X3DAUDIO_DSP_SETTINGS {
    float* pMatrixCoefficients;
    float* pDelayTimes;
    std::uint32_t SrcChannelCount;
    std::uint32_t DstChannelCount;
    float LPFDirectCoefficient;
    float LPFReverbCoefficient;
    float ReverbLevel;
    float DopplerFactor;
    float EmitterToListenerAngle;
    float EmitterToListenerDistance;
    float EmitterVelocityComponent;
    float ListenerVelocityComponent;
};

void X3DAudioInitialize(std::uint32_t speakerChannelMask, float speedOfSound, X3DAUDIO_HANDLE instance);
// Arguments X3DAudio would refuse (a missing record or array, a channel
// count without azimuths, a destination count that is not the layout's, LFE
// redirection without an LFE speaker) leave the settings as they were.
void X3DAudioCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener,
                       const X3DAUDIO_EMITTER* emitter, std::uint32_t flags, X3DAUDIO_DSP_SETTINGS* dspSettings);
