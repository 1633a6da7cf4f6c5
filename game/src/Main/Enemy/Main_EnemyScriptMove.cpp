// Enemy placement, movement, acceleration, rotation, twist and scale
// commands. They only store values and choose modes in the running enemy's
// record; the enemy update carries the modes out once a frame.
#include "Main/Enemy/Main_EnemyScriptCmd.h"

#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "Main/Main_Stage.h"

#include <iterator>

namespace {

// Alias of the one shared argument record, which holds the command read last, so a handler has to
// copy into the enemy whatever must outlive its own call. Integers (i) and floats (f) are numbered
// separately: pos_parentbone takes its bone from i0 and its offset from f0 to f2.
const ScriptArgRecord& A = ScriptArgs;

// Reads three consecutive float arguments as x, y, z, beginning at slot `first`; ArgVec(1) takes
// f1, f2 and f3. There is no range check, so first + 2 must still be a valid slot.
D3DXVECTOR3 ArgVec(s32 first)
{
    return D3DXVECTOR3(A.f[first], A.f[first + 1], A.f[first + 2]);
}

// As ArgVec, but converts from the scripts' degrees to the radians kept in the record: 90 becomes
// about 1.5708.
D3DXVECTOR3 ArgDeg(s32 first)
{
    return D3DXVECTOR3(A.f[first] * ENEMY_DEG_TO_RAD, A.f[first + 1] * ENEMY_DEG_TO_RAD,
                       A.f[first + 2] * ENEMY_DEG_TO_RAD);
}

// Writes both positions together, because an eased move may later start from either one, depending
// on whether the enemy is fixed to its parent.
void Place(EnemyRecord* e, const D3DXVECTOR3& p)
{
    e->position = p;
    e->localPosition = p;
}

// Angles mirrored by the half of camera 0's screen the enemy is in.
D3DXVECTOR3 MirrorByScreenHalf(const EnemyRecord* e, D3DXVECTOR3 angles)
{
    POINT p;
    KIV_WorldToScreen(0, &p, &e->position);
    if (ViewMode == 1) {
        // One axis changes sign, the one AddAim also turns for the same view. The middle line
        // itself counts as the mirrored half: at ViewMode 1 an x angle of 30 degrees stays 30 at
        // p.y 239 and becomes -30 at p.y 240.
        if (p.y >= 240) {
            angles.x = -angles.x;
        }
    } else if (p.x >= 320) {
        angles.y = -angles.y;
    }
    return angles;
}

// The parent's bone frame for the parent commands; null without a parent.
const D3DXMATRIX* ParentFrame(const EnemyRecord* e, s32 bone, const char* command)
{
    // Null can mean either no parent or no such frame. The callers test e->parent first, since a
    // missing parent merely skips the command while a missing frame stops the thread.
    return e->parent ? EnemyScript_Frame(e->parent, bone, command) : nullptr;
}

// ---- pos ------------------------------------------------------------------

EnemyCmdResult PosSet(EnemyRecord* e, ScriptThread*, s32)
{
    Place(e, ArgVec(0));
    return ECMD_NEXT;
}

// Where an enemy stands decides what it hits, so the draw comes from the
// gameplay stream that a replay reproduces.
EnemyCmdResult PosRand(EnemyRecord* e, ScriptThread*, s32)
{
    // The draws run z, y, x, although the arguments are ordered x, y, z. Swapping these lines
    // would hand each axis a different number from the stream and change what a replay shows.
    const f32 z = KIV_RandFloat(1, A.f[4], A.f[5]);
    const f32 y = KIV_RandFloat(1, A.f[2], A.f[3]);
    const f32 x = KIV_RandFloat(1, A.f[0], A.f[1]);
    Place(e, D3DXVECTOR3(x, y, z));
    return ECMD_NEXT;
}

// Puts the enemy once at offset f0 to f2 from bone i0 of its parent. An enemy without a parent
// stays where it is and its script goes on.
EnemyCmdResult PosParentBone(EnemyRecord* e, ScriptThread* t, s32)
{
    if (!e->parent) {
        return ECMD_NEXT;
    }
    const D3DXMATRIX* frame = ParentFrame(e, A.i[0], "pos_parentbone");
    if (!frame) {
        return EnemyScript_Refuse(t, "pos_parentbone", "bone", A.i[0]);
    }
    const D3DXVECTOR3 offset = ArgVec(0);
    D3DXVECTOR3 p;
    // The frame is used as it is, not normalised, so any scale in the bone's matrix also stretches
    // the offset.
    KIV_Vec3Transform(&p, frame, &offset);
    Place(e, p);
    return ECMD_NEXT;
}

// ---- move -----------------------------------------------------------------

EnemyCmdResult MoveStop(EnemyRecord* e, ScriptThread*, s32)
{
    // Acceleration is cleared along with the velocity, so none is left to act on the next
    // movement. The fall started by move_setgrav is kept in other fields, which this leaves alone.
    e->moveMode = 0;
    KIV_Vec3Zero(&e->velocity);
    e->accelMode = 0;
    KIV_Vec3Zero(&e->accel);
    return ECMD_NEXT;
}

// Shared by move_world, move_cam and move_rot, which store the same f0 to f2 and differ in the
// mode that tells the enemy update how to read them.
EnemyCmdResult MoveVelocity(EnemyRecord* e, s32 mode)
{
    e->moveMode = mode;
    e->velocity = ArgVec(0);
    return ECMD_NEXT;
}

EnemyCmdResult MoveWorld(EnemyRecord* e, ScriptThread*, s32)
{
    return MoveVelocity(e, 1);
}

EnemyCmdResult MoveCam(EnemyRecord* e, ScriptThread*, s32)
{
    return MoveVelocity(e, 2);
}

EnemyCmdResult MoveRot(EnemyRecord* e, ScriptThread*, s32)
{
    return MoveVelocity(e, 3);
}

// In approach mode `velocity` holds the target point.
EnemyCmdResult MoveTarget(EnemyRecord* e, ScriptThread*, s32)
{
    e->moveMode = 4;
    e->moveIndex = 7;
    e->moveValue = A.f[0];
    e->velocity = ArgVec(1);
    return ECMD_NEXT;
}

// Same mode as move_target, told apart by moveIndex. The two coordinates arrive as f1 and f2, so
// f2 goes to z, and y is stored as 0.
EnemyCmdResult MoveTargetXZ(EnemyRecord* e, ScriptThread*, s32)
{
    e->moveMode = 4;
    e->moveIndex = 5;
    e->moveValue = A.f[0];
    e->velocity = D3DXVECTOR3(A.f[1], 0.0f, A.f[2]);
    return ECMD_NEXT;
}

// Sets up mode 5 from the current place to `target`. The fields are shared with other modes:
// moveCount is the length i0 here but a point index in mode 6, and movePoints[0] and [1] overwrite
// the first two points of a stored path.
void StartEasedMove(EnemyRecord* e, s32 ease, const D3DXVECTOR3& target)
{
    e->moveMode = 5;
    e->moveIndex = 0;
    e->moveCount = A.i[0];
    e->moveEase = ease;
    // An enemy fixed to its parent moves in the parent's space, so its start is the local
    // position; any other starts from its world position.
    e->movePoints[0] = (e->parent && (e->flags & ENEMY_FIXPARENT)) ? e->localPosition : e->position;
    e->movePoints[1] = target;
}

// Eases to the point f0 to f2, with length i0 and ease i1. The ease is held to half the length: i0
// = 60 and i1 = 45 give 30.
EnemyCmdResult MoveParabola(EnemyRecord* e, ScriptThread*, s32)
{
    StartEasedMove(e, EnemyScript_LimitEase(1), ArgVec(0));
    return ECMD_NEXT;
}

EnemyCmdResult MoveParabolaOfs(EnemyRecord* e, ScriptThread*, s32)
{
    StartEasedMove(e, EnemyScript_LimitEase(1), ArgVec(0));
    // The target was stored as a bare offset; adding the start chosen by StartEasedMove keeps both
    // points in the same space. From (10, 0, 5), an offset of (0, 20, 0) ends at (10, 20, 5).
    e->movePoints[1] += e->movePoints[0];
    return ECMD_NEXT;
}

// Eased move to an offset from bone i1 of the parent. The bone takes slot i1, so the ease sits in
// i2 here, not in i1 as for the other two parabola commands.
EnemyCmdResult MoveParabolaP(EnemyRecord* e, ScriptThread* t, s32)
{
    if (!e->parent) {
        return ECMD_NEXT;
    }
    const D3DXMATRIX* frame = ParentFrame(e, A.i[1], "move_parabola_p");
    if (!frame) {
        return EnemyScript_Refuse(t, "move_parabola_p", "bone", A.i[1]);
    }
    const s32 ease = EnemyScript_LimitEase(2);
    const D3DXVECTOR3 offset = ArgVec(0);
    D3DXVECTOR3 target;
    // The target is worked out once, when the command runs; the stored point does not follow the
    // bone afterwards.
    KIV_Vec3Transform(&target, frame, &offset);
    StartEasedMove(e, ease, target);
    return ECMD_NEXT;
}

// Replaces point 0 with the enemy's present position and selects path mode. Unlike move_path it
// leaves moveIndex, moveValue and moveCount alone, so progress along the path is not reset.
EnemyCmdResult MovePathContinue(EnemyRecord* e, ScriptThread*, s32)
{
    e->moveMode = 6;
    e->movePoints[0] = e->position;
    return ECMD_NEXT;
}

EnemyCmdResult MovePath(EnemyRecord* e, ScriptThread* t, s32)
{
    const s32 point = A.i[0];
    // The index comes straight from the script and is used to write into movePoints, so it is
    // checked before anything in the record changes.
    if (point < 0 || point >= ENEMY_MOVE_POINTS) {
        return EnemyScript_Refuse(t, "move_path", "point", point);
    }
    e->movePoints[point] = ArgVec(0);
    // A path is built by one command per point, and the last one run sets moveCount: points 0, 1,
    // 2 in turn leave 2. Each command also resets the progress, so adding a point restarts the
    // path.
    e->moveCount = point;
    e->moveIndex = 0;
    e->moveValue = 0.0f;
    e->moveMode = 6;
    return ECMD_NEXT;
}

// Sets the speed apart from the points, as move_path does not touch it. The circle commands write
// the same field, so a path run after a circle needs its speed set again.
EnemyCmdResult MovePathSpeed(EnemyRecord* e, ScriptThread*, s32)
{
    e->moveSpeed = A.f[0];
    return ECMD_NEXT;
}

// Centre (f0, f1), radii (f2, f3), angle f4 and speed f5 in degrees.
EnemyCmdResult MoveCircle(EnemyRecord* e, s32 mode)
{
    e->moveMode = mode;
    // Only x and y of the two points are written, whichever plane the mode stands for; the z
    // values are left over from earlier commands.
    e->movePoints[0].x = A.f[0];
    e->movePoints[0].y = A.f[1];
    e->movePoints[1].x = A.f[2];
    e->movePoints[1].y = A.f[3];
    e->moveValue = A.f[4];
    e->moveSpeed = A.f[5];
    return ECMD_NEXT;
}

EnemyCmdResult MoveCircleView(EnemyRecord* e, ScriptThread*, s32)
{
    return MoveCircle(e, 7);
}

EnemyCmdResult MoveCircleXY(EnemyRecord* e, ScriptThread*, s32)
{
    return MoveCircle(e, 8);
}

EnemyCmdResult MoveCircleYZ(EnemyRecord* e, ScriptThread*, s32)
{
    return MoveCircle(e, 9);
}

EnemyCmdResult MoveCircleXZ(EnemyRecord* e, ScriptThread*, s32)
{
    return MoveCircle(e, 10);
}

// The fall has its own fields and leaves moveMode and velocity unchanged, so it can be set beside
// any movement mode.
EnemyCmdResult MoveSetGrav(EnemyRecord* e, ScriptThread*, s32)
{
    e->falling = 1;
    e->fallSpeed = A.f[0];
    e->gravity = A.f[1];
    return ECMD_NEXT;
}

// The set and add commands for single axes change velocity without choosing a mode. After
// move_target the same field is the target point, so there they shift the target instead of a
// speed.
EnemyCmdResult MoveSetX(EnemyRecord* e, ScriptThread*, s32)
{
    e->velocity.x = A.f[0];
    return ECMD_NEXT;
}

EnemyCmdResult MoveSetY(EnemyRecord* e, ScriptThread*, s32)
{
    e->velocity.y = A.f[0];
    return ECMD_NEXT;
}

EnemyCmdResult MoveSetZ(EnemyRecord* e, ScriptThread*, s32)
{
    e->velocity.z = A.f[0];
    return ECMD_NEXT;
}

EnemyCmdResult MoveAddX(EnemyRecord* e, ScriptThread*, s32)
{
    e->velocity.x += A.f[0];
    return ECMD_NEXT;
}

EnemyCmdResult MoveAddY(EnemyRecord* e, ScriptThread*, s32)
{
    e->velocity.y += A.f[0];
    return ECMD_NEXT;
}

EnemyCmdResult MoveAddZ(EnemyRecord* e, ScriptThread*, s32)
{
    e->velocity.z += A.f[0];
    return ECMD_NEXT;
}

// Gameplay stream, x then y then z; the mode stays.
EnemyCmdResult MoveRand(EnemyRecord* e, ScriptThread*, s32)
{
    e->velocity.x = KIV_RandFloat(1, A.f[0], A.f[1]);
    e->velocity.y = KIV_RandFloat(1, A.f[2], A.f[3]);
    e->velocity.z = KIV_RandFloat(1, A.f[4], A.f[5]);
    return ECMD_NEXT;
}

// ---- accel ----------------------------------------------------------------

EnemyCmdResult AccelStop(EnemyRecord* e, ScriptThread*, s32)
{
    e->accelMode = 0;
    KIV_Vec3Zero(&e->accel);
    return ECMD_NEXT;
}

EnemyCmdResult AccelMode(EnemyRecord* e, s32 mode)
{
    e->accelMode = mode;
    e->accel = ArgVec(0);
    return ECMD_NEXT;
}

EnemyCmdResult AccelSet(EnemyRecord* e, ScriptThread*, s32)
{
    return AccelMode(e, 1);
}

// Adds to whatever accel already holds, even if accel_abs or accel_abszero stored it, and then
// forces mode 1. With y at 0.1, adding 0.05 gives 0.15.
EnemyCmdResult AccelAdd(EnemyRecord* e, ScriptThread*, s32)
{
    e->accelMode = 1;
    e->accel += ArgVec(0);
    return ECMD_NEXT;
}

EnemyCmdResult AccelAbs(EnemyRecord* e, ScriptThread*, s32)
{
    return AccelMode(e, 2);
}

EnemyCmdResult AccelAbsZero(EnemyRecord* e, ScriptThread*, s32)
{
    return AccelMode(e, 3);
}

// ---- rot ------------------------------------------------------------------

EnemyCmdResult RotStop(EnemyRecord* e, ScriptThread*, s32)
{
    e->rotMode = 0;
    KIV_Vec3Zero(&e->rotSpeed);
    return ECMD_NEXT;
}

EnemyCmdResult RotSet(EnemyRecord* e, ScriptThread*, s32)
{
    e->rotation = ArgDeg(0);
    return ECMD_NEXT;
}

EnemyCmdResult RotSetRev(EnemyRecord* e, ScriptThread*, s32)
{
    e->rotation = MirrorByScreenHalf(e, ArgDeg(0));
    return ECMD_NEXT;
}

// Copies the stage's scroll rotation at this moment, with no conversion from degrees. A later turn
// of the stage needs the command again.
EnemyCmdResult RotSetScroll(EnemyRecord* e, ScriptThread*, s32)
{
    e->rotation = StageState.scrollRot;
    return ECMD_NEXT;
}

// Common part of the rotations that run for i0 frames; the caller passes `speed` already in
// radians.
EnemyCmdResult RotSpin(EnemyRecord* e, s32 mode, const D3DXVECTOR3& speed)
{
    e->rotMode = mode;
    e->rotFrames = A.i[0];
    e->rotSpeed = speed;
    return ECMD_NEXT;
}

EnemyCmdResult RotAdd(EnemyRecord* e, ScriptThread*, s32)
{
    return RotSpin(e, 1, ArgDeg(0));
}

// The screen half is tested once, here; the stored speed keeps its sign if the enemy later crosses
// the middle.
EnemyCmdResult RotAddRev(EnemyRecord* e, ScriptThread*, s32)
{
    return RotSpin(e, 1, MirrorByScreenHalf(e, ArgDeg(0)));
}

// In approach mode `rotSpeed` holds the target angles.
EnemyCmdResult RotTarget(EnemyRecord* e, ScriptThread*, s32)
{
    return RotSpin(e, 2, ArgDeg(0));
}

// Unlike the other turns, this stores f0 as given, without converting it from degrees, and leaves
// rotSpeed as it was.
EnemyCmdResult RotHoming(EnemyRecord* e, s32 mode)
{
    e->rotMode = mode;
    e->rotFrames = A.i[0];
    e->rotRate = A.f[0];
    return ECMD_NEXT;
}

EnemyCmdResult RotHomingPlane(EnemyRecord* e, ScriptThread*, s32)
{
    return RotHoming(e, 4);
}

EnemyCmdResult RotHoming3D(EnemyRecord* e, ScriptThread*, s32)
{
    return RotHoming(e, 5);
}

// Starts a turn from the present rotation to `target` in radians, over i0 frames. The ease i1 is
// held to half of that: i0 = 40 and i1 = 30 give 20.
void StartEasedTurn(EnemyRecord* e, const D3DXVECTOR3& target)
{
    const s32 ease = EnemyScript_LimitEase(1);
    e->rotMode = 3;
    e->rotFrame = 0;
    e->rotDuration = A.i[0];
    e->rotEase = ease;
    e->rotStart = e->rotation;
    e->rotTarget = target;
}

EnemyCmdResult RotParabola(EnemyRecord* e, ScriptThread*, s32)
{
    StartEasedTurn(e, ArgDeg(0));
    return ECMD_NEXT;
}

EnemyCmdResult RotParabolaOfs(EnemyRecord* e, ScriptThread*, s32)
{
    // The sum is not wrapped to one turn: facing 350 degrees with an offset of 30 aims at 380, so
    // the turn runs 30 degrees forward and not 330 back.
    StartEasedTurn(e, e->rotation + ArgDeg(0));
    return ECMD_NEXT;
}

// Radians, general stream, x then y then z.
// The facing aims the enemy's shots: gameplay stream, as pos_rand.
EnemyCmdResult RotRand(EnemyRecord* e, ScriptThread*, s32)
{
    e->rotation.x = KIV_RandFloat(1, A.f[0], A.f[1]);
    e->rotation.y = KIV_RandFloat(1, A.f[2], A.f[3]);
    e->rotation.z = KIV_RandFloat(1, A.f[4], A.f[5]);
    return ECMD_NEXT;
}

// ---- twist ----------------------------------------------------------------

EnemyCmdResult TwistStop(EnemyRecord* e, ScriptThread*, s32)
{
    e->twistSpeed = 0.0f;
    e->twistMode = 0;
    return ECMD_NEXT;
}

EnemyCmdResult TwistSet(EnemyRecord* e, ScriptThread*, s32)
{
    e->twist = A.f[0] * ENEMY_DEG_TO_RAD;
    return ECMD_NEXT;
}

// Both callers store the same frame count and the same angle in radians; the mode alone tells the
// update which of the two commands it carries out.
EnemyCmdResult TwistSpin(EnemyRecord* e, s32 mode)
{
    e->twistMode = mode;
    e->twistFrames = A.i[0];
    e->twistSpeed = A.f[0] * ENEMY_DEG_TO_RAD;
    return ECMD_NEXT;
}

EnemyCmdResult TwistAdd(EnemyRecord* e, ScriptThread*, s32)
{
    return TwistSpin(e, 1);
}

EnemyCmdResult TwistTarget(EnemyRecord* e, ScriptThread*, s32)
{
    return TwistSpin(e, 2);
}

// The single-angle counterpart of StartEasedTurn: it starts from the present twist, with length
// i0, ease i1 and target f0 in degrees.
EnemyCmdResult TwistParabola(EnemyRecord* e, ScriptThread*, s32)
{
    const s32 ease = EnemyScript_LimitEase(1);
    e->twistMode = 3;
    e->twistFrame = 0;
    e->twistDuration = A.i[0];
    e->twistEase = ease;
    e->twistStart = e->twist;
    e->twistTarget = A.f[0] * ENEMY_DEG_TO_RAD;
    return ECMD_NEXT;
}

// ---- scale ----------------------------------------------------------------

EnemyCmdResult ScaleStop(EnemyRecord* e, ScriptThread*, s32)
{
    e->scaleMode = 0;
    e->scaleFrames = A.i[0];
    KIV_Vec3Zero(&e->scaleSpeed);
    return ECMD_NEXT;
}

// Replaces the scale at once and leaves scaleMode alone, so a change begun by scale_add is not
// ended by it.
EnemyCmdResult ScaleSet(EnemyRecord* e, ScriptThread*, s32)
{
    e->scale = ArgVec(0);
    return ECMD_NEXT;
}

EnemyCmdResult ScaleAdd(EnemyRecord* e, ScriptThread*, s32)
{
    e->scaleMode = 1;
    e->scaleFrames = A.i[0];
    e->scaleSpeed = ArgVec(0);
    return ECMD_NEXT;
}

// Each row ties a script's command name to its handler. The names are what scripts are written
// against, so renaming one breaks the scripts that use it.
const EnemyCmdEntry kPos[] = {
    {"pos_set", PosSet},
    {"pos_rand", PosRand},
    {"pos_parentbone", PosParentBone},
};

// Handler names do not always match the command: move_circle runs MoveCircleView, which is mode 7,
// while the three plane variants use modes 8 to 10.
const EnemyCmdEntry kMove[] = {
    {"move_stop", MoveStop},
    {"move_world", MoveWorld},
    {"move_cam", MoveCam},
    {"move_rot", MoveRot},
    {"move_target", MoveTarget},
    {"move_targetxz", MoveTargetXZ},
    {"move_parabola", MoveParabola},
    {"move_parabolaofs", MoveParabolaOfs},
    {"move_parabola_p", MoveParabolaP},
    {"move_pathcontinue", MovePathContinue},
    {"move_path", MovePath},
    {"move_pathspeed", MovePathSpeed},
    {"move_circle", MoveCircleView},
    {"move_circlexy", MoveCircleXY},
    {"move_circleyz", MoveCircleYZ},
    {"move_circlexz", MoveCircleXZ},
    {"move_setgrav", MoveSetGrav},
    {"move_setx", MoveSetX},
    {"move_sety", MoveSetY},
    {"move_setz", MoveSetZ},
    {"move_addx", MoveAddX},
    {"move_addy", MoveAddY},
    {"move_addz", MoveAddZ},
    {"move_rand", MoveRand},
};

const EnemyCmdEntry kAccel[] = {
    {"accel_stop", AccelStop},
    {"accel_set", AccelSet},
    {"accel_add", AccelAdd},
    {"accel_abs", AccelAbs},
    {"accel_abszero", AccelAbsZero},
};

const EnemyCmdEntry kRot[] = {
    {"rot_stop", RotStop},
    {"rot_set", RotSet},
    {"rot_setrev", RotSetRev},
    {"rot_setscroll", RotSetScroll},
    {"rot_add", RotAdd},
    {"rot_addrev", RotAddRev},
    {"rot_target", RotTarget},
    {"rot_homing", RotHomingPlane},
    {"rot_homing3d", RotHoming3D},
    {"rot_parabola", RotParabola},
    {"rot_parabolaofs", RotParabolaOfs},
    {"rot_rand", RotRand},
};

const EnemyCmdEntry kTwist[] = {
    {"twist_stop", TwistStop},
    {"twist_set", TwistSet},
    {"twist_add", TwistAdd},
    {"twist_target", TwistTarget},
    {"twist_parabola", TwistParabola},
};

const EnemyCmdEntry kScale[] = {
    {"scale_stop", ScaleStop},
    {"scale_set", ScaleSet},
    {"scale_add", ScaleAdd},
};

} // namespace

// The counts come from the arrays, so a new row needs no other change here. These constants are
// visible to other units because the header declares them extern; without that, const at namespace
// scope would keep them private to this unit.
const EnemyCmdTable EnemyCmdPos = {kPos, static_cast<s32>(std::size(kPos))};
const EnemyCmdTable EnemyCmdMove = {kMove, static_cast<s32>(std::size(kMove))};
const EnemyCmdTable EnemyCmdAccel = {kAccel, static_cast<s32>(std::size(kAccel))};
const EnemyCmdTable EnemyCmdRot = {kRot, static_cast<s32>(std::size(kRot))};
const EnemyCmdTable EnemyCmdTwist = {kTwist, static_cast<s32>(std::size(kTwist))};
const EnemyCmdTable EnemyCmdScale = {kScale, static_cast<s32>(std::size(kScale))};
