/*
 * Keeps the fixed pool of enemy shots from firing to removal. A spawn takes a free slot, copies
 * the type's mesh and values together with the request into it, binds hit shapes, builds a flight
 * matrix and a scaled mesh matrix, then starts sounds and effects. Ending a shot sets its kind to
 * 0 but marks the slot released, and a spawn passes over it until that mark is cleared. Meshes
 * must be loaded before shots can spawn, and releasing them clears the pool because each record
 * holds a copy of its mesh.
 */
#include "Main/Enemy/Main_EnemyShot.h"

#include "Core/OrbPath.h"
#include "Effect/Effect3D.h"
#include "IO/OrbFileManager.h"
#include "Main/Enemy/Main_EnemyShotEffect.h"
#include "Main/Main_Score.h"
#include "Main/Main_ScriptLog.h"
#include "Player/PlayerShot.h"
#include "SaveData.h"

#include "Debug/OrbLogger.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Sound.h"
#include "Utility/OrbMtxRef.h"

#include <string>

ShotRecord EnemyShotPool[ENEMY_SHOT_POOL_SIZE];
tagKIVMESH* ShotMeshTable[SHOT_MESH_COUNT];

// Beams (rows 7, 8, 12, 13, 16) run from the flight frame's origin to the
// tip of the mesh frame.
const ShotHitShapeDef ShotHitShapeTable[SHOT_HIT_SHAPE_DEFS] = {
    {0, 0, {0, 0, 0}, 0, {0, 0, 0}, 0.15f},
    {0, 0, {0, 0, 0.1f}, 0, {0, 0, 0}, 0.25f},
    {0, 0, {0, 0, -0.5f}, 0, {0, 0, 0}, 0.1f},
    {0, 0, {0, 0, -0.2f}, 0, {0, 0, 0}, 0.1f},
    {0, 0, {0, 0, 0.2f}, 0, {0, 0, 0}, 0.1f},
    {0, 0, {0, 0, 0.5f}, 0, {0, 0, 0}, 0.1f},
    {0, 0, {0, 0, 0}, 0, {0, 0, 0}, 0.3f},
    {1, 1, {0, 0, 0}, 0, {0, 0, 0}, 1.0f},
    {1, 1, {0, 0, 0}, 0, {0, 0, 0}, 0.5f},
    {0, 0, {0, 0, 0.1f}, 0, {0, 0, 0}, 0.4f},
    {0, 0, {0, 0, 0.25f}, 0, {0, 0, 0}, 0.35f},
    {1, 0, {0, 0, -0.6f}, 0, {0, 0, 0.6f}, 0.1f},
    {1, 1, {0, 0, 0}, 0, {0, 0, 0}, 0.2f},
    {1, 1, {0, 0, 0}, 0, {0, 0, 0}, 0.1f},
    {1, 0, {0, 0, -0.3f}, 0, {0, 0, 0.65f}, 0.2f},
    {0, 0, {0, 0, 0.1f}, 0, {0, 0, 0}, 0.9f},
    {1, 1, {0, 0, 0}, 0, {0, 0, 0}, 2.5f},
};

namespace {

constexpr s32 kSoundPanned = 12; // "Shot3" follows the shot's pan
constexpr s32 kSoundBurst = 4; // "Bomb1"

const D3DXMATRIX* FrameOf(ShotRecord* shot, s32 frame)
{
    // Starts as null because EnemyShot_GetFrameMatrix leaves it alone for an unknown frame;
    // callers test for that.
    const D3DXMATRIX* matrix = nullptr;
    EnemyShot_GetFrameMatrix(&matrix, shot, frame);
    return matrix;
}

// The type's shapes up to the first -1, bound to the shot's own matrices.
void BindHitShapes(ShotRecord* shot, const ShotParamRecord* type)
{
    for (s32 n = 0; n < SHOT_HITS; ++n) {
        // A row that is skipped leaves hits[n] cleared instead of moving later shapes down, so
        // shape n of the type stays at index n.
        const s32 row = type->hitShapes[n];
        if (row == -1) {
            break;
        }
        if (row < 0 || row >= SHOT_HIT_SHAPE_DEFS) {
            ScriptLog_Warning("EnemyShot_Spawn: hit shape %d does not exist", row);
            continue;
        }
        const ShotHitShapeDef& def = ShotHitShapeTable[row];
        // One value for the whole shot, so the last valid row decides it; a type is expected not
        // to mix spheres and capsules.
        shot->hitKind = def.shape;
        HitShape* hit = &shot->hits[n];
        if (def.shape == 0) {
            const D3DXMATRIX* frame = FrameOf(shot, def.frameA);
            if (!frame) {
                continue;
            }
            HitShape_SetSphere(hit, frame, &def.offsetA, def.radius);
        } else if (def.shape == 1) {
            const D3DXMATRIX* frameA = FrameOf(shot, def.frameA);
            const D3DXMATRIX* frameB = FrameOf(shot, def.frameB);
            if (!frameA || !frameB) {
                continue;
            }
            HitShape_SetCapsule(hit, frameA, &def.offsetA, frameB, &def.offsetB, def.radius);
        } else {
            continue;
        }
        hit->tag = 1;
    }
}

// Only the channel of the last sound started is kept; the data lists a
// looping sound after its one-shot.
void StartSounds(ShotRecord* shot, const ShotParamRecord* type)
{
    // Zeros are skipped and do not end the list, unlike the -1 in the hit shape list.
    for (const s32 n : type->sounds) {
        if (n == 0) {
            continue;
        }
        const D3DXVECTOR3 at = shot->position;
        _OXSNDCH_T* channel = nullptr;
        if (n > 0) {
            channel = OXSND_Play(1, n, false, false);
            Sound_PlayAt(channel, &at, true, false);
        } else {
            // The flag belongs to the shot, not to a channel, and makes EnemyShot_ReleaseSound
            // stop the channel kept last. That is why the looping sound has to come after the
            // one-shot.
            shot->flags |= SHOT_LOOPSOUND;
            channel = OXSND_Play(1, -n, true, false);
        }
        shot->sound = channel;
        if (n == kSoundPanned || n == -kSoundPanned) {
            MTXREF_T ref{};
            // The source is tied to the shot's mesh matrix, so this sound moves with the shot,
            // while others get at most their starting position.
            MTXREF_SetMatrix(&ref, &shot->mesh.world);
            Sound_PlayAt(channel, &at, true, false);
            OXSND_Set3DSource(channel, &ref, nullptr, false, true);
        }
    }
}

} // namespace

ShotRecord* EnemyShot_Spawn(s32 kind, EnemyRecord* owner, const ShotParamRecord* type, const ShotRequest* request)
{
    if (kind != 1 && kind != 2) {
        return nullptr;
    }
    // The index is range checked before the table is read, and all refusals come before a slot is
    // touched.
    if (type->mesh < 0 || type->mesh >= SHOT_MESH_COUNT || !ShotMeshTable[type->mesh]) {
        ScriptLog_Warning("EnemyShot_Spawn: shot mesh %d is not loaded; no shot", type->mesh);
        return nullptr;
    }
    ShotRecord* shot = nullptr;
    for (ShotRecord& slot : EnemyShotPool) {
        // Kind 0 alone is not enough: a slot killed this frame still carries SHOT_RELEASED and is
        // left alone until that is cleared.
        if (!(slot.flags & SHOT_RELEASED) && slot.kind == 0) {
            shot = &slot;
            break;
        }
    }
    if (!shot) {
        return nullptr;
    }
    *shot = ShotRecord{};
    shot->owner = owner;
    shot->index = static_cast<s32>(shot - EnemyShotPool);
    shot->kind = kind;
    // A private copy, so each shot has its own placement and matrix while the table's mesh stays
    // as loaded.
    shot->mesh = *ShotMeshTable[type->mesh];
    shot->position = request->position;
    shot->rotation = request->rotation;
    shot->scale = type->scale;
    shot->offset = request->offset;
    shot->yawOffset = request->yawOffset;
    shot->followMatrix = request->followMatrix;
    shot->life = type->life;
    shot->speed = type->speed + request->speedAdd;
    shot->accel = type->accel;
    // The request's extra speed raises the limit too, or a fast shot would be cut back: speed 0.5,
    // limit 0.8 and 0.2 extra give 0.7 and 1.0. The minimum keeps the type's value.
    shot->maxSpeed = type->maxSpeed + request->speedAdd;
    shot->minSpeed = type->minSpeed;
    shot->drift = request->driftAdd + type->drift;
    shot->driftDecay = type->driftDecay;
    BindHitShapes(shot, type);
    shot->param = type;

    // The flight frame starts as the unscaled placement, the mesh matrix as
    // the scaled one.
    shot->mesh.pos = shot->position;
    shot->mesh.angle = shot->rotation;
    shot->mesh.scale = D3DXVECTOR3(1, 1, 1);
    KIV_UpdateMeshMtx(&shot->mesh);
    // Taken while the scale is still 1, so the direction of travel in row 2 is not stretched by
    // the type's scale.
    shot->flightMatrix = shot->mesh.world;
    shot->mesh.scale = shot->scale;
    KIV_UpdateMeshMtx(&shot->mesh);

    StartSounds(shot, type);
    EnemyShot_SpawnEffects(shot);
    return shot;
}

// A one-shot sound plays on to its end.
void EnemyShot_Kill(ShotRecord* shot)
{
    // Must come before the flags are overwritten below, because it reads SHOT_LOOPSOUND to decide
    // whether to stop the channel.
    EnemyShot_ReleaseSound(shot);
    for (HitShape& hit : shot->hits) {
        hit.flags &= ~HITSHAPE_DEFINED;
    }
    EnemyShot_StopEffects(shot);
    shot->kind = 0;
    // Replaces the other flags and holds the slot back from EnemyShot_Spawn. Position and param
    // are left in place, and EnemyShot_DestroyByPlayer reads them after the kill.
    shot->flags = SHOT_RELEASED;
}

// Meshes still loaded must go through EnemyShot_ReleaseMeshes first, since this drops the table's
// pointers to them.
void EnemyShot_ResetPool()
{
    for (tagKIVMESH*& mesh : ShotMeshTable) {
        mesh = nullptr;
    }
    for (ShotRecord& shot : EnemyShotPool) {
        shot = ShotRecord{};
    }
}

void EnemyShot_LoadMeshes()
{
    for (s32 n = 0; n < SHOT_MESH_COUNT; ++n) {
        const std::string name = FormatString("ESHOT%02d.X", n);
        if (!Orb::IO::FileManager::IsExist(Orb::Path(FormatString("DATA/IMAGE/3DMESH/%s", name.c_str())))) {
            // A gap ends the loading: with files 00, 01 and 03 present, 03 is not loaded and its
            // entry stays as it was.
            return;
        }
        ShotMeshTable[n] = KIV_LoadMesh("DATA/IMAGE/3DMESH/", name.c_str());
    }
}

void EnemyShot_ReleaseMeshes()
{
    for (tagKIVMESH*& mesh : ShotMeshTable) {
        KIV_ReleaseMesh(mesh);
        mesh = nullptr;
    }
    // Records hold copies of the released meshes, so they are cleared as well and nothing is left
    // to draw from them.
    for (ShotRecord& shot : EnemyShotPool) {
        shot = ShotRecord{};
    }
}

s32 EnemyShot_IsOnScreen(const ShotRecord* shot, bool margin)
{
    POINT p;
    KIV_WorldToScreen(0, &p, &shot->position);
    // As unsigned, a negative coordinate becomes huge and fails the single upper test. With the
    // margin, x = -20 becomes 12 and passes, while x = -40 wraps and fails. Both edges count as on
    // screen.
    const u32 x = static_cast<u32>(p.x) + (margin ? 32u : 0u);
    const u32 y = static_cast<u32>(p.y) + (margin ? 32u : 0u);
    return (x <= (margin ? 704u : 640u) && y <= (margin ? 544u : 480u)) ? 1 : 0;
}

void EnemyShot_DestroyByPlayer(ShotRecord* shot, const PlayerShotRecord* playerShot)
{
    // Without a player shot this is false, so just the type's own destructible flag can allow the
    // kill.
    const bool charge = playerShot && (playerShot->flags & PSHOT_CHARGE);
    if (shot->kind == 2 || (!(shot->param->flags & SHOTF_DESTRUCTIBLE) && !charge)) {
        return;
    }
    const u32 kind = Score_WeaponKind(playerShot) | SCORE_KIND_KILL;
    // A charge shot earns 100 without the item bit, other hits 10 with it.
    if (charge) {
        Score_Add(kind, 100);
    } else {
        Score_Add(kind | SCORE_KIND_ITEM, 10);
    }
    EnemyShot_Kill(shot);
    // The debris is given the record's own position, which the kill keeps.
    const D3DXVECTOR3 anyAngle(-999.9f, -999.9f, -999.9f);
    // Bursting is tested first, so a charge kill of a bursting type shows the burst and not the
    // charge effect. A plain kill of another type has neither.
    if (shot->param->flags & SHOTF_BURST) {
        _OXSNDCH_T* channel = OXSND_Play(1, kSoundBurst, false, false);
        const D3DXVECTOR3 at = shot->position;
        Sound_PlayAt(channel, &at, true, false);
        Effect3D_SpawnAtAngles(2, 2, 2, &shot->position, &anyAngle);
        if (GameConfig.quality == 2) {
            Effect3D_SpawnAtAngles(2, 28, 11, &shot->position, &anyAngle);
        }
    } else if (charge && GameConfig.quality == 2) {
        Effect3D_SpawnAtAngles(4, 46, 6, &shot->position, &anyAngle);
    }
}

// The result points into the shot's own record, so its contents change as the shot moves and are
// cleared when the slot is reused.
void EnemyShot_GetFrameMatrix(const D3DXMATRIX** out, ShotRecord* shot, s32 frame)
{
    if (frame == 0) {
        *out = &shot->mesh.world;
    } else if (frame == 1) {
        *out = &shot->flightMatrix;
    } else {
        ScriptLog_Warning("EnemyShot_GetFrameMatrix: 未知のタイプ (%d)", frame);
    }
}

void EnemyShot_ReleaseSound(ShotRecord* shot)
{
    if (!shot->sound) {
        return;
    }
    // Detached before the pointer is dropped, as a one-shot sound outlives the shot and must not
    // follow a slot that a new shot may take.
    OXSND_Set3DSource(shot->sound, nullptr, nullptr, false, false);
    if (shot->flags & SHOT_LOOPSOUND) {
        OXSND_Stop(shot->sound, 8);
    }
    // Cleared so that a second call returns at once and cannot touch a channel now used by another
    // sound.
    shot->sound = nullptr;
}
