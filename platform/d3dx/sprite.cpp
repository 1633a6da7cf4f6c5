// The D3DX sprite over the device's own interface: pre-transformed quads,
// batched per texture, with the device's states saved and given back.
#include "port/d3dxsprite.h"

#include <vector>

namespace {

// Draws textured screen-space quads in batches through a Direct3D 9 device. Begin saves the device
// states it is about to change and sets its own, Draw only works out four corners and queues them,
// and Flush turns the queue into triangle lists. End flushes what is left and puts the saved
// states back. Draw, Flush and End fail unless a Begin is open, and a second Begin fails until End
// has run. Queued textures are held by reference until the queue is dropped.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// Must match SpriteVertex field for field: four position floats, the colour, then one pair of
// texture coordinates. XYZRHW marks positions already in screen space, so the device's transforms
// do not apply.
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct RenderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
struct StageStateValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};
struct SamplerStateValue {
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

// Stage 0 multiplies the texture by the vertex colour, for colour and alpha alike; disabling stage
// 1 ends the chain there.
const StageStateValue kStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},  {0, D3DTSS_COLORARG1, D3DTA_TEXTURE}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},  {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 0},          {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};
// Clamping keeps linear filtering at a quad's edge from blending in texels from the opposite side
// of the texture.
const SamplerStateValue kSamplerStates[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}, {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
};

// Holds one reference on the texture, taken in Draw and given back in DropQueue.
struct Queued {
    IDirect3DTexture9* texture;
    SpriteVertex corners[4]; // top-left, top-right, bottom-left, bottom-right
};

class Sprite final : public ID3DXSprite {
public:
    // Takes its own reference on the device, which must not be null; D3DXCreateSprite checks that
    // first.
    explicit Sprite(IDirect3DDevice9* device) : mDevice(device) { mDevice->AddRef(); }

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        const ULONG left = --mRefs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        // The caller gets a reference of its own and must release it.
        mDevice->AddRef();
        *device = mDevice;
        return D3D_OK;
    }

    HRESULT Begin(DWORD flags) override
    {
        // A nested Begin would save the sprite's own states over the caller's, and End could then
        // no longer restore them.
        if (mBegun) {
            return D3DERR_INVALIDCALL;
        }
        const bool blend = (flags & D3DXSPRITE_ALPHABLEND) != 0;
        // With blending on, the alpha test (greater than 0) also drops fully transparent pixels;
        // with it off, both are disabled. Depth testing is off, so quads cover one another in
        // drawing order.
        const RenderStateValue renderStates[] = {
            {D3DRS_ALPHABLENDENABLE, static_cast<DWORD>(blend ? TRUE : FALSE)},
            {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
            {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
            {D3DRS_BLENDOP, D3DBLENDOP_ADD},
            {D3DRS_ALPHATESTENABLE, static_cast<DWORD>(blend ? TRUE : FALSE)},
            {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
            {D3DRS_ALPHAREF, 0},
            {D3DRS_CULLMODE, D3DCULL_NONE},
            {D3DRS_ZENABLE, D3DZB_FALSE},
            {D3DRS_LIGHTING, FALSE},
            {D3DRS_FOGENABLE, FALSE},
            {D3DRS_FILLMODE, D3DFILL_SOLID},
        };
        // End leaves these lists filled, so the entries of an earlier Begin must go before new
        // ones are added.
        mSavedRender.clear();
        mSavedStage.clear();
        mSavedSampler.clear();
        for (const RenderStateValue& set : renderStates) {
            RenderStateValue saved{set.state, 0};
            // The old value has to be read before the new one is set; the two loops below follow
            // the same order.
            mDevice->GetRenderState(set.state, &saved.value);
            mSavedRender.push_back(saved);
            mDevice->SetRenderState(set.state, set.value);
        }
        for (const StageStateValue& set : kStageStates) {
            StageStateValue saved{set.stage, set.type, 0};
            mDevice->GetTextureStageState(set.stage, set.type, &saved.value);
            mSavedStage.push_back(saved);
            mDevice->SetTextureStageState(set.stage, set.type, set.value);
        }
        for (const SamplerStateValue& set : kSamplerStates) {
            SamplerStateValue saved{set.type, 0};
            mDevice->GetSamplerState(0, set.type, &saved.value);
            mSavedSampler.push_back(saved);
            mDevice->SetSamplerState(0, set.type, set.value);
        }
        // Saved here although the sprite's own vertex format is not set until Flush.
        mDevice->GetFVF(&mSavedFvf);
        mSavedTexture = nullptr;
        // GetTexture adds a reference to what it returns; End gives it back, or the destructor if
        // End never ran.
        mDevice->GetTexture(0, &mSavedTexture);
        mBegun = true;
        return D3D_OK;
    }

    HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override
    {
        if (!mBegun || !texture) {
            return D3DERR_INVALIDCALL;
        }
        D3DSURFACE_DESC desc{};
        // An empty size is refused because the texture coordinates below are divided by it.
        if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) {
            return D3DERR_INVALIDCALL;
        }
        // Without a rectangle the whole top level of the texture is drawn.
        const RECT source = sourceRect ? *sourceRect
                                       : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        const float width = static_cast<float>(source.right - source.left);
        const float height = static_cast<float>(source.bottom - source.top);
        // Direct3D's pixel centres: the corner of a pixel is half a pixel off.
        const float left = (position ? position->x : 0.0f) - (center ? center->x : 0.0f) - 0.5f;
        // The centre is subtracted in pixels, so it is the point of the quad that lands on the
        // position: position y 50 and centre y 16 give a top of 33.5.
        const float top = (position ? position->y : 0.0f) - (center ? center->y : 0.0f) - 0.5f;
        const float z = position ? position->z : 0.0f;
        // Texels become fractions of the texture: columns 16 to 48 of a 64-wide texture give u0 =
        // 0.25 and u1 = 0.75, on a quad 32 pixels wide.
        const float u0 = static_cast<float>(source.left) / static_cast<float>(desc.Width);
        const float v0 = static_cast<float>(source.top) / static_cast<float>(desc.Height);
        const float u1 = static_cast<float>(source.right) / static_cast<float>(desc.Width);
        const float v1 = static_cast<float>(source.bottom) / static_cast<float>(desc.Height);
        Queued queued{texture,
                      {{left, top, z, 1.0f, color, u0, v0},
                       {left + width, top, z, 1.0f, color, u1, v0},
                       {left, top + height, z, 1.0f, color, u0, v1},
                       {left + width, top + height, z, 1.0f, color, u1, v1}}};
        // Lets the caller release the texture before the quad is drawn.
        texture->AddRef();
        mQueue.push_back(queued);
        return D3D_OK;
    }

    HRESULT Flush() override
    {
        if (!mBegun) {
            return D3DERR_INVALIDCALL;
        }
        mDevice->SetFVF(kSpriteFvf);
        std::vector<SpriteVertex> batch;
        size_t first = 0;
        // Textures are not sorted, as that would change which quad covers which. A queue of
        // textures A, A, B, A makes three draws of 4, 2 and 2 triangles.
        while (first < mQueue.size()) {
            // One draw per run of quads with the same texture, in order.
            size_t last = first;
            while (last < mQueue.size() && mQueue[last].texture == mQueue[first].texture) {
                ++last;
            }
            batch.clear();
            for (size_t i = first; i < last; ++i) {
                const SpriteVertex* c = mQueue[i].corners;
                // Two triangles per quad, sharing the edge from top-right to bottom-left: six
                // vertices from four corners.
                batch.insert(batch.end(), {c[0], c[1], c[2], c[2], c[1], c[3]});
            }
            mDevice->SetTexture(0, mQueue[first].texture);
            // DrawPrimitiveUP is done with the caller's memory when it returns, so the batch can
            // be refilled for the next run.
            mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(2 * (last - first)), batch.data(),
                                     sizeof(SpriteVertex));
            first = last;
        }
        DropQueue();
        return D3D_OK;
    }

    HRESULT End() override
    {
        if (!mBegun) {
            return D3DERR_INVALIDCALL;
        }
        // Has to come before the states are restored, and while mBegun is still true, or Flush
        // would refuse and the queue would stay undrawn.
        Flush();
        for (const RenderStateValue& saved : mSavedRender) {
            mDevice->SetRenderState(saved.state, saved.value);
        }
        for (const StageStateValue& saved : mSavedStage) {
            mDevice->SetTextureStageState(saved.stage, saved.type, saved.value);
        }
        for (const SamplerStateValue& saved : mSavedSampler) {
            mDevice->SetSamplerState(0, saved.type, saved.value);
        }
        mDevice->SetFVF(mSavedFvf);
        // A null texture here unbinds the sprite's last one, matching an empty stage at Begin. The
        // saved reference is released only after the texture is bound again.
        mDevice->SetTexture(0, mSavedTexture);
        if (mSavedTexture) {
            mSavedTexture->Release();
            mSavedTexture = nullptr;
        }
        mBegun = false;
        return D3D_OK;
    }

    HRESULT OnLostDevice() override
    {
        // What was queued for a lost device is not drawn.
        DropQueue();
        return D3D_OK;
    }

    // Nothing to rebuild: quads are drawn from system memory, and the sprite creates no device
    // resources of its own.
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    // Private, so the object ends only through Release. The device reference goes last, after the
    // textures.
    ~Sprite() override
    {
        DropQueue();
        if (mSavedTexture) {
            mSavedTexture->Release();
        }
        mDevice->Release();
    }

    // Releases once per queued quad, not per texture, to balance the AddRef in each Draw.
    void DropQueue()
    {
        for (Queued& queued : mQueue) {
            queued.texture->Release();
        }
        mQueue.clear();
    }

    ULONG mRefs = 1;
    IDirect3DDevice9* mDevice;
    bool mBegun = false;
    std::vector<Queued> mQueue;
    std::vector<RenderStateValue> mSavedRender;
    std::vector<StageStateValue> mSavedStage;
    std::vector<SamplerStateValue> mSavedSampler;
    DWORD mSavedFvf = 0;
    IDirect3DBaseTexture9* mSavedTexture = nullptr;
};

} // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite)
{
    // The new sprite starts with a count of one, which belongs to the caller.
    if (!device || !sprite) {
        return D3DERR_INVALIDCALL;
    }
    *sprite = new Sprite(device);
    return D3D_OK;
}
