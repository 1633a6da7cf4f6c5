// Demo commands that move the fighter and the two game cameras.
#include "Debug/OrbLogger.h"
#include "Effect/PrgEffectTrail.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_Vector.h"
#include "Main/Demo/Main_DemoScriptCmd.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main_Camera.h"
#include "Main/Main_ScriptLog.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/Player_Trail.h"
#include "Sound.h"
#include "SoundDS/OrbDSound.h"

#include <algorithm>
#include <iterator>

namespace {

const ScriptArgRecord& A = ScriptArgs;
PlayerRecord& P = PlayerState;
constexpr f32 kDegToRad = 0.01745329f;
// The defined bit says that the shape has been set up, the enabled bit that it is switched on. The
// hit commands change only the second.
constexpr u32 kHitDefined = 0x1;
constexpr u32 kHitEnabled = 0x2;
constexpr u32 kVolleyFlags = 0x4C08;
constexpr s32 kLockOnLaser = 4;
constexpr s32 kShot2Sound = 11;

// Takes three neighbouring float operands, so F3(0) reads f[0] to f[2] and F3(3) reads f[3] to
// f[5]. The caller must keep first + 2 inside the operand array.
D3DXVECTOR3 F3(s32 first)
{
    return D3DXVECTOR3(A.f[first], A.f[first + 1], A.f[first + 2]);
}

// Player angles are kept in radians while scripts give degrees: 180 becomes about 3.1416.
D3DXVECTOR3 Radians(const D3DXVECTOR3& degrees)
{
    return D3DXVECTOR3(degrees.x * kDegToRad, degrees.y * kDegToRad, degrees.z * kDegToRad);
}

// Shared by the on/off pairs below. The display and auto-bank bits mean "off" when set, so their
// "on" commands pass false, while the shadow bit is set by its "on" command.
DemoCmdResult Flag(u32 bit, bool on)
{
    P.flags = on ? (P.flags | bit) : (P.flags & ~bit);
    return DCMD_NEXT;
}

DemoCmdResult DispOn(DemoStateRecord*, ScriptThread*, s32) { return Flag(PLAYER_FLAG_NODISP, false); }
DemoCmdResult DispOff(DemoStateRecord*, ScriptThread*, s32) { return Flag(PLAYER_FLAG_NODISP, true); }
DemoCmdResult AutoRotOn(DemoStateRecord*, ScriptThread*, s32) { return Flag(PLAYER_FLAG_NOAUTOBANK, false); }
DemoCmdResult AutoRotOff(DemoStateRecord*, ScriptThread*, s32) { return Flag(PLAYER_FLAG_NOAUTOBANK, true); }
DemoCmdResult ShadowOn(DemoStateRecord*, ScriptThread*, s32) { return Flag(PLAYER_FLAG_SHADOWS, true); }
DemoCmdResult ShadowOff(DemoStateRecord*, ScriptThread*, s32) { return Flag(PLAYER_FLAG_SHADOWS, false); }

DemoCmdResult HitOn(DemoStateRecord*, ScriptThread*, s32)
{
    // A shape that was never defined is left alone, so a script cannot switch on a hit test
    // against unset data.
    if (P.hitShape.flags & kHitDefined) {
        P.hitShape.flags |= kHitEnabled;
    }
    return DCMD_NEXT;
}

DemoCmdResult HitOff(DemoStateRecord*, ScriptThread*, s32)
{
    if (P.hitShape.flags & kHitDefined) {
        P.hitShape.flags &= ~kHitEnabled;
    }
    return DCMD_NEXT;
}

// Writes the position alone. The move mode is kept, so a move in progress is not cancelled;
// plr_move_stop does that.
DemoCmdResult PosSet(DemoStateRecord*, ScriptThread*, s32)
{
    P.position = F3(0);
    return DCMD_NEXT;
}

DemoCmdResult RotSet(DemoStateRecord*, ScriptThread*, s32)
{
    P.rotation = Radians(F3(0));
    return DCMD_NEXT;
}

DemoCmdResult TwistSet(DemoStateRecord*, ScriptThread*, s32)
{
    P.twist = A.f[0] * kDegToRad;
    return DCMD_NEXT;
}

DemoCmdResult ChrStd(DemoStateRecord*, ScriptThread*, s32)
{
    Player_SetFighterTextures(0);
    return DCMD_NEXT;
}

DemoCmdResult ChrOd(DemoStateRecord*, ScriptThread*, s32)
{
    Player_SetFighterTextures(1);
    return DCMD_NEXT;
}

DemoCmdResult WasteTex(DemoStateRecord*, ScriptThread*, s32)
{
    Player_SetLastTextures();
    return DCMD_NEXT;
}

// Mode and vector are always replaced together, so a vector given for one frame of reference is
// never read under another. Path and ease fields keep their old values.
DemoCmdResult Move(s32 mode, const D3DXVECTOR3& vector)
{
    P.moveMode = mode;
    P.moveVector = vector;
    return DCMD_NEXT;
}

DemoCmdResult MoveStop(DemoStateRecord*, ScriptThread*, s32) { return Move(PLAYER_MOVE_NONE, D3DXVECTOR3(0, 0, 0)); }
DemoCmdResult MoveWorld(DemoStateRecord*, ScriptThread*, s32) { return Move(PLAYER_MOVE_WORLD, F3(0)); }
DemoCmdResult MoveCam(DemoStateRecord*, ScriptThread*, s32) { return Move(PLAYER_MOVE_CAMERA, F3(0)); }
DemoCmdResult MoveRot(DemoStateRecord*, ScriptThread*, s32) { return Move(PLAYER_MOVE_MODEL, F3(0)); }

DemoCmdResult MoveTarget(DemoStateRecord*, ScriptThread*, s32)
{
    // The first operand goes to pathParam, so the vector starts at f[1] here and not at f[0] as in
    // the other moves. plr_move_path sets pathParam back to 0.
    P.pathParam = A.f[0];
    return Move(PLAYER_MOVE_TARGET, F3(1));
}

// Eases from where the fighter stands now to the given point. Both ends are stored in pathPoint[0]
// and [1], so the first two points of a path entered earlier are overwritten.
DemoCmdResult MoveParabola(DemoStateRecord*, ScriptThread*, s32)
{
    const s32 frames = A.i[0];
    // The clamp bounds the ease by half the length: 40 frames with an ease of 30 gives 20.
    const s32 ease = DemoCmd_ClampEase(frames);
    P.moveMode = PLAYER_MOVE_EASED;
    P.moveFrame = 0;
    P.moveFrames = frames;
    P.moveEase = ease;
    P.pathPoint[0] = P.position;
    P.pathPoint[1] = F3(0);
    return DCMD_NEXT;
}

// Restarts path mode with the current position as point 0. The other points, the last index, the
// progress fields and the speed stay as they were, so the path must have been entered beforehand.
DemoCmdResult MovePathContinue(DemoStateRecord*, ScriptThread*, s32)
{
    P.pathPoint[0] = P.position;
    P.moveMode = PLAYER_MOVE_PATH;
    return DCMD_NEXT;
}

// A path is entered with one command per point. Each command makes its own index the last one, so
// the highest point must come last: points 0, 1 and 2 in that order leave moveFrames at 2. Each
// also sets the progress back to the start.
DemoCmdResult MovePath(DemoStateRecord*, ScriptThread* t, s32)
{
    const s32 point = A.i[0];
    // The index comes straight from the script, so it is checked before it is used to write into
    // pathPoint.
    if (point < 0 || point >= PLAYER_PATH_POINTS) {
        ScriptLog_Warning("plr_move_path: point %d outside 0..15 ignored (script slot %d)", point, t->slot);
        return DCMD_NEXT;
    }
    P.pathParam = 0.0f;
    P.moveFrames = point;
    P.pathPoint[point] = F3(0);
    P.moveFrame = 0;
    P.moveMode = PLAYER_MOVE_PATH;
    return DCMD_NEXT;
}

DemoCmdResult MovePathSpeed(DemoStateRecord*, ScriptThread*, s32)
{
    P.pathSpeed = A.f[0];
    return DCMD_NEXT;
}

DemoCmdResult RotStop(DemoStateRecord*, ScriptThread*, s32)
{
    // Facing along the movement and the rotation modes exclude each other. Each plr_rot command
    // that starts or stops a rotation therefore clears this flag first, and plr_rot_move clears
    // the mode.
    P.flags &= ~PLAYER_FLAG_FACEMOVE;
    P.rotMode = PLAYER_ROT_NONE;
    P.rotVector = D3DXVECTOR3(0, 0, 0);
    return DCMD_NEXT;
}

DemoCmdResult RotAdd(DemoStateRecord*, ScriptThread*, s32)
{
    P.flags &= ~PLAYER_FLAG_FACEMOVE;
    P.rotMode = PLAYER_ROT_ADD;
    P.rotFrames = A.i[0];
    P.rotVector = Radians(F3(0));
    return DCMD_NEXT;
}

// The first float is the rate, so the target angles are f[1] to f[3]. The frame count gets -1
// because this command takes no length from the script.
DemoCmdResult RotTarget(DemoStateRecord*, ScriptThread*, s32)
{
    P.flags &= ~PLAYER_FLAG_FACEMOVE;
    P.rotRate = A.f[0];
    P.rotMode = PLAYER_ROT_TARGET;
    P.rotFrames = -1;
    P.rotVector = Radians(F3(1));
    return DCMD_NEXT;
}

DemoCmdResult RotParabola(DemoStateRecord*, ScriptThread*, s32)
{
    P.flags &= ~PLAYER_FLAG_FACEMOVE;
    const s32 frames = A.i[0];
    const s32 ease = DemoCmd_ClampEase(frames);
    P.rotMode = PLAYER_ROT_EASED;
    P.rotFrame = 0;
    P.rotFrameCount = frames;
    P.rotEase = ease;
    // The start is copied now, so a later change to P.rotation does not shift the curve's
    // beginning.
    P.rotFrom = P.rotation;
    P.rotTo = Radians(F3(0));
    return DCMD_NEXT;
}

DemoCmdResult RotMove(DemoStateRecord* s, ScriptThread* t, s32 index)
{
    // An operand of 0 means "stop facing the movement", which is the same as plr_rot_stop and also
    // drops a rotation in progress.
    if (A.i[0] == 0) {
        return RotStop(s, t, index);
    }
    P.flags |= PLAYER_FLAG_FACEMOVE;
    P.rotMode = PLAYER_ROT_NONE;
    P.rotVector = D3DXVECTOR3(0, 0, 0);
    return DCMD_NEXT;
}

// Twist is a single angle with its own mode and fields, so these commands run alongside the
// rotation and do not touch PLAYER_FLAG_FACEMOVE.
DemoCmdResult TwistStop(DemoStateRecord*, ScriptThread*, s32)
{
    P.twistMode = PLAYER_TWIST_NONE;
    P.twistValue = 0.0f;
    return DCMD_NEXT;
}

DemoCmdResult TwistAdd(DemoStateRecord*, ScriptThread*, s32)
{
    P.twistMode = PLAYER_TWIST_SPIN;
    P.twistFrames = A.i[0];
    P.twistValue = A.f[0] * kDegToRad;
    return DCMD_NEXT;
}

DemoCmdResult TwistTarget(DemoStateRecord*, ScriptThread*, s32)
{
    P.twistMode = PLAYER_TWIST_TARGET;
    P.twistRate = A.f[0];
    P.twistValue = A.f[1] * kDegToRad;
    P.twistFrames = -1;
    return DCMD_NEXT;
}

DemoCmdResult TwistParabola(DemoStateRecord*, ScriptThread*, s32)
{
    const s32 frames = A.i[0];
    const s32 ease = DemoCmd_ClampEase(frames);
    // The curve runs from the present twist to the target in radians; the length and ease follow
    // the same clamp as the other eased commands.
    P.twistFrom = P.twist;
    P.twistTo = A.f[0] * kDegToRad;
    P.twistMode = PLAYER_TWIST_EASED;
    P.twistFrame = 0;
    P.twistFrameCount = frames;
    P.twistEase = ease;
    return DCMD_NEXT;
}

// A negative index picks the first live enemy in pool order that may be locked on to. An explicit
// index names its enemy directly, so ENEMY_NOLOCK is not looked at. A free entry, an index past
// the pool or no candidate gives null, and the caller then fires nothing.
EnemyRecord* VolleyTarget(s32 index, s32 slot)
{
    if (index < 0) {
        for (EnemyRecord& e : EnemyPool) {
            if (e.type != 0 && !(e.flags & ENEMY_NOLOCK)) {
                return &e;
            }
        }
        return nullptr;
    }
    if (index >= ENEMY_POOL_SIZE) {
        ScriptLog_Warning("plr_shot_lockon: enemy %d outside the pool (script slot %d)", index, slot);
        return nullptr;
    }
    return EnemyPool[index].type != 0 ? &EnemyPool[index] : nullptr;
}

// The fighter's own volley. Its laser rounds hit and score, so their paths and
// speeds come from the gameplay stream that a replay reproduces.
DemoCmdResult ShotLockOn(DemoStateRecord*, ScriptThread* t, s32)
{
    EnemyRecord* enemy = VolleyTarget(A.i[0], t->slot);
    if (!enemy) {
        return DCMD_NEXT;
    }
    // More lasers than the pool holds could never be created: the rest
    // would only loop.
    s32 count = A.i[1];
    if (count > static_cast<s32>(PLAYER_SHOT_POOL_SIZE)) {
        ScriptLog_Warning("plr_shot_lockon: %d lasers is more than the %u the pool holds; %u fired (script slot %d)",
                          count, PLAYER_SHOT_POOL_SIZE, PLAYER_SHOT_POOL_SIZE, t->slot);
        count = static_cast<s32>(PLAYER_SHOT_POOL_SIZE);
    }
    // Charged after the cap, so only lasers that can be fired are paid for. A negative count costs
    // 0, and the product is formed in 64 bits so that it cannot overflow.
    ScriptRun_Charge(static_cast<s64>(std::max(count, 0)) * SCRIPT_LASER_WORK);
    const f32 speedLo = A.f[0];
    const f32 speedHi = A.f[1];
    for (s32 k = 0; k < count; ++k) {
        // The lasers alternate between the two bits: 0, 2, 4 leave from bit 0 and 1, 3, 5 from bit
        // 1.
        BitState& bit = P.bit[k % 2];
        const D3DXMATRIX& m = bit.mesh.world;
        PlayerShotHomingParams block{};
        block.flags = kVolleyFlags;
        block.meshSlot = 1;
        block.owner = &bit;
        block.target = enemy;
        // This points into the enemy record and so follows the enemy as it moves, while p3 below
        // is a copy of where it was at launch.
        block.targetPoint = &enemy->position;
        // The fourth row of the world matrix is its translation, so the curve starts at the bit's
        // place in the world.
        block.p0 = D3DXVECTOR3(m._41, m._42, m._43);
        block.p3 = enemy->position;
        D3DXVECTOR3 v;
        // The order of these draws is part of the replay: z, y, x and then the speed, four per
        // laser. Swapping, adding or dropping one would change every later value of the gameplay
        // stream.
        v.z = KIV_RandFloat(1, -8.0f, -1.0f);
        v.y = KIV_RandFloat(1, -5.0f, 5.0f);
        v.x = KIV_RandFloat(1, -8.0f, 8.0f);
        KIV_Vec3Transform(&block.p1, &m, &v);
        // The second control point depends on which side the enemy is. For v = (4, 2, -3), an
        // enemy at a smaller x gives (0.8, 0.4, -9), otherwise the result is (6, 3, 3). Both are
        // in the bit's own space and are turned into world space next.
        const D3DXVECTOR3 far = enemy->position.x < block.p0.x
                                    ? D3DXVECTOR3(0.2f * v.x, 0.2f * v.y, v.z - 6.0f)
                                    : D3DXVECTOR3(1.5f * v.x, 1.5f * v.y, v.z + 6.0f);
        KIV_Vec3Transform(&block.p2, &m, &far);
        block.speed = KIV_RandFloat(1, speedLo, speedHi);
        block.damage = 20;
        block.homingTrailLength = 48;
        PlayerShot_Create(kLockOnLaser, &block);
        Sound_PlayAt(OXSND_Play(1, kShot2Sound, false, false), &bit.position, true, false);
    }
    return DCMD_NEXT;
}

DemoCmdResult BoostStart(DemoStateRecord*, ScriptThread*, s32)
{
    Player_StartTrails();
    return DCMD_NEXT;
}

DemoCmdResult BoostEnd(DemoStateRecord*, ScriptThread*, s32)
{
    Player_EndTrails();
    return DCMD_NEXT;
}

// The trails collapse onto their anchors, so a jump leaves no streak.
DemoCmdResult BoostPosClear(DemoStateRecord*, ScriptThread*, s32)
{
    for (s32 n = 0; n < 2; ++n) {
        auto* trail = static_cast<PrgTrailRecord*>(P.trail[n]);
        // The trail may not be running, or may have no matrix to hang on; without one there is no
        // anchor to compute.
        if (!trail || !trail->path.matrix) {
            continue;
        }
        PrgTrailPath& path = trail->path;
        D3DXVECTOR3 anchor;
        KIV_Vec3Transform(&anchor, path.matrix, &path.offset);
        // The working points are moved together with the history, since a single old one would
        // still draw a line across the jump.
        path.current = path.previous = path.second = anchor;
        // lastPoint is capped to the history's final index, so the loop stays inside points.
        const s32 last = std::min(trail->lastPoint, PRGTRAIL_HISTORY - 1);
        for (s32 i = 1; i <= last; ++i) {
            path.points[i] = anchor;
        }
    }
    return DCMD_NEXT;
}

DemoCmdResult BoostMovSet(DemoStateRecord*, ScriptThread*, s32)
{
    Player_SetTrailWidth(static_cast<u8>(A.i[0]), A.f[0]);
    return DCMD_NEXT;
}

// Sets the follow points to the fighter's position at this moment, so after a jump it belongs
// behind plr_posset. The bits' own positions are not written.
DemoCmdResult BitPosClear(DemoStateRecord*, ScriptThread*, s32)
{
    P.bit[0].followPoint = P.position;
    P.bit[1].followPoint = P.position;
    return DCMD_NEXT;
}

// ---- cameras ----------------------------------------------------------------

enum CameraSet { CAM_BOTH, CAM_CHR, CAM_STG };

// Runs f on the character camera, the stage camera or both. Each test excludes only the opposite
// single choice, so CAM_BOTH passes the two of them.
template <typename F>
DemoCmdResult ForCameras(CameraSet set, F&& f)
{
    if (set != CAM_STG) {
        f(&ChrCamera);
    }
    if (set != CAM_CHR) {
        f(&StgCamera);
    }
    return DCMD_NEXT;
}

// Operands are the length in i[0], the ease in i[1], the start in f[0] to f[2] and the end in f[3]
// to f[5]. They are copied to locals first, so with CAM_BOTH the two cameras get identical values.
template <CameraSet S>
DemoCmdResult PosStart(DemoStateRecord*, ScriptThread*, s32)
{
    const s32 frames = A.i[0];
    const s32 ease = DemoCmd_ClampEase(frames);
    const D3DXVECTOR3 from = F3(0), to = F3(3);
    return ForCameras(S, [&](GameCamera* c) { GameCamera_MoveEyeFromTo(c, &from, &to, frames, ease); });
}

// The "continue" commands give only an end point, so the floats begin with the destination and no
// start is passed to the camera.
template <CameraSet S>
DemoCmdResult PosContinue(DemoStateRecord*, ScriptThread*, s32)
{
    const s32 frames = A.i[0];
    const s32 ease = DemoCmd_ClampEase(frames);
    const D3DXVECTOR3 to = F3(0);
    return ForCameras(S, [&](GameCamera* c) { GameCamera_MoveEye(c, &to, frames, ease); });
}

template <CameraSet S>
DemoCmdResult TarStart(DemoStateRecord*, ScriptThread*, s32)
{
    const s32 frames = A.i[0];
    const s32 ease = DemoCmd_ClampEase(frames);
    const D3DXVECTOR3 from = F3(0), to = F3(3);
    return ForCameras(S, [&](GameCamera* c) { GameCamera_MoveTargetFromTo(c, &from, &to, frames, ease); });
}

template <CameraSet S>
DemoCmdResult TarContinue(DemoStateRecord*, ScriptThread*, s32)
{
    const s32 frames = A.i[0];
    const s32 ease = DemoCmd_ClampEase(frames);
    const D3DXVECTOR3 to = F3(0);
    return ForCameras(S, [&](GameCamera* c) { GameCamera_MoveTarget(c, &to, frames, ease); });
}

// Roll needs one float per end, so the start is f[0] and the end f[1]. Unlike the fighter's
// angles, they are handed over as written in the script, without conversion to radians.
template <CameraSet S>
DemoCmdResult RollStart(DemoStateRecord*, ScriptThread*, s32)
{
    const s32 frames = A.i[0];
    const s32 ease = DemoCmd_ClampEase(frames);
    const f32 from = A.f[0], to = A.f[1];
    return ForCameras(S, [&](GameCamera* c) { GameCamera_MoveRollFromTo(c, from, to, frames, ease); });
}

template <CameraSet S>
DemoCmdResult RollContinue(DemoStateRecord*, ScriptThread*, s32)
{
    const s32 frames = A.i[0];
    const s32 ease = DemoCmd_ClampEase(frames);
    const f32 to = A.f[0];
    return ForCameras(S, [&](GameCamera* c) { GameCamera_MoveRoll(c, to, frames, ease); });
}

// Manual mode is switched on both cameras at once; there is no command to set it for one alone.
DemoCmdResult ViewManual(DemoStateRecord*, ScriptThread*, s32)
{
    return ForCameras(CAM_BOTH, [](GameCamera* c) { c->flags |= GAMECAMERA_MANUAL; });
}

DemoCmdResult ViewAuto(DemoStateRecord*, ScriptThread*, s32)
{
    return ForCameras(CAM_BOTH, [](GameCamera* c) { c->flags &= ~GAMECAMERA_MANUAL; });
}

DemoCmdResult ViewShake(DemoStateRecord*, ScriptThread*, s32)
{
    // Here i[1] is a plain shake operand and not an ease, so DemoCmd_ClampEase must not be applied
    // to it.
    return ForCameras(CAM_BOTH,
                      [](GameCamera* c) { GameCamera_Shake(c, A.f[0], A.f[1], A.i[0], A.i[1], A.i[2]); });
}

template <CameraSet S>
DemoCmdResult TarPlayerOn(DemoStateRecord*, ScriptThread*, s32)
{
    return ForCameras(S, [](GameCamera* c) {
        // A scripted target move is cancelled in the same step, so that it and the follow mode do
        // not both steer the target. Turning the follow mode off does not bring that move back.
        c->flags = (c->flags & ~GAMECAMERA_TARGET_MOVE) | GAMECAMERA_FOLLOW_PLAYER;
    });
}

template <CameraSet S>
DemoCmdResult TarPlayerOff(DemoStateRecord*, ScriptThread*, s32)
{
    return ForCameras(S, [](GameCamera* c) { c->flags &= ~GAMECAMERA_FOLLOW_PLAYER; });
}

// Words must keep the plr prefix, as the interpreter uses it to choose this group.
const DemoCommand kPlayer[] = {
    {"plr_dispon", DispOn},
    {"plr_dispoff", DispOff},
    {"plr_hiton", HitOn},
    {"plr_hitoff", HitOff},
    {"plr_autoroton", AutoRotOn},
    {"plr_autorotoff", AutoRotOff},
    {"plr_posset", PosSet},
    {"plr_rotset", RotSet},
    {"plr_twistset", TwistSet},
    {"plr_shadowon", ShadowOn},
    {"plr_shadowoff", ShadowOff},
    {"plr_chrmode_std", ChrStd},
    {"plr_chrmode_od", ChrOd},
    {"plr_wastetex", WasteTex},
    {"plr_move_stop", MoveStop},
    {"plr_move_world", MoveWorld},
    {"plr_move_cam", MoveCam},
    {"plr_move_rot", MoveRot},
    {"plr_move_target", MoveTarget},
    {"plr_move_parabola", MoveParabola},
    {"plr_move_pathcontinue", MovePathContinue},
    {"plr_move_path", MovePath},
    {"plr_move_pathspeed", MovePathSpeed},
    {"plr_rot_stop", RotStop},
    {"plr_rot_add", RotAdd},
    {"plr_rot_target", RotTarget},
    {"plr_rot_parabola", RotParabola},
    {"plr_rot_move", RotMove},
    {"plr_twist_stop", TwistStop},
    {"plr_twist_add", TwistAdd},
    {"plr_twist_target", TwistTarget},
    {"plr_twist_parabola", TwistParabola},
    {"plr_shot_lockon", ShotLockOn},
    {"plr_boost_start", BoostStart},
    {"plr_boost_end", BoostEnd},
    {"plr_boost_posclear", BoostPosClear},
    {"plr_boost_movset", BoostMovSet},
    {"plr_bit_posclear", BitPosClear},
};

// The three name families share the template functions: view_ drives both cameras, viewchr_ and
// viewstg_ one each. Following the player exists only per camera.
const DemoCommand kCamera[] = {
    {"view_manual", ViewManual},
    {"view_auto", ViewAuto},
    {"view_posstart", PosStart<CAM_BOTH>},
    {"view_poscontinue", PosContinue<CAM_BOTH>},
    {"view_tarstart", TarStart<CAM_BOTH>},
    {"view_tarcontinue", TarContinue<CAM_BOTH>},
    {"view_rotstart", RollStart<CAM_BOTH>},
    {"view_rotcontinue", RollContinue<CAM_BOTH>},
    {"view_shake", ViewShake},
    {"viewchr_posstart", PosStart<CAM_CHR>},
    {"viewchr_poscontinue", PosContinue<CAM_CHR>},
    {"viewchr_tarstart", TarStart<CAM_CHR>},
    {"viewchr_tarcontinue", TarContinue<CAM_CHR>},
    {"viewchr_rotstart", RollStart<CAM_CHR>},
    {"viewchr_rotcontinue", RollContinue<CAM_CHR>},
    {"viewchr_tarplayer_on", TarPlayerOn<CAM_CHR>},
    {"viewchr_tarplayer_off", TarPlayerOff<CAM_CHR>},
    {"viewstg_posstart", PosStart<CAM_STG>},
    {"viewstg_poscontinue", PosContinue<CAM_STG>},
    {"viewstg_tarstart", TarStart<CAM_STG>},
    {"viewstg_tarcontinue", TarContinue<CAM_STG>},
    {"viewstg_rotstart", RollStart<CAM_STG>},
    {"viewstg_rotcontinue", RollContinue<CAM_STG>},
    {"viewstg_tarplayer_on", TarPlayerOn<CAM_STG>},
    {"viewstg_tarplayer_off", TarPlayerOff<CAM_STG>},
};

} // namespace

// Constants at namespace scope are private to their file by default; the extern declarations in
// Main_DemoScriptCmd.h make these two visible to the interpreter. The counts come from the arrays,
// so a new row needs no other change here.
const DemoCommandGroup DemoPlayerCommands{kPlayer, static_cast<s32>(std::size(kPlayer))};
const DemoCommandGroup DemoCameraCommands{kCamera, static_cast<s32>(std::size(kCamera))};
