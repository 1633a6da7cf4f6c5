// The renderer's deferred drawing queue: callbacks with a priority, a task
// layer and a camera mask, sorted once per frame and run once per camera.
// Entries of paused task layers survive the per-frame reset, so a paused
// part of the game keeps being drawn without registering again.
#pragma once

#include "Core/OrbTypes.h"

#include <cstdint>

namespace Orb {

class DrawList {
public:
    static constexpr s32 MAX_ENTRY = 2048;
    // Bits 0..7 of an entry's flags: the cameras that draw it.
    static constexpr u32 CAMERA_MASK = 0xFF;
    // Set by addList while the renderer marks new entries.
    static constexpr u32 FLAG_MARKED = 0x100;

    // Wide enough for an address: the primitive batcher hands its records.
    using Argument = std::uintptr_t;
    using Callback = void (*)(Argument argument);

    struct Entry {
        s32 priority; // larger first
        u32 layer;    // task layer 0..29; any other value is never paused
        u32 flags;
        Callback callback;
        Argument argument;
    };

    DrawList();
    virtual ~DrawList() = default;
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // False, with a warning, when the list is full.
    bool addList(s32 priority, u32 layer, u32 flags, Callback callback, Argument argument);
    // Empties the list, except the unmarked entries of paused task layers,
    // which keep their order.
    void reset();
    void removeMarked();
    // Stable, largest priority first.
    void sort();
    // Calls every entry sharing a bit with the low 8 bits of mask, in order.
    void execute(u32 mask) const;

    s32 getCount() const { return mCount; }
    const Entry& getEntry(s32 index) const { return mEntries[index]; }

private:
    // Keeps the entries for which keep() answers true, closing the gaps.
    template <class Keep>
    void Compact(Keep keep);

    s32 mCount;
    Entry mEntries[MAX_ENTRY];
};

} // namespace Orb
