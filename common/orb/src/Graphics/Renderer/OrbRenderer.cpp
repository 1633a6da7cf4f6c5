/*
 * Runs the picture from the cameras to the back buffer. draw sorts both draw lists and executes
 * the scene list once per camera; composeFrame then works on that result: it handles the captures,
 * copies the frame, builds and adds the glow, runs the overlay list and lays the fade on top.
 * Overlays rely on the sort done in draw, so draw comes first. Cameras sit without gaps at the
 * front of their array, and the loops stop at the first null. Screen-sized resources are released
 * and rebuilt around a device reset by onLostDevice and onResetDevice.
 */
#include "Graphics/Renderer/OrbRenderer.h"

#include "Camera/OrbCamera.h"
#include "Debug/OrbDebugSwitch.h"
#include "Debug/OrbLogger.h"
#include "Debug/OrbProfiler.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbRenderTarget.h"
#include "Graphics/OrbTexture.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbShaderResource.h"
#include "OrbSystem.h"
#include "Utility/OrbGameTime.h"
#include "Utility/OrbVectorMath.h"
#include "port/d3dxeffect.h"
#include "port/dxerr.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Orb {

namespace {

// No texture coordinates: these quads are coloured by their vertices alone, so the texture is
// unbound before they are drawn.
constexpr DWORD kFadeFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr const char* kGlowEffect = "static_model.cfx";
constexpr u32 kHighlightSize = 128;
// The parity decides which highlight buffer holds the final result; getGlowResult derives it from
// this count.
constexpr s32 kLowpassPasses = 5;

struct FadeVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    MTX_Identity(&m);
    return m;
}

DWORD SettingsFilter()
{
    const System* system = System::getInstance();
    return system ? system->getTextureFilter() : D3DTEXF_POINT;
}

void SetMinMagFilter(DWORD filter)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
}

const DisplayModeSize& DisplayMode()
{
    const System* system = System::getInstance();
    // Display mode 1 stands in while no System exists.
    return System::getDisplayMode(system ? system->mDisplayMode : 1);
}

} // namespace

Renderer* Renderer::mpInstance = nullptr;

void* Renderer::operator new(std::size_t size)
{
    return Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
}

void Renderer::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

Renderer* Renderer::create()
{
    // The class operator new may return null here, so the memory is checked before the constructor
    // is placed in it. The global placement form is needed because the class declares its own
    // operator new.
    void* memory = operator new(sizeof(Renderer));
    return memory ? ::new (memory) Renderer : nullptr;
}

Renderer::Renderer()
    : mClearColor(0)
    , mClearViewport{}
    , mDrawViewport{}
    , mDrawRect{}
    , mOffscreenSize(0)
    , mBaseRect{}
    , mBaseViewport{}
    , mScreenRect{}
    , mSourceRect{}
    , mUnscaled(0)
    , mAreasEqual(0)
    , mScale(1.0f)
    , mEntriesLastFrame(0)
    , mMarkNewEntries(0)
    , mCameras{}
    , mCaptureViewport{}
    , mCaptureRequest(0)
    , mSubCaptureViewport{}
    , mSubCaptureRequest(0)
    , mRenderTargets{}
    , mFrameTarget{}
    , mCaptureTarget{}
    , mSubCaptureTarget{}
    , mBackBuffer(nullptr)
    , mDefaultDepth(nullptr)
    , mOwnDepth(nullptr)
    , mpPostFilter(nullptr)
    , mpEffect(nullptr)
    , mpHighlight{}
    , mpEye{}
    , mStereoFrame(0)
    , mFrustum{}
{
    ORB_ASSERT(!mpInstance && "Already instance constructed.");
    // Set before the camera and the screen resources are made, so code called from there can
    // already reach the instance.
    mpInstance = this;
    // White means no fade: drawFade returns early at full brightness.
    mFadeColor.set(0xFFFFFFFFu);
    mCaptureFade.set(0.0f);
    OXDX_SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    // The first camera takes slot 0. It has no target of its own.
    createCamera(OXCAM_FLAG_MAIN | OXCAM_FLAG_SFACECLEAR | OXCAM_FLAG_ZCLEAR, nullptr);
    createScreenResources();
}

Renderer::~Renderer()
{
    ORB_ASSERT(mpInstance && "Already instance destructed.");
    mpInstance = nullptr;
    destroyAllCameras();
    releaseScreenResources();
}

HRESULT Renderer::present()
{
    return OXDX_GetDevice()->Present(nullptr, nullptr, OXDX_GetPresentParameters()->hDeviceWindow, nullptr);
}

// ---- cameras and render targets ----------------------------------------------------

_OXCAM_T* Renderer::createCamera(u32 flags, OXRT_T* target)
{
    // The first null slot is also the end of the used ones, so a new camera is updated and drawn
    // last. If OXCAM_Create fails, the slot stays null and the caller gets null.
    for (_OXCAM_T*& slot : mCameras) {
        if (!slot) {
            slot = OXCAM_Create(flags, target);
            return slot;
        }
    }
    ORB_ASSERT_MSG(false, "Renderer::createCamera: 空き領域が無い\n");
    return nullptr;
}

// The cameras behind the freed one move down, because the loops over mCameras end at the first
// null. Destroying slot 1 of A, B, C leaves A, C, so C changes from slot 2 to slot 1 and a slot
// number kept by a caller goes stale.
void Renderer::destroyCamera(u32 slot)
{
    if (slot >= CAMERA_MAX || !mCameras[slot]) {
        return;
    }
    Memory::Allocater::Free(mCameras[slot], Memory::AREA_TYPE_SYS);
    for (u32 i = slot; i + 1 < CAMERA_MAX; ++i) {
        mCameras[i] = mCameras[i + 1];
    }
    mCameras[CAMERA_MAX - 1] = nullptr;
}

void Renderer::destroyAllCameras()
{
    for (_OXCAM_T*& slot : mCameras) {
        if (slot) {
            Memory::Allocater::Free(slot, Memory::AREA_TYPE_SYS);
            slot = nullptr;
        }
    }
}

_OXCAM_T* Renderer::getCamera(u32 slot) const
{
    return slot < CAMERA_MAX ? mCameras[slot] : nullptr;
}

Renderer::OXRT_T* Renderer::createRenderTarget()
{
    // The returned pointer refers to an element of the renderer's own array; the caller must not
    // free it. A slot counts as taken even if its texture could not be made.
    for (OXRT_T& slot : mRenderTargets) {
        if (!slot.inUse) {
            CreateTarget(&slot, static_cast<u32>(mOffscreenSize), D3DFMT_A8R8G8B8);
            return &slot;
        }
    }
    ORB_ASSERT_MSG(false, "Renderer::createRenderTarget: 空き領域が無い\n");
    return nullptr;
}

void Renderer::CreateTarget(OXRT_T* target, u32 size, D3DFORMAT format)
{
    const f32 edge = static_cast<f32>(size);
    // On failure object and surface stay null while inUse is still set, so users of a target have
    // to check both pointers.
    target->object = OXTEX_CreateDynamic(edge, edge, format);
    target->surface = nullptr;
    if (target->object && target->object->texture) {
        // This takes a reference on level 0, which ReleaseTarget gives back.
        target->object->texture->GetSurfaceLevel(0, &target->surface);
    }
    target->inUse = 1;
}

// Also works on an unused slot: a null surface is skipped and OXTEX_Delete ignores a null record.
void Renderer::ReleaseTarget(OXRT_T* target)
{
    if (target->surface) {
        target->surface->Release();
        target->surface = nullptr;
    }
    OXTEX_Delete(&target->object);
    target->inUse = 0;
}

// ---- screen resources ---------------------------------------------------------------

void Renderer::createScreenResources()
{
    // Needs everything from an earlier run to be released already, since the pointers below are
    // overwritten. The order matters: mOffscreenSize is set before the depth surface and the frame
    // target that use it, and the targets exist before the capture viewports are sized from them.
    IDirect3DDevice9* device = OXDX_GetDevice();
    const D3DPRESENT_PARAMETERS& parameters = *OXDX_GetPresentParameters();
    for (OXRT_T& slot : mRenderTargets) {
        slot = OXRT_T{};
    }
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &mBackBuffer))) {
        device->ColorFill(mBackBuffer, nullptr, 0x00000000);
    }
    // Kept so that releaseScreenResources can give the device its own depth buffer back; the call
    // adds a reference.
    device->GetDepthStencilSurface(&mDefaultDepth);

    const DisplayModeSize& mode = DisplayMode();
    // A width of 1024 still gives 1024, 1280 gives 2048. Squares of this size share mOwnDepth,
    // since a depth surface must be at least as large as the colour target it is used with.
    mOffscreenSize = mode.width > 1024 ? 2048 : 1024;
    const HRESULT depth =
        device->CreateDepthStencilSurface(static_cast<UINT>(mOffscreenSize), static_cast<UINT>(mOffscreenSize),
                                          D3DFMT_D16, parameters.MultiSampleType, parameters.MultiSampleQuality, TRUE,
                                          &mOwnDepth, nullptr);
    if (FAILED(depth)) {
        Logger::Warning("Renderer: CreateDepthStencilSurface : %s", DXGetErrorStringA(depth));
    }
    CreateTarget(&mFrameTarget, static_cast<u32>(mOffscreenSize), D3DFMT_X8R8G8B8);
    CreateTarget(&mCaptureTarget, mode.height > 600 ? 1024u : 512u, D3DFMT_A8R8G8B8);
    CreateTarget(&mSubCaptureTarget, 512, D3DFMT_A8R8G8B8);

    const System* system = System::getInstance();
    // Without the glow flag these three stay null, which is why the glow steps test mpPostFilter.
    // The highlight buffers are made together with it.
    if (system && system->checkFlag(SYSTEM_FLAG_GLOW)) {
        mpPostFilter = new RenderTarget("ポストフィルタ用バッファ");
        mpPostFilter->CreateColorTarget(parameters.BackBufferWidth, parameters.BackBufferHeight, D3DFMT_A8R8G8B8);
        mpHighlight[0] = new RenderTarget("ハイライト用バッファ1");
        mpHighlight[0]->CreateColorTarget(kHighlightSize, kHighlightSize, D3DFMT_A8R8G8B8);
        mpHighlight[1] = new RenderTarget("ハイライト用バッファ2");
        mpHighlight[1]->CreateColorTarget(kHighlightSize, kHighlightSize, D3DFMT_A8R8G8B8);
    }

    const u32 backWidth = parameters.BackBufferWidth;
    const u32 backHeight = parameters.BackBufferHeight;
    mScale = 1.0f;
    f32 drawnWidth = static_cast<f32>(mode.width);
    f32 drawnHeight = static_cast<f32>(mode.height);
    const bool fullscreen = !parameters.Windowed;
    // Only a full-screen back buffer wider than the mode is scaled, and by width alone. A 1280x720
    // mode on a 1920x1200 screen gives scale 1.5 and a picture of 1920x1080.
    if (fullscreen && backWidth > mode.width) {
        mScale = static_cast<f32>(backWidth) / static_cast<f32>(mode.width);
        Logger::Log("描画領域補正 %dx%d %.2f", static_cast<int>(mode.width), static_cast<int>(mode.height),
                    static_cast<double>(mScale));
        // The round trip through u32 cuts the size to whole pixels, so the viewport and the
        // rectangle agree.
        drawnWidth = static_cast<f32>(static_cast<u32>(static_cast<f32>(mode.width) * mScale));
        drawnHeight = static_cast<f32>(static_cast<u32>(static_cast<f32>(mode.height) * mScale));
    }
    mClearViewport = D3DVIEWPORT9{0, 0, backWidth, backHeight, 0.0f, 1.0f};
    mDrawViewport = D3DVIEWPORT9{0, 0, static_cast<DWORD>(drawnWidth), static_cast<DWORD>(drawnHeight), 0.0f, 1.0f};
    mDrawRect[0] = 0.0f;
    mDrawRect[1] = 0.0f;
    mDrawRect[2] = drawnWidth;
    mDrawRect[3] = drawnHeight;
    mBaseRect[0] = 0.0f;
    mBaseRect[1] = 0.0f;
    mBaseRect[2] = static_cast<f32>(mode.width);
    mBaseRect[3] = static_cast<f32>(mode.height);
    Logger::Log("Width %d/%d, Height %d/%d", static_cast<int>(drawnWidth), static_cast<int>(mode.width),
                static_cast<int>(drawnHeight), static_cast<int>(mode.height));
    if (fullscreen) {
        // A picture larger than the back buffer (a display mode narrower
        // than the screen, scaled by width) keeps its top-left corner.
        const f32 offsetX = std::fmax(0.0f, (static_cast<f32>(backWidth) - drawnWidth) * 0.5f);
        const f32 offsetY = std::fmax(0.0f, (static_cast<f32>(backHeight) - drawnHeight) * 0.5f);
        mDrawRect[0] = offsetX;
        mDrawRect[1] = offsetY;
        // mDrawRect holds edges, not a size: left, top, right, bottom. In the 1920x1200 example
        // the offset is (1200 - 1080) / 2 = 60, giving {0, 60, 1920, 1140}. drawFade uses it in
        // this form, while the viewport keeps its width and height.
        mDrawRect[2] = drawnWidth + offsetX;
        mDrawRect[3] = drawnHeight + offsetY;
        mDrawViewport.X = static_cast<DWORD>(offsetX);
        mDrawViewport.Y = static_cast<DWORD>(offsetY);
    }
    // When the sizes differ, draw first clears the whole back buffer so the borders around the
    // picture become black.
    mAreasEqual = mClearViewport.Width == mDrawViewport.Width && mClearViewport.Height == mDrawViewport.Height;
    if (!mAreasEqual) {
        Logger::Log("クリア領域と描画領域が一致しないのでスケーリング");
    }
    Logger::Log("描画矩形   %0.0f, %0.0f, %0.0f, %0.0f", static_cast<double>(mDrawRect[0]),
                static_cast<double>(mDrawRect[1]), static_cast<double>(mDrawRect[2]), static_cast<double>(mDrawRect[3]));
    Logger::Log("描画領域   %d, %d, %d, %d", static_cast<int>(mDrawViewport.X), static_cast<int>(mDrawViewport.Y),
                static_cast<int>(mDrawViewport.Width), static_cast<int>(mDrawViewport.Height));
    Logger::Log("クリア領域 %d, %d, %d, %d", static_cast<int>(mClearViewport.X), static_cast<int>(mClearViewport.Y),
                static_cast<int>(mClearViewport.Width), static_cast<int>(mClearViewport.Height));

    mBaseViewport = D3DVIEWPORT9{0, 0, mode.width, mode.height, 0.0f, 1.0f};
    // A target that could not be made gives a size of 0 instead of a read through null.
    const auto sizeOf = [](const OXRT_T& target) {
        return target.object ? static_cast<DWORD>(target.object->width) : 0u;
    };
    mCaptureViewport = D3DVIEWPORT9{0, 0, sizeOf(mCaptureTarget), sizeOf(mCaptureTarget), 0.0f, 1.0f};
    mSubCaptureViewport = D3DVIEWPORT9{0, 0, sizeOf(mSubCaptureTarget), sizeOf(mSubCaptureTarget), 0.0f, 1.0f};
    // Both rectangles stay in display mode units. The glow quad gets its scale later from
    // DrawScaled.
    for (f32* rect : {mScreenRect, mSourceRect}) {
        rect[0] = 0.0f;
        rect[1] = 0.0f;
        rect[2] = static_cast<f32>(mode.width);
        rect[3] = static_cast<f32>(mode.height);
    }
    // Lets the screen filter use point sampling when one source pixel lands on one screen pixel.
    mUnscaled = std::fabs(drawnWidth - static_cast<f32>(mode.width)) < 0.0001f &&
                std::fabs(drawnHeight - static_cast<f32>(mode.height)) < 0.0001f;
}

// Unbinds first, then releases in any order. Every pointer becomes null, so a second call, such as
// the destructor's after a lost device, releases nothing twice.
void Renderer::releaseScreenResources()
{
    OXDX_SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    // The device's bindings would keep the targets released below alive,
    // and with them the device: back to its own buffers, no textures.
    if (IDirect3DDevice9* device = OXDX_GetDevice()) {
        for (DWORD stage = 0; stage < 8; ++stage) {
            OXDX_SetTexture(stage, nullptr);
        }
        if (mBackBuffer) {
            device->SetRenderTarget(0, mBackBuffer);
        }
        // A null default depth is valid here and simply unbinds the current one.
        device->SetDepthStencilSurface(mDefaultDepth);
    }
    delete mpPostFilter;
    mpPostFilter = nullptr;
    for (RenderTarget*& buffer : mpHighlight) {
        delete buffer;
        buffer = nullptr;
    }
    releaseEyeTargets();
    ReleaseTarget(&mFrameTarget);
    ReleaseTarget(&mCaptureTarget);
    ReleaseTarget(&mSubCaptureTarget);
    for (IDirect3DSurface9** surface : {&mBackBuffer, &mDefaultDepth, &mOwnDepth}) {
        if (*surface) {
            (*surface)->Release();
            *surface = nullptr;
        }
    }
    for (OXRT_T& slot : mRenderTargets) {
        ReleaseTarget(&slot);
    }
}

// Which slots and eye targets existed is noted before the release, because ReleaseTarget clears
// inUse. Resources in the default pool have to be gone before the device can be reset.
void Renderer::onLostDevice()
{
    for (u32 i = 0; i < RENDER_TARGET_MAX; ++i) {
        mLostSlots[i] = mRenderTargets[i].inUse;
    }
    mLostEyes = mpEye[0] != nullptr;
    releaseScreenResources();
}

// The noted slots are filled again at the same index, so pointers to a slot stay valid across a
// reset. The record and surface inside are new and their contents are lost, so copies of those
// pointers must not be kept.
void Renderer::onResetDevice()
{
    // Has to come first: it clears all the slots and works out the off-screen size again, which
    // the display mode may have changed.
    createScreenResources();
    for (u32 i = 0; i < RENDER_TARGET_MAX; ++i) {
        if (mLostSlots[i]) {
            CreateTarget(&mRenderTargets[i], static_cast<u32>(mOffscreenSize), D3DFMT_A8R8G8B8);
            mLostSlots[i] = 0;
        }
    }
    if (mLostEyes) {
        createEyeTargets();
        mLostEyes = 0;
    }
    OXDX_SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
}

// ---- frame ---------------------------------------------------------------------------

void Renderer::update()
{
    for (_OXCAM_T* cam : mCameras) {
        if (!cam) {
            break;
        }
        OXCAM_Update(cam);
    }
    // Fades advance by the frame time and not by calls, so their length holds when frames are
    // dropped.
    const f32 step = GameTime::GetDeltaFrame();
    mFadeColor.update(step);
    mCaptureFade.update(step);
}

void Renderer::draw()
{
    // One sort serves all cameras. The overlay list is sorted here too, though it runs only in
    // executeOverlayLists, so entries added to it after this point would be drawn out of order.
    OXPERF_Begin("DrawListSort", 0xA0B40000);
    mDrawLists[DRAW_LIST_SCENE].sort();
    mDrawLists[DRAW_LIST_OVERLAY].sort();
    OXPERF_End("DrawListSort");
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!mAreasEqual) {
        // Clear is limited to the viewport: this one covers the borders in black, the next one
        // only the picture in mClearColor.
        device->SetViewport(&mClearViewport);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    }
    device->SetViewport(&mDrawViewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, mClearColor, 1.0f, 0);
    executeDrawLists();
}

void Renderer::executeDrawLists()
{
    OXPERF_Begin("DrawListExec", 0xA0320000);
    IDirect3DDevice9* device = OXDX_GetDevice();
    setMipFilter(true);
    const D3DXMATRIX identity = Identity();
    for (_OXCAM_T* cam : mCameras) {
        if (!cam) {
            break;
        }
        OXCAM_Apply(cam);
        // Set again for each camera, because the callbacks run for the previous one may have left
        // a world matrix of their own.
        device->SetTransform(D3DTS_WORLD, &identity);
        // Only the low 8 bits of the camera's flags select entries; the rest steer the camera
        // itself.
        mDrawLists[DRAW_LIST_SCENE].execute(cam->flags);
    }
    OXPERF_End("DrawListExec");
}

// Releasing first makes a repeated call rebuild the pair without leaking the old one.
void Renderer::createEyeTargets()
{
    releaseEyeTargets();
    // Squares of the off-screen size, so the renderer's own depth surface
    // fits them.
    const u32 size = static_cast<u32>(mOffscreenSize);
    mpEye[0] = new RenderTarget("ステレオ用バッファA");
    mpEye[0]->CreateColorTarget(size, size, D3DFMT_A8R8G8B8);
    mpEye[1] = new RenderTarget("ステレオ用バッファB");
    mpEye[1]->CreateColorTarget(size, size, D3DFMT_A8R8G8B8);
}

void Renderer::releaseEyeTargets()
{
    for (RenderTarget*& eye : mpEye) {
        delete eye;
        eye = nullptr;
    }
}

// Each call renders one eye, so a full pair takes two calls. It does nothing until
// createEyeTargets has made both targets.
void Renderer::drawStereo()
{
    if (!mpEye[0] || !mpEye[1]) {
        return;
    }
    ++mStereoFrame;
    // The counter is raised first: call 1 is odd and draws eye A, call 2 draws eye B.
    const bool eyeB = (mStereoFrame & 1) == 0;
    RenderTarget* eye = mpEye[eyeB ? 1 : 0];
    OXPERF_Begin("DrawListExec", 0xA0320000);
    IDirect3DDevice9* device = OXDX_GetDevice();
    setMipFilter(true);
    OXDX_SetDefaultRenderState();
    device->SetDepthStencilSurface(mOwnDepth);
    eye->SetTarget(0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Comes after Clear and overwrites its colour, so alpha starts at 0 as well. The depth of 1.0
    // still comes from Clear, as the eye targets have no depth surface of their own.
    eye->FillSurfaces();
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const D3DXMATRIX identity = Identity();
    for (_OXCAM_T* cam : mCameras) {
        if (!cam) {
            break;
        }
        // Saved because the camera itself is moved for this eye; the game's own position and
        // target are put back below.
        const D3DXVECTOR3 keptEye = cam->position;
        const D3DXVECTOR3 keptTarget = cam->target;
        // A step of 0.04 along the camera's own x axis, turned into world space by the inverse
        // view matrix. Eye B adds it and eye A subtracts it, so the eyes are 0.08 apart.
        const D3DXVECTOR3 side(0.04f, 0.0f, 0.0f);
        D3DXVECTOR3 offset;
        VEC3_TransformNormal(&offset, OXCAM_GetInvView(cam), &side);
        D3DXVECTOR3 sight;
        VEC3_Sub(&sight, &keptTarget, &keptEye);
        // The sight length is kept so the shifted target is as far from the eye as before.
        const f32 length = VEC3_Length(&sight);
        D3DXVECTOR3 direction;
        VEC3_Normalize(&direction, &sight);
        D3DXVECTOR3 aim;
        // A camera at the origin looking along z at a target 10 away aims at (0, 0, 5). Eye B
        // moves to (0.04, 0, 0), and its target becomes about (-0.04, 0, 10): the sight lines
        // cross at 5.
        VEC3_Scale(&aim, &direction, 5.0f);
        VEC3_Add(&aim, &keptEye, &aim);
        if (eyeB) {
            VEC3_Add(&cam->position, &keptEye, &offset);
        } else {
            VEC3_Sub(&cam->position, &keptEye, &offset);
        }
        // Both eyes look at the same point 5 units ahead.
        VEC3_Sub(&sight, &aim, &cam->position);
        VEC3_Normalize(&direction, &sight);
        VEC3_Scale(&direction, &direction, length);
        VEC3_Add(&cam->target, &cam->position, &direction);
        // The matrices have to be rebuilt from the moved position before they are applied.
        OXCAM_Refresh(cam);
        OXCAM_Apply(cam);
        device->SetTransform(D3DTS_WORLD, &identity);
        mDrawLists[DRAW_LIST_SCENE].execute(cam->flags);
        // Matrices back too: the next eye's side step is taken from them.
        cam->position = keptEye;
        cam->target = keptTarget;
        OXCAM_Refresh(cam);
    }
    // The eye's tint, added over the whole target.
    setMipFilter(false);
    // With no texture bound the quad contributes the tint alone.
    OXDX_SetTexture(0, nullptr);
    OXDX_SetFVF(kFadeFvf);
    OXDX_SetRenderState(D3DRS_ZENABLE, TRUE);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Additive blending saturates: eye B ends with red at 255 everywhere, so its picture survives
    // in green and blue only. Eye A is the reverse and keeps just its red.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const f32 width = static_cast<f32>(eye->GetWidth());
    const f32 height = static_cast<f32>(eye->GetHeight());
    const D3DCOLOR tint = eyeB ? 0xFFFF0000u : 0xFF00FFFFu;
    const FadeVertex fan[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f, tint},
        {width, 0.0f, 0.0f, 1.0f, tint},
        {width, height, 0.0f, 1.0f, tint},
        {0.0f, height, 0.0f, 1.0f, tint},
    };
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(FadeVertex));
    // The factors were set directly on the device, past OXDX_SetBlendMode, so they are put back by
    // hand to the usual alpha pair.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    OXPERF_End("DrawListExec");
}

// Runs on whatever draw has sorted, straight onto the composed picture. Mip levels are off and the
// filter from the settings is used.
void Renderer::executeOverlayLists()
{
    OXPERF_Begin("DrawListExec", 0xA0320000);
    IDirect3DDevice9* device = OXDX_GetDevice();
    SetMinMagFilter(SettingsFilter());
    setMipFilter(false);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const D3DXMATRIX identity = Identity();
    for (_OXCAM_T* cam : mCameras) {
        if (!cam) {
            break;
        }
        OXCAM_Apply(cam);
        device->SetTransform(D3DTS_WORLD, &identity);
        mDrawLists[DRAW_LIST_OVERLAY].execute(cam->flags);
    }
    OXPERF_End("DrawListExec");
}

bool Renderer::addDrawList(u32 list, s32 priority, u32 layer, u32 flags, DrawList::Callback callback,
                           DrawList::Argument argument)
{
    // Reports an unknown list the same way as a full one, so the caller learns only that nothing
    // was queued.
    if (list >= DRAW_LIST_COUNT) {
        return false;
    }
    return mDrawLists[list].addList(priority, layer, flags, callback, argument);
}

void Renderer::resetDrawLists(bool markedOnly)
{
    if (markedOnly) {
        for (DrawList& list : mDrawLists) {
            list.removeMarked();
        }
    } else {
        // Counted before the reset, so the number includes entries carried over for paused layers.
        mEntriesLastFrame = mDrawLists[0].getCount() + mDrawLists[1].getCount();
        for (DrawList& list : mDrawLists) {
            list.reset();
        }
    }
    // Marking ends with either kind of reset and must be switched on again for the next batch.
    mMarkNewEntries = 0;
}

// ---- fades and captures ---------------------------------------------------------------

void Renderer::startFade(s32 frames, u32 from, u32 to)
{
    mFadeColor.start(TRANS_MODE_ONCE, static_cast<f32>(frames), TRANS_CURVE_LINEAR, 0, from, to, false);
}

void Renderer::startFadeTo(s32 frames, u32 to)
{
    // Starting from the current colour avoids a jump when another fade is still running.
    startFade(frames, mFadeColor.getCurrent(), to);
}

// Asks for a picture of the screen and starts its weight at 1, falling to 0. The request is served
// by captureFrame, and until then drawCaptureFade stays silent so that it never shows an older
// capture.
void Renderer::startCaptureFade(s32 frames)
{
    mCaptureRequest = 1;
    mCaptureFade.start(TRANS_MODE_ONCE, static_cast<f32>(frames), TRANS_CURVE_LINEAR, 0, 1.0f, 0.0f, false);
}

// Turns the fade colour into a black quad; only the mean of red, green and blue counts, not the
// hue. For 0xFF808080 the mean is 128 and the alpha 127, giving 0x7F000000. Pure red has mean 85
// and darkens with alpha 170.
void Renderer::drawFade()
{
    const u32 colour = mFadeColor.getCurrent();
    const f32 brightness =
        static_cast<f32>(((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3.0f;
    // The limit lies just below 255 so that rounding in the division cannot leave a nearly
    // invisible quad to draw.
    if (brightness >= 254.9999f) {
        return;
    }
    const u32 alpha = static_cast<u32>(255.0f - brightness);
    const D3DCOLOR black = alpha << 24;
    const f32* r = mDrawRect;
    // Strip order, with r[2] and r[3] used as the right and bottom edges. The quad covers the
    // picture and leaves the borders alone.
    const FadeVertex quad[4] = {
        {r[0], r[1], 0.0f, 1.0f, black},
        {r[2], r[1], 0.0f, 1.0f, black},
        {r[0], r[3], 0.0f, 1.0f, black},
        {r[2], r[3], 0.0f, 1.0f, black},
    };
    IDirect3DDevice9* device = OXDX_GetDevice();
    const D3DXMATRIX identity = Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    OXDX_SetRenderState(D3DRS_ZENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    OXDX_SetRenderState(D3DRS_FOGENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
    OXDX_SetBlendMode(OXDX_BLEND_HALF);
    OXDX_SetTexture(0, nullptr);
    OXDX_SetFVF(kFadeFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(FadeVertex));
}

void Renderer::SetScreenFilter()
{
    SetMinMagFilter(mUnscaled ? D3DTEXF_POINT : SettingsFilter());
}

// Copies mFrameTarget, which composeFrame refreshes only after this call, so the capture shows the
// picture of the previous composed frame. The request is cleared first, so one request gives one
// capture. The capture target stays bound afterwards; composeFrame binds the back buffer again.
void Renderer::captureFrame()
{
    if (!mCaptureRequest) {
        return;
    }
    mCaptureRequest = 0;
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderTarget(0, mCaptureTarget.surface);
    device->SetDepthStencilSurface(mOwnDepth);
    device->SetViewport(&mCaptureViewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    SetMinMagFilter(SettingsFilter());
    // The screen rectangle is squeezed into a square, for example 1280x720 into 1024x1024;
    // drawCaptureFade stretches it back to the screen's shape.
    const f32 destination[4] = {0.0f, 0.0f, static_cast<f32>(mCaptureViewport.Width),
                                static_cast<f32>(mCaptureViewport.Height)};
    OXTEX_Draw(mFrameTarget.object, destination, mSourceRect, 0xFFFFFFFF);
    // Binding a render target resets the viewport to the whole target, and the capture set its
    // own, so the screen-sized one is put back.
    device->SetViewport(&mBaseViewport);
    SetScreenFilter();
}

// The same steps as captureFrame with a request, target and viewport of its own, so both captures
// can be taken in one frame. The result is what texture id 2 returns.
void Renderer::captureSubFrame()
{
    if (!mSubCaptureRequest) {
        return;
    }
    mSubCaptureRequest = 0;
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderTarget(0, mSubCaptureTarget.surface);
    device->SetDepthStencilSurface(mOwnDepth);
    device->SetViewport(&mSubCaptureViewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    SetMinMagFilter(SettingsFilter());
    const f32 destination[4] = {0.0f, 0.0f, static_cast<f32>(mSubCaptureViewport.Width),
                                static_cast<f32>(mSubCaptureViewport.Height)};
    OXTEX_Draw(mFrameTarget.object, destination, mSourceRect, 0xFFFFFFFF);
    device->SetViewport(&mBaseViewport);
    SetScreenFilter();
}

void Renderer::drawCaptureFade()
{
    // A pending request means the target still holds an old picture, so the fade waits for the
    // next composed frame.
    if (mCaptureFade.getMode() == TRANS_MODE_STOP || mCaptureRequest || !mCaptureTarget.object) {
        return;
    }
    SetMinMagFilter(SettingsFilter());
    const f32 size = mCaptureTarget.object->width;
    const f32 source[4] = {0.0f, 0.0f, size, mCaptureTarget.object->height};
    const f32 destination[4] = {mScreenRect[0], mScreenRect[1] + static_cast<f32>(getOffsetY()), mScreenRect[2],
                                mScreenRect[3]};
    // A weight of 0.5 gives alpha 127 and the colour 0x7FFFFFFF. The addition acts as a bitwise
    // or, since the shifted alpha leaves the low 24 bits zero.
    const u32 alpha = static_cast<u32>(mCaptureFade.getCurrent() * 255.0f);
    OXTEX_Draw(mCaptureTarget.object, destination, source, (alpha << 24) + 0xFFFFFFu);
    SetScreenFilter();
}

// ---- sampler state ---------------------------------------------------------------------

void Renderer::setMipFilter(bool on)
{
    OXDX_GetDevice()->SetSamplerState(0, D3DSAMP_MIPFILTER, on ? D3DTEXF_POINT : D3DTEXF_NONE);
}

void Renderer::setTextureFilter(bool smooth, bool point)
{
    // smooth wins over both other conditions. It selects the filter from the settings, which can
    // itself be point sampling.
    SetMinMagFilter(((point || mUnscaled) && !smooth) ? D3DTEXF_POINT : SettingsFilter());
}

// ---- frustum ---------------------------------------------------------------------------

void Renderer::updateFrustum(u32, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    D3DXMATRIX viewProjection;
    D3DXMATRIX inverse;
    // With Direct3D's row vectors the left factor acts first, so b is the view matrix and a the
    // projection.
    MTX_Multiply(&viewProjection, b, a);
    // A product that cannot be inverted leaves the planes of the last good call in place.
    if (!MTX_Inverse(&inverse, &viewProjection)) {
        return;
    }
    // corners[z][y][x] of the clip volume, back in the world.
    D3DXVECTOR3 corners[2][2][2];
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    for (int z = 0; z < 2; ++z) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                // Direct3D's clip volume runs from -1 to 1 in x and y but from 0 to 1 in z.
                const D3DXVECTOR3 clip(x ? 1.0f : -1.0f, y ? 1.0f : -1.0f, static_cast<f32>(z));
                // This function also divides by w, which a perspective matrix needs to give real
                // world positions.
                D3DXVec3TransformCoord(&corners[z][y][x], &clip, &inverse);
                VEC3_Add(&centre, &centre, &corners[z][y][x]);
            }
        }
    }
    // The mean of the eight corners lies inside the frustum and serves below to tell which side of
    // a plane is the inner one.
    VEC3_Scale(&centre, &centre, 0.125f);
    // Three corners are enough for each plane. Their winding does not matter, because the sign is
    // corrected afterwards.
    const D3DXVECTOR3* faces[6][3] = {
        {&corners[0][0][0], &corners[0][1][0], &corners[0][1][1]}, // near
        {&corners[1][0][0], &corners[1][1][0], &corners[1][1][1]}, // far
        {&corners[0][0][0], &corners[1][0][0], &corners[1][1][0]}, // left
        {&corners[0][0][1], &corners[1][0][1], &corners[1][1][1]}, // right
        {&corners[0][1][0], &corners[1][1][0], &corners[1][1][1]}, // top
        {&corners[0][0][0], &corners[1][0][0], &corners[1][0][1]}, // bottom
    };
    for (int i = 0; i < 6; ++i) {
        D3DXVECTOR3 edge1;
        D3DXVECTOR3 edge2;
        D3DXVECTOR3 normal;
        VEC3_Sub(&edge1, faces[i][1], faces[i][0]);
        VEC3_Sub(&edge2, faces[i][2], faces[i][0]);
        VEC3_Cross(&normal, &edge1, &edge2);
        VEC3_Normalize(&normal, &normal);
        f32 d = -VEC3_Dot(&normal, faces[i][0]);
        // Normals face out of the frustum.
        if (VEC3_Dot(&normal, &centre) + d > 0.0f) {
            // Normal and distance are negated together, which keeps the same plane and only swaps
            // its sides.
            VEC3_Scale(&normal, &normal, -1.0f);
            d = -d;
        }
        mFrustum[i] = D3DXPLANE(normal.x, normal.y, normal.z, d);
    }
}

// The planes have unit normals facing out, so the sum is a distance in world units, and 0.5 is a
// margin. For a plane at x = 10, a point at 10.4 still counts as inside and one at 10.6 as
// outside. Without a renderer no point is outside.
bool Renderer::isOutsideFrustum(const D3DXVECTOR3* point)
{
    const Renderer* renderer = getInstance();
    if (!renderer) {
        return false;
    }
    for (const D3DXPLANE& plane : renderer->mFrustum) {
        if (plane.a * point->x + plane.b * point->y + plane.c * point->z + plane.d > 0.5f) {
            return true;
        }
    }
    return false;
}

// ---- glow post-filter --------------------------------------------------------------------

void Renderer::loadEffect()
{
    using IO::Resource::ResourceManager;
    using IO::Resource::ShaderResource;
    // If the shader is not loaded, mpEffect keeps its value; while it is null both glow steps are
    // skipped. The effect is not released by the renderer, so the resource must outlive its use.
    ShaderResource* shader = ResourceManager::GetResource<ShaderResource>(kGlowEffect, IO::Resource::TYPE_SHADER);
    if (shader) {
        mpEffect = shader->GetEffect();
    }
}

// Checked anew by each glow step, so the debug switch takes effect without rebuilding any buffers.
bool Renderer::IsGlowEnabled() const
{
    const System* system = System::getInstance();
    return system && system->checkFlag(SYSTEM_FLAG_GLOW) && Debug::IsGlareOn();
}

// The order of steps is the design: the glow source is copied before the capture fade is drawn, so
// that fade does not glow; captures read the old frame copy before it is replaced; the glow lies
// under the overlays, and the screen fade covers both.
void Renderer::composeFrame()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    // The copy itself happens inside this condition, and only when the glow is on and its buffer
    // exists.
    if (IsGlowEnabled() && mpPostFilter && FAILED(mpPostFilter->CopyBackBuffer())) {
        // Without its copy the glow cannot run: it stays off from now on.
        delete mpPostFilter;
        mpPostFilter = nullptr;
    }
    SetScreenFilter();
    setMipFilter(false);
    drawCaptureFade();
    captureFrame();
    captureSubFrame();

    const f32* base = mBaseRect;
    const LONG offsetY = getOffsetY();
    // The source is moved down by the vertical offset while the destination starts at the base
    // rectangle. Both have the same size, so no filtering is needed.
    const RECT source{static_cast<LONG>(base[0]), static_cast<LONG>(base[1]) + offsetY, static_cast<LONG>(base[2]),
                      static_cast<LONG>(base[3]) + offsetY};
    const RECT destination{static_cast<LONG>(base[0]), static_cast<LONG>(base[1]), static_cast<LONG>(base[2]),
                           static_cast<LONG>(base[3])};
    const HRESULT copied = device->StretchRect(mBackBuffer, &source, mFrameTarget.surface, &destination, D3DTEXF_NONE);
    if (FAILED(copied)) {
        // The frame goes on without its copy, so this is no fatal error.
        Logger::Warning("DirectX Error : StretchRect is %s\n", DXGetErrorDescriptionA(copied));
    }
    buildGlow();
    // The captures and buildGlow leave their own targets bound. The viewport is set after the
    // target because SetRenderTarget resets it to the full surface.
    device->SetRenderTarget(0, mBackBuffer);
    device->SetDepthStencilSurface(mOwnDepth);
    device->SetViewport(&mDrawViewport);
    addGlow();
    executeOverlayLists();
    drawFade();
    SetMinMagFilter(SettingsFilter());
}

void Renderer::buildGlow()
{
    // Without the effect there is nothing to filter with.
    if (!IsGlowEnabled() || !mpPostFilter || !mpEffect) {
        return;
    }
    // First extracts the highlights from the full picture into buffer 0, then filters them back
    // and forth between the two small buffers.
    IDirect3DDevice9* device = OXDX_GetDevice();
    mpHighlight[0]->FillSurfaces();
    mpHighlight[1]->FillSurfaces();
    mpHighlight[0]->SetTarget(0);
    device->SetViewport(&mpHighlight[0]->GetViewport());
    // The texture is multiplied by the vertex colour; the quads are white, so it passes through
    // unchanged.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    OXDX_SetBlendMode(OXDX_BLEND_HALF);
    OXDX_SetRenderState(D3DRS_ZENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

    mpPostFilter->SetEffect(mpEffect, "HighlightShader");
    // Read through the pointer on each frame, so a change made in the debug settings shows at
    // once.
    mpEffect->SetFloat("HighlightParam", *Debug::GetHighlightParam());
    float rect[4];
    mpHighlight[0]->GetRect(rect);
    // Shrinks the whole back buffer copy into the 128x128 target in one draw.
    mpPostFilter->Draw(rect, 0xFFFFFFFF, nullptr);

    // The start is half a texel of a 128 wide buffer: 0.5 / 128 = 0.00390625. The last two values
    // are a width and height, so u ends at 0.00390625 + 1.00390625 = 1.0078125.
    static const float kLowpassRect[4] = {0.00390625f, 0.00390625f, 1.00390625f, 1.00390625f};
    // A texture cannot be read while it is the render target, so the buffers swap roles: pass 0
    // reads 0 and writes 1, pass 1 reads 1 and writes 0, and pass 4 ends in 1.
    for (s32 i = 0; i < kLowpassPasses; ++i) {
        RenderTarget* target = mpHighlight[i % 2 == 0 ? 1 : 0];
        RenderTarget* source = mpHighlight[i % 2 == 0 ? 0 : 1];
        target->SetTarget(0);
        device->SetViewport(&target->GetViewport());
        source->SetEffect(mpEffect, "LowpassShader");
        target->GetRect(rect);
        source->Draw(rect, 0xFFFFFFFF, kLowpassRect);
    }
}

RenderTarget* Renderer::getGlowResult() const
{
    // The last low-pass pass writes buffer 2 (index 1) when the count is odd.
    return mpHighlight[kLowpassPasses % 2 == 1 ? 1 : 0];
}

void Renderer::addGlow()
{
    // The same test as in buildGlow, so a highlight buffer that was not filled this frame is not
    // added. Alpha blending is still on from there.
    if (!IsGlowEnabled() || !mpPostFilter || !mpEffect) {
        return;
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    // A mode outside the table touches nothing on the device but replaces the remembered one.
    // Without it, the OXDX_BLEND_HALF call at the end could be taken as no change, and the
    // additive factors set below would stay.
    OXDX_SetBlendMode(0xFFFFFFFFu);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    RenderTarget* glow = getGlowResult();
    // Removes the low-pass technique left by buildGlow, so the result is drawn through the fixed
    // pipeline.
    glow->SetEffect(nullptr, "");
    // Stretches the small buffer over the whole picture, scaled and moved like the picture itself.
    glow->DrawScaled(mScreenRect, 0xFFFFFFFF, nullptr);
    OXDX_SetBlendMode(OXDX_BLEND_HALF);
}

} // namespace Orb
