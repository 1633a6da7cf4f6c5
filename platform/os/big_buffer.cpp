#include "big_buffer.h"

#include <sys/mman.h>

namespace os {

void SizeBigBuffer(std::vector<std::uint8_t>* bytes, std::size_t size)
{
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (size >= 2 * kHuge && bytes->capacity() < size) {
        std::vector<std::uint8_t>().swap(*bytes);
        bytes->reserve(size);
        // Only whole huge pages inside the block; it is advice, so a
        // refusal changes nothing.
        const auto begin = reinterpret_cast<std::uintptr_t>(bytes->data());
        const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t last = (begin + size) & ~(kHuge - 1);
        if (last > first) {
            madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
    bytes->assign(size, 0);
}

} // namespace os
