// The device's resources: textures, surfaces and vertex and index buffers.
#pragma once

#include "formats.h"
#include "gl_api.h"
#include "port/d3d9.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lvd3d {

class Device;
class Texture;

// Reference counting shared by the resources. References taken by the
// device itself (bindings, the swap chain) are told apart from those of the
// resource's owners, so that Reset can refuse while an owner still holds a
// default-pool resource.
class ResourceCore {
public:
    enum class Ownership {
        Owned,       // created for a caller: registered, keeps the device alive
        SwapChain,   // the back buffer and the automatic depth surface
        Contained,   // a level of a texture: counted by the texture
    };

    ResourceCore(Device* device, D3DPOOL pool, Ownership ownership);
    virtual ~ResourceCore();
    ResourceCore(const ResourceCore&) = delete;
    ResourceCore& operator=(const ResourceCore&) = delete;

    ULONG AddRefCore() { return static_cast<ULONG>(++mRefs); }
    ULONG ReleaseCore();
    HRESULT GetDeviceCore(IDirect3DDevice9** device);
    // A reference held by a device binding.
    virtual void Bind();
    virtual void Unbind();
    // References held by owners (neither bindings nor the swap chain).
    long HeldByOwners() const;
    D3DPOOL Pool() const { return mPool; }
    Device* DeviceOf() const { return mDevice; }
    Ownership GetOwnership() const { return mOwnership; }

protected:
    Device* mDevice;
    D3DPOOL mPool;
    Ownership mOwnership;
    std::atomic<long> mRefs{1};
    std::atomic<long> mBindings{0};
};

class Surface final : public IDirect3DSurface9, public ResourceCore {
public:
    enum class Kind {
        TextureLevel, // a level of a texture (render target or not)
        Renderbuffer, // back buffer, automatic depth, depth-stencil surfaces
        Memory,       // system memory, for read-backs
    };

    // A renderbuffer or memory surface.
    Surface(Device* device, Kind kind, D3DFORMAT format, UINT width, UINT height, DWORD usage, D3DPOOL pool,
            D3DMULTISAMPLE_TYPE samples, Ownership ownership);
    // A texture level.
    Surface(Texture* texture, UINT level);
    ~Surface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    void Bind() override;
    void Unbind() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetDeviceCore(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind GetKind() const { return mKind; }
    D3DFORMAT Format() const { return mFormat; }
    UINT Width() const { return mWidth; }
    UINT Height() const { return mHeight; }
    UINT Samples() const { return mSamples >= 2 ? static_cast<UINT>(mSamples) : 0u; }
    bool IsDepth() const;
    bool IsRenderTarget() const;
    Texture* Container() const { return mContainer; }
    std::vector<std::uint8_t>& Memory() { return mMemory; }

    // Device thread: makes the OpenGL storage (false when it cannot) and
    // attaches the surface to the framebuffer bound to `target`.
    bool CreateStorage();
    void Attach(GLenum target, GLenum attachmentPoint);
    // An X8 surface stored with an alpha channel: whatever writes to it
    // keeps that alpha at 255, as storage without alpha reads.
    bool KeepsAlphaOpaque() const;
    // Device thread: a framebuffer holding this colour surface alone, made
    // on first use and bound (0 when OpenGL refuses it).
    GLuint BindColourOnly();
    // The number of the frame (Presents so far) it was last drawn to in.
    std::uint64_t DrawnInFrame() const { return mDrawnInFrame; }
    void MarkDrawn(std::uint64_t frame) { mDrawnInFrame = frame; }

private:
    bool CreateColourTexture(const FormatInfo& info);

    Kind mKind;
    D3DFORMAT mFormat;
    UINT mWidth;
    UINT mHeight;
    DWORD mUsage;
    D3DMULTISAMPLE_TYPE mSamples;
    Texture* mContainer = nullptr;
    UINT mLevel = 0;
    // Single-sampled colour surfaces are stored as a texture (see
    // CreateColourTexture), the others as a renderbuffer.
    GLuint mRenderbuffer = 0;
    GLuint mColourTexture = 0;
    GLuint mColourOnlyFbo = 0;
    std::vector<std::uint8_t> mMemory;
    bool mLocked = false;
    std::uint64_t mDrawnInFrame = ~std::uint64_t{0};
};

// A texture: the levels of a lockable texture are kept in memory until
// they are uploaded; then OpenGL's copy is the only one (it survives Reset)
// and a later lock reads it back. Render-target textures live on the
// graphics card only.
class Texture final : public IDirect3DTexture9, public ResourceCore {
public:
    Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
            D3DPOOL pool);
    ~Texture() override;

    ULONG AddRef() override { return AddRefCore(); }
    ULONG Release() override { return ReleaseCore(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetDeviceCore(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(mLevels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    bool IsRenderTarget() const { return (mUsage & D3DUSAGE_RENDERTARGET) != 0; }
    // An X8 render target is stored as the back buffer is, with an alpha
    // channel held at 255, so that copying the screen into it is a plain
    // copy of bytes rather than a pass that converts every pixel.
    bool KeepsAlphaOpaque() const { return IsRenderTarget() && mFormat.format == D3DFMT_X8R8G8B8; }
    const FormatInfo& Format() const { return mFormat; }
    DWORD Usage() const { return mUsage; }
    UINT LevelWidth(UINT level) const { return mLevels[level].width; }
    UINT LevelHeight(UINT level) const { return mLevels[level].height; }

    // Device thread: the OpenGL texture with every changed level uploaded.
    GLuint EnsureGl();
    // Every texel of every level, as last unlocked, has alpha 1.
    bool Opaque() const { return mOpaque; }

    // The sampler state last given to the OpenGL texture.
    struct SamplerParams {
        GLint minFilter = -1;
        GLint magFilter = -1;
        GLint wrapS = -1;
        GLint wrapT = -1;
        float lodBias = 0.0f;
        int anisotropy = 1;
        int baseLevel = 0;
    };
    SamplerParams& Applied() { return mApplied; }

private:
    struct Level {
        UINT width;
        UINT height;
        std::vector<std::uint8_t> data;
        bool dirty = false;
        bool locked = false;
        // Uploaded and dropped from memory: OpenGL holds the pixels.
        bool onCardOnly = false;
        // Alpha 1 throughout when last unlocked.
        bool opaque = false;
        Surface* surface = nullptr;
    };

    const FormatInfo& mFormat;
    DWORD mUsage;
    // Device thread, lock held: the pixels of a level dropped after upload.
    bool ReadBack(UINT index);

    std::vector<Level> mLevels;
    std::mutex mLock;
    GLuint mName = 0;
    bool mCreatedOnCard = false;
    std::atomic<bool> mOpaque{false};
    SamplerParams mApplied;
};

// The bytes of a vertex or index buffer, locked one range at a time. The
// engine reads its buffers back (software skinning, mesh subsets, from the
// load thread too), so memory keeps every byte; OpenGL gets its own copy
// when the buffer is first drawn from, and again the ranges written since.
class BufferStore {
public:
    explicit BufferStore(UINT length) : mData(length) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    const std::vector<std::uint8_t>& Data() const { return mData; }
    UINT Size() const { return static_cast<UINT>(mData.size()); }

    // Device thread: the OpenGL buffer, bound to `target`, with every
    // range written since the last call uploaded.
    GLuint EnsureGl(Device& device, GLenum target);
    GLuint GlName() const { return mName; }

private:
    std::vector<std::uint8_t> mData;
    std::mutex mLock;
    bool mLocked = false;
    bool mLockWrites = false;
    UINT mLockBegin = 0;
    UINT mLockEnd = 0;
    // Bytes written since the last upload, [begin, end).
    UINT mDirtyBegin = 0;
    UINT mDirtyEnd = 0;
    GLuint mName = 0;
};

class VertexBuffer final : public IDirect3DVertexBuffer9, public ResourceCore {
public:
    VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~VertexBuffer() override;

    ULONG AddRef() override { return AddRefCore(); }
    ULONG Release() override { return ReleaseCore(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetDeviceCore(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return mStore.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return mStore.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const std::vector<std::uint8_t>& Data() const { return mStore.Data(); }
    BufferStore& Store() { return mStore; }

private:
    BufferStore mStore;
    DWORD mUsage;
    DWORD mFvf;
};

class IndexBuffer final : public IDirect3DIndexBuffer9, public ResourceCore {
public:
    IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IndexBuffer() override;

    ULONG AddRef() override { return AddRefCore(); }
    ULONG Release() override { return ReleaseCore(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetDeviceCore(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return mStore.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return mStore.Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const std::vector<std::uint8_t>& Data() const { return mStore.Data(); }
    BufferStore& Store() { return mStore; }
    D3DFORMAT Format() const { return mFormat; }

private:
    BufferStore mStore;
    DWORD mUsage;
    D3DFORMAT mFormat;
};

} // namespace lvd3d
