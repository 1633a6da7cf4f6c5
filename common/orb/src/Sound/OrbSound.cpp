/*
 * Owns the XAudio2 engine, its mastering voice and fixed arrays of channels and streams, and lends
 * them out to play sounds by id. The constructor builds these in order and sets mInitialized last;
 * until then play, playStream and update do nothing. play takes a free channel or gives up a busy
 * one, while playStream uses the slot assigned to the sound's category. update advances the parts
 * and, when profiling, records the engine's cycle counts. The remaining methods adjust volumes,
 * act on whole groups of voices or draw their state for debugging.
 */
#include "Sound/OrbSound.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbDebugFont.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbPrimitive.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"
#include "Sound/OrbSoundChannelStream.h"
#include "SoundDS/OrbDSoundOgg.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace Orb {

// Set at the very start of the constructor, so a hub whose setup failed can still be reached;
// users have to ask isInitialized as well.
Sound* Sound::mpInstance = nullptr;

namespace {

// The output channels of a speaker mask: the front pair, plus the centre,
// the back pair, or both.
u32 OutputChannels(u32 mask)
{
    // Both back speakers must be present to count. A mask of 0x3F gives 6, 0x33 gives 4 and an
    // empty mask gives 2. Side speakers are not looked at, so 0x60F gives 3.
    const bool center = (mask & SPEAKER_FRONT_CENTER) != 0;
    const bool rear = (mask & (SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT)) == (SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT);
    u32 channels = 2;
    if (center) {
        channels = 3;
    }
    if (rear) {
        channels = 4;
    }
    // Must be the last test, as it overrides the two single cases above.
    if (center && rear) {
        channels = 6;
    }
    return channels;
}

} // namespace

// Throws instead of returning null, so the constructor never runs without memory. operator delete
// has to name the same memory area.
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

// Each early return leaves an object with mInitialized not set, which is legal and silent.
// `maxLevel` must be at least 1 because getUserVolume divides by it.
Sound::Sound(int channelCount, int streamCount, int decodeCapacity, int maxLevel)
{
    ORB_ASSERT(!mpInstance && "Already instance constructed.");
    ORB_ASSERT(maxLevel >= 1);
    mpInstance = this;

    // A failure is only logged and setup goes on, since COM may already be running on this thread
    // in another mode. The result is remembered because only a successful call, S_FALSE included,
    // may be balanced by CoUninitialize.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(com)) {
        Logger::Warning("CoInitializeEx 失敗 0x%x", static_cast<u32>(com));
        Logger::BreakPoint(__FILE__, __LINE__);
    }
    mComInitialized = SUCCEEDED(com);

    HRESULT result = XAudio2Create(&mpXAudio2, 0, XAUDIO2_DEFAULT_PROCESSOR);
    if (FAILED(result)) {
        // The destructor tests this pointer, so it must be null when there is no engine to
        // release.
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
    // Cutting the mask to the front pair makes OutputChannels return 2 even on a surround device.
    // It has to happen before the mastering voice and mField take the mask.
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

    // Without the decoder library the hub stops here, before any channel or stream is created.
    if (OGG_LoadLibrary(nullptr) != OGG_LOAD_OK) {
        Logger::Warning("QoVorbis初期化失敗");
        Logger::BreakPoint(__FILE__, __LINE__);
        return;
    }
    const OGG_LIBRARY_T* ov = OGG_GetLibrary();
    ov->qo_SetCPUType(ov->qo_DetectCPU());

    // The count is set only once the array exists, so loops over the count never meet a missing
    // array.
    if (channelCount > 0) {
        mpChannels = new SoundChannel[channelCount];
        mChannelCount = channelCount;
    }
    if (streamCount > 0) {
        mpStreams = new SoundChannelStream[streamCount];
        mStreamCount = streamCount;
    }
    // With two or more streams CATEGORY_BGM has slot 0 to itself among the playing categories, and
    // SE, VOICE and AMBIENT share slot 1, so those three replace each other but not the BGM
    // stream.
    const s32 secondSlot = std::min(streamCount, 1);
    mStreamSlot[CATEGORY_INVALID] = 0;
    mStreamSlot[CATEGORY_BGM] = 0;
    mStreamSlot[CATEGORY_SE] = secondSlot;
    mStreamSlot[CATEGORY_VOICE] = secondSlot;
    mStreamSlot[CATEGORY_AMBIENT] = secondSlot;
    mStreamSlot[CATEGORY_MASTER] = 0;
    mPool.createDecodeData(decodeCapacity);
    // Levels run from 0 to maxLevel inclusive, so a maxLevel of 10 makes 11 levels. Each category
    // starts at full volume.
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
    // Channels and streams go before the mastering voice, because XAudio2 does not destroy a voice
    // that others still send to. The engine follows, and COM is closed last.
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
        // Moves the history one place up, dropping the oldest entry and freeing index 0 for the
        // newest. The ranges overlap towards higher indexes, so the copy has to run backwards.
        std::copy_backward(mAudioCycles, mAudioCycles + HISTORY_FRAMES - 1, mAudioCycles + HISTORY_FRAMES);
        std::copy_backward(mTotalCycles, mTotalCycles + HISTORY_FRAMES - 1, mTotalCycles + HISTORY_FRAMES);
        // The engine counts these cycles since the previous query, so one query per update makes
        // each history entry cover one update.
        mpXAudio2->GetPerformanceData(&mPerformance);
        mAudioCycles[0] = static_cast<u32>(mPerformance.AudioCyclesSinceLastQuery);
        mTotalCycles[0] = static_cast<u32>(mPerformance.TotalCyclesSinceLastQuery);
    }
}

// The shift by 4 divides by 16, so it yields an average only while HISTORY_FRAMES is 16.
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

// An index outside the array gives null, as in the two getters below, so loops may probe without
// knowing the count.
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

// Replaces the whole array, so pointers obtained from getFXParam before are dangling afterwards.
// Pointer and count are cleared first, which keeps them consistent if the allocation throws.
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
    // The level as a share of the highest one: level 5 with 11 levels gives 5 / 10 = 0.5.
    return static_cast<float>(mUserLevel[toCategory(category)]) / static_cast<float>(mLevelCount - 1);
}

void Sound::setCategoryVolume(int category, float factor)
{
    mCategoryVolume[toCategory(category)] = factor;
}

void Sound::setUserVolume(int category, int level)
{
    // With 11 levels, 15 is stored as 10 and -3 as 0. The inner max keeps the upper bound from
    // dropping below 0 when no levels are set up, as std::clamp is undefined for reversed bounds.
    mUserLevel[toCategory(category)] = std::clamp(level, 0, std::max(mLevelCount - 1, 0));
}

// Returns the first inactive channel. When all are busy it returns the one to be replaced, still
// active, so the caller's play takes it over.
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
        // Looping sounds are passed over, as they would run on for ever. With elapsed times of 50,
        // 200 for a loop, and 120, the third channel is chosen; equal times keep the lower index.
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
    // Comes after the channel search, so a sound that finds no channel leaves no entry. When
    // mHistory refuses the id nothing is played; PLAY_NO_HISTORY skips both the refusal and the
    // entry.
    if (!(flags & SoundChannel::PLAY_NO_HISTORY) && !mHistory.record(id)) {
        return nullptr;
    }
    return channel->play(id, flags) ? channel : nullptr;
}

// Looks up the id's type in the stream database and turns it into a slot through mStreamSlot. The
// stream returned may be busy with another sound, which playStream then replaces.
SoundChannelStream* Sound::getChannelStream(int id, bool noRestart)
{
    SoundPool::Database* database = mPool.getStreamDatabase();
    if (id < 0 || database->isEmpty()) {
        return nullptr;
    }
    const int slot = mStreamSlot[toCategory(database->getType(static_cast<u32>(id)))];
    // Also catches a hub without streams, where slot 0 is already outside the array.
    if (slot < 0 || slot >= mStreamCount) {
        Logger::Warning("Sound::getChannelStream: 不正なチャンネル (%d)", slot);
        Logger::BreakPoint(__FILE__, __LINE__);
        return nullptr;
    }
    SoundChannelStream* stream = &mpStreams[slot];
    // Null here means the wanted sound is already playing, so a null from playStream is not
    // necessarily a failure.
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

// Bit 0 of the mask stands for CATEGORY_BGM and the following categories take the next bits: in
// the order of getCategoryName, 0x5 keeps BGM and VOICE. Categories outside the range are never
// kept.
bool Sound::isKept(int category, u32 keepMask) const
{
    return category >= CATEGORY_BGM && category <= CATEGORY_AMBIENT && (keepMask & (1u << (category - 1))) != 0;
}

// Streams are handed to the same operation as channels, through their SoundChannel base, so
// stopAll, pauseAll and resumeAll need one lambda each.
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

// Acts on the channels directly, idle ones included, and compares the category as given.
// setCategoryVolume, by contrast, only stores a factor.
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

// ---- debug displays ---------------------------------------------------------------------------

namespace {

constexpr u32 kPanelColour = 0x800000A0;
constexpr u32 kHeadingColour = 0xFFA0FFA0;
constexpr float kLine = 14.0f;
constexpr float kColumn = 160.0f;
constexpr int kRows = 16;

// Whole seconds as "m:ss" followed by `after`; `none` when not above 0.
std::string Clock(int seconds, const char* after, const char* none)
{
    // `none` replaces the whole result, separator included, so callers put the separator into both
    // texts: 125 with "/" gives "2:05/", and 0 gives `none` alone.
    if (seconds <= 0) {
        return none;
    }
    return FormatString("%d:%02d%s", seconds / 60, seconds % 60, after);
}

// A channel state's mark in code page 932.
const char* StateMark(u8 state)
{
    switch (state) {
    case SoundChannel::STATE_START:
        return "\x81\xa3"; // "▲" start pending
    case SoundChannel::STATE_PLAY:
        return "\x81\xa5"; // "▼" playing
    case SoundChannel::STATE_PAUSE:
        return "\x81\xa1"; // "■" paused
    default:
        return "\x81\xa0"; // "□" free
    }
}

// Volume, pan, front/rear and frequency of one channel line at column x,
// line top y.
void DrawChannelBars(const SoundChannel& channel, float x, float y)
{
    OXPRIM_2DRect(1, x + 64.0f, y + 10.0f, channel.getDisplayVolume() * 88.0f, 3.0f, 0xC000FF00);
    // The marker is 2 wide, so a pan of 0 centres it on x + 108; pans of -1 and 1 move it 44 to
    // either side.
    const float panX = x + 107.0f + channel.getDisplayPan() * 44.0f;
    OXPRIM_2DRect(0, panX, y + 2.0f, 2.0f, 10.0f, 0xC0FFFF00);
    // Centres the 24-wide bar on the pan marker; a front/rear value of 1 raises it by 6.
    OXPRIM_2DRect(0, panX + 1.0f - 12.0f, y + 12.0f - channel.getFrontRear() * 6.0f, 24.0f, 2.0f, 0xC0FF00FF);
    // The bar grows from the centre line, to the right for a raised frequency and to the left for
    // a lowered one: a ratio of 0.5 draws 22 wide from x + 86. Ratios practically equal to 1 draw
    // nothing.
    const float shift = channel.getEffectiveFrequencyRatio() - 1.0f;
    if (std::fabs(shift) >= 0.0001f) {
        const float width = std::fabs(shift) * 44.0f;
        OXPRIM_2DRect(2, shift > 0.0f ? x + 108.0f : x + 108.0f - width, y + 2.0f, width, 10.0f, 0xC0FF0000);
    }
    if (channel.is3D()) {
        D3DXVECTOR3 place;
        OXPRIM_Cross(0, 0, channel.getWorldPosition(&place), 0.5f, 0xFFFFFF00);
    }
}

} // namespace

const char* Sound::getCategoryName(int category)
{
    static const char* const kNames[CATEGORY_COUNT] = {"INVALID", "BGM", "SE", "VOICE", "AMBIENT", "MASTER"};
    return kNames[toCategory(category)];
}

void Sound::drawChannelInfo(float x, float y)
{
    // Without a renderer no shapes can be drawn, so the same values are printed as numbers
    // instead.
    const bool bars = Renderer::getInstance() != nullptr;
    if (bars) {
        OXPRIM_2DRect(3, x - 4.0f, y - 4.0f, static_cast<float>(mChannelCount / kRows + 1) * kColumn, 246.0f,
                      kPanelColour);
    }
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    DebugFont::PrintColor(kHeadingColour, "[SOUND CHANNEL]\n");
    for (int i = 0; i < mChannelCount; ++i) {
        const float column = x + static_cast<float>(i / kRows) * kColumn;
        // Each 16 channels the text moves to the next column, one line below the heading. That
        // matches the row offset used for the bars, so both must change together.
        if (i > 0 && i % kRows == 0) {
            DebugFont::SetOrigin(static_cast<int>(column), static_cast<int>(y + kLine));
        }
        const SoundChannel& channel = mpChannels[i];
        const char* mark = StateMark(channel.getState());
        if (bars) {
            DebugFont::Print("%s%02d %d\n", mark, i, channel.getId());
            DrawChannelBars(channel, column, y + static_cast<float>(i % kRows + 1) * kLine);
        } else {
            DebugFont::Print("%s%02d %-3.0f v%4.2f p%5.2f\n", mark, i, static_cast<double>(channel.getElapsed()),
                             static_cast<double>(channel.getDisplayVolume()),
                             static_cast<double>(channel.getDisplayPan()));
        }
    }
    DebugFont::RestorePosition();
}

void Sound::drawStreamInfo(float x, float y)
{
    if (Renderer::getInstance()) {
        OXPRIM_2DRect(0, x - 4.0f, y - 4.0f, 320.0f, static_cast<float>(mStreamCount) * kLine + 22.0f, kPanelColour);
    }
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    DebugFont::PrintColor(kHeadingColour, "[SOUND CHANNEL(STREAM)]\n");
    for (int i = 0; i < mStreamCount; ++i) {
        const SoundChannelStream& stream = mpStreams[i];
        const char* mark = StateMark(stream.getState());
        const double elapsed = static_cast<double>(stream.getElapsed());
        if (!stream.isActive()) {
            DebugFont::Print("%s%02d %-5.0f -:--/-:-- [-:--~-:--] L%d\n", mark, i, elapsed, stream.getLoopCount());
            continue;
        }
        // Loop points are in samples and are divided by the rate to get seconds: 441000 / 44100 is
        // 10. A missing rate becomes 1 to avoid division by zero.
        const int rate = stream.getSampleRate() > 0 ? static_cast<int>(stream.getSampleRate()) : 1;
        const std::string line = FormatString("%s%02d %-5.0f ", mark, i, elapsed) +
                                 Clock(stream.getPosition(), "/", "0:00/") + Clock(stream.getLength(), " ", "-:-- ") +
                                 "[" + Clock(stream.getLoopStart() / rate, "~", "-:--~") +
                                 Clock(stream.getLoopEnd() / rate, "] ", "-:--] ") +
                                 FormatString("L%d CB%d \n", stream.getLoopCount(), stream.getBufferIndex());
        // The finished line goes through "%s" so that it is never taken as a format string itself.
        DebugFont::Print("%s", line.c_str());
    }
    DebugFont::RestorePosition();
}

void Sound::drawProfile(float x, float y)
{
    if (Renderer::getInstance()) {
        OXPRIM_2DRect(0, x - 4.0f, y - 4.0f, 288.0f, 120.0f, kPanelColour);
    }
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    DebugFont::PrintColor(kHeadingColour, "[SOUND PROFILE]\n");
    if (!mProfile) {
        DebugFont::Print("Profile Disable\n");
    } else {
        // Only the first line shows averages over the history; the other values come from the
        // latest query made in update.
        u32 audio = 0;
        u32 total = 0;
        getCycleAverages(&audio, &total);
        const XAUDIO2_PERFORMANCE_DATA& data = mPerformance;
        DebugFont::Print("CyclesSinceLastQuery : %5u/%5u\n", audio, total);
        DebugFont::Print("CyclesPerQuantum     : %5u/%5u\n", data.MinimumCyclesPerQuantum,
                         data.MaximumCyclesPerQuantum);
        DebugFont::Print("MemoryUsageInBytes   : %6.1f[KB]\n", static_cast<double>(data.MemoryUsageInBytes) / 1024.0);
        DebugFont::Print("LatencySamples       : %u\n", data.CurrentLatencyInSamples);
        DebugFont::Print("Glitches             : %u\n", data.GlitchesSinceEngineStarted);
        DebugFont::Print("TotalSourceVoice     : %u\n", data.TotalSourceVoiceCount);
        DebugFont::Print("ActiveMatrixMix      : %u\n", data.ActiveMatrixMixCount);
    }
    DebugFont::RestorePosition();
}

} // namespace Orb
