// The Direct3D 9 device over OpenGL.
//
// Every surface is stored top row first, in OpenGL's bottom-up numbering: row
// y of a Direct3D surface is OpenGL row y of its storage. So textures upload
// as they are, render-to-texture needs no flip, and read-backs come out in
// Direct3D's order; the projection negates Y once (which turns Direct3D's
// clockwise front faces into OpenGL's counter-clockwise ones), and Present
// flips the picture when it copies it into the window.
#pragma once

#include "gl_api.h"
#include "resources.h"
#include "vertex_stream.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lvd3d {

class Direct3D9;

constexpr DWORD kStages = 8;

// The vertex layout an FVF code describes.
struct VertexLayout {
    bool valid = false;
    bool pretransformed = false;
    int normalOffset = -1;
    int diffuseOffset = -1;
    UINT texCoordCount = 0;
    UINT texCoordOffset[kStages] = {};
    GLint texCoordSize[kStages] = {};
    // Blend weights (floats) and the four bone-index bytes of
    // D3DFVF_LASTBETA_UBYTE4; only effect programs read them.
    int blendWeightOffset = -1;
    GLint blendWeightCount = 0;
    int blendIndexOffset = -1;
    UINT size = 0;
};
VertexLayout DecodeFvf(DWORD fvf);

// The generic attributes that carry blend weights and bone indices to
// effect programs (6 and 7 alias no conventional attribute anywhere).
constexpr GLuint kBlendWeightAttribute = 6;
constexpr GLuint kBlendIndexAttribute = 7;

// A GLSL program that takes the fixed function's place for the draws made
// while it is set on the device: the active pass of a D3DX effect.
class ProgramHook {
public:
    enum class Use {
        FixedFunction, // this draw goes through the fixed function
        Program,       // the program is current with its uniforms sent
        Skip,          // nothing can draw it
    };
    // Device thread, context current, state flushed, before each draw.
    virtual Use Prepare(Device& device, const VertexLayout& layout) = 0;

protected:
    ~ProgramHook() = default;
};

// Where a draw's vertices and indices lie in the bound buffers; null
// stores for data from the caller's memory.
struct BufferRanges {
    BufferStore* vertices = nullptr;
    std::size_t vertexOffset = 0; // of the first vertex drawn
    BufferStore* indices = nullptr;
    std::size_t indexOffset = 0; // of the first index drawn
};

// A buffer binding the device has not set yet.
constexpr GLuint kUnknownBinding = ~GLuint{0};

// The device under a recording decorator, or null when there is none.
Device* RealDevice(IDirect3DDevice9* device);

class Device final : public IDirect3DDevice9 {
public:
    Device(Direct3D9* direct3D, HWND window, DWORD behaviorFlags, const GlLimits& limits);
    ~Device() override;

    // Makes the swap chain and the default state; false when OpenGL refuses.
    HRESULT Initialize(D3DPRESENT_PARAMETERS* parameters);

    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** direct3D) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirty) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* shared) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;

    // For the resources.
    bool OnDeviceThread() const { return std::this_thread::get_id() == mThread; }
    // Makes the device's context current; false off the device thread.
    bool BeginGl();
    void AddResource(ResourceCore* resource);
    void RemoveResource(ResourceCore* resource);
    // Frees OpenGL objects now on the device thread, later from elsewhere.
    void DeleteTexture(GLuint name);
    void DeleteRenderbuffer(GLuint name);
    void DeleteFramebuffer(GLuint name);
    void DeleteProgram(GLuint name);
    void DeleteBuffer(GLuint name);
    // Device thread: binds a buffer object unless it is bound already.
    void BindBuffer(GLenum target, GLuint name);
    // The name was deleted: the binding it had is no longer known.
    void ForgetBuffer(GLuint name);

    // For the D3DX effects.
    // Draws go through the hook's program while it is set (null: none).
    void SetProgramHook(ProgramHook* hook) { mProgram = hook; }
    ProgramHook* GetProgramHook() const { return mProgram; }
    bool ShadersAvailable() const { return gl.shaders; }
    const D3DVIEWPORT9& CurrentViewport() const { return mViewport; }

private:
    // device.cpp
    void CollectGarbage();
    HRESULT CheckPresentParameters(D3DPRESENT_PARAMETERS* parameters) const;
    HRESULT BuildSwapChain(const D3DPRESENT_PARAMETERS& parameters);
    void ReleaseSwapChain();
    void ReturnParameters(D3DPRESENT_PARAMETERS* parameters) const;
    void ApplyPresentationMode();
    void PaceToRefresh(Uint64 swapTicks);
    void SendBatch();
    bool IsLost() const;

    // device_state.cpp
    void SetDefaultState();
    void UnbindAll();

    // device_gl.cpp
    // Binds the current targets; `colourOnly` asks for the colour target
    // alone, for draws that neither test nor write depth and stencil.
    bool BindTargets(bool colourOnly = false);
    void FlushState(const VertexLayout& layout, bool program, bool simple = false);
    void FlushRaster();
    // True when the alpha test can drop only pixels the blend would leave
    // no mark of, so it can be left off.
    bool AlphaTestIsNoOp() const;
    void FlushMatrices(bool pretransformed);
    void FlushLighting(bool lit, bool vertexColour);
    void FlushFog(bool pretransformed);
    void FlushStages(bool program, bool simple);
    // True when a stage without a texture hands on the colour and alpha it
    // was given, so its unit can be left off instead of sampling white.
    bool PassesWhiteThrough(DWORD stage) const;
    void ApplySampler(Texture& texture, DWORD stage);
    void ClearProgramArrays(const VertexLayout& layout);

    // device_draw.cpp
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t* vertices, UINT stride,
                 UINT vertexCount, const void* indices, bool indices32, const BufferRanges& buffers = {});
    // Puts the draw's data where OpenGL reads it and points the arrays at
    // it; returns the indices as glDrawElements takes them.
    const void* SetArrays(const VertexLayout& layout, const std::uint8_t* vertices, UINT stride, UINT count,
                          const void* indices, bool indices32, UINT indexCount, const BufferRanges& buffers,
                          bool program);
    void EnableClientArray(int& state, GLenum array, bool on);
    void SelectClientUnit(DWORD unit);

    // simple_program.cpp
    // The simple program that draws like the fixed function for the plain
    // case (one stage modulating or selecting its texture and the vertex
    // colour, unlit, no fog): its number from 1, or 0 for the fixed function.
    int SimpleProgram(const VertexLayout& layout);
    // Makes simple program `number` current (0: the fixed function) unless
    // it is.
    void UseSimpleProgram(int number);
    void DeleteSimplePrograms();

    // vertex_stream.cpp
    void DeleteBuffers(const std::vector<GLuint>& names);

    // True when the draw cannot change a pixel or a depth value: every
    // pixel dropped by the alpha test, or blended so that the target keeps
    // its colour (alpha 0 over it, or zero added) without writing depth.
    // Such layers (faded-out items, an idle glare) are not sent to the
    // rasteriser at all.
    bool ChangesNothing(const VertexLayout& layout, const std::uint8_t* vertices, UINT stride,
                        UINT vertexCount) const;
    // Which halves of the fixed function's output are zero at every pixel.
    struct Zeros {
        bool rgb;
        bool alpha;
    };
    Zeros OutputZeros(const VertexLayout& layout, const std::uint8_t* vertices, UINT stride,
                      UINT vertexCount) const;
    // True when every pixel of the draw leaves the texture stages with
    // alpha 1 (opaque vertices, material and textures).
    bool AlphaIsOne(const VertexLayout& layout, const std::uint8_t* vertices, UINT stride, UINT vertexCount) const;
    // True when the blend would hand on the source as it is: source alpha
    // over the target with alpha 1 at every pixel, so blending can be left
    // off.
    bool BlendIsNoOp(bool alphaOne) const;
    // True when the alpha test lets every pixel of the draw through.
    bool AlphaTestPassesAll() const;
    // device_surfaces.cpp
    bool ResolveForRead(Surface& surface, GLuint* fbo);
    // Lets the frames sent by Present finish before `source` is read: the
    // software rasteriser (llvmpipe) does not wait for a frame it is still
    // drawing when a read-back or copy reaches a target that nothing has
    // drawn to since the swap, and the read sees the frame before. A target
    // drawn to since then is waited for by the rasteriser itself.
    void FinishShownFrames(const Surface& source);
    // The current targets are drawn to in this frame.
    void MarkTargetsDrawn();
    void AttachForRead(GLuint fbo, Surface& surface);
    GLuint CompanionDepth(UINT width, UINT height, UINT samples, D3DFORMAT format);

    std::atomic<long> mRefs{1};
    Direct3D9* mDirect3D;
    HWND mWindow;
    std::thread::id mThread;
    GlLimits mLimits;
    D3DPRESENT_PARAMETERS mParameters{};
    bool mNeedsReset = false;
    bool mInScene = false;
    BOOL mCursorShown = FALSE;
    Uint64 mNextVsync = 0;

    // Swap chain and frame buffers.
    Surface* mBackBuffer = nullptr;
    Surface* mAutoDepth = nullptr;
    GLuint mDrawFbo = 0;
    GLuint mReadFbo = 0;
    GLuint mBlitFbo = 0;
    GLuint mResolveRenderbuffer = 0;
    UINT mResolveWidth = 0;
    UINT mResolveHeight = 0;
    GLenum mResolveFormat = 0;
    struct Companion {
        GLuint renderbuffer = 0;
        UINT width = 0;
        UINT height = 0;
        UINT samples = 0;
        D3DFORMAT format = D3DFMT_UNKNOWN;
    } mCompanion;
    bool mTargetsDirty = true;
    // A swap sent frames that may still be drawing.
    bool mFramesInFlight = false;
    // Set at the ends of the last batches of queued work (see SendBatch),
    // the next one to wait for at mBatchNext.
    static constexpr unsigned kBatchesInFlight = 2;
    GLsync mBatchFences[kBatchesInFlight] = {};
    unsigned mBatchNext = 0;
    UINT mBatchPrimitives = 0;
    std::uint64_t mPresentCount = 0;
    bool mTargetsOk = false;
    // The framebuffer bound holds the colour target alone.
    bool mColourOnly = false;
    GLuint mWhiteTexture = 0;

    // Bindings (each holds a reference on its resource).
    Surface* mRenderTarget = nullptr;
    Surface* mDepthStencil = nullptr;
    Texture* mTextures[kStages] = {};
    VertexBuffer* mStream = nullptr;
    UINT mStreamOffset = 0;
    UINT mStreamStride = 0;
    IndexBuffer* mIndices = nullptr;

    // Direct3D state.
    DWORD mRenderStates[D3DRS_COUNT_] = {};
    DWORD mStageStates[kStages][D3DTSS_COUNT_] = {};
    DWORD mSamplerStates[kStages][D3DSAMP_COUNT_] = {};
    D3DMATRIX mWorld{};
    D3DMATRIX mView{};
    D3DMATRIX mProjection{};
    D3DVIEWPORT9 mViewport{};
    D3DMATERIAL9 mMaterial{};
    struct LightSlot {
        D3DLIGHT9 light{};
        bool enabled = false;
    };
    std::map<DWORD, LightSlot> mLights;
    DWORD mFvf = 0;

    // What OpenGL holds, so only changes are sent.
    struct Dirty {
        bool raster = true;
        bool matrices = true;
        bool lights = true;
        bool material = true;
        bool fog = true;
        bool stages = true;
    } mDirty;
    int mMatrixMode = -1; // 0 transformed, 1 pre-transformed, -1 unknown
    int mColorMaterial = -1;
    int mLighting = -1;
    int mFogOn = -1;
    int mBlendOn = -1;
    int mAlphaTestOn = -1;
    // The draw being flushed needs no blending (see BlendIsNoOp).
    bool mBlendNoOp = false;
    // Every pixel of the draw being flushed has alpha 1 (see AlphaIsOne).
    bool mAlphaOne = false;

    std::mutex mResourceLock;
    std::vector<ResourceCore*> mResources;
    std::mutex mGarbageLock;
    std::vector<GLuint> mDeadTextures;
    std::vector<GLuint> mDeadRenderbuffers;
    std::vector<GLuint> mDeadFramebuffers;
    std::vector<GLuint> mDeadPrograms;
    std::vector<GLuint> mDeadBuffers;
    ProgramHook* mProgram = nullptr;
    // The simple programs by what the colour and the alpha are made of
    // (texture, diffuse, or both multiplied), made when first needed: a
    // vertex and a fragment assembly program, kNoProgram where OpenGL
    // refused one.
    static constexpr int kTerms = 3;
    static constexpr GLuint kNoProgram = ~GLuint{0};
    struct SimplePrograms {
        GLuint vertex = 0;
        GLuint fragment = 0;
    };
    SimplePrograms mSimplePrograms[kTerms][kTerms] = {};
    // The number of the simple program OpenGL has current (0: none; -1: not known).
    int mSimpleBound = 0;
    // The simple program draws the texture of stage 0.
    bool mSimpleTexture = false;
    std::vector<std::uint8_t> mScratch;

    // Vertices through buffer objects (false: from memory, as a context
    // without them draws), and the caller's data streamed through the ring.
    bool mBufferObjects = false;
    bool mStreaming = false;
    StreamRing mStreamRing;
    // The client-array state OpenGL holds, so only changes are sent
    // (-1: not known yet).
    struct ClientArrays {
        int vertex = -1;
        int normal = -1;
        int colour = -1;
        int texCoord[kStages] = {-1, -1, -1, -1, -1, -1, -1, -1};
        int clientUnit = -1;
        // The current normal is (0, 0, 0) and the current colour white.
        bool normalZero = false;
        bool colourWhite = false;
        GLuint array = kUnknownBinding;
        GLuint elements = kUnknownBinding;
    } mArrays;
};

} // namespace lvd3d
