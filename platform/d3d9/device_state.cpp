// The device state as Direct3D keeps it: defaults, setters and getters.
// OpenGL receives the changes when the next draw needs them.
#include "device.h"

#include <cstring>

namespace lvd3d {

namespace {

// Keeps the device state that the application sets and reads back, without calling OpenGL. Setters
// check their arguments, store the value and mark the group of state it belongs to in mDirty or
// mTargetsDirty; the flush before a draw reads the stored values and clears the marks. Textures
// and sampler states carry no mark because they are compared at each draw. Bound resources change
// only through Rebind, which keeps their bindings balanced, and getters add a reference for the
// caller before handing out an object. SetDefaultState resets the values and makes the cached
// OpenGL state unknown.
DWORD FloatBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

D3DMATRIX Identity()
{
    // The empty braces set all sixteen elements to zero, so only the diagonal is left to fill in.
    D3DMATRIX matrix{};
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
    return matrix;
}

// Exchanges the resource in a slot and keeps Bind and Unbind in pairs. Either side may be null.
// Setting the same resource again does nothing, and a new one is bound before the old one is let
// go, so it already counts as bound whatever Unbind sets off.
template <typename Resource>
void Rebind(Resource*& slot, Resource* resource)
{
    if (slot == resource) {
        return;
    }
    if (resource) {
        resource->Bind();
    }
    if (slot) {
        slot->Unbind();
    }
    slot = resource;
}

} // namespace

// Puts the device into its starting state: render, stage and sampler states, transforms, material,
// lights and bindings. mParameters, mBackBuffer and mAutoDepth must already hold their new values,
// because depth testing, targets and viewport are taken from them.
void Device::SetDefaultState()
{
    DWORD* rs = mRenderStates;
    // Depth testing starts on only when the device was asked to create its own depth surface.
    rs[D3DRS_ZENABLE] = mParameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_DITHERENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_SPECULARENABLE] = FALSE;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    // Float states are stored as their bits, so 1.0 is kept as 0x3F800000. FlushFog turns them
    // back with BitsFloat.
    rs[D3DRS_FOGSTART] = FloatBits(0.0f);
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_NORMALIZENORMALS] = FALSE;
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    for (DWORD stage = 0; stage < kStages; ++stage) {
        DWORD* tss = mStageStates[stage];
        // Only stage 0 runs at first, multiplying texture and diffuse colour. Stage 1 is disabled
        // and so ends the cascade.
        tss[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        tss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        tss[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        tss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number.
        tss[D3DTSS_TEXCOORDINDEX] = stage;
        DWORD* samp = mSamplerStates[stage];
        samp[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        samp[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        samp[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        samp[D3DSAMP_BORDERCOLOR] = 0;
        samp[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        samp[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        samp[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        // This is a float state as well; zero bits are 0.0, so no conversion is needed.
        samp[D3DSAMP_MIPMAPLODBIAS] = 0;
        samp[D3DSAMP_MAXMIPLEVEL] = 0;
        samp[D3DSAMP_MAXANISOTROPY] = 1;
    }
    mWorld = Identity();
    mView = Identity();
    mProjection = Identity();
    mMaterial = D3DMATERIAL9{};
    mLights.clear();
    mFvf = 0;

    // Old bindings are dropped before the default targets are bound, so no texture, buffer or
    // surface from before stays in a slot.
    UnbindAll();
    mProgram = nullptr;
    Rebind(mRenderTarget, mBackBuffer);
    Rebind(mDepthStencil, mAutoDepth);
    mViewport = D3DVIEWPORT9{0, 0, mParameters.BackBufferWidth, mParameters.BackBufferHeight, 0.0f, 1.0f};

    mDirty = Dirty{};
    // -1 stands for "not known". It matches no real mode or on/off value, so FlushMatrices,
    // FlushLighting and SetCapability send their state at the next draw whatever OpenGL holds by
    // then.
    mMatrixMode = -1;
    mColorMaterial = -1;
    mLighting = -1;
    mFogOn = -1;
    mBlendOn = -1;
    mAlphaTestOn = -1;
    mTargetsDirty = true;
}

// Empties each resource slot through Rebind, so each bound object gets its Unbind. Afterwards
// there is no render target, and BindTargets fails until one is set again.
void Device::UnbindAll()
{
    // The cast gives the template a pointer type to deduce from; a bare nullptr would not match
    // Resource*.
    Rebind(mRenderTarget, static_cast<Surface*>(nullptr));
    Rebind(mDepthStencil, static_cast<Surface*>(nullptr));
    for (Texture*& texture : mTextures) {
        Rebind(texture, static_cast<Texture*>(nullptr));
    }
    Rebind(mStream, static_cast<VertexBuffer*>(nullptr));
    Rebind(mIndices, static_cast<IndexBuffer*>(nullptr));
    mTargetsDirty = true;
}

// Accepts only a render-target surface created by this device. Null is refused at index 0, because
// the cast then gives null too, so a target once set can be replaced here but not removed.
HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    // One colour target: further indices can only be left empty.
    if (index != 0) {
        return surface ? D3DERR_INVALIDCALL : D3D_OK;
    }
    Surface* target = dynamic_cast<Surface*>(surface);
    if (!target || target->DeviceOf() != this || !target->IsRenderTarget()) {
        return D3DERR_INVALIDCALL;
    }
    Rebind(mRenderTarget, target);
    // A new target resets the viewport to its full size, as Direct3D does, so an application has
    // to set its own viewport after the target. The matrices depend on the viewport and are marked
    // with it.
    mViewport = D3DVIEWPORT9{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
    mDirty.matrices = true;
    mTargetsDirty = true;
    return D3D_OK;
}

// The caller receives its own reference and must release it. The output is cleared before the
// later checks, so it is null whenever they fail.
HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (index != 0) {
        return D3DERR_NOTFOUND;
    }
    if (!mRenderTarget) {
        return D3DERR_NOTFOUND;
    }
    mRenderTarget->AddRef();
    *surface = mRenderTarget;
    return D3D_OK;
}

// Null is allowed and takes the depth surface away. A surface that is not one of ours makes the
// cast return null while `surface` is not, which is how it is told apart from that case.
HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    Surface* depth = dynamic_cast<Surface*>(surface);
    if (surface && (!depth || depth->DeviceOf() != this || !depth->IsDepth())) {
        return D3DERR_INVALIDCALL;
    }
    Rebind(mDepthStencil, depth);
    mTargetsDirty = true;
    return D3D_OK;
}

// Without a depth surface the output is null and the result D3DERR_NOTFOUND. Otherwise the caller
// owns the added reference.
HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (!mDepthStencil) {
        return D3DERR_NOTFOUND;
    }
    mDepthStencil->AddRef();
    *surface = mDepthStencil;
    return D3D_OK;
}

// Keeps one world matrix, the view and the projection; other transform states are refused before
// anything is marked. World and view stay apart, as FlushLighting needs the view alone.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    switch (state) {
    case D3DTS_WORLD:
        mWorld = *matrix;
        break;
    case D3DTS_VIEW:
        mView = *matrix;
        // OpenGL places lights through the view matrix of the moment.
        mDirty.lights = true;
        break;
    case D3DTS_PROJECTION:
        mProjection = *matrix;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    mDirty.matrices = true;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    switch (state) {
    case D3DTS_WORLD:
        *matrix = mWorld;
        return D3D_OK;
    case D3DTS_VIEW:
        *matrix = mView;
        return D3D_OK;
    case D3DTS_PROJECTION:
        *matrix = mProjection;
        return D3D_OK;
    default:
        return D3DERR_INVALIDCALL;
    }
}

// Accepts only a rectangle with some area that lies inside the render target, and therefore needs
// a target. A refused viewport leaves the old one in force.
HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (!viewport || !mRenderTarget) {
        return D3DERR_INVALIDCALL;
    }
    const UINT width = mRenderTarget->Width();
    const UINT height = mRenderTarget->Height();
    // The offsets are tested first so that the subtractions cannot wrap below zero. Adding offset
    // and size could overflow instead: X 1 with width 0xFFFFFFFF would sum to 0 and seem to fit.
    // On a target 640 wide, X 600 with width 64 is refused, as only 40 are left.
    if (viewport->Width == 0 || viewport->Height == 0 || viewport->X > width || viewport->Y > height ||
        viewport->Width > width - viewport->X || viewport->Height > height - viewport->Y) {
        return D3DERR_INVALIDCALL;
    }
    mViewport = *viewport;
    mDirty.matrices = true;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = mViewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material)
{
    if (!material) {
        return D3DERR_INVALIDCALL;
    }
    mMaterial = *material;
    mDirty.material = true;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material)
{
    if (!material) {
        return D3DERR_INVALIDCALL;
    }
    *material = mMaterial;
    return D3D_OK;
}

// Creates the entry if the index is new. For a known index only the description changes and the
// enabled flag stays as it was. The index itself has no upper limit; the limit of eight applies to
// enabled lights when they are sent.
HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
        return D3DERR_INVALIDCALL;
    }
    mLights[index].light = *light;
    mDirty.lights = true;
    return D3D_OK;
}

// Uses find rather than the subscript, which would create a light just by asking for it.
HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light)
{
    auto found = mLights.find(index);
    if (!light || found == mLights.end()) {
        return D3DERR_INVALIDCALL;
    }
    *light = found->second.light;
    return D3D_OK;
}

// Creates a missing light even when asked to disable it, so GetLight finds it afterwards. A later
// SetLight replaces the default description and keeps the flag set here.
HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    auto [slot, added] = mLights.try_emplace(index);
    if (added) {
        // A light enabled before it was set is a white light along +Z.
        D3DLIGHT9& light = slot->second.light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    }
    slot->second.enabled = enable != FALSE;
    mDirty.lights = true;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    auto found = mLights.find(index);
    if (!enable || found == mLights.end()) {
        return D3DERR_INVALIDCALL;
    }
    *enable = found->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

// Stores the value unchecked and marks the group whose flush function reads it. A newly supported
// state must be marked with the right group, or its change would not reach OpenGL until something
// else marks that group.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // The range check protects the array, which is indexed by the state number directly.
    if (state < D3DRS_ZENABLE || state >= D3DRS_COUNT_) {
        return D3DERR_INVALIDCALL;
    }
    mRenderStates[state] = value;
    switch (state) {
    case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_FOGVERTEXMODE:
        mDirty.fog = true;
        break;
    case D3DRS_AMBIENT:
    case D3DRS_LIGHTING:
        mDirty.lights = true;
        break;
    case D3DRS_SPECULARENABLE:
        // The specular switch takes effect through the material colour, which FlushLighting sends.
        mDirty.material = true;
        break;
    case D3DRS_TEXTUREFACTOR:
        mDirty.stages = true;
        break;
    default:
        // The rest counts as rasterizer state. A state that FlushRaster does not read costs one
        // repeated flush and nothing more.
        mDirty.raster = true;
        break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || state < D3DRS_ZENABLE || state >= D3DRS_COUNT_) {
        return D3DERR_INVALIDCALL;
    }
    *value = mRenderStates[state];
    return D3D_OK;
}

// An empty stage is no error: the call succeeds and gives null. A texture that is returned carries
// a reference for the caller.
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    if (!texture || stage >= kStages) {
        return D3DERR_INVALIDCALL;
    }
    *texture = mTextures[stage];
    if (*texture) {
        (*texture)->AddRef();
    }
    return D3D_OK;
}

// Null empties the stage, while a texture of another device is refused. No flag is needed, since
// FlushStages looks at the bound textures at each draw.
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    Texture* ours = dynamic_cast<Texture*>(texture);
    if (stage >= kStages || (texture && (!ours || ours->DeviceOf() != this))) {
        return D3DERR_INVALIDCALL;
    }
    Rebind(mTextures[stage], ours);
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= kStages || type < D3DTSS_COLOROP || type >= D3DTSS_COUNT_) {
        return D3DERR_INVALIDCALL;
    }
    *value = mStageStates[stage][type];
    return D3D_OK;
}

// The value is not checked here. SetupCombine deals with unsupported operations by reporting them
// and modulating.
HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= kStages || type < D3DTSS_COLOROP || type >= D3DTSS_COUNT_) {
        return D3DERR_INVALIDCALL;
    }
    mStageStates[stage][type] = value;
    mDirty.stages = true;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    if (!value || sampler >= kStages || type < D3DSAMP_ADDRESSU || type >= D3DSAMP_COUNT_) {
        return D3DERR_INVALIDCALL;
    }
    *value = mSamplerStates[sampler][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler >= kStages || type < D3DSAMP_ADDRESSU || type >= D3DSAMP_COUNT_) {
        return D3DERR_INVALIDCALL;
    }
    // Applied to whichever texture the stage has when drawing.
    mSamplerStates[sampler][type] = value;
    return D3D_OK;
}

// The format is stored unchecked and marks nothing dirty, as none of the marked groups depends on
// it.
HRESULT Device::SetFVF(DWORD fvf)
{
    mFvf = fvf;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf)
{
    if (!fvf) {
        return D3DERR_INVALIDCALL;
    }
    *fvf = mFvf;
    return D3D_OK;
}

// Only stream 0 exists, and other streams are refused even when the buffer is null. A null buffer
// empties the stream, but offset and stride are stored all the same.
HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    VertexBuffer* ours = dynamic_cast<VertexBuffer*>(buffer);
    if (stream != 0 || (buffer && (!ours || ours->DeviceOf() != this))) {
        return D3DERR_INVALIDCALL;
    }
    Rebind(mStream, ours);
    mStreamOffset = offset;
    mStreamStride = stride;
    return D3D_OK;
}

// All three outputs are required, and nothing is written unless they are all given. The buffer may
// come back null and has a reference added only when there is one.
HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    if (stream != 0 || !buffer || !offset || !stride) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = mStream;
    if (mStream) {
        mStream->AddRef();
    }
    *offset = mStreamOffset;
    *stride = mStreamStride;
    return D3D_OK;
}

// Null removes the index buffer; one that belongs to another device is refused and leaves the
// current one bound.
HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    IndexBuffer* ours = dynamic_cast<IndexBuffer*>(buffer);
    if (buffer && (!ours || ours->DeviceOf() != this)) {
        return D3DERR_INVALIDCALL;
    }
    Rebind(mIndices, ours);
    return D3D_OK;
}

// Succeeds with null when no index buffer is set; otherwise the caller must release what it gets.
HRESULT Device::GetIndices(IDirect3DIndexBuffer9** buffer)
{
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = mIndices;
    if (mIndices) {
        mIndices->AddRef();
    }
    return D3D_OK;
}

} // namespace lvd3d
