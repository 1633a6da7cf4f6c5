// One frame of every enemy shot: speed and drift, homing toward the
// player, beams bound to their firing enemy and cut at the floor, removal
// outside the box ahead of the character camera, the end of a shot with its
// optional fade-out, the drawn placement and the hit on the player.
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Enemy/Main_EnemyShotEffect.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Sound.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr f32 kDegToRad = 0.01745329f;
constexpr f32 kRadToDeg = 57.29578f;
constexpr s32 kFadeFrames = 50;
constexpr f32 kBeamMaxLength = 40.0f;
constexpr s32 kSoundImpact = 5;

D3DXVECTOR3 Row(const D3DXMATRIX& m, s32 row)
{
    return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]);
}

void SetRow(D3DXMATRIX* m, s32 row, const D3DXVECTOR3& v)
{
    m->m[row][0] = v.x;
    m->m[row][1] = v.y;
    m->m[row][2] = v.z;
}

// The rotation of slerp(quaternion of a, quaternion of b, t), translation 0.
void SlerpRotation(D3DXMATRIX* out, const D3DXMATRIX& a, const D3DXMATRIX& b, f32 t)
{
    D3DXQUATERNION qa;
    D3DXQUATERNION qb;
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&qa, &a);
    D3DXQuaternionRotationMatrix(&qb, &b);
    D3DXQuaternionSlerp(&q, &qa, &qb, t);
    D3DXMatrixRotationQuaternion(out, &q);
}

// m = Scaling(scale) x m.
void ScaleRows(D3DXMATRIX* m, const D3DXVECTOR3& scale)
{
    // Each row is one local axis, so scaling by rows stretches the mesh along its own axes; row 3,
    // the position, is left alone.
    const f32 factors[3] = {scale.x, scale.y, scale.z};
    for (s32 row = 0; row < 3; ++row) {
        for (s32 column = 0; column < 3; ++column) {
            m->m[row][column] *= factors[row];
        }
    }
}

void DisableHits(ShotRecord* shot)
{
    for (HitShape& hit : shot->hits) {
        hit.flags &= ~HITSHAPE_DEFINED;
    }
}

// The end is exclusive: {30, 60} covers ages 30 to 59, and {0, 0} is empty.
bool InWindow(s32 age, s32 from, s32 to)
{
    return from <= age && age < to;
}

// Homing by the age windows.
void Home(ShotRecord* shot)
{
    const ShotParamRecord* type = shot->param;
    const s32* windows = type->homingWindows;
    // Both marks are worked out anew each frame from the age, so nothing carries over from the
    // last window.
    shot->flags &= ~(SHOT_HOMING1 | SHOT_HOMING2);
    if (InWindow(shot->age, windows[0], windows[1])) {
        shot->flags |= SHOT_HOMING1;
    }
    // Age 0 also satisfies this, so a wandering shot takes its first new heading on an update at
    // that age, then one every 20 frames.
    const bool wander = (type->flags & SHOTF_WANDER) && shot->age % 20 == 0;
    if (InWindow(shot->age, windows[2], windows[3]) || wander) {
        shot->flags |= SHOT_HOMING2;
    }

    if (!(shot->flags & (SHOT_HOMING1 | SHOT_HOMING2))) {
        if (type->flags & SHOTF_MESHLAG) {
            // Outside the windows the mesh closes 6 percent of the remaining angle each frame;
            // after 10 frames about 54 percent is left (0.94 to the tenth).
            SlerpRotation(&shot->mesh.world, shot->mesh.world, shot->flightMatrix, 0.06f);
        }
        return;
    }
    D3DXVECTOR3 toPlayer = PlayerState.position - shot->position;
    // The first window alone turns only while the player is less than 45 degrees off the nose, so
    // a shot that has been dodged flies straight on. The second window and a wander step skip this
    // test.
    if ((shot->flags & SHOT_HOMING1) && !(shot->flags & SHOT_HOMING2)) {
        D3DXVECTOR3 dir;
        KIV_Vec3Normalize(&dir, &toPlayer);
        const D3DXVECTOR3 forward = Row(shot->flightMatrix, 2);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // give NaN.
        const f32 cosine = std::clamp(KIV_Vec3Dot(&forward, &dir), -1.0f, 1.0f);
        if (std::acos(cosine) * kRadToDeg >= 45.0f) {
            return;
        }
    }
    f32 rate = type->turnRate;
    const f32 distance = KIV_Vec3Length(&toPlayer);
    if ((type->flags & SHOTF_CLOSETURN) && distance < 1.0f) {
        // Within one unit the turn tightens as the gap shrinks. With a turn rate of 0.1, a
        // distance of 0.5 gives 0.1 + 1 - 0.25 = 0.85, and at 0.2 the sum of 1.06 is capped at 1,
        // a full turn in one frame.
        rate = std::min(1.0f, type->turnRate + 1.0f - distance * distance);
    }
    // The random direction replaces the one to the player. Forward is at least 1 and each side at
    // most 1, so the heading bends by no more than about 55 degrees. A rate of 1 takes it up at
    // once instead of easing.
    if (wander) {
        // Gameplay stream, z then y then x: a new heading within the
        // forward cone.
        const f32 z = KIV_RandFloat(1, 1.0f, 2.0f);
        const f32 y = KIV_RandFloat(1, -1.0f, 1.0f);
        const f32 x = KIV_RandFloat(1, -1.0f, 1.0f);
        const D3DXVECTOR3 local(x, y, z);
        KIV_Vec3TransformNormal(&toPlayer, &shot->flightMatrix, &local);
        rate = 1.0f;
    }
    D3DXVECTOR3 dir;
    KIV_Vec3Normalize(&dir, &toPlayer);
    D3DXMATRIX goal;
    KIV_MtxIdentity(&goal);
    KIV_MtxFromDirAxis(&goal, 2, 1, &dir);
    // The slerp clears the translation, so it is saved here and written back afterwards.
    const D3DXVECTOR3 origin = Row(shot->flightMatrix, 3);
    SlerpRotation(&shot->flightMatrix, shot->flightMatrix, goal, rate);
    SetRow(&shot->flightMatrix, 3, origin);
    if (type->flags & SHOTF_MESHLAG) {
        // The mesh turns at three times the flight's rate so that it catches up with the new
        // heading. Its lost translation is restored by PlaceMesh later in the same update.
        SlerpRotation(&shot->mesh.world, shot->mesh.world, goal, rate < 1.0f ? 3.0f * rate : 1.0f);
    }
}

// The beam's tip stops 0.1 past where its capsule meets the floor, for
// owners that cast a shadow.
void CutAtFloor(ShotRecord* shot, const D3DXVECTOR3& origin, const D3DXVECTOR3& axis)
{
    static const D3DXMATRIX kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const f32 floor = StageState.shadowFloor;
    HitShape box{};
    const D3DXVECTOR3 low(-300.0f, floor - 0.01f, -300.0f);
    const D3DXVECTOR3 high(300.0f, floor + 0.01f, 300.0f);
    // The floor is tested as a slab 0.02 thick and 600 wide, centred on the world origin in x and
    // z.
    HitShape_SetBox(&box, &kIdentity, &low, &high, HITSHAPE_ALL_FACES);
    for (const HitShape& capsule : shot->hits) {
        HitContact contact{};
        if (HitShape_CapsuleBoxContact(&contact, &capsule, &box)) {
            // The first capsule in slot order that touches decides, not the nearest contact. The
            // shortened length is stored, so next frame the beam grows by its speed from here and
            // is cut again; if the floor is no longer in the way it extends gradually.
            shot->length = KIV_Vec3Distance(&contact.point, &origin) + 0.1f;
            shot->position = origin + axis * shot->length;
            EnemyShot_BeamFloorEffects(shot, &axis);
            return;
        }
    }
}

// False when the beam's owner is gone: the beam is killed.
bool MoveBeam(ShotRecord* shot)
{
    const EnemyRecord* owner = shot->owner;
    if (!owner || owner->type == 0 || (owner->flags & ENEMY_DEAD)) {
        return false;
    }
    // A follow matrix set on the shot takes precedence over the owner's world matrix.
    const D3DXMATRIX* follow = shot->followMatrix ? shot->followMatrix : owner->worldMatrix;
    if (!follow) {
        return false;
    }
    D3DXMATRIX m = *follow;
    if (std::fabs(shot->yawOffset) > 0.01f) {
        KIV_MtxRotateY(&m, shot->yawOffset * kDegToRad);
    }
    // Unit axes keep the owner's scale out of the beam: the offset and the length below are then
    // in world units.
    for (s32 row = 0; row < 3; ++row) {
        D3DXVECTOR3 axis = Row(m, row);
        KIV_Vec3Normalize(&axis, &axis);
        SetRow(&m, row, axis);
    }
    shot->flightMatrix = m;
    D3DXVECTOR3 origin;
    KIV_Vec3Transform(&origin, &m, &shot->offset);
    // The beam starts at the offset point, not at the followed matrix's own origin, so the
    // translation is replaced once the offset has been transformed.
    SetRow(&shot->flightMatrix, 3, origin);

    const u32 flags = shot->param->flags;
    shot->length += shot->speed;
    if (!(flags & SHOTF_LONGBEAM)) {
        // At a speed of 0.25 a beam growing from zero reaches 40 after 160 frames. The long-beam
        // flag lifts the lower bound as well as the upper one.
        shot->length = std::clamp(shot->length, 0.0f, kBeamMaxLength);
    }
    // Z is the default. If several axis flags are set, the last one tested wins, so Z beats Y and
    // Y beats X.
    D3DXVECTOR3 axis = Row(m, 2);
    if (flags & SHOTF_AXIS_X) {
        axis = Row(m, 0);
    }
    if (flags & SHOTF_AXIS_Y) {
        axis = Row(m, 1);
    }
    if (flags & SHOTF_AXIS_Z) {
        axis = Row(m, 2);
    }
    shot->position = origin + axis * shot->length;
    if (owner->shadows[0].frame) {
        CutAtFloor(shot, origin, axis);
    }
    return true;
}

// Outside the box 16 units ahead of the character camera (by more than 15
// on any axis).
bool OutsideBox(const ShotRecord* shot)
{
    // The box follows the view direction but its sides stay parallel to the world axes. With the
    // camera at the origin looking along +z it spans z from 1 to 31; a shot exactly 15 from the
    // centre is still inside.
    const D3DXVECTOR3 centre = ChrCamera.eye + Row(KIV_InvViewMtx[0], 2) * 16.0f;
    const D3DXVECTOR3 d = shot->position - centre;
    return std::fabs(d.x) > 15.0f || std::fabs(d.y) > 15.0f || std::fabs(d.z) > 15.0f;
}

void FloorImpact(const ShotRecord* shot)
{
    const D3DXVECTOR3 at(shot->position.x, StageState.shadowFloor + 0.1f, shot->position.z);
    _OXSNDCH_T* channel = OXSND_Play(1, kSoundImpact, false, false);
    OXSND_SetVolume(channel, 0.9f, 0);
    Sound_PlayAt(channel, &at, true, false);
    EnemyShot_ImpactEffects(&at);
}

// False when the shot was killed.
bool EndIfDue(ShotRecord* shot)
{
    const u32 flags = shot->param->flags;
    // A life of zero or less never runs out by age.
    bool end = shot->life > 0 && shot->age >= shot->life;
    if (shot->flags & SHOT_ENDREQ) {
        // The request is used up here; left set, it would end the fade on the very next frame.
        shot->flags &= ~SHOT_ENDREQ;
        end = true;
    }
    if ((flags & SHOTF_FLOOR) && shot->position.y <= StageState.shadowFloor) {
        FloorImpact(shot);
        end = true;
    }
    if (!end) {
        return true;
    }
    // A second end during the fade kills the shot, as does any end for a type that does not fade.
    if ((shot->flags & SHOT_FADING) || !(flags & SHOTF_FADE)) {
        EnemyShot_Kill(shot);
        return false;
    }
    // The 50-frame ending: no more hits and no sound.
    shot->flags |= SHOT_FADING;
    // The ordinary life test then ends the fade: starting at age 300, the shot is killed once its
    // age reaches 350.
    shot->life = shot->age + kFadeFrames;
    DisableHits(shot);
    EnemyShot_ReleaseSound(shot);
    EnemyShot_FadeEffects(shot);
    return true;
}

void PlaceMesh(ShotRecord* shot)
{
    const u32 flags = shot->param->flags;
    D3DXMATRIX& mesh = shot->mesh.world;
    if (flags & SHOTF_BILLBOARD) {
        D3DXMATRIX view;
        Orb_GetViewInvMtx(&view, 0);
        // The camera's rotation is kept but its position is replaced by the shot's. The roll is
        // multiplied in first, so the picture spins about the viewing axis; rotation.z is in
        // radians.
        SetRow(&view, 3, shot->position);
        D3DXMATRIX roll;
        D3DXMatrixRotationZ(&roll, shot->rotation.z);
        D3DXMatrixMultiply(&mesh, &roll, &view);
        ScaleRows(&mesh, shot->scale);
        return;
    }
    if (!(flags & SHOTF_MESHLAG)) {
        // A fresh copy each frame keeps the scaling below from building up. A lagging mesh instead
        // keeps the rotation that Home eases.
        mesh = shot->flightMatrix;
    }
    ScaleRows(&mesh, shot->scale);
    SetRow(&mesh, 3, shot->position);
}

bool HitsPlayer(const ShotRecord* shot)
{
    for (const HitShape& hit : shot->hits) {
        const bool contact = shot->hitKind == 0 ? HitShape_SphereSphere(&PlayerState.hitShape, &hit)
                                                : HitShape_SphereCapsule(&PlayerState.hitShape, &hit);
        if (contact) {
            return true;
        }
    }
    return false;
}

} // namespace

void EnemyShot_UpdateAll()
{
    for (ShotRecord& shot : EnemyShotPool) {
        if (shot.kind != 0) {
            EnemyShot_Update(&shot);
        } else {
            // The released mark on a free slot lasts only until this pass reaches it.
            shot.flags &= ~SHOT_RELEASED;
        }
    }
}

void EnemyShot_Update(ShotRecord* shot)
{
    const ShotParamRecord* type = shot->param;
    // A channel that has stopped is forgotten first, so that nothing later in the update uses its
    // stale handle.
    if (shot->sound && OXSND_GetState(shot->sound) == 0) {
        shot->sound = nullptr;
    }
    // The shot is held in the player's plane, on z in view mode 1 and on y otherwise. This comes
    // before homing so that the aim starts from the pinned position.
    if (type->flags & SHOTF_PIN) {
        if (ViewMode == 1) {
            shot->position.z = PlayerState.position.z;
        } else {
            shot->position.y = PlayerState.position.y;
        }
    }
    if (type->flags & SHOTF_HOMING) {
        Home(shot);
    }

    // The lower limit is applied last and wins if the two conflict. From 0.1 with a factor of 1.02
    // the speed reaches a limit of 0.2 on the 36th frame.
    shot->speed *= shot->accel;
    if (shot->speed > shot->maxSpeed) {
        shot->speed = shot->maxSpeed;
    }
    if (shot->speed < shot->minSpeed) {
        shot->speed = shot->minSpeed;
    }
    // With a drift of 0.2 and a decay of 0.5 the lift shrinks by 0.005 a frame, reaches zero after
    // 40 frames and then pulls the shot down without limit.
    shot->drift -= shot->driftDecay * 0.01f;

    if (shot->kind == 1) {
        D3DXVECTOR3 forward = Row(shot->flightMatrix, 2);
        KIV_Vec3Normalize(&forward, &forward);
        // Only the position advances; drift acts along world y whatever the heading.
        shot->position += forward * shot->speed + D3DXVECTOR3(0.0f, shot->drift, 0.0f);
    } else if (!MoveBeam(shot)) {
        EnemyShot_Kill(shot);
        return;
    }

    if (!(type->flags & SHOTF_NOCLIP) && OutsideBox(shot)) {
        EnemyShot_Kill(shot);
        return;
    }
    if (!EndIfDue(shot)) {
        return;
    }
    PlaceMesh(shot);
    EnemyShot_FrameEffects(shot);
    if (HitsPlayer(shot)) {
        Player_Hit(&PlayerState);
        // A piercing shot lives on and is tested against the player again next frame.
        if (!(type->flags & SHOTF_PIERCE)) {
            EnemyShot_Kill(shot);
            return;
        }
    }
    shot->age += 1;
}
