/*
 * Draws the live player shots by walking the pool and choosing a look from the record's type: a
 * mesh, a tapering ribbon along the stored trail, or a beam built of quads, fans and rings.
 * PlayerShot_DrawAll sets the render states, dispatches by type, then adds the two charge blasts
 * from the timers in PlayerState. The ribbons, beams and blasts are built on the stack in world
 * space, turned towards camera 0 through its inverse view matrix, and handed to KIV_RenderPolygon.
 * Nothing here moves a shot or advances a timer.
 */
#include "Player/PlayerShotDraw.h"

#include "Effect/Effect2D.h"
#include "Effect/PrgEffect.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Mesh.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "SaveData.h"

u16 PlayerShotDrawCounter = 0;

namespace {

// Ring strips: 17 point pairs.
constexpr int kRingPoints = 17;
// Red with zero alpha: from a visible centre to this rim the interpolated colour fades out instead
// of ending in a hard edge.
constexpr u32 kRimRed = 0x00FF0000;

// In the inverse view matrix, row 0 is the camera's right, row 1 its up and row 2 its view
// direction, in world space.
D3DXVECTOR3 Row(const D3DXMATRIX& m, int row)
{
    D3DXVECTOR3 out;
    KIV_GetMtxRow(&out, row, &m);
    return out;
}

f32 Sin(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees)];
}

f32 Cos(f32 degrees)
{
    // Cosine is the sine a quarter turn later. The mask wraps the index and works only while the
    // table size is a power of two: 270 degrees plus a quarter lands on the table's end and
    // becomes index 0.
    return KIV_SinTable[(KIV_SinIndex(degrees) + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
}

KIVLVERTEX Vertex(const D3DXVECTOR3& p, u32 colour, f32 u, f32 v)
{
    return KIVLVERTEX{p.x, p.y, p.z, colour, u, v};
}

// (alpha, red, green, blue), each truncated.
u32 Argb(f32 a, f32 r, f32 g, f32 b)
{
    // KIV_MakeARGBF takes alpha last while this function takes it first, so the order changes
    // here. Components run from 0 to 255.
    return KIV_MakeARGBF(r, g, b, a);
}

IDirect3DDevice9* Device()
{
    return OXDX_GetDevice();
}

tagKIV2DOBJ* EffectTexture()
{
    return Effect2DTextures[0];
}

// The screen copy, or nothing while blur effects are off.
tagKIV2DOBJ* ScreenCopy()
{
    // Callers pass the result straight on, so with blur off the refraction pieces are drawn with a
    // null texture.
    return (GameConfig.flags & CONFIG_FLAG_BLUR_OFF) ? nullptr : SceneWorkTexture;
}

D3DXVECTOR3 ViewDirection()
{
    return Row(KIV_InvViewMtx[0], 2);
}

// A point of camera 0's view plane around `centre`.
D3DXVECTOR3 ViewPlanePoint(const D3DXVECTOR3& centre, f32 radius, f32 degrees)
{
    // Zero degrees is the camera's up and the angle grows towards its right: with radius 2, 0
    // gives (0, 2) and 90 gives (2, 0).
    const D3DXVECTOR3 local(radius * Sin(degrees), radius * Cos(degrees), 0.0f);
    D3DXVECTOR3 out;
    // Transforming as a normal leaves out the camera's own position, so the centre can be added
    // afterwards.
    KIV_Vec3TransformNormal(&out, &KIV_InvViewMtx[0], &local);
    return out + centre;
}

// Where a world point falls on the back buffer, as texture coordinates.
void ScreenUV(const D3DXVECTOR3& p, f32* u, f32* v)
{
    const D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    // The viewport spans the whole back buffer rather than the device's current one, because the
    // result indexes a copy of the full screen. No world matrix is passed since p is already in
    // world space. The half pixel added below moves the result to the texel's centre.
    D3DVIEWPORT9 viewport{0, 0, pp->BackBufferWidth, pp->BackBufferHeight, 0.0f, 1.0f};
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, &p, &viewport, &KIV_ProjMtx, &KIV_ViewMtx[0], nullptr);
    *u = (screen.x + 0.5f) / static_cast<f32>(pp->BackBufferWidth);
    *v = (screen.y + 0.5f) / static_cast<f32>(pp->BackBufferHeight);
}

// Texture coordinates `factor` times as far from the centre's.
void PushUV(KIVLVERTEX* vertex, const KIVLVERTEX& centre, f32 factor)
{
    // A factor above 1 samples farther out than the vertex really lies, which bends the
    // background: an offset of 0.1 from the centre becomes 0.105 with 1.05.
    vertex->u = centre.u + (vertex->u - centre.u) * factor;
    vertex->v = centre.v + (vertex->v - centre.v) * factor;
}

void DrawStrip(const KIVLVERTEX* vertices, u32 count, tagKIV2DOBJ* texture, s32 blend)
{
    // A strip or fan of n vertices holds n - 2 triangles. The count is unsigned, so below 2 it
    // would wrap to a huge number; DrawRibbon returns early on 0 for this reason.
    KIV_RenderPolygon(0, vertices, count - 2, texture, blend, D3DPT_TRIANGLESTRIP);
}

void DrawFan(const KIVLVERTEX* vertices, u32 count, tagKIV2DOBJ* texture, s32 blend)
{
    KIV_RenderPolygon(0, vertices, count - 2, texture, blend, D3DPT_TRIANGLEFAN);
}

struct RibbonStyle {
    // Multiplies the shot's own width to give the ribbon's half width at the newest point.
    f32 widthFactor;
    bool homingColour;
    bool alongByCount; // i / n rather than i / (n - 1)
    // The two edges' texture coordinates across the ribbon. Each pair used lies just inside one
    // eighth of the texture, such as 0.376 to 0.499 within 3/8 to 4/8.
    f32 across0;
    f32 across1;
    bool crossed;
};

RibbonStyle StyleOf(PlayerShotRibbonLook look, const PlayerShotRecord* shot)
{
    switch (look) {
    case PSHOT_RIBBON_WINDER:
        return {0.3f, false, false, 0.376f, 0.499f, false};
    case PSHOT_RIBBON_HOMING:
        // The alternative look changes only the part of the texture used, and only for this
        // ribbon; the second homing look ignores the flag.
        if (shot->flags & PSHOT_ALT_LOOK) {
            return {0.3f, true, true, 0.877f, 0.998f, false};
        }
        return {0.3f, true, true, 0.127f, 0.248f, false};
    case PSHOT_RIBBON_HOMING2:
        return {0.3f, true, true, 0.002f, 0.123f, false};
    case PSHOT_RIBBON_WIDE:
        return {0.7f, false, false, 0.376f, 0.499f, true};
    case PSHOT_RIBBON_GATLING:
    default:
        return {0.3f, false, false, 0.376f, 0.499f, true};
    }
}

u32 RibbonColour(PlayerShotRibbonLook look, const PlayerShotRecord* shot, f32 g)
{
    // g is 1 at the newest point and falls towards 0 along the trail, so h is how far the colour
    // has faded.
    const f32 h = 1.0f - g;
    switch (look) {
    case PSHOT_RIBBON_WINDER:
        // White at the head turning to red, since green and blue follow g. Alpha only drops from
        // 192 towards 128: g = 0.25 gives 192 - 48 = 144.
        return Argb(192.0f - 64.0f * h, 255.0f, 255.0f * g, 255.0f * g);
    case PSHOT_RIBBON_HOMING:
    case PSHOT_RIBBON_HOMING2: {
        // The fade is cut to a whole number before the shot's alpha is applied: g = 0.25 gives 63,
        // and alpha 0.5 makes it 31.5. Red and green share this value with alpha while blue stays
        // full, so the trail turns blue as it fades.
        const f32 v = static_cast<f32>(static_cast<int>(255.0f * g)) * shot->alpha;
        return Argb(v, v, v, 255.0f);
    }
    default:
        // White at the head turning to yellow, as only blue follows g.
        return Argb(192.0f - 64.0f * h, 255.0f, 255.0f, 255.0f * g);
    }
}

void DrawRibbon(PlayerShotRecord* shot, PlayerShotRibbonLook look)
{
    KIVLVERTEX vertices[PLAYER_SHOT_RIBBON_VERTICES];
    const D3DXVECTOR3 view = ViewDirection();
    // Spreading the points across the view direction turns the ribbon's flat side to the camera.
    u32 count = PlayerShot_BuildRibbon(vertices, shot, look, &view);
    if (count == 0) {
        return;
    }
    DrawStrip(vertices, count, EffectTexture(), 1);
    // Seen from behind the flat ribbon would vanish: cross it.
    if (StyleOf(look, shot).crossed && ViewMode == 2) {
        // For a shot flying along the view, tangent x view is close to zero, but tangent x right
        // points up or down and gives a visible second ribbon. The vertex array is refilled, so
        // the first strip has to be drawn before this.
        const D3DXVECTOR3 right = Row(KIV_InvViewMtx[0], 0);
        count = PlayerShot_BuildRibbon(vertices, shot, look, &right);
        DrawStrip(vertices, count, EffectTexture(), 1);
    }
}

// One ring layer of 17 point pairs between two radii in the view plane.
struct RingLayer {
    D3DXVECTOR3 centre;
    f32 innerRadius;
    f32 outerRadius;
    // With 17 pairs the step must be 22.5 degrees, as 16 x 22.5 = 360 closes the ring.
    f32 stepDegrees;
    u32 innerColour;
    u32 outerColour;
    f32 innerAcross;
    f32 outerAcross;
    // along = alongStep x j + alongBase
    f32 alongStep;
    // Moves the texture around the ring. The last pair lies on the first, so 16 x alongStep must
    // be a whole number to hide the seam: 0.25 gives 4 repeats, 0.375 gives 6.
    f32 alongBase;
};

void DrawRing(const RingLayer& ring, tagKIV2DOBJ* texture)
{
    KIVLVERTEX vertices[kRingPoints * 2];
    for (int j = 0; j < kRingPoints; ++j) {
        const f32 a = ring.stepDegrees * static_cast<f32>(j);
        const f32 along = ring.alongStep * static_cast<f32>(j) + ring.alongBase;
        // Inner and outer points alternate, so the 34 vertices form one strip of 32 triangles.
        vertices[j * 2] = Vertex(ViewPlanePoint(ring.centre, ring.innerRadius, a), ring.innerColour, along,
                                 ring.innerAcross);
        vertices[j * 2 + 1] = Vertex(ViewPlanePoint(ring.centre, ring.outerRadius, a), ring.outerColour, along,
                                     ring.outerAcross);
    }
    DrawStrip(vertices, kRingPoints * 2, texture, 1);
}

// A fan in the view plane around `centre`: rim points every `step`
// degrees, the first repeated to close it, set `lift` along the view.
void DrawDisc(const D3DXVECTOR3& centre, f32 radius, int segments, u32 centreColour, u32 rimColour, f32 lift)
{
    // The centre, the rim and the repeated first rim point take segments + 2 vertices, so 24
    // segments is the most this array holds.
    KIVLVERTEX vertices[26];
    vertices[0] = Vertex(centre, centreColour, 0.0f, 0.0f);
    // Only the rim is shifted, not the centre, so a lift other than 0 makes a shallow cone.
    const D3DXVECTOR3 raise = ViewDirection() * lift;
    const f32 step = 360.0f / static_cast<f32>(segments);
    for (int k = 0; k <= segments; ++k) {
        vertices[k + 1] = Vertex(ViewPlanePoint(centre, radius, step * static_cast<f32>(k)) + raise, rimColour, 0.0f,
                                 0.0f);
    }
    DrawFan(vertices, static_cast<u32>(segments) + 2, nullptr, 8);
}

// The beam's frame: its start, its direction and its side.
struct BeamFrame {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    D3DXVECTOR3 u;
    D3DXVECTOR3 side; // unit
    f32 radius;
    // Multiplies both widths and alpha, so an ending beam narrows while it dims.
    f32 fade;
    f32 frame;
    f32 length;
};

// A half disc ahead of `centre` through the beam's basis.
void HalfDisc(KIVLVERTEX out[10], const BeamFrame& beam, const D3DXVECTOR3& centre, f32 radius)
{
    // Fills entries 1 to 9 and leaves entry 0 for the caller's centre. The angle runs from -90 to
    // 90 degrees: k = 0 lies on the negative side, k = 4 straight ahead along u and k = 8 on the
    // positive side.
    for (int k = 0; k <= 8; ++k) {
        const f32 a = -90.0f + 22.5f * static_cast<f32>(k);
        const f32 s = Sin(a);
        const f32 c = Cos(a);
        const D3DXVECTOR3 p = centre + beam.side * (radius * s) + beam.u * (radius * c);
        out[k + 1] = Vertex(p, kRimRed, 0.2f * s, 0.2f * c);
    }
}

void DrawRefractionDisc(const BeamFrame& beam, const D3DXVECTOR3& centre)
{
    KIVLVERTEX vertices[10];
    vertices[0] = Vertex(centre, Argb(255.0f * beam.fade, 255.0f, 255.0f, 255.0f), 0.0f, 0.0f);
    // Twice the beam's radius, so the distortion reaches beyond the glowing tip.
    HalfDisc(vertices, beam, centre, 2.0f * beam.radius * beam.fade);
    for (KIVLVERTEX& vertex : vertices) {
        // Replaces the coordinates HalfDisc wrote. The centre must be projected too before the
        // loop below, which pushes the rim away from it.
        ScreenUV(D3DXVECTOR3(vertex.x, vertex.y, vertex.z), &vertex.u, &vertex.v);
    }
    for (int k = 1; k < 10; ++k) {
        PushUV(&vertices[k], vertices[0], 1.05f);
    }
    DrawFan(vertices, 10, ScreenCopy(), 1);
}

// The glow or refraction quads on both sides of the beam's axis.
void DrawBeamSides(const BeamFrame& beam, f32 widthScale, bool refraction)
{
    const D3DXVECTOR3 s = beam.side * (beam.radius * beam.fade * widthScale);
    const f32 axisAlpha = (refraction ? 128.0f : 96.0f) * beam.fade;
    const u32 axisColour = Argb(axisAlpha, 255.0f, 255.0f, 255.0f);
    // One quad for each side, both starting on the axis: alpha is highest there and zero at the
    // edges. The two have opposite winding, which needs culling to be off.
    for (f32 sign : {1.0f, -1.0f}) {
        const D3DXVECTOR3 edgeA = beam.a + s * sign;
        const D3DXVECTOR3 edgeB = beam.b + s * sign;
        const f32 alongA = -0.1f * beam.frame;
        // Adding the length keeps the texture's density while the beam grows, and the frame term
        // scrolls both ends alike: length 40 at frame 10 runs from -1 to 7.
        const f32 alongB = 0.2f * beam.length - 0.1f * beam.frame;
        const f32 axisAcross = 0.02f * beam.frame;
        const f32 edgeAcross = axisAcross + sign * 0.5f * beam.radius;
        KIVLVERTEX vertices[4] = {
            Vertex(beam.a, axisColour, alongA, axisAcross),
            Vertex(edgeA, kRimRed, alongA, edgeAcross),
            Vertex(beam.b, axisColour, alongB, axisAcross),
            Vertex(edgeB, kRimRed, alongB, edgeAcross),
        };
        // For refraction the scrolling coordinates are thrown away and replaced by screen
        // positions.
        if (refraction) {
            for (KIVLVERTEX& vertex : vertices) {
                ScreenUV(D3DXVECTOR3(vertex.x, vertex.y, vertex.z), &vertex.u, &vertex.v);
            }
            PushUV(&vertices[1], vertices[0], 1.02f);
            PushUV(&vertices[3], vertices[0], 1.02f);
            DrawStrip(vertices, 4, ScreenCopy(), 1);
        } else {
            DrawStrip(vertices, 4, PrgEffectTextures[9], 1);
        }
    }
}

} // namespace

// Only computes vertices and draws nothing. The homing looks read their own length field, the
// others trailLength.
u32 PlayerShot_BuildRibbon(KIVLVERTEX out[PLAYER_SHOT_RIBBON_VERTICES], const PlayerShotRecord* shot,
                           PlayerShotRibbonLook look, const D3DXVECTOR3* axis)
{
    const bool homing = look == PSHOT_RIBBON_HOMING || look == PSHOT_RIBBON_HOMING2;
    s32 n = homing ? shot->homingTrailLength : shot->trailLength;
    // 48 points give 96 vertices, exactly what the output array holds.
    if (n > static_cast<s32>(PLAYER_SHOT_TRAIL_POINTS)) {
        n = PLAYER_SHOT_TRAIL_POINTS;
    }
    // One point has no tangent, and the division by count - 1 below would be by zero.
    if (n < 2) {
        return 0;
    }
    const RibbonStyle style = StyleOf(look, shot);
    const f32 count = static_cast<f32>(n);
    const f32 w = shot->width * style.widthFactor;
    for (s32 i = 0; i < n; ++i) {
        const D3DXVECTOR3& point = shot->trail[i];
        // The tangent points towards the newer neighbour. The newest point has none and borrows
        // the segment behind it.
        const D3DXVECTOR3 tangent = i == 0 ? shot->trail[0] - shot->trail[1] : shot->trail[i - 1] - point;
        D3DXVECTOR3 side;
        KIV_Vec3Cross(&side, &tangent, axis);
        KIV_Vec3Normalize(&side, &side);
        const f32 fi = static_cast<f32>(i);
        // The half width shrinks in equal steps but does not reach zero: with 4 points it is w,
        // 0.75w, 0.5w and 0.25w.
        side *= w - (w / count) * fi;
        const f32 remain = (count - fi) / count;
        // Squaring makes the fade quick near the head: 4 points give 1, 0.5625, 0.25 and 0.0625.
        const f32 g = remain * remain;
        const u32 colour = RibbonColour(look, shot, g);
        // Dividing by count stops short of the texture's end (0 to 0.75 with 4 points), dividing
        // by count - 1 reaches 1.
        const f32 along = style.alongByCount ? fi / count : fi / (count - 1.0f);
        out[i * 2] = Vertex(point + side, colour, along, style.across0);
        out[i * 2 + 1] = Vertex(point - side, colour, along, style.across1);
    }
    return static_cast<u32>(n) * 2;
}

void PlayerShot_DrawGatlingTrail(PlayerShotRecord* shot)
{
    DrawRibbon(shot, PSHOT_RIBBON_GATLING);
}

void PlayerShot_DrawWinderTrail(PlayerShotRecord* shot)
{
    DrawRibbon(shot, PSHOT_RIBBON_WINDER);
}

void PlayerShot_DrawHomingTrail(PlayerShotRecord* shot)
{
    DrawRibbon(shot, PSHOT_RIBBON_HOMING);
}

void PlayerShot_DrawHomingTrail2(PlayerShotRecord* shot)
{
    DrawRibbon(shot, PSHOT_RIBBON_HOMING2);
}

void PlayerShot_DrawWideTrail(PlayerShotRecord* shot)
{
    DrawRibbon(shot, PSHOT_RIBBON_WIDE);
}

void PlayerShot_DrawBeam(PlayerShotRecord* shot)
{
    // The beam is drawn from the shape used for its hit test, so the picture and the hits keep the
    // same length and radius.
    const HitCapsuleShape& capsule = shot->capsule.capsule;
    BeamFrame beam;
    // Both ends are offsets in the space of frameA, whose row 2 gives the beam's direction.
    KIV_Vec3Transform(&beam.a, capsule.frameA, &capsule.offsetA);
    KIV_Vec3Transform(&beam.b, capsule.frameA, &capsule.offsetB);
    beam.u = Row(*capsule.frameA, 2);
    beam.radius = capsule.radius;
    beam.fade = 1.0f;
    if (shot->flags & PSHOT_ENDING) {
        // The fade falls with the square over 30 frames: endCounter 15 gives 0.25 and 30 gives 0.
        // Past 30 the square would grow again, so the shot must be gone by then.
        const f32 left = (30.0f - static_cast<f32>(shot->endCounter)) / 30.0f;
        beam.fade = left * left;
    }
    const D3DXVECTOR3 view = ViewDirection();
    // A side at right angles to both the view and the beam turns the flat quads to the camera.
    KIV_Vec3Cross(&beam.side, &view, &beam.u);
    KIV_Vec3Normalize(&beam.side, &beam.side);
    beam.frame = static_cast<f32>(shot->frame);
    beam.length = capsule.offsetB.z;
    const bool best = GameConfig.quality >= 2;

    // Core.
    const D3DXVECTOR3 s = beam.side * (beam.radius * beam.fade);
    const u32 white = Argb(255.0f * beam.fade, 255.0f, 255.0f, 255.0f);
    const f32 alongA = -0.1f * beam.frame;
    const f32 alongB = 0.1f * beam.length - 0.1f * beam.frame;
    const KIVLVERTEX core[4] = {
        Vertex(beam.a + s, white, alongA, 0.255f),
        Vertex(beam.a - s, white, alongA, 0.37f),
        Vertex(beam.b + s, white, alongB, 0.255f),
        Vertex(beam.b - s, white, alongB, 0.37f),
    };
    DrawStrip(core, 4, EffectTexture(), 8);

    DrawBeamSides(beam, 1.0f, false);
    // The refraction is four times as wide as the glow and is drawn only from quality 2 up.
    if (best) {
        DrawBeamSides(beam, 4.0f, true);
    }

    // Tip.
    KIVLVERTEX tip[10];
    tip[0] = Vertex(beam.b, white, 0.0f, 0.0f);
    HalfDisc(tip, beam, beam.b, beam.radius * beam.fade);
    DrawFan(tip, 10, PrgEffectTextures[9], 1);
    if (best) {
        DrawRefractionDisc(beam, beam.b);
        DrawRefractionDisc(beam, beam.a);
    }

    // Muzzle glow; from behind the fighter it would cover the view.
    if (ViewMode == 2) {
        return;
    }
    const f32 g = shot->endCounter > 0 ? beam.fade : 1.0f;
    const f32 t = beam.frame;
    for (int k = 0; k < 4; ++k) {
        const f32 fk = static_cast<f32>(k);
        // Green and blue drop by 63 a ring (255, 192, 129, 66), so the glow goes from white at the
        // muzzle to red outside. Each ring's inner alpha equals the outer alpha of the one before,
        // 97 for k = 1, which avoids a step in brightness.
        const f32 c = 255.0f - 63.0f * fk;
        RingLayer ring{beam.a,
                       fk * beam.radius,
                       (fk + 1.0f) * beam.radius,
                       22.5f,
                       Argb(static_cast<f32>(static_cast<int>((128.0f - 31.0f * fk) * g)), 255.0f, c, c),
                       Argb(static_cast<f32>(static_cast<int>((97.0f - 31.0f * fk) * g)), 255.0f, c, c),
                       0.125f * fk - 0.01f * t,
                       0.125f * (fk + 1.0f) - 0.01f * t,
                       0.25f,
                       -0.003f * t};
        DrawRing(ring, PrgEffectTextures[9]);
        // The same ring again with its texture turning the other way and moving outwards at half
        // the speed, so the two layers slide over each other.
        ring.innerAcross = 0.125f * fk - 0.005f * t;
        ring.outerAcross = 0.125f * (fk + 1.0f) - 0.005f * t;
        ring.alongStep = 0.375f;
        ring.alongBase = 0.003f * t;
        DrawRing(ring, PrgEffectTextures[9]);
    }
}

void PlayerShot_DrawWinderBlast()
{
    const D3DXVECTOR3 o = PlayerState.winderChargeOrigin;
    const s32 timer = PlayerState.winderChargeTimer;
    const f32 v = static_cast<f32>(timer);
    // Full strength from 10 up, then eased out as the timer nears 0: at 4 the ease stands at 6 of
    // 10.
    const f32 f = timer >= 10 ? 1.0f : KIV_Ease(1.0f, 0.0f, 10 - timer, 10, 0);
    // The centre is transparent and the rim opaque black, the reverse of the lock-on blast's disc.
    DrawDisc(o, 5.0f, 24, 0, Argb(255.0f * f, 0.0f, 0.0f, 0.0f), 0.0f);
    // Makes the rings depth tested. PlayerShot_DrawAll neither sets nor restores this state, so it
    // stays on afterwards.
    Device()->SetRenderState(D3DRS_ZENABLE, TRUE);
    for (int k = 0; k < 2; ++k) {
        const f32 fk = static_cast<f32>(k);
        // The two rings cover radii 2.5 to 3.75 and 3.75 to 5, ending on the disc's rim. Alpha
        // rises outwards from 0 through 40 to 80 before the fade.
        const f32 inner = 0.5f + 0.25f * fk;
        const f32 outer = 0.75f + 0.25f * fk;
        RingLayer ring{o,
                       5.0f * inner,
                       5.0f * outer,
                       22.5f,
                       Argb(static_cast<f32>(static_cast<int>(40.0f * fk * f)), 255.0f, 192.0f, 192.0f),
                       Argb(static_cast<f32>(static_cast<int>(40.0f * (fk + 1.0f) * f)), 255.0f, 192.0f, 192.0f),
                       inner * 2.0f / 3.0f + 0.05f * v,
                       outer * 2.0f / 3.0f + 0.05f * v,
                       0.75f,
                       0.003f * v};
        DrawRing(ring, PrgEffectTextures[7]);
        ring.innerAcross = inner * 2.0f / 3.0f + 0.03f * v;
        ring.outerAcross = outer * 2.0f / 3.0f + 0.03f * v;
        ring.alongBase = -0.003f * v;
        DrawRing(ring, PrgEffectTextures[7]);
    }
}

void PlayerShot_DrawLockonBlast()
{
    const D3DXVECTOR3 o = PlayerState.hitChargeOrigin;
    const s32 timer = PlayerState.hitChargeTimer;
    const f32 c = static_cast<f32>(timer);
    // This timer goes on below zero: full strength down to 0, then eased out over 30 more, so -15
    // is halfway through the ease's steps.
    const f32 f = timer >= 0 ? 1.0f : KIV_Ease(1.0f, 0.0f, -timer, 30, 0);
    // Drawn twice so that the disc's effect builds up.
    for (int pass = 0; pass < 2; ++pass) {
        DrawDisc(o, 6.25f, 16, Argb(255.0f * f, 0.0f, 0.0f, 0.0f), 0, 0.1f);
    }
    Device()->SetRenderState(D3DRS_ZENABLE, TRUE);
    for (int k = 0; k < 4; ++k) {
        const f32 fk = static_cast<f32>(k);
        // Four rings from the centre to radius 5, inside the disc's 6.25. Alpha falls 255, 192,
        // 129, 66, 3, shared where rings meet.
        RingLayer ring{o,
                       1.25f * fk,
                       1.25f * (fk + 1.0f),
                       22.5f,
                       Argb(static_cast<f32>(static_cast<int>((255.0f - 63.0f * fk) * f)), 255.0f, 255.0f, 255.0f),
                       Argb(static_cast<f32>(static_cast<int>((255.0f - 63.0f * (fk + 1.0f)) * f)), 255.0f, 255.0f,
                            255.0f),
                       0.25f * fk + 0.01f * c,
                       0.25f * (fk + 1.0f) + 0.01f * c,
                       0.5625f,
                       0.003f * c};
        DrawRing(ring, PrgEffectTextures[8]);
        ring.innerAcross = 0.25f * fk + 0.005f * c;
        ring.outerAcross = 0.25f * (fk + 1.0f) + 0.005f * c;
        ring.alongBase = -0.003f * c;
        DrawRing(ring, PrgEffectTextures[8]);
    }
}

bool PlayerShot_ReadsScreenCopy()
{
    for (const PlayerShotRecord& shot : PlayerShotPool) {
        // Decides by type alone, without the quality or blur settings, so true does not promise a
        // refraction piece. The types must match those sent to PlayerShot_DrawBeam below.
        if (shot.type == 9 || shot.type == 10) {
            return true;
        }
    }
    return false;
}

void PlayerShot_DrawAll()
{
    IDirect3DDevice9* device = Device();
    PlayerShotDrawCounter = 0;
    // Ribbons and side quads may show either face to the camera, so culling would drop some of
    // them.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (PlayerShotRecord& shot : PlayerShotPool) {
        if (shot.type == 0) {
            continue;
        }
        // Counted before the type is looked at, so live shots without a look of their own, such as
        // types 7 and 15, count too.
        ++PlayerShotDrawCounter;
        // Set again for each shot, so a state changed while drawing one does not reach the next.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        switch (shot.type) {
        case 1:
            KIV_RenderMesh(&shot.mesh, 0, 1.0f);
            break;
        case 2:
        case 5:
            PlayerShot_DrawGatlingTrail(&shot);
            break;
        case 3:
            PlayerShot_DrawWinderTrail(&shot);
            break;
        case 4:
        case 16:
            PlayerShot_DrawHomingTrail(&shot);
            break;
        case 9:
        case 10:
            PlayerShot_DrawBeam(&shot);
            break;
        case 11:
            PlayerShot_DrawHomingTrail2(&shot);
            break;
        case 12:
        case 14:
            PlayerShot_DrawWideTrail(&shot);
            break;
        default:
            break;
        }
    }
    if (PlayerState.fighterType != 2 && PlayerState.winderChargeTimer != 0) {
        PlayerShot_DrawWinderBlast();
    }
    // The blast counts as over only at -30 or below; an idle timer of 0 would draw it at full
    // strength.
    if (PlayerState.hitChargeTimer > -30) {
        PlayerShot_DrawLockonBlast();
    }
    // Fixed values are put back, not the ones found on entry, so the passes that follow start from
    // these.
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
