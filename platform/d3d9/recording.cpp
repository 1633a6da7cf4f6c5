// The recording decorator of the device, for tests that count device calls.
#include "port/d3d9record.h"

#include "device.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>

// Wraps a Direct3D device so that its calls are written to a D3D9CallLog before they are carried
// out, and lets tests count or print that log. With an inner device the recorder forwards each
// call and returns the inner result. Without one it answers alone: setters succeed, simple state
// is read back from its own maps, and requests for objects fail with a null result.
// D3D9_CreateRecordingDevice builds a recorder, and RealDevice goes the other way, peeling
// recorders off until it reaches the Device underneath.
std::size_t D3D9CallLog::Count(const std::string& method) const
{
    std::size_t count = 0;
    for (const D3D9Call& call : calls) {
        count += call.method == method ? 1 : 0;
    }
    return count;
}

// Narrows the count by the first recorded argument, which for many methods is a stage, index or
// state: Count("SetTexture", 0) counts the calls for stage 0, including those that set null. A
// call recorded without arguments never matches.
std::size_t D3D9CallLog::Count(const std::string& method, std::uint64_t first) const
{
    std::size_t count = 0;
    for (const D3D9Call& call : calls) {
        count += (call.method == method && !call.args.empty() && call.args[0] == first) ? 1 : 0;
    }
    return count;
}

// Gives one line per call in the order made, with arguments in decimal, such as "SetRenderState(7,
// 1)". Pointers and float bits are printed as plain numbers too, so text with addresses in it
// differs between runs.
std::string D3D9CallLog::Text() const
{
    std::string text;
    for (const D3D9Call& call : calls) {
        text += call.method + "(";
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            text += (i ? ", " : "") + std::to_string(call.args[i]);
        }
        text += ")\n";
    }
    return text;
}

namespace {

// Turns a pointer into a log argument, with null as 0. It identifies the object only while that
// object lives, as a later one may get the same address.
std::uint64_t Address(const void* pointer)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Keeps the exact bit pattern instead of rounding to an integer: 1.0f is logged as 1065353216
// (0x3F800000). Expected values in a test have to go through the same conversion. memcpy avoids
// the undefined behaviour of a pointer cast.
std::uint64_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The recorder itself. Recording comes first in each forwarded method, so calls that the inner
// device rejects are in the log as well. AddRef, Release and Inner leave no entry.
class RecordingDevice final : public IDirect3DDevice9 {
public:
    RecordingDevice(IDirect3DDevice9* inner, D3D9CallLog* log)
        : mInner(inner)
        , mLog(log)
    {
        // Holds its own reference on the inner device, so the caller may release its own. The
        // destructor gives this one back.
        if (mInner) {
            mInner->AddRef();
        }
    }

    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override
    {
        // The new count is kept in a local because mRefs is gone once `delete this` has run. These
        // counts are the recorder's own and are not passed on to the inner device.
        const long refs = --mRefs;
        if (refs == 0) {
            delete this;
        }
        return static_cast<ULONG>(refs);
    }

    HRESULT TestCooperativeLevel() override
    {
        Record("TestCooperativeLevel", {});
        return mInner ? mInner->TestCooperativeLevel() : D3D_OK;
    }
    HRESULT GetDirect3D(IDirect3D9** direct3D) override
    {
        Record("GetDirect3D", {});
        if (mInner) {
            return mInner->GetDirect3D(direct3D);
        }
        return NoObject(direct3D);
    }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override
    {
        Record("GetDeviceCaps", {});
        if (mInner) {
            return mInner->GetDeviceCaps(caps);
        }
        if (!caps) {
            return D3DERR_INVALIDCALL;
        }
        // Every capability and limit reads as 0, including the maximum texture size, so code that
        // checks caps before acting takes its most restricted path here.
        std::memset(caps, 0, sizeof(*caps));
        caps->DeviceType = D3DDEVTYPE_HAL;
        return D3D_OK;
    }
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override
    {
        Record("GetDisplayMode", {swapChain});
        if (mInner) {
            return mInner->GetDisplayMode(swapChain, mode);
        }
        // The stand-alone answer is a fixed 1920 x 1080 mode at 60 Hz, whatever swap chain is
        // asked for.
        if (!mode) {
            return D3DERR_INVALIDCALL;
        }
        *mode = D3DDISPLAYMODE{1920, 1080, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    BOOL ShowCursor(BOOL show) override
    {
        Record("ShowCursor", {static_cast<std::uint64_t>(show)});
        // ShowCursor returns the previous visibility, so the old value is saved before the
        // overwrite. With an inner device its answer counts and mCursor is merely kept up to date.
        const BOOL previous = mCursor;
        mCursor = show;
        return mInner ? mInner->ShowCursor(show) : previous;
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override
    {
        // The list type is spelled out on both sides because the conditional operator cannot take
        // bare braces. A null pointer is logged as a call without arguments. Windowed is cast
        // since BOOL is signed and braces refuse that conversion. The call is logged before the
        // inner Reset can change the parameters.
        Record("Reset", p ? std::initializer_list<std::uint64_t>{p->BackBufferWidth, p->BackBufferHeight,
                                                                static_cast<std::uint64_t>(p->Windowed),
                                                                p->MultiSampleType, p->PresentationInterval}
                          : std::initializer_list<std::uint64_t>{});
        return mInner ? mInner->Reset(p) : D3D_OK;
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override
    {
        Record("Present", {Address(source), Address(dest), Address(window), Address(dirty)});
        return mInner ? mInner->Present(source, dest, window, dirty) : D3D_OK;
    }
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override
    {
        Record("GetBackBuffer", {swapChain, index, type});
        return mInner ? mInner->GetBackBuffer(swapChain, index, type, surface) : NoObject(surface);
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override
    {
        // Logs the request, not the outcome: the output pointer and shared handle are left out, as
        // in the other Create methods.
        Record("CreateTexture", {width, height, levels, usage, format, pool});
        return mInner ? mInner->CreateTexture(width, height, levels, usage, format, pool, texture, shared)
                      : NoObject(texture);
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override
    {
        Record("CreateVertexBuffer", {length, usage, fvf, pool});
        return mInner ? mInner->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared) : NoObject(buffer);
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override
    {
        Record("CreateIndexBuffer", {length, usage, format, pool});
        return mInner ? mInner->CreateIndexBuffer(length, usage, format, pool, buffer, shared) : NoObject(buffer);
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* shared) override
    {
        // `discard` is passed on but not logged.
        Record("CreateDepthStencilSurface", {width, height, format, samples, quality});
        return mInner ? mInner->CreateDepthStencilSurface(width, height, format, samples, quality, discard, surface,
                                                          shared)
                      : NoObject(surface);
    }
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override
    {
        Record("CreateOffscreenPlainSurface", {width, height, format, pool});
        return mInner ? mInner->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared)
                      : NoObject(surface);
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* destination) override
    {
        Record("GetRenderTargetData", {Address(target), Address(destination)});
        return mInner ? mInner->GetRenderTargetData(target, destination) : D3D_OK;
    }
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override
    {
        // Only the surfaces and the filter are logged; the two rectangles are forwarded but cannot
        // be checked from the log.
        Record("StretchRect", {Address(source), Address(destination), filter});
        return mInner ? mInner->StretchRect(source, sourceRect, destination, destRect, filter) : D3D_OK;
    }
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override
    {
        Record("ColorFill", {Address(surface), color});
        return mInner ? mInner->ColorFill(surface, rect, color) : D3D_OK;
    }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override
    {
        Record("SetRenderTarget", {index, Address(surface)});
        // The surface is not remembered, so without an inner device GetRenderTarget still reports
        // no object after this call succeeded.
        return mInner ? mInner->SetRenderTarget(index, surface) : D3D_OK;
    }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override
    {
        Record("GetRenderTarget", {index});
        return mInner ? mInner->GetRenderTarget(index, surface) : NoObject(surface);
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        Record("SetDepthStencilSurface", {Address(surface)});
        return mInner ? mInner->SetDepthStencilSurface(surface) : D3D_OK;
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override
    {
        Record("GetDepthStencilSurface", {});
        return mInner ? mInner->GetDepthStencilSurface(surface) : NoObject(surface);
    }
    HRESULT BeginScene() override
    {
        Record("BeginScene", {});
        return mInner ? mInner->BeginScene() : D3D_OK;
    }
    HRESULT EndScene() override
    {
        Record("EndScene", {});
        return mInner ? mInner->EndScene() : D3D_OK;
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        // The depth value is logged as float bits, so a clear to 1.0 shows 1065353216 as the
        // fourth argument. Of the rectangles only their count is logged.
        Record("Clear", {count, flags, color, FloatBits(z), stencil});
        return mInner ? mInner->Clear(count, rects, flags, color, z, stencil) : D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        Record("SetTransform", {state});
        // The matrix is copied, so the caller's storage may go away after the call. Its contents
        // are not in the log, only the state it was set for.
        if (matrix) {
            mTransforms[state] = *matrix;
        }
        // Without an inner device a null pointer is refused, and the matrix stored earlier stays
        // in force. SetViewport, SetMaterial and SetLight follow the same pattern.
        return mInner ? mInner->SetTransform(state, matrix) : (matrix ? D3D_OK : D3DERR_INVALIDCALL);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        Record("GetTransform", {state});
        if (mInner) {
            return mInner->GetTransform(state, matrix);
        }
        // find instead of operator[], so a transform that was never set fails rather than reading
        // as a zero matrix.
        auto found = mTransforms.find(state);
        if (!matrix || found == mTransforms.end()) {
            return D3DERR_INVALIDCALL;
        }
        *matrix = found->second;
        return D3D_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override
    {
        // Position and size are logged but the depth range is not, although the stored copy keeps
        // it.
        Record("SetViewport", viewport ? std::initializer_list<std::uint64_t>{viewport->X, viewport->Y,
                                                                              viewport->Width, viewport->Height}
                                       : std::initializer_list<std::uint64_t>{});
        if (viewport) {
            mViewport = *viewport;
        }
        return mInner ? mInner->SetViewport(viewport) : (viewport ? D3D_OK : D3DERR_INVALIDCALL);
    }
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override
    {
        Record("GetViewport", {});
        if (mInner) {
            return mInner->GetViewport(viewport);
        }
        // Before the first SetViewport this gives an all-zero viewport, not the size of a back
        // buffer.
        return Copy(viewport, mViewport);
    }
    HRESULT SetMaterial(const D3DMATERIAL9* material) override
    {
        Record("SetMaterial", {});
        if (material) {
            mMaterial = *material;
        }
        return mInner ? mInner->SetMaterial(material) : (material ? D3D_OK : D3DERR_INVALIDCALL);
    }
    HRESULT GetMaterial(D3DMATERIAL9* material) override
    {
        Record("GetMaterial", {});
        if (mInner) {
            return mInner->GetMaterial(material);
        }
        return Copy(material, mMaterial);
    }
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override
    {
        // A null light is logged with type 0, so the entry keeps two arguments either way.
        Record("SetLight", {index, light ? static_cast<std::uint64_t>(light->Type) : 0u});
        if (light) {
            mLights[index] = *light;
        }
        return mInner ? mInner->SetLight(index, light) : (light ? D3D_OK : D3DERR_INVALIDCALL);
    }
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override
    {
        Record("GetLight", {index});
        if (mInner) {
            return mInner->GetLight(index, light);
        }
        auto found = mLights.find(index);
        // A light that was never set is an error, even if LightEnable was called for its index:
        // the two maps are independent.
        if (found == mLights.end()) {
            return D3DERR_INVALIDCALL;
        }
        return Copy(light, found->second);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        Record("LightEnable", {index, static_cast<std::uint64_t>(enable)});
        // The stored value is reduced to TRUE or FALSE while the log keeps the number passed:
        // LightEnable(0, 5) logs 5 and reads back as TRUE.
        mLightEnables[index] = enable ? TRUE : FALSE;
        return mInner ? mInner->LightEnable(index, enable) : D3D_OK;
    }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override
    {
        Record("GetLightEnable", {index});
        if (mInner) {
            return mInner->GetLightEnable(index, enable);
        }
        auto found = mLightEnables.find(index);
        if (found == mLightEnables.end()) {
            return D3DERR_INVALIDCALL;
        }
        return Copy(enable, found->second);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        Record("SetRenderState", {state, value});
        // Stored even when an inner device exists and even if it then rejects the value. That does
        // no harm to reads, since the getter asks the inner device whenever there is one.
        mRenderStates[state] = value;
        return mInner ? mInner->SetRenderState(state, value) : D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        Record("GetRenderState", {state});
        if (mInner) {
            return mInner->GetRenderState(state, value);
        }
        // operator[] adds a missing state as 0, so a state never set reads as 0 and not as its
        // Direct3D default. Tests that depend on a default must set it first. Stage and sampler
        // states behave the same way.
        return Copy(value, mRenderStates[state]);
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override
    {
        Record("GetTexture", {stage});
        if (mInner) {
            return mInner->GetTexture(stage, texture);
        }
        if (!texture) {
            return D3DERR_INVALIDCALL;
        }
        *texture = mTextures[stage];
        // Direct3D getters hand out a counted reference, so the caller has to release the texture
        // it receives here. An empty stage gives null and still succeeds.
        if (*texture) {
            (*texture)->AddRef();
        }
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        Record("SetTexture", {stage, Address(texture)});
        // Without an inner device nothing holds on to the texture.
        mTextures[stage] = texture;
        return mInner ? mInner->SetTexture(stage, texture) : D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        Record("GetTextureStageState", {stage, type});
        if (mInner) {
            return mInner->GetTextureStageState(stage, type, value);
        }
        return Copy(value, mStageStates[{stage, type}]);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        Record("SetTextureStageState", {stage, type, value});
        // Stage and type together form the key, so the same state type on two stages keeps two
        // values.
        mStageStates[{stage, type}] = value;
        return mInner ? mInner->SetTextureStageState(stage, type, value) : D3D_OK;
    }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override
    {
        Record("GetSamplerState", {sampler, type});
        if (mInner) {
            return mInner->GetSamplerState(sampler, type, value);
        }
        return Copy(value, mSamplerStates[{sampler, type}]);
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        Record("SetSamplerState", {sampler, type, value});
        mSamplerStates[{sampler, type}] = value;
        return mInner ? mInner->SetSamplerState(sampler, type, value) : D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        Record("DrawPrimitive", {type, start, count});
        return mInner ? mInner->DrawPrimitive(type, start, count) : D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT count) override
    {
        // The signed base is widened to 64 bits before it becomes unsigned, so -1 is logged as
        // 18446744073709551615. A test has to convert its expected value the same way to find a
        // negative base.
        Record("DrawIndexedPrimitive", {type, static_cast<std::uint64_t>(static_cast<std::int64_t>(base)), minIndex,
                                        vertexCount, startIndex, count});
        return mInner ? mInner->DrawIndexedPrimitive(type, base, minIndex, vertexCount, startIndex, count) : D3D_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override
    {
        // The vertex memory belongs to the caller and may be reused after the call, so neither its
        // contents nor its address is logged.
        Record("DrawPrimitiveUP", {type, count, stride});
        return mInner ? mInner->DrawPrimitiveUP(type, count, vertices, stride) : D3D_OK;
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT count,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override
    {
        Record("DrawIndexedPrimitiveUP", {type, minIndex, vertexCount, count, indexFormat, stride});
        return mInner ? mInner->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, count, indices, indexFormat,
                                                       vertices, stride)
                      : D3D_OK;
    }
    HRESULT SetFVF(DWORD fvf) override
    {
        Record("SetFVF", {fvf});
        mFvf = fvf;
        return mInner ? mInner->SetFVF(fvf) : D3D_OK;
    }
    HRESULT GetFVF(DWORD* fvf) override
    {
        Record("GetFVF", {});
        if (mInner) {
            return mInner->GetFVF(fvf);
        }
        return Copy(fvf, mFvf);
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        Record("SetStreamSource", {stream, Address(buffer), offset, stride});
        // Buffers, like render targets, are not remembered without an inner device, so the
        // matching getter cannot return them.
        return mInner ? mInner->SetStreamSource(stream, buffer, offset, stride) : D3D_OK;
    }
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override
    {
        Record("GetStreamSource", {stream});
        // Without an inner device only the buffer pointer is set to null; `offset` and `stride`
        // are left untouched.
        return mInner ? mInner->GetStreamSource(stream, buffer, offset, stride) : NoObject(buffer);
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override
    {
        Record("SetIndices", {Address(buffer)});
        return mInner ? mInner->SetIndices(buffer) : D3D_OK;
    }
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override
    {
        Record("GetIndices", {});
        return mInner ? mInner->GetIndices(buffer) : NoObject(buffer);
    }

    // Lends the pointer without adding a reference; it stays valid only as long as something holds
    // the device, as this recorder does.
    IDirect3DDevice9* Inner() const { return mInner; }

private:
    // Private, so a recorder cannot be deleted directly or placed on the stack: Release is the way
    // to end it.
    ~RecordingDevice() override
    {
        if (mInner) {
            mInner->Release();
        }
    }

    // Appends to the log, or does nothing when the log is null. The arguments are copied into a
    // vector because the initializer list's storage ends with the calling statement. No lock is
    // taken, so recorders that share a log must not be called from several threads at once.
    void Record(const char* method, std::initializer_list<std::uint64_t> args)
    {
        if (mLog) {
            mLog->calls.push_back(D3D9Call{method, std::vector<std::uint64_t>(args)});
        }
    }

    // The stand-alone answer for methods that would return an object. Clearing the output keeps a
    // caller that ignores the error from using an old pointer.
    template <typename Object>
    static HRESULT NoObject(Object** object)
    {
        if (object) {
            *object = nullptr;
        }
        return D3DERR_NOTAVAILABLE;
    }

    // The stand-alone answer for reading a stored value: a null output is an invalid call,
    // otherwise the value is copied out.
    template <typename Value>
    static HRESULT Copy(Value* out, const Value& value)
    {
        if (!out) {
            return D3DERR_INVALIDCALL;
        }
        *out = value;
        return D3D_OK;
    }

    // Starts at 1, the reference that belongs to whoever created the recorder.
    std::atomic<long> mRefs{1};
    // May be null, which selects the stand-alone answers throughout. It is set once in the
    // constructor and not changed afterwards.
    IDirect3DDevice9* mInner;
    // Borrowed, not owned: the log has to outlive the recorder, and calls are only ever appended
    // to it here.
    D3D9CallLog* mLog;
    BOOL mCursor = FALSE;
    // From here on, state written by the setters in both modes but read back only without an inner
    // device.
    std::map<DWORD, DWORD> mRenderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> mStageStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> mSamplerStates;
    std::map<DWORD, D3DMATRIX> mTransforms;
    std::map<DWORD, D3DLIGHT9> mLights;
    std::map<DWORD, BOOL> mLightEnables;
    D3DVIEWPORT9 mViewport{};
    D3DMATERIAL9 mMaterial{};
    DWORD mFvf = 0;
    // Plain pointers that hold no reference. Without an inner device, a texture must stay alive
    // while it is set on a stage and GetTexture may be called.
    std::map<DWORD, IDirect3DBaseTexture9*> mTextures;
};

} // namespace

// The caller receives the single starting reference and ends the recorder with Release. Either
// argument may be null: no inner device gives the stand-alone answers, no log turns recording off.
IDirect3DDevice9* D3D9_CreateRecordingDevice(IDirect3DDevice9* inner, D3D9CallLog* log)
{
    return new RecordingDevice(inner, log);
}

namespace lvd3d {

// Finds the Device behind any number of nested recorders: for a recorder around a recorder around
// a Device, the third pass returns it. The result is null for a null argument, for a recorder
// without an inner device and for any other implementation. No reference is added, so the pointer
// is good only while the caller keeps the outer device.
Device* RealDevice(IDirect3DDevice9* device)
{
    while (device) {
        if (Device* real = dynamic_cast<Device*>(device)) {
            return real;
        }
        const RecordingDevice* recording = dynamic_cast<RecordingDevice*>(device);
        // Either steps one layer inwards or, for an unknown type, sets null so that the loop ends.
        device = recording ? recording->Inner() : nullptr;
    }
    return nullptr;
}

} // namespace lvd3d
