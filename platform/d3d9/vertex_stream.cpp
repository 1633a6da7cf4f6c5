// The stream ring, and the buffer bindings the device keeps track of.
#include "vertex_stream.h"

#include "device.h"
#include "../window/window_internal.h"

#include <algorithm>

namespace lvd3d {

namespace {

// A few frames of the title's screen-space layers (the memory counts); a
// draw larger than the ring grows it, up to the cap (beyond that it draws
// from memory).
constexpr std::size_t kRingBytes = 512u << 10;
constexpr std::size_t kMaxRingBytes = 256u << 20;

} // namespace

std::uint8_t* StreamRing::Map(Device& device, std::size_t bytes)
{
    if (bytes == 0 || bytes > kMaxRingBytes) {
        return nullptr;
    }
    if (!mName) {
        gl.GenBuffers(1, &mName);
    }
    device.BindBuffer(GL_ARRAY_BUFFER, mName);
    if (bytes > mCapacity - mHead || mCapacity == 0) {
        while (mCapacity < std::max(bytes, kRingBytes)) {
            mCapacity = mCapacity == 0 ? kRingBytes : mCapacity * 2;
        }
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mCapacity), nullptr, GL_STREAM_DRAW);
        mHead = 0;
    }
    // Nothing drawn reads this range any more: the driver need not wait.
    void* out = gl.MapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(mHead), static_cast<GLsizeiptr>(bytes),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (!out) {
        return nullptr;
    }
    mOffset = mHead;
    // Each piece starts on 16 bytes, as vertex fetches like.
    mHead += (bytes + 15) & ~static_cast<std::size_t>(15);
    return static_cast<std::uint8_t*>(out);
}

bool StreamRing::Unmap()
{
    return gl.UnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
}

void StreamRing::Delete(Device& device)
{
    if (mName) {
        device.ForgetBuffer(mName);
        gl.DeleteBuffers(1, &mName);
    }
    *this = StreamRing{};
}

void Device::BindBuffer(GLenum target, GLuint name)
{
    if (!gl.BindBuffer) {
        return;
    }
    GLuint& bound = target == GL_ELEMENT_ARRAY_BUFFER ? mArrays.elements : mArrays.array;
    if (bound != name) {
        gl.BindBuffer(target, name);
        bound = name;
    }
}

void Device::ForgetBuffer(GLuint name)
{
    // A deleted buffer is unbound; its name may come back for another.
    if (mArrays.array == name) {
        mArrays.array = kUnknownBinding;
    }
    if (mArrays.elements == name) {
        mArrays.elements = kUnknownBinding;
    }
}

void Device::DeleteBuffer(GLuint name)
{
    if (OnDeviceThread() && SDL_GL_GetCurrentContext() == mWindow->gl) {
        ForgetBuffer(name);
        gl.DeleteBuffers(1, &name);
        return;
    }
    std::lock_guard<std::mutex> guard(mGarbageLock);
    mDeadBuffers.push_back(name);
}

void Device::DeleteBuffers(const std::vector<GLuint>& names)
{
    for (GLuint name : names) {
        ForgetBuffer(name);
    }
    if (!names.empty()) {
        gl.DeleteBuffers(static_cast<GLsizei>(names.size()), names.data());
    }
}

} // namespace lvd3d
