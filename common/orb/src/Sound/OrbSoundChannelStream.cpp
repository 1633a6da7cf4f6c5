/*
 * Streams a seekable Ogg Vorbis file through an XAudio2 source voice. Starting a sound frees the
 * channel, opens the file, reads the loop points and then starts the voice; from there each
 * processing pass that asks for data queues one buffer and decodes the next. The decoder, the loop
 * points and the ring are shared by the main thread and XAudio2's thread under the callback's
 * lock. A reset cuts the callback off from its owner before the decoder is cleared, but keeps the
 * voice so that a file of the same format can reuse it.
 */
#include "Sound/OrbSoundChannelStream.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbFile.h"
#include "Sound/OrbSound.h"
#include "SoundDS/OrbDSoundStream.h"
#include "port/file.h"

#include <algorithm>
#include <cstring>

namespace Orb {

namespace {

// Tag, channels and rate decide it: open builds 16-bit PCM formats and derives block size and byte
// rate from these, so equal fields here mean equal formats.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec;
}

} // namespace

// ---- the voice callback --------------------------------------------------------------------

void SoundChannelStream::VoiceCB::OnVoiceProcessingPassStart(UINT32 bytesRequired)
{
    // fill and submit take this lock again on the same thread, so it has to be re-entrant. Holding
    // it over the whole pass keeps reset from clearing the owner halfway through.
    Thread::ScopedLock lock(&mLock);
    if (bytesRequired == 0 || !mpOwner) {
        return;
    }
    if (mFilled == 0) {
        fill(bytesRequired);
    }
    // submit moves the ring on before fill writes, so the decode ahead lands in the next buffer
    // and not in the one just queued: 0 is queued, 1 is filled.
    submit();
    fill(BUFFER_BYTES);
    if (mpOwner->getState() == STATE_START) {
        mpOwner->setState(STATE_PLAY);
    }
}

// Waits for a running pass to leave the lock; later passes find no owner and return, so the caller
// may then clear the decoder.
void SoundChannelStream::VoiceCB::reset()
{
    Thread::ScopedLock lock(&mLock);
    mpOwner = nullptr;
    mIndex.store(0, std::memory_order_relaxed);
    mFilled = 0;
}

void SoundChannelStream::VoiceCB::fill(u32 bytes)
{
    Thread::ScopedLock lock(&mLock);
    if (!mpOwner || mFilled != 0) {
        return;
    }
    u32 decoded = 0;
    const int result = OGG_ReadPcmCounted(OGG_File(&mpOwner->mDecoder),
                                          reinterpret_cast<char*>(mBuffers[mIndex.load(std::memory_order_relaxed)]),
                                          std::min(bytes, BUFFER_BYTES), static_cast<u32>(mpOwner->mLoopStart),
                                          static_cast<u32>(mpOwner->mLoopEnd), &decoded);
    // Stored before the result is looked at: bytes decoded on the read that reaches the end still
    // go out with the next submit.
    mFilled = static_cast<s32>(decoded);
    if (result == OGG_READ_LOOPED) {
        std::atomic_ref<s32>(mpOwner->mLoopCount).fetch_add(1);
    } else if (result == OGG_READ_END) {
        mpOwner->clearFlags(FLAG_FEEDING);
    }
}

void SoundChannelStream::VoiceCB::submit()
{
    Thread::ScopedLock lock(&mLock);
    if (!mpOwner || mFilled <= 0) {
        return;
    }
    const u8 index = mIndex.load(std::memory_order_relaxed);
    XAUDIO2_BUFFER buffer{};
    buffer.Flags = XAUDIO2_END_OF_STREAM;
    buffer.AudioBytes = static_cast<UINT32>(mFilled);
    // The voice reads the samples in place, without a copy, so a queued buffer must stay untouched
    // until played. Buffer 0 is written again only after 1 and 2 have been queued.
    buffer.pAudioData = mBuffers[index];
    mpOwner->getVoice()->SubmitSourceBuffer(&buffer, nullptr);
    mFilled = 0;
    mIndex.store(static_cast<u8>((index + 1) % BUFFER_COUNT), std::memory_order_relaxed);
}

void SoundChannelStream::VoiceCB::setOwner(SoundChannelStream* owner)
{
    Thread::ScopedLock lock(&mLock);
    mpOwner = owner;
}

// ---- the stream channel ----------------------------------------------------------------------

SoundChannelStream::SoundChannelStream() = default;

SoundChannelStream::~SoundChannelStream()
{
    // The voice goes before the callback it calls, and an open file is closed.
    reset();
    destroyVoice();
}

// The order matters: the voice stops, the callback loses its owner, and only then is the decoder
// cleared, or a pass on XAudio2's thread could decode from a closed file. The open flag keeps a
// decoder that holds no file from being cleared.
void SoundChannelStream::reset()
{
    SoundChannel::reset();
    if (mpVoice) {
        mpVoice->Stop(0);
    }
    mCallback.reset();
    if (mStreamFlags & STREAM_FLAG_OPEN) {
        // Closes the file too.
        OGG_GetLibrary()->qo_ov_clear(OGG_File(&mDecoder));
    }
    mStreamFlags = 0;
    std::atomic_ref<s32>(mLoopCount).store(0);
    mLoopStart = 0;
    mLoopEnd = 0;
}

void SoundChannelStream::destroyVoice()
{
    SoundChannel::destroyVoice();
    // A zeroed format cannot match in open, which therefore creates a new voice.
    mFormat = WAVEFORMATEX{};
}

bool SoundChannelStream::play(int id, int flags)
{
    Sound* hub = Sound::getInstance();
    if (!hub || !hub->isInitialized() || hub->getPool()->getStreamDatabase()->isEmpty()) {
        return false;
    }
    stop(0);
    SoundPool* pool = hub->getPool();
    SoundPool::Database* database = pool->getStreamDatabase();
    const std::string& name = database->getEntry(static_cast<u32>(id))->path;
    const std::string path = FormatString("%s/%s.ogg", pool->getRootFolder().c_str(), name.c_str());
    if (!open(path)) {
        Logger::Warning("SoundChannelStream::play: OGGを開けない");
        Logger::BreakPoint(__FILE__, __LINE__);
        return false;
    }
    // Everything is in place before the voice runs and the callback starts
    // to read it.
    loadLoopFile();
    if (flags & PLAY_CENTER) {
        setFlags(FLAG_CENTER);
    }
    mId = id;
    mCategory = static_cast<s8>(Sound::toCategory(database->getType(static_cast<u32>(id))));
    // Has to come before the volume and pan calls, which do nothing on a free channel, and before
    // the voice starts, since the callback turns only this state into playing.
    setState(STATE_START);
    setVolume(1.0f, 0);
    setPan(0.0f, 0);
    mFrequency.set(1.0f);
    mSerial = hub->nextSerial();
    mpVoice->Start(0);
    return true;
}

bool SoundChannelStream::open(const std::string& path)
{
    const OGG_LIBRARY_T* ov = OGG_GetLibrary();
    Sound* hub = Sound::getInstance();
    if (!ov || !hub) {
        return false;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    OggVorbis_File* vf = OGG_File(&mDecoder);
    // Until this succeeds the file handle belongs to this method and is closed by hand; afterwards
    // clearing the decoder closes it.
    if (ov->qo_ov_open_callbacks(file, vf, nullptr, 0, OGG_FileCallbacks) < 0) {
        CloseHandle(file);
        return false;
    }
    const vorbis_info* info = ov->qo_ov_info(vf, -1);
    if (!ov->qo_ov_seekable(vf) || !info || info->channels <= 0 || info->rate <= 0) {
        ov->qo_ov_clear(vf);
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(info->channels);
    format.nSamplesPerSec = static_cast<DWORD>(info->rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(info->channels * 2);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    if (mpVoice && SameFormat(format, mFormat)) {
        mpVoice->FlushSourceBuffers();
    } else {
        destroyVoice();
        IXAudio2SourceVoice* voice = nullptr;
        if (FAILED(hub->getXAudio2()->CreateSourceVoice(&voice, &format, 0, 2.0f, &mCallback, nullptr, nullptr))) {
            ov->qo_ov_clear(vf);
            return false;
        }
        mpVoice = voice;
    }
    mpVoice->Stop(0);
    mStreamFlags |= STREAM_FLAG_OPEN;
    mSourceChannels = static_cast<u8>(format.nChannels);
    std::atomic_ref<s32>(mLoopCount).store(0);
    mPath = path;
    mFormat = format;
    // Comes last, because from here a pass may decode and submit through this channel.
    mCallback.setOwner(this);
    return true;
}

void SoundChannelStream::loadLoopFile()
{
    // Set before the early returns, so a file without loop points is fed as well.
    setFlags(FLAG_FEEDING);
    const Path name(mPath + ".sli");
    const u32 size = IO::File::GetSize(name);
    if (size == 0) {
        return;
    }
    char* text = static_cast<char*>(IO::File::Read(nullptr, 0, name.c_str()));
    if (!text) {
        return;
    }
    // The block ends in a zero byte at the size it was read with.
    const void* terminator = std::memchr(text, '\0', size);
    const u32 length = terminator ? static_cast<u32>(static_cast<const char*>(terminator) - text) : size;
    s32 loopStart = 0;
    s32 loopEnd = 0;
    if (OXSND_ParseLoopPoints(text, length, &loopStart, &loopEnd)) {
        // The callback reads them under its lock.
        Thread::ScopedLock lock(mCallback.getLock());
        mLoopStart = loopStart;
        mLoopEnd = loopEnd;
    } else {
        Logger::Warning("SoundChannelStream::loadLoopFile: ループ位置が読めない[%s]", name.c_str());
        Logger::BreakPoint(__FILE__, __LINE__);
    }
    Memory::Allocater::Free(text, Memory::AREA_TYPE_SYS);
}

void SoundChannelStream::stop(int fadeFrames)
{
    const Sound* hub = Sound::getInstance();
    if (!hub || !hub->isInitialized() || !isActive()) {
        return;
    }
    if (fadeFrames == 0) {
        reset();
        return;
    }
    if (getState() == STATE_PAUSE) {
        setState(STATE_PLAY);
    }
    clearFlags(FLAG_PAUSING | FLAG_PAUSED);
    setVolume(0.0f, fadeFrames);
}

int SoundChannelStream::getLength() const
{
    if (!isActive() || !(mStreamFlags & STREAM_FLAG_OPEN)) {
        return -1;
    }
    // The callback decodes with its lock held.
    auto* self = const_cast<SoundChannelStream*>(this);
    Thread::ScopedLock lock(self->mCallback.getLock());
    return static_cast<int>(OGG_GetLibrary()->qo_ov_time_total(OGG_File(&self->mDecoder), -1));
}

// Tells where the decoder stands, which runs ahead of what is heard by the data decoded or queued
// but not yet played.
int SoundChannelStream::getPosition() const
{
    if (!isActive() || !(mStreamFlags & STREAM_FLAG_OPEN)) {
        return -1;
    }
    auto* self = const_cast<SoundChannelStream*>(this);
    Thread::ScopedLock lock(self->mCallback.getLock());
    return static_cast<int>(OGG_GetLibrary()->qo_ov_time_tell(OGG_File(&self->mDecoder)));
}

} // namespace Orb
