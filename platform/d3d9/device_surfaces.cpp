// Clearing, filling, copying and reading surfaces.
#include "device.h"

#include "hooks.h"

#include <algorithm>

namespace lvd3d {

namespace {

// The clear colour for `target`: an X8 surface keeps its alpha at 255.
void ClearColour(const Surface& target, D3DCOLOR colour)
{
    // The alpha bits are forced before the split below, so 0x00102030 is cleared as 0xFF102030 on
    // such a surface.
    if (target.KeepsAlphaOpaque()) {
        colour |= 0xFF000000u;
    }
    // D3DCOLOR packs alpha, red, green and blue from the top byte down, and OpenGL wants each as a
    // fraction: 0x80FF0000 gives red 1.0 and alpha 128/255, about 0.5.
    glClearColor(static_cast<GLfloat>((colour >> 16) & 0xFF) / 255.0f,
                 static_cast<GLfloat>((colour >> 8) & 0xFF) / 255.0f, static_cast<GLfloat>(colour & 0xFF) / 255.0f,
                 static_cast<GLfloat>((colour >> 24) & 0xFF) / 255.0f);
}

// Right and bottom are exclusive: on a 640 by 480 surface {0, 0, 640, 480} passes and {0, 0, 641,
// 480} fails. Empty and inverted rectangles fail too. The sign and order tests must stay ahead of
// the casts, since a negative edge would turn into a huge UINT.
bool InsideSurface(const RECT& rect, const Surface& surface)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= surface.Width() && static_cast<UINT>(rect.bottom) <= surface.Height();
}

RECT WholeSurface(const Surface& surface)
{
    return RECT{0, 0, static_cast<LONG>(surface.Width()), static_cast<LONG>(surface.Height())};
}

// A format with stencil bits, such as D24S8, goes on the combined attachment, and one without,
// such as D16, on the depth one. The surface's format must be in the format table, as the lookup
// is not tested for null.
GLenum DepthPoint(const Surface& surface)
{
    return FindFormat(surface.Format())->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

} // namespace

// Arguments are judged first, then device loss, then OpenGL is touched. The masks and clear values
// are set once, and the scissor box alone changes from one rectangle to the next.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !mDepthStencil) {
        return D3DERR_INVALIDCALL;
    }
    // Relies on the test above: a stencil clear gets this far only with a depth surface set.
    if ((flags & D3DCLEAR_STENCIL) && !FindFormat(mDepthStencil->Format())->stencil) {
        return D3DERR_INVALIDCALL;
    }
    // A lost device reports success without drawing, but invalid arguments have already been
    // refused by then.
    if (IsLost()) {
        return D3D_OK;
    }
    // A colour clear keeps whichever framebuffer is bound.
    const bool colourOnly = mColourOnly && !(flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
    if (!BeginGl() || !BindTargets(colourOnly)) {
        return D3DERR_INVALIDCALL;
    }
    MarkTargetsDrawn();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        ClearColour(*mRenderTarget, color);
        // glClear obeys the write masks, so a mask left by earlier draw state would hold back
        // channels. The depth and stencil masks are opened below for the same reason.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        // Only the low eight bits count: 0x1FF clears to 0xFF.
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        glStencilMask(0xFF);
    }
    // Clears stay inside the viewport (and the given rectangles).
    const LONG left = static_cast<LONG>(mViewport.X);
    const LONG top = static_cast<LONG>(mViewport.Y);
    const LONG right = left + static_cast<LONG>(mViewport.Width);
    const LONG bottom = top + static_cast<LONG>(mViewport.Height);
    glEnable(GL_SCISSOR_TEST);
    // A null array means the whole viewport, whatever the count says.
    if (count == 0 || !rects) {
        glScissor(left, top, right - left, bottom - top);
        glClear(mask);
    } else {
        for (DWORD i = 0; i < count; ++i) {
            // Each rectangle is cut to the viewport: with a viewport from x 100 to 300, a
            // rectangle from 50 to 150 clears 100 to 150. Top-down coordinates go to glScissor
            // unflipped, because a surface's first row is OpenGL's row 0 throughout.
            const LONG x1 = std::max(left, rects[i].x1);
            const LONG y1 = std::max(top, rects[i].y1);
            const LONG x2 = std::min(right, rects[i].x2);
            const LONG y2 = std::min(bottom, rects[i].y2);
            // A rectangle wholly outside the viewport is skipped; its negative width or height
            // would be an OpenGL error.
            if (x1 < x2 && y1 < y2) {
                glScissor(x1, y1, x2 - x1, y2 - y1);
                glClear(mask);
            }
        }
    }
    glDisable(GL_SCISSOR_TEST);
    // The write masks come back with the next draw.
    mDirty.raster = true;
    return D3D_OK;
}

// Fills through mBlitFbo, so the surface need not be the current render target, and the viewport
// plays no part. A null or foreign surface fails the cast or the owner test.
HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color)
{
    Surface* target = dynamic_cast<Surface*>(surface);
    if (!target || target->DeviceOf() != this || !target->IsRenderTarget()) {
        return D3DERR_INVALIDCALL;
    }
    const RECT area = rect ? *rect : WholeSurface(*target);
    if (!InsideSurface(area, *target)) {
        return D3DERR_INVALIDCALL;
    }
    if (!BeginGl() || !target->CreateStorage()) {
        return D3DERR_INVALIDCALL;
    }
    target->MarkDrawn(mPresentCount);
    gl.BindFramebuffer(GL_FRAMEBUFFER, mBlitFbo);
    // This framebuffer is shared with the copy paths, and a depth attachment left there could make
    // it incomplete beside the new colour surface.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    target->Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    HRESULT result = D3DERR_INVALIDCALL;
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        ClearColour(*target, color);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        result = D3D_OK;
    }
    // Detached on success and failure alike, so the shared framebuffer does not hold on to the
    // surface. The two flags below record that the binding and the colour mask were changed.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    mTargetsDirty = true;
    mDirty.raster = true;
    return result;
}

// Waits for the GPU only when frames are in flight and the source was last drawn before the latest
// present. A source marked in frame 7 while the count is still 7 skips the wait. Clearing the flag
// spares later reads a second glFinish until it is set again.
void Device::FinishShownFrames(const Surface& source)
{
    if (mFramesInFlight && source.DrawnInFrame() != mPresentCount) {
        glFinish();
        mFramesInFlight = false;
    }
}

// Stamps the bound surfaces with the current present count, which FinishShownFrames compares
// later. A render target must be set; the depth surface may be absent.
void Device::MarkTargetsDrawn()
{
    mRenderTarget->MarkDrawn(mPresentCount);
    if (mDepthStencil) {
        mDepthStencil->MarkDrawn(mPresentCount);
    }
}

// Leaves fbo bound for reading with this surface as its sole attachment. Both points are emptied
// first because the same framebuffer serves colour and depth in turn. The surface's storage must
// already exist.
void Device::AttachForRead(GLuint fbo, Surface& surface)
{
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (surface.IsDepth()) {
        surface.Attach(GL_READ_FRAMEBUFFER, DepthPoint(surface));
    } else {
        surface.Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
}

// On success mReadFbo is bound for reading and returned in fbo; on failure fbo is not written. The
// multisampled path also uses mBlitFbo and the draw binding, so a caller must set up its own draw
// framebuffer afterwards.
bool Device::ResolveForRead(Surface& surface, GLuint* fbo)
{
    mTargetsDirty = true;
    if (!surface.CreateStorage()) {
        return false;
    }
    if (surface.Samples() == 0) {
        AttachForRead(mReadFbo, surface);
        *fbo = mReadFbo;
        return true;
    }
    // Multisampled pixels are read through a resolved copy of their own size.
    const GLenum internal = FindFormat(surface.Format())->internal;
    // One resolve buffer is kept and reallocated when size or format differs. Repeated reads of
    // one surface allocate once, while alternating between two sizes reallocates each time.
    if (!mResolveRenderbuffer || mResolveWidth != surface.Width() || mResolveHeight != surface.Height() ||
        mResolveFormat != internal) {
        if (!mResolveRenderbuffer) {
            gl.GenRenderbuffers(1, &mResolveRenderbuffer);
        }
        gl.BindRenderbuffer(GL_RENDERBUFFER, mResolveRenderbuffer);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, internal, static_cast<GLsizei>(surface.Width()),
                                          static_cast<GLsizei>(surface.Height()));
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        mResolveWidth = surface.Width();
        mResolveHeight = surface.Height();
        mResolveFormat = internal;
    }
    // The roles are swapped for the resolve: mBlitFbo holds the multisampled source and mReadFbo
    // receives the result, so mReadFbo is the one to read from in both paths.
    AttachForRead(mBlitFbo, surface);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, mReadFbo);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mResolveRenderbuffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    const GLint width = static_cast<GLint>(surface.Width());
    const GLint height = static_cast<GLint>(surface.Height());
    // Resolving needs source and destination rectangles of equal size, so any scaling is left to a
    // second blit by the caller. Only colour is resolved here.
    gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, mReadFbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    *fbo = mReadFbo;
    return true;
}

// Keeps a single depth buffer and reshapes it when any of the four properties differs. The
// returned name stays the same after a reshape, but the old contents are gone, and so is the old
// size for any framebuffer still holding it. The device keeps ownership.
GLuint Device::CompanionDepth(UINT width, UINT height, UINT samples, D3DFORMAT format)
{
    Companion& c = mCompanion;
    if (c.renderbuffer && c.width == width && c.height == height && c.samples == samples && c.format == format) {
        return c.renderbuffer;
    }
    if (!c.renderbuffer) {
        gl.GenRenderbuffers(1, &c.renderbuffer);
    }
    gl.BindRenderbuffer(GL_RENDERBUFFER, c.renderbuffer);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), FindFormat(format)->internal,
                                      static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    c.width = width;
    c.height = height;
    c.samples = samples;
    c.format = format;
    return c.renderbuffer;
}

// Copies a whole render target into a memory surface of equal size, without scaling or partial
// rectangles.
HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    Surface* source = dynamic_cast<Surface*>(renderTarget);
    Surface* target = dynamic_cast<Surface*>(destination);
    if (!source || !target || source->DeviceOf() != this || target->DeviceOf() != this ||
        !source->IsRenderTarget() || target->GetKind() != Surface::Kind::Memory ||
        source->Width() != target->Width() || source->Height() != target->Height()) {
        return D3DERR_INVALIDCALL;
    }
    // Read-backs come as 32-bit pixels; X8 comes back opaque.
    const bool fourBytes = target->Format() == D3DFMT_A8R8G8B8 || target->Format() == D3DFMT_X8R8G8B8;
    if (!fourBytes || FindFormat(source->Format())->blockBytes != 4) {
        return D3DERR_INVALIDCALL;
    }
    GLuint fbo = 0;
    if (!BeginGl()) {
        return D3DERR_INVALIDCALL;
    }
    // Must come before the resolve, which already reads the source.
    FinishShownFrames(*source);
    if (!ResolveForRead(*source, &fbo)) {
        return D3DERR_INVALIDCALL;
    }
    // BGRA bytes match the A8R8G8B8 layout in memory. Four-byte pixels keep each row a multiple of
    // four, so OpenGL's default pack alignment adds no padding.
    glReadPixels(0, 0, static_cast<GLsizei>(source->Width()), static_cast<GLsizei>(source->Height()), GL_BGRA,
                 GL_UNSIGNED_BYTE, target->Memory().data());
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

// Validates both surfaces, binds the source for reading and the destination for drawing, blits,
// then repairs alpha if needed. A surface cannot be copied onto itself, and memory surfaces are
// refused on either side.
HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                            const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    Surface* from = dynamic_cast<Surface*>(source);
    Surface* to = dynamic_cast<Surface*>(destination);
    if (!from || !to || from == to || from->DeviceOf() != this || to->DeviceOf() != this ||
        from->GetKind() == Surface::Kind::Memory || to->GetKind() == Surface::Kind::Memory) {
        return D3DERR_INVALIDCALL;
    }
    const RECT src = sourceRect ? *sourceRect : WholeSurface(*from);
    const RECT dst = destRect ? *destRect : WholeSurface(*to);
    if (!InsideSurface(src, *from) || !InsideSurface(dst, *to)) {
        return D3DERR_INVALIDCALL;
    }
    const bool depth = from->IsDepth();
    // Depth copies only to depth, and colour only to a render target; a plain texture can be a
    // source but not a destination.
    if (depth != to->IsDepth() || (!depth && !to->IsRenderTarget())) {
        return D3DERR_INVALIDCALL;
    }
    // Depth copies go whole, between surfaces of one size and format.
    if (depth && (sourceRect || destRect || from->Width() != to->Width() || from->Height() != to->Height() ||
                  from->Format() != to->Format())) {
        return D3DERR_INVALIDCALL;
    }
    if (!BeginGl() || !to->CreateStorage()) {
        return D3DERR_INVALIDCALL;
    }
    FinishShownFrames(*from);
    to->MarkDrawn(mPresentCount);
    // Equal sample counts are blitted directly. A colour copy from 4 samples to 0 goes through the
    // resolved copy first, which lets it scale as well. Depth never takes that route.
    if (depth || from->Samples() == to->Samples()) {
        if (!from->CreateStorage()) {
            return D3DERR_INVALIDCALL;
        }
        AttachForRead(mReadFbo, *from);
    } else {
        GLuint resolved = 0;
        if (!ResolveForRead(*from, &resolved)) {
            return D3DERR_INVALIDCALL;
        }
    }
    // Bound only now, because resolving the source may have used mBlitFbo and left an attachment
    // on it.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, mBlitFbo);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth) {
        to->Attach(GL_DRAW_FRAMEBUFFER, DepthPoint(*to));
        mask = GL_DEPTH_BUFFER_BIT | (FindFormat(to->Format())->stencil ? GL_STENCIL_BUFFER_BIT : 0u);
    } else {
        to->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
    }
    // OpenGL rejects a linear filter when depth or stencil is in the mask.
    const GLenum glFilter = (filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC) && !depth ? GL_LINEAR
                                                                                                  : GL_NEAREST;
    // Takes out an error left by earlier calls, so that it is not blamed on the blit.
    glGetError();
    gl.BlitFramebuffer(src.left, src.top, src.right, src.bottom, dst.left, dst.top, dst.right, dst.bottom, mask,
                       glFilter);
    const GLenum error = glGetError();
    // A source format without alpha reads as 1.0 and needs no repair.
    if (!depth && to->KeepsAlphaOpaque() && HasAlpha(*FindFormat(from->Format()))) {
        // The copy brought the source's alpha along: put 255 back.
        glEnable(GL_SCISSOR_TEST);
        glScissor(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
        // Only alpha is writable during this clear, so the copied colours survive inside the
        // destination rectangle.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
    }
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    mTargetsDirty = true;
    // Checked after the clean-up, so a refused blit leaves the same attachments and flags as a
    // successful one.
    if (error != GL_NO_ERROR) {
        MessageOnce("StretchRect between these surfaces is not carried out (OpenGL error 0x%x)", error);
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

} // namespace lvd3d
