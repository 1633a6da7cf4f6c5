/*
 * Keeps the player's shots in one fixed pool and moves them each update until they end.
 * PlayerShot_Create claims the first free record, copies a parameter block into it and gives it
 * flags, a hit shape and a starting matrix according to its type. PlayerShot_Update then moves the
 * shot by its family (straight, trail, homing path or beam), drops it when it leaves the view,
 * rebuilds its matrix and tests for hits, in that order. PlayerShot_End frees the record, so a
 * helper that returns false has already given the shot up and the caller must not touch it again.
 * The weapon mode, fighter type and lock-on flags are read from PlayerState.
 */
#include "Player/PlayerShot.h"

#include "Effect/Effect3D.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Player/Player.h"
#include "Player/PlayerShotHit.h"
#include "Sound.h"
#include "Utility/OrbMtxRef.h"

#include <cmath>
#include <cstring>

// A record with type 0 is free, so zeroing the pool empties it. An ended record keeps its other
// fields until PlayerShot_Create clears it.
PlayerShotRecord PlayerShotPool[PLAYER_SHOT_POOL_SIZE];
tagKIVMESH* PlayerShotMeshes[PLAYER_SHOT_MESH_SLOTS];

namespace {

constexpr u32 kSoundShot6 = 15;
constexpr const char* kMeshFolder = "DATA/IMAGE/3DMESH\\";
constexpr int kSoundCategory = 1;

D3DXVECTOR3 Row(const D3DXMATRIX& m, int row)
{
    D3DXVECTOR3 out;
    KIV_GetMtxRow(&out, row, &m);
    return out;
}

// This list also decides how PlayerShot_Create casts its block: these four types read
// PlayerShotHomingParams, the others PlayerShotParams. A new type must be listed here if its
// caller passes the homing layout.
bool IsHomingType(s32 type)
{
    return type == 4 || type == 7 || type == 11 || type == 16;
}

bool IsTrailType(s32 type)
{
    return type == 2 || type == 3 || type == 5 || type == 12 || type == 14;
}

bool IsBeamType(s32 type)
{
    return type == 9 || type == 10;
}

// PSHOT_TARGET_ENEMY decides which target pointer is valid, so it must be set before this is
// called. A null pointer or a record whose type or kind is 0 counts as dead.
bool TargetAlive(const PlayerShotRecord* shot)
{
    if (shot->flags & PSHOT_TARGET_ENEMY) {
        const EnemyRecord* enemy = shot->target.enemy;
        return enemy && enemy->type != 0 && !(enemy->flags & ENEMY_DEAD);
    }
    const ShotRecord* target = shot->target.shot;
    return target && target->kind != 0;
}

// The offset lies along the shot's own z axis, so a negative z puts the sphere behind the drawn
// position.
void SetSphere(PlayerShotRecord* shot, f32 z, f32 radius)
{
    const D3DXVECTOR3 offset(0.0f, 0.0f, z);
    HitShape_SetSphere(&shot->sphere, &shot->mesh.world, &offset, radius);
}

// Trail shots and beams: the straight block's fields with the phase.
void TakeStraight(PlayerShotRecord* shot, const PlayerShotParams* p, bool withSpeed, bool withPhase)
{
    shot->position = p->position;
    shot->angles = p->angles;
    shot->damage = p->damage;
    if (withSpeed) {
        shot->speed = p->speed;
        shot->maxSpeed = p->speed;
    }
    if (withPhase) {
        shot->phaseStep = p->phaseStep;
        // The phase starts one step in, so the first update already reads the sine table at
        // phaseStep. A step of 0 keeps the phase at 0 for the shot's whole life.
        shot->phase = p->phaseStep;
    }
}

// All points start at the shot's position, so the trail has no length until MoveTrail spreads them
// out. The position must therefore be set first, and the length must fit the trail array.
void StartTrail(PlayerShotRecord* shot, s32 length, f32 width)
{
    shot->trailLength = length;
    for (s32 i = 0; i < length; ++i) {
        shot->trail[i] = shot->position;
    }
    shot->width = width;
    shot->alpha = 1.0f;
}

// The weapon bit of the player's weapon mode at creation (none in lock-on
// mode), whoever fires the shot.
u32 ModeBits()
{
    if (PlayerState.weaponMode == 0) {
        return PSHOT_GATLING;
    }
    return PlayerState.weaponMode == 1 ? PSHOT_WINDER : 0;
}

// The mode's bit together with the block's gatling and winder bits.
u32 WeaponBits(u32 blockFlags)
{
    // The two sources add up: a block with the gatling bit, fired while the weapon mode is 1,
    // gives a shot carrying both the gatling and the winder bit.
    return ModeBits() | (blockFlags & (PSHOT_GATLING | PSHOT_WINDER));
}

void StartBeamSound(PlayerShotRecord* shot)
{
    _OXSNDCH_T* sound = OXSND_Play(kSoundCategory, kSoundShot6, true, false);
    // Without a sound channel the beam works as usual but stays silent; loopSound remains null,
    // which PlayerShot_End allows for.
    if (!sound) {
        return;
    }
    shot->loopSound = sound;
    Sound_PlayAt(sound, &shot->position, true, false);
    MTXREF_T reference;
    MTXREF_Clear(&reference);
    MTXREF_SetMatrix(&reference, &shot->mesh.world);
    OXSND_Set3DSource(sound, &reference, nullptr, false, true);
}

// Each case assigns the flags afresh, so a block flag reaches the shot only where the case masks
// it in; PlayerShot_Create adds PSHOT_NO_HIT_EFFECT afterwards for every type. TakeStraight has to
// run before StartTrail, which copies the position.
void SetUpStraight(PlayerShotRecord* shot, s32 type, const PlayerShotParams* p)
{
    switch (type) {
    case 1:
        shot->flags = (p->flags & PSHOT_MAIN_GUN) | ModeBits();
        TakeStraight(shot, p, true, false);
        SetSphere(shot, 0.0f, 0.4f);
        break;
    case 2:
        shot->flags = PSHOT_LINGER | WeaponBits(p->flags) | (p->flags & PSHOT_MAIN_GUN);
        TakeStraight(shot, p, true, true);
        StartTrail(shot, 4, 0.5f);
        SetSphere(shot, -0.5f, 0.4f);
        break;
    case 3:
        // Unlike type 2, the block's own weapon bits are ignored here; the player's mode alone
        // decides.
        shot->flags = PSHOT_LINGER | ModeBits();
        TakeStraight(shot, p, true, true);
        StartTrail(shot, 8, 0.5f);
        SetSphere(shot, -0.5f, 0.4f);
        break;
    case 5:
        shot->flags = 0x120022;
        TakeStraight(shot, p, true, true);
        StartTrail(shot, 4, 2.0f);
        SetSphere(shot, -1.5f, 1.0f);
        break;
    case 6:
        shot->flags = 0xE0024;
        // No speed is taken: types 6, 8, 13 and 15 have no move branch in PlayerShot_Update and
        // stay where they were created.
        TakeStraight(shot, p, false, false);
        SetSphere(shot, 0.0f, 5.0f);
        break;
    case 8:
        shot->flags = 0xA0028;
        TakeStraight(shot, p, false, false);
        SetSphere(shot, 0.0f, 5.0f);
        break;
    case 9:
    case 10: {
        shot->flags = PSHOT_BEAM | PSHOT_LINGER | WeaponBits(p->flags);
        TakeStraight(shot, p, true, true);
        StartTrail(shot, 4, 0.3f);
        // Both ends start at the same point, 0.3 along the forward axis, so the capsule has no
        // length until MoveBeam pushes end B outwards.
        const D3DXVECTOR3 end(0.0f, 0.0f, 0.3f);
        HitShape_SetCapsule(&shot->capsule, &shot->mesh.world, &end, &shot->mesh.world, &end, 0.3f);
        StartBeamSound(shot);
        break;
    }
    case 12:
    case 14:
        // These types count as gatling shots whatever the player's current weapon mode is.
        shot->flags = PSHOT_LINGER | PSHOT_GATLING;
        TakeStraight(shot, p, true, true);
        StartTrail(shot, 8, 0.5f);
        SetSphere(shot, -0.5f, 0.4f);
        break;
    case 13:
    case 15:
        shot->flags = 0xA0020 | (p->flags & (PSHOT_GATLING | PSHOT_WINDER | PSHOT_CHARGE));
        TakeStraight(shot, p, false, false);
        SetSphere(shot, 0.0f, p->radius);
        break;
    default:
        break;
    }
}

void SetUpHoming(PlayerShotRecord* shot, const PlayerShotHomingParams* p)
{
    shot->flags = PSHOT_HOMING | PSHOT_NO_VIEW_TEST | PSHOT_LOCKON;
    // One of the two target kinds is always set, and a block without PSHOT_TARGET_ENEMY means a
    // shot target. The casts below are unchecked, so the block's flag must match what its target
    // pointer really points to.
    shot->flags |= (p->flags & PSHOT_TARGET_ENEMY) ? PSHOT_TARGET_ENEMY : PSHOT_TARGET_SHOT;
    shot->flags |= p->flags & (PSHOT_DIRECT_PATH | PSHOT_FOLLOW_DEAD | PSHOT_NO_DOUBLE_STEP | PSHOT_ALT_LOOK);
    shot->owner = p->owner;
    if (shot->flags & PSHOT_TARGET_ENEMY) {
        shot->target.enemy = static_cast<EnemyRecord*>(p->target);
    } else {
        shot->target.shot = static_cast<ShotRecord*>(p->target);
    }
    // The pointer itself is kept, and MoveHoming reads through it on each update while the target
    // is followed, so the point must outlive that.
    shot->targetPoint = p->targetPoint;
    shot->position = p->p0;
    shot->control[0] = p->p0;
    shot->control[1] = p->p1;
    shot->control[2] = p->p2;
    shot->control[3] = p->p3;
    shot->speed = p->speed;
    shot->maxSpeed = p->speed;
    shot->damage = p->damage;
    shot->homingTrailLength = p->homingTrailLength;
    for (D3DXVECTOR3& point : shot->trail) {
        point = p->p0;
    }
    shot->width = 1.0f;
    shot->alpha = 1.0f;
    SetSphere(shot, -0.5f, 0.4f);
    // The sphere is switched off for the early part of the path; NextSegment enables it when the
    // shot reaches stage 3.
    shot->sphere.flags &= ~HITSHAPE_ENABLED;
    // The launch flash and streak follow the shot's position.
    const bool alt = (shot->flags & PSHOT_ALT_LOOK) != 0;
    Effect3D_SpawnAt(1, 19, alt ? 18 : 17, &shot->position);
    D3DXVECTOR3 launch;
    KIV_Vec3Sub(&launch, &p->p1, &p->p0);
    KIV_Vec3Normalize(&launch, &launch);
    Effect3D_SpawnAtVec(1, 20, alt ? 6 : 5, &shot->position, &launch);
}

// The frame count rises at the end of PlayerShot_Update, so a PSHOT_ONE_UPDATE shot gets one full
// update, hit test included, and is freed at the start of the next.
bool EndIfTimedOut(PlayerShotRecord* shot)
{
    if ((shot->flags & PSHOT_ONE_UPDATE) && shot->frame > 0) {
        PlayerShot_End(shot);
        return true;
    }
    return false;
}

// Trail shots: false when the shot ended.
bool MoveTrail(PlayerShotRecord* shot, D3DXVECTOR3* motion)
{
    if (shot->flags & PSHOT_ENDING) {
        // An ending shot narrows until its width runs out: 0.5 lasts about five updates, the 2.0
        // of type 5 about twenty.
        shot->width -= 0.1f;
        if (shot->width <= 0.0f) {
            PlayerShot_End(shot);
            return false;
        }
    }
    // After leaving the view the shot flies on for a few updates so its trail can follow it out.
    // With a length of 4, stages 0, 1 and 2 pass and the fourth update ends it; with 8, the sixth
    // does.
    if (shot->flags & PSHOT_DRAINING) {
        if (shot->stage > shot->trailLength / 2) {
            PlayerShot_End(shot);
            return false;
        }
        ++shot->stage;
    }
    // Runs from the tail forwards so that each point is copied before it is overwritten; the head
    // is written last, below.
    for (s32 i = shot->trailLength - 1; i >= 1; --i) {
        shot->trail[i] = shot->trail[i - 1];
    }
    // The sway reaches 2 units either way along the shot's own z axis. It is kept in offset, apart
    // from position, so that it does not build up from update to update; the trail head and the
    // mesh matrix add it back in.
    const D3DXVECTOR3 wave(0.0f, 0.0f, 2.0f * KIV_SinTable[KIV_SinIndex(shot->phase)]);
    KIV_Vec3TransformNormal(&shot->offset, &shot->mesh.world, &wave);
    shot->phase += shot->phaseStep;
    const D3DXVECTOR3 forward = Row(shot->mesh.world, 2);
    KIV_Vec3Scale(motion, &forward, shot->speed);
    KIV_Vec3Add(&shot->position, &shot->position, motion);
    KIV_Vec3Add(&shot->trail[0], &shot->position, &shot->offset);
    return true;
}

// The three control points of the current path segment.
void SegmentPoints(const PlayerShotRecord* shot, const D3DXVECTOR3* out[3])
{
    const D3DXVECTOR3* p = shot->control;
    // Each row names the control points for one stage, with stages above 4 using the last row. The
    // normal path slides along until all three are point 3. The direct path stays on points 1, 2
    // and 3 from stage 2 on, while its parameter keeps growing past 1.
    static constexpr int kNormal[5][3] = {{0, 0, 1}, {0, 1, 2}, {1, 2, 3}, {2, 3, 3}, {3, 3, 3}};
    static constexpr int kDirect[5][3] = {{0, 0, 1}, {0, 1, 2}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    const int stage = shot->stage < 4 ? shot->stage : 4;
    const int(*table)[3] = (shot->flags & PSHOT_DIRECT_PATH) ? kDirect : kNormal;
    for (int k = 0; k < 3; ++k) {
        out[k] = &p[table[stage][k]];
    }
}

// The next segment of a homing path; false when the shot ended.
bool NextSegment(PlayerShotRecord* shot)
{
    // The parameter restarts for the first two changes only, then runs on along the same curve.
    // Passing 1 enters stage 3, which enables the sphere and halves the speed; passing 2 enters
    // stage 4, which starts the fade at a quarter of the speed; passing 3 ends the shot.
    if (shot->flags & PSHOT_DIRECT_PATH) {
        if (shot->stage <= 1) {
            shot->pathParam = 0.0f;
        }
        ++shot->stage;
        if (shot->stage == 3) {
            if (shot->sphere.flags & HITSHAPE_DEFINED) {
                shot->sphere.flags |= HITSHAPE_ENABLED;
            }
            shot->speed *= 0.5f;
        } else if (shot->stage == 4) {
            shot->flags |= PSHOT_ENDING;
            shot->speed *= 0.5f;
        } else if (shot->stage == 5) {
            PlayerShot_End(shot);
            return false;
        }
        return true;
    }
    // Subtracting 1 instead of resetting keeps the overshoot: 1.05 carries on at 0.05 in the next
    // segment.
    shot->pathParam -= 1.0f;
    if (shot->stage <= 3) {
        // There is no fifth control point, so at stage 3 the distance is taken from the last one
        // to the shot's present position.
        const D3DXVECTOR3* next = shot->stage < 3 ? &shot->control[shot->stage + 1] : &shot->trail[0];
        const f32 d = KIV_Vec3Distance(&shot->control[shot->stage], next);
        if (d > 0.01f) {
            // Speed is a share of the segment per update, so dividing by the distance evens out
            // the pace: a distance of 20 gives 0.05, or about 20 updates. Points closer than 0.01
            // keep the old speed, which avoids a division by almost zero. The upper limit is
            // applied last and so wins over the lower one.
            shot->speed = 1.0f / d;
        }
        if (shot->speed < 0.01f) {
            shot->speed = 0.01f;
        }
        if (shot->speed > shot->maxSpeed) {
            shot->speed = shot->maxSpeed;
        }
    }
    ++shot->stage;
    if (shot->stage == 3) {
        // The test keeps a sphere that is no longer defined from being switched on.
        if (shot->sphere.flags & HITSHAPE_DEFINED) {
            shot->sphere.flags |= HITSHAPE_ENABLED;
        }
    } else if (shot->stage == 4) {
        shot->flags |= PSHOT_ENDING;
    } else if (shot->stage == 5) {
        PlayerShot_End(shot);
        return false;
    }
    return true;
}

// Homing shots: false when the shot ended.
bool MoveHoming(PlayerShotRecord* shot, D3DXVECTOR3* motion)
{
    if (shot->flags & PSHOT_ENDING) {
        // Alpha starts at 1, so the fade takes about 10 updates, or about 50 with PSHOT_SLOW_FADE,
        // unless the path runs out first.
        shot->alpha -= (shot->flags & PSHOT_SLOW_FADE) ? 0.02f : 0.1f;
        if (shot->alpha <= 0.0f) {
            PlayerShot_End(shot);
            return false;
        }
    }
    const bool enemyTarget = (shot->flags & PSHOT_TARGET_ENEMY) != 0;
    // While the target counts as present, the last control point follows it and bends the rest of
    // the path. Once it is lost, that point keeps its last place and the shot flies there. A loss
    // from stage 3 on changes no flags here, as the shot is already on its closing stretch.
    if ((TargetAlive(shot) && !(shot->flags & PSHOT_TARGET_GONE)) ||
        (enemyTarget && (shot->flags & PSHOT_FOLLOW_DEAD))) {
        if (shot->targetPoint) {
            shot->control[3] = *shot->targetPoint;
        }
    } else if (shot->stage <= 2) {
        shot->flags |= enemyTarget ? 0x10600u : 0x10400u;
    }
    const bool doubleStep = !(PlayerState.lockOn.flags & LOCKON_FLAG_ACTIVE) && PlayerState.fighterType == 2 &&
                            shot->type == 16 && !(shot->flags & PSHOT_NO_DOUBLE_STEP);
    const int steps = doubleStep ? 2 : 1;
    for (int step = 0; step < steps; ++step) {
        // The trail shifts once per path step, not once per update, so a double step leaves its
        // points as closely spaced as a single one.
        for (s32 i = shot->homingTrailLength - 1; i >= 1; --i) {
            shot->trail[i] = shot->trail[i - 1];
        }
        const D3DXVECTOR3* points[3];
        SegmentPoints(shot, points);
        D3DXVECTOR3 point;
        KIV_Vec3Spline(&point, points[0], points[1], points[2], shot->pathParam);
        KIV_Vec3Sub(motion, &point, &shot->position);
        shot->position = point;
        shot->trail[0] = point;
        const f32 before = std::floor(shot->pathParam);
        shot->pathParam += shot->speed;
        // Comparing whole parts catches the end of a segment both for normal paths, where the
        // parameter falls back below 1, and for direct ones, where it climbs on through 2 and 3.
        if (std::floor(shot->pathParam) > before && !NextSegment(shot)) {
            return false;
        }
    }
    return true;
}

// Beams: false when the shot ended.
bool MoveBeam(PlayerShotRecord* shot)
{
    if (shot->flags & PSHOT_ENDING) {
        // The capsule stops being defined on the tenth ending update, but the record lives on
        // until the thirtieth.
        ++shot->endCounter;
        if (shot->endCounter == 10) {
            shot->capsule.flags &= ~HITSHAPE_DEFINED;
        }
        if (shot->endCounter == 30) {
            PlayerShot_End(shot);
            return false;
        }
    }
    HitCapsuleShape& capsule = shot->capsule.capsule;
    // End B moves out by the speed on each update, held between 0 and the maximum length: from
    // 0.3, a speed of 2 gives 2.3. The shot's position is then set to that end, so the view test
    // judges the beam's tip.
    f32 length = capsule.offsetB.z + shot->speed;
    if (length < 0.0f) {
        length = 0.0f;
    }
    if (length > PLAYER_SHOT_BEAM_MAX_LENGTH) {
        length = PLAYER_SHOT_BEAM_MAX_LENGTH;
    }
    capsule.offsetB.z = length;
    KIV_Vec3Transform(&shot->position, capsule.frameB, &capsule.offsetB);
    return true;
}

bool InsideView(const PlayerShotRecord* shot)
{
    // The reference point lies 16 units in front of the camera's eye. View modes 0 and 1 keep a
    // shot within 15 units of it in y or z: with reference.y at 10, heights from -5 to 25 pass.
    // Modes other than 0, 1 and 2 set no limit.
    const D3DXVECTOR3 view = Row(KIV_InvViewMtx[0], 2);
    D3DXVECTOR3 reference;
    KIV_Vec3Scale(&reference, &view, 16.0f);
    KIV_Vec3Add(&reference, &reference, &ChrCamera.eye);
    switch (ViewMode) {
    case 0:
        return Screen_IsPointVisible(0, &shot->position) && reference.y - 15.0f <= shot->position.y &&
               shot->position.y <= reference.y + 15.0f;
    case 1:
        return Screen_IsPointVisible(0, &shot->position) && reference.z - 15.0f <= shot->position.z &&
               shot->position.z <= reference.z + 15.0f;
    case 2: {
        if (!Screen_IsPointVisible(0, &shot->position)) {
            return false;
        }
        // Here the shot is kept while a point 32 units ahead of the eye is not behind its nose, so
        // one flying away from the camera is dropped once it has passed that point.
        D3DXVECTOR3 ahead;
        KIV_Vec3Scale(&ahead, &view, 32.0f);
        KIV_Vec3Add(&ahead, &ahead, &ChrCamera.eye);
        KIV_Vec3Sub(&ahead, &ahead, &shot->position);
        KIV_Vec3Normalize(&ahead, &ahead);
        const D3DXVECTOR3 forward = Row(shot->mesh.world, 2);
        return KIV_Vec3Dot(&ahead, &forward) >= 0.0f;
    }
    default:
        return true;
    }
}

void UpdateMeshMatrix(PlayerShotRecord* shot)
{
    if (shot->type == 4) {
        D3DXVECTOR3 moved;
        KIV_Vec3Sub(&moved, &shot->position, &shot->prevPosition);
        // A move this small gives no reliable direction, so the shot keeps the axes it had.
        if (KIV_Vec3Length(&moved) > 0.01f) {
            KIV_Vec3ToAngle(&shot->angles, &moved);
            // Unit axes, so the sphere's offset keeps its length.
            KIV_Vec3Normalize(&moved, &moved);
            KIV_MtxFromDir(&shot->mesh.world, 2, &moved);
        }
        // The position is written last, so it is current whether or not the axes were rebuilt
        // above.
        D3DXVECTOR3 place;
        KIV_Vec3Add(&place, &shot->position, &shot->offset);
        KIV_SetMtxRow(&shot->mesh.world, 3, &place);
        return;
    }
    KIV_Vec3Add(&shot->mesh.pos, &shot->position, &shot->offset);
    shot->mesh.angle = shot->angles;
    KIV_Vec3Set(&shot->mesh.scale, 1.0f, 1.0f, 1.0f);
    KIV_UpdateMeshMtx(&shot->mesh);
}

} // namespace

void PlayerShot_Initialize()
{
    for (tagKIVMESH*& slot : PlayerShotMeshes) {
        slot = nullptr;
    }
    // Just slots 0 and 1 are loaded. A block that names another slot, or a negative one, gets a
    // shot without a mesh.
    PlayerShotMeshes[0] = KIV_LoadMesh(kMeshFolder, "SHOTA.X");
    PlayerShotMeshes[1] = KIV_LoadMesh(kMeshFolder, "SHOTB.X");
    std::memset(static_cast<void*>(PlayerShotPool), 0, sizeof(PlayerShotPool));
}

void PlayerShot_Release()
{
    for (tagKIVMESH*& slot : PlayerShotMeshes) {
        if (slot) {
            KIV_ReleaseMesh(slot);
            slot = nullptr;
        }
    }
}

// Returns null for a type outside 1 to 16, a null block or a full pool, so callers must check the
// result. A full pool drops the new shot rather than replacing an old one.
PlayerShotRecord* PlayerShot_Create(s32 type, const void* block)
{
    if (type < 1 || type > 16 || !block) {
        return nullptr;
    }
    PlayerShotRecord* shot = nullptr;
    for (PlayerShotRecord& record : PlayerShotPool) {
        if (record.type == 0) {
            shot = &record;
            break;
        }
    }
    if (!shot) {
        return nullptr;
    }
    // Clears what the previous shot left behind; the set-up code relies on stage, frame, offset
    // and the counters starting at 0.
    std::memset(static_cast<void*>(shot), 0, sizeof(*shot));
    shot->type = type;

    const bool homing = IsHomingType(type);
    const PlayerShotParams* straight = homing ? nullptr : static_cast<const PlayerShotParams*>(block);
    const PlayerShotHomingParams* curve = homing ? static_cast<const PlayerShotHomingParams*>(block) : nullptr;
    const s8 slot = homing ? curve->meshSlot : straight->meshSlot;
    const u32 blockFlags = homing ? curve->flags : straight->flags;
    // A slot whose mesh failed to load leaves a blank mesh: the shot still
    // flies and hits, only its bullet is not drawn.
    if (slot >= 0 && static_cast<u32>(slot) < PLAYER_SHOT_MESH_SLOTS && PlayerShotMeshes[slot]) {
        shot->mesh = *PlayerShotMeshes[slot];
    }

    if (homing) {
        SetUpHoming(shot, curve);
    } else {
        SetUpStraight(shot, type, straight);
    }
    shot->sphere.tag = 1;
    shot->flags |= blockFlags & PSHOT_NO_HIT_EFFECT;
    shot->mesh.pos = shot->position;
    shot->mesh.angle = shot->angles;
    KIV_Vec3Set(&shot->mesh.scale, 1.0f, 1.0f, 1.0f);
    // The matrix has to be ready now, because the first update takes the flight direction from its
    // row 2 before UpdateMeshMatrix runs.
    KIV_UpdateMeshMtx(&shot->mesh);
    return shot;
}

void PlayerShot_UpdateAll()
{
    // A shot created during this pass is updated in the same pass only if it lands in a later
    // record.
    for (PlayerShotRecord& shot : PlayerShotPool) {
        if (shot.type != 0) {
            PlayerShot_Update(&shot);
        }
    }
}

void PlayerShot_Update(PlayerShotRecord* shot)
{
    if (EndIfTimedOut(shot)) {
        return;
    }
    // A sound that has stopped by itself is forgotten here, so PlayerShot_End does not act on an
    // old handle.
    if (shot->loopSound && OXSND_GetState(shot->loopSound) == 0) {
        shot->loopSound = nullptr;
    }
    // Must be stored before the move: UpdateMeshMatrix turns type 4 shots by the difference
    // between the two positions.
    shot->prevPosition = shot->position;

    // What the hit effects take as this frame's travel; zero for the shots
    // that do not move.
    D3DXVECTOR3 motion(0.0f, 0.0f, 0.0f);
    if (shot->type == 1) {
        const D3DXVECTOR3 forward = Row(shot->mesh.world, 2);
        KIV_Vec3Scale(&motion, &forward, shot->speed);
        KIV_Vec3Add(&shot->position, &shot->position, &motion);
    } else if (IsTrailType(shot->type)) {
        if (!MoveTrail(shot, &motion)) {
            return;
        }
    } else if (IsHomingType(shot->type)) {
        if (!MoveHoming(shot, &motion)) {
            return;
        }
    } else if (IsBeamType(shot->type)) {
        if (!MoveBeam(shot)) {
            return;
        }
    }

    if (!(shot->flags & PSHOT_NO_VIEW_TEST) && !InsideView(shot)) {
        // A lingering shot is marked once and then no longer view-tested. MoveTrail counts the
        // draining down; MoveBeam does not look at that flag, so a beam goes on until PSHOT_ENDING
        // is set.
        if (shot->flags & PSHOT_LINGER) {
            shot->flags |= PSHOT_NO_VIEW_TEST | PSHOT_DRAINING;
        } else {
            PlayerShot_End(shot);
            return;
        }
    }
    // The hit shapes are placed by the shot's world matrix, so it has to be rebuilt before the hit
    // test.
    UpdateMeshMatrix(shot);
    if (PlayerShot_TestHits(shot, &motion)) {
        return;
    }

    // The flag is never cleared while the shot lives, so a target record that later tests as alive
    // again is not taken up; only PSHOT_FOLLOW_DEAD on an enemy target overrides this.
    if ((shot->flags & PSHOT_HOMING) && !TargetAlive(shot)) {
        shot->flags |= PSHOT_TARGET_GONE;
    }
    ++shot->frame;
}

// Setting the type to 0 makes the record available at once. The flags are left as they were, which
// the beam test below depends on.
void PlayerShot_End(PlayerShotRecord* shot)
{
    shot->type = 0;
    shot->sphere.flags &= ~HITSHAPE_DEFINED;
    if ((shot->flags & PSHOT_BEAM) && shot->loopSound) {
        // The sound is detached from the shot's matrix before it is stopped, since the record may
        // soon belong to another shot.
        OXSND_Set3DSource(shot->loopSound, nullptr, nullptr, false, true);
        OXSND_Stop(shot->loopSound, 8);
        shot->loopSound = nullptr;
    }
}
