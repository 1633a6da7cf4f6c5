// Reference counting of the resources, and vertex and index buffers (kept in
// memory, drawn from OpenGL buffer objects that follow what is written).
#include "device.h"

#include <algorithm>

namespace lvd3d {

// Resources start with one reference and delete themselves when the count reaches zero; the
// device's bindings are counted in that total and also apart, so the owners' share can be worked
// out. Vertex and index buffers keep their bytes in a BufferStore: Lock hands out a range, Unlock
// merges a written range into one dirty range, and EnsureGl copies that range to OpenGL. One mutex
// serialises these three calls.
ResourceCore::ResourceCore(Device* device, D3DPOOL pool, Ownership ownership)
    : mDevice(device)
    , mPool(pool)
    , mOwnership(ownership)
{
    if (mOwnership == Ownership::Owned) {
        // A resource keeps its device alive, as on Windows: the engine
        // releases some textures after the device.
        mDevice->AddRef();
    }
    if (mOwnership != Ownership::Contained) {
        mDevice->AddResource(this);
    }
}

ResourceCore::~ResourceCore()
{
    if (mOwnership != Ownership::Contained) {
        mDevice->RemoveResource(this);
    }
    // Given up last: this may be the device's final reference, and RemoveResource above still
    // needs the device.
    if (mOwnership == Ownership::Owned) {
        mDevice->Release();
    }
}

ULONG ResourceCore::ReleaseCore()
{
    // Kept in a local because mRefs is gone after the delete.
    const long refs = --mRefs;
    if (refs == 0) {
        delete this;
    }
    return static_cast<ULONG>(refs);
}

void ResourceCore::Bind()
{
    ++mRefs;
    ++mBindings;
}

void ResourceCore::Unbind()
{
    // The binding count drops first, since ReleaseCore may delete this object and no member can be
    // touched afterwards.
    --mBindings;
    ReleaseCore();
}

long ResourceCore::HeldByOwners() const
{
    // A back buffer bound once has 2 references, 1 binding and 1 for the swap chain, which leaves
    // 0 owners; one more AddRef makes it 1.
    const long own = mOwnership == Ownership::SwapChain ? 1 : 0;
    return mRefs.load() - mBindings.load() - own;
}

HRESULT ResourceCore::GetDeviceCore(IDirect3DDevice9** device)
{
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    mDevice->AddRef();
    *device = mDevice;
    return D3D_OK;
}

HRESULT BufferStore::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!data || mLocked || offset > mData.size()) {
        return D3DERR_INVALIDCALL;
    }
    // A size of 0 locks the rest of the buffer.
    if (size == 0) {
        size = static_cast<UINT>(mData.size()) - offset;
    }
    // Compared by subtraction because offset + size could wrap; the offset check above keeps the
    // difference from going below zero. In 100 bytes, offset 60 with size 0 becomes 40, while size
    // 41 is refused.
    if (size > mData.size() - offset) {
        return D3DERR_INVALIDCALL;
    }
    mLocked = true;
    // Unlock gets no flags, so it relies on this to leave read-only locks out of the dirty range.
    mLockWrites = (flags & D3DLOCK_READONLY) == 0;
    mLockBegin = offset;
    mLockEnd = offset + size;
    *data = mData.data() + offset;
    return D3D_OK;
}

HRESULT BufferStore::Unlock()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mLocked) {
        return D3DERR_INVALIDCALL;
    }
    mLocked = false;
    if (mLockWrites && mLockEnd > mLockBegin) {
        // One range covers all writes: [0,16) and then [64,80) become [0,80), and the bytes
        // between are sent again unchanged.
        if (mDirtyEnd > mDirtyBegin) {
            mDirtyBegin = std::min(mDirtyBegin, mLockBegin);
            mDirtyEnd = std::max(mDirtyEnd, mLockEnd);
        } else {
            mDirtyBegin = mLockBegin;
            mDirtyEnd = mLockEnd;
        }
    }
    return D3D_OK;
}

GLuint BufferStore::EnsureGl(Device& device, GLenum target)
{
    std::lock_guard<std::mutex> guard(mLock);
    const GLsizeiptr size = static_cast<GLsizeiptr>(mData.size());
    if (!mName) {
        gl.GenBuffers(1, &mName);
        device.BindBuffer(target, mName);
        gl.BufferData(target, size, mData.data(), GL_STATIC_DRAW);
        // The first upload took the whole buffer, so ranges noted before it are already covered.
        mDirtyBegin = mDirtyEnd = 0;
        return mName;
    }
    device.BindBuffer(target, mName);
    if (mDirtyEnd > mDirtyBegin) {
        if (mDirtyBegin == 0 && mDirtyEnd == mData.size()) {
            // Rewritten whole (skinned meshes, every frame): new storage
            // spares the driver waiting for draws that read the old one.
            gl.BufferData(target, size, mData.data(), GL_DYNAMIC_DRAW);
        } else {
            gl.BufferSubData(target, static_cast<GLintptr>(mDirtyBegin),
                             static_cast<GLsizeiptr>(mDirtyEnd - mDirtyBegin), mData.data() + mDirtyBegin);
        }
        mDirtyBegin = mDirtyEnd = 0;
    }
    return mName;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : ResourceCore(device, pool, Ownership::Owned)
    , mStore(length)
    , mUsage(usage)
    , mFvf(fvf)
{
}

VertexBuffer::~VertexBuffer()
{
    // Runs before the base destructor, while the device reference is still held. Name 0 means
    // EnsureGl never made a buffer.
    if (const GLuint name = mStore.GlName()) {
        mDevice->DeleteBuffer(name);
    }
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, mUsage, mPool, mStore.Size(), mFvf};
    return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : ResourceCore(device, pool, Ownership::Owned)
    , mStore(length)
    , mUsage(usage)
    , mFormat(format)
{
}

IndexBuffer::~IndexBuffer()
{
    if (const GLuint name = mStore.GlName()) {
        mDevice->DeleteBuffer(name);
    }
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DINDEXBUFFER_DESC{mFormat, D3DRTYPE_INDEXBUFFER, mUsage, mPool, mStore.Size()};
    return D3D_OK;
}

} // namespace lvd3d
