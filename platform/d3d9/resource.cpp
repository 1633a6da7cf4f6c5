// Reference counting of the resources, and vertex and index buffers (kept in
// memory: the game's buffers are small and are drawn from client arrays).
#include "device.h"

namespace lvd3d {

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
    if (mOwnership == Ownership::Owned) {
        mDevice->Release();
    }
}

ULONG ResourceCore::ReleaseCore()
{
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
    --mBindings;
    ReleaseCore();
}

long ResourceCore::HeldByOwners() const
{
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

HRESULT BufferStore::Lock(UINT offset, UINT size, void** data)
{
    if (!data || mLocked || offset > mData.size()) {
        return D3DERR_INVALIDCALL;
    }
    // A size of 0 locks the rest of the buffer.
    if (size == 0) {
        size = static_cast<UINT>(mData.size()) - offset;
    }
    if (size > mData.size() - offset) {
        return D3DERR_INVALIDCALL;
    }
    mLocked = true;
    *data = mData.data() + offset;
    return D3D_OK;
}

HRESULT BufferStore::Unlock()
{
    if (!mLocked) {
        return D3DERR_INVALIDCALL;
    }
    mLocked = false;
    return D3D_OK;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : ResourceCore(device, pool, Ownership::Owned)
    , mStore(length)
    , mUsage(usage)
    , mFvf(fvf)
{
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

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DINDEXBUFFER_DESC{mFormat, D3DRTYPE_INDEXBUFFER, mUsage, mPool, mStore.Size()};
    return D3D_OK;
}

} // namespace lvd3d
