// The engine's allocator: five memory areas, each an independent heap.
// Global new and delete use AREA_TYPE_DEF; standard containers use
// stl::sys::SystemAllocator, which names its area.
#pragma once

#include "Core/OrbTypes.h"

#include <cstddef>
#include <deque>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace Orb::DebugGUI {
class Window;
}

namespace Orb::Memory {

namespace Heap {
struct Space;
}
struct MemoryArea;

enum AREA_TYPE : u32 {
    AREA_TYPE_DEF = 0,
    AREA_TYPE_DBG = 1,
    AREA_TYPE_STL = 2,
    AREA_TYPE_SYS = 3,
    AREA_TYPE_APP = 4,
    AREA_TYPE_MAX = 5,
};

} // namespace Orb::Memory

namespace Orb::Memory {

class Allocater {
public:
    // Creates the locks and the areas once; later calls change nothing.
    // The first allocation calls it, so static objects may allocate.
    static void Initialize();
    // Destroys the areas; later frees are no-ops. Runs at exit.
    static void Finalize();

    // A block of at least `size` bytes aligned to 16.
    static void* Malloc(u32 size, AREA_TYPE area);
    // Resizes in the block's own area; null `p` allocates.
    static void* Realloc(void* p, u32 size, AREA_TYPE area);
    // The block returns to the area that holds it, whatever `area` says.
    static void Free(void* p, AREA_TYPE area);
    // Alignments above 16 (aligned new).
    static void* MallocAligned(u32 size, u32 alignment, AREA_TYPE area);

    static void* MallocTracked(u32 size, AREA_TYPE area, const char* file, u32 line);
    static void* ReallocTracked(void* p, u32 size, AREA_TYPE area, const char* file, u32 line);
    static void PushTag(const char* tag);
    // Lists the tracked blocks of `tag` (null: the empty tag), then pops the
    // current tag.
    static void ReportLeaks(const char* tag);

    static bool IsInitialized();
    static const MemoryArea* GetArea(AREA_TYPE area);
    // Hands the system allocator's wholly free pages back to the system,
    // those between used blocks too; for the end of a scene (a stage, the
    // title), when a scene's pictures and the driver's copies of them go.
    static void ReturnFreeSystemMemory();

    // The debug window the memory view draws into (null: none); a window
    // that is destroyed stops being it.
    static void SetMemoryViewWindow(DebugGUI::Window* window);
    static DebugGUI::Window* GetMemoryViewWindow();
    // Once per frame: each area's usage line in the window while it is
    // shown and not minimised; while the engine pad's button 4 goes down,
    // every tracked block to the log. Main thread only.
    static void DrawMemoryView();
    // True when the areas are plain system allocations (sanitizer builds).
    static constexpr bool UsesSystemHeaps()
    {
#if ORB_SYSTEM_HEAPS
        return true;
#else
        return false;
#endif
    }
};

} // namespace Orb::Memory

namespace stl::sys {

template <class T, Orb::Memory::AREA_TYPE Area = Orb::Memory::AREA_TYPE_STL>
class SystemAllocator {
public:
    using value_type = T;
    template <class U>
    struct rebind {
        using other = SystemAllocator<U, Area>;
    };

    SystemAllocator() noexcept = default;
    template <class U>
    SystemAllocator(const SystemAllocator<U, Area>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<u32>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* p = Orb::Memory::Allocater::Malloc(static_cast<u32>(count * sizeof(T)), Area);
        if (!p) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { Orb::Memory::Allocater::Free(p, Area); }

    template <class U>
    bool operator==(const SystemAllocator<U, Area>&) const noexcept
    {
        return true;
    }
};

template <class T, Orb::Memory::AREA_TYPE Area = Orb::Memory::AREA_TYPE_STL>
using vector = std::vector<T, SystemAllocator<T, Area>>;
template <class T, Orb::Memory::AREA_TYPE Area = Orb::Memory::AREA_TYPE_STL>
using deque = std::deque<T, SystemAllocator<T, Area>>;
template <class K, class V, class Less = std::less<K>, Orb::Memory::AREA_TYPE Area = Orb::Memory::AREA_TYPE_STL>
using map = std::map<K, V, Less, SystemAllocator<std::pair<const K, V>, Area>>;
// The engine's own texts live in the debug area.
using string = std::basic_string<char, std::char_traits<char>, SystemAllocator<char, Orb::Memory::AREA_TYPE_DBG>>;

} // namespace stl::sys

namespace Orb::Memory {

// "1.5KByte", "512.0Byte", "2.0MByte".
stl::sys::string FormatByteSize(u32 bytes);

struct MemoryArea {
    char name[64];
    Heap::Space* space;
    u32 capacity;

    bool CreateMspace(const char* areaName, u32 initialCapacity);
    stl::sys::string GetUsageText() const;
};

struct AllocRecord {
    void* address;
    u32 size;
    stl::sys::string location;
    u32 area;
    u32 serial;
    stl::sys::string tag;

    // Prints up to `limit` bytes of the block as characters and hex.
    void Dump(u32 limit) const;
};

} // namespace Orb::Memory
