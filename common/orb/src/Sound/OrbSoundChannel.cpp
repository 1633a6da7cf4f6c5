/*
 * A sound channel wraps one XAudio2 source voice: play queues a pooled sound on it but leaves the
 * voice stopped, and the next update applies fades, pan or 3D placement before starting it. From
 * then on, update is the step that moves fades forward, completes pauses, ends sounds that are no
 * longer kept alive and frees the channel once it is silent or its queue runs dry. The setters
 * change state in between and do nothing on an inactive channel. Freeing a channel keeps its voice
 * and sound pointer, so a following sound of the same format can reuse the voice. A small history
 * of recently started ids sits beside it and refuses quick repeats.
 */
#include "Sound/OrbSoundChannel.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "OrbSystem.h"
#include "Sound/OrbSound.h"
#include "Sound/OrbSoundFX.h"
#include "Utility/OrbGameTime.h"
#include "Utility/OrbVectorMath.h"

#include <algorithm>
#include <cfloat>
#include <new>

namespace Orb {

namespace {

// Volumes below this count as zero: update then frees or pauses the channel, and isFadingOut tests
// its target against it.
constexpr f32 kSilence = 0.0001f;
constexpr f32 kMinRatio = 0.01f;
// Also given to CreateSourceVoice as the voice's highest ratio, so the clamp in setFrequencyRatio
// and the voice's own limit have to stay equal.
constexpr f32 kMaxRatio = 2.0f;

bool SystemFlag(u32 mask)
{
    const System* system = System::getInstance();
    return system && system->checkFlag(mask) != 0;
}

// A voice plays samples of one size, so 8-bit and 16-bit sounds never share one.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
        a.wBitsPerSample == b.wBitsPerSample;
}

bool HubReady()
{
    const Sound* hub = Sound::getInstance();
    return hub && hub->isInitialized();
}

} // namespace

SoundChannel::SoundChannel()
{
    clearFields();
}

SoundChannel::~SoundChannel()
{
    destroyVoice();
}

void* SoundChannel::operator new[](std::size_t size)
{
    // A throwing operator new must not return null, so a failed allocation raises bad_alloc. The
    // matching delete has to name the same memory area.
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void SoundChannel::operator delete[](void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

// Leaves mpVoice and mpCurrentSound alone on purpose: play calls reset first and then compares the
// old sound's format to decide whether the voice can be reused.
void SoundChannel::clearFields()
{
    std::atomic_ref<u32>(mFlags).store(0, std::memory_order_release);
    setState(STATE_FREE);
    mCategory = 0;
    mSourceChannels = 0;
    mId = -1;
    mSerial = 0;
    mElapsed = 0.0f;
    mSavedVolume = 1.0f;
    mKeepAliveFade = 0;
    mVolume.set(1.0f);
    mPan.set(0.0f);
    mFrontRear.set(0.0f);
    mFrequency.set(1.0f);
    MTXREF_Clear(&mReference);
    mOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    mWorldPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    mVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    mCurveDistanceScaler = FLT_MAX;
    mDopplerScaler = 1.0f;
    mDistance = 0.0f;
    mDopplerFactor = 1.0f;
    mBalance = 0.0f;
    std::fill(std::begin(mOutputMatrix), std::end(mOutputMatrix), 0.0f);
}

void SoundChannel::reset()
{
    clearFields();
    if (mpVoice) {
        // Stopping does not empty the queue; the buffer stays on the voice until play flushes it
        // or the voice is destroyed. The flag lets an effect such as the reverb ring out.
        mpVoice->Stop(XAUDIO2_PLAY_TAILS);
    }
}

void SoundChannel::destroyVoice()
{
    if (mpVoice) {
        // DestroyVoice waits until the audio thread has let go of the voice, so the sample data is
        // no longer read afterwards.
        mpVoice->DestroyVoice();
    }
    mpVoice = nullptr;
    mpCurrentSound = nullptr;
}

bool SoundChannel::play(int id, int flags)
{
    Sound* hub = Sound::getInstance();
    if (!HubReady() || id < 0) {
        return false;
    }
    SoundPool* pool = hub->getPool();
    SoundPool::DecodeData* sound = pool->getDecodeData(id);
    if (!sound || !sound->isLoaded()) {
        return false;
    }
    // Has to come before FlushSourceBuffers, which on a running voice would keep the buffer being
    // played.
    reset();
    if (mpCurrentSound && mpVoice && SameFormat(mpCurrentSound->mFormat, sound->mFormat)) {
        mpVoice->FlushSourceBuffers();
    } else {
        // This also nulls mpCurrentSound. If the submit below then fails, the next play finds no
        // sound to compare with and builds a new voice.
        destroyVoice();
        mVoiceFlags = 0;
        IXAudio2SourceVoice* voice = nullptr;
        if (FAILED(hub->getXAudio2()->CreateSourceVoice(&voice, &sound->mFormat, mVoiceFlags, kMaxRatio, nullptr,
                                                        nullptr, nullptr))) {
            return false;
        }
        mpVoice = voice;
    }
    XAUDIO2_BUFFER buffer{};
    buffer.Flags = XAUDIO2_END_OF_STREAM;
    buffer.AudioBytes = sound->mSize;
    buffer.pAudioData = sound->mpData;
    // Keep-alive implies looping. An infinite loop never empties the queue, so such a channel ends
    // through its volume or a stop, not through the queue check in update.
    if (flags & (PLAY_LOOP | PLAY_KEEP_ALIVE)) {
        buffer.LoopCount = XAUDIO2_LOOP_INFINITE;
        setFlags(FLAG_LOOP);
    }
    if (flags & PLAY_KEEP_ALIVE) {
        // Starting counts as the first keepAlive call, so the sound survives the first update and
        // needs keepAlive before the second.
        setFlags(FLAG_KEEP_ALIVE | FLAG_KEPT);
    }
    XAUDIO2_BUFFER_WMA packets{sound->mpPacketTable, sound->mPacketCount};
    // xWMA data needs its table of decoded packet sizes beside the buffer; other formats must pass
    // null.
    const bool xwma = sound->mType == SoundPool::DecodeData::TYPE_XWMA;
    if (FAILED(mpVoice->SubmitSourceBuffer(&buffer, xwma ? &packets : nullptr))) {
        reset();
        return false;
    }
    mpVoice->Stop(0);
    // A reused voice may still carry the reverb that setFX put on it for the previous sound.
    mpVoice->SetEffectChain(nullptr);
    if (flags & PLAY_CENTER) {
        setFlags(FLAG_CENTER);
    }
    mId = id;
    mCategory = static_cast<s8>(Sound::toCategory(pool->getDatabase()->getType(static_cast<u32>(id))));
    mSourceChannels = static_cast<u8>(sound->mFormat.nChannels);
    mpCurrentSound = sound;
    // The setters below ignore an inactive channel, so the state comes first. They also read the
    // category, source channel count, centre flag and current sound, which must all be set by now.
    setState(STATE_START);
    setVolume(1.0f, 0);
    setPan(0.0f, 0);
    setFrequencyRatio(1.0f, 0);
    mSerial = hub->nextSerial();
    return true;
}

void SoundChannel::update()
{
    const u8 state = getState();
    // A paused channel leaves here too, so its fades, elapsed time and keep-alive check stand
    // still until it is resumed or stopped.
    if (!HubReady() || (state != STATE_START && state != STATE_PLAY) || !mpVoice) {
        return;
    }
    const f32 step = GameTime::GetDeltaFrame();
    const bool placed = is3D();
    if (placed) {
        const D3DXVECTOR3 previous = mWorldPosition;
        getWorldPosition(&mWorldPosition);
        // The plain distance moved since the previous update, not divided by the step.
        mVelocity = mWorldPosition - previous;
    }
    // Keep-alive without the kept mark means nobody called keepAlive since the last update. The
    // flag is cleared so that the fade-out starts once and is not restarted every frame.
    if ((getFlags() & (FLAG_KEEP_ALIVE | FLAG_KEPT)) == FLAG_KEEP_ALIVE) {
        clearFlags(FLAG_KEEP_ALIVE);
        // Read before stop, because with no fade stop resets the channel and clears this field;
        // the test below then leaves the freed channel alone.
        const s32 fadeFrames = mKeepAliveFade;
        stop(fadeFrames);
        if (fadeFrames < 1) {
            return;
        }
    }
    clearFlags(FLAG_KEPT);
    mVolume.update(step);
    // Tests the channel's own volume, not the effective one, so a muted category keeps its sounds
    // running. Setting a channel's volume to 0 frees it here unless it is being paused.
    if (mVolume.getCurrent() < kSilence) {
        if (!(getFlags() & FLAG_PAUSING)) {
            reset();
            return;
        }
        setState(STATE_PAUSE);
        setFlags(FLAG_PAUSED);
        mpVoice->Stop(0);
    }
    // A negative frame count writes only the current value and lets a running fade go on. Sending
    // it every update also picks up changed category and user levels.
    setVolume(mVolume.getCurrent(), -1);
    if (!placed) {
        if (mFrontRear.getMode() != TRANS_MODE_STOP) {
            mFrontRear.update(step);
        }
        if (mPan.getMode() != TRANS_MODE_STOP) {
            mPan.update(step);
        }
        setPan(mPan.getCurrent(), -1);
    }
    if (mFrequency.getMode() != TRANS_MODE_STOP) {
        mFrequency.update(step);
        if (!placed) {
            setFrequencyRatio(mFrequency.getCurrent(), -1);
        }
    }
    // Done before the start below, so a placed sound is already positioned when its first samples
    // are heard.
    if (placed) {
        Sound::getInstance()->getField()->calculate(this);
    }
    if (getState() == STATE_START) {
        start();
    }
    const u8 now = getState();
    // An empty queue means the sound has played out, except while the channel is still being fed
    // and more buffers can follow.
    if (now != STATE_START && now != STATE_PAUSE && !(getFlags() & FLAG_FEEDING)) {
        XAUDIO2_VOICE_STATE voiceState{};
        mpVoice->GetState(&voiceState);
        if (voiceState.BuffersQueued == 0) {
            reset();
            return;
        }
    }
    mElapsed += step;
}

void SoundChannel::start()
{
    mpVoice->Start(0);
    setState(STATE_PLAY);
}

void SoundChannel::stop(int fadeFrames)
{
    if (!isActive()) {
        return;
    }
    if (fadeFrames <= 0) {
        reset();
        return;
    }
    // Update skips paused channels, so the state goes back to playing, though the voice stays
    // stopped. The volume is already near zero, and the next update therefore frees the channel.
    if (getState() == STATE_PAUSE) {
        setState(STATE_PLAY);
    }
    clearFlags(FLAG_PAUSING | FLAG_PAUSED);
    setVolume(0.0f, fadeFrames);
}

void SoundChannel::fade(TransFloat* value, float from, float target, int frames)
{
    value->start(TRANS_MODE_ONCE, static_cast<f32>(frames), TRANS_CURVE_LINEAR, 0, from, target, false);
}

// With positive frames a fade starts from the current value and reaches the voice through later
// updates. Zero sets the value at once, and a negative count is update's way of storing a fade's
// progress. Pan and frequency follow the same scheme.
void SoundChannel::setVolume(float volume, int frames)
{
    if (!isActive()) {
        return;
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (frames > 0) {
        fade(&mVolume, std::clamp(mVolume.getCurrent(), 0.0f, 1.0f), volume, frames);
        return;
    }
    if (frames == 0) {
        mVolume.set(volume);
    } else {
        mVolume.setCurrent(volume);
    }
    if (mpVoice) {
        mpVoice->SetVolume(getEffectiveVolume(), XAUDIO2_COMMIT_NOW);
    }
}

void SoundChannel::setPan(float pan, int frames)
{
    // A stream takes its pan only before it starts; later calls are ignored.
    if (!isActive() || (isStream() && getState() != STATE_START)) {
        return;
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    if (frames > 0) {
        fade(&mPan, std::clamp(mPan.getCurrent(), -1.0f, 1.0f), pan, frames);
        return;
    }
    if (frames == 0) {
        mPan.set(pan);
    } else {
        mPan.setCurrent(pan);
    }
    applyPan();
}

// Turns pan and front/rear into one level per speaker. Pan 0.5 gives 0.25 left and 0.75 right,
// front and rear alike. A front/rear value of -0.5 then halves the front pair, while +1 silences
// the rear pair. Every source channel gets the same levels, so a stereo sound is folded together
// before it is panned.
void SoundChannel::applyPan()
{
    const Sound* hub = Sound::getInstance();
    const f32 pan = mPan.getCurrent();
    f32 frontLeft = (1.0f - pan) / 2.0f;
    f32 frontRight = (1.0f + pan) / 2.0f;
    f32 rearLeft = frontLeft;
    f32 rearRight = frontRight;
    f32 center = 0.0f;
    // A centred sound goes wholly to the centre speaker and ignores pan; without such a speaker it
    // is panned normally.
    if ((getFlags() & FLAG_CENTER) && hub->hasCenterSpeaker()) {
        frontLeft = frontRight = rearLeft = rearRight = 0.0f;
        center = 1.0f;
    } else {
        const f32 frontRear = hub->hasRearSpeakers() ? mFrontRear.getCurrent() : 0.0f;
        if (mFrontRear.getCurrent() < 0.0f) {
            frontLeft *= 1.0f + frontRear;
            frontRight *= 1.0f + frontRear;
        }
        if (hub->hasRearSpeakers() && mFrontRear.getCurrent() > 0.0f) {
            rearLeft *= 1.0f - frontRear;
            rearRight *= 1.0f - frontRear;
        }
    }
    const int sources = mSourceChannels;
    const int outputs = static_cast<int>(hub->getOutputChannels());
    if (sources * outputs > MATRIX_SIZE) {
        Logger::Warning("SoundChannel::setPan: 出力限界 (In:%d, Out:%d, Max:%d)\n", sources, outputs, MATRIX_SIZE);
        Logger::BreakPoint(__FILE__, __LINE__);
        return;
    }
    const auto row = [this, sources](int destination, int source, f32 level) {
        // XAudio2 expects the levels grouped by destination: with 2 source channels, source 0 to
        // output 1 is element 2.
        mOutputMatrix[destination * sources + source] = level;
    };
    for (int i = 0; i < sources; ++i) {
        // Quad output has its rear pair at 2 and 3. Otherwise index 2 is the centre and the rear
        // pair sits at 4 and 5; index 3, the LFE in 5.1 order, is not written here.
        if (outputs == 4) {
            row(0, i, frontLeft);
            row(1, i, frontRight);
            row(2, i, rearLeft);
            row(3, i, rearRight);
            continue;
        }
        row(0, i, frontLeft);
        row(1, i, frontRight);
        if (outputs >= 3) {
            row(2, i, center);
        }
        if (outputs >= 6) {
            row(4, i, rearLeft);
            row(5, i, rearRight);
        }
    }
    if (mpVoice) {
        mpVoice->SetOutputMatrix(hub->getMasteringVoice(), static_cast<UINT32>(sources), static_cast<UINT32>(outputs),
                                 mOutputMatrix, XAUDIO2_COMMIT_NOW);
    }
}

void SoundChannel::setFrontRear(float value, int frames)
{
    if (!isActive()) {
        return;
    }
    value = std::clamp(value, -1.0f, 1.0f);
    if (frames > 0) {
        fade(&mFrontRear, std::clamp(mFrontRear.getCurrent(), -1.0f, 1.0f), value, frames);
    } else {
        // Nothing is sent to the voice here; the value takes effect when applyPan next runs.
        mFrontRear.set(value);
    }
}

void SoundChannel::setFrequencyRatio(float ratio, int frames)
{
    if (!isActive() || !mpCurrentSound) {
        return;
    }
    ratio = std::clamp(ratio, kMinRatio, kMaxRatio);
    if (frames > 0) {
        fade(&mFrequency, std::max(mFrequency.getCurrent(), kMinRatio), ratio, frames);
        return;
    }
    if (frames == 0) {
        mFrequency.set(ratio);
    } else {
        mFrequency.setCurrent(ratio);
    }
    if (mpVoice) {
        mpVoice->SetFrequencyRatio(ratio, XAUDIO2_COMMIT_NOW);
    }
}

void SoundChannel::pause(int fadeFrames)
{
    if (!isActive()) {
        return;
    }
    setFlags(FLAG_PAUSING);
    // Saved before the fade overwrites it. A pause in the middle of a fade keeps the value
    // reached: paused at 0.4 on the way to 1, the sound resumes to 0.4.
    mSavedVolume = mVolume.getCurrent();
    setVolume(0.0f, fadeFrames);
}

void SoundChannel::resume(int fadeFrames)
{
    if (!isActive() || !(getFlags() & FLAG_PAUSING)) {
        return;
    }
    if (getFlags() & FLAG_PAUSED) {
        // Just above kSilence: with the pausing flag cleared below, a volume of zero could make
        // the next update free the channel instead of fading it in.
        mVolume.setCurrent(0.001f);
        setState(STATE_PLAY);
        mpVoice->Start(0);
    }
    clearFlags(FLAG_PAUSING | FLAG_PAUSED);
    setVolume(mSavedVolume, fadeFrames);
}

// Must be repeated between updates, since each update clears the kept mark; the first one that
// finds it missing stops the sound over fadeFrames.
void SoundChannel::keepAlive(int fadeFrames)
{
    if (!isActive() || !mpVoice) {
        return;
    }
    setFlags(FLAG_KEEP_ALIVE | FLAG_KEPT);
    mKeepAliveFade = fadeFrames;
}

void SoundChannel::setFX(int index, float level)
{
    Sound* hub = Sound::getInstance();
    // Written as a negated comparison so that a NaN level is rejected too.
    if (!SystemFlag(SYSTEM_FLAG_SOUND_FX) || !isActive() || !mpVoice || !hub || index < 0 ||
        index >= hub->getFXParamCount() || !(level >= kSilence)) {
        return;
    }
    SoundFX reverb;
    if (!reverb.getEffect()) {
        return;
    }
    // The voice takes its own reference to the effect, so the local reverb can go out of scope
    // afterwards.
    mpVoice->SetEffectChain(reverb.getEffectChain());
    // Works on a copy, because the parameter set is shared through the hub. The mix is a
    // percentage: 40 at level 0.5 gives 20, and 80 at level 2 is capped at 100.
    XAUDIO2FX_REVERB_PARAMETERS parameters = *hub->getFXParam(index)->getParameters();
    parameters.WetDryMix = std::clamp(parameters.WetDryMix * level, 0.0f, 100.0f);
    const HRESULT result =
        mpVoice->SetEffectParameters(0, &parameters, sizeof(parameters), XAUDIO2_COMMIT_NOW);
    if (FAILED(result)) {
        Logger::Warning("SoundChannel::setFX: 0x%x", static_cast<u32>(result));
        Logger::BreakPoint(__FILE__, __LINE__);
    }
}

void SoundChannel::setPosition3D(const D3DXVECTOR3* offset, const MTXREF_T* reference, float curveScaler,
                                 float dopplerScaler)
{
    if (!isActive() || !mpVoice) {
        return;
    }
    // Catches zero, negative and NaN scalers, which X3DAudio does not accept. FLT_MAX pushes the
    // distance where attenuation begins out of reach.
    if (!(curveScaler >= FLT_MIN)) {
        curveScaler = FLT_MAX;
    }
    if (dopplerScaler < 0.0f) {
        dopplerScaler = FLT_MAX;
    }
    setFlags(FLAG_3D);
    MTXREF_Copy(&mReference, reference);
    mOffset = offset ? *offset : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    mCurveDistanceScaler = curveScaler;
    mDopplerScaler = dopplerScaler;
    // Placed where it is now, so the first update sees no jump from the origin.
    getWorldPosition(&mWorldPosition);
}

D3DXVECTOR3* SoundChannel::getWorldPosition(D3DXVECTOR3* out) const
{
    D3DXMATRIX matrix;
    // Without a reference matrix the offset is itself the world position.
    if (MTXREF_GetMatrix(&matrix, &mReference)) {
        VEC3_Transform(out, &matrix, &mOffset);
    } else {
        *out = mOffset;
    }
    return out;
}

// Freezes the sound where it was last placed. The position moves into the offset before the
// reference is dropped, so getWorldPosition keeps returning the same point.
void SoundChannel::fixPosition3D()
{
    mOffset = mWorldPosition;
    MTXREF_Clear(&mReference);
}

float SoundChannel::getEffectiveVolume() const
{
    const f32 scale = isStream() ? 0.75f : 1.0f;
    const Sound* hub = Sound::getInstance();
    // Outside the four sound categories no volume applies, and only the stream factor is returned.
    if (!hub || mCategory < Sound::CATEGORY_BGM || mCategory > Sound::CATEGORY_AMBIENT) {
        return scale;
    }
    // For a stream at volume 0.5, category volume 0.8, user level 5 of 10 and both master factors
    // 1, this gives 0.5 * 0.8 * 0.5 * 0.75 = 0.15.
    return mVolume.getCurrent() * hub->getCategoryVolume(Sound::CATEGORY_MASTER) *
        hub->getCategoryVolume(mCategory) * hub->getUserVolume(mCategory) *
        hub->getUserVolume(Sound::CATEGORY_MASTER) * scale;
}

u32 SoundChannel::getSampleRate() const
{
    return mpCurrentSound ? mpCurrentSound->mFormat.nSamplesPerSec : 0;
}

int SoundChannel::getLength() const
{
    if (!isActive() || !mpCurrentSound || mpCurrentSound->mFormat.nAvgBytesPerSec == 0) {
        return -1;
    }
    // Whole seconds, rounded down: 441000 bytes at 176400 bytes per second give 2.
    return static_cast<int>(mpCurrentSound->mSize / mpCurrentSound->mFormat.nAvgBytesPerSec);
}

int SoundChannel::getPosition() const
{
    if (!isActive() || !mpVoice || getSampleRate() == 0) {
        return -1;
    }
    XAUDIO2_VOICE_STATE state{};
    mpVoice->GetState(&state);
    if (state.SamplesPlayed == 0) {
        return -1;
    }
    // The sample count runs on through loops, so a looping sound's position can exceed getLength.
    return static_cast<int>(state.SamplesPlayed / getSampleRate());
}

bool SoundChannel::isFadingOut() const
{
    // Also true while a pause is fading the sound down, since that fade targets zero as well.
    return mVolume.getMode() != TRANS_MODE_STOP && mVolume.getTarget() < kSilence;
}

bool SoundChannel::isPlaying(int id) const
{
    return mId == id && !isFadingOut();
}

float SoundChannel::getDisplayVolume() const
{
    if (is3D() && mDistance >= mCurveDistanceScaler) {
        // Inverse distance falloff: with a scaler of 10, a sound 40 away shows a quarter of its
        // volume.
        return mVolume.getCurrent() * (mCurveDistanceScaler / mDistance);
    }
    return mVolume.getCurrent();
}

float SoundChannel::getDisplayPan() const
{
    return is3D() ? mBalance : mPan.getCurrent();
}

// ---- history -------------------------------------------------------------------------------

SoundHistory::SoundHistory()
{
    for (Slot& slot : mSlots) {
        slot = {-1, 0};
    }
}

// Returns false only when the id is still held. A negative key or a full table returns true
// without storing anything, so the sound may play but its repeats are not blocked.
bool SoundHistory::record(int id)
{
    const s16 key = static_cast<s16>(id);
    if (key < 0) {
        return true;
    }
    Slot* empty = nullptr;
    // The whole table is searched before writing, because the id may sit behind an empty slot.
    for (Slot& slot : mSlots) {
        if (slot.id == key) {
            return false;
        }
        if (slot.id < 0 && !empty) {
            empty = &slot;
        }
    }
    if (empty) {
        *empty = {key, 0};
    }
    return true;
}

void SoundHistory::update()
{
    for (Slot& slot : mSlots) {
        // A new entry has age 0, reaches 1 and 2 in the next two updates and is dropped in the
        // third.
        if (slot.id >= 0 && ++slot.age > 2) {
            slot = {-1, 0};
        }
    }
}

} // namespace Orb
