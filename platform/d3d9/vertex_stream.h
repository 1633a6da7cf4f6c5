// The buffer object that carries vertices and indices from the caller's
// memory to OpenGL.
#pragma once

#include "gl_api.h"

#include <cstddef>
#include <cstdint>

namespace lvd3d {

class Device;

// Each draw's data is appended after the last one's; when the buffer is
// full its storage is orphaned (the driver keeps the old one for the draws
// still reading it) and writing starts again at the front. So no draw
// waits for another, and the driver copies nothing more per draw.
class StreamRing {
public:
    // Device thread: `bytes` mapped for writing, with the ring bound as
    // GL_ARRAY_BUFFER; null when the ring cannot take them (the caller
    // draws from memory then).
    std::uint8_t* Map(Device& device, std::size_t bytes);
    // Ends the mapping; false when the driver lost what was written.
    bool Unmap();
    // The byte offset of the last mapping in the buffer.
    std::size_t Offset() const { return mOffset; }
    GLuint Name() const { return mName; }
    // Device thread, context current.
    void Delete(Device& device);

private:
    GLuint mName = 0;
    std::size_t mCapacity = 0;
    std::size_t mHead = 0;
    std::size_t mOffset = 0;
};

// Offsets in a buffer object are passed where OpenGL takes pointers.
inline const std::uint8_t* BufferOffset(std::size_t offset)
{
    return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(offset));
}

} // namespace lvd3d
