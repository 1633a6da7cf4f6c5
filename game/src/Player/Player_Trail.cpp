/*
 * Starts, reshapes and stops the effects that trail behind the fighter's mesh. Each start function
 * fills one parameter record, spawns an effect, changes only the fields that differ and spawns the
 * next, so the order of assignments and spawns matters. The returned records go into
 * PlayerState.trail and PlayerState.ribbonTrail, and the other functions reach the effects through
 * those handles; a null handle marks a free slot.
 */
#include "Player/Player_Trail.h"

#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectTrail.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "SaveData.h"

namespace {

// Clearing the handle matters as much as stopping the effect: Player_StartTrails runs again only
// when trail[0] is null, and KeepRibbon looks for null slots.
void Stop(void** handle)
{
    if (*handle) {
        PrgEffect_Stop(*handle);
        *handle = nullptr;
    }
}

void KeepRibbon(void* record)
{
    for (void*& handle : PlayerState.ribbonTrail) {
        if (!handle) {
            handle = record;
            return;
        }
    }
    // All four taken: the trail runs but cannot be stopped through a handle.
}

} // namespace

void Player_StartTrails()
{
    PlayerRecord* p = &PlayerState;
    // trail[0] stands for the whole set, and without a mesh there is no matrix to attach to.
    if (p->trail[0] || !p->mesh) {
        return;
    }
    const D3DXMATRIX* frame = &p->mesh->world;

    PrgTrailParams trail{};
    trail.flags = 0x202A1;
    trail.blendMode = 1;
    trail.texture = SceneWorkTexture;
    trail.segments = 4;
    trail.subSteps = 2;
    trail.matrix = frame;
    trail.offset = D3DXVECTOR3(0.43f, 0.09f, -0.12f);
    trail.headWidth = 0.2f;
    trail.tailWidth = 0.4f;
    trail.centreColour = 0xFFFFFFFF;
    trail.edgeColour = 0x002040FF;
    trail.drift = D3DXVECTOR3(-0.3f, 0.0f, 0.0f);
    trail.hold = -1;
    trail.layers = 1;
    p->trail[0] = PrgEffect_Spawn3(&trail);
    // The second wing reuses everything but the side, so only x changes sign; the drift is the
    // same for both.
    trail.offset.x = -0.43f;
    p->trail[1] = PrgEffect_Spawn3(&trail);

    if (GameConfig.quality != 2) {
        return;
    }
    PrgRingParams ring{};
    ring.flags = 33;
    ring.blendMode = 1;
    ring.texture = SceneWorkTexture;
    ring.matrix = frame;
    ring.refraction = 1.05f;
    ring.hold = -1;
    ring.layers = 1;
    ring.radius0 = ring.radius1 = 0.5f;
    ring.aspectX = 1.0f;
    ring.centreColour = 0xC0C0C0FF;
    ring.rimColour = 0x002040FF;
    ring.position = D3DXVECTOR3(0.43f, 0.09f, -0.52f);
    p->trail[2] = PrgEffect_Spawn1(&ring);
    ring.position.x = -0.43f;
    p->trail[3] = PrgEffect_Spawn1(&ring);
    ring.position = D3DXVECTOR3(0.0f, 0.02f, -0.33f);
    ring.radius0 = ring.radius1 = 0.3f;
    ring.centreColour = 0xFFFFFFFF;
    p->trail[4] = PrgEffect_Spawn1(&ring);
}

void Player_SetTrailWidth(u8 segments, f32 value)
{
    for (int i = 0; i < 2; ++i) {
        // Slots 0 and 1 come from PrgEffect_Spawn3. The later slots hold rings, for which this
        // cast would be wrong, so the loop stops at 2.
        auto* record = static_cast<PrgTrailRecord*>(PlayerState.trail[i]);
        if (!record) {
            continue;
        }
        const s32 oldLast = record->lastPoint;
        // lastPoint is an index, hence the - 1. With 2 subSteps, going from 4 to 8 segments moves
        // it from 7 to 15 and copies point 7 into points 8 to 15; going down to 2 segments gives 3
        // and copies nothing.
        s32 newLast = static_cast<s32>(record->subSteps) * static_cast<s32>(segments) - 1;
        // The history has a fixed length; a longer trail is cut to it.
        if (newLast > PRGTRAIL_HISTORY - 1) {
            newLast = PRGTRAIL_HISTORY - 1;
        }
        record->segments = segments;
        // New points start where the old tail ends, so nothing jumps.
        for (s32 k = oldLast + 1; k <= newLast; ++k) {
            record->path.points[k] = record->path.points[oldLast];
        }
        record->lastPoint = newLast;
        record->drift.x = value;
    }
}

// Each call adds two effects to those already running, so two calls from empty fill the four
// handles. Any variant other than 0 gets 24 segments and no drift.
void Player_StartRibbonTrails(s32 variant)
{
    const PlayerRecord* p = &PlayerState;
    if (!p->mesh) {
        return;
    }
    PrgRibbonParams ribbon{};
    ribbon.flags = 97;
    ribbon.blendMode = 1;
    ribbon.texture = SceneWorkTexture;
    ribbon.segments = variant == 0 ? 8 : 24;
    ribbon.subSteps = 2;
    ribbon.matrix[0] = &p->mesh->world;
    ribbon.matrix[1] = &p->mesh->world;
    ribbon.offset[0] = D3DXVECTOR3(1.2f, 0.0f, -0.5f);
    ribbon.offset[1] = D3DXVECTOR3(1.24f, 0.0f, -0.6f);
    ribbon.colour[0] = 0x0080A0FF;
    ribbon.colour[1] = 0x80FFFFFF;
    ribbon.drift = variant == 0 ? D3DXVECTOR3(-1.0f, 0.0f, 0.0f) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    ribbon.tailScale = 10.0f;
    ribbon.fadeIn = 30;
    ribbon.hold = -1;
    ribbon.fadeOut = 30;
    ribbon.layers = 1;
    KeepRibbon(PrgEffect_Spawn2(&ribbon));
    // Both edges change sign, so the ribbon from 1.2 to 1.24 becomes one from -1.2 to -1.24.
    ribbon.offset[0].x = -ribbon.offset[0].x;
    ribbon.offset[1].x = -ribbon.offset[1].x;
    KeepRibbon(PrgEffect_Spawn2(&ribbon));
}

void Player_EndTrails()
{
    for (void*& handle : PlayerState.trail) {
        Stop(&handle);
    }
}

void Player_EndRibbonTrails()
{
    for (void*& handle : PlayerState.ribbonTrail) {
        Stop(&handle);
    }
}
