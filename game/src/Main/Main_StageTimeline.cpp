/*
 * Directs the seven stages: each stage function compares StageFrame with fixed key frames and
 * hands eased moves to the stage and fighter cameras, the scroll speed and the player. Frame 0
 * goes through Opening, which swaps the cut-scene data and starts the first cut-scene. Keys match
 * by equality, so a key whose frame passes without the switch being reached is not made up later.
 * GameSceneNo and DemoState.step work as a second clock: a handler acts on one value and often
 * moves it on, so that it acts once. Keys give only start, goal, duration and easing, except where
 * stages 5 and 6 place a camera directly frame by frame.
 */
#include "Main/Main_StageTimeline.h"

#include "Effect/Effect3D.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/Player_LockOn.h"
#include "Player/Player_Trail.h"
#include "SaveData.h"
#include "System.h"

#include <cmath>
#include <cstring>

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kDegToRad = kPi / 180.0f;

using Vec = D3DXVECTOR3;

// Decorations are spawned from here: the effect records may keep the
// address to follow it.
Vec DecorationPoint;
// Kept apart from DecorationPoint because stage 1 can spawn both on one frame, such as 1230 at
// quality 2; with a shared point, the cloud would move the place just given to the spray.
Vec SprayPoint;

// Stages 0 to 4 return at once while this is true, so their keys and spawns are both held off.
// Stage 5 never asks, and stage 6 asks only before spawning clouds.
bool DemoRuns()
{
    return (DemoState.flags & DF_RUN) != 0;
}

// Only sets the bit, so repeated calls do no harm. Nothing here clears it, which is why later keys
// of a stage need not call it again.
void Manual(GameCamera* camera)
{
    camera->flags |= GAMECAMERA_MANUAL;
}

// The goal is taken by value so that a key can pass a temporary; the pointer handed on is good
// only until this returns. Keys give half the duration as mode, such as 120 with 60, or a small
// negative number such as -4.
void Eye(GameCamera* camera, Vec goal, s32 duration, s32 mode)
{
    GameCamera_MoveEye(camera, &goal, duration, mode);
}

void Target(GameCamera* camera, Vec goal, s32 duration, s32 mode)
{
    GameCamera_MoveTarget(camera, &goal, duration, mode);
}

// Takes degrees, unlike PlayerTurn and PlayerTwist, which take radians.
void Roll(GameCamera* camera, f32 degrees, s32 duration, s32 mode)
{
    GameCamera_MoveRoll(camera, degrees, duration, mode);
}

// One key for both cameras: the same eye and target.
void BothView(Vec eye, Vec target, s32 duration, s32 mode)
{
    Eye(&ChrCamera, eye, duration, mode);
    Eye(&StgCamera, eye, duration, mode);
    Target(&ChrCamera, target, duration, mode);
    Target(&StgCamera, target, duration, mode);
}

// Writes the target speed and leaves scrollSpeed alone. All three axes are replaced, so a key that
// changes one must restate the others, as stage 3 repeats -0.4 for x at 11200 when it stops the z
// drift.
void Scroll(f32 x, f32 y, f32 z)
{
    StageState.scrollSpeedTarget = Vec(x, y, z);
}

// The stage's faces and cut-scene scripts replace the last stage's, then its
// opening cut-scene starts.
void Opening(u32 view, s32 demo, s32 slot, bool fade)
{
    Player_StartTrails();
    Demo_ReleaseFaces();
    Demo_Reset();
    // Reads the global StageNo, so that must already name the new stage when frame 0 is handled.
    Demo_LoadFaces(StageNo);
    Stage_SetViewMode(view);
    Demo_Start(demo, slot);
    if (fade) {
        // White going from full strength to none over 180 frames. Stage 0 is the one stage that
        // opens without it.
        ScreenFade_Start(1, 255, 255, 255, 255.0f, 0.0f, 180, 0);
    }
}

// Starts from the fighter's position at the time of the call, so a move begun in the middle of
// another goes on from there without a jump. The older move's goal is dropped.
void PlayerMove(Vec goal, s32 duration, s32 mode)
{
    PlayerRecord& p = PlayerState;
    p.moveMode = PLAYER_MOVE_EASED;
    p.pathPoint[0] = p.position;
    p.pathPoint[1] = goal;
    p.moveFrame = 0;
    p.moveFrames = duration;
    p.moveEase = mode;
}

// Starts from the current rotation. Angles are in radians and stored as given, with no wrapping to
// the shorter way round.
void PlayerTurn(Vec goal, s32 duration, s32 mode)
{
    PlayerRecord& p = PlayerState;
    p.rotMode = PLAYER_ROT_EASED;
    p.rotFrom = p.rotation;
    p.rotTo = goal;
    p.rotFrame = 0;
    p.rotFrameCount = duration;
    p.rotEase = mode;
}

// Unlike the move and the turn, the start is given by the caller. Stage 3 uses this to begin at -2
// pi, which looks the same as 0, and unwind one full turn to 0.
void PlayerTwist(f32 from, f32 goal, s32 duration, s32 mode)
{
    PlayerRecord& p = PlayerState;
    p.twistMode = PLAYER_TWIST_EASED;
    p.twistFrom = from;
    p.twistTo = goal;
    p.twistFrame = 0;
    p.twistFrameCount = duration;
    p.twistEase = mode;
}

// Clears before it sets, so a bit named in both masks ends up set.
void PlayerFlags(u32 clear, u32 set)
{
    PlayerState.flags = (PlayerState.flags & ~clear) | set;
}

// The index is used as KIV_SinIndex returns it, without a mask, and stage 5 passes angles down to
// -180.
f32 SinDeg(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees)];
}

// Cosine is the sine a quarter turn ahead, so a quarter of the table is added. The mask brings an
// index past the end back to the start, which works only while the table size is a power of two:
// 270 degrees plus the quarter lands on entry 0, giving 0.
f32 CosDeg(f32 degrees)
{
    return KIV_SinTable[(KIV_SinIndex(degrees) + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
}

f32 Clamp(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Clouds drifting past beside the view.
void SpawnCloud(u16 id, f32 x, f32 yLo, f32 yHi, f32 zRange)
{
    // Each number is drawn in its own statement, which fixes the order of the draws; C++ leaves
    // the order of function arguments open.
    const f32 a = KIV_RandFloat(0, -1.0f, 1.0f);
    const f32 y = KIV_RandFloat(0, yLo, yHi);
    const f32 z = KIV_RandFloat(0, -zRange, zRange);
    DecorationPoint = Vec(x, y, z);
    // Tilts by at most one degree about x, while z is left to the effect system's random-angle
    // marker.
    const Vec angles(a * kDegToRad, 0.0f, EFFECT3D_RANDOM_ANGLE);
    Effect3D_SpawnAtAngles(1, id, 13, &DecorationPoint, &angles);
}

// A cloud ahead of the stage camera, wherever it looks.
void SpawnViewCloud()
{
    const f32 z = KIV_RandFloat(0, 5.0f, 10.0f);
    const f32 y = KIV_RandFloat(0, -7.0f, 3.0f);
    const Vec local(30.0f, y, z);
    // The inverse view matrix carries a point from camera space to world space, so the cloud keeps
    // its offset of 30 along the view's x axis and 5 to 10 in depth for any eye, target or roll.
    KIV_Vec3Transform(&DecorationPoint, &KIV_InvViewMtx[1], &local);
    const f32 r = KIV_RandFloat(0, -15.0f, 15.0f);
    const Vec angles(0.0f, 0.0f, r * kDegToRad);
    Effect3D_SpawnAtAngles(1, 38, 13, &DecorationPoint, &angles);
}

// The wandering stage camera of stage 2 seen from the side or behind.
void RandomCameraSide(s32 duration, s32 mode)
{
    GameCamera* c = &StgCamera;
    f32 r = KIV_RandFloat(0, -5.0f, 15.0f);
    // Keeps the new height within 5 of the present target so that one step never swings the view
    // far: with the target at 2, a draw of 12 becomes 7. For a target height between -20 and 20, k
    // below stays within 0..1.
    r = Clamp(r, c->target.y - 5.0f, c->target.y + 5.0f);
    const f32 k = std::fabs(r / 15.0f);
    // The height alone decides the whole pose. r = 0 gives target (4, 0, 15) and eye (0, 0, -12);
    // r = 15 gives target (1, 15, 3) and eye (0, 25, -12), so a higher target is nearer in z and
    // seen from higher up.
    Target(c, Vec(KIV_Lerp(4.0f, 1.0f, k), r, KIV_Lerp(15.0f, 3.0f, k)), duration, mode);
    Eye(c, Vec(0.0f, KIV_Lerp(0.0f, 25.0f, k), -12.0f), duration, mode);
    Roll(c, 0.0f, duration, mode);
}

// The wandering stage camera from above (stages 2 and 6); stage 2 keeps
// the new depth near the current target.
void RandomCameraAbove(s32 duration, s32 mode, bool clamp)
{
    GameCamera* c = &StgCamera;
    f32 r = KIV_RandFloat(0, -20.0f, 20.0f);
    if (clamp) {
        // After stage 2's key at 2800 the target's z is 15.88, so the first draw from above lands
        // between 7.88 and 20.
        r = Clamp(r, c->target.z - 8.0f, c->target.z + 8.0f);
    }
    const f32 k = std::fabs(r / 20.0f);
    Target(c, Vec(KIV_Lerp(4.0f, 1.0f, k), KIV_Lerp(0.0f, 15.0f, k), r), duration, mode);
    // The eye shifts to the opposite side in z by half of r. With r = 10, k is 0.5, the target
    // (2.5, 7.5, 10) and the eye (-4, 27.5, -5).
    Eye(c, Vec(-4.0f, KIV_Lerp(35.0f, 20.0f, k), -r / 2.0f), duration, mode);
    // KIV_Ease counts in whole steps, so k becomes a step out of 100: r = 10 gives step 50. The
    // sign is turned for negative r, so both sides mirror each other.
    f32 roll = KIV_Ease(0.0f, -80.0f, static_cast<int>(k * 100.0f), 100, -5);
    if (r < 0.0f) {
        roll = -roll;
    }
    Roll(c, roll, duration, mode);
}

} // namespace

// Returns a copy out of the cut-scene's raw work bytes, so a change lasts only after
// StageTimeline_SetSwing. Copying bytes avoids reading the buffer through a type it was not
// declared with, and needs StageSwing to stay trivially copyable.
StageSwing StageTimeline_GetSwing()
{
    StageSwing swing;
    std::memcpy(&swing, DemoState.work, sizeof(swing));
    return swing;
}

// Overwrites the start of DemoState.work, so the swing must not run while a cut-scene keeps values
// of its own there.
void StageTimeline_SetSwing(const StageSwing& swing)
{
    std::memcpy(DemoState.work, &swing, sizeof(swing));
}

void StageTimeline_Stage0()
{
    if (DemoRuns()) {
        return;
    }
    GameCamera* c = &StgCamera;
    switch (StageFrame) {
    case 0:
        Opening(0, 1, 1, false);
        break;
    case 60:
        Manual(c);
        Eye(c, Vec(-0.01f, 16.0f, -4.0f), 120, 60);
        Target(c, Vec(5.0f, -0.4f, -4.0f), 120, 60);
        break;
    case 180:
        Eye(c, Vec(-0.01f, 16.0f, 4.0f), 180, 90);
        Target(c, Vec(3.25f, 7.08f, 4.55f), 180, 90);
        break;
    case 360:
        Eye(c, Vec(-1.0f, 16.0f, 4.0f), 180, 90);
        Target(c, Vec(3.9f, 7.89f, 0.65f), 180, 90);
        Roll(c, 90.0f, 180, 90);
        break;
    case 540:
        Eye(c, Vec(-3.24f, 6.05f, -6.95f), 120, -4);
        Target(c, Vec(0.36f, -6.49f, 2.59f), 120, -4);
        // Takes 60 frames longer than the eye and target moves, so it is still turning when the
        // key at 660 starts the next ones. That key leaves the roll alone for this reason.
        Roll(c, -90.0f, 180, 90);
        Scroll(-0.25f, 0.0f, 0.0f);
        break;
    case 660:
        Eye(c, Vec(-3.41f, 0.89f, -6.86f), 120, -1);
        Target(c, Vec(-5.09f, -4.33f, 8.44f), 120, -1);
        break;
    case 1700:
        Eye(c, Vec(-6.87f, 28.0f, -7.54f), 120, 60);
        Target(c, Vec(4.85f, -8.45f, -8.22f), 120, 60);
        Roll(c, 0.0f, 120, 60);
        break;
    case 1820:
        Eye(c, Vec(-4.0f, 8.0f, 0.0f), 120, 60);
        Target(c, Vec(-3.0f, 0.0f, 0.0f), 120, 60);
        break;
    case 2000:
        Eye(c, Vec(-4.0f, 16.0f, 0.0f), 200, 100);
        Target(c, Vec(0.0f, 0.0f, 0.0f), 200, 100);
        break;
    case 3200:
        Eye(c, Vec(-6.47f, 6.23f, 6.35f), 400, 200);
        Target(c, Vec(-1.51f, -3.61f, -6.26f), 400, 200);
        Roll(c, 90.0f, 400, 200);
        break;
    default:
        break;
    }
    // The cut-scene check ran before Opening, so this is reached on frame 0 too, and the first
    // cloud appears then.
    if (GameConfig.quality != 0 && StageFrame % 10 == 0) {
        SpawnCloud(10, 35.0f, -12.0f, -11.0f, 15.0f);
    }
}

void StageTimeline_Stage1()
{
    if (DemoRuns()) {
        return;
    }
    GameCamera* c = &StgCamera;
    switch (StageFrame) {
    case 0:
        Opening(1, 9, 0, true);
        break;
    case 1000:
        Manual(c);
        Eye(c, Vec(-0.82f, 2.75f, -16.11f), 500, 250);
        Target(c, Vec(-0.2f, -8.55f, -2.86f), 500, 250);
        break;
    case 3400:
        // The eye is the same as at 1000, so only the view direction changes.
        Eye(c, Vec(-0.82f, 2.75f, -16.11f), 200, 100);
        Target(c, Vec(6.87f, 8.85f, -1.43f), 200, 100);
        break;
    case 5200:
        Scroll(-0.6f, 0.0f, 0.0f);
        Eye(c, Vec(6.7f, 10.49f, -10.21f), 300, 150);
        Target(c, Vec(2.63f, 0.33f, 4.92f), 300, 150);
        Roll(c, 0.0f, 1, 0);
        break;
    // Comes 200 frames into the 300-frame moves begun at 5200, so the camera turns to the new
    // goals before it reaches the old ones.
    case 5400:
        Scroll(-0.4f, 0.0f, 0.0f);
        Eye(c, Vec(-2.75f, -9.63f, -9.78f), 300, 150);
        Target(c, Vec(-0.72f, -4.69f, 8.3f), 300, 150);
        break;
    default:
        break;
    }
    // Sea spray under a fighter that flies low, thicker at higher quality.
    const u32 sprayEvery = GameConfig.quality >= 2 ? 2 : (GameConfig.quality == 1 ? 4 : 8);
    const Vec& p = PlayerState.position;
    // The range ends just before the key at 3400 lifts the view target from y -8.55 to 8.85. A
    // fighter at exactly y 0 raises no spray.
    if (StageFrame >= 1201 && StageFrame <= 3399 && StageFrame % sprayEvery == 0 && p.y < 0.0f) {
        // The spray stays at height -4 and moves towards negative z as the fighter sinks: at y =
        // -3 it lies 6 units before the fighter's own z.
        SprayPoint = Vec(p.x, -4.0f, p.z + 2.0f * p.y);
        const Vec direction(-1.0f, 0.0f, 0.0f);
        Effect3D_SpawnAtVec(1, 56, 23, &SprayPoint, &direction);
    }
    if (GameConfig.quality != 0 && StageFrame % 30 == 0) {
        SpawnViewCloud();
    }
}

void StageTimeline_Stage2()
{
    if (DemoRuns()) {
        return;
    }
    GameCamera* c = &StgCamera;
    switch (StageFrame) {
    case 0:
        Opening(1, 17, 0, true);
        break;
    // The braces are needed because a later case label may not jump over initialised locals. Both
    // ends of each move are given, so the opening view does not depend on where the camera was
    // left.
    case 3: {
        Manual(c);
        const Vec eyeFrom(-29.07f, 33.17f, 0.6f), eyeTo(-31.39f, 38.8f, 26.02f);
        const Vec targetFrom(-6.16f, -8.95f, 0.0f), targetTo(-10.5f, -11.86f, 16.04f);
        GameCamera_MoveEyeFromTo(c, &eyeFrom, &eyeTo, 400, 200);
        GameCamera_MoveTargetFromTo(c, &targetFrom, &targetTo, 400, 200);
        GameCamera_MoveRollFromTo(c, 0.0f, 37.0f, 400, 200);
        break;
    }
    case 400:
        Eye(c, Vec(-42.37f, 38.13f, -31.06f), 400, 200);
        Target(c, Vec(-15.95f, -7.7f, -13.01f), 400, 200);
        Roll(c, -35.8f, 400, 200);
        break;
    case 800:
        Eye(c, Vec(-39.03f, 34.45f, 41.79f), 500, 250);
        Target(c, Vec(-16.0f, -16.98f, 27.15f), 500, 250);
        Roll(c, 37.8f, 500, 250);
        break;
    case 1300:
        Eye(c, Vec(-24.83f, 40.86f, -25.92f), 500, 250);
        Target(c, Vec(0.58f, -1.45f, -10.32f), 500, 250);
        Roll(c, -40.0f, 500, 250);
        break;
    case 1800:
        Eye(c, Vec(-12.42f, 23.85f, -42.92f), 600, 300);
        Target(c, Vec(8.56f, -27.19f, -9.88f), 600, 300);
        Roll(c, -70.0f, 600, 300);
        break;
    case 2800:
        Eye(c, Vec(-13.21f, 22.93f, -51.31f), 600, 300);
        Target(c, Vec(-10.7f, 5.57f, 15.88f), 600, 300);
        Roll(c, -90.0f, 600, 300);
        break;
    case 3100:
        Player_StartRibbonTrails(0);
        break;
    default:
        break;
    }
    // The first wandering move starts at 4700, but the next multiple of 500 is 5000, so it gets
    // 300 of its 500 frames. From then on each move has its full time.
    if (StageFrame == 4700 || (StageFrame > 4700 && StageFrame % 500 == 0)) {
        Manual(c);
        if (ViewMode != 0) {
            RandomCameraSide(500, 250);
        } else {
            RandomCameraAbove(500, 250, true);
        }
    }
}

void StageTimeline_Stage3()
{
    if (DemoRuns()) {
        return;
    }
    GameCamera* c = &StgCamera;
    // A copy made before the switch, so offsets from P start at where the fighter is on the key's
    // frame, however far an earlier move has taken it.
    const Vec P = PlayerState.position;
    switch (StageFrame) {
    case 0:
        Opening(0, 25, 0, true);
        break;
    case 200:
        Eye(c, Vec(-13.51f, 21.89f, -20.94f), 400, 200);
        Target(c, Vec(-25.46f, -3.79f, 34.12f), 400, 200);
        Roll(c, -5.0f, 400, 200);
        break;
    case 600:
        Eye(c, Vec(-9.94f, 13.58f, -25.82f), 600, 300);
        Target(c, Vec(-1.59f, -9.12f, 31.39f), 600, 300);
        Roll(c, 5.0f, 400, 200);
        break;
    case 1300:
        Eye(c, Vec(-8.27f, -12.16f, -2.01f), 100, 50);
        Target(c, Vec(-8.87f, -32.59f, 7.21f), 100, 50);
        Roll(c, -1.6f, 400, 200);
        break;
    case 1400:
        Eye(c, Vec(-7.73f, -4.66f, -20.46f), 180, 90);
        Target(c, Vec(-5.89f, -14.89f, 31.83f), 180, 90);
        Roll(c, 0.0f, 180, 90);
        Scroll(-1.2f, 0.0f, 0.0f);
        break;
    case 2800:
        Eye(c, Vec(-7.73f, 4.66f, -15.46f), 600, 300);
        Target(c, Vec(-5.89f, -10.89f, 25.83f), 600, 300);
        break;
    case 3400:
        Eye(c, Vec(-7.64f, -35.31f, -70.91f), 600, 300);
        Target(c, Vec(-3.25f, -63.61f, 19.89f), 600, 300);
        break;
    case 10001:
        LockOn_Begin();
        // The scroll gets a z part from here on, so the mesh has to tile along z as well or its
        // edge could drift into view.
        StageState.scrollFlags |= STAGE_TILE_Z;
        Scroll(-0.4f, 0.0f, -0.08f);
        PlayerMove(Vec(P.x, P.y + 5.0f, P.z - 3.0f), 300, 150);
        PlayerTurn(Vec(0.0f, kPi / 3.0f, 0.0f), 400, 200);
        // 5.061455 radians is about 290 degrees.
        PlayerTwist(PlayerState.twist, 5.061455f, 700, 350);
        break;
    case 10002:
        for (GameCamera* camera : {&ChrCamera, &StgCamera}) {
            Eye(camera, Vec(-15.75f, 22.8f, -10.33f), 500, 250);
            Target(camera, Vec(-13.17f, 27.54f, 14.18f), 500, 250);
            Roll(camera, 0.0f, 500, 250);
        }
        break;
    case 10300:
        PlayerMove(Vec(P.x + 10.0f, P.y + 5.0f, P.z - 5.0f), 200, 100);
        break;
    case 10400:
        PlayerMove(Vec(P.x - 12.0f, P.y - 2.0f, P.z - 10.0f), 300, -3);
        PlayerTurn(Vec(0.0f, -kPi / 2.0f, 0.0f), 90, 45);
        PlayerTwist(PlayerState.twist, -5.2359877f, 400, -4);
        break;
    case 10700:
        for (GameCamera* camera : {&ChrCamera, &StgCamera}) {
            Eye(camera, Vec(-8.0f, 25.0f, -32.0f), 240, 120);
            Target(camera, Vec(-8.0f, 25.0f, 0.0f), 240, 120);
        }
        PlayerMove(Vec(P.x - 15.0f, P.y - 2.0f, P.z), 40, -4);
        break;
    case 10820:
        LockOn_End();
        // Must come before PlayerMove, which takes the current position as its start; otherwise
        // the fighter would glide in from wherever the last move left it.
        PlayerState.position = Vec(-18.0f, 24.0f, -16.0f);
        PlayerMove(Vec(-13.0f, 24.0f, -16.0f), 120, -2);
        // Ends the eased turn mode first, so that an old turn cannot write over the rotation set
        // below.
        PlayerState.rotMode = PLAYER_ROT_NONE;
        PlayerState.rotVector = Vec(0.0f, 0.0f, 0.0f);
        PlayerState.rotation = Vec(0.0f, kPi / 2.0f, 0.0f);
        PlayerTwist(-2.0f * kPi, 0.0f, 120, 60);
        break;
    case 10940:
        // 120 frames after 10820, when the fighter's entry move and twist have run out.
        PlayerFlags(PLAYER_FLAG_NOPAD, 0);
        break;
    case 11200:
        Scroll(-0.4f, 0.0f, -0.0f);
        break;
    default:
        break;
    }
    if (GameConfig.quality == 2 && StageFrame < 40000 && StageFrame % 30 == 0) {
        SpawnViewCloud();
    }
    // Cut-scene step keys: each moves the step on so that it acts once.
    switch (DemoState.step) {
    // Reached only while DF_RUN is clear, because the function returns above otherwise. The even
    // steps act and leave an odd one behind; nothing here moves an odd step on.
    case 40:
        Stage_SetViewMode(2);
        BothView(Vec(-10.8f, -22.0f, 0.0f), Vec(9.8f, -22.0f, 0.0f), 120, 60);
        PlayerState.pullGoal.x = -5.0f;
        PlayerState.pullGoal.y = -23.0f;
        PlayerFlags(0xA00, 0x3000);
        ++DemoState.step;
        break;
    case 42:
        // Drops the y pull alone and leaves the pulls on the other axes as they are.
        PlayerFlags(PLAYER_FLAG_PULL_Y, 0);
        ++DemoState.step;
        break;
    case 44:
        Stage_SetViewMode(1);
        BothView(Vec(1.27f, -15.55f, -14.52f), Vec(2.16f, -25.46f, 6.58f), 120, 60);
        PlayerState.pullGoal.z = 0.0f;
        PlayerFlags(0x3000, 0x4A00);
        ++DemoState.step;
        break;
    case 46:
        PlayerFlags(PLAYER_FLAG_PULL_Z, 0);
        ++DemoState.step;
        break;
    default:
        break;
    }
}

void StageTimeline_Stage4()
{
    if (DemoRuns()) {
        return;
    }
    GameCamera* c = &StgCamera;
    // Shared by the four keys from 800 to 3000: once the camera has arrived, it stays in place and
    // only turns and rolls.
    const Vec E(-4.74f, 33.55f, -1.64f);
    switch (StageFrame) {
    case 0:
        Opening(0, 33, 0, true);
        break;
    case 800:
        Manual(c);
        Eye(c, E, 200, 100);
        Target(c, Vec(16.02f, 10.32f, -16.35f), 200, 100);
        Roll(c, 45.0f, 200, 100);
        Scroll(-0.4f, 0.0f, -0.0f);
        break;
    case 1000:
        Eye(c, E, 400, 200);
        Target(c, Vec(20.4f, 13.59f, 14.38f), 400, 200);
        Roll(c, -45.0f, 400, 200);
        break;
    case 2000:
        Eye(c, E, 500, 250);
        Target(c, Vec(23.37f, 11.65f, 4.25f), 500, 250);
        Roll(c, -18.0f, 500, 250);
        break;
    case 3000:
        Eye(c, E, 500, 250);
        Target(c, Vec(20.86f, 8.38f, -5.85f), 500, 250);
        Roll(c, 10.0f, 500, 250);
        Scroll(-0.2f, 0.0f, -0.0f);
        break;
    case 5600:
        Eye(c, Vec(4.4f, 28.46f, 17.07f), 240, 120);
        Target(c, Vec(21.83f, 8.55f, 16.79f), 240, 120);
        Roll(c, 0.0f, 240, 120);
        Scroll(-0.5f, 0.0f, -0.0f);
        break;
    default:
        break;
    }
    switch (GameSceneNo) {
    // Odd scene numbers are requests and even ones mean done. This switch never moves an even
    // number on, so each framing holds until the scene number is changed elsewhere.
    case 1:
        // Jumps past the last key, 5600, so that no timed camera move can break into the scene's
        // own framing.
        StageFrame = 10000;
        Eye(&ChrCamera, Vec(10.28f, 0.11f, -5.62f), 40, 20);
        Eye(&StgCamera, Vec(10.28f, 5.53f, -5.62f), 40, 20);
        Target(&ChrCamera, Vec(-2.97f, 0.12f, 3.58f), 40, 20);
        Target(&StgCamera, Vec(-2.97f, 1.25f, 3.58f), 40, 20);
        PlayerFlags(0, PLAYER_FLAG_PULL_X);
        PlayerState.pullGoal.x = -5.0f;
        ++GameSceneNo;
        break;
    case 3:
        Eye(&ChrCamera, Vec(0.0f, 0.0f, -16.0f), 60, 30);
        // Eye and target are both 5 higher than the fighter camera's, so the two look in parallel
        // and the background is seen from higher up.
        Eye(&StgCamera, Vec(0.0f, 5.0f, -16.0f), 60, 30);
        Target(&ChrCamera, Vec(0.0f, 0.0f, 0.0f), 60, 30);
        Target(&StgCamera, Vec(0.0f, 5.0f, 0.0f), 60, 30);
        Roll(&ChrCamera, 0.0f, 60, 30);
        Roll(&StgCamera, 0.0f, 60, 30);
        ++GameSceneNo;
        break;
    case 5:
        Scroll(-0.2f, 0.0f, 0.0f);
        Stage_SetViewMode(1);
        PlayerState.pullGoal.z = 0.0f;
        PlayerFlags(PLAYER_FLAG_PULL_X, PLAYER_FLAG_PULL_Z);
        ++GameSceneNo;
        break;
    default:
        break;
    }
}

void StageTimeline_Stage5()
{
    switch (StageFrame) {
    case 0:
        Opening(0, 41, 0, true);
        break;
    case 1340:
        Manual(&ChrCamera);
        Manual(&StgCamera);
        Eye(&ChrCamera, Vec(0.0f, 0.0f, -16.0f), 180, 90);
        Target(&ChrCamera, Vec(0.0f, 0.0f, 0.0f), 180, 90);
        Roll(&ChrCamera, 0.0f, 180, 90);
        Eye(&StgCamera, Vec(0.0f, 0.0f, -22.0f), 180, 90);
        Target(&StgCamera, Vec(0.0f, 0.0f, 0.0f), 180, 90);
        Roll(&StgCamera, 0.0f, 180, 90);
        break;
    // Halfway through the 180-frame camera move begun at 1340, so the view mode changes while the
    // camera is in motion. The keys at 3000 and 3120 likewise fall in the middle of 120-frame
    // moves.
    case 1430:
        Stage_SetViewMode(1);
        PlayerState.pullGoal.z = 0.0f;
        PlayerFlags(0, PLAYER_FLAG_PULL_Z);
        break;
    case 2940:
        BothView(Vec(-16.0f, 0.5f, 0.0f), Vec(0.0f, -2.8f, 0.0f), 120, 60);
        break;
    case 3000:
        Stage_SetViewMode(2);
        PlayerState.pullGoal.x = -5.0f;
        PlayerState.pullGoal.y = 0.0f;
        PlayerFlags(0x4F00, 0x3000);
        break;
    case 3060:
        // The small x offset keeps the eye from standing exactly above the target, where a look-at
        // with y as its up direction has no defined sideways axis.
        Eye(&ChrCamera, Vec(-0.01f, 16.0f, 0.0f), 120, 60);
        Target(&ChrCamera, Vec(0.0f, 0.0f, 0.0f), 120, 60);
        Eye(&StgCamera, Vec(-2.0f, 22.0f, 0.0f), 120, 60);
        Target(&StgCamera, Vec(5.5f, 0.0f, 0.0f), 120, 60);
        break;
    case 3120:
        Stage_SetViewMode(0);
        break;
    case 3180:
        PlayerFlags(0x7F00, 0);
        break;
    case 6050:
        BothView(Vec(-16.0f, 0.5f, 0.0f), Vec(0.0f, -2.8f, 0.0f), 150, 75);
        break;
    case 6200:
        Stage_SetViewMode(2);
        PlayerState.pullGoal.x = -5.0f;
        PlayerFlags(0x6F00, PLAYER_FLAG_PULL_X);
        break;
    default:
        break;
    }
    if (GameSceneNo == 1) {
        GameSceneNo = 2;
        PlayerFlags(0, 0x7000);
        PlayerState.pullGoal = Vec(-5.0f, 0.0f, 30.0f);
        // The counter must start afresh, or the swing would begin at whatever the work bytes held.
        // Scene 2 is an else branch, so its first step comes on the next call.
        StageTimeline_SetSwing(StageSwing{});
        // Same duration and mode as the swing's offset, so the target moves out along z together
        // with the centre of the circle.
        Target(&ChrCamera, Vec(0.0f, -0.0f, 30.0f), 180, 90);
        Target(&StgCamera, Vec(0.0f, -0.0f, 30.0f), 180, 90);
    } else if (GameSceneNo == 2) {
        // The cameras swing half round the fighter and back out behind it.
        StageSwing swing = StageTimeline_GetSwing();
        swing.angle = KIV_AccelMove(0.0f, -180.0f, swing.counter, 180, 90);
        swing.offset = KIV_AccelMove(0.0f, 30.0f, swing.counter, 180, 90);
        // A circle of radius 16 whose centre slides along z. It starts at z = 16 and ends at -16 +
        // 30 = 14, on the other side of the fighter's axis.
        const Vec eye(16.0f * SinDeg(swing.angle), 0.0f, 16.0f * CosDeg(swing.angle) + swing.offset);
        for (GameCamera* camera : {&ChrCamera, &StgCamera}) {
            camera->eye = eye;
            // The goal is set along with the eye so that the camera's own easing has no older goal
            // to return to.
            camera->goalEye = eye;
        }
        swing.counter += 1;
        StageTimeline_SetSwing(swing);
        // The counter has already been raised, so steps 0 to 180 are all shown, 181 in number. The
        // one-frame move to z = 14 below matches the last step.
        if (swing.counter > 180) {
            StageState.scrollRotSpeedTarget = Vec(0.0f, 0.2f * kDegToRad, 0.0f);
            Eye(&ChrCamera, Vec(0.0f, 0.0f, 14.0f), 1, 0);
            Eye(&StgCamera, Vec(0.0f, 0.0f, 14.0f), 1, 0);
            PlayerFlags(0x7F00, 0);
            GameSceneNo = 3;
        }
    }
}

void StageTimeline_Stage6()
{
    switch (StageFrame) {
    case 0:
        Opening(2, 49, 0, true);
        break;
    case 1800:
        // The scene switch further down runs in the same call, so scene 2 already acts on this
        // frame.
        GameSceneNo = 2;
        BothView(Vec(-16.0f, 0.0f, 0.0f), Vec(0.0f, -0.0f, 0.0f), 120, 60);
        break;
    case 1920:
        Eye(&ChrCamera, Vec(-0.01f, 16.0f, 0.0f), 120, 60);
        Eye(&StgCamera, Vec(-2.68f, 15.16f, 0.36f), 120, 60);
        Target(&StgCamera, Vec(6.76f, 2.27f, 11.93f), 120, 60);
        Roll(&StgCamera, -45.0f, 120, 60);
        break;
    case 2040:
        Stage_SetViewMode(0);
        PlayerFlags(0x1C7F00, 0);
        GameSceneNo = 3;
        break;
    default:
        break;
    }
    if (GameSceneNo < 4) {
        if (GameConfig.quality != 0 && !DemoRuns() && StageFrame % 60 == 0) {
            SpawnCloud(109, 120.0f, -32.0f, -96.0f, 100.0f);
        }
        // Dawn: the light warms to white and the sky darkens over 8000 frames.
        f32 t = static_cast<f32>(StageFrame) / 8000.0f;
        // Holds the end values after frame 8000. At frame 4000 t is 0.5, which gives darkness 0.4
        // and a directional light of 1, 0.85, 0.65.
        t = Clamp(t, 0.0f, 1.0f);
        StageState.darknessTarget = 0.8f * t;
        const Vec direction(5.0f, -15.0f, -15.0f);
        KIV_SetDirLight(1, &direction, 1.0f, KIV_Lerp(0.7f, 1.0f, t), KIV_Lerp(0.3f, 1.0f, t), 0.15f, 0.25f);
        // The ambient light goes from reddish to an even grey: 0.5, 0.2, 0.1 at the start, 0.4,
        // 0.25, 0.2 halfway and 0.3 for all three at the end.
        const f32 r = KIV_Lerp(0.5f, 0.3f, t);
        const f32 g = KIV_Lerp(0.2f, 0.3f, t);
        const f32 b = KIV_Lerp(0.1f, 0.3f, t);
        Stage_SetPlayerLight(r, g, b);
        Stage_SetEnemyLight(r, g, b);
    } else if (GameSceneNo >= 5 && GameSceneNo <= 19) {
        GameCamera* c = &StgCamera;
        Manual(c);
        // Degrees, so one full circle of the target takes 2880 frames. The circle has radius 50
        // and lies in the plane x = 10.
        const f32 w = static_cast<f32>(FrameCounter) / 8.0f;
        c->target = Vec(10.0f, 50.0f * CosDeg(w), 50.0f * SinDeg(w));
        c->roll.x += 0.05f;
        // Goals follow the values just written, so the camera's easing does not pull against the
        // circling and the steady roll.
        c->goalTarget = c->target;
        c->goalRoll = c->roll;
    }
    switch (GameSceneNo) {
    case 1:
        PlayerState.position.z += 0.05f;
        break;
    case 2:
        PlayerFlags(0, 0x7000);
        PlayerState.pullGoal = Vec(-5.0f, 0.0f, 0.0f);
        // Closes 5 percent of the remaining angle each frame, so the turn is quick at first and
        // slows down: after 60 frames about 5 percent of it is left.
        PlayerState.rotation.y = KIV_Lerp(PlayerState.rotation.y, kPi / 2.0f, 0.05f);
        break;
    case 3:
        Manual(&StgCamera);
        // The interval equals the move's duration, so one move ends as the next begins. Scene 3 is
        // set at 2040, and the first draw follows at 2100.
        if (StageFrame % 300 == 0) {
            RandomCameraAbove(300, 150, false);
        }
        break;
    case 6:
        ViewMode = 2;
        // Only the fighter camera is moved, because the stage camera is driven by the circling
        // above during scenes 5 to 19.
        Eye(&ChrCamera, Vec(-16.0f, 0.0f, 0.0f), 120, 60);
        PlayerFlags(0, PLAYER_FLAG_PULL_Z);
        PlayerState.pullGoal.z = 0.0f;
        GameSceneNo = 7;
        break;
    case 8:
        ViewMode = 1;
        Eye(&ChrCamera, Vec(0.0f, 0.0f, -16.0f), 120, 60);
        GameSceneNo = 9;
        break;
    // Leaves the scene number alone, so these flags are cleared again on every call while scene 10
    // lasts.
    case 10:
        PlayerFlags(0x7F00, 0);
        break;
    default:
        break;
    }
}
