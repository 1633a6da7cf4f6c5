#include "Core/OrbMemory.h"

#include "Core/OrbHeap.h"
#include "Debug/GUI/OrbGUIWindow.h"
#include "Debug/OrbDebugFont.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbPad.h"
#include "Thread/OrbThread.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>

namespace Orb::Memory {

namespace {

constexpr u32 kMiB = 1024u * 1024u;
// Blocks of the system allocator from this size up are mapped on their own.
constexpr int kMmapThreshold = 128 * 1024;
// Free space at the top of its heap that the system allocator keeps. The
// driver's per-frame working memory swells and shrinks by a few megabytes
// every frame; handing that back each time cost a third of the main thread
// in page faults and cross-thread TLB flushes.
constexpr int kTrimThreshold = 16 * 1024 * 1024;

struct AreaSpec {
    AREA_TYPE type;
    const char* name;
    u32 capacity;
};

// Creation order; the debug area comes first so the others can report.
constexpr AreaSpec kAreaOrder[] = {
    {AREA_TYPE_DBG, "AREA_TYPE_DBG", 2 * kMiB},
    {AREA_TYPE_DEF, "AREA_TYPE_DEF", 2 * kMiB},
    {AREA_TYPE_STL, "AREA_TYPE_STL", 18 * kMiB},
    {AREA_TYPE_SYS, "AREA_TYPE_SYS", 18 * kMiB},
    {AREA_TYPE_APP, "AREA_TYPE_APP", 2 * kMiB},
};

// Both locks outlive every static object: they are never destroyed.
constinit Thread::PersistentLock s_allocLock;
constinit Thread::PersistentLock s_trackLock;
constinit std::once_flag s_initOnce;
std::atomic<bool> s_bInit{false};
// Shared libraries may free after our exit handler; those frees are no-ops.
std::atomic<bool> s_bFinalized{false};
MemoryArea s_areas[AREA_TYPE_MAX];

using TrackingMap = stl::sys::map<void*, AllocRecord, std::less<void*>, AREA_TYPE_DBG>;
using TagStack = stl::sys::deque<stl::sys::string, AREA_TYPE_DBG>;

// Built on first tracked use, so their exit-time destructors run before
// Finalize and free into a live debug area.
TrackingMap& Tracking()
{
    static TrackingMap map;
    return map;
}

TagStack& Tags()
{
    static TagStack tags;
    return tags;
}

u32 s_serial = 0;
DebugGUI::Window* s_pMemoryView = nullptr;
// Lets Free skip the tracking lock while nothing is tracked.
std::atomic<std::size_t> s_trackedCount{0};

void FinalizeAtExit()
{
    Allocater::Finalize();
}

void EnsureReady()
{
    if (!s_bInit.load(std::memory_order_acquire)) {
        Allocater::Initialize();
    }
}

void* SystemAlloc(std::size_t size, std::size_t alignment)
{
    void* p = nullptr;
    if (posix_memalign(&p, alignment < 16 ? 16 : alignment, size ? size : 1) != 0) {
        return nullptr;
    }
    return p;
}

void* HeapAlloc(u32 size, u32 alignment, AREA_TYPE area)
{
#if ORB_SYSTEM_HEAPS
    (void)area;
    EnsureReady();
    return SystemAlloc(size, alignment);
#else
    EnsureReady();
    // The flag is read under the lock Finalize holds while it clears the
    // areas, so an allocation racing the exit never finds them gone.
    Thread::ScopedLock lock(s_allocLock.Get());
    if (s_bFinalized.load(std::memory_order_acquire)) {
        // Past our exit handler: the block is never given back.
        return SystemAlloc(size, alignment);
    }
    Heap::Space* space = s_areas[area].space;
    return space ? Heap::Memalign(space, alignment, size) : nullptr;
#endif
}

void ReportFailure(void* p, const char* expression, u64 size)
{
    if (!p) {
        // The lock is recursive, so the report may allocate.
        Thread::ScopedLock lock(s_allocLock.Get());
        AssertMsg(expression, __FILE__, __LINE__, __PRETTY_FUNCTION__, "メモリ領域の確保に失敗[%llu byte]",
                  static_cast<unsigned long long>(size));
    }
}

// Set while this thread works on the tracking map. The map's own nodes and
// strings are freed through Free, and looking them up then would re-enter
// the map in the middle of its own change (an erase half done reads as
// empty and clears every record); they are never tracked, so they are
// skipped.
thread_local bool t_trackingBusy = false;

class TrackingScope {
public:
    TrackingScope()
        : mLock(s_trackLock.Get())
        , mOuter(t_trackingBusy)
    {
        t_trackingBusy = true;
    }
    ~TrackingScope() { t_trackingBusy = mOuter; }
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;

private:
    Thread::ScopedLock mLock;
    bool mOuter;
};

void EraseTracked(void* p)
{
    if (s_trackedCount.load(std::memory_order_acquire) == 0 || t_trackingBusy) {
        return;
    }
    TrackingScope scope;
    TrackingMap& map = Tracking();
    map.erase(p);
    s_trackedCount.store(map.size(), std::memory_order_release);
}

// A tracked block that moved, even through an untracked Realloc, keeps its
// record under its new address: the leak report never reads freed memory.
void MoveTracked(void* from, void* to, u32 size)
{
    if (!from || !to || s_trackedCount.load(std::memory_order_acquire) == 0) {
        return;
    }
    TrackingScope scope;
    TrackingMap& map = Tracking();
    const auto found = map.find(from);
    if (found == map.end()) {
        return;
    }
    AllocRecord record = std::move(found->second);
    map.erase(found);
    record.address = to;
    record.size = size;
    map[to] = std::move(record);
    s_trackedCount.store(map.size(), std::memory_order_release);
}

void Record(void* p, u32 size, AREA_TYPE area, const char* file, u32 line)
{
    TrackingScope scope;
    AllocRecord record;
    record.address = p;
    record.size = size;
    char location[1024];
    std::snprintf(location, sizeof(location), "%s(%u)", file ? file : "", line);
    record.location = location;
    record.area = area;
    record.serial = s_serial;
    TagStack& tags = Tags();
    if (!tags.empty()) {
        record.tag = tags.front();
    }
    TrackingMap& map = Tracking();
    map[p] = std::move(record);
    ++s_serial;
    s_trackedCount.store(map.size(), std::memory_order_release);
}

// Brings the areas up before every ordinary static object of the program, so
// the exit handler that destroys them is registered before any of their
// destructors and runs after all of them, even for objects that only start
// allocating later on.
struct EarlyInitialize {
    EarlyInitialize() { Allocater::Initialize(); }
};
__attribute__((init_priority(101))) EarlyInitialize s_earlyInitialize;

} // namespace

void Allocater::Initialize()
{
    std::call_once(s_initOnce, [] {
        // The system allocator serves the graphics driver and the libraries.
        // Left to itself it raises both thresholds after the first big block
        // is freed, and from then on keeps every freed picture-sized block
        // (decoded images, the driver's textures and vertex copies) resident
        // in its heaps: fixed thresholds give big blocks back when freed.
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        s_allocLock.Get();
        s_trackLock.Get();
        for (const AreaSpec& spec : kAreaOrder) {
            s_areas[spec.type].CreateMspace(spec.name, spec.capacity);
        }
        s_bInit.store(true, std::memory_order_release);
        // Registered before any static object that allocates is complete, so
        // it runs after their destructors.
        std::atexit(FinalizeAtExit);
    });
}

void Allocater::Finalize()
{
    Thread::ScopedLock lock(s_allocLock.Get());
    if (!s_bInit.load()) {
        return;
    }
#if !ORB_SYSTEM_HEAPS
    // The spaces are retired, not unmapped: shared libraries build static
    // objects through the global new before our first initialiser runs, and
    // their destructors, run after this handler, still read them. The
    // process's end returns the memory.
    s_bFinalized.store(true, std::memory_order_release);
#endif
    s_bInit.store(false, std::memory_order_release);
}

void Allocater::ReturnFreeSystemMemory()
{
    // The trim threshold only gives back free space at the top of a heap:
    // a scene's freed pictures and the driver's working memory leave holes
    // below blocks that stay, and the next scene placed above them grew the
    // resident size by the holes it did not reuse.
    malloc_trim(0);
}

bool Allocater::IsInitialized()
{
    return s_bInit.load(std::memory_order_acquire);
}

const MemoryArea* Allocater::GetArea(AREA_TYPE area)
{
    EnsureReady();
    return area < AREA_TYPE_MAX ? &s_areas[area] : nullptr;
}

void* Allocater::Malloc(u32 size, AREA_TYPE area)
{
    void* p = HeapAlloc(size, 16, area);
    ReportFailure(p, "p", size);
    return p;
}

void* Allocater::MallocAligned(u32 size, u32 alignment, AREA_TYPE area)
{
    void* p = HeapAlloc(size, alignment, area);
    ReportFailure(p, "p", size);
    return p;
}

void* Allocater::Realloc(void* p, u32 size, AREA_TYPE area)
{
    // The old address names the tracking record only; the block itself is
    // never touched after it moved.
    const std::uintptr_t oldAddress = reinterpret_cast<std::uintptr_t>(p);
    void* result = nullptr;
#if ORB_SYSTEM_HEAPS
    (void)area;
    result = std::realloc(p, size ? size : 1);
#else
    if (!p) {
        return Malloc(size, area);
    }
    {
        EnsureReady();
        Thread::ScopedLock lock(s_allocLock.Get());
        if (s_bFinalized.load(std::memory_order_acquire)) {
            // The old block's heap is gone; its contents cannot be carried over.
            result = SystemAlloc(size, 16);
        } else {
            Heap::Space* space = s_areas[area].space;
            result = space ? Heap::Realloc(space, p, size) : nullptr;
        }
    }
#endif
    ReportFailure(result, "pNew", size);
    MoveTracked(reinterpret_cast<void*>(oldAddress), result, size);
    return result;
}

void Allocater::Free(void* p, AREA_TYPE area)
{
    if (!p) {
        return;
    }
    EraseTracked(p);
#if ORB_SYSTEM_HEAPS
    (void)area;
    std::free(p);
#else
    Thread::ScopedLock lock(s_allocLock.Get());
    if (s_bFinalized.load(std::memory_order_acquire) || !s_bInit.load(std::memory_order_acquire)) {
        return;
    }
    Heap::Free(s_areas[area].space, p);
#endif
}

void* Allocater::MallocTracked(u32 size, AREA_TYPE area, const char* file, u32 line)
{
    void* p = Malloc(size, area);
    if (!p) {
        return nullptr;
    }
    std::memset(p, 0xCD, size);
    Record(p, size, area, file, line);
    return p;
}

void* Allocater::ReallocTracked(void* p, u32 size, AREA_TYPE area, const char* file, u32 line)
{
    void* moved = Realloc(p, size, area);
    if (!moved) {
        return nullptr;
    }
    Record(moved, size, area, file, line);
    return moved;
}

void Allocater::PushTag(const char* tag)
{
    TrackingScope scope;
    Tags().emplace_front(tag ? tag : "");
}

void Allocater::ReportLeaks(const char* tag)
{
    if (s_trackedCount.load(std::memory_order_acquire) == 0) {
        return;
    }
    TrackingScope scope;
    const stl::sys::string wanted(tag ? tag : "");
    stl::sys::vector<const AllocRecord*, AREA_TYPE_DBG> leaks;
    for (const auto& entry : Tracking()) {
        if (entry.second.tag == wanted) {
            leaks.push_back(&entry.second);
        }
    }
    if (!leaks.empty()) {
        Logger::Print("--------------------------\n");
        Logger::Warning("メモリリークしてまっせ。[%s]", wanted.c_str());
        Logger::BreakPoint(__FILE__, __LINE__);
        int listed = 0;
        for (const AllocRecord* record : leaks) {
            if (listed == 11) {
                Logger::Print("リークし過ぎなのでとりあえず終わる");
                break;
            }
            Logger::Print("%s : {%d} [area:%d adress:0x%016llx size:%s]\n", record->location.c_str(),
                          static_cast<int>(record->serial), static_cast<int>(record->area),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(record->address)),
                          FormatByteSize(record->size).c_str());
            record->Dump(64);
            ++listed;
        }
        Logger::Print("--------------------------\n");
    }
    TagStack& tags = Tags();
    if (!tags.empty()) {
        tags.pop_front();
    }
}

void Allocater::SetMemoryViewWindow(DebugGUI::Window* window)
{
    s_pMemoryView = window;
}

DebugGUI::Window* Allocater::GetMemoryViewWindow()
{
    return s_pMemoryView;
}

void Allocater::DrawMemoryView()
{
    DebugGUI::Window* view = s_pMemoryView;
    if (!view) {
        return;
    }
    if (view->IsVisible()) {
        view->SetTextPosition(5, 0);
        const u32 colour = view->IsActive() ? 0xFFFFFFFF : 0x50FFFFFF;
        if (view->GetWindowMode() != DebugGUI::Window::WINDOW_MODE_MINIMIZE) {
            for (const MemoryArea& area : s_areas) {
                DebugFont::PrintColor(colour, "%s\n", area.GetUsageText().c_str());
            }
        }
        view->RestoreTextPosition();
    }
    Pad* pad = Pad::mpInstance;
    if (!pad || !(pad->GetState(-1)->buttons.trig & 0x10) || s_trackedCount.load(std::memory_order_acquire) == 0) {
        return;
    }
    TrackingScope scope;
    for (const auto& entry : Tracking()) {
        const AllocRecord& record = entry.second;
        // The whole address, in decimal.
        Logger::Print("[area:%d adress:%llu size:%d]\n%s\n", static_cast<int>(record.area),
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(record.address)),
                      static_cast<int>(record.size), record.location.c_str());
        record.Dump(64);
    }
}

stl::sys::string FormatByteSize(u32 bytes)
{
    static const char* const kUnits[] = {"", "K", "M", "G", "T", "P", "E", "Z", "Y"};
    float value = static_cast<float>(bytes);
    int unit = 0;
    while (value >= 1024.0f && unit < 8) {
        value *= 1.0f / 1024.0f;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.1f%sByte", static_cast<double>(value), kUnits[unit]);
    return stl::sys::string(text);
}

bool MemoryArea::CreateMspace(const char* areaName, u32 initialCapacity)
{
    std::snprintf(name, sizeof(name), "%s", areaName ? areaName : "");
    capacity = initialCapacity;
#if ORB_SYSTEM_HEAPS
    space = nullptr;
    return true;
#else
    space = Heap::Create(initialCapacity, 0);
    if (!space) {
        AssertMsg("msp", __FILE__, __LINE__, __PRETTY_FUNCTION__, "メモリスペースの作成に失敗しました。[%s]", name);
        return false;
    }
    return true;
#endif
}

stl::sys::string MemoryArea::GetUsageText() const
{
    std::size_t freeBytes = 0;
    std::size_t usedBytes = 0;
    // The area grows past the capacity it was made with: its size is what it
    // holds from the system now, the free and used bytes of which add up to it.
    std::size_t sizeBytes = capacity;
#if !ORB_SYSTEM_HEAPS
    if (space) {
        Thread::ScopedLock lock(s_allocLock.Get());
        const Heap::Usage usage = Heap::GetUsage(space);
        freeBytes = usage.fordblks;
        usedBytes = usage.uordblks;
        sizeBytes = freeBytes + usedBytes;
    }
#endif
    char text[256];
    std::snprintf(text, sizeof(text), "%12s size %s / free %s / use %s", name,
                  FormatByteSize(static_cast<u32>(sizeBytes)).c_str(),
                  FormatByteSize(static_cast<u32>(freeBytes)).c_str(), FormatByteSize(static_cast<u32>(usedBytes)).c_str());
    return stl::sys::string(text);
}

void AllocRecord::Dump(u32 limit) const
{
    const u32 count = size < limit ? size : limit;
    const unsigned char* bytes = static_cast<const unsigned char*>(address);
    Logger::Print("dump<\n");
    stl::sys::string shown(count, ' ');
    for (u32 i = 0; i < count; ++i) {
        shown[i] = bytes[i] ? static_cast<char>(bytes[i]) : ' ';
    }
    Logger::Print("[%s]\n", shown.c_str());
    stl::sys::string hex;
    for (u32 i = 1; i <= count; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i - 1]);
        hex += pair;
        hex += (i % 16 == 0) ? '\n' : ' ';
    }
    Logger::Print("%s\n", hex.c_str());
    Logger::Print("\n>\n");
}

} // namespace Orb::Memory

// ---- global new and delete ------------------------------------------------------

namespace {

using Orb::Memory::AREA_TYPE_DEF;
using Orb::Memory::Allocater;

void* NewBlock(std::size_t size, std::size_t alignment)
{
    if (size > 0xFFFFFFFFu) {
        Orb::AssertMsg("p", __FILE__, __LINE__, __PRETTY_FUNCTION__, "メモリ領域の確保に失敗[%llu byte]",
                       static_cast<unsigned long long>(size));
        return nullptr;
    }
    if (alignment <= 16) {
        return Allocater::Malloc(static_cast<u32>(size), AREA_TYPE_DEF);
    }
    return Allocater::MallocAligned(static_cast<u32>(size), static_cast<u32>(alignment), AREA_TYPE_DEF);
}

void* NewOrThrow(std::size_t size, std::size_t alignment)
{
    void* p = NewBlock(size, alignment);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void* operator new(std::size_t size)
{
    return NewOrThrow(size, 16);
}
void* operator new[](std::size_t size)
{
    return NewOrThrow(size, 16);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return NewOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return NewOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete[](void* p) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete(void* p, std::size_t) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Allocater::Free(p, AREA_TYPE_DEF);
}
