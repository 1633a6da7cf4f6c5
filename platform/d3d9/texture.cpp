// Textures: levels kept in memory until they are uploaded (when first drawn
// with, so the load thread can fill them), then held by OpenGL alone, or
// render targets on the graphics card.
#include "device.h"
#include "hooks.h"

#include "../os/big_buffer.h"

#include <algorithm>

namespace lvd3d {

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
                 D3DPOOL pool)
    : ResourceCore(device, pool, Ownership::Owned)
    , mFormat(format)
    , mUsage(usage)
{
    // Zero levels asks for the full chain. Sizes halve per level and stop at 1: for 256 by 64,
    // level 7 is 2 by 1, since 64 >> 7 is 0 and is raised to 1.
    const UINT count = levels == 0 ? FullChainLevels(width, height) : levels;
    mLevels.resize(count);
    for (UINT i = 0; i < count; ++i) {
        Level& level = mLevels[i];
        level.width = std::max(1u, width >> i);
        level.height = std::max(1u, height >> i);
        // Filled with zeros, or drawn to: only alpha-less storage is known opaque.
        level.opaque = !HasAlpha(format);
        // A render target has no copy in memory; EnsureGl allocates its storage without reading
        // level data.
        if (!IsRenderTarget()) {
            os::SizeBigBuffer(&level.data, LevelBytes(format, level.width, level.height));
            level.dirty = true;
        }
    }
    mOpaque = !HasAlpha(format);
}

Texture::~Texture()
{
    // Level surfaces pass their counts to this texture, so nobody holds one by the time the
    // texture goes, and they are freed with it.
    for (Level& level : mLevels) {
        delete level.surface;
    }
    if (mName) {
        mDevice->DeleteTexture(mName);
    }
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= mLevels.size() || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{mFormat.format, D3DRTYPE_SURFACE, mUsage, mPool, D3DMULTISAMPLE_NONE, 0,
                            mLevels[level].width, mLevels[level].height};
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (level >= mLevels.size() || !surface) {
        return D3DERR_INVALIDCALL;
    }
    // The lock keeps two threads from each making a surface for the same level. Later calls return
    // the same one, and its AddRef raises this texture's count.
    std::lock_guard<std::mutex> guard(mLock);
    if (!mLevels[level].surface) {
        mLevels[level].surface = new Surface(this, level);
    }
    mLevels[level].surface->AddRef();
    *surface = mLevels[level].surface;
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    (void)flags;
    if (IsRenderTarget() || level >= mLevels.size() || !locked) {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard<std::mutex> guard(mLock);
    Level& entry = mLevels[level];
    if (entry.locked) {
        return D3DERR_INVALIDCALL;
    }
    // After an upload the pixels may be gone from memory, so they are fetched back before a
    // pointer can be given out. This happens with mLock held.
    if (entry.onCardOnly && !ReadBack(level)) {
        Message("Texture lock refused: level %u is only on the graphics card and this is not the device thread",
                level);
        return D3DERR_INVALIDCALL;
    }
    UINT left = 0;
    UINT top = 0;
    if (rect) {
        const bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right &&
                            rect->top < rect->bottom && static_cast<UINT>(rect->right) <= entry.width &&
                            static_cast<UINT>(rect->bottom) <= entry.height;
        if (!inside) {
            return D3DERR_INVALIDCALL;
        }
        left = static_cast<UINT>(rect->left);
        top = static_cast<UINT>(rect->top);
    }
    const UINT pitch = RowPitch(mFormat, entry.width);
    const UINT rowOffset = (top / mFormat.blockSize) * pitch;
    // Both offsets count whole blocks. With blockSize 1, blockBytes 4 and a pitch of 256, left 3
    // and top 2 give 512 + 12 = 524.
    const UINT columnOffset = (left / mFormat.blockSize) * mFormat.blockBytes;
    entry.locked = true;
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = entry.data.data() + rowOffset + columnOffset;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level)
{
    if (level >= mLevels.size()) {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard<std::mutex> guard(mLock);
    Level& entry = mLevels[level];
    if (!entry.locked) {
        return D3DERR_INVALIDCALL;
    }
    entry.locked = false;
    // Read-only locks are not told apart: uploading again is harmless.
    entry.dirty = true;
    // The whole level is scanned, not just the locked rectangle. The texture counts as opaque when
    // all its levels do, so one translucent level is enough to clear mOpaque.
    entry.opaque = AllOpaque(mFormat, entry.data);
    mOpaque = std::all_of(mLevels.begin(), mLevels.end(), [](const Level& level) { return level.opaque; });
    return D3D_OK;
}

GLuint Texture::EnsureGl()
{
    // Needs a current context, and leaves the texture bound to GL_TEXTURE_2D. The first call gives
    // all levels their storage; later ones upload just the dirty levels.
    std::lock_guard<std::mutex> guard(mLock);
    if (!mName) {
        glGenTextures(1, &mName);
        glBindTexture(GL_TEXTURE_2D, mName);
        // Tells OpenGL where the chain ends, so a texture with fewer levels than the full chain is
        // still complete: 3 levels give a maximum of 2.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mLevels.size()) - 1);
        // Parameters belong to the texture object, so the record of them starts afresh with a new
        // name.
        mApplied = SamplerParams{};
    } else {
        glBindTexture(GL_TEXTURE_2D, mName);
    }
    for (size_t i = 0; i < mLevels.size(); ++i) {
        Level& level = mLevels[i];
        const GLint index = static_cast<GLint>(i);
        const GLsizei width = static_cast<GLsizei>(level.width);
        const GLsizei height = static_cast<GLsizei>(level.height);
        // On the first pass nothing is skipped, because a render target's levels need storage even
        // with no pixels to upload.
        if (mCreatedOnCard && !level.dirty) {
            continue;
        }
        const void* pixels = level.data.empty() ? nullptr : level.data.data();
        // Tested first, so compressed levels are specified again in full on later uploads too.
        if (mFormat.compressed) {
            gl.CompressedTexImage2D(GL_TEXTURE_2D, index, mFormat.internal, width, height, 0,
                                    static_cast<GLsizei>(level.data.size()), pixels);
        } else if (mCreatedOnCard) {
            // The storage exists by now, so its contents are replaced without allocating it again.
            glTexSubImage2D(GL_TEXTURE_2D, index, 0, 0, width, height, mFormat.glFormat, mFormat.glType, pixels);
        } else if (KeepsAlphaOpaque()) {
            // The temporary vector lives until the call ends, and OpenGL has copied the pixels by
            // then.
            glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         OpaqueBlack(level.width, level.height).data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, index, static_cast<GLint>(StorageFormat(mFormat)), width, height, 0,
                         mFormat.glFormat, mFormat.glType, pixels);
        }
        // A level that is locked now still gets uploaded again, since UnlockRect marks it dirty.
        level.dirty = false;
        // The pixels now live in OpenGL: a second copy here would double
        // the memory of every picture. Compressed levels stay (they are
        // not read back) and so do locked ones (the caller holds a pointer).
        if (!mFormat.compressed && !level.locked && !level.data.empty()) {
            // Swapping with an empty vector gives the memory back, where clear() would keep the
            // capacity. onCardOnly then tells LockRect that it has to read the level back.
            std::vector<std::uint8_t>().swap(level.data);
            level.onCardOnly = true;
        }
    }
    // Set after the loop, so that all levels of the first pass take the allocating calls.
    mCreatedOnCard = true;
    return mName;
}

bool Texture::ReadBack(UINT index)
{
    // Called from LockRect with mLock already held, so it must not take the lock itself. When
    // OpenGL can't be used here, it fails before touching the level.
    if (!mDevice->BeginGl()) {
        return false;
    }
    Level& level = mLevels[index];
    // Sized for the whole level first, because glGetTexImage writes the full image and knows
    // nothing of the vector's length.
    level.data.assign(LevelBytes(mFormat, level.width, level.height), 0);
    // A lock can come between draws, so the binding found here is restored.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, mName);
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(index), mFormat.glFormat, mFormat.glType, level.data.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    // Memory and card now hold the same pixels. UnlockRect marks the level dirty, and the next
    // EnsureGl uploads it and drops the memory again.
    level.onCardOnly = false;
    return true;
}

} // namespace lvd3d
