/*
 * Shared core of ten kinds of pooled effect records, each kind with its own pool, update function
 * and draw function, tied together by the kind number. PrgEffect_Initialize loads the common
 * textures and resets every pool, and has to run before records are updated or drawn. Each frame
 * PrgEffect_UpdateAll steps the kinds, then the two Draw...Kinds functions offer every record once
 * per pass and PrgEffect_DrawRecord lets it through in at most one of passes 0 to 2. The rest are
 * helpers for the kinds' own code: the fade timeline, device state around a draw, screen texture
 * coordinates and colour arithmetic.
 */
#include "Effect/PrgEffect.h"

#include "Effect/PrgEffectArc.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectCable.h"
#include "Effect/PrgEffectScreen.h"
#include "Effect/PrgEffectSwirl.h"
#include "Effect/PrgEffectTrail.h"
#include "Graphics/OrbGraphics.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/DebugView.h"
#include "OrbSystem.h"
#include "SaveData.h"

#include <cmath>
#include <cstdio>

// Owned here. Entries from the first missing file onwards are null.
tagKIV2DOBJ* PrgEffectTextures[PRGEFFECT_TEXTURES];

const PrgEffectUpdateFunc PrgEffectUpdateTable[PRGEFFECT_KINDS] = {
    PrgEffect_UpdateAll0, PrgEffect_UpdateAll1, PrgEffect_UpdateAll2, PrgEffect_UpdateAll3, PrgEffect_UpdateAll4,
    PrgEffect_UpdateAll5, PrgEffect_UpdateAll6, PrgEffect_UpdateAll7, PrgEffect_UpdateAll8, PrgEffect_UpdateAll9,
};

// Indexed by the kind number that the draw loops below pass along, so the order here and those
// numbers must change together.
const PrgEffectDrawFunc PrgEffectDrawTable[PRGEFFECT_KINDS] = {
    PrgEffect_Draw0, PrgEffect_Draw1, PrgEffect_Draw2, PrgEffect_Draw3, PrgEffect_Draw4,
    PrgEffect_Draw5, PrgEffect_Draw6, PrgEffect_Draw7, PrgEffect_DrawAll8, PrgEffect_Draw9,
};

namespace {

// Goes by address alone; the end of the array is exclusive. N comes from the array itself, so a
// resized pool needs no change here.
template <typename T, int N> bool InPool(const void* record, T (&pool)[N])
{
    const T* p = static_cast<const T*>(record);
    return p >= pool && p < pool + N;
}

// A handle's flags word, or null when it points into no pool.
u32* FlagsOf(void* record)
{
    // A handle carries no type, so the pool it lies in decides which record type it is cast to.
    if (InPool(record, PrgEffectPool0)) {
        return &static_cast<PrgBandRecord*>(record)->flags;
    }
    if (InPool(record, PrgEffectPool1)) {
        return &static_cast<PrgRingRecord*>(record)->flags;
    }
    if (InPool(record, PrgEffectPool2)) {
        return &static_cast<PrgRibbonRecord*>(record)->flags;
    }
    if (InPool(record, PrgEffectPool3)) {
        return &static_cast<PrgTrailRecord*>(record)->flags;
    }
    if (InPool(record, PrgEffectPool4)) {
        return &static_cast<PrgSwirlRecord*>(record)->flags;
    }
    // The arc record keeps its flags word in `control`.
    if (InPool(record, PrgEffectPool5)) {
        return &static_cast<PrgArcRecord*>(record)->control;
    }
    if (InPool(record, PrgEffectPool6)) {
        return &static_cast<PrgCableRecord*>(record)->flags;
    }
    if (InPool(record, PrgEffectPool7)) {
        return &static_cast<PrgLensRecord*>(record)->flags;
    }
    if (InPool(record, PrgEffectPool8)) {
        return &static_cast<PrgScreenRecord*>(record)->flags;
    }
    if (InPool(record, PrgEffectPool9)) {
        return &static_cast<PrgWobbleRecord*>(record)->flags;
    }
    // Emitters are valid handles too, so a stop reaches an emitter as well as single records.
    if (InPool(record, PrgEmitters4)) {
        return &static_cast<PrgEmitter4*>(record)->flags;
    }
    return nullptr;
}

// A free record does not count, whatever its texture pointer still holds.
template <typename T, int N> bool PoolHolds(const T (&pool)[N], const tagKIV2DOBJ* texture)
{
    for (const T& record : pool) {
        if (record.state != PRGEFFECT_FREE && record.texture == texture) {
            return true;
        }
    }
    return false;
}

// Free records are offered as well; PrgEffect_DrawRecord turns away those with a negative state.
template <typename T, int N> void OfferPool(T (&pool)[N], s32 pass, s32 kind)
{
    for (T& record : pool) {
        PrgEffect_DrawRecord(&record, pass, record.state, record.flags, record.blendMode, kind);
    }
}

// A record that adds the screen copy onto the screen. Drawn before the copy
// is taken, it would read its own glow of the frame before and add it
// again, frame after frame, until its whole disc burns white whatever lies
// behind it; after the copy it brightens the scene as it is.
bool AddsScreenCopy(s32 kind, u32 flags, u8 blendMode)
{
    // Only these two modes count as adding. A screen-copy record with mode 2 or 4 stays in pass 1.
    if (blendMode != 1 && blendMode != 5) {
        return false;
    }
    if (kind == 7) {
        return true;
    }
    // The cable has a screen-copy bit of its own, so the common bit must not be tested for it.
    if (kind == 6) {
        return (flags & PRGCABLE_SCREEN_COPY) != 0;
    }
    // Kinds 5, 8 and 9 end up false here and wait for pass 2 only with the late flag.
    return kind <= 4 && (flags & PRGEFFECT_SCREEN_COPY) != 0;
}

} // namespace

// Drops all live effects at once, without a fade. The pools are reset in the same call because
// live records can point at the textures released here.
void PrgEffect_Initialize()
{
    for (tagKIV2DOBJ*& texture : PrgEffectTextures) {
        // A second initialisation (the cut-scene script clears every effect
        // this way) must not leak the textures of the first.
        if (texture) {
            KIV_Release2DObject(texture);
        }
        texture = nullptr;
    }
    for (int n = 0; n < PRGEFFECT_TEXTURES; ++n) {
        char name[64];
        std::snprintf(name, sizeof(name), "DATA/IMAGE/2D/PRGEFT%02d.png", n);
        // The first gap ends the loading: without number 03, number 04 is not loaded even if it
        // exists. The check needs the extension, while the loader is given the bare name.
        if (!Orb::IO::FileManager::IsExist(Orb::Path(name))) {
            break;
        }
        std::snprintf(name, sizeof(name), "DATA/IMAGE/2D/PRGEFT%02d", n);
        PrgEffectTextures[n] = KIV_Load2DObject(name, 0);
    }
    for (PrgBandRecord& record : PrgEffectPool0) {
        PrgEffect_Reset0(&record);
    }
    for (PrgRingRecord& record : PrgEffectPool1) {
        PrgEffect_Reset1(&record);
    }
    for (PrgRibbonRecord& record : PrgEffectPool2) {
        PrgEffect_Reset2(&record);
    }
    for (PrgTrailRecord& record : PrgEffectPool3) {
        PrgEffect_Reset3(&record);
    }
    for (PrgSwirlRecord& record : PrgEffectPool4) {
        PrgEffect_Reset4(&record);
    }
    for (PrgEmitter4& emitter : PrgEmitters4) {
        PrgEffect_ResetEmitter4(&emitter);
    }
    for (PrgArcRecord& record : PrgEffectPool5) {
        PrgEffect_Reset5(&record);
    }
    for (PrgCableRecord& record : PrgEffectPool6) {
        PrgEffect_Reset6(&record);
    }
    for (PrgLensRecord& record : PrgEffectPool7) {
        PrgEffect_Reset7(&record);
    }
    for (PrgScreenRecord& record : PrgEffectPool8) {
        PrgEffect_Reset8(&record);
    }
    for (PrgWobbleRecord& record : PrgEffectPool9) {
        PrgEffect_Reset9(&record);
    }
}

// Nulled slots are skipped by a second call or a later PrgEffect_Initialize. The pools are not
// reset, so records that still point at these textures must not be drawn afterwards.
void PrgEffect_Release()
{
    for (tagKIV2DOBJ*& texture : PrgEffectTextures) {
        if (texture) {
            KIV_Release2DObject(texture);
            texture = nullptr;
        }
    }
}

void PrgEffect_UpdateAll()
{
    for (PrgEffectUpdateFunc update : PrgEffectUpdateTable) {
        update();
    }
}

void PrgEffect_DrawRecord(void* record, s32 pass, s32 state, u32 flags, u8 blendMode, s32 kind)
{
    // The kind indexes the draw table, hence the range check.
    if (state < 0 || kind < 0 || kind >= PRGEFFECT_KINDS) {
        return;
    }
    bool draw = false;
    // Tested before the blend mode, so it overrides it: a mode 1 record normally goes out in pass
    // 1, but with the late flag only in pass 2. Without it, a mode in neither list below, such as
    // 3, is not drawn at all.
    if ((flags & PRGEFFECT_LATE) || AddsScreenCopy(kind, flags, blendMode)) {
        draw = pass == 2;
    } else if (pass == 0) {
        draw = blendMode == 0 || blendMode == 8 || blendMode == 16;
    } else if (pass == 1) {
        draw = blendMode == 1 || blendMode == 2 || blendMode == 4 || blendMode == 5;
    }
    if (!draw) {
        return;
    }
    // Counts records really handed to a draw function, not the ones offered.
    ++EffectDrawCounter;
    PrgEffectDrawTable[kind](record);
}

void PrgEffect_DrawWorldKinds(s32 pass)
{
    OfferPool(PrgEffectPool0, pass, 0);
    OfferPool(PrgEffectPool1, pass, 1);
    OfferPool(PrgEffectPool2, pass, 2);
    OfferPool(PrgEffectPool3, pass, 3);
    OfferPool(PrgEffectPool4, pass, 4);
    // The arc record keeps its flags and blend mode under other names, so OfferPool does not fit
    // it.
    for (PrgArcRecord& record : PrgEffectPool5) {
        PrgEffect_DrawRecord(&record, pass, record.state, record.control, static_cast<u8>(record.params.blendMode), 5);
    }
    for (PrgCableRecord& record : PrgEffectPool6) {
        PrgEffect_DrawRecord(&record, pass, record.state, record.flags, record.blendMode, 6);
    }
    for (PrgLensRecord& record : PrgEffectPool7) {
        PrgEffect_DrawRecord(&record, pass, record.state, record.flags, record.blendMode, 7);
    }
}

// These kinds have no blend mode of their own. The fixed 16 places them in pass 0, or in pass 2
// with the late flag.
void PrgEffect_DrawScreenKinds(s32 pass)
{
    for (PrgScreenRecord& record : PrgEffectPool8) {
        PrgEffect_DrawRecord(&record, pass, record.state, record.flags, 16, 8);
    }
    for (PrgWobbleRecord& record : PrgEffectPool9) {
        PrgEffect_DrawRecord(&record, pass, record.state, record.flags, 16, 9);
    }
}

// The wobble pool and the emitters are not searched, so false says nothing about them. A null
// texture matches any live record that has none.
bool PrgEffect_HoldsTexture(const tagKIV2DOBJ* texture)
{
    for (const PrgArcRecord& record : PrgEffectPool5) {
        if (record.state != PRGEFFECT_FREE && record.params.texture == texture) {
            return true;
        }
    }
    return PoolHolds(PrgEffectPool0, texture) || PoolHolds(PrgEffectPool1, texture) ||
           PoolHolds(PrgEffectPool2, texture) || PoolHolds(PrgEffectPool3, texture) ||
           PoolHolds(PrgEffectPool4, texture) || PoolHolds(PrgEffectPool6, texture) ||
           PoolHolds(PrgEffectPool7, texture) || PoolHolds(PrgEffectPool8, texture);
}

// Only sets a bit, which PrgEffect_LifeDelay and PrgEffect_LifeStep act on at later updates. Null
// and pointers outside the pools are ignored. Drop a handle once its effect has ended: the same
// address may by then belong to another effect.
void PrgEffect_Stop(void* record)
{
    if (!record) {
        return;
    }
    if (u32* flags = FlagsOf(record)) {
        *flags |= PRGEFFECT_STOP;
    }
}

// Effects off refuses every kind; blur off refuses only callers that pass true.
bool PrgEffect_IsRefused(bool screenCopyKind)
{
    if (GameConfig.flags & CONFIG_FLAG_EFFECTS_OFF) {
        return true;
    }
    return screenCopyKind && (GameConfig.flags & CONFIG_FLAG_BLUR_OFF);
}

// For effects that can do without the screen copy: they lose the bit instead of being refused. The
// caller passes the bit because it differs between kinds.
u32 PrgEffect_FilterFlags(u32 flags, u32 screenCopyBit)
{
    if (GameConfig.flags & CONFIG_FLAG_BLUR_OFF) {
        flags &= ~screenCopyBit;
    }
    return flags;
}

void PrgEffect_SetLife(PrgEffectLife* life, s32 delay, s32 fadeIn, s32 hold, s32 fadeOut, u32 layers)
{
    *life = PrgEffectLife{};
    life->delay = delay;
    life->fadeIn = fadeIn;
    life->hold = hold;
    life->fadeOut = fadeOut;
    // PrgEffect_LifeStep works from the separate spans, not from this sum, which is no real length
    // when hold is -1 (endless).
    life->total = fadeIn + hold + fadeOut;
    life->layers = static_cast<u8>(layers);
}

// True once the wait is over. A delay of 0 passes on the first call, a delay of 2 on the third (1,
// 0, -1). A stop cuts the wait short and passes at once.
bool PrgEffect_LifeDelay(u32 flags, PrgEffectLife* life)
{
    if (flags & PRGEFFECT_STOP) {
        life->delay = 0;
    }
    life->delay -= 1;
    return life->delay < 0;
}

// Derives the state from the counter instead of advancing it, so spans of zero are skipped.
// Counting from 0 with fadeIn 10, hold 5 and fadeOut 20, steps 1 to 9 fade in, 10 to 14 hold, 15
// to 34 fade out from 1.0 to 0.05, and 35 ends.
s32 PrgEffect_LifeStep(s32 state, u32 flags, PrgEffectLife* life)
{
    const bool stop = (flags & PRGEFFECT_STOP) != 0;
    life->frameCounter += 1;
    // In an endless hold the counter stands still where the hold began. If it ran on, a late stop
    // would find it past the end of the fade-out and the effect would vanish without fading.
    if (!(state == PRGEFFECT_HOLDING && life->hold == -1 && !stop)) {
        life->lifeCounter += 1;
    }
    // Once stopped, the hold counts as zero and the fade-out is measured from the end of the
    // fade-in. A fade-in still running is finished first.
    const s32 held = stop ? 0 : life->hold;
    state = PRGEFFECT_FADE_IN;
    if (life->lifeCounter >= life->fadeIn) {
        state = PRGEFFECT_HOLDING;
        if (stop || (life->hold >= 0 && life->lifeCounter >= life->fadeIn + life->hold)) {
            state = PRGEFFECT_FADE_OUT;
            if (life->lifeCounter >= life->fadeIn + life->fadeOut + held) {
                state = PRGEFFECT_ENDED;
            }
        }
    }
    switch (state) {
    case PRGEFFECT_FADE_IN:
        life->intensity = life->fadeIn == 0 ? 1.0f
                                            : static_cast<f32>(life->lifeCounter) / static_cast<f32>(life->fadeIn);
        break;
    case PRGEFFECT_HOLDING:
        life->intensity = 1.0f;
        break;
    case PRGEFFECT_FADE_OUT:
        life->intensity = life->fadeOut == 0 ? 0.0f
                                             : 1.0f - static_cast<f32>(life->lifeCounter - life->fadeIn - held) /
                                                          static_cast<f32>(life->fadeOut);
        break;
    // An ended effect keeps the intensity of its previous step.
    default:
        break;
    }
    return state;
}

// Pair with PrgEffect_EndDraw and the same screenCopy value, or the clamped addressing stays on
// for later draws.
void PrgEffect_BeginDraw(u32 flags, bool screenCopy)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ZENABLE, (flags & PRGEFFECT_ZTEST) ? TRUE : FALSE);
    // Coordinates pushed past the edge must repeat the border pixel; wrapping would bring in the
    // opposite side of the screen.
    if (screenCopy) {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
}

// Sets depth test on and wrapping as fixed defaults; it does not restore what was set before
// PrgEffect_BeginDraw.
void PrgEffect_EndDraw(bool screenCopy)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    if (screenCopy) {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
}

void PrgEffect_ScreenUV(const D3DXVECTOR3* point, f32* u, f32* v)
{
    const D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    // A size of 0 becomes 1, so the divisions below stay defined.
    const f32 bufferWidth = static_cast<f32>(pp->BackBufferWidth ? pp->BackBufferWidth : 1);
    const f32 bufferHeight = static_cast<f32>(pp->BackBufferHeight ? pp->BackBufferHeight : 1);
    f32 maxU = 1.0f;
    f32 maxV = 1.0f;
    // The picture may fill only part of the back buffer. A mode 1280 wide in a buffer 1920 wide
    // limits u to about 0.667, which keeps the lookup inside the picture.
    if (const Orb::System* settings = Orb::System::mpInstance) {
        const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(settings->mDisplayMode);
        maxU = static_cast<f32>(size.width) / bufferWidth;
        maxV = static_cast<f32>(size.height) / bufferHeight;
    }
    // The half added below aims at the pixel's centre: x = 99 in a buffer 200 wide gives 0.4975.
    POINT screen;
    KIV_WorldToViewport(0, &screen, point);
    *u = std::fmin(std::fmax((static_cast<f32>(screen.x) + 0.5f) / bufferWidth, 0.0f), maxU);
    *v = std::fmin(std::fmax((static_cast<f32>(screen.y) + 0.5f) / bufferHeight, 0.0f), maxV);
}

// Scales the point's distance from the centre: centre 0.5, point 0.7 and scale 0.5 give 0.6. The
// result is not limited again, so a scale above 1 can leave the picture.
void PrgEffect_RefractUV(const D3DXVECTOR3* point, f32 centreU, f32 centreV, f32 scale, f32* u, f32* v)
{
    PrgEffect_ScreenUV(point, u, v);
    *u = centreU + (*u - centreU) * scale;
    *v = centreV + (*v - centreV) * scale;
}

f32 PrgEffect_Sin(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees)];
}

f32 PrgEffect_Cos(f32 degrees)
{
    // Cosine is sine a quarter turn ahead. The mask wraps the index and requires a table size that
    // is a power of two.
    return KIV_SinTable[(KIV_SinIndex(degrees) + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
}

u32 PrgEffect_LerpColour(u32 from, u32 to, f32 t)
{
    u32 out = 0;
    // Each byte is blended by itself, so no channel carries into the next. The mask wraps a result
    // outside 0..255; it does not saturate it.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((from >> shift) & 0xFF);
        const int b = static_cast<int>((to >> shift) & 0xFF);
        out |= static_cast<u32>(KIV_LerpInt(a, b, t) & 0xFF) << shift;
    }
    return out;
}

u32 PrgEffect_ScaleAlpha(u32 colour, f32 factor)
{
    f32 alpha = std::round(static_cast<f32>(colour >> 24) * factor);
    // Limits the value before the cast and shift: alpha 200 with factor 2 becomes 255, and a
    // negative factor gives 0.
    alpha = std::fmin(std::fmax(alpha, 0.0f), 255.0f);
    return (colour & 0x00FFFFFF) | static_cast<u32>(alpha) << 24;
}

// Row 2 of the inverse view matrix is the camera's Z axis in world space.
D3DXVECTOR3 PrgEffect_ViewDirection()
{
    D3DXVECTOR3 direction;
    KIV_GetMtxRow(&direction, 2, &KIV_InvViewMtx[0]);
    return direction;
}

// Perpendicular to both the direction and the view, so a strip widened along it faces the camera.
// A direction parallel to the view gives a zero cross product, which has no side to normalize.
D3DXVECTOR3 PrgEffect_Side(const D3DXVECTOR3& direction)
{
    const D3DXVECTOR3 view = PrgEffect_ViewDirection();
    D3DXVECTOR3 side;
    KIV_Vec3Cross(&side, &direction, &view);
    KIV_Vec3Normalize(&side, &side);
    return side;
}

// Repeats the same polygon, so additive modes get brighter with every layer. Zero layers draw
// nothing.
void PrgEffect_Render(const KIVLVERTEX* vertices, u32 primitives, tagKIV2DOBJ* texture, u8 blendMode,
                      D3DPRIMITIVETYPE type, u8 layers)
{
    for (u8 layer = 0; layer < layers; ++layer) {
        KIV_RenderPolygon(0, vertices, primitives, texture, blendMode, type);
    }
}
