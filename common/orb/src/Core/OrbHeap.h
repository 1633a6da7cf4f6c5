// Independent heaps ("spaces") carved from virtual memory. Each memory area
// of the allocator is one space. Spaces take no lock of their own: callers
// serialise every call (the allocator holds its allocation lock).
#pragma once

#include <cstddef>

namespace Orb::Memory::Heap {

struct Space;

// Usage statistics, in the order of the classic mallinfo record.
struct Usage {
    std::size_t arena;    // bytes of all chunks in the segments, top included
    std::size_t ordblks;  // free chunks, the top counted
    std::size_t smblks;   // always 0
    std::size_t hblks;    // always 0
    std::size_t hblkhd;   // footprint minus arena: direct regions
    std::size_t usmblks;  // maximum footprint
    std::size_t fsmblks;  // always 0
    std::size_t uordblks; // bytes in use: footprint minus free bytes
    std::size_t fordblks; // free bytes, the top and its foot included
    std::size_t keepcost; // size of the top chunk
};

enum Param {
    PARAM_TRIM_THRESHOLD = -1,
    PARAM_GRANULARITY = -2,
    PARAM_DIRECT_THRESHOLD = -3,
};

// A space in one fresh region of (capacity + overhead) rounded up to the
// allocation granularity. `locked` is accepted and ignored. Null when the
// system refuses or the size overflows.
Space* Create(std::size_t capacity, int locked);
// A space built inside a caller's buffer; that buffer is never released.
Space* CreateWithBase(void* base, std::size_t capacity, int locked);
// Releases every segment region; returns their total size. Direct regions of
// blocks still in use are not released.
std::size_t Destroy(Space* space);

void* Malloc(Space* space, std::size_t size);
void* Calloc(Space* space, std::size_t count, std::size_t size);
// Alignments of 16 or less are plain allocations; larger ones are rounded up
// to a power of two.
void* Memalign(Space* space, std::size_t alignment, std::size_t size);
// Null block allocates. The block is resized in place when possible.
void* Realloc(Space* space, void* block, std::size_t size);
// Null does nothing. The block returns to the space that owns it, whatever
// space is named; a block no space owns, a double free or a damaged block
// aborts the process.
void Free(Space* space, void* block);

// `count` adjacent blocks from one request, each freed on its own. When
// `blocks` is null the pointer array is allocated too (free it with Free).
void** IndependentCalloc(Space* space, std::size_t count, std::size_t elementSize, void** blocks);
void** IndependentComalloc(Space* space, std::size_t count, const std::size_t* sizes, void** blocks);

std::size_t UsableSize(const void* block);
// Releases wholly free segments beyond the first; true when any was released.
int Trim(Space* space, std::size_t pad);
std::size_t Footprint(Space* space);
std::size_t MaxFootprint(Space* space);
Usage GetUsage(Space* space);
// Writes the three statistics lines to the standard error stream.
void PrintStats(Space* space);
// With tracking on, large requests come from segments (released by Destroy)
// instead of direct regions. Returns the previous setting.
int TrackLargeChunks(Space* space, int enable);
// Changes a process parameter; 0 when refused.
int SetParam(int param, int value);

// Bytes a fresh space reports in use: its header and the segment's tail.
std::size_t SpaceOverhead();
// Current process parameters.
std::size_t Granularity();
std::size_t DirectThreshold();

} // namespace Orb::Memory::Heap
