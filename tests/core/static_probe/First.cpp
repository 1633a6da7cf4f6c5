#include "Core/OrbMemory.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Built before anything allocates and filled only in main: its destructor
// must still run while the areas that hold its elements exist.
std::vector<std::string> g_late;

struct Registry {
    Registry()
    {
        for (int i = 0; i < 100; ++i) {
            names[i] = std::string(40, static_cast<char>('a' + i % 26));
        }
        block = Orb::Memory::Allocater::Malloc(1000, Orb::Memory::AREA_TYPE_SYS);
    }
    ~Registry() { Orb::Memory::Allocater::Free(block, Orb::Memory::AREA_TYPE_SYS); }
    std::map<int, std::string> names;
    void* block;
};

Registry g_registry;
extern std::size_t SecondCount();

int main()
{
    if (!Orb::Memory::Allocater::IsInitialized()) {
        std::fprintf(stderr, "allocator not ready at main\n");
        return 1;
    }
    for (int i = 0; i < 50; ++i) {
        g_late.push_back(std::string(100, 'z'));
    }
    if (g_registry.names.size() != 100 || !g_registry.block || SecondCount() != 500) {
        std::fprintf(stderr, "static objects incomplete\n");
        return 1;
    }
    return 0;
}
