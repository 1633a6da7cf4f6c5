#include "Core/OrbMemory.h"

#include <cstdio>
#include <map>
#include <string>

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
    if (g_registry.names.size() != 100 || !g_registry.block || SecondCount() != 500) {
        std::fprintf(stderr, "static objects incomplete\n");
        return 1;
    }
    return 0;
}
