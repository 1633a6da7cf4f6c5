// Drawing the enemy shots: projectiles as their meshes with the white fog
// flash, beams as generated geometry (body layers, tip and origin glows and
// muzzle rings) from one local array of 34 vertices.
#include "Main/Enemy/Main_EnemyShot.h"

#include "Effect/Effect2D.h"
#include "Effect/PrgEffect.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"
#include "SaveData.h"

#include <cmath>

u16 ShotDrawCounter;

namespace {

constexpr u32 kWhite = 0xFFFFFFFF;
// White with zero alpha: an edge fading from kWhite to this changes in opacity without shifting in
// colour.
constexpr u32 kClearWhite = 0x00FFFFFF;
constexpr s32 kRingSteps = 16; // 22.5 degrees apart
// Two vertices for each of the 17 ring steps, 0 to 16, the most that any shape here needs; a glow
// uses 18 and a body layer 4.
constexpr s32 kBeamVertices = 34;
constexpr s32 kRingTexture = 7;
constexpr u32 kFogLinear = 3;

D3DXVECTOR3 Row(const D3DXMATRIX& m, s32 row)
{
    return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]);
}

f32 SinDeg(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees)];
}

f32 CosDeg(f32 degrees)
{
    // The cosine is the sine a quarter turn, 4096 entries, further on. The mask wraps the index
    // past the table's end and relies on the size being a power of two.
    return KIV_SinTable[(KIV_SinIndex(degrees) + 4096) & (KIV_SIN_TABLE_SIZE - 1)];
}

// u and w are the texture coordinates; w goes into the vertex's v field, as v is already the
// vertex.
void Set(KIVLVERTEX* v, const D3DXVECTOR3& p, u32 color, f32 u, f32 w)
{
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    v->color = color;
    v->u = u;
    v->v = w;
}

// The beam axis: flight row 0, 1 or 2 by the type's axis bits (the last
// present wins).
D3DXVECTOR3 BeamAxis(const ShotRecord* shot)
{
    const u32 flags = shot->param->flags;
    // Travel direction is the default, so a type without axis bits gives the same axis as one with
    // SHOTF_AXIS_Z.
    D3DXVECTOR3 axis = Row(shot->flightMatrix, 2);
    if (flags & SHOTF_AXIS_X) {
        axis = Row(shot->flightMatrix, 0);
    }
    if (flags & SHOTF_AXIS_Y) {
        axis = Row(shot->flightMatrix, 1);
    }
    if (flags & SHOTF_AXIS_Z) {
        axis = Row(shot->flightMatrix, 2);
    }
    return axis;
}

// A point of radius `radius` at `degrees` around `centre` in the plane of
// camera 0's view.
D3DXVECTOR3 InViewPlane(const D3DXVECTOR3& centre, f32 radius, f32 degrees)
{
    // 0 degrees is the camera's up and 90 its right. The offset is turned as a direction, without
    // the matrix's translation, so the camera's position is not added to the centre.
    const D3DXVECTOR3 local(radius * SinDeg(degrees), radius * CosDeg(degrees), 0.0f);
    D3DXVECTOR3 turned;
    KIV_Vec3TransformNormal(&turned, &KIV_InvViewMtx[0], &local);
    return centre + turned;
}

// A fan from an opaque white centre to a fully transparent red rim. Step 16 repeats step 0 to
// close the circle, giving 16 triangles from 18 vertices; drawing it more than once strengthens
// the glow.
void Glow(KIVLVERTEX* v, const D3DXVECTOR3& centre, f32 radius, s32 times)
{
    Set(&v[0], centre, kWhite, 0.0f, 0.0f);
    for (s32 k = 0; k <= kRingSteps; ++k) {
        Set(&v[1 + k], InViewPlane(centre, radius, 22.5f * static_cast<f32>(k)), 0x00FF0000, 0.0f, 0.0f);
    }
    for (s32 n = 0; n < times; ++n) {
        KIV_RenderPolygon(0, v, kRingSteps, nullptr, 1, D3DPT_TRIANGLEFAN);
    }
}

// Draws the beam from origin o to tip t as five flat strips. w is the half-width with any fade
// already applied, while r is the unfaded radius and sets just the texture coordinates.
void Body(KIVLVERTEX* v, const ShotRecord* shot, const D3DXVECTOR3& o, const D3DXVECTOR3& t, const D3DXVECTOR3& w,
          f32 r)
{
    const f32 a = static_cast<f32>(shot->age);
    const f32 l = shot->length;
    // Small world-Y lifts, up to 0.03 with up2, separate the overlapping glow strips from each
    // other.
    const D3DXVECTOR3 up(0.0f, 0.01f, 0.0f);
    tagKIV2DOBJ* core = Effect2DTextures[0];
    tagKIV2DOBJ* glow = Effect2DTextures[1];

    Set(&v[0], o + w, kWhite, -0.1f * a, 0.255f);
    Set(&v[1], o - w, kWhite, -0.1f * a, 0.37f);
    // The texture span grows with the length, so the pattern repeats instead of stretching: a
    // length of 20 spans 2 units of u. Subtracting the age term at both ends scrolls it along the
    // beam.
    Set(&v[2], t + w, kWhite, 0.1f * l - 0.1f * a, 0.255f);
    Set(&v[3], t - w, kWhite, 0.1f * l - 0.1f * a, 0.37f);
    KIV_RenderPolygon(0, v, 2, core, 8, D3DPT_TRIANGLESTRIP);

    // Each glow strip covers half the width, opaque on the axis and clear at the edge. This one
    // and the next lie on the -w side and scroll at different speeds, with v drifting in opposite
    // directions.
    Set(&v[0], o, kWhite, -0.1f * a, 0.02f * a);
    Set(&v[1], o - w, kClearWhite, -0.1f * a, 0.02f * a - 0.5f * r);
    Set(&v[2], t, kWhite, 0.2f * l - 0.1f * a, 0.02f * a);
    Set(&v[3], t - w, kClearWhite, 0.2f * l - 0.1f * a, 0.02f * a - 0.5f * r);
    KIV_RenderPolygon(0, v, 2, glow, 1, D3DPT_TRIANGLESTRIP);

    Set(&v[0], o + up, kWhite, -0.06f * a, -0.02f * a);
    Set(&v[1], o - w + up, kClearWhite, -0.06f * a, -0.5f * r - 0.02f * a);
    Set(&v[2], t + up, kWhite, 0.2f * l - 0.06f * a, -0.02f * a);
    Set(&v[3], t - w + up, kClearWhite, 0.2f * l - 0.06f * a, -0.5f * r - 0.02f * a);
    KIV_RenderPolygon(0, v, 2, glow, 1, D3DPT_TRIANGLESTRIP);

    // The last two strips do the same on the +w side, so the two halves meet along the axis.
    Set(&v[0], o + up, kWhite, -0.1f * a, 0.02f * a);
    Set(&v[1], o + w, kClearWhite, -0.1f * a, 0.02f * a + 0.5f * r);
    Set(&v[2], t + up, kWhite, 0.2f * l - 0.1f * a, 0.02f * a);
    Set(&v[3], t + w, kClearWhite, 0.2f * l - 0.1f * a, 0.02f * a + 0.5f * r);
    KIV_RenderPolygon(0, v, 2, glow, 1, D3DPT_TRIANGLESTRIP);

    const D3DXVECTOR3 up2(0.0f, 0.02f, 0.0f);
    Set(&v[0], o + up + up2, kWhite, -0.06f * a, -0.02f * a);
    Set(&v[1], o + w + up2, kClearWhite, -0.06f * a, 0.5f * r - 0.02f * a);
    Set(&v[2], t + up + up2, kWhite, 0.2f * l - 0.06f * a, -0.02f * a);
    Set(&v[3], t + w + up2, kClearWhite, 0.2f * l - 0.06f * a, 0.5f * r - 0.02f * a);
    KIV_RenderPolygon(0, v, 2, glow, 1, D3DPT_TRIANGLESTRIP);
}

// Four rings around the origin, each in two scrolling passes and, at the
// highest quality with the muzzle pass bit, a darkening third for rings 1
// and 2.
void MuzzleRings(KIVLVERTEX* v, const ShotRecord* shot, const D3DXVECTOR3& o, f32 r, f32 f)
{
    const f32 a = static_cast<f32>(shot->age);
    // Outer radius of the whole set. Each ring takes a quarter: for r = 1 they span 0 to 0.5, 0.5
    // to 1, 1 to 1.5 and 1.5 to 2, the first being a full disc.
    const f32 big = 2.0f * r;
    tagKIV2DOBJ* texture = PrgEffectTextures[kRingTexture];
    const bool third = (shot->param->effectBits & 0x2000) && GameConfig.quality == 2;
    for (s32 j = 0; j < 4; ++j) {
        const f32 fj = static_cast<f32>(j);
        // Unfaded inner alphas are 255, 192, 129 and 66, outer ones 192, 129, 66 and 3. Each outer
        // edge matches the next ring's inner edge, so no step shows between rings.
        const u32 innerAlpha = static_cast<u32>(static_cast<s32>((255.0f - 63.0f * fj) * f));
        const u32 outerAlpha = static_cast<u32>(static_cast<s32>((192.0f - 63.0f * fj) * f));
        const u32 inner = (innerAlpha << 24) | 0x00FFFFFF;
        const u32 outer = (outerAlpha << 24) | 0x00FFFFFF;
        for (s32 pass = 0; pass < 3; ++pass) {
            if (pass == 2 && !(third && (j == 1 || j == 2))) {
                break;
            }
            const f32 scroll = pass == 0 ? 0.01f : pass == 1 ? 0.005f : 0.003f;
            for (s32 k = 0; k <= kRingSteps; ++k) {
                const f32 fk = static_cast<f32>(k);
                const f32 degrees = 22.5f * fk;
                f32 vCoord = 0.25f * fk;
                u32 innerColour = inner;
                u32 outerColour = outer;
                if (pass == 0) {
                    // Over 16 steps v advances 8 here, 12 in the second pass and 4 in the third.
                    // Whole numbers let a repeating texture close without a seam, so keep that
                    // when changing the factors. The first two passes turn in opposite directions.
                    vCoord = 0.5f * fk - 0.003f * a;
                } else if (pass == 1) {
                    vCoord = 0.75f * fk + 0.003f * a;
                } else {
                    // Brightness around the ring runs 0, 0.92, 0.71, 0.38, 1 for the first five
                    // steps. Sixteen steps of 67.5 degrees make exactly three turns, so the last
                    // value meets the first.
                    const f32 level = std::fabs(SinDeg(67.5f * fk));
                    const u32 lit = static_cast<u32>(static_cast<s32>(level * 255.0f * f));
                    const u32 dark = 0;
                    // Ring 1 is lit on its outer edge and ring 2 on its inner edge, so the light
                    // peaks on the circle they share and falls to black on both sides.
                    const u32 innerLevel = j == 1 ? dark : lit;
                    const u32 outerLevel = j == 1 ? lit : dark;
                    innerColour = 0xFF000000 | innerLevel << 16 | innerLevel << 8 | innerLevel;
                    outerColour = 0xFF000000 | outerLevel << 16 | outerLevel << 8 | outerLevel;
                }
                Set(&v[2 * k], InViewPlane(o, 0.25f * fj * big, degrees), innerColour, 0.25f * fj - scroll * a,
                    vCoord);
                Set(&v[2 * k + 1], InViewPlane(o, 0.25f * (fj + 1.0f) * big, degrees), outerColour,
                    0.25f * (fj + 1.0f) - scroll * a, vCoord);
            }
            // Inner and outer points alternate in the array, which makes a strip of 32 triangles
            // from the 34 vertices.
            KIV_RenderPolygon(0, v, 2 * kRingSteps, texture, pass == 2 ? 2 : 1, D3DPT_TRIANGLESTRIP);
        }
    }
}

} // namespace

void EnemyShot_DrawBeam(const ShotRecord* shot)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    KIVLVERTEX v[kBeamVertices];
    const D3DXVECTOR3 o = Row(shot->flightMatrix, 3);
    const D3DXVECTOR3 t = shot->position;
    const D3DXVECTOR3 axis = BeamAxis(shot);
    // The drawn width is read from the first hit shape, so a beam type must list a capsule first,
    // and changing that capsule's radius also changes the beam's look.
    const f32 r = shot->hits[0].capsule.radius;

    // The half-width across the beam, facing the camera; it thins to
    // nothing while the beam fades.
    const D3DXVECTOR3 forward = Row(KIV_InvViewMtx[0], 2);
    D3DXVECTOR3 w;
    KIV_Vec3Cross(&w, &forward, &axis);
    // Normalized before scaling, so neither the length of the axis row nor the angle to the camera
    // changes the width.
    KIV_Vec3Normalize(&w, &w);
    f32 f = 1.0f;
    if (shot->flags & SHOT_FADING) {
        // The eighth power makes the fade steep: with 50 frames left the factor is 1, with 40
        // about 0.17 and with 25 about 0.004.
        f = std::pow(static_cast<f32>(shot->life - shot->age) / 50.0f, 8.0f);
    }
    w *= r * f;

    Body(v, shot, o, t, w, r);
    Glow(v, t, 1.5f * r * f, 2);
    // The tip glow is already drawn, so this affects just the origin glow and the rings. Without
    // the bit they ignore depth and are not cut by geometry around the muzzle.
    if (!(shot->param->effectBits & 0x4000)) {
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    Glow(v, o, 2.0f * r * f, 1);
    MuzzleRings(v, shot, o, r, f);
    // Set on whatever the state was before the beam; EnemyShot_DrawAll chooses it afresh for each
    // shot.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void EnemyShot_DrawAll()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DWORD fogColour = 0;
    DWORD fogStart = 0;
    DWORD fogEnd = 0;
    // Kept as raw state values and written back unchanged after the loop, because the flash below
    // replaces the scene's fog. The fog distances are float bits, so they must not be converted.
    device->GetRenderState(D3DRS_FOGCOLOR, &fogColour);
    device->GetRenderState(D3DRS_FOGSTART, &fogStart);
    device->GetRenderState(D3DRS_FOGEND, &fogEnd);
    ShotDrawCounter = 0;

    for (ShotRecord& shot : EnemyShotPool) {
        if (shot.kind == 0) {
            continue;
        }
        ++ShotDrawCounter;
        const u32 flags = shot.param->flags;
        // Depth and lighting are set for each shot, both on and off, so one type's settings do not
        // carry over to the next shot in the pool.
        device->SetRenderState(D3DRS_ZENABLE, (flags & SHOTF_NODEPTH) ? FALSE : TRUE);
        device->SetRenderState(D3DRS_LIGHTING, (flags & SHOTF_LIGHT) ? TRUE : FALSE);
        if (flags & SHOTF_NOFOGFLASH) {
            device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        } else {
            // A white flash every 7.5 frames.
            const f32 end = std::fabs(128.0f * SinDeg(24.0f * static_cast<f32>(shot.age)));
            // Fog starts at 0 and its end swings between 0 and 128, so a shot is whitest when the
            // end is nearest: 0 at age 0, about 122 at age 3, and 0 again at age 15.
            KIV_SetFog(kFogLinear, 0.0f, end, kWhite);
        }
        if (shot.kind == 2) {
            EnemyShot_DrawBeam(&shot);
        } else {
            KIV_RenderMesh(&shot.mesh, 8, 1.0f);
        }
    }

    // Puts back the scene's own fog values, then switches on the states that a shot may have left
    // off.
    device->SetRenderState(D3DRS_FOGCOLOR, fogColour);
    device->SetRenderState(D3DRS_FOGSTART, fogStart);
    device->SetRenderState(D3DRS_FOGEND, fogEnd);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
