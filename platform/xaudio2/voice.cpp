// Source voices: FAudio voices whose calls are checked as XAudio2 checks
// them, whose callbacks reach the caller's IXAudio2VoiceCallback, and whose
// effect chains hold the layer's effect objects.
#include "xaudio2_internal.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace xaudio2 {

namespace {

// Limits SetEffectChain applies: the output channels of one effect, and the number of effects in a
// chain.
constexpr UINT32 kMaxChannels = 8;
constexpr UINT32 kMaxEffects = 8;

// Works only for a record that SourceVoice::Create filled in. The target is never null there,
// because Create hands FAudio the record only when the caller gave a callback.
IXAudio2VoiceCallback* Target(FAudioVoiceCallback* callback)
{
    // `base` is the first member of the record FAudio was handed.
    return reinterpret_cast<SourceVoice::Callback*>(callback)->target;
}

// This and the functions below are plain adapters that FAudio's mixer calls. They run on its
// thread, so the caller's callback must expect that.
void FAUDIOCALL PassStart(FAudioVoiceCallback* callback, std::uint32_t bytesRequired)
{
    Target(callback)->OnVoiceProcessingPassStart(bytesRequired);
}
void FAUDIOCALL PassEnd(FAudioVoiceCallback* callback)
{
    Target(callback)->OnVoiceProcessingPassEnd();
}
void FAUDIOCALL StreamEnd(FAudioVoiceCallback* callback)
{
    Target(callback)->OnStreamEnd();
}
void FAUDIOCALL BufferStart(FAudioVoiceCallback* callback, void* context)
{
    Target(callback)->OnBufferStart(context);
}
void FAUDIOCALL BufferEnd(FAudioVoiceCallback* callback, void* context)
{
    Target(callback)->OnBufferEnd(context);
}
void FAUDIOCALL LoopEnd(FAudioVoiceCallback* callback, void* context)
{
    Target(callback)->OnLoopEnd(context);
}
// The cast keeps the bits, so an error code with its top bit set becomes a negative HRESULT that
// FAILED recognises.
void FAUDIOCALL VoiceError(FAudioVoiceCallback* callback, void* context, std::uint32_t error)
{
    Target(callback)->OnVoiceError(context, static_cast<HRESULT>(error));
}

} // namespace

// Fills the object first and creates the FAudio voice last, since FAudio may use the callback
// record from then on. The record lives inside the object, which therefore must not move. `voice`
// is written only on success.
HRESULT SourceVoice::Create(FAudio* audio, const MasteringVoice* master, const WAVEFORMATEX& format, UINT32 flags,
                            float maxFrequencyRatio, IXAudio2VoiceCallback* callback, SourceVoice** voice)
{
    auto* created = new (std::nothrow) SourceVoice();
    if (!created) {
        return E_OUTOFMEMORY;
    }
    created->mMaster = master->Voice();
    created->mMasterChannels = master->Channels();
    created->mFormat = format;
    // Only the fixed part of the format is kept, so the copy must not claim extension bytes.
    // FAudio is given a zero there too.
    created->mFormat.cbSize = 0;
    created->mMaxRatio = maxFrequencyRatio;
    // Begins as the input's channel count. SetEffectChain and SetOutputMatrix check their channel
    // counts against it.
    created->mOutputChannels = format.nChannels;
    FAudioVoiceCallback* faudioCallback = nullptr;
    // With no callback from the caller FAudio gets null, and none of the adapters can run without
    // a target.
    if (callback) {
        FAudioVoiceCallback& base = created->mCallback.base;
        base.OnBufferEnd = BufferEnd;
        base.OnBufferStart = BufferStart;
        base.OnLoopEnd = LoopEnd;
        base.OnStreamEnd = StreamEnd;
        base.OnVoiceError = VoiceError;
        base.OnVoiceProcessingPassEnd = PassEnd;
        base.OnVoiceProcessingPassStart = PassStart;
        created->mCallback.target = callback;
        faudioCallback = &base;
    }
    const FAudioWaveFormatEx faudioFormat = {format.wFormatTag,     format.nChannels,   format.nSamplesPerSec,
                                             format.nAvgBytesPerSec, format.nBlockAlign, format.wBitsPerSample,
                                             0};
    const std::uint32_t result = FAudio_CreateSourceVoice(audio, &created->mVoice, &faudioFormat, flags,
                                                          maxFrequencyRatio, faudioCallback, nullptr, nullptr);
    if (result != 0) {
        // No FAudio voice exists here, and the destructor touches only the effect list, which is
        // still empty, so a plain delete is enough.
        created->mVoice = nullptr;
        delete created;
        return static_cast<HRESULT>(result);
    }
    *voice = created;
    return S_OK;
}

// Does not destroy the FAudio voice; DestroyVoice has done that before it deletes the object.
SourceVoice::~SourceVoice()
{
    ReleaseEffects();
}

// Gives back both references of each entry. The list is cleared so that the destructor cannot
// release them a second time.
void SourceVoice::ReleaseEffects()
{
    for (const ChainEntry& entry : mEffects) {
        entry.processor->Release(entry.processor);
        entry.effect->Release();
    }
    mEffects.clear();
}

// Builds the new chain in local lists, hands it to FAudio and only then replaces the current one.
// Any failure on the way leaves the old chain and its references in place.
HRESULT SourceVoice::SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    if (!effectChain || effectChain->EffectCount == 0) {
        if (mEffects.empty()) {
            return S_OK;
        }
        // A chain that changed the channel count cannot be taken away.
        if (mOutputChannels != mFormat.nChannels) {
            return XAUDIO2_E_INVALID_CALL;
        }
        const std::uint32_t result = FAudioVoice_SetEffectChain(mVoice, nullptr);
        if (result != 0) {
            return static_cast<HRESULT>(result);
        }
        // Comes after FAudio has let go of the chain, because until then the mixer may still be
        // running these processors.
        ReleaseEffects();
        return S_OK;
    }
    const UINT32 count = effectChain->EffectCount;
    // The order of the tests matters: the last descriptor is read only once the array is known to
    // exist and the count to be within the limit. The count is not zero here, so count - 1 is a
    // valid index. The last effect must deliver the voice's output channels, for which the send is
    // set up.
    if (!effectChain->pEffectDescriptors || count > kMaxEffects ||
        effectChain->pEffectDescriptors[count - 1].OutputChannels != mOutputChannels) {
        return XAUDIO2_E_INVALID_CALL;
    }
    std::vector<ChainEntry> chain;
    std::vector<FAudioEffectDescriptor> descriptors;
    // Undoes only what this call has gathered. If the third descriptor is refused, the first two
    // entries are released and mEffects is untouched.
    const auto releaseAll = [&chain] {
        for (const ChainEntry& entry : chain) {
            entry.processor->Release(entry.processor);
            entry.effect->Release();
        }
    };
    for (UINT32 i = 0; i < count; ++i) {
        const XAUDIO2_EFFECT_DESCRIPTOR& descriptor = effectChain->pEffectDescriptors[i];
        Effect* effect = nullptr;
        // QueryInterface comes last, so a refused descriptor never leaves a reference behind. An
        // effect that is not one of the layer's own fails here.
        if (!descriptor.pEffect || descriptor.OutputChannels < 1 || descriptor.OutputChannels > kMaxChannels ||
            FAILED(descriptor.pEffect->QueryInterface(IID_StandInEffect, reinterpret_cast<void**>(&effect)))) {
            releaseAll();
            return XAUDIO2_E_INVALID_CALL;
        }
        // The entry now owns two references, one from QueryInterface and one from
        // AcquireProcessor.
        chain.push_back({effect, effect->AcquireProcessor()});
        descriptors.push_back({chain.back().processor, descriptor.InitialState ? 1 : 0, descriptor.OutputChannels});
    }
    const FAudioEffectChain faudioChain = {count, descriptors.data()};
    const std::uint32_t result = FAudioVoice_SetEffectChain(mVoice, &faudioChain);
    if (result != 0) {
        releaseAll();
        return static_cast<HRESULT>(result);
    }
    // The old chain is released only after FAudio has switched to the new one. The move then
    // passes the references on without counting them again.
    ReleaseEffects();
    mEffects = std::move(chain);
    return S_OK;
}

// The operation set is ignored here and in the other setters, which act at once instead of waiting
// for a commit.
HRESULT SourceVoice::SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 parametersByteSize,
                                         UINT32)
{
    if (effectIndex >= mEffects.size() || !parameters) {
        return XAUDIO2_E_INVALID_CALL;
    }
    const ChainEntry& entry = mEffects[effectIndex];
    // The size must be compared first, because ParametersValid reads that many bytes from the
    // block.
    if (parametersByteSize != entry.effect->ParameterBytes() || !entry.effect->ParametersValid(parameters)) {
        return XAUDIO2_E_INVALID_CALL;
    }
    // Straight to the effect, whose parameter blocks are made to be written
    // while the mixer reads them (FAudio's own route would keep a copy of
    // the block per voice and never free it).
    entry.processor->SetParameters(entry.processor, parameters, parametersByteSize);
    return S_OK;
}

HRESULT SourceVoice::SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32)
{
    // The comparisons are written as negations so that NaN is refused: it fails `>= 0.0f`, and the
    // `!` turns that into a rejection. Frequency may be 0 to 1 inclusive; OneOverQ must be above 0
    // and at most 1.5.
    if (!parameters || parameters->Type > NotchFilter || !(parameters->Frequency >= 0.0f) ||
        !(parameters->Frequency <= 1.0f) || !(parameters->OneOverQ > 0.0f) || !(parameters->OneOverQ <= 1.5f)) {
        return XAUDIO2_E_INVALID_CALL;
    }
    const FAudioFilterParameters filter = {static_cast<FAudioFilterType>(parameters->Type), parameters->Frequency,
                                           parameters->OneOverQ};
    return static_cast<HRESULT>(FAudioVoice_SetFilterParameters(mVoice, &filter, FAUDIO_COMMIT_NOW));
}

HRESULT SourceVoice::SetVolume(float volume, UINT32)
{
    if (std::isnan(volume)) {
        return XAUDIO2_E_INVALID_CALL;
    }
    return static_cast<HRESULT>(FAudioVoice_SetVolume(mVoice, volume, FAUDIO_COMMIT_NOW));
}

HRESULT SourceVoice::SetOutputMatrix(IXAudio2Voice* destinationVoice, UINT32 sourceChannels,
                                     UINT32 destinationChannels, const float* levelMatrix, UINT32)
{
    // The one send is the mastering voice.
    if (destinationVoice) {
        // A null destination means the only send. Comparing the FAudio handles also turns away the
        // mastering voice of another engine.
        const auto* master = dynamic_cast<const MasteringVoice*>(destinationVoice);
        if (!master || master->Voice() != mMaster) {
            return XAUDIO2_E_INVALID_CALL;
        }
    }
    // FAudio reads one float per pair of channels, so both counts must be the real ones. A stereo
    // voice into a six-channel master needs 12 levels.
    if (!levelMatrix || sourceChannels != mOutputChannels || destinationChannels != mMasterChannels) {
        return XAUDIO2_E_INVALID_CALL;
    }
    return static_cast<HRESULT>(FAudioVoice_SetOutputMatrix(mVoice, mMaster, sourceChannels, destinationChannels,
                                                            levelMatrix, FAUDIO_COMMIT_NOW));
}

void SourceVoice::DestroyVoice()
{
    // FAudio waits for a mix of this voice in progress, so no callback runs
    // once it returns.
    FAudioVoice_DestroyVoice(mVoice);
    // Must come after the FAudio voice is gone, since the destructor releases processors its chain
    // was using. No member may be touched after this.
    delete this;
}

HRESULT SourceVoice::Start(UINT32 flags, UINT32)
{
    if (flags != 0) {
        return XAUDIO2_E_INVALID_CALL;
    }
    return static_cast<HRESULT>(FAudioSourceVoice_Start(mVoice, 0, FAUDIO_COMMIT_NOW));
}

HRESULT SourceVoice::Stop(UINT32 flags, UINT32)
{
    // XAUDIO2_PLAY_TAILS is the only flag accepted; any other bit refuses the call.
    if ((flags & ~XAUDIO2_PLAY_TAILS) != 0) {
        return XAUDIO2_E_INVALID_CALL;
    }
    return static_cast<HRESULT>(FAudioSourceVoice_Stop(mVoice, flags, FAUDIO_COMMIT_NOW));
}

HRESULT SourceVoice::SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* bufferWMA)
{
    // The data must be whole frames: with a block of 4 bytes, 4096 bytes pass as 1024 frames and
    // 4098 are refused.
    if (!buffer || bufferWMA || !buffer->pAudioData || buffer->AudioBytes == 0 ||
        buffer->AudioBytes % mFormat.nBlockAlign != 0 || (buffer->Flags & ~XAUDIO2_END_OF_STREAM) != 0 ||
        buffer->LoopCount > XAUDIO2_LOOP_INFINITE) {
        return XAUDIO2_E_INVALID_CALL;
    }
    // The sums are made in 64 bits so they cannot wrap: 10 + 0xFFFFFFFF would be 9 in 32 bits and
    // pass. With 1024 frames, a start of 1000 and a length of 24 end exactly at the limit; a
    // length of 25 is refused.
    const std::uint64_t frames = buffer->AudioBytes / mFormat.nBlockAlign;
    const std::uint64_t playEnd =
        static_cast<std::uint64_t>(buffer->PlayBegin) + (buffer->PlayLength ? buffer->PlayLength : 0);
    const std::uint64_t loopEnd = static_cast<std::uint64_t>(buffer->LoopBegin) + buffer->LoopLength;
    // The start must lie inside the data even when the play length is 0. A loop region given
    // without a loop count is refused rather than ignored.
    if (buffer->PlayBegin >= frames || playEnd > frames || loopEnd > frames ||
        (buffer->LoopCount == 0 && (buffer->LoopBegin != 0 || buffer->LoopLength != 0))) {
        return XAUDIO2_E_INVALID_CALL;
    }
    FAudioVoiceState state{};
    // Only the queue length is needed, so FAudio is told to skip the count of played samples.
    FAudioSourceVoice_GetState(mVoice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
    if (state.BuffersQueued >= XAUDIO2_MAX_QUEUED_BUFFERS) {
        return XAUDIO2_E_INVALID_CALL;
    }
    // The audio pointer is passed on and the samples are not copied, so the caller must keep them
    // until the buffer has ended.
    const FAudioBuffer faudioBuffer = {buffer->Flags,      buffer->AudioBytes, buffer->pAudioData,
                                       buffer->PlayBegin,  buffer->PlayLength, buffer->LoopBegin,
                                       buffer->LoopLength, buffer->LoopCount,  buffer->pContext};
    return static_cast<HRESULT>(FAudioSourceVoice_SubmitSourceBuffer(mVoice, &faudioBuffer, nullptr));
}

HRESULT SourceVoice::FlushSourceBuffers()
{
    return static_cast<HRESULT>(FAudioSourceVoice_FlushSourceBuffers(mVoice));
}

void SourceVoice::GetState(XAUDIO2_VOICE_STATE* voiceState)
{
    if (!voiceState) {
        return;
    }
    FAudioVoiceState state{};
    // Flags of 0 ask for the full state, including SamplesPlayed.
    FAudioSourceVoice_GetState(mVoice, &state, 0);
    *voiceState = XAUDIO2_VOICE_STATE{state.pCurrentBufferContext, state.BuffersQueued, state.SamplesPlayed};
}

HRESULT SourceVoice::SetFrequencyRatio(float ratio, UINT32)
{
    // std::clamp would hand NaN through unchanged, as it compares false with both limits.
    if (std::isnan(ratio)) {
        return XAUDIO2_E_INVALID_CALL;
    }
    // Ratios outside the range are clamped, not refused: with a maximum of 2, a request for 3
    // plays at 2. std::clamp needs mMaxRatio to be no lower than XAUDIO2_MIN_FREQ_RATIO.
    return static_cast<HRESULT>(FAudioSourceVoice_SetFrequencyRatio(
        mVoice, std::clamp(ratio, XAUDIO2_MIN_FREQ_RATIO, mMaxRatio), FAUDIO_COMMIT_NOW));
}

} // namespace xaudio2
