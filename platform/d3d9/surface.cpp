// Surfaces: renderbuffers (back buffer, depth), texture levels and surfaces
// in system memory.
#include "device.h"

namespace lvd3d {

// A Memory surface gets its zeroed pixels here, so its format has to be one FindFormat knows. A
// Renderbuffer surface gets no OpenGL storage until CreateStorage runs.
Surface::Surface(Device* device, Kind kind, D3DFORMAT format, UINT width, UINT height, DWORD usage, D3DPOOL pool,
                 D3DMULTISAMPLE_TYPE samples, Ownership ownership)
    : ResourceCore(device, pool, ownership)
    , mKind(kind)
    , mFormat(format)
    , mWidth(width)
    , mHeight(height)
    , mUsage(usage)
    , mSamples(samples)
{
    if (mKind == Kind::Memory) {
        mMemory.assign(LevelBytes(*FindFormat(format), width, height), 0);
    }
}

// Format, size and usage are copied from the texture, and the pixels stay with it. The level is
// not checked here; GetSurfaceLevel does that before it makes the surface.
Surface::Surface(Texture* texture, UINT level)
    : ResourceCore(texture->DeviceOf(), texture->Pool(), Ownership::Contained)
    , mKind(Kind::TextureLevel)
    , mFormat(texture->Format().format)
    , mWidth(texture->LevelWidth(level))
    , mHeight(texture->LevelHeight(level))
    , mUsage(texture->Usage())
    , mSamples(D3DMULTISAMPLE_NONE)
    , mContainer(texture)
    , mLevel(level)
{
}

Surface::~Surface()
{
    // CreateStorage makes either a renderbuffer or a colour texture, so at most one of these two
    // names is set. A texture level has neither, but it can have a framebuffer from
    // BindColourOnly.
    if (mRenderbuffer) {
        mDevice->DeleteRenderbuffer(mRenderbuffer);
    }
    if (mColourTexture) {
        mDevice->DeleteTexture(mColourTexture);
    }
    if (mColourOnlyFbo) {
        mDevice->DeleteFramebuffer(mColourOnlyFbo);
    }
}

// A texture level shares its texture's count; a reference to the back
// buffer keeps the device alive.
ULONG Surface::AddRef()
{
    // The texture deletes its level surfaces in its own destructor, so a holder of a level has to
    // keep the whole texture alive.
    if (mOwnership == Ownership::Contained) {
        return mContainer->AddRef();
    }
    if (mOwnership == Ownership::SwapChain) {
        mDevice->AddRef();
    }
    return AddRefCore();
}

ULONG Surface::Release()
{
    if (mOwnership == Ownership::Contained) {
        return mContainer->Release();
    }
    // Both values are read before ReleaseCore, because the surface's members can't be relied on
    // once its reference is given up. The device's reference goes last and pairs with the one
    // AddRef took.
    Device* device = mDevice;
    const bool swapChain = mOwnership == Ownership::SwapChain;
    const ULONG refs = ReleaseCore();
    if (swapChain) {
        device->Release();
    }
    return refs;
}

void Surface::Bind()
{
    // Binding follows the same split as the reference count: a level passes it to its texture, and
    // other surfaces use the base class.
    if (mOwnership == Ownership::Contained) {
        mContainer->Bind();
    } else {
        ResourceCore::Bind();
    }
}

void Surface::Unbind()
{
    if (mOwnership == Ownership::Contained) {
        mContainer->Unbind();
    } else {
        ResourceCore::Unbind();
    }
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    // The fields below follow the order of D3DSURFACE_DESC; the 0 after mSamples is the
    // multisample quality.
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{mFormat, D3DRTYPE_SURFACE, mUsage, mPool, mSamples, 0, mWidth, mHeight};
    return D3D_OK;
}

// The flags matter just for a texture level, which hands them on. A Memory surface ignores them,
// and a Renderbuffer surface can't be locked at all.
HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    switch (mKind) {
    case Kind::TextureLevel:
        return mContainer->LockRect(mLevel, locked, rect, flags);
    case Kind::Renderbuffer:
        return D3DERR_INVALIDCALL;
    case Kind::Memory:
        break;
    }
    // One lock at a time: a second is refused until UnlockRect clears mLocked. The checks come
    // before mLocked is set, so a refused lock leaves the surface unlocked.
    if (!locked || mLocked) {
        return D3DERR_INVALIDCALL;
    }
    const FormatInfo& info = *FindFormat(mFormat);
    UINT left = 0;
    UINT top = 0;
    if (rect) {
        // Right and bottom are exclusive: on a surface 64 wide, right 64 passes and 65 fails. The
        // sign and order tests come first, so the casts to UINT never see a negative number.
        const bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right &&
                            rect->top < rect->bottom && static_cast<UINT>(rect->right) <= mWidth &&
                            static_cast<UINT>(rect->bottom) <= mHeight;
        if (!inside) {
            return D3DERR_INVALIDCALL;
        }
        left = static_cast<UINT>(rect->left);
        top = static_cast<UINT>(rect->top);
    }
    const UINT pitch = RowPitch(info, mWidth);
    mLocked = true;
    locked->Pitch = static_cast<INT>(pitch);
    // The offset counts whole blocks, rounding down inside one. With blockSize 4, blockBytes 8 and
    // a pitch of 128, left 8 and top 4 give 1 * 128 + 2 * 8 = 144.
    locked->pBits = mMemory.data() + (top / info.blockSize) * pitch + (left / info.blockSize) * info.blockBytes;
    return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
    switch (mKind) {
    case Kind::TextureLevel:
        return mContainer->UnlockRect(mLevel);
    case Kind::Renderbuffer:
        return D3DERR_INVALIDCALL;
    case Kind::Memory:
        break;
    }
    // The caller wrote straight into mMemory, so there is nothing to copy back. Unlocking a
    // surface that isn't locked is an error.
    if (!mLocked) {
        return D3DERR_INVALIDCALL;
    }
    mLocked = false;
    return D3D_OK;
}

bool Surface::IsDepth() const
{
    return FindFormat(mFormat)->depth;
}

bool Surface::IsRenderTarget() const
{
    switch (mKind) {
    case Kind::TextureLevel:
        return mContainer->IsRenderTarget();
    case Kind::Renderbuffer:
        return !IsDepth();
    case Kind::Memory:
        return false;
    }
    return false;
}

bool Surface::KeepsAlphaOpaque() const
{
    // True when the storage has an alpha channel the format lacks, so that drawing must not change
    // it. Until CreateStorage has made the colour texture the answer is false, as it is for depth
    // and multisampled surfaces.
    if (mKind == Kind::TextureLevel) {
        return mContainer->KeepsAlphaOpaque();
    }
    return mColourTexture != 0 && !HasAlpha(*FindFormat(mFormat));
}

bool Surface::CreateStorage()
{
    switch (mKind) {
    case Kind::TextureLevel:
        return mContainer->EnsureGl() != 0;
    case Kind::Memory:
        return false;
    case Kind::Renderbuffer:
        break;
    }
    // Storage is made once; later calls find it and succeed at once.
    if (mRenderbuffer || mColourTexture) {
        return true;
    }
    const FormatInfo* info = FindFormat(mFormat);
    // Takes out an error left by earlier calls, so that the check after the allocation speaks of
    // the allocation.
    glGetError();
    // Single-sampled colour goes into a texture; depth and multisampled colour go into a
    // renderbuffer.
    if (!info->depth && Samples() == 0) {
        return CreateColourTexture(*info);
    }
    gl.GenRenderbuffers(1, &mRenderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, mRenderbuffer);
    // A sample count of 0 makes this the same as plain renderbuffer storage, so one call serves
    // both cases.
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(Samples()), info->internal,
                                      static_cast<GLsizei>(mWidth), static_cast<GLsizei>(mHeight));
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        // Zeroing the name lets a later call try again and leaves the destructor nothing to
        // delete.
        gl.DeleteRenderbuffers(1, &mRenderbuffer);
        mRenderbuffer = 0;
        return false;
    }
    return true;
}

bool Surface::CreateColourTexture(const FormatInfo& info)
{
    // The software rasterizer draws simple 2D work (textured, blended
    // quads) far faster into B, G, R, A storage than into the R, G, B, A a
    // sized format gets; an unsized RGBA format allocated as BGRA gets it,
    // and only with alpha: X8 surfaces get it too, their alpha held at 255
    // (see KeepsAlphaOpaque). The bytes read back are the same either way.
    const std::vector<std::uint8_t> black =
        HasAlpha(info) ? std::vector<std::uint8_t>() : OpaqueBlack(mWidth, mHeight);
    // The caller's texture binding is put back afterwards, as this can run between other texture
    // work.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &mColourTexture);
    glBindTexture(GL_TEXTURE_2D, mColourTexture);
    // With one level and no mipmap filter the texture is complete; OpenGL's default minifying
    // filter would want a full chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A format with alpha passes null, which leaves the first contents undefined until something
    // is drawn or cleared.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(mWidth), static_cast<GLsizei>(mHeight), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, black.empty() ? nullptr : black.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &mColourTexture);
        mColourTexture = 0;
        return false;
    }
    return true;
}

GLuint Surface::BindColourOnly()
{
    // The framebuffer is made on first use and kept. It is left bound on success; 0 means that
    // storage or framebuffer could not be made.
    if (mColourOnlyFbo) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, mColourOnlyFbo);
        return mColourOnlyFbo;
    }
    if (!CreateStorage()) {
        return 0;
    }
    gl.GenFramebuffers(1, &mColourOnlyFbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, mColourOnlyFbo);
    Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    // The draw and read buffers are part of the framebuffer's own state, so setting them once is
    // enough for later binds.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Deleting the bound framebuffer makes OpenGL fall back to framebuffer 0, and the zeroed
        // name is what the caller gets.
        gl.DeleteFramebuffers(1, &mColourOnlyFbo);
        mColourOnlyFbo = 0;
    }
    return mColourOnlyFbo;
}

void Surface::Attach(GLenum target, GLenum attachmentPoint)
{
    // EnsureGl also uploads waiting levels and leaves the texture bound to GL_TEXTURE_2D. The
    // other kinds need CreateStorage first: with no storage, name 0 would be attached, which
    // detaches.
    if (mKind == Kind::TextureLevel) {
        gl.FramebufferTexture2D(target, attachmentPoint, GL_TEXTURE_2D, mContainer->EnsureGl(),
                                static_cast<GLint>(mLevel));
    } else if (mColourTexture) {
        gl.FramebufferTexture2D(target, attachmentPoint, GL_TEXTURE_2D, mColourTexture, 0);
    } else {
        gl.FramebufferRenderbuffer(target, attachmentPoint, GL_RENDERBUFFER, mRenderbuffer);
    }
}

} // namespace lvd3d
