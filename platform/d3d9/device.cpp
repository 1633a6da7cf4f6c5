// The device's life: creation, the swap chain, Present with honest vertical
// sync, device loss and Reset, and the creation of resources.
#include "device.h"

#include "adapter.h"
#include "fragment_count.h"
#include "hooks.h"
#include "../window/window_internal.h"

#include <algorithm>
#include <chrono>

namespace lvd3d {

namespace {

// The parameter list is fixed by OpenGL's callback type; only the text is passed on.
void GLAPIENTRY DebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                             const GLchar* message, const void* user)
{
    (void)source;
    (void)type;
    (void)id;
    (void)severity;
    (void)length;
    (void)user;
    Message("OpenGL: %s", message);
}

// Intervals of two or more refreshes are refused, as the swap interval set later is either 0 or 1.
bool IsIntervalValid(UINT interval)
{
    return interval == D3DPRESENT_INTERVAL_DEFAULT || interval == D3DPRESENT_INTERVAL_ONE ||
           interval == D3DPRESENT_INTERVAL_IMMEDIATE;
}

} // namespace

Device::Device(Direct3D9* direct3D, HWND window, DWORD behaviorFlags, const GlLimits& limits)
    : mDirect3D(direct3D)
    , mWindow(window)
    , mThread(std::this_thread::get_id())
    , mLimits(limits)
{
    // Vertex processing and multithreading choices make no difference here:
    // resources are always safe to make on other threads.
    (void)behaviorFlags;
    // Balanced by the Release at the end of the destructor, so the Direct3D object is there for
    // every call in between. AttachDevice is likewise paired with DetachDevice.
    mDirect3D->AddRef();
    lvwin::AttachDevice(mWindow);
}

Device::~Device()
{
    // Resources keep the device alive, so only the swap chain is left here.
    if (BeginGl()) {
        // Bindings are dropped before the surfaces they may refer to.
        UnbindAll();
        ReleaseSwapChain();
        GLuint framebuffers[] = {mDrawFbo, mReadFbo, mBlitFbo};
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(3, framebuffers);
        glDeleteTextures(1, &mWhiteTexture);
        DeleteSimplePrograms();
        mStreamRing.Delete(*this);
        for (GLsync fence : mBatchFences) {
            if (fence) {
                gl.DeleteSync(fence);
            }
        }
        FragmentCountRelease();
        // BeginGl has already collected once; this takes the names queued since then, while the
        // context can still be used.
        CollectGarbage();
        lvwin::DetachDevice(mWindow);
    } else {
        // OpenGL and SDL belong to the device thread: what is left there is
        // freed with the process.
        Message("device released on another thread than its own");
    }
    mDirect3D->Release();
}

ULONG Device::Release()
{
    // The count is held in a local because the member no longer exists after delete.
    const long refs = --mRefs;
    if (refs == 0) {
        delete this;
    }
    return static_cast<ULONG>(refs);
}

// Gate for methods that need OpenGL. It refuses other threads, makes the window's context current
// and deletes what other threads have left behind. Callers must stop when it returns false.
bool Device::BeginGl()
{
    if (!OnDeviceThread()) {
        return false;
    }
    if (SDL_GL_GetCurrentContext() != mWindow->gl) {
        SDL_GL_MakeCurrent(mWindow->sdl, mWindow->gl);
        // Another context was in use, so the framebuffer bindings cannot be assumed and have to be
        // set again.
        mTargetsDirty = true;
    }
    CollectGarbage();
    return true;
}

// Deletes the OpenGL names that could not be deleted where they were released. The device's
// context must be current, as it is after the check in BeginGl.
void Device::CollectGarbage()
{
    std::vector<GLuint> textures;
    std::vector<GLuint> renderbuffers;
    std::vector<GLuint> framebuffers;
    std::vector<GLuint> programs;
    std::vector<GLuint> buffers;
    {
        // The lists are swapped out under the lock and deleted after it, so a thread that queues a
        // name waits for five swaps and not for OpenGL.
        std::lock_guard<std::mutex> guard(mGarbageLock);
        textures.swap(mDeadTextures);
        renderbuffers.swap(mDeadRenderbuffers);
        framebuffers.swap(mDeadFramebuffers);
        programs.swap(mDeadPrograms);
        buffers.swap(mDeadBuffers);
    }
    DeleteBuffers(buffers);
    for (GLuint program : programs) {
        gl.DeleteProgram(program);
    }
    if (!textures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    }
    if (!renderbuffers.empty()) {
        gl.DeleteRenderbuffers(static_cast<GLsizei>(renderbuffers.size()), renderbuffers.data());
    }
    if (!framebuffers.empty()) {
        // One of these may be bound, and deleting it would leave framebuffer 0 bound in its place.
        mTargetsDirty = true;
        gl.DeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    }
}

// The list holds plain pointers and takes no reference, so a resource has to be removed before its
// memory goes. Reset walks the list under the same lock.
void Device::AddResource(ResourceCore* resource)
{
    std::lock_guard<std::mutex> guard(mResourceLock);
    mResources.push_back(resource);
}

void Device::RemoveResource(ResourceCore* resource)
{
    std::lock_guard<std::mutex> guard(mResourceLock);
    // A resource that is not in the list changes nothing.
    mResources.erase(std::remove(mResources.begin(), mResources.end(), resource), mResources.end());
}

void Device::DeleteTexture(GLuint name)
{
    // OpenGL names can be deleted at once only on the device thread with its context current.
    // Otherwise the name is queued and CollectGarbage deletes it at the next BeginGl. The three
    // methods below follow the same pattern.
    if (OnDeviceThread() && SDL_GL_GetCurrentContext() == mWindow->gl) {
        glDeleteTextures(1, &name);
        return;
    }
    std::lock_guard<std::mutex> guard(mGarbageLock);
    mDeadTextures.push_back(name);
}

void Device::DeleteFramebuffer(GLuint name)
{
    if (OnDeviceThread() && SDL_GL_GetCurrentContext() == mWindow->gl) {
        // A framebuffer deleted while bound leaves 0 bound.
        mTargetsDirty = true;
        gl.DeleteFramebuffers(1, &name);
        return;
    }
    std::lock_guard<std::mutex> guard(mGarbageLock);
    mDeadFramebuffers.push_back(name);
}

void Device::DeleteRenderbuffer(GLuint name)
{
    if (OnDeviceThread() && SDL_GL_GetCurrentContext() == mWindow->gl) {
        gl.DeleteRenderbuffers(1, &name);
        return;
    }
    std::lock_guard<std::mutex> guard(mGarbageLock);
    mDeadRenderbuffers.push_back(name);
}

void Device::DeleteProgram(GLuint name)
{
    if (OnDeviceThread() && SDL_GL_GetCurrentContext() == mWindow->gl) {
        gl.DeleteProgram(name);
        return;
    }
    std::lock_guard<std::mutex> guard(mGarbageLock);
    mDeadPrograms.push_back(name);
}

// Shared by Initialize and Reset and free of OpenGL calls, so it can refuse a request before
// anything is changed.
HRESULT Device::CheckPresentParameters(D3DPRESENT_PARAMETERS* parameters) const
{
    if (!parameters) {
        return D3DERR_INVALIDCALL;
    }
    const D3DPRESENT_PARAMETERS& p = *parameters;
    // A window may leave the size at zero, to be taken from the window; full screen must name both
    // width and height.
    const bool sizeOk = p.Windowed || (p.BackBufferWidth > 0 && p.BackBufferHeight > 0);
    const bool formatOk = Direct3D9::IsBackBufferFormat(p.BackBufferFormat) ||
                          (p.Windowed && p.BackBufferFormat == D3DFMT_UNKNOWN);
    // A multisampled back buffer cannot also be lockable, since its pixels do not exist as single
    // values until they are resolved.
    const bool samplesOk = mDirect3D->IsSampleCountSupported(p.MultiSampleType) &&
                           !(p.MultiSampleType != D3DMULTISAMPLE_NONE &&
                             (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
    bool depthOk = true;
    if (p.EnableAutoDepthStencil) {
        const FormatInfo* depth = FindFormat(p.AutoDepthStencilFormat);
        depthOk = depth && depth->depth && depth->internal != 0;
    }
    const int maxSize = mLimits.maxTextureSize;
    const bool limitsOk = static_cast<int>(p.BackBufferWidth) <= maxSize &&
                          static_cast<int>(p.BackBufferHeight) <= maxSize;
    // One back buffer is the most that is accepted. A count of 0 passes too and becomes 1 in
    // BuildSwapChain.
    if (!sizeOk || !formatOk || !samplesOk || !depthOk || !limitsOk || !IsIntervalValid(p.PresentationInterval) ||
        p.BackBufferCount > 1) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT Device::Initialize(D3DPRESENT_PARAMETERS* parameters)
{
    HRESULT result = CheckPresentParameters(parameters);
    if (FAILED(result)) {
        return result;
    }
    // The context must be current before LoadGl, which looks up entry points for it. Everything
    // below depends on both.
    if (SDL_GL_MakeCurrent(mWindow->sdl, mWindow->gl) != 0 || !LoadGl(gl)) {
        Message("cannot use the window's OpenGL context: %s", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    mBufferObjects = gl.buffers && BufferObjectsWanted();
    // Streaming needs buffer objects as well as mapping of ranges, so turning buffer objects off
    // turns it off too.
    mStreaming = mBufferObjects && gl.MapBufferRange;
    if (DebugOutputWanted() && gl.DebugMessageCallback) {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output calls DebugMessage inside the OpenGL call that caused it, on the same
        // thread, so a breakpoint there shows the culprit.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        gl.DebugMessageCallback(DebugMessage, nullptr);
    }
    // OpenGL's default of 4 pads each row: a row of 5 pixels at 3 bytes is 15 bytes but would be
    // read as 16, and later rows would shift. With 1 the rows are taken as tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Direct3D's local viewer, and specular light added after texturing.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glFrontFace(GL_CCW);
    // These framebuffers and the white texture are made once. Reset does not remake them, and the
    // destructor deletes them.
    gl.GenFramebuffers(1, &mDrawFbo);
    gl.GenFramebuffers(1, &mReadFbo);
    gl.GenFramebuffers(1, &mBlitFbo);
    // Stages without a texture read white, so their operations still run.
    const GLubyte white[4] = {255, 255, 255, 255};
    glGenTextures(1, &mWhiteTexture);
    glBindTexture(GL_TEXTURE_2D, mWhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    result = BuildSwapChain(*parameters);
    if (FAILED(result)) {
        return result;
    }
    ReturnParameters(parameters);
    // Comes after BuildSwapChain because it reads mParameters, which is stored there only on
    // success.
    ApplyPresentationMode();
    SetDefaultState();
    return D3D_OK;
}

void Device::ReturnParameters(D3DPRESENT_PARAMETERS* parameters) const
{
    // The caller sees what was chosen for the zero and unknown fields.
    const HWND given = parameters->hDeviceWindow;
    *parameters = mParameters;
    parameters->hDeviceWindow = given;
}

// Fills in the open fields, then makes the back buffer and, if asked for, a depth buffer of the
// same size and sample count. Until both have storage mParameters keeps its old values.
HRESULT Device::BuildSwapChain(const D3DPRESENT_PARAMETERS& requested)
{
    // The old surfaces go first, so old and new ones need not fit in video memory together. If the
    // build then fails the device has no back buffer, which is why GetBackBuffer tests for null.
    ReleaseSwapChain();
    D3DPRESENT_PARAMETERS parameters = requested;
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(mWindow->sdl, &width, &height);
        if (parameters.BackBufferWidth == 0) {
            // At least 1, so that a window with no area still gives a valid surface size.
            parameters.BackBufferWidth = static_cast<UINT>(std::max(1, width));
        }
        if (parameters.BackBufferHeight == 0) {
            parameters.BackBufferHeight = static_cast<UINT>(std::max(1, height));
        }
    }
    if (parameters.BackBufferFormat == D3DFMT_UNKNOWN) {
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    parameters.BackBufferCount = 1;
    parameters.hDeviceWindow = mWindow;

    mBackBuffer = new Surface(this, Surface::Kind::Renderbuffer, parameters.BackBufferFormat,
                              parameters.BackBufferWidth, parameters.BackBufferHeight, D3DUSAGE_RENDERTARGET,
                              D3DPOOL_DEFAULT, parameters.MultiSampleType, ResourceCore::Ownership::SwapChain);
    bool ok = mBackBuffer->CreateStorage();
    if (ok && parameters.EnableAutoDepthStencil) {
        mAutoDepth = new Surface(this, Surface::Kind::Renderbuffer, parameters.AutoDepthStencilFormat,
                                 parameters.BackBufferWidth, parameters.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL,
                                 D3DPOOL_DEFAULT, parameters.MultiSampleType, ResourceCore::Ownership::SwapChain);
        ok = mAutoDepth->CreateStorage();
    }
    if (!ok) {
        // Also drops a back buffer that succeeded when the depth buffer did not, so no half-built
        // chain remains.
        ReleaseSwapChain();
        Message("cannot make a %ux%u back buffer with %u samples", parameters.BackBufferWidth,
                parameters.BackBufferHeight, static_cast<UINT>(parameters.MultiSampleType));
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    mParameters = parameters;
    mTargetsDirty = true;
    return D3D_OK;
}

// Each pointer or name is cleared after its release, so this can run on an empty or partly built
// chain and can run twice.
void Device::ReleaseSwapChain()
{
    if (mBackBuffer) {
        mBackBuffer->ReleaseCore();
        mBackBuffer = nullptr;
    }
    if (mAutoDepth) {
        mAutoDepth->ReleaseCore();
        mAutoDepth = nullptr;
    }
    if (mResolveRenderbuffer) {
        // The resolve and companion renderbuffers belong to the old chain and go with it.
        gl.DeleteRenderbuffers(1, &mResolveRenderbuffer);
        mResolveRenderbuffer = 0;
    }
    if (mCompanion.renderbuffer) {
        gl.DeleteRenderbuffers(1, &mCompanion.renderbuffer);
        mCompanion = Companion{};
    }
}

void Device::ApplyPresentationMode()
{
    const bool fullscreen = !mParameters.Windowed;
    // A failed switch is reported but not treated as an error: the device goes on in the mode the
    // window has.
    if (lvwin::IsFullscreen(mWindow) != fullscreen && !lvwin::SetFullscreen(mWindow, fullscreen)) {
        Message("cannot switch full screen: %s", SDL_GetError());
    }
    // The default interval and interval one both wait for one refresh; immediate does not wait.
    SDL_GL_SetSwapInterval(mParameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    // Zero makes PaceToRefresh start a new schedule at the next frame.
    mNextVsync = 0;
}

bool Device::IsLost() const
{
    return mNeedsReset || HookLost();
}

HRESULT Device::TestCooperativeLevel()
{
    if (HookLost()) {
        // While the hook simulates a loss, a consumed check reports the device as lost and later
        // ones as ready for Reset. This takes a program through both steps of its recovery.
        return HookConsumeLostCheck() ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
    }
    // A failed Reset has the same effect without the hook: the program is told to reset again.
    return mNeedsReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3D)
{
    if (!direct3D) {
        return D3DERR_INVALIDCALL;
    }
    mDirect3D->AddRef();
    *direct3D = mDirect3D;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps) {
        return D3DERR_INVALIDCALL;
    }
    FillCaps(mLimits, caps);
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (swapChain != 0) {
        return D3DERR_INVALIDCALL;
    }
    // A null mode is refused by the called method.
    return mDirect3D->GetAdapterDisplayMode(0, mode);
}

// Only records the flag and returns the one before it. Any nonzero value is stored as TRUE.
BOOL Device::ShowCursor(BOOL show)
{
    const BOOL previous = mCursorShown;
    mCursorShown = show ? TRUE : FALSE;
    return previous;
}

// Checks first, then changes. A refusal past the thread check sets mNeedsReset, so Present keeps
// failing until a later Reset succeeds. Textures and buffers outside the default pool do not stand
// in the way.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    if (!BeginGl()) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT result = CheckPresentParameters(parameters);
    if (FAILED(result)) {
        mNeedsReset = true;
        return result;
    }
    int held = 0;
    {
        std::lock_guard<std::mutex> guard(mResourceLock);
        for (ResourceCore* resource : mResources) {
            const bool swapChain = resource->GetOwnership() == ResourceCore::Ownership::SwapChain;
            // Direct3D requires default-pool resources to be released before a reset. Swap chain
            // surfaces count as well, because a caller that kept one from GetBackBuffer would be
            // left with a surface of the old chain.
            if ((resource->Pool() == D3DPOOL_DEFAULT || swapChain) && resource->HeldByOwners() > 0) {
                ++held;
            }
        }
    }
    if (held > 0) {
        Message("Reset refused: %d default-pool resources are still held by their owners", held);
        mNeedsReset = true;
        return D3DERR_INVALIDCALL;
    }
    if (HookConsumeResetFailure()) {
        mNeedsReset = true;
        return D3DERR_DEVICELOST;
    }
    // A scene left open is ended here, as the new chain starts outside one.
    mInScene = false;
    UnbindAll();
    result = BuildSwapChain(*parameters);
    if (FAILED(result)) {
        mNeedsReset = true;
        return result;
    }
    ReturnParameters(parameters);
    ApplyPresentationMode();
    SetDefaultState();
    // The lost state is cleared last, when the new chain is in place.
    HookClearLost();
    mNeedsReset = false;
    return D3D_OK;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirty)
{
    // The game shows whole frames in its own window: rectangles, another
    // window and dirty regions are not used.
    (void)sourceRect;
    (void)destRect;
    (void)destWindow;
    (void)dirty;
    if (IsLost()) {
        return D3DERR_DEVICELOST;
    }
    // Presenting inside a scene is refused, so EndScene must come first.
    if (mInScene || !BeginGl()) {
        return D3DERR_INVALIDCALL;
    }
    GLuint source = 0;
    // Gives the framebuffer to copy from, which is bound for reading below.
    if (!ResolveForRead(*mBackBuffer, &source)) {
        return D3DERR_DRIVERINTERNALERROR;
    }
    int windowWidth = 0;
    int windowHeight = 0;
    lvwin::DrawableSize(mWindow, &windowWidth, &windowHeight);
    const int width = static_cast<int>(mParameters.BackBufferWidth);
    const int height = static_cast<int>(mParameters.BackBufferHeight);
    int left = 0;
    int top = 0;
    int right = windowWidth;
    int bottom = windowHeight;
    if (!mParameters.Windowed && windowWidth > 0 && windowHeight > 0) {
        // Full screen keeps the picture's shape, with black bars.
        const double scale = std::min(static_cast<double>(windowWidth) / width,
                                      static_cast<double>(windowHeight) / height);
        const int shownWidth = static_cast<int>(width * scale + 0.5);
        const int shownHeight = static_cast<int>(height * scale + 0.5);
        left = (windowWidth - shownWidth) / 2;
        top = (windowHeight - shownHeight) / 2;
        right = left + shownWidth;
        bottom = top + shownHeight;
    }
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A scissor left from drawing would clip both the clear and the copy, and a colour mask would
    // hold back parts of the clear.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Only the bars around a picture that does not fill the window need
    // clearing; a picture that covers it all is a window of pixels less.
    if (left > 0 || top > 0 || right < windowWidth || bottom < windowHeight) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // An unscaled copy takes the pixels exactly; linear filtering is used when the size changes.
    const bool scaled = right - left != width || bottom - top != height;
    // The window counts rows from the bottom: this is where the picture is
    // turned the right way up.
    gl.BlitFramebuffer(0, 0, width, height, left, windowHeight - top, right, windowHeight - bottom,
                       GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    // The time spent in the swap tells PaceToRefresh whether the driver waited for the display.
    const Uint64 before = SDL_GetPerformanceCounter();
    SDL_GL_SwapWindow(mWindow->sdl);
    const Uint64 swapTicks = SDL_GetPerformanceCounter() - before;
    SendBatch();
    PaceToRefresh(swapTicks);
    // The framebuffer bindings were changed above, so the next drawing has to set its targets
    // again.
    mTargetsDirty = true;
    mFramesInFlight = true;
    ++mPresentCount;
    FragmentCountPresent(mPresentCount);
    return D3D_OK;
}

// The software rasterizer keeps every queued triangle binned in memory until
// its threads have drawn it, and lets the game queue several scenes ahead: a
// stage full of meshes held over a hundred megabytes that way. Work is sent
// in batches (a frame, or a bounded number of primitives). Sending a batch
// waits for the one sent two before it: each batch costs the rasterizer's
// threads a wake-up and a meeting at its end, and with one batch in hand
// they do not idle while the next is built.
void Device::SendBatch()
{
    // The count starts again for the next batch, even where fences are missing and nothing else is
    // done.
    mBatchPrimitives = 0;
    if (!gl.FenceSync) {
        return;
    }
    // The fences form a ring. The slot about to be reused holds the oldest batch, so waiting on it
    // limits how many are in flight. In the first rounds the slots are still empty and nothing is
    // waited for.
    GLsync& fence = mBatchFences[mBatchNext];
    mBatchNext = (mBatchNext + 1) % kBatchesInFlight;
    if (fence) {
        constexpr GLuint64 kSecond = 1000000000;
        // The wait is limited to one second, given in nanoseconds, so it cannot hang for good. The
        // flush bit makes sure that the fence itself has been sent.
        gl.ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
        gl.DeleteSync(fence);
    }
    fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Without a flush the batch and its fence could stay in the driver's queue and the rasterizer
    // would not start on them.
    glFlush();
}

// Waits in place of a swap that returned without blocking, so that a device asked for vertical
// sync still runs at the display's rate.
void Device::PaceToRefresh(Uint64 swapTicks)
{
    if (mParameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE || !RefreshPacing()) {
        return;
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    // Ticks for one refresh: with 1,000,000,000 ticks a second and 60 Hz this is 16,666,666.
    const Uint64 period = frequency / static_cast<Uint64>(lvwin::WindowRefreshRate(mWindow));
    const Uint64 now = SDL_GetPerformanceCounter();
    // A swap that blocked has waited for the blank itself.
    if (swapTicks >= period / 4 || mNextVsync == 0 || now >= mNextVsync + period) {
        mNextVsync = now + period;
        return;
    }
    if (now < mNextVsync) {
        const double seconds = static_cast<double>(mNextVsync - now) / static_cast<double>(frequency);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    // Advancing from the planned time and not from now keeps small oversleeps from adding up. A
    // frame late by less than a period skips the sleep and stays on the same schedule.
    mNextVsync += period;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !mBackBuffer) {
        return D3DERR_INVALIDCALL;
    }
    // This reference is the caller's to release, and Reset is refused while a swap chain surface
    // is still held.
    mBackBuffer->AddRef();
    *surface = mBackBuffer;
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    // Scenes do not nest: a second BeginScene fails and leaves the first one open.
    if (mInScene) {
        return D3DERR_INVALIDCALL;
    }
    mInScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!mInScene) {
        return D3DERR_INVALIDCALL;
    }
    mInScene = false;
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE* shared)
{
    (void)shared;
    if (!texture) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    const FormatInfo* info = FindFormat(format);
    const UINT maxSize = static_cast<UINT>(mLimits.maxTextureSize);
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    // Zero levels pass this test, since only a count above the full chain is refused. Compressed
    // formats need s3tc, and render targets must be in the default pool with a format that can be
    // drawn to. Depth textures are not offered.
    if (!info || !info->texture || (info->compressed && !mLimits.s3tc) || width == 0 || height == 0 ||
        width > maxSize || height > maxSize || levels > FullChainLevels(width, height) ||
        (usage & D3DUSAGE_DEPTHSTENCIL) ||
        (renderTarget && (pool != D3DPOOL_DEFAULT || !info->renderTarget))) {
        return D3DERR_INVALIDCALL;
    }
    *texture = new Texture(this, width, height, levels, usage, *info, pool);
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer, HANDLE* shared)
{
    (void)shared;
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    // The output was cleared just above, so a refused request leaves the caller with null and not
    // with an old pointer.
    if (length == 0) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new VertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE* shared)
{
    (void)shared;
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    // Indices are 16 or 32 bits wide; another format would leave their size undefined.
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new IndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                          IDirect3DSurface9** surface, HANDLE* shared)
{
    (void)quality;
    (void)discard;
    (void)shared;
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    const UINT maxSize = static_cast<UINT>(mLimits.maxTextureSize);
    // The tests match what CheckDeviceFormat and CheckDeviceMultiSampleType report, so a
    // combination those accept is refused here only for its size.
    if (!info || !info->depth || info->internal == 0 || !mDirect3D->IsSampleCountSupported(multiSample) ||
        width == 0 || height == 0 || width > maxSize || height > maxSize) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new Surface(this, Surface::Kind::Renderbuffer, format, width, height, D3DUSAGE_DEPTHSTENCIL,
                           D3DPOOL_DEFAULT, multiSample, ResourceCore::Ownership::Owned);
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* shared)
{
    (void)shared;
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    // Plain surfaces live in system memory: the default and managed pools are refused, as are
    // depth and index formats. The texture size limit does not apply to them.
    if (!info || info->depth || format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32 || width == 0 ||
        height == 0 || (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new Surface(this, Surface::Kind::Memory, format, width, height, 0, pool, D3DMULTISAMPLE_NONE,
                           ResourceCore::Ownership::Owned);
    return D3D_OK;
}

} // namespace lvd3d
