// The engine's frame renderer: up to eight cameras, up to eight square
// render-target textures, the scene and overlay draw lists, the screen
// geometry that letter-boxes and scales the display mode onto the back
// buffer, an off-screen copy of the frame, a fade, a captured still frame
// that fades out, a frustum test and the glow post-filter (with
// SYSTEM_FLAG_GLOW, the "グレア" switch and the effect "static_model.cfx").
//
// One frame, in the owner's order: resetDrawLists, the users' addDrawList
// calls, update, draw, composeFrame, then present. The game never makes a
// renderer; it only calls the static present.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "Graphics/Renderer/OrbDrawList.h"
#include "Graphics/Renderer/OrbRenderTargetSlot.h"
#include "Utility/OrbTransValue.h"
#include "port/d3d9.h"
#include "port/d3dxmath.h"

#include <cstddef>

struct _OX2DOBJ_T;
struct _OXCAM_T;
struct ID3DXEffect;

namespace Orb {

class RenderTarget;

class Renderer {
public:
    static constexpr u32 CAMERA_MAX = 8;
    static constexpr u32 RENDER_TARGET_MAX = 8;
    static constexpr u32 DRAW_LIST_SCENE = 0;
    static constexpr u32 DRAW_LIST_OVERLAY = 1;
    static constexpr u32 DRAW_LIST_COUNT = 2;

    // A square colour target: in use, its texture record and level 0.
    using OXRT_T = RenderTargetSlot;

    // Null when the allocation fails.
    static Renderer* create();
    static Renderer* getInstance() { return mpInstance; }
    static Renderer* mpInstance;

    // Needs the graphics device and the engine settings.
    Renderer();
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Advances the cameras, the fade and the capture fade.
    virtual void update();
    // Sorts both lists, clears, and draws the scene list through each camera.
    virtual void draw();

    // Shows the frame; uses the device alone, so it works without a renderer.
    static HRESULT present();

    // The first empty slot gets a camera made by OXCAM_Create; null when all
    // are taken.
    _OXCAM_T* createCamera(u32 flags, OXRT_T* target);
    // Later cameras move down, so occupied slots stay contiguous.
    void destroyCamera(u32 slot);
    void destroyAllCameras();
    // Null for an empty slot or one outside the table.
    _OXCAM_T* getCamera(u32 slot) const;
    // An A8R8G8B8 square of the off-screen size; null when all are in use.
    OXRT_T* createRenderTarget();

    bool addDrawList(u32 list, s32 priority, u32 layer, u32 flags, DrawList::Callback callback,
                     DrawList::Argument argument);
    // Once per frame: with markedOnly only the marked entries go; otherwise
    // both lists are reset (entries of paused task layers survive).
    void resetDrawLists(bool markedOnly);
    DrawList& getDrawList(u32 list) { return mDrawLists[list]; }
    // While set, new draw-list entries are marked for removal.
    void setMarkNewEntries(bool mark) { mMarkNewEntries = mark; }
    bool isMarkingNewEntries() const { return mMarkNewEntries != 0; }
    s32 getEntriesLastFrame() const { return mEntriesLastFrame; }

    void startFade(s32 frames, u32 from, u32 to);
    void startFadeTo(s32 frames, u32 to);
    u32 getFadeColor() const { return mFadeColor.getCurrent(); }
    // Captures the next frame and fades it out over `frames`.
    void startCaptureFade(s32 frames);
    f32 getCaptureFade() const { return mCaptureFade.getCurrent(); }
    // Copies the next frame into the sub-capture texture ("SBF").
    void requestSubCapture() { mSubCaptureRequest = 1; }

    void setClearColor(u32 argb) { mClearColor = argb; }
    u32 getClearColor() const { return mClearColor; }
    _OX2DOBJ_T* getFrameTexture() const { return mFrameTarget.object; }
    _OX2DOBJ_T* getSubCaptureTexture() const { return mSubCaptureTarget.object; }
    _OX2DOBJ_T* getCaptureTexture() const { return mCaptureTarget.object; }
    IDirect3DSurface9* getDepthSurface() const { return mOwnDepth; }
    f32 getOffscreenSize() const { return static_cast<f32>(mOffscreenSize); }
    // The top of the drawn area, the offset 2D drawing adds to y.
    s32 getOffsetY() const { return static_cast<s32>(mDrawRect[1]); }
    // The factor 2D coordinates are multiplied by.
    f32 getScale() const { return mScale; }
    bool isUnscaled() const { return mUnscaled != 0; }
    bool areAreasEqual() const { return mAreasEqual != 0; }
    const D3DVIEWPORT9& getDrawViewport() const { return mDrawViewport; }
    const D3DVIEWPORT9& getClearViewport() const { return mClearViewport; }
    // Left, top, right, bottom in back-buffer pixels.
    const f32* getDrawRect() const { return mDrawRect; }
    // Always 0 here; 2 would make cameras clear to opaque black.
    static u32 getRenderMode() { return 0; }

    // Sampler 0's mip filter: POINT when on, NONE when off.
    void setMipFilter(bool on);
    // Sampler 0's min and mag filters: POINT when (point or unscaled) and
    // not smooth, else the settings' texture filter.
    void setTextureFilter(bool smooth, bool point);

    // Six planes from the view (b) and projection (a); the first argument is
    // not read.
    void updateFrustum(u32 unused, const D3DXMATRIX* a, const D3DXMATRIX* b);
    // True when the point lies more than 0.5 beyond one of the planes.
    static bool isOutsideFrustum(const D3DXVECTOR3* point);
    const D3DXPLANE* getFrustumPlanes() const { return mFrustum; }

    // The glow post-filter.
    // Takes the effect of the shader resource "static_model.cfx".
    void loadEffect();
    ID3DXEffect* getEffect() const { return mpEffect; }
    // The end of a frame drawn by draw: glow, captures, overlay list, fade.
    void composeFrame();
    void buildGlow();
    void addGlow();
    void executeOverlayLists();
    RenderTarget* getPostFilterBuffer() const { return mpPostFilter; }
    RenderTarget* getHighlightBuffer(u32 index) const { return index == 0 ? mpHighlight[0] : mpHighlight[1]; }

    // The highlight buffer the composite adds: the last low-pass pass's.
    RenderTarget* getGlowResult() const;

    void executeDrawLists();
    // The stereo variant of executeDrawLists: one eye per call (A on odd
    // counts, B on even ones) into its eye target, tinted cyan (A) or red
    // (B). Draws nothing without eye targets: they are made on request
    // (createEyeTargets), and the game never asks for stereo.
    void drawStereo();
    // Makes the two eye targets (off-screen size squares, drawn with the
    // renderer's own depth surface); they live until the renderer goes.
    void createEyeTargets();
    RenderTarget* getEyeTarget(u32 index) const { return index == 0 ? mpEye[0] : mpEye[1]; }
    u32 getStereoFrame() const { return mStereoFrame; }
    void drawFade();
    void captureFrame();
    void captureSubFrame();
    void drawCaptureFade();

    // Around a device Reset, which refuses while the renderer holds its
    // default-pool targets: everything is released, then made again for
    // the new back buffer, with the render-target slots that were in use.
    void onLostDevice();
    void onResetDevice();

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

private:
    void createScreenResources();
    void releaseScreenResources();
    // A square target through OXTEX_CreateDynamic with its level 0.
    static void CreateTarget(OXRT_T* target, u32 size, D3DFORMAT format);
    static void ReleaseTarget(OXRT_T* target);
    bool IsGlowEnabled() const;
    void releaseEyeTargets();
    // The settings' filter, or POINT while the picture is unscaled.
    void SetScreenFilter();

    u32 mClearColor;
    D3DVIEWPORT9 mClearViewport;
    D3DVIEWPORT9 mDrawViewport;
    f32 mDrawRect[4];
    s32 mOffscreenSize;
    f32 mBaseRect[4];
    D3DVIEWPORT9 mBaseViewport;
    f32 mScreenRect[4];
    f32 mSourceRect[4];
    u8 mUnscaled;
    u8 mAreasEqual;
    f32 mScale;
    DrawList mDrawLists[DRAW_LIST_COUNT];
    s32 mEntriesLastFrame;
    u8 mMarkNewEntries;
    _OXCAM_T* mCameras[CAMERA_MAX];
    TransRgba mFadeColor;
    D3DVIEWPORT9 mCaptureViewport;
    u8 mCaptureRequest;
    TransFloat mCaptureFade;
    D3DVIEWPORT9 mSubCaptureViewport;
    u8 mSubCaptureRequest;
    OXRT_T mRenderTargets[RENDER_TARGET_MAX];
    OXRT_T mFrameTarget;
    OXRT_T mCaptureTarget;
    OXRT_T mSubCaptureTarget;
    IDirect3DSurface9* mBackBuffer;
    IDirect3DSurface9* mDefaultDepth;
    IDirect3DSurface9* mOwnDepth;
    RenderTarget* mpPostFilter;
    ID3DXEffect* mpEffect;
    RenderTarget* mpHighlight[2];
    RenderTarget* mpEye[2];
    u32 mStereoFrame;
    D3DXPLANE mFrustum[6];
    u8 mLostSlots[RENDER_TARGET_MAX] = {};
    u8 mLostEyes = 0;
};

} // namespace Orb
