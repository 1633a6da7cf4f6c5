// The reverb effect: FAudioFX's reverb behind an IUnknown that voice effect
// chains take, its I3DL2 presets and their conversion to native parameters.
#include "xaudio2_internal.h"
#include "../os/com_object.h"

#include <FAudioFX.h>

#include <cstring>
#include <new>

// The two ids differ only in their last byte and are both registered to CreateReverb, so asking
// for the debug class yields the same effect object.
const CLSID CLSID_AudioReverb = {0x4c6d1a02, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x02, 0x01}};
const CLSID CLSID_AudioReverb_Debug = {0x4c6d1a02, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x02, 0x02}};

namespace xaudio2 {

// An interface id, not a class id. SourceVoice::SetEffectChain queries for it to get from the
// caller's plain IUnknown to the Effect interface.
const IID IID_StandInEffect = {0x4c6d1a02, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x02, 0x03}};

// Blocks cross between the two APIs as raw bytes, in ParametersValid and in
// ReverbConvertI3DL2ToNative. A difference in size would make those copies read or write past a
// record.
static_assert(sizeof(FAudioFXReverbParameters) == sizeof(XAUDIO2FX_REVERB_PARAMETERS));
static_assert(sizeof(FAudioFXReverbI3DL2Parameters) == sizeof(XAUDIO2FX_REVERB_I3DL2_PARAMETERS));

namespace {

// Both ends are inclusive. NaN fails both comparisons and so counts as out of range.
bool Between(float value, float low, float high)
{
    return value >= low && value <= high;
}

class Reverb final : public os::ComObject<Effect, IID_StandInEffect> {
public:
    // Takes over the caller's reference to the processor without adding one; the destructor gives
    // it back.
    explicit Reverb(FAPO* processor) : mProcessor(processor) {}


    // The caller must release what it gets. The added reference lets a voice keep the processor
    // whatever happens to this object.
    FAPO* AcquireProcessor() override
    {
        mProcessor->AddRef(mProcessor);
        return mProcessor;
    }
    UINT32 ParameterBytes() const override { return sizeof(FAudioFXReverbParameters); }
    // The reverb's documented ranges.
    bool ParametersValid(const void* parameters) const override
    {
        // The untyped block may have any alignment, so it is copied before its fields are read. It
        // must hold at least ParameterBytes() bytes, which SetEffectParameters checks first.
        FAudioFXReverbParameters p;
        std::memcpy(&p, parameters, sizeof(p));
        // The integer fields are unsigned and need only an upper limit, while floats with two
        // limits go through Between. DecayTime has a lower limit alone, and NaN fails that
        // comparison as well.
        return Between(p.WetDryMix, FAUDIOFX_REVERB_MIN_WET_DRY_MIX, FAUDIOFX_REVERB_MAX_WET_DRY_MIX) &&
            p.ReflectionsDelay <= FAUDIOFX_REVERB_MAX_REFLECTIONS_DELAY &&
            p.ReverbDelay <= FAUDIOFX_REVERB_MAX_REVERB_DELAY && p.RearDelay <= FAUDIOFX_REVERB_MAX_REAR_DELAY &&
            p.PositionLeft <= FAUDIOFX_REVERB_MAX_POSITION && p.PositionRight <= FAUDIOFX_REVERB_MAX_POSITION &&
            p.PositionMatrixLeft <= FAUDIOFX_REVERB_MAX_POSITION &&
            p.PositionMatrixRight <= FAUDIOFX_REVERB_MAX_POSITION &&
            p.EarlyDiffusion <= FAUDIOFX_REVERB_MAX_DIFFUSION && p.LateDiffusion <= FAUDIOFX_REVERB_MAX_DIFFUSION &&
            p.LowEQGain <= FAUDIOFX_REVERB_MAX_LOW_EQ_GAIN && p.LowEQCutoff <= FAUDIOFX_REVERB_MAX_LOW_EQ_CUTOFF &&
            p.HighEQGain <= FAUDIOFX_REVERB_MAX_HIGH_EQ_GAIN &&
            p.HighEQCutoff <= FAUDIOFX_REVERB_MAX_HIGH_EQ_CUTOFF &&
            Between(p.RoomFilterFreq, FAUDIOFX_REVERB_MIN_ROOM_FILTER_FREQ, FAUDIOFX_REVERB_MAX_ROOM_FILTER_FREQ) &&
            Between(p.RoomFilterMain, FAUDIOFX_REVERB_MIN_ROOM_FILTER_MAIN, FAUDIOFX_REVERB_MAX_ROOM_FILTER_MAIN) &&
            Between(p.RoomFilterHF, FAUDIOFX_REVERB_MIN_ROOM_FILTER_HF, FAUDIOFX_REVERB_MAX_ROOM_FILTER_HF) &&
            Between(p.ReflectionsGain, FAUDIOFX_REVERB_MIN_REFLECTIONS_GAIN, FAUDIOFX_REVERB_MAX_REFLECTIONS_GAIN) &&
            Between(p.ReverbGain, FAUDIOFX_REVERB_MIN_REVERB_GAIN, FAUDIOFX_REVERB_MAX_REVERB_GAIN) &&
            p.DecayTime >= FAUDIOFX_REVERB_MIN_DECAY_TIME &&
            Between(p.Density, FAUDIOFX_REVERB_MIN_DENSITY, FAUDIOFX_REVERB_MAX_DENSITY) &&
            Between(p.RoomSize, FAUDIOFX_REVERB_MIN_ROOM_SIZE, FAUDIOFX_REVERB_MAX_ROOM_SIZE);
    }

private:
    ~Reverb() { mProcessor->Release(mProcessor); }

    FAPO* mProcessor;
};

// The factory behind both class ids. Until the Reverb exists the processor's reference belongs to
// this function, which is why the out-of-memory path releases it by hand.
HRESULT CreateReverb(REFIID iid, void** object)
{
    FAPO* processor = nullptr;
    if (FAudioCreateReverb(&processor, 0) != 0 || !processor) {
        return XAUDIO2_E_XAPO_CREATION_FAILED;
    }
    auto* reverb = new (std::nothrow) Reverb(processor);
    if (!reverb) {
        processor->Release(processor);
        return E_OUTOFMEMORY;
    }
    // QueryInterface takes the caller's reference and Release then drops the creation one. If the
    // interface is refused, that Release destroys the effect and its processor with it.
    const HRESULT result = reverb->QueryInterface(iid, object);
    reverb->Release();
    return result;
}

// The initialiser runs during static initialisation, which is how CoCreateInstance can find both
// classes later. The variable exists only to give the lambda a place to run.
[[maybe_unused]] const bool s_registered = [] {
    OS_RegisterComClass(CLSID_AudioReverb, &CreateReverb);
    OS_RegisterComClass(CLSID_AudioReverb_Debug, &CreateReverb);
    return true;
}();

} // namespace

} // namespace xaudio2

// The two records have the same fields in the same order.
#define XAUDIO2_STANDIN_PRESET(name)                                                                                   \
    const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_##name = FAUDIOFX_I3DL2_PRESET_##name;
// Each use defines one constant from the FAudio preset of the same suffix: DEFAULT fills
// XAUDIO2FX_I3DL2_PRESET_DEFAULT from FAUDIOFX_I3DL2_PRESET_DEFAULT. The values are matched by
// position, so the field order matters.
XAUDIO2_STANDIN_PRESET(DEFAULT)
XAUDIO2_STANDIN_PRESET(GENERIC)
XAUDIO2_STANDIN_PRESET(PADDEDCELL)
XAUDIO2_STANDIN_PRESET(ROOM)
XAUDIO2_STANDIN_PRESET(BATHROOM)
XAUDIO2_STANDIN_PRESET(LIVINGROOM)
XAUDIO2_STANDIN_PRESET(STONEROOM)
XAUDIO2_STANDIN_PRESET(AUDITORIUM)
XAUDIO2_STANDIN_PRESET(CONCERTHALL)
XAUDIO2_STANDIN_PRESET(CAVE)
XAUDIO2_STANDIN_PRESET(ARENA)
XAUDIO2_STANDIN_PRESET(HANGAR)
XAUDIO2_STANDIN_PRESET(CARPETEDHALLWAY)
XAUDIO2_STANDIN_PRESET(HALLWAY)
XAUDIO2_STANDIN_PRESET(STONECORRIDOR)
XAUDIO2_STANDIN_PRESET(ALLEY)
XAUDIO2_STANDIN_PRESET(FOREST)
XAUDIO2_STANDIN_PRESET(CITY)
XAUDIO2_STANDIN_PRESET(MOUNTAINS)
XAUDIO2_STANDIN_PRESET(QUARRY)
XAUDIO2_STANDIN_PRESET(PLAIN)
XAUDIO2_STANDIN_PRESET(PARKINGLOT)
XAUDIO2_STANDIN_PRESET(SEWERPIPE)
XAUDIO2_STANDIN_PRESET(UNDERWATER)
XAUDIO2_STANDIN_PRESET(SMALLROOM)
XAUDIO2_STANDIN_PRESET(MEDIUMROOM)
XAUDIO2_STANDIN_PRESET(LARGEROOM)
XAUDIO2_STANDIN_PRESET(MEDIUMHALL)
XAUDIO2_STANDIN_PRESET(LARGEHALL)
XAUDIO2_STANDIN_PRESET(PLATE)
#undef XAUDIO2_STANDIN_PRESET

void ReverbConvertI3DL2ToNative(const XAUDIO2FX_REVERB_I3DL2_PARAMETERS* i3dl2, XAUDIO2FX_REVERB_PARAMETERS* native)
{
    // FAudio's record types select FAudioFX's overload of the same name. Passing the XAudio2
    // pointers straight on would call this function again.
    FAudioFXReverbI3DL2Parameters in;
    std::memcpy(&in, i3dl2, sizeof(in));
    FAudioFXReverbParameters out;
    ::ReverbConvertI3DL2ToNative(&in, &out);
    std::memcpy(native, &out, sizeof(out));
}

HRESULT XAudio2CreateReverb(IUnknown** apo, UINT32 flags)
{
    if (!apo) {
        return E_INVALIDARG;
    }
    // Only bit 0 of the flags is looked at: 1 and 3 choose the debug id, 0 and 2 the plain one.
    return CoCreateInstance((flags & 0x1) ? CLSID_AudioReverb_Debug : CLSID_AudioReverb, nullptr, CLSCTX_INPROC_SERVER,
                            IID_IUnknown, reinterpret_cast<void**>(apo));
}
