// Independent heaps: boundary-tagged chunks in segments of virtual memory,
// segregated free lists, a top chunk per space, direct regions for large
// requests and footers that name each in-use block's owning space.
#include "Core/OrbHeap.h"

#include "port/os.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Orb::Memory::Heap {

namespace {

// Sizes are multiples of 16, so the low bits of a head word are free to carry the flags, and
// blocks handed out are 16-byte aligned.
constexpr std::size_t kAlign = 16;
constexpr std::size_t kAlignMask = kAlign - 1;
constexpr std::size_t PINUSE = 1; // the chunk before this one is in use
constexpr std::size_t CINUSE = 2; // this chunk is in use
constexpr std::size_t DIRECT = 4; // this chunk owns a region of its own
constexpr std::size_t FLAG_BITS = 7;
// The head word of a chunk and the footer word behind it.
constexpr std::size_t kChunkOverhead = 16;
// A free chunk also holds its two list links.
constexpr std::size_t kMinChunk = 32;
// Small bins hold one exact size each, 16 bytes apart. The other 64 bins split each power of two
// from 1024 up into quarters, and the last one also takes everything larger.
constexpr std::size_t kSmallBins = 64;
constexpr std::size_t kSmallLimit = kSmallBins * kAlign;
constexpr std::size_t kBinCount = 128;
// A quarter of the address range. Checking requests against it first keeps the later additions of
// overhead, alignment and granularity from wrapping around.
constexpr std::size_t kMaxRequest = ~std::size_t(0) >> 2;
// The number of FreeChunk calls between two sweeps for empty segments, so that their cost is
// spread over many frees.
constexpr int kReleaseCheckRate = 4095;
constexpr std::size_t SEG_EXTERN = 1;
constexpr int kMaxSpaces = 64;

// Chunks lie back to back, and the footer of one is the prevFoot word of the next. PINUSE in this
// head tells how to read prevFoot: clear means a size, set means the previous chunk's owner tag. A
// direct chunk keeps its offset within its region there instead. The links overlay the caller's
// bytes, so they are valid only while the chunk is in a bin.
struct Chunk {
    std::size_t prevFoot; // size of the previous chunk when it is free, else its footer
    std::size_t head;     // size and flag bits
    Chunk* fd;            // list links, free chunks only
    Chunk* bk;
};

// The record sits inside the memory it describes, in the segment's tail. Copy what you need before
// releasing or growing the segment.
struct Segment {
    char* base;
    std::size_t size;
    Segment* next;
    std::size_t flags;
};

// Every segment ends with a fencepost chunk head followed by its own record.
constexpr std::size_t kTailSize = (kChunkOverhead + sizeof(Segment) + kAlignMask) & ~kAlignMask;

// Shared by all spaces; a change through SetParam affects spaces that already exist.
struct Params {
    std::size_t magic;
    std::size_t pageSize;
    std::size_t granularity;
    std::size_t directThreshold;
    std::size_t trimThreshold;
};

Params g_params;
std::once_flag g_paramsOnce;
Space* g_spaces[kMaxSpaces];
int g_spaceCount;

} // namespace

// The record lies at the start of its own first segment, ahead of the first chunk. That segment
// must therefore outlive all the others and is released only by Destroy.
struct Space {
    std::size_t magic;
    Chunk* bins[kBinCount];
    // A bit is set exactly while its bin has a chunk, which lets TakeFit skip empty bins a word at
    // a time.
    std::uint64_t binMap[kBinCount / 64];
    // The free chunk that ends at a segment's fence. It is in no bin, and it is null after its
    // segment has been released, until the next AddSegment.
    Chunk* top;
    std::size_t topSize;
    Segment* segments; // the space's own first region stays first
    // Bytes of all segments, caller-supplied memory included, plus the direct regions.
    std::size_t footprint;
    std::size_t maxFootprint;
    std::size_t freeBytes; // in the bins, the top not counted
    std::size_t freeChunks;
    int releaseChecks;
    bool useDirect;
};

namespace {

constexpr std::size_t kHeaderSize = (sizeof(Space) + kAlignMask) & ~kAlignMask;

[[noreturn]] void Corrupt(const char* what)
{
    std::fprintf(stderr, "heap: %s\n", what);
    std::abort();
}

// v & (v - 1) clears the lowest set bit, so only a power of two leaves zero; zero itself needs the
// separate test.
bool IsPowerOfTwo(std::size_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

void InitParams()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    g_params.pageSize = info.dwPageSize;
    g_params.granularity = info.dwAllocationGranularity;
    // AlignUp masks with unit - 1, which gives wrong results for any other unit.
    if (!IsPowerOfTwo(g_params.pageSize) || !IsPowerOfTwo(g_params.granularity)) {
        Corrupt("page size or granularity is not a power of two");
    }
    g_params.directThreshold = 0x40000;
    g_params.trimThreshold = 0x200000;
    std::size_t magic = static_cast<std::size_t>(timeGetTime()) ^ static_cast<std::size_t>(0x55555555u);
    if constexpr (sizeof(std::size_t) > 4) {
        magic ^= static_cast<std::size_t>(0x5A5A5A5Aull << 32);
    }
    // Setting bit 3 makes the value nonzero, and clearing the low three bits leaves the flag
    // positions empty. Spaces are 16-byte aligned, so every owner tag has bit 3 set and cannot
    // equal a chunk size.
    magic |= 8;
    magic &= ~std::size_t(7);
    g_params.magic = magic;
}

void EnsureParams()
{
    std::call_once(g_paramsOnce, InitParams);
}

// The unit must be a power of two. With unit 16, 100 becomes 115 and is masked down to 112; a
// value already aligned stays as it is.
std::size_t AlignUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) & ~(unit - 1);
}

Chunk* At(void* base, std::size_t offset)
{
    return reinterpret_cast<Chunk*>(static_cast<char*>(base) + offset);
}

Chunk* Before(Chunk* c, std::size_t offset)
{
    return reinterpret_cast<Chunk*>(reinterpret_cast<char*>(c) - offset);
}

std::size_t SizeOf(const Chunk* c)
{
    return c->head & ~FLAG_BITS;
}

void* ToBlock(Chunk* c)
{
    return reinterpret_cast<char*>(c) + kChunkOverhead;
}

Chunk* ToChunk(const void* block)
{
    return reinterpret_cast<Chunk*>(const_cast<char*>(static_cast<const char*>(block)) - kChunkOverhead);
}

// A request of 100 becomes 116 and is rounded to 128, leaving 112 usable bytes. A request of 0
// gives 32, the least that can hold the links once the chunk is free.
std::size_t RequestToSize(std::size_t request)
{
    const std::size_t size = AlignUp(request + kChunkOverhead, kAlign);
    return size < kMinChunk ? kMinChunk : size;
}

// XOR undoes itself, so OwnerOf recovers the space by applying the same magic to the footer.
std::size_t OwnerTag(const Space* space)
{
    return reinterpret_cast<std::size_t>(space) ^ g_params.magic;
}

// Writes into the first word of whatever follows the chunk: another chunk, the top, a fence or the
// 16 bytes kept behind a direct chunk.
void SetFooter(Space* space, Chunk* c, std::size_t size)
{
    At(c, size)->prevFoot = OwnerTag(space);
}

bool IsRegistered(const Space* space)
{
    for (int i = 0; i < g_spaceCount; ++i) {
        if (g_spaces[i] == space) {
            return true;
        }
    }
    return false;
}

Segment* TailRecord(char* base, std::size_t size)
{
    return reinterpret_cast<Segment*>(base + size - kTailSize + kChunkOverhead);
}

Chunk* Fence(char* base, std::size_t size)
{
    return reinterpret_cast<Chunk*>(base + size - kTailSize);
}

// Writes the fencepost and the record at the end of a segment.
Segment* WriteTail(char* base, std::size_t size, Segment* next, std::size_t flags, bool lastInUse)
{
    Chunk* fence = Fence(base, size);
    // The fence counts as in use, so forward merging in FreeChunk stops at the end of the segment.
    // The callers pass false for lastInUse because a free top ends right before the fence.
    fence->head = kTailSize | CINUSE | (lastInUse ? PINUSE : 0);
    Segment* record = TailRecord(base, size);
    record->base = base;
    record->size = size;
    record->next = next;
    record->flags = flags;
    return record;
}

Segment* SegmentHolding(Space* space, const void* address)
{
    const char* p = static_cast<const char*>(address);
    for (Segment* seg = space->segments; seg; seg = seg->next) {
        // The tail is excluded, so an address in the fence or the record does not count as a chunk
        // of this segment.
        if (p >= seg->base && p < seg->base + seg->size - kTailSize) {
            return seg;
        }
    }
    return nullptr;
}

// ---- free lists --------------------------------------------------------------

std::size_t BinIndex(std::size_t size)
{
    // Below 1024 the index is the size in units of 16. Above, log2 picks a group of four bins and
    // the next two bits pick the quarter: 1536 has log2 10 and quarter 2, hence bin 66, which
    // holds 1536 up to 1791.
    if (size < kSmallLimit) {
        return size >> 4;
    }
    const unsigned log2 = 63u - static_cast<unsigned>(__builtin_clzll(size));
    const std::size_t quarter = (size >> (log2 - 2)) & 3;
    const std::size_t index = kSmallBins + (log2 - 10) * 4 + quarter;
    return index < kBinCount ? index : kBinCount - 1;
}

void MarkBin(Space* space, std::size_t index, bool used)
{
    const std::uint64_t bit = std::uint64_t(1) << (index & 63);
    if (used) {
        space->binMap[index >> 6] |= bit;
    } else {
        space->binMap[index >> 6] &= ~bit;
    }
}

// Pushes the chunk at the front of its bin; a null bk marks the front. The caller must already
// have written the head and the size behind the chunk.
void InsertFree(Space* space, Chunk* c, std::size_t size)
{
    const std::size_t index = BinIndex(size);
    c->bk = nullptr;
    c->fd = space->bins[index];
    if (c->fd) {
        c->fd->bk = c;
    }
    space->bins[index] = c;
    MarkBin(space, index, true);
    space->freeBytes += size;
    ++space->freeChunks;
}

// The size must be the one the chunk was inserted with, since it selects the bin. Merging code
// therefore unlinks a neighbour before changing its size. The links are checked from both sides
// before anything is rewritten.
void UnlinkFree(Space* space, Chunk* c, std::size_t size)
{
    const std::size_t index = BinIndex(size);
    if (c->fd && c->fd->bk != c) {
        Corrupt("damaged free list");
    }
    if (c->bk) {
        if (c->bk->fd != c) {
            Corrupt("damaged free list");
        }
        c->bk->fd = c->fd;
    } else {
        if (space->bins[index] != c) {
            Corrupt("damaged free list");
        }
        space->bins[index] = c->fd;
    }
    if (c->fd) {
        c->fd->bk = c->bk;
    }
    if (!space->bins[index]) {
        MarkBin(space, index, false);
    }
    space->freeBytes -= size;
    --space->freeChunks;
}

// Takes the best free chunk of at least `size` bytes out of the lists.
Chunk* TakeFit(Space* space, std::size_t size)
{
    std::size_t index = BinIndex(size);
    Chunk* best = nullptr;
    // A small bin has a single size, so its first chunk fits exactly. A large bin covers a range
    // and may hold chunks that are too small, so it is searched for the closest fit.
    if (index < kSmallBins) {
        best = space->bins[index];
    } else {
        for (Chunk* c = space->bins[index]; c; c = c->fd) {
            const std::size_t s = SizeOf(c);
            if (s >= size && (!best || s < SizeOf(best))) {
                best = c;
                if (s == size) {
                    break;
                }
            }
        }
    }
    if (!best) {
        for (std::size_t i = index + 1; i < kBinCount;) {
            // The shift drops the bins below i. For i = 70 it takes word 1 and shifts by 6; the
            // count of trailing zeros is then the distance to the next bin in use.
            const std::uint64_t word = space->binMap[i >> 6] >> (i & 63);
            if (word == 0) {
                // Jumps to the first bin of the next map word, for example from 70 to 128, which
                // ends the loop.
                i = (i | 63) + 1;
                continue;
            }
            i += static_cast<std::size_t>(__builtin_ctzll(word));
            // Bins ascend in size, so any chunk in a higher bin is large enough. The front one is
            // taken without looking for a smaller one in the same bin.
            best = space->bins[i];
            break;
        }
    }
    if (best) {
        UnlinkFree(space, best, SizeOf(best));
    }
    return best;
}

// Marks a chunk taken from the lists as in use, splitting off the excess.
void* UseFree(Space* space, Chunk* c, std::size_t size)
{
    const std::size_t total = SizeOf(c);
    const std::size_t prevFlag = c->head & PINUSE;
    // A rest under 32 bytes could not carry its links, so it stays with the block. Taking 128 from
    // 160 splits off 32, while taking 128 from 144 hands out all 144.
    if (total - size >= kMinChunk) {
        Chunk* rest = At(c, size);
        const std::size_t restSize = total - size;
        rest->head = restSize | PINUSE;
        // The chunk behind already has PINUSE clear, because its neighbour was free before the
        // split; only the size it reads has changed.
        At(rest, restSize)->prevFoot = restSize;
        InsertFree(space, rest, restSize);
        c->head = size | prevFlag | CINUSE;
        SetFooter(space, c, size);
    } else {
        c->head = total | prevFlag | CINUSE;
        // The whole chunk is now in use, so the one behind must stop reading its prevFoot as a
        // size. Without this a later free there would try to merge backwards.
        At(c, total)->head |= PINUSE;
        SetFooter(space, c, total);
    }
    return ToBlock(c);
}

// Cuts the block from the low end of the top. Callers make sure at least kMinChunk remains, so the
// top is never reduced to nothing and there is always a head behind the new block.
void* UseTop(Space* space, std::size_t size)
{
    Chunk* c = space->top;
    const std::size_t prevFlag = c->head & PINUSE;
    space->topSize -= size;
    space->top = At(c, size);
    space->top->head = space->topSize | PINUSE;
    c->head = size | prevFlag | CINUSE;
    SetFooter(space, c, size);
    return ToBlock(c);
}

// ---- system memory -------------------------------------------------------------

void AddFootprint(Space* space, std::size_t bytes)
{
    space->footprint += bytes;
    if (space->footprint > space->maxFootprint) {
        space->maxFootprint = space->footprint;
    }
}

void* DirectAlloc(Space* space, std::size_t size)
{
    if (size > kMaxRequest - g_params.granularity) {
        return nullptr;
    }
    // With 64 KiB granularity a chunk size of 0x40000 needs 0x40010 bytes and gets a region of
    // 0x50000. The slack belongs to the block.
    const std::size_t regionSize = AlignUp(size + kChunkOverhead, g_params.granularity);
    char* region = static_cast<char*>(VirtualAlloc(nullptr, regionSize, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
    if (!region) {
        return nullptr;
    }
    Chunk* c = reinterpret_cast<Chunk*>(region);
    const std::size_t chunkSize = regionSize - kChunkOverhead;
    c->prevFoot = 0; // offset of the chunk in its region
    c->head = chunkSize | CINUSE | DIRECT;
    SetFooter(space, c, chunkSize);
    // A bare head in the last 16 bytes; the word before it takes the footer that SetFooter has
    // just written.
    At(c, chunkSize)->head = kChunkOverhead | CINUSE | PINUSE;
    AddFootprint(space, regionSize);
    return ToBlock(c);
}

// The offset is zero unless Memalign moved the chunk forward. Offset, chunk size and the 16
// trailing bytes add up to the region as it was allocated, whatever the granularity is now.
void ReleaseDirect(Space* space, Chunk* c)
{
    const std::size_t offset = c->prevFoot;
    const std::size_t regionSize = offset + SizeOf(c) + kChunkOverhead;
    c->head &= ~CINUSE;
    space->footprint -= regionSize;
    VirtualFree(reinterpret_cast<char*>(c) - offset, regionSize, MEM_RELEASE);
}

// Turns the current top into an ordinary free chunk (before a new top).
void RetireTop(Space* space)
{
    if (!space->top) {
        return;
    }
    Chunk* top = space->top;
    const std::size_t size = space->topSize;
    top->head = size | PINUSE;
    // The fence behind the old top now carries its size, as for any other free chunk, and its
    // PINUSE is already clear.
    At(top, size)->prevFoot = size;
    InsertFree(space, top, size);
    space->top = nullptr;
    space->topSize = 0;
}

// Returns the pointer that names the record, either in the space or in the preceding record, so
// the caller can redirect it when the record moves.
Segment** LinkTo(Space* space, Segment* record)
{
    Segment** link = &space->segments;
    while (*link && *link != record) {
        link = &(*link)->next;
    }
    return link;
}

// Grows the segment that holds the top in place, when the system can place
// the new region right behind it.
bool ExtendTopSegment(Space* space, std::size_t growth)
{
    if (!space->top) {
        return false;
    }
    Segment* seg = SegmentHolding(space, space->top);
    // Memory supplied by the caller has a fixed extent and is not grown.
    if (!seg || (seg->flags & SEG_EXTERN)) {
        return false;
    }
    char* end = seg->base + seg->size;
    void* region = VirtualAlloc(end, growth, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!region) {
        return false;
    }
    // A region placed elsewhere cannot join the segment, so it is given back and the caller falls
    // back to AddSegment.
    if (region != end) {
        VirtualFree(region, growth, MEM_RELEASE);
        return false;
    }
    Segment** link = LinkTo(space, seg);
    char* base = seg->base;
    const std::size_t size = seg->size + growth;
    Segment* next = seg->next;
    const std::size_t flags = seg->flags;
    *link = WriteTail(base, size, next, flags, false);
    // The old tail is absorbed into the top and a new one is written at the new end, so the top
    // gains exactly the growth.
    space->topSize += growth;
    space->top->head = space->topSize | PINUSE;
    AddFootprint(space, growth);
    return true;
}

bool AddSegment(Space* space, std::size_t regionSize)
{
    char* region = static_cast<char*>(VirtualAlloc(nullptr, regionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!region) {
        return false;
    }
    // Retired only once the new region exists, so a failed allocation leaves the space unchanged.
    RetireTop(space);
    // Linked in second place. The first segment holds the Space record, and ReleaseUnused relies
    // on it staying at the front.
    Segment* record = WriteTail(region, regionSize, space->segments->next, 0, false);
    space->segments->next = record;
    Chunk* top = reinterpret_cast<Chunk*>(region);
    space->top = top;
    space->topSize = regionSize - kTailSize;
    top->prevFoot = 0;
    top->head = space->topSize | PINUSE;
    AddFootprint(space, regionSize);
    return true;
}

// A space without a top does not take the direct path, so its next large request that no bin can
// serve brings a new segment and with it a new top.
bool WantsDirect(const Space* space, std::size_t size)
{
    return space->useDirect && size >= g_params.directThreshold && space->top;
}

// Last resort of AllocIn. triedDirect keeps a direct allocation that has just failed from being
// repeated.
void* SystemAlloc(Space* space, std::size_t size, bool triedDirect)
{
    if (!triedDirect && WantsDirect(space, size)) {
        if (void* block = DirectAlloc(space, size)) {
            return block;
        }
    }
    if (size > kMaxRequest - g_params.granularity) {
        return nullptr;
    }
    // Room for the block, a tail and a minimal chunk, so that UseTop leaves a valid top behind
    // whether the segment was extended or added.
    const std::size_t growth = AlignUp(size + kTailSize + kMinChunk, g_params.granularity);
    if (!ExtendTopSegment(space, growth) && !AddSegment(space, growth)) {
        return nullptr;
    }
    return UseTop(space, size);
}

// Gives wholly free segments (other than the first) back to the system.
bool ReleaseUnused(Space* space)
{
    space->releaseChecks = kReleaseCheckRate;
    bool released = false;
    // Starts behind the first segment, which holds the Space record itself.
    Segment** link = &space->segments->next;
    while (*link) {
        Segment* seg = *link;
        Segment* next = seg->next;
        const std::size_t span = seg->size - kTailSize;
        Chunk* first = reinterpret_cast<Chunk*>(seg->base);
        bool whollyFree = false;
        if (!(seg->flags & SEG_EXTERN)) {
            // The top is in no bin, so it is compared through topSize. An ordinary chunk must be
            // free and span everything up to the fence, which merging guarantees once the last
            // block in the segment is freed.
            if (first == space->top) {
                whollyFree = space->topSize == span;
            } else if (!(first->head & CINUSE) && SizeOf(first) == span) {
                whollyFree = true;
            }
        }
        if (!whollyFree) {
            link = &seg->next;
            continue;
        }
        if (first == space->top) {
            space->top = nullptr;
            space->topSize = 0;
        } else {
            // Must come before the region is released, since the links are stored inside the
            // chunk.
            UnlinkFree(space, first, span);
        }
        *link = next;
        char* base = seg->base;
        const std::size_t size = seg->size;
        space->footprint -= size;
        VirtualFree(base, size, MEM_RELEASE);
        released = true;
    }
    return released;
}

// Checks an in-use block and finds the space that owns it.
Space* OwnerOf(Chunk* c)
{
    if ((reinterpret_cast<std::uintptr_t>(c) & kAlignMask) != 0) {
        Corrupt("misaligned block");
    }
    const std::size_t head = c->head;
    // FreeChunk clears CINUSE, so a second free of the same block normally stops here.
    if (!(head & CINUSE)) {
        Corrupt("block freed twice or not allocated");
    }
    const std::size_t size = head & ~FLAG_BITS;
    if (size < kMinChunk || (size & kAlignMask) != 0) {
        Corrupt("damaged block head");
    }
    Space* owner = reinterpret_cast<Space*>(At(c, size)->prevFoot ^ g_params.magic);
    // The registry is searched before the candidate is dereferenced; a damaged footer yields an
    // arbitrary address that must not be read.
    if (!IsRegistered(owner) || owner->magic != g_params.magic) {
        Corrupt("block owned by no space (overrun or foreign pointer)");
    }
    // A direct chunk lies in no segment, so the range and neighbour checks do not apply to it.
    if (!(head & DIRECT)) {
        Segment* seg = SegmentHolding(owner, c);
        if (!seg || reinterpret_cast<char*>(c) + size > seg->base + seg->size - kTailSize) {
            Corrupt("block outside its space");
        }
        if (!(At(c, size)->head & PINUSE)) {
            Corrupt("damaged neighbour");
        }
    }
    return owner;
}

// Merges with free neighbours on both sides, so that no two free chunks are ever adjacent. That
// rule is why a free chunk's head can be written with PINUSE set without looking. OwnerOf has
// already checked chunks that come from Free.
void FreeChunk(Space* space, Chunk* c)
{
    std::size_t size = SizeOf(c);
    c->head &= ~CINUSE;
    if (!(c->head & PINUSE)) {
        // Readable as a size only because PINUSE is clear; an in-use neighbour would have left its
        // owner tag here.
        const std::size_t prevSize = c->prevFoot;
        Chunk* prev = Before(c, prevSize);
        if (SizeOf(prev) != prevSize || (prev->head & CINUSE)) {
            Corrupt("damaged neighbour");
        }
        UnlinkFree(space, prev, prevSize);
        c = prev;
        size += prevSize;
    }
    Chunk* next = At(c, size);
    // A chunk that touches the top is absorbed by it and enters no bin.
    if (next == space->top) {
        space->top = c;
        space->topSize += size;
        c->head = space->topSize | PINUSE;
        if (space->topSize > g_params.trimThreshold) {
            // This may release the segment that holds c, so c must not be touched afterwards.
            ReleaseUnused(space);
        }
    } else {
        if (!(next->head & CINUSE)) {
            const std::size_t nextSize = SizeOf(next);
            UnlinkFree(space, next, nextSize);
            size += nextSize;
        }
        c->head = size | PINUSE;
        Chunk* after = At(c, size);
        after->prevFoot = size;
        // From here on the chunk behind reads its prevFoot as the size just stored, which lets it
        // merge backwards when it is freed.
        after->head &= ~PINUSE;
        InsertFree(space, c, size);
    }
    if (--space->releaseChecks <= 0) {
        ReleaseUnused(space);
    }
}

// Splits an in-use chunk to `size`, freeing the excess.
void ShrinkInUse(Space* space, Chunk* c, std::size_t size)
{
    const std::size_t total = SizeOf(c);
    if (total - size < kMinChunk) {
        return;
    }
    Chunk* rest = At(c, size);
    c->head = size | (c->head & PINUSE) | CINUSE;
    SetFooter(space, c, size);
    // The rest is dressed as a block in use so that FreeChunk can take it like any other and merge
    // it with what follows.
    rest->head = (total - size) | PINUSE | CINUSE;
    FreeChunk(space, rest);
}

void* AllocIn(Space* space, std::size_t request)
{
    if (request >= kMaxRequest) {
        return nullptr;
    }
    const std::size_t size = RequestToSize(request);
    // A big block takes a region of its own even where the space has room:
    // freed, it goes back to the system at once instead of leaving its pages
    // resident in the space (a pack read whole, a decoded picture).
    const bool direct = WantsDirect(space, size);
    if (direct) {
        if (void* block = DirectAlloc(space, size)) {
            return block;
        }
    }
    if (Chunk* c = TakeFit(space, size)) {
        return UseFree(space, c, size);
    }
    // Asks for kMinChunk beyond the block, as UseTop requires; otherwise the space grows.
    if (space->top && space->topSize >= size + kMinChunk) {
        return UseTop(space, size);
    }
    return SystemAlloc(space, size, direct);
}

void Register(Space* space)
{
    if (g_spaceCount >= kMaxSpaces) {
        Corrupt("too many spaces");
    }
    g_spaces[g_spaceCount++] = space;
}

void Unregister(Space* space)
{
    for (int i = 0; i < g_spaceCount; ++i) {
        if (g_spaces[i] == space) {
            // The last entry fills the gap, so the order of the registry carries no meaning.
            g_spaces[i] = g_spaces[--g_spaceCount];
            return;
        }
    }
}

// Lays out the header, one top chunk and the tail. The region must hold kHeaderSize, kTailSize and
// kMinChunk, which both callers ensure; a smaller one would make topSize wrap around.
Space* BuildSpace(char* base, std::size_t regionSize, std::size_t flags)
{
    Space* space = reinterpret_cast<Space*>(base);
    std::memset(space, 0, sizeof(Space));
    space->magic = g_params.magic;
    space->releaseChecks = kReleaseCheckRate;
    space->useDirect = true;
    space->segments = WriteTail(base, regionSize, nullptr, flags, false);
    Chunk* top = At(base, kHeaderSize);
    space->top = top;
    space->topSize = regionSize - kHeaderSize - kTailSize;
    top->prevFoot = 0;
    top->head = space->topSize | PINUSE;
    AddFootprint(space, regionSize);
    Register(space);
    return space;
}

// Cuts one chunk into separate blocks, each with its own head and footer, so each can be freed by
// itself. Without a caller's array the pointers go into one more block at the end: three elements
// of 40 take 64 bytes each, the array starts at 192 and takes 48, 240 in all. That array is a
// block to be freed too.
void** Carve(Space* space, std::size_t count, const std::size_t* sizes, std::size_t elementSize, void** blocks, bool zero)
{
    if (count == 0) {
        return blocks;
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t request = sizes ? sizes[i] : elementSize;
        if (request >= kMaxRequest) {
            return nullptr;
        }
        total += RequestToSize(request);
        if (total >= kMaxRequest) {
            return nullptr;
        }
    }
    const std::size_t elementsTotal = total;
    if (!blocks) {
        if (count >= kMaxRequest / sizeof(void*)) {
            return nullptr;
        }
        total += RequestToSize(count * sizeof(void*));
    }
    // The pieces share one chunk, so it must not be a direct region.
    const bool direct = space->useDirect;
    space->useDirect = false;
    // RequestToSize adds the overhead again, so subtracting it here yields a chunk of exactly the
    // total.
    void* block = AllocIn(space, total - kChunkOverhead);
    // Restored before the null test, so a failed allocation does not leave the space without
    // direct regions.
    space->useDirect = direct;
    if (!block) {
        return nullptr;
    }
    Chunk* c = ToChunk(block);
    const std::size_t chunkTotal = SizeOf(c);
    if (zero) {
        // Has to precede the loop, which writes the heads and footers of the pieces into this same
        // memory.
        std::memset(block, 0, chunkTotal - kChunkOverhead);
    }
    const std::size_t prevFlag = c->head & PINUSE;
    void** out = blocks ? blocks : static_cast<void**>(ToBlock(At(c, elementsTotal)));
    std::size_t remaining = chunkTotal;
    Chunk* piece = c;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t pieceSize = RequestToSize(sizes ? sizes[i] : elementSize);
        if (i + 1 == count && blocks) {
            pieceSize = remaining; // the last piece keeps the slack
        }
        // Only the first piece can have a free chunk before it, so it keeps the original flag; the
        // others follow a piece in use.
        piece->head = pieceSize | (piece == c ? prevFlag : PINUSE) | CINUSE;
        SetFooter(space, piece, pieceSize);
        out[i] = ToBlock(piece);
        remaining -= pieceSize;
        piece = At(piece, pieceSize);
    }
    if (!blocks) {
        // The array's block takes whatever is left, including slack from a chunk that was not
        // split exactly.
        piece->head = remaining | PINUSE | CINUSE;
        SetFooter(space, piece, remaining);
    }
    return out;
}

} // namespace

// Adds the header, tail and a minimal chunk to the capacity, so one request of the full capacity
// still fits the initial top. The locked argument has no effect: allocation takes no lock, and
// callers that share a space must serialise access themselves.
Space* Create(std::size_t capacity, int locked)
{
    (void)locked;
    EnsureParams();
    const std::size_t overhead = kHeaderSize + kTailSize + kMinChunk;
    if (capacity > kMaxRequest - overhead - g_params.granularity) {
        return nullptr;
    }
    const std::size_t regionSize = AlignUp(capacity + overhead, g_params.granularity);
    char* region = static_cast<char*>(VirtualAlloc(nullptr, regionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!region) {
        return nullptr;
    }
    return BuildSpace(region, regionSize, 0);
}

// Builds the space inside the caller's memory, which stays the caller's: it is marked SEG_EXTERN
// and is neither grown nor released. Unaligned bytes at either end are lost.
Space* CreateWithBase(void* base, std::size_t capacity, int locked)
{
    (void)locked;
    EnsureParams();
    if (!base) {
        return nullptr;
    }
    char* start = static_cast<char*>(base);
    char* aligned = reinterpret_cast<char*>(AlignUp(reinterpret_cast<std::uintptr_t>(start), kAlign));
    const std::size_t lost = static_cast<std::size_t>(aligned - start);
    // Keeps the subtraction below from wrapping around when alignment uses up the whole buffer.
    if (capacity < lost) {
        return nullptr;
    }
    const std::size_t usable = (capacity - lost) & ~kAlignMask;
    if (usable < kHeaderSize + kTailSize + kMinChunk) {
        return nullptr;
    }
    return BuildSpace(aligned, usable, SEG_EXTERN);
}

// Returns the bytes of the released segments. Direct blocks are on no list and must be freed
// beforehand; once the space is unregistered, Free aborts on them.
std::size_t Destroy(Space* space)
{
    if (!space) {
        return 0;
    }
    Unregister(space);
    std::size_t released = 0;
    Segment* seg = space->segments;
    // Cleared before the loop, because the first segment released is the one that holds the space.
    space->magic = 0;
    while (seg) {
        Segment* next = seg->next;
        if (!(seg->flags & SEG_EXTERN)) {
            char* base = seg->base;
            const std::size_t size = seg->size;
            released += size;
            VirtualFree(base, size, MEM_RELEASE);
        }
        seg = next;
    }
    return released;
}

void* Malloc(Space* space, std::size_t size)
{
    return AllocIn(space, size);
}

void* Calloc(Space* space, std::size_t count, std::size_t size)
{
    // Dividing avoids the overflow that count * size could produce.
    if (size != 0 && count > kMaxRequest / size) {
        return nullptr;
    }
    void* block = AllocIn(space, count * size);
    if (block) {
        std::memset(block, 0, UsableSize(block));
    }
    return block;
}

// Allocates too much, moves the chunk forward to an aligned address and gives back both ends. An
// alignment that is not a power of two is rounded up, so 48 becomes 64.
void* Memalign(Space* space, std::size_t alignment, std::size_t size)
{
    if (alignment <= kAlign) {
        return AllocIn(space, size);
    }
    if (alignment < kMinChunk) {
        alignment = kMinChunk;
    }
    if (!IsPowerOfTwo(alignment)) {
        std::size_t power = kMinChunk;
        while (power < alignment) {
            power <<= 1;
        }
        alignment = power;
    }
    if (size >= kMaxRequest - alignment - kMinChunk) {
        return nullptr;
    }
    const std::size_t wanted = RequestToSize(size);
    void* block = AllocIn(space, wanted + alignment + kMinChunk - kChunkOverhead);
    if (!block) {
        return nullptr;
    }
    Chunk* c = ToChunk(block);
    if ((reinterpret_cast<std::uintptr_t>(block) & (alignment - 1)) != 0) {
        char* aligned = reinterpret_cast<char*>(AlignUp(reinterpret_cast<std::uintptr_t>(block), alignment)) - kChunkOverhead;
        // The lead becomes a free chunk and needs at least 32 bytes. With alignment 64 and a chunk
        // at 0x1020, the first candidate is 0x1030, a lead of only 16, so the chunk moves to
        // 0x1070 and the block to 0x1080.
        if (aligned - reinterpret_cast<char*>(c) < static_cast<std::ptrdiff_t>(kMinChunk)) {
            aligned += alignment;
        }
        Chunk* moved = reinterpret_cast<Chunk*>(aligned);
        const std::size_t lead = static_cast<std::size_t>(aligned - reinterpret_cast<char*>(c));
        const std::size_t rest = SizeOf(c) - lead;
        if (c->head & DIRECT) {
            // A direct region cannot be freed in part. The growing offset lets ReleaseDirect find
            // its start; the end and its footer stay where they are.
            moved->prevFoot = c->prevFoot + lead;
            moved->head = rest | CINUSE | DIRECT;
        } else {
            // PINUSE holds only until FreeChunk releases the lead, which clears it and stores the
            // lead's size in this chunk's prevFoot.
            moved->head = rest | PINUSE | CINUSE;
            c->head = lead | (c->head & PINUSE) | CINUSE;
            SetFooter(space, c, lead);
            FreeChunk(space, c);
        }
        c = moved;
    }
    if (!(c->head & DIRECT)) {
        ShrinkInUse(space, c, wanted);
    }
    return ToBlock(c);
}

// Tries to stay in place before copying: it keeps or shrinks the block, then grows into the top or
// a free neighbour. The space argument matters only for a null block. Size 0 shrinks to a minimal
// chunk and does not free. On failure the old block remains valid.
void* Realloc(Space* space, void* block, std::size_t size)
{
    if (!block) {
        return AllocIn(space, size);
    }
    if (size >= kMaxRequest) {
        return nullptr;
    }
    Chunk* c = ToChunk(block);
    Space* owner = OwnerOf(c);
    const std::size_t wanted = RequestToSize(size);
    const std::size_t have = SizeOf(c);
    if (c->head & DIRECT) {
        if (have >= wanted) {
            return block;
        }
    } else if (have >= wanted) {
        ShrinkInUse(owner, c, wanted);
        return block;
    } else {
        Chunk* next = At(c, have);
        // The top must keep kMinChunk. With 128 in hand, 256 wanted and a top of 1024, the top
        // moves up by 128 and keeps 896.
        if (next == owner->top && have + owner->topSize >= wanted + kMinChunk) {
            const std::size_t topSize = have + owner->topSize - wanted;
            c->head = wanted | (c->head & PINUSE) | CINUSE;
            owner->top = At(c, wanted);
            owner->topSize = topSize;
            owner->top->head = topSize | PINUSE;
            SetFooter(owner, c, wanted);
            return block;
        }
        // A fence is marked in use, so growth cannot run past the segment's end.
        if (next != owner->top && !(next->head & CINUSE) && have + SizeOf(next) >= wanted) {
            const std::size_t total = have + SizeOf(next);
            UnlinkFree(owner, next, SizeOf(next));
            c->head = total | (c->head & PINUSE) | CINUSE;
            At(c, total)->head |= PINUSE;
            SetFooter(owner, c, total);
            ShrinkInUse(owner, c, wanted);
            return block;
        }
    }
    // Reached only when wanted exceeds the present size, so the copy of all old usable bytes below
    // fits the new block.
    void* moved = AllocIn(owner, size);
    if (!moved) {
        return nullptr;
    }
    std::memcpy(moved, block, have - kChunkOverhead);
    Free(owner, block);
    return moved;
}

// The owner comes from the block's footer, so a block can be freed through any space argument.
// Null is ignored; a block that fails the checks aborts the program.
void Free(Space* space, void* block)
{
    (void)space;
    if (!block) {
        return;
    }
    Chunk* c = ToChunk(block);
    Space* owner = OwnerOf(c);
    if (c->head & DIRECT) {
        ReleaseDirect(owner, c);
        return;
    }
    FreeChunk(owner, c);
}

void** IndependentCalloc(Space* space, std::size_t count, std::size_t elementSize, void** blocks)
{
    return Carve(space, count, nullptr, elementSize, blocks, true);
}

void** IndependentComalloc(Space* space, std::size_t count, const std::size_t* sizes, void** blocks)
{
    return Carve(space, count, sizes, 0, blocks, false);
}

// May exceed the request, since rounding and unsplit slack count: a request of 100 gives at least
// 112. Null or a chunk not in use gives 0.
std::size_t UsableSize(const void* block)
{
    if (!block) {
        return 0;
    }
    const Chunk* c = ToChunk(block);
    return (c->head & CINUSE) ? SizeOf(c) - kChunkOverhead : 0;
}

// Releases wholly free segments but does not shorten a partly used one, and ignores pad. Returns 1
// when something was released.
int Trim(Space* space, std::size_t pad)
{
    (void)pad;
    return ReleaseUnused(space) ? 1 : 0;
}

std::size_t Footprint(Space* space)
{
    return space->footprint;
}

std::size_t MaxFootprint(Space* space)
{
    return space->maxFootprint;
}

// The bins and the top count as free; everything else in the footprint counts as used, including
// the header, tails, chunk heads and direct regions. What the footprint has beyond the segments is
// the direct regions.
Usage GetUsage(Space* space)
{
    Usage usage{};
    std::size_t segmentBytes = 0;
    for (Segment* seg = space->segments; seg; seg = seg->next) {
        segmentBytes += seg->size;
    }
    const std::size_t freeBytes = space->freeBytes + space->topSize;
    usage.arena = segmentBytes;
    usage.ordblks = space->freeChunks + (space->top ? 1 : 0);
    usage.hblkhd = space->footprint - segmentBytes;
    usage.usmblks = space->maxFootprint;
    usage.uordblks = space->footprint - freeBytes;
    usage.fordblks = freeBytes;
    usage.keepcost = space->topSize;
    return usage;
}

void PrintStats(Space* space)
{
    const Usage usage = GetUsage(space);
    std::fprintf(stderr, "max system bytes = %10lu\n", static_cast<unsigned long>(usage.usmblks));
    std::fprintf(stderr, "system bytes     = %10lu\n", static_cast<unsigned long>(space->footprint));
    std::fprintf(stderr, "in use bytes     = %10lu\n", static_cast<unsigned long>(usage.uordblks));
}

// A nonzero enable turns direct regions off for this space, so large blocks stay in its segments.
// The result is the previous setting in the same sense, fit to be passed back.
int TrackLargeChunks(Space* space, int enable)
{
    const int previous = space->useDirect ? 0 : 1;
    space->useDirect = enable == 0;
    return previous;
}

// Returns 1 when the value was taken. A negative threshold converts to a huge size, so -1 in
// effect disables that limit; the granularity must be a power of two no smaller than a page.
int SetParam(int param, int value)
{
    EnsureParams();
    const std::size_t v = static_cast<std::size_t>(value);
    switch (param) {
    case PARAM_TRIM_THRESHOLD:
        g_params.trimThreshold = v;
        return 1;
    case PARAM_GRANULARITY:
        if (value <= 0 || !IsPowerOfTwo(v) || v < g_params.pageSize) {
            return 0;
        }
        g_params.granularity = v;
        return 1;
    case PARAM_DIRECT_THRESHOLD:
        g_params.directThreshold = v;
        return 1;
    default:
        return 0;
    }
}

// A buffer for CreateWithBase needs at least kMinChunk beyond this, plus whatever aligning its
// start costs.
std::size_t SpaceOverhead()
{
    return kHeaderSize + kTailSize;
}

std::size_t Granularity()
{
    // The parameters may be asked for before the first space exists.
    EnsureParams();
    return g_params.granularity;
}

std::size_t DirectThreshold()
{
    EnsureParams();
    return g_params.directThreshold;
}

} // namespace Orb::Memory::Heap
