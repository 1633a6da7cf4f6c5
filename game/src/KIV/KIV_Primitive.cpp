/*
 * Draws caller-supplied vertices directly, as world-space polygons or as screen rectangles. World
 * shapes all end in KIV_RenderPolygon, which sets blending, texture and lighting, draws, and then
 * returns most of those states to fixed defaults; the debug shapes reach it as line strips.
 * Rectangles go through DrawScreenQuad, which takes its factors from KIV_SetBlendMode, so a mode
 * number of one path must not be assumed to mean the same in the other. Device state is shared, so
 * whatever one draw leaves set is what the next one starts with.
 */
#include "KIV/KIV_Primitive.h"

#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Math.h"

#include <cmath>

namespace {

// Depth writing goes off for these modes and back on after the draw.
bool WritesNoDepth(s32 mode)
{
    // Read both before and after the draw, so the two switches stay paired. A mode added here also
    // needs a case in KIV_SetPolyBlend, whose default returns before depth writing is touched.
    return mode == 1 || mode == 2 || mode == 5 || mode == 8;
}

KIVLVERTEX LineVertex(const D3DXVECTOR3& p, u32 color)
{
    return {p.x, p.y, p.z, color, 0.0f, 0.0f};
}

void DrawLineStrip(const KIVLVERTEX* vertices, u32 segments)
{
    // A strip of n segments reads n + 1 vertices, so the array must hold one more than the count
    // passed.
    KIV_RenderPolygon(0, vertices, segments, nullptr, 16, D3DPT_LINESTRIP);
}

// An offset across camera 0's screen plane, in the world.
D3DXVECTOR3 ScreenOffset(f32 x, f32 y)
{
    const D3DXVECTOR3 offset(x, y, 0.0f);
    D3DXVECTOR3 world;
    // Transforming as a normal leaves out the matrix's translation, so the result is a pure offset
    // that can be added to any centre.
    KIV_Vec3TransformNormal(&world, &KIV_InvViewMtx[0], &offset);
    return world;
}

// Corners come in strip order: top left, top right, bottom left, bottom right. Going round the
// rectangle instead would make the two triangles overlap and leave part of it empty.
void DrawScreenQuad(const f32 xs[4], const f32 ys[4], const u32 colors[4], s32 blendMode)
{
    KIVTLVERTEX quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i] = {xs[i], ys[i], 0.0f, 1.0f, colors[i], 0.0f, 0.0f};
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    KIV_SetBlendMode(blendMode);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    KIV_BindTexture(nullptr);
    device->SetFVF(KIV_FVF_TLVERTEX);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(KIVTLVERTEX));
    // Fog ends on and blending off whatever they were before, so a caller that wants fog off must
    // switch it off again.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

} // namespace

void KIV_SetPolyBlend(s32 mode, u32* savedAmbient)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    D3DBLEND source;
    D3DBLEND destination;
    switch (mode) {
    case 0:
    case 8:
    case 16:
        source = D3DBLEND_SRCALPHA;
        destination = D3DBLEND_INVSRCALPHA;
        break;
    case 1:
        source = D3DBLEND_SRCALPHA;
        destination = D3DBLEND_ONE;
        break;
    case 2:
        // Result = screen x (1 - source colour): white blacks the screen out, black leaves it
        // alone, and source alpha plays no part.
        source = D3DBLEND_ZERO;
        destination = D3DBLEND_INVSRCCOLOR;
        break;
    case 4:
        source = D3DBLEND_DESTCOLOR;
        destination = D3DBLEND_ZERO;
        break;
    case 5:
        // Result = screen x (1 + source colour), so white doubles what is there and black leaves
        // it unchanged.
        source = D3DBLEND_DESTCOLOR;
        destination = D3DBLEND_ONE;
        break;
    default:
        // Factors, depth writing and savedAmbient all stay untouched here.
        return;
    }
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
    if (WritesNoDepth(mode)) {
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    }
    if (mode == 1) {
        // Additive polygons glow at full strength whatever the stage's light.
        DWORD ambient = 0;
        // Must be read before white is set below, or the stage's own ambient would be lost. It
        // shows only in lit draws, that is with KIV_POLY_LIGHTING.
        device->GetRenderState(D3DRS_AMBIENT, &ambient);
        *savedAmbient = ambient;
        device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    }
}

void KIV_RenderPolygon(u32 flags, const KIVLVERTEX* vertices, u32 primitiveCount, tagKIV2DOBJ* object, s32 blendMode,
                       D3DPRIMITIVETYPE type)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (blendMode != 0) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    }
    // White counts as nothing saved: it is what mode 1 sets anyway.
    u32 savedAmbient = 0xFFFFFFFF;
    KIV_SetPolyBlend(blendMode, &savedAmbient);
    D3DXMATRIX identity;
    KIV_MtxIdentity(&identity);
    // The vertices are already in world space. The former world matrix is not put back, so later
    // draws must set their own.
    device->SetTransform(D3DTS_WORLD, &identity);
    KIV_BindTexture(object ? object->texture : nullptr);
    if (!(flags & KIV_POLY_LIGHTING)) {
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
    device->SetFVF(KIV_FVF_LVERTEX);
    device->DrawPrimitiveUP(type, primitiveCount, vertices, sizeof(KIVLVERTEX));
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    if (WritesNoDepth(blendMode)) {
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
    if (savedAmbient != 0xFFFFFFFF) {
        device->SetRenderState(D3DRS_AMBIENT, savedAmbient);
    }
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void KIV_RenderQuad2D(f32 x, f32 y, f32 width, f32 height, s32 blendMode, u32 color)
{
    const f32 scale = KIV_GetScreenScale();
    x *= scale;
    y *= scale;
    width *= scale;
    // A hairline stays one pixel at any scale: at scale 1.5 a 100 x 1 line becomes 150 x 1, while
    // a height of 2 becomes 3.
    if (height > 1.0001f) {
        height *= scale;
    }
    const f32 xs[4] = {x, x + width, x, x + width};
    const f32 ys[4] = {y, y, y + height, y + height};
    const u32 colors[4] = {color, color, color, color};
    DrawScreenQuad(xs, ys, colors, blendMode);
}

void KIV_RenderQuad2DGradient(s32 x, s32 y, s32 width, s32 height, s32 blendMode, u32 topLeft, u32 topRight,
                              u32 bottomRight, u32 bottomLeft)
{
    const f32 scale = KIV_GetScreenScale();
    // Position and size are each cut to whole pixels on their own: at scale 1.5, x 3 and width 3
    // both become 4, putting the right edge at 8.
    const f32 left = static_cast<f32>(static_cast<s32>(static_cast<f32>(x) * scale));
    const f32 top = static_cast<f32>(static_cast<s32>(static_cast<f32>(y) * scale));
    const f32 w = static_cast<f32>(static_cast<s32>(static_cast<f32>(width) * scale));
    const f32 h = static_cast<f32>(static_cast<s32>(static_cast<f32>(height) * scale));
    const f32 xs[4] = {left, left + w, left, left + w};
    const f32 ys[4] = {top, top, top + h, top + h};
    // The parameters run clockwise but the strip wants bottom left first, hence the swapped last
    // pair.
    const u32 colors[4] = {topLeft, topRight, bottomLeft, bottomRight};
    DrawScreenQuad(xs, ys, colors, blendMode);
}

void KIV_RenderCircle(const D3DXVECTOR3* center, f32 radius, u32 color)
{
    OXDX_GetDevice()->SetRenderState(D3DRS_FOGENABLE, FALSE);
    KIVLVERTEX ring[17];
    f32 angle = 0.0f;
    for (int i = 0; i < 16; ++i) {
        // A turn is 16384 table steps, so 22.5 degrees is step 1024. Adding 0.5 before the floor
        // rounds to the nearest step.
        const int index = static_cast<int>(std::floor(angle * 16384.0f / 360.0f + 0.5f)) & (KIV_SIN_TABLE_SIZE - 1);
        const f32 sine = KIV_SinTable[index];
        // Cosine is the sine a quarter turn ahead, 4096 steps; the mask wraps indices that run
        // past the end of the table.
        const f32 cosine = KIV_SinTable[(index + 4096) & (KIV_SIN_TABLE_SIZE - 1)];
        const D3DXVECTOR3 offset = ScreenOffset(radius * sine, radius * cosine);
        ring[i] = LineVertex(*center + offset, color);
        angle += 22.5f;
    }
    // The first point is repeated to close the ring, giving 17 vertices for 16 segments.
    ring[16] = ring[0];
    DrawLineStrip(ring, 16);
}

void KIV_RenderCross(const D3DXVECTOR3* center, f32 halfSize, u32 color)
{
    OXDX_GetDevice()->SetRenderState(D3DRS_FOGENABLE, FALSE);
    const D3DXVECTOR3 offsets[2] = {ScreenOffset(halfSize, 0.0f), ScreenOffset(0.0f, halfSize)};
    for (const D3DXVECTOR3& offset : offsets) {
        const KIVLVERTEX segment[2] = {LineVertex(*center + offset, color), LineVertex(*center - offset, color)};
        DrawLineStrip(segment, 1);
    }
}

void KIV_RenderLine(const D3DXVECTOR3* from, const D3DXVECTOR3* to, u32 fromColor, u32 toColor)
{
    OXDX_GetDevice()->SetRenderState(D3DRS_FOGENABLE, FALSE);
    const KIVLVERTEX segment[2] = {LineVertex(*from, fromColor), LineVertex(*to, toColor)};
    DrawLineStrip(segment, 1);
}

void KIV_RenderAxis(const D3DXMATRIX* matrix, f32 length)
{
    const D3DXVECTOR3 origin(matrix->_41, matrix->_42, matrix->_43);
    const u32 colors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int row = 0; row < 3; ++row) {
        // Rows are used without normalizing, so a scaled matrix shows longer or shorter axes:
        // scale 2 with length 10 draws 20 units.
        const D3DXVECTOR3 axis(matrix->m[row][0], matrix->m[row][1], matrix->m[row][2]);
        const D3DXVECTOR3 end = origin + axis * length;
        KIV_RenderLine(&origin, &end, colors[row], colors[row]);
    }
}

void KIV_RenderGrid(f32 spacing, s32 cells, u32 color)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    DWORD depthTest = TRUE;
    device->GetRenderState(D3DRS_ZENABLE, &depthTest);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    const f32 half = static_cast<f32>(cells) * spacing * 0.5f;
    // Both ends are included, so n cells need n + 1 lines each way: 4 cells of spacing 10 give
    // lines at -20, -10, 0, 10 and 20.
    for (s32 i = 0; i <= cells; ++i) {
        const f32 a = static_cast<f32>(i) * spacing - half;
        const D3DXVECTOR3 lines[4] = {{a, 0.0f, -half}, {a, 0.0f, half}, {-half, 0.0f, a}, {half, 0.0f, a}};
        KIV_RenderLine(&lines[0], &lines[1], color, color);
        KIV_RenderLine(&lines[2], &lines[3], color, color);
    }
    // Restores the caller's depth test, which may have been off.
    device->SetRenderState(D3DRS_ZENABLE, depthTest);
}
