/*
 * Turns a shot type's effect bits and flags into 3D effects and programmed ones. Trails and the
 * cable have no end of their own: their handles go into the shot's effect slots, and
 * EnemyShot_StopEffects must run before the shot is forgotten. Bands, rings and sparks have finite
 * times, so their handles are dropped. The 3D effects are given the address of a point, so a place
 * that is not a field of the shot is first copied into a shared ring of points. Graphics quality 0
 * leaves out the costlier extras but keeps the trails and basic sparks.
 */
#include "Main/Enemy/Main_EnemyShotEffect.h"

#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectCable.h"
#include "Effect/PrgEffectTrail.h"
#include "Main/Enemy/Main_Enemy.h"
#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "Main/Main_Stage.h"
#include "SaveData.h"
#include "System.h"

#include <iterator>

namespace {

constexpr s32 kCableBone = 28;
constexpr f32 kRandomAngle = -999.9f; // a random angle about that axis
constexpr f32 kDegToRad = 0.01745329f;
// Fixed points outlive every effect that may still read them.
constexpr s32 kFixedPoints = 256;

// One slot goes to each request and none is ever released. A single beam held on the floor takes
// one slot a frame, so its points come round again after 256 frames, or after 128 with two such
// beams. The ring must stay long enough for the longest-lived effect that reads a point.
D3DXVECTOR3 s_fixedPoints[kFixedPoints];
s32 s_nextFixedPoint = 0;

bool Quality0()
{
    return GameConfig.quality == 0;
}

// The band axis bits of the type's beam axis.
u32 AxisBandFlags(u32 typeFlags)
{
    // A type with the Y beam axis gets no axis bit, and one with both X and Z set gets 0x500.
    return ((typeFlags & SHOTF_AXIS_X) ? 0x100u : 0u) | ((typeFlags & SHOTF_AXIS_Z) ? 0x400u : 0u);
}

void Attach(ShotRecord* shot, void* handle)
{
    // A refused spawn gives null, which must not use up a slot or be passed to PrgEffect_Stop
    // later.
    if (!handle) {
        return;
    }
    for (void*& slot : shot->effects) {
        if (!slot) {
            slot = handle;
            return;
        }
    }
}

// The radii come as inner and outer of one end, then inner and outer of the other; the frames as
// delay, fade-in, hold and fade-out. {0, 10, 20, 30} therefore starts at once and lasts 60 frames.
// The band receives the address of the shot's flight matrix, so the record has to stay in place
// while the band runs.
PrgBandParams Band(ShotRecord* shot, u32 flags, u32 segments, const f32 (&radii)[4], u32 innerColour,
                   u32 outerColour, const s32 (&frames)[4])
{
    PrgBandParams band{};
    band.flags = flags;
    band.blendMode = 1;
    band.texture = SceneWorkTexture;
    band.segments = segments;
    band.matrix = &shot->flightMatrix;
    band.innerRadius0 = radii[0];
    band.outerRadius0 = radii[1];
    band.innerRadius1 = radii[2];
    band.outerRadius1 = radii[3];
    band.innerColour = innerColour;
    band.outerColour = outerColour;
    band.refraction = 1.02f;
    band.delay = frames[0];
    band.fadeIn = frames[1];
    band.hold = frames[2];
    band.fadeOut = frames[3];
    band.layers = 1;
    return band;
}

void Muzzle(ShotRecord* shot)
{
    PrgRingParams ring{};
    ring.flags = 0x21;
    ring.blendMode = 1;
    ring.texture = SceneWorkTexture;
    ring.matrix = &shot->flightMatrix;
    ring.radius0 = 3.0f;
    ring.radius1 = 5.0f;
    ring.aspectX = 1.0f;
    ring.centreColour = 0xFFFFFFFF;
    ring.rimColour = 0x00FF4020;
    ring.refraction = 1.05f;
    ring.hold = 8;
    ring.fadeOut = 30;
    ring.layers = 2;
    PrgEffect_Spawn1(&ring);
    if (Quality0()) {
        return;
    }
    const s32 frames[4] = {0, 10, 20, 30};
    // Two bands share an edge, running from radius 3 at one end to 4 at the other. This one goes
    // from transparent to solid outward and the next from solid to transparent, so together they
    // make a glow that is brightest on that edge and has no hard rim.
    PrgBandParams band = Band(shot, 0xE0, 0x20, {2.0f, 3.0f, 3.0f, 4.0f}, 0x00FF8040, 0xFFFFC080, frames);
    PrgEffect_Spawn0(&band);
    band = Band(shot, 0xE0, 0x20, {3.0f, 4.0f, 4.0f, 5.0f}, 0xFFFFC080, 0x00FF8040, frames);
    PrgEffect_Spawn0(&band);
    const u32 flags = 0xA1 | AxisBandFlags(shot->param->flags);
    // Three equal bands start 10 frames apart. With no fade-in, 10 frames of hold and 16 of
    // fade-out they end 46, 56 and 66 frames after the spawn.
    for (const s32 delay : {20, 30, 40}) {
        band = Band(shot, flags, 0x18, {0.5f, 2.0f, 7.0f, 8.0f}, 0x00FF8040, 0xFFFFC080, {delay, 0, 10, 16});
        PrgEffect_Spawn0(&band);
    }
}

struct TrailLook {
    u32 bit;
    u32 flags;
    u32 blendMode;
    // There is a third case: -2 draws the trail without a texture.
    s32 texture; // -1 the scene copy, else a programmed-effect texture
    u8 segments;
    f32 offsetZ;
    f32 numbers[6]; // head and tail width, u repeat, v size, u and v speed
    f32 drift;
    u32 centreColour;
    u32 edgeColour;
};

// The looks are independent bits, so a type with several of them gets several trails, each taking
// its own effect slot. Numbers left out of a row are zero: {0.3f, 0.0f} tapers from 0.3 to a point
// and has no texture repeat or scrolling.
const TrailLook kTrails[] = {
    {0x2, 0x5881, 8, -2, 40, -0.5f, {0.15f, 0.8f}, -0.1f, 0xFFFFFFFF, 0x00FFFFFF},
    {0x4, 0x58C1, 8, 6, 40, -0.5f, {0.3f, 1.5f, 0.5f, 0.75f, 0.1f, 0.01f}, -0.1f, 0xFFFFFFFF, 0x00FFFFFF},
    {0x8, 0x1281, 8, -1, 16, 0.0f, {0.3f, 0.0f}, 0.0f, 0xFFFFD0C0, 0x00FF0000},
    {0x10, 0x5A81, 8, -1, 16, 0.0f, {0.25f, 0.0f}, -0.1f, 0xFFFF00FF, 0x000000FF},
    {0x20, 0x1A81, 8, -1, 16, 0.0f, {0.3f, 0.0f}, 0.0f, 0xFFC0D0FF, 0x000000FF},
    {0x40, 0x5281, 1, -1, 40, 0.0f, {0.25f, 0.0f}, -0.1f, 0xFFFFD0C0, 0x00FF0000},
    {0x80, 0x5A81, 8, -1, 40, 0.0f, {0.25f, 0.0f}, -0.1f, 0xFFFF0000, 0x000000FF},
};

// Kept until stopped: the kill stops it.
void Trail(ShotRecord* shot, const TrailLook& look)
{
    PrgTrailParams trail{};
    // Depth-tested unless the type is drawn without the depth test.
    trail.flags = (shot->param->flags & SHOTF_NODEPTH) ? (look.flags & ~1u) : look.flags;
    trail.blendMode = look.blendMode;
    // The test for -2 has to come first, because -2 is also below zero and would otherwise select
    // the scene copy. A value of 6 reads PrgEffectTextures[6].
    trail.texture = look.texture == -2 ? nullptr
                    : look.texture < 0 ? SceneWorkTexture
                                       : PrgEffectTextures[look.texture];
    trail.segments = look.segments;
    trail.subSteps = 1;
    // The trail reads the drawn matrix, not the flight matrix: PlaceMesh writes the shot's
    // position into the former every frame, while the latter keeps its translation for a kind 1
    // shot.
    trail.matrix = &shot->mesh.world;
    trail.offset = D3DXVECTOR3(0.0f, 0.0f, look.offsetZ);
    trail.headWidth = look.numbers[0];
    trail.tailWidth = look.numbers[1];
    trail.uRepeat = look.numbers[2];
    trail.vSize = look.numbers[3];
    trail.uSpeed = look.numbers[4];
    trail.vSpeed = look.numbers[5];
    trail.drift = D3DXVECTOR3(look.drift, look.drift, look.drift);
    trail.centreColour = look.centreColour;
    trail.edgeColour = look.edgeColour;
    trail.fadeIn = 10;
    trail.hold = -1;
    trail.fadeOut = 30;
    trail.layers = 1;
    Attach(shot, PrgEffect_Spawn3(&trail));
}

// Between the shot and bone 28 of a skinned owner; no other owner has it.
void Cable(ShotRecord* shot)
{
    const EnemyRecord* owner = shot->owner;
    // Every link down to the bone array is checked before the bone's address is taken. The mesh
    // needs at least 29 bones for index 28 to exist; with 28 or fewer no cable is made.
    if (!owner || !owner->typeRecord || !(owner->typeRecord->flags & ENEMYTYPE_SKINNED) ||
        owner->object.meshCount == 0 || !owner->object.meshes || !owner->object.meshes[0] ||
        owner->object.meshes[0]->boneCount <= static_cast<u32>(kCableBone) ||
        !owner->object.meshes[0]->worldBoneMtx) {
        return;
    }
    PrgCableParams cable{};
    cable.flags = (shot->param->flags & SHOTF_NODEPTH) ? 0x140 : 0x141;
    cable.blendMode = 1;
    cable.texture = SceneWorkTexture;
    cable.uScale = 1.0f;
    cable.vSize = 1.0f;
    cable.width0 = 0.03f;
    cable.width1 = 0.03f;
    cable.sag = -3.0f;
    cable.lag = 24;
    cable.matrixA = &shot->mesh.world;
    cable.colourA = 0x00FF0000;
    // This address lies in the owner's bone array, not in the shot, so this end depends on the
    // owner's model staying loaded.
    cable.matrixB = &owner->object.meshes[0]->worldBoneMtx[kCableBone];
    cable.offsetB = D3DXVECTOR3(0.0f, 0.0f, 2.0f);
    cable.colourB = 0xFFFFFFFF;
    cable.hold = -1;
    cable.fadeOut = 10;
    cable.layers = 1;
    Attach(shot, PrgEffect_Spawn6(&cable));
}

} // namespace

const D3DXVECTOR3* EnemyShot_FixedPoint(const D3DXVECTOR3& point)
{
    D3DXVECTOR3* slot = &s_fixedPoints[s_nextFixedPoint];
    s_nextFixedPoint = (s_nextFixedPoint + 1) % kFixedPoints;
    *slot = point;
    return slot;
}

void EnemyShot_SpawnEffects(ShotRecord* shot)
{
    const ShotParamRecord* type = shot->param;
    if (type->effectBits & 0x1) {
        const D3DXVECTOR3* at = EnemyShot_FixedPoint(shot->position);
        // The sparks fly backward, against the mesh's third row. That matrix is read at once, so
        // the new shot must already be placed when this is called.
        const D3DXVECTOR3 back(-shot->mesh.world._31, -shot->mesh.world._32, -shot->mesh.world._33);
        Effect3D_SpawnAt(1, 54, 18, at);
        Effect3D_SpawnAtVec(1, 55, 4, at, &back);
    }
    if (type->flags & SHOTF_MUZZLE) {
        Muzzle(shot);
    }
    for (const TrailLook& look : kTrails) {
        if (type->effectBits & look.bit) {
            Trail(shot, look);
        }
    }
    if (type->effectBits & 0x100) {
        Cable(shot);
    }
}

void EnemyShot_FadeEffects(ShotRecord* shot)
{
    if (!(shot->param->flags & SHOTF_MUZZLE) || Quality0()) {
        return;
    }
    const u32 flags = 0x81 | AxisBandFlags(shot->param->flags);
    // The last band ends after 20 + 10 + 16 = 46 frames, within the 50 that EndIfDue gives a
    // fading shot, so the flight matrix is still the shot's own while the bands use it.
    for (const s32 delay : {0, 10, 20}) {
        PrgBandParams band =
            Band(shot, flags, 0x18, {0.0f, 0.5f, 4.0f, 4.0f}, 0x00FF4020, 0xFFFF8040, {delay, 0, 10, 16});
        PrgEffect_Spawn0(&band);
    }
}

void EnemyShot_FrameEffects(ShotRecord* shot)
{
    const u32 bits = shot->param->effectBits;
    const D3DXVECTOR3 angles(0.0f, 0.0f, kRandomAngle);
    // Age rises once per update, after this call, so this spark appears on every second frame. It
    // gets the address of the live position, not a fixed copy.
    if ((bits & 0x200) && shot->age % 2 == 0) {
        Effect3D_SpawnAtAngles(1, 80, 14, &shot->position, &angles);
    }
    if (bits & 0x400) {
        Effect3D_SpawnAtAngles(2, 104, 18, &shot->position, &angles);
    }
    if (bits & 0x800) {
        Effect3D_SpawnAtAngles(2, 104, 19, &shot->position, &angles);
    }
    if (bits & 0x1000) {
        Effect3D_SpawnAtAngles(2, 104, 17, &shot->position, &angles);
    }
}

// The general stream draws z, then y.
void EnemyShot_BeamFloorEffects(const ShotRecord* shot, const D3DXVECTOR3* axis)
{
    if (!EnemyShot_IsOnScreen(shot, true)) {
        return;
    }
    const D3DXVECTOR3& tip = shot->position;
    const D3DXVECTOR3* at = EnemyShot_FixedPoint(D3DXVECTOR3(tip.x, StageState.shadowFloor + 0.1f, tip.z));
    const D3DXVECTOR3 any(kRandomAngle, kRandomAngle, kRandomAngle);
    Effect3D_SpawnAtAngles(1, 91, 4, at, &any);
    // The global frame counter sets the rhythm, so all cut beams spark on the same frames whatever
    // their age.
    if (FrameCounter % 2 == 0) {
        Effect3D_SpawnAt(1, 92, 18, at);
    }
    // Leaving here also skips the random draws below. They come from stream 0, so the graphics
    // quality does not shift the sequence of stream 1, which Home uses for wandering shots.
    if (Quality0()) {
        return;
    }
    if (FrameCounter % 4 == 0) {
        Effect3D_SpawnAt(1, 89, 0, at);
    }
    for (const f32 spread : {45.0f, 25.0f}) {
        // Separate statements fix the order of the draws; as constructor arguments they could be
        // evaluated in any order. The first pass spreads up to 45 degrees either way (0.785
        // radians), the second up to 25.
        const f32 z = KIV_RandFloat(0, -spread, spread) * kDegToRad;
        const f32 y = KIV_RandFloat(0, -spread, spread) * kDegToRad;
        const D3DXVECTOR3 angles(0.0f, y, z);
        Effect3D_SpawnAtVecAngles(1, spread == 45.0f ? 93 : 94, 6, at, axis, &angles);
    }
}

void EnemyShot_ImpactEffects(const D3DXVECTOR3* at)
{
    // The caller's point may be a local, as it is in FloorImpact, so the 3D effect gets a copy
    // from the ring. The programmed ring below takes the position by value and needs none.
    Effect3D_SpawnAt(1, 89, 0, EnemyShot_FixedPoint(*at));
    if (Quality0()) {
        return;
    }
    PrgRingParams ring{};
    ring.flags = 0x20;
    ring.blendMode = 1;
    ring.texture = SceneWorkTexture;
    ring.position = *at;
    ring.radius0 = 3.0f;
    ring.radius1 = 3.0f;
    ring.aspectX = 1.0f;
    ring.centreColour = 0xFFFFC080;
    ring.rimColour = 0x00FF8020;
    ring.refraction = 1.05f;
    ring.hold = 4;
    ring.fadeOut = 30;
    ring.layers = 1;
    PrgEffect_Spawn1(&ring);
}

void EnemyShot_StopEffects(ShotRecord* shot)
{
    for (void*& effect : shot->effects) {
        if (effect) {
            PrgEffect_Stop(effect);
            // Clearing the slot makes a second call harmless and lets Attach use it again.
            effect = nullptr;
        }
    }
}
