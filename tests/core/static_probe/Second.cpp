/*
 * Fills two vectors of a global object during static initialization and reports the count, 500,
 * for main to check.
 */
#include "Core/OrbMemory.h"

#include <memory>
#include <vector>

struct Pool {
    Pool()
    {
        for (int i = 0; i < 500; ++i) {
            items.push_back(std::make_unique<int>(i));
        }
        numbers.resize(5000);
    }
    std::vector<std::unique_ptr<int>> items;
    stl::sys::vector<int> numbers;
};

Pool g_pool;

std::size_t SecondCount()
{
    return g_pool.items.size();
}
