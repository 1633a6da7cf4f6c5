#include "Sound/OrbSound.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "OrbSystem.h"
#include "Sound/OrbSoundChannelStream.h"
#include "SoundDS/OrbDSoundOgg.h"

#include <algorithm>
#include <new>

namespace Orb {

Sound* Sound::mpInstance = nullptr;

namespace {

// The output channels of a speaker mask: the front pair, plus the centre,
// the back pair, or both.
u32 OutputChannels(u32 mask)
{
    const bool center = (mask & SPEAKER_FRONT_CENTER) != 0;
    const bool rear = (mask & (SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT)) == (SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT);
    u32 channels = 2;
    if (center) {
        channels = 3;
    }
    if (rear) {
        channels = 4;
    }
    if (center && rear) {
        channels = 6;
    }
    return channels;
}

} // namespace

void* Sound::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void Sound::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

Sound::Sound(int channelCount, int streamCount, int decodeCapacity, int maxLevel)
{
    ORB_ASSERT(!mpInstance && "Already instance constructed.");
    ORB_ASSERT(maxLevel >= 1);
    mpInstance = this;

    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(com)) {
        Logger::Warning("CoInitializeEx 失敗 0x%x", static_cast<u32>(com));
        Logger::BreakPoint(__FILE__, __LINE__);
    }
    mComInitialized = SUCCEEDED(com);

    HRESULT result = XAudio2Create(&mpXAudio2, 0, XAUDIO2_DEFAULT_PROCESSOR);
    if (FAILED(result)) {
        mpXAudio2 = nullptr;
        Logger::Warning("XAudio2 Create 失敗 0x%x", static_cast<u32>(result));
        Logger::BreakPoint(__FILE__, __LINE__);
        return;
    }

    // The mastering voice mixes to exactly the channels the hub addresses,
    // so every output matrix fits it.
    XAUDIO2_DEVICE_DETAILS details{};
    if (SUCCEEDED(mpXAudio2->GetDeviceDetails(0, &details))) {
        mSpeakerMask = details.OutputFormat.dwChannelMask;
    }
    const System* system = System::getInstance();
    if (system && system->checkFlag(SYSTEM_FLAG_STEREO_ONLY)) {
        mSpeakerMask &= SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    }
    mOutputChannels = OutputChannels(mSpeakerMask);
    result = mpXAudio2->CreateMasteringVoice(&mpMasteringVoice, mOutputChannels, XAUDIO2_DEFAULT_SAMPLERATE, 0, 0,
                                             nullptr);
    if (FAILED(result)) {
        mpMasteringVoice = nullptr;
        Logger::Warning("XAudio2 CreateMasteringVoice 失敗 0x%x", static_cast<u32>(result));
        Logger::BreakPoint(__FILE__, __LINE__);
        return;
    }
    mField.initialize(mSpeakerMask);

    if (OGG_LoadLibrary(nullptr) != OGG_LOAD_OK) {
        Logger::Warning("QoVorbis初期化失敗");
        Logger::BreakPoint(__FILE__, __LINE__);
        return;
    }
    const OGG_LIBRARY_T* ov = OGG_GetLibrary();
    ov->qo_SetCPUType(ov->qo_DetectCPU());

    if (channelCount > 0) {
        mpChannels = new SoundChannel[channelCount];
        mChannelCount = channelCount;
    }
    if (streamCount > 0) {
        mpStreams = new SoundChannelStream[streamCount];
        mStreamCount = streamCount;
    }
    const s32 secondSlot = std::min(streamCount, 1);
    mStreamSlot[CATEGORY_INVALID] = 0;
    mStreamSlot[CATEGORY_BGM] = 0;
    mStreamSlot[CATEGORY_SE] = secondSlot;
    mStreamSlot[CATEGORY_VOICE] = secondSlot;
    mStreamSlot[CATEGORY_AMBIENT] = secondSlot;
    mStreamSlot[CATEGORY_MASTER] = 0;
    mPool.createDecodeData(decodeCapacity);
    mLevelCount = maxLevel + 1;
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        mCategoryVolume[i] = 1.0f;
        mUserLevel[i] = maxLevel;
    }
    mInitialized = true;
}

Sound::~Sound()
{
    ORB_ASSERT(mpInstance && "Already instance destructed.");
    mpInstance = nullptr;
    delete[] mpFXParams;
    delete[] mpChannels;
    delete[] mpStreams;
    if (mpMasteringVoice) {
        mpMasteringVoice->DestroyVoice();
    }
    if (mpXAudio2) {
        mpXAudio2->Release();
    }
    if (mComInitialized) {
        CoUninitialize();
    }
}

void Sound::update()
{
    if (!mInitialized) {
        return;
    }
    mField.update();
    for (int i = 0; i < mChannelCount; ++i) {
        mpChannels[i].update();
    }
    for (int i = 0; i < mStreamCount; ++i) {
        mpStreams[i].update();
    }
    mHistory.update();
    if (mProfile) {
        std::copy_backward(mAudioCycles, mAudioCycles + HISTORY_FRAMES - 1, mAudioCycles + HISTORY_FRAMES);
        std::copy_backward(mTotalCycles, mTotalCycles + HISTORY_FRAMES - 1, mTotalCycles + HISTORY_FRAMES);
        mpXAudio2->GetPerformanceData(&mPerformance);
        mAudioCycles[0] = static_cast<u32>(mPerformance.AudioCyclesSinceLastQuery);
        mTotalCycles[0] = static_cast<u32>(mPerformance.TotalCyclesSinceLastQuery);
    }
}

void Sound::getCycleAverages(u32* audio, u32* total) const
{
    u32 audioSum = 0;
    u32 totalSum = 0;
    for (int i = 0; i < HISTORY_FRAMES; ++i) {
        audioSum += mAudioCycles[i];
        totalSum += mTotalCycles[i];
    }
    *audio = audioSum >> 4;
    *total = totalSum >> 4;
}

SoundChannel* Sound::getChannel(int index)
{
    return index >= 0 && index < mChannelCount ? &mpChannels[index] : nullptr;
}

SoundChannelStream* Sound::getStream(int index)
{
    return index >= 0 && index < mStreamCount ? &mpStreams[index] : nullptr;
}

SoundFXParam* Sound::getFXParam(int index)
{
    return index >= 0 && index < mFXParamCount ? &mpFXParams[index] : nullptr;
}

void Sound::setFXParamCount(int count)
{
    delete[] mpFXParams;
    mpFXParams = nullptr;
    mFXParamCount = 0;
    if (count > 0) {
        mpFXParams = new SoundFXParam[count];
        mFXParamCount = count;
    }
}

float Sound::getCategoryVolume(int category) const
{
    return mCategoryVolume[toCategory(category)];
}

float Sound::getUserVolume(int category) const
{
    return static_cast<float>(mUserLevel[toCategory(category)]) / static_cast<float>(mLevelCount - 1);
}

void Sound::setCategoryVolume(int category, float factor)
{
    mCategoryVolume[toCategory(category)] = factor;
}

void Sound::setUserVolume(int category, int level)
{
    mUserLevel[toCategory(category)] = std::clamp(level, 0, std::max(mLevelCount - 1, 0));
}

SoundChannel* Sound::findFreeChannel()
{
    if (mChannelCount <= 0) {
        return nullptr;
    }
    for (int i = 0; i < mChannelCount; ++i) {
        if (!mpChannels[i].isActive()) {
            return &mpChannels[i];
        }
    }
    SoundChannel* candidate = &mpChannels[0];
    for (int i = 1; i < mChannelCount; ++i) {
        SoundChannel* channel = &mpChannels[i];
        if (!channel->isLoop() && channel->getElapsed() > candidate->getElapsed()) {
            candidate = channel;
        }
    }
    return candidate;
}

SoundChannel* Sound::play(int id, int flags)
{
    if (!mInitialized || id < 0) {
        return nullptr;
    }
    SoundChannel* channel = findFreeChannel();
    if (!channel) {
        return nullptr;
    }
    if (!(flags & SoundChannel::PLAY_NO_HISTORY) && !mHistory.record(id)) {
        return nullptr;
    }
    return channel->play(id, flags) ? channel : nullptr;
}

SoundChannelStream* Sound::getChannelStream(int id, bool noRestart)
{
    SoundPool::Database* database = mPool.getStreamDatabase();
    if (id < 0 || database->isEmpty()) {
        return nullptr;
    }
    const int slot = mStreamSlot[toCategory(database->getType(static_cast<u32>(id)))];
    if (slot < 0 || slot >= mStreamCount) {
        Logger::Warning("Sound::getChannelStream: 不正なチャンネル (%d)", slot);
        Logger::BreakPoint(__FILE__, __LINE__);
        return nullptr;
    }
    SoundChannelStream* stream = &mpStreams[slot];
    if (stream->isActive() && noRestart && stream->isPlaying(id)) {
        return nullptr;
    }
    return stream;
}

SoundChannelStream* Sound::playStream(int id, bool noRestart, int flags)
{
    if (!mInitialized || id < 0) {
        return nullptr;
    }
    SoundChannelStream* stream = getChannelStream(id, noRestart);
    if (!stream) {
        return nullptr;
    }
    return stream->play(id, flags) ? stream : nullptr;
}

bool Sound::isKept(int category, u32 keepMask) const
{
    return category >= CATEGORY_BGM && category <= CATEGORY_AMBIENT && (keepMask & (1u << (category - 1))) != 0;
}

template <class Operation>
void Sound::forEachActive(u32 keepMask, Operation operation)
{
    for (int i = 0; i < mChannelCount; ++i) {
        if (mpChannels[i].isActive() && !isKept(mpChannels[i].getCategory(), keepMask)) {
            operation(&mpChannels[i]);
        }
    }
    for (int i = 0; i < mStreamCount; ++i) {
        if (mpStreams[i].isActive() && !isKept(mpStreams[i].getCategory(), keepMask)) {
            operation(&mpStreams[i]);
        }
    }
}

void Sound::stopAll(int fadeFrames, u32 keepMask)
{
    forEachActive(keepMask, [fadeFrames](SoundChannel* channel) { channel->stop(fadeFrames); });
}

void Sound::pauseAll(int fadeFrames, u32 keepMask)
{
    forEachActive(keepMask, [fadeFrames](SoundChannel* channel) { channel->pause(fadeFrames); });
}

void Sound::resumeAll(int fadeFrames, u32 keepMask)
{
    forEachActive(keepMask, [fadeFrames](SoundChannel* channel) { channel->resume(fadeFrames); });
}

void Sound::setCategoryChannelVolume(int category, float volume, int frames)
{
    for (int i = 0; i < mChannelCount; ++i) {
        if (mpChannels[i].getCategory() == category) {
            mpChannels[i].setVolume(volume, frames);
        }
    }
    for (int i = 0; i < mStreamCount; ++i) {
        if (mpStreams[i].getCategory() == category) {
            mpStreams[i].setVolume(volume, frames);
        }
    }
}

} // namespace Orb
