// A DirectSound that records what the sound layer asks of it, for checks
// at the level of calls: each buffer keeps its bytes, levels and play
// state, and every call goes to a journal as text ("b1 Play 1").
#pragma once

#include "port/dsound.h"

#include <memory>
#include <string>
#include <vector>

namespace lvtest {

class RecordingDSound;

class RecordingBuffer final : public IDirectSoundBuffer8 {
public:
    RecordingBuffer(RecordingDSound* owner, int id, const DSBUFFERDESC& desc);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override;
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override;
    HRESULT SetFX(DWORD effectCount, LPDSEFFECTDESC effects, DWORD* resultCodes) override;
    HRESULT GetObjectInPath(REFGUID objectClass, DWORD index, REFGUID interfaceId, void** object) override;

    // What the buffer was made with and what it holds now.
    const int id;
    const DWORD caps;
    const WAVEFORMATEX format;
    std::vector<char> bytes;
    LONG volume = 0;
    LONG pan = 0;
    DWORD frequency = 0;
    // A test ends a play by clearing `playing`, as the end of the data would.
    bool playing = false;
    bool looping = false;
    int plays = 0;
    int refs = 1;
    bool hasReverb = false;
    long reverbPreset = -1;

private:
    void Note(const std::string& call);
    RecordingDSound* mOwner;
};

class RecordingDSound final : public IDirectSound8 {
public:
    // The layer's DirectSound from now on (OXSND_SetCreateFunction(Create)).
    RecordingDSound();
    ~RecordingDSound();
    static HRESULT Create(LPCGUID device, LPDIRECTSOUND8* sound, LPUNKNOWN outer);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;

    // Buffers in the order they were made; they stay for inspection after
    // their last Release.
    RecordingBuffer* Buffer(int id) const { return buffers.at(static_cast<size_t>(id - 1)).get(); }
    RecordingBuffer* Last() const { return buffers.empty() ? nullptr : buffers.back().get(); }
    // Calls of one buffer, in order.
    std::vector<std::string> CallsOf(int id) const;

    std::vector<std::unique_ptr<RecordingBuffer>> buffers;
    std::vector<std::string> journal;
    int refs = 1;
    // The creation with this number (1 the first) fails.
    int failCreation = 0;

    static RecordingDSound* sCurrent;
};

} // namespace lvtest
