// Memory for big pictures, private to the stand-in layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace os {

// Sizes `bytes` to `size` zeros. A big block is asked for in huge pages
// where the system allows: touching a big picture's memory page by page
// otherwise costs more than decoding and filtering it.
void SizeBigBuffer(std::vector<std::uint8_t>* bytes, std::size_t size);

} // namespace os
