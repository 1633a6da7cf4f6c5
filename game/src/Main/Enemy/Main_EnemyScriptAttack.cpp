// Enemy shot, sound and stage commands: enemy shots fired into the shot
// pool from the enemy or one of its bones, sounds placed at the enemy, and
// the targets of the stage's scroll and darkness. Every random draw of these
// commands comes from the gameplay stream, in the order written here.
#include "Main/Enemy/Main_EnemyScriptCmd.h"

#include "KIV/KIV_Math.h"
#include "Main/Main_EnemySet.h"
#include "Effect/Effect3D.h"
#include "Main/Enemy/Main_EnemyAction.h"
#include "Main/Enemy/Main_EnemyExplosion.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Enemy/Main_EnemyShotEffect.h"
#include "SaveData.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Player/PlayerShot.h"
#include "Main/Main_Stage.h"
#include "Sound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

namespace {

const ScriptArgRecord& A = ScriptArgs;

constexpr s32 kSoundLockOn = 11; // "Shot2"

f32 Random(f32 low, f32 high)
{
    return KIV_RandFloat(1, low, high);
}

// The view from the side aims about x, the other views about y.
void AddAim(D3DXVECTOR3* rotation, f32 degrees)
{
    if (ViewMode == 1) {
        rotation->x += degrees * ENEMY_DEG_TO_RAD;
    } else {
        rotation->y += degrees * ENEMY_DEG_TO_RAD;
    }
}

// The stage's shot type i0, or null with the thread stopped. Before the
// stage's enemy set has started, the running stage's own table.
const ShotParamRecord* ShotType(ScriptThread* t, const char* command)
{
    const s32 row = A.i[0];
    if (row < 0 || row >= SHOT_TYPE_COUNT) {
        EnemyScript_Refuse(t, command, "shot type", row);
        return nullptr;
    }
    const ShotParamRecord* table = EnemySetController.shotTable;
    if (!table) {
        table = ShotParamTables[StageNo < SHOT_STAGES ? StageNo : 0];
    }
    return &table[row];
}

void Fire(EnemyRecord* e, const ShotParamRecord* type, const ShotRequest& request)
{
    EnemyShot_Spawn(type->kind, e, type, &request);
}

// From the enemy frame: a zero offset fires from the enemy's position,
// any other lies in the frame without its scale.
EnemyCmdResult FromEnemy(EnemyRecord* e, ScriptThread* t, const char* command, s32 offsetSlot, f32 aim,
                         f32 speedAdd)
{
    const ShotParamRecord* type = ShotType(t, command);
    if (!type) {
        return ECMD_YIELD;
    }
    ShotRequest request{};
    const D3DXVECTOR3 offset(A.f[offsetSlot], A.f[offsetSlot + 1], A.f[offsetSlot + 2]);
    request.position = e->position;
    if (std::fabs(offset.x) + std::fabs(offset.y) + std::fabs(offset.z) > FLT_MIN && e->worldMatrix) {
        D3DXMATRIX frame;
        EnemyScript_Normalise(&frame, e->worldMatrix);
        KIV_Vec3Transform(&request.position, &frame, &offset);
        request.offset = offset;
    }
    request.rotation = e->rotation;
    AddAim(&request.rotation, aim);
    request.speedAdd = speedAdd;
    Fire(e, type, request);
    return ECMD_NEXT;
}

EnemyCmdResult Shot(EnemyRecord* e, ScriptThread* t, s32)
{
    return FromEnemy(e, t, "shot", 1, A.f[0], 0.0f);
}

EnemyCmdResult ShotRotRand(EnemyRecord* e, ScriptThread* t, s32)
{
    if (!ShotType(t, "shot_rotrand")) {
        return ECMD_YIELD;
    }
    const f32 aim = Random(A.f[0], A.f[1]);
    return FromEnemy(e, t, "shot_rotrand", 2, aim, 0.0f);
}

// The angle is drawn before the speed.
EnemyCmdResult ShotSpdRotRand(EnemyRecord* e, ScriptThread* t, s32)
{
    if (!ShotType(t, "shot_spdrotrand")) {
        return ECMD_YIELD;
    }
    const f32 aim = Random(A.f[2], A.f[3]);
    const f32 speed = Random(A.f[0], A.f[1]);
    return FromEnemy(e, t, "shot_spdrotrand", 4, aim, speed);
}

// From bone i1 (the enemy frame for an enemy without bones), always through
// the normalised frame; a beam keeps following the frame itself.
bool FromBone(EnemyRecord* e, ScriptThread* t, const char* command, s32 offsetSlot, ShotRequest* request)
{
    const D3DXMATRIX* frame = EnemyScript_Frame(e, A.i[1], command);
    if (!frame) {
        EnemyScript_Refuse(t, command, "bone", A.i[1]);
        return false;
    }
    *request = ShotRequest{};
    request->followMatrix = frame;
    const D3DXVECTOR3 offset(A.f[offsetSlot], A.f[offsetSlot + 1], A.f[offsetSlot + 2]);
    D3DXMATRIX normalised;
    EnemyScript_Normalise(&normalised, frame);
    KIV_Vec3Transform(&request->position, &normalised, &offset);
    request->offset = offset;
    request->rotation = e->rotation;
    return true;
}

EnemyCmdResult ShotMtx(EnemyRecord* e, ScriptThread* t, s32)
{
    const ShotParamRecord* type = ShotType(t, "shot_mtx");
    ShotRequest request;
    if (!type || !FromBone(e, t, "shot_mtx", 1, &request)) {
        return ECMD_YIELD;
    }
    AddAim(&request.rotation, A.f[0]);
    Fire(e, type, request);
    return ECMD_NEXT;
}

// Three draws: the beam's yaw (kept in degrees), then a turn about x, then
// one about y, whatever the view.
EnemyCmdResult ShotMtxRotCircle(EnemyRecord* e, ScriptThread* t, s32)
{
    const ShotParamRecord* type = ShotType(t, "shot_mtxrotcircle");
    ShotRequest request;
    if (!type || !FromBone(e, t, "shot_mtxrotcircle", 2, &request)) {
        return ECMD_YIELD;
    }
    request.yawOffset = Random(A.f[0], A.f[1]);
    request.rotation.x += Random(A.f[0], A.f[1]) * ENEMY_DEG_TO_RAD;
    request.rotation.y += Random(A.f[0], A.f[1]) * ENEMY_DEG_TO_RAD;
    Fire(e, type, request);
    return ECMD_NEXT;
}

EnemyCmdResult ShotMtxRand00(EnemyRecord* e, ScriptThread* t, s32)
{
    const ShotParamRecord* type = ShotType(t, "shot_mtxrand00");
    ShotRequest request;
    if (!type || !FromBone(e, t, "shot_mtxrand00", 5, &request)) {
        return ECMD_YIELD;
    }
    AddAim(&request.rotation, A.f[0]);
    request.speedAdd = Random(A.f[1], A.f[2]);
    request.driftAdd = Random(A.f[3], A.f[4]);
    Fire(e, type, request);
    return ECMD_NEXT;
}

// A gatling round of the player's kind from offset f2..f4 in the enemy
// frame without its scale; it strikes other enemies as the player's do.
EnemyCmdResult ShotGatling(EnemyRecord* e, ScriptThread* t, s32)
{
    if (!e->worldMatrix) {
        return EnemyScript_Refuse(t, "shot_gatling", "frame of type", e->type);
    }
    D3DXMATRIX frame;
    EnemyScript_Normalise(&frame, e->worldMatrix);
    const D3DXVECTOR3 offset(A.f[2], A.f[3], A.f[4]);
    PlayerShotParams params{};
    params.flags = PSHOT_GATLING;
    params.meshSlot = 1;
    KIV_Vec3Transform(&params.position, &frame, &offset);
    params.angles = e->rotation;
    params.speed = Random(A.f[0], A.f[1]);
    params.damage = A.i[0];
    params.phaseStep = 0.0f;
    PlayerShot_Create(2, &params);
    return ECMD_NEXT;
}

bool Lockable(const EnemyRecord& other, const EnemyRecord* shooter)
{
    return other.type != 0 && !(other.flags & (ENEMY_NOLOCK | ENEMY_NOLOCK2)) && &other != shooter;
}

// The target of shot_lockon, or null: -2 a random lockable enemy among the
// first slots as many as last frame's counted enemies (64 draws at most),
// -1 the first lockable enemy, 0 to 63 that slot whatever its flags.
EnemyRecord* LockOnTarget(EnemyRecord* e, s32 choice)
{
    EnemyRecord* target = nullptr;
    if (choice == -2) {
        const s32 n = static_cast<s32>(std::min<u32>(CountedEnemiesPrev, ENEMY_POOL_SIZE));
        for (s32 draw = 0; draw < 64 && n > 0 && !target; ++draw) {
            EnemyRecord& other = EnemyPool[KIV_RandInt(1, 0, n)];
            if (Lockable(other, e)) {
                target = &other;
            }
        }
    } else if (choice == -1) {
        for (EnemyRecord& other : EnemyPool) {
            if (Lockable(other, e)) {
                target = &other;
                break;
            }
        }
    } else if (choice >= 0 && EnemyPool[choice].type != 0) {
        target = &EnemyPool[choice];
    }
    return target == e ? nullptr : target;
}

// i1 lock-on lasers of the player's kind at another enemy, each on a curve
// drawn at random in the shooter's frame.
EnemyCmdResult ShotLockOn(EnemyRecord* e, ScriptThread* t, s32)
{
    const s32 choice = A.i[0];
    const s32 count = A.i[1];
    if (choice < -2 || choice >= ENEMY_POOL_SIZE) {
        return EnemyScript_Refuse(t, "shot_lockon", "target", choice);
    }
    if (count > static_cast<s32>(PLAYER_SHOT_POOL_SIZE)) {
        return EnemyScript_Refuse(t, "shot_lockon", "count", count);
    }
    if (!e->worldMatrix) {
        return EnemyScript_Refuse(t, "shot_lockon", "frame of type", e->type);
    }
    EnemyRecord* target = LockOnTarget(e, choice);
    if (!target || count <= 0) {
        return ECMD_NEXT;
    }
    ScriptRun_Charge(static_cast<s64>(count) * SCRIPT_LASER_WORK);
    const D3DXMATRIX& frame = *e->worldMatrix;
    for (s32 n = 0; n < count; ++n) {
        PlayerShotHomingParams params{};
        params.flags = A.i[2] != 0 ? 0x6C08 : 0x6408;
        params.meshSlot = 1;
        params.target = target;
        params.targetPoint = target->lockMatrix ? &target->lockPoint : &target->position;
        params.p0 = D3DXVECTOR3(frame._41, frame._42, frame._43);
        params.p3 = *params.targetPoint;
        D3DXVECTOR3 v;
        v.z = Random(-8.0f, -1.0f);
        v.y = Random(-5.0f, 5.0f);
        v.x = Random(-8.0f, 8.0f);
        KIV_Vec3Transform(&params.p1, &frame, &v);
        if (params.p3.x < params.p0.x) {
            v = D3DXVECTOR3(v.x * 0.2f, v.y * 0.2f, v.z - 6.0f);
        } else {
            v = D3DXVECTOR3(v.x * 1.5f, v.y * 1.5f, v.z + 6.0f);
        }
        KIV_Vec3Transform(&params.p2, &frame, &v);
        params.speed = Random(A.f[0], A.f[1]);
        params.damage = 20;
        params.homingTrailLength = 48;
        PlayerShot_Create(4, &params);
        // The sound layer refuses a repeat within two frames: one is heard.
        _OXSNDCH_T* channel = OXSND_Play(1, kSoundLockOn, false, false);
        const D3DXVECTOR3 at = e->position;
        Sound_PlayAt(channel, &at, true, false);
    }
    return ECMD_NEXT;
}

// Each shot ends at its next update, or starts its fade-out.
EnemyCmdResult ShotEndAll2(EnemyRecord*, ScriptThread*, s32)
{
    for (ShotRecord& shot : EnemyShotPool) {
        if (shot.kind != 0) {
            shot.flags |= SHOT_ENDREQ;
        }
    }
    return ECMD_NEXT;
}

// Shot-like enemies go without score; a shot-like enemy that runs this
// removes itself and its run ends as after exit.
EnemyCmdResult ShotEndAll(EnemyRecord* e, ScriptThread* t, s32 index)
{
    ShotEndAll2(e, t, index);
    for (EnemyRecord& other : EnemyPool) {
        if (other.type != 0 && other.typeRecord && (other.typeRecord->flags & ENEMYTYPE_SHOTLIKE)) {
            Enemy_Kill(&other);
        }
    }
    return (e->flags & ENEMY_FREEING) ? ECMD_YIELD : ECMD_NEXT;
}

// ---- eft ------------------------------------------------------------------

template <s32 Kind>
EnemyCmdResult EftBomb(EnemyRecord* e, ScriptThread*, s32)
{
    Enemy_Explosion(e, Kind, 0);
    return ECMD_NEXT;
}

// i0 frames of glow before a large explosion.
EnemyCmdResult EftBombReadyL(EnemyRecord* e, ScriptThread*, s32)
{
    Enemy_Explosion(e, 3, A.i[0]);
    return ECMD_NEXT;
}

// Variant i0: 0 or 1.
// Variants 0 and 1: explosion kinds 4 and 5.
EnemyCmdResult EftBombBoss(EnemyRecord* e, ScriptThread* t, s32)
{
    if (A.i[0] < 0 || A.i[0] > 1) {
        return EnemyScript_Refuse(t, "eft_bomb_boss", "variant", A.i[0]);
    }
    Enemy_Explosion(e, 4 + A.i[0], 0);
    return ECMD_NEXT;
}

// The pattern reads its further arguments from the same command.
EnemyCmdResult EftReq(EnemyRecord* e, ScriptThread*, s32)
{
    Enemy_Action(e, A.i[0]);
    return ECMD_NEXT;
}

// Both game cameras and the pad: amplitudes f0, f1, delay i0, hold i1,
// fade i2.
EnemyCmdResult EftShake(EnemyRecord*, ScriptThread*, s32)
{
    GameCamera_Shake(&ChrCamera, A.f[0], A.f[1], A.i[0], A.i[1], A.i[2]);
    GameCamera_Shake(&StgCamera, A.f[0], A.f[1], A.i[0], A.i[1], A.i[2]);
    return ECMD_NEXT;
}

EnemyCmdResult EftLaserCharge(EnemyRecord* e, ScriptThread*, s32)
{
    Enemy_Action(e, ENEMY_ACTION_LASERCHARGE);
    return ECMD_NEXT;
}

EnemyCmdResult EftBlur(EnemyRecord* e, ScriptThread*, s32)
{
    Enemy_Action(e, ENEMY_ACTION_BLUR);
    return ECMD_NEXT;
}

EnemyCmdResult EftShadowReset(EnemyRecord* e, ScriptThread*, s32)
{
    Enemy_ClearShadows(e, A.i[0]);
    return ECMD_NEXT;
}

// Bone i0, i1 rim segments, offset f0..f2, radius f3.
EnemyCmdResult EftShadowSetPrim(EnemyRecord* e, ScriptThread*, s32)
{
    const D3DXVECTOR3 offset(A.f[0], A.f[1], A.f[2]);
    Enemy_AddShadow(e, A.i[0], &offset, A.f[3], static_cast<u32>(A.i[1]));
    return ECMD_NEXT;
}

// A puff of smoke at offset f0..f2 in the enemy frame (with its scale), not
// at the lowest graphics quality.
EnemyCmdResult EftSmoke(EnemyRecord* e, ScriptThread*, s32)
{
    if (GameConfig.quality == 0 || !e->worldMatrix) {
        return ECMD_NEXT;
    }
    const D3DXVECTOR3 offset(A.f[0], A.f[1], A.f[2]);
    D3DXVECTOR3 point;
    KIV_Vec3Transform(&point, e->worldMatrix, &offset);
    const D3DXVECTOR3 angles(-999.9f, -999.9f, -999.9f);
    Effect3D_SpawnAtAngles(1, 36, 11, EnemyShot_FixedPoint(point), &angles);
    return ECMD_NEXT;
}

EnemyCmdResult EftEnd(EnemyRecord* e, ScriptThread*, s32)
{
    Enemy_ReleaseEffects(e);
    return ECMD_NEXT;
}

// ---- sound ----------------------------------------------------------------

template <s32 Sound>
EnemyCmdResult PlaySound(EnemyRecord* e, ScriptThread*, s32)
{
    _OXSNDCH_T* channel = OXSND_Play(1, Sound, false, false);
    OXSND_SetVolume(channel, A.f[0], 0);
    const D3DXVECTOR3 at = e->position;
    Sound_PlayAt(channel, &at, true, false);
    return ECMD_NEXT;
}

EnemyCmdResult SoundSwing(EnemyRecord*, ScriptThread*, s32)
{
    return ECMD_NEXT;
}

// ---- stage ----------------------------------------------------------------

EnemyCmdResult StageScrollPosSet(EnemyRecord*, ScriptThread*, s32)
{
    StageState.scrollSpeedTarget = D3DXVECTOR3(A.f[0], A.f[1], A.f[2]);
    return ECMD_NEXT;
}

EnemyCmdResult StageScrollRotSet(EnemyRecord*, ScriptThread*, s32)
{
    StageState.scrollRotSpeedTarget =
        D3DXVECTOR3(A.f[0] * ENEMY_DEG_TO_RAD, A.f[1] * ENEMY_DEG_TO_RAD, A.f[2] * ENEMY_DEG_TO_RAD);
    return ECMD_NEXT;
}

EnemyCmdResult StageBrightSet(EnemyRecord*, ScriptThread*, s32)
{
    StageState.darknessTarget = A.f[0];
    return ECMD_NEXT;
}

const EnemyCmdEntry kShot[] = {
    {"shot", Shot},
    {"shot_rotrand", ShotRotRand},
    {"shot_spdrotrand", ShotSpdRotRand},
    {"shot_mtx", ShotMtx},
    {"shot_mtxrotcircle", ShotMtxRotCircle},
    {"shot_mtxrand00", ShotMtxRand00},
    {"shot_gatling", ShotGatling},
    {"shot_lockon", ShotLockOn},
    {"shot_endall", ShotEndAll},
    {"shot_endall2", ShotEndAll2},
};

const EnemyCmdEntry kEffect[] = {
    {"eft_bomb_s", EftBomb<0>},
    {"eft_bomb_m", EftBomb<1>},
    {"eft_bomb_l", EftBomb<2>},
    {"eft_bombready_l", EftBombReadyL},
    {"eft_bomb_boss", EftBombBoss},
    {"eft_shadowreset", EftShadowReset},
    {"eft_shadowsetprim", EftShadowSetPrim},
    {"eft_smoke", EftSmoke},
    {"eft_shake", EftShake},
    {"eft_lasercharge", EftLaserCharge},
    {"eft_blur", EftBlur},
    {"eft_req", EftReq},
    {"eft_end", EftEnd},
};

const EnemyCmdEntry kSound[] = {
    {"sound_charge", PlaySound<21>},
    {"sound_missile", PlaySound<12>},
    {"sound_beam", PlaySound<13>},
    {"sound_beams", PlaySound<16>},
    {"sound_beamex", PlaySound<14>},
    {"sound_gatlingc", PlaySound<17>},
    {"sound_winderc", PlaySound<18>},
    {"sound_lockonc", PlaySound<19>},
    {"sound_swing", SoundSwing},
    {"sound_boost", PlaySound<32>},
    {"sound_through", PlaySound<33>},
    {"sound_stg4_quake", PlaySound<38>},
};

const EnemyCmdEntry kStage[] = {
    {"stage_scrollposset", StageScrollPosSet},
    {"stage_scrollrotset", StageScrollRotSet},
    {"stage_brightset", StageBrightSet},
};

} // namespace

const EnemyCmdTable EnemyCmdShot = {kShot, static_cast<s32>(std::size(kShot))};
const EnemyCmdTable EnemyCmdEffect = {kEffect, static_cast<s32>(std::size(kEffect))};
const EnemyCmdTable EnemyCmdSound = {kSound, static_cast<s32>(std::size(kSound))};
const EnemyCmdTable EnemyCmdStage = {kStage, static_cast<s32>(std::size(kStage))};
