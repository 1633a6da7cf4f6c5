/*
 * Moves, aims and fires the pair of BITs beside the fighter. PlayerBit_Update runs once per BIT
 * and frame: it calls the weapon mode's enter step while the mode is at frame 0, then its update
 * step, which sets goals, places the BIT and fires, and last eases the remaining values and
 * rebuilds the mesh matrix. Both BITs read and write the shared PlayerState, where the timers, the
 * gauge and the lock-on target live. Work needed once per pair, such as choosing the target, is
 * done by side 0, and it has to be updated before the other side for the lock-on charge to work.
 * PlayerBit_Initialize must come before the rest.
 */
#include "Player/Player_Bit.h"

#include "Effect/Effect3D.h"
#include "Effect/PrgEffectTrail.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_Screen.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Input.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/Player_Weapon.h"
#include "Sound.h"
#include "System.h"
#include "Utility/OrbMtxRef.h"

#include <cmath>
#include <cstring>

namespace {

constexpr f32 DEG_TO_RAD = 0.01745329f;
constexpr f32 RAD_TO_DEG = 57.29578f;
constexpr f32 WINDER_ANGLE = 45.0f; // degrees off the fighter's axis at spread 0
// Added to the 45 degrees of WINDER_ANGLE, this limit lets the winder aim from 15 to 75 degrees
// off the axis, the same range that the marker's wedge shows.
constexpr f32 SPREAD_LIMIT = 30.0f;
constexpr f32 SPREAD_STEP = 2.0f;
constexpr s16 MARKER_HOLD_FRAMES = 60;
constexpr int SE_CATEGORY = 1;
constexpr int SE_SHOT1 = 10;
constexpr int SE_SHOT2 = 11;
constexpr int SE_SHOTB = 20;
constexpr int SE_BITLOOP = 22;
constexpr int SE_LOCKON = 28;
constexpr f32 AIM_STEP = 8.0f;
constexpr f32 AIM_MIN = 16.0f;
constexpr f32 AIM_MAX = 624.0f;
constexpr f32 AIM_CATCH = 32.0f;
constexpr s32 LOCKON_FIRE_FRAMES = 10;
constexpr s32 HOMING_TRAIL = 48;
// Homing shot types by fighter type.
constexpr s32 HOMING_TYPE[3] = {4, 11, 16};
constexpr int LOOP_FADE_FRAMES = 8;

bool SideView()
{
    return ViewMode == 1;
}

// The sine and cosine of an angle in degrees, from the table.
void SinCos(f32 degrees, f32* s, f32* c)
{
    // The cosine is the sine a quarter turn further on, so cos 15 is read as sin 105. Masking the
    // index wraps it past the end of the table, which works only for a table size that is a power
    // of two.
    const int index = KIV_SinIndex(degrees);
    *s = KIV_SinTable[index];
    *c = KIV_SinTable[(index + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
}

// A cut-scene that has not handed the BITs to the player.
bool DemoHoldsBits()
{
    return (DemoState.flags & DF_RUN) && !(DemoState.flags & DF_PLAYERCTRL);
}

// The orbit goal that keeps the BITs on either side of the fighter.
f32 DefaultOrbitGoal(const BitState* bit, bool sideView)
{
    // Orbit angles are in degrees but the fighter's rotation is in radians. At yaw 0 the pair aims
    // for 90 and 270 in the side view and for 0 and 180 otherwise, half a turn apart.
    const f32 yaw = PlayerState.rotation.y * RAD_TO_DEG;
    if (sideView) {
        return yaw + (bit->side == 0 ? 90.0f : 270.0f);
    }
    return yaw + (bit->side == 0 ? 0.0f : 180.0f);
}

// The side view counts for the orbit goals only in play.
f32 DefaultOrbitGoal(const BitState* bit)
{
    return DefaultOrbitGoal(bit, SideView() && !DemoHoldsBits());
}

// The current angle and its goal are wrapped together so that the gap between them stays the same.
// An orbit of 365 with a goal of 455 becomes 5 and 95; wrapping only one of them would send the
// BIT swinging back round the circle.
void SpinOrbit(BitState* bit, f32 step)
{
    bit->orbitGoal += step;
    if (bit->orbit > 360.0f) {
        bit->orbit -= 360.0f;
        bit->orbitGoal -= 360.0f;
    }
}

// followPoint trails the fighter; the BIT sits at the offset along the
// fighter's forward axis plus its point on the orbit circle.
void PlaceBit(BitState* bit, const D3DXVECTOR3& circle)
{
    const PlayerRecord* p = &PlayerState;
    KIV_Vec3Approach(&bit->followPoint, &bit->followPoint, &p->position, 0.2f);
    D3DXVECTOR3 base(0.0f, 0.0f, 0.0f);
    // The offset is turned by the fighter's matrix without its translation, since followPoint
    // already supplies the place. Without a mesh the offset is dropped. The circle point is added
    // in world axes, so it does not turn with the fighter here.
    if (p->mesh) {
        const D3DXVECTOR3 local(0.0f, 0.0f, bit->zOffset);
        KIV_Vec3TransformNormal(&base, &p->mesh->world, &local);
    }
    KIV_Vec3Add(&bit->position, &bit->followPoint, &base);
    KIV_Vec3Add(&bit->position, &bit->position, &circle);
}

// Gatling mode levels the pitch, so its BITs stay flat when the fighter tilts; lock-on mode
// follows the full rotation.
void ApproachFighterAngles(BitState* bit, f32 rate, bool levelPitch)
{
    D3DXVECTOR3 goal = PlayerState.rotation;
    if (levelPitch) {
        goal.x = 0.0f;
    }
    KIV_Vec3Approach(&bit->angles, &bit->angles, &goal, rate);
}

// Clearing the pointer makes a second call do nothing, which lets the enter steps call this
// without knowing whether a sound is running.
void StopLoopSound(BitState* bit)
{
    if (bit->loopSound) {
        OXSND_Stop(bit->loopSound, LOOP_FADE_FRAMES);
        bit->loopSound = nullptr;
    }
}

// Like the loop sound, the trail is forgotten once stopped, so repeated calls do nothing.
void EndTrail(BitState* bit)
{
    if (bit->trail) {
        PrgEffect_Stop(bit->trail);
        bit->trail = nullptr;
    }
}

// The bonus fighter's winder BITs draw a ribbon behind them.
void StartTrail(BitState* bit)
{
    PrgTrailParams trail{};
    trail.flags = 0x281;
    trail.blendMode = 1;
    trail.texture = SceneWorkTexture;
    trail.segments = 16;
    trail.subSteps = 2;
    // The trail is given the address of the BIT's own matrix rather than a copy of its values.
    trail.matrix = &bit->mesh.world;
    trail.headWidth = 0.5f;
    trail.centreColour = 0xFFFFFFFF;
    trail.edgeColour = 0x00FF2040;
    trail.hold = -1;
    trail.layers = 1;
    bit->trail = PrgEffect_Spawn3(&trail);
}

void StartLoopSound(BitState* bit)
{
    bit->loopSound = OXSND_Play(SE_CATEGORY, SE_BITLOOP, true, false);
    // If no sound could be started the pointer stays null, and there is nothing to place or to
    // stop later.
    if (!bit->loopSound) {
        return;
    }
    Sound_PlayAt(bit->loopSound, &bit->position, false, false);
    MTXREF_T source;
    MTXREF_Clear(&source);
    MTXREF_SetMatrix(&source, &bit->mesh.world);
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    OXSND_Set3DSource(bit->loopSound, &source, offset, false, true);
}

// Aim spread of the winder, steered while a fire or BIT action is held.
void SteerSpread(BitState* bit)
{
    const PlayerRecord* p = &PlayerState;
    if (p->flags & PLAYER_FLAG_PAD_OFF) {
        return;
    }
    if (!Input_ActionHeld(PLAYER_ACTION_BIT, false) && !Input_ActionHeld(PLAYER_ACTION_GATLING, false) &&
        !Input_ActionHeld(PLAYER_ACTION_LOCKON, false)) {
        return;
    }
    const u32 more = SideView() ? PLAYER_BUTTON_RIGHT : PLAYER_BUTTON_UP;
    const u32 less = SideView() ? PLAYER_BUTTON_LEFT : PLAYER_BUTTON_DOWN;
    if (Input_ButtonHeld(more, false)) {
        Value_StepFloat(&bit->spread, -SPREAD_LIMIT, SPREAD_LIMIT, SPREAD_STEP, 0);
        Value_StepFloat(&bit->spreadGoal, -SPREAD_LIMIT, SPREAD_LIMIT, SPREAD_STEP, 0);
    }
    if (Input_ButtonHeld(less, false)) {
        Value_StepFloat(&bit->spread, -SPREAD_LIMIT, SPREAD_LIMIT, -SPREAD_STEP, 0);
        Value_StepFloat(&bit->spreadGoal, -SPREAD_LIMIT, SPREAD_LIMIT, -SPREAD_STEP, 0);
    }
    // The other modes ease the spread towards 0, so the goal is kept here for
    // PlayerBit_EnterWinder to restore.
    bit->keptSpread = bit->spread;
    bit->keptSpreadGoal = bit->spreadGoal;
    // Restarts the marker's 60 frame wait while the action is held, so it begins to fade out only
    // after the player lets go.
    bit->markerHold = 0;
    bit->markerFadeGoal = 1.0f;
}

// The test is for equality with the maximum of the current weapon mode, so changing the mode can
// change the answer for the same gauge.
bool GaugeFull()
{
    const PlayerRecord* p = &PlayerState;
    return p->gauge == static_cast<u32>(WeaponGaugeMax[p->weaponMode]);
}

// The BITs fire only while the pad steers the fighter and the mode's
// charge lock is off.
bool MayFire(u32 chargeLock)
{
    return !(PlayerState.flags & (PLAYER_FLAG_PAD_OFF | chargeLock));
}

// The mesh matrix is rebuilt at the end of PlayerBit_Update, so while the BIT fires this is still
// where it stood after the previous frame, whereas bit->position is already the new place.
D3DXVECTOR3 Muzzle(const BitState* bit)
{
    D3DXVECTOR3 muzzle;
    KIV_GetMtxRow(&muzzle, 3, &bit->mesh.world);
    return muzzle;
}

D3DXVECTOR3 FighterPoint()
{
    const PlayerRecord* p = &PlayerState;
    // Without a mesh there is no matrix to read, and the plain position stands in.
    if (!p->mesh) {
        return p->position;
    }
    D3DXVECTOR3 point;
    KIV_GetMtxRow(&point, 3, &p->mesh->world);
    return point;
}

void PlaySoundAt(int index, const D3DXVECTOR3* position)
{
    Sound_PlayAt(OXSND_Play(SE_CATEGORY, index, false, false), position, true, false);
}

// The shot is only flagged as ending. Dropping the pointer frees the BIT to start another beam, so
// the old one must not be reached through the BIT afterwards.
void EndBeam(BitState* bit)
{
    if (bit->beam) {
        bit->beam->flags |= PSHOT_ENDING;
        bit->beam = nullptr;
    }
}

// A beam held by the BIT; both ends of its capsule ride on the BIT.
void StartBeam(BitState* bit, s32 type, u32 flags)
{
    PlayerShotParams shot{};
    shot.flags = flags;
    shot.meshSlot = 1;
    shot.position = Muzzle(bit);
    shot.angles = bit->angles;
    shot.speed = 0.8f;
    shot.damage = 3;
    bit->beam = PlayerShot_Create(type, &shot);
    // Creation can fail, which leaves the beam null. The counter is set to 0 either way, so
    // another try waits until it has reached the caller's threshold again.
    if (bit->beam) {
        // Both frames point into this BIT, so the far end's z offset is the beam's length along
        // the BIT's forward axis. The BIT has to outlive these pointers.
        bit->beam->capsule.capsule.frameA = &bit->mesh.world;
        bit->beam->capsule.capsule.frameB = &bit->mesh.world;
    }
    bit->frameCounter = 0;
}

void FireGatling(BitState* bit)
{
    PlayerRecord* p = &PlayerState;
    const bool overdrive = p->fighterType == PLAYER_TYPE_OVERDRIVE;
    // With neither a burst nor a charge running, a held beam is let go and nothing is fired.
    if (p->burstTimer == 0 && p->gatlingChargeTimer == 0) {
        EndBeam(bit);
        return;
    }
    // The frame counter is the cool-down and grows by one per update. Reset to 0 it allows a shot
    // every 2 frames, reset to 1 one per frame, and reset to -30 one after 32 frames.
    if (MayFire(PLAYER_FLAG_NO_GATLING_CHARGE) && bit->frameCounter >= 2) {
        PlayerShotParams shot{};
        shot.meshSlot = 1;
        shot.angles = bit->angles;
        shot.phaseStep = 0.0f;
        if (overdrive) {
            if (!bit->beam) {
                StartBeam(bit, 9, PSHOT_GATLING);
            }
        } else if (p->fighterType == PLAYER_TYPE_BONUS) {
            // Below 59, which includes no charge at all, both BITs fire a 30 damage shot from
            // their own muzzles. From 59 up, side 0 alone fires a 100 damage shot from the
            // fighter, so that the pair does not double it.
            if (p->gatlingChargeTimer < 59) {
                shot.flags = PSHOT_GATLING;
                shot.position = Muzzle(bit);
                shot.speed = 0.4f;
                shot.damage = 30;
                PlayerShot_Create(12, &shot);
                bit->frameCounter = -30;
            } else if (bit->side == 0) {
                shot.position = FighterPoint();
                shot.speed = 0.8f;
                shot.damage = 100;
                PlayerShot_Create(14, &shot);
                bit->frameCounter = -45;
            }
            if (bit->side == 0) {
                PlaySoundAt(SE_SHOTB, &bit->position);
            }
        } else {
            // Without a charge each BIT fires for 6 damage. During one, side 0 fires a 500 damage
            // shot from the fighter in each frame, and the other side stays quiet.
            if (p->gatlingChargeTimer == 0) {
                shot.flags = PSHOT_GATLING;
                shot.position = Muzzle(bit);
                shot.speed = KIV_RandFloat(1, 0.8f, 1.2f);
                shot.damage = 6;
                PlayerShot_Create(2, &shot);
                bit->frameCounter = 0;
            } else if (bit->side == 0) {
                shot.position = FighterPoint();
                shot.speed = 1.6f;
                shot.damage = 500;
                PlayerShot_Create(5, &shot);
                bit->frameCounter = 1;
            }
            // One sound serves the pair, so it is left to side 0.
            if (bit->side == 0) {
                PlaySoundAt(SE_SHOT1, &bit->position);
            }
        }
    }
    // A charged beam is wide and strong, and ends with the charge.
    if (overdrive && bit->beam) {
        // Set anew in each update, because the charge can begin while a beam is already held and
        // the same beam then has to change its width and damage.
        const bool charged = p->gatlingChargeTimer > 0;
        bit->beam->damage = charged ? 7 : 3;
        bit->beam->capsule.capsule.radius = charged ? 1.8f : 0.3f;
        if (p->gatlingChargeTimer == 1) {
            EndBeam(bit);
        }
    }
}

void FireWinder(BitState* bit)
{
    PlayerRecord* p = &PlayerState;
    if (p->fighterType == PLAYER_TYPE_BONUS) {
        // A stream of blasts whether fire is held or not.
        if (DemoHoldsBits() || !MayFire(PLAYER_FLAG_NO_WINDER_CHARGE)) {
            return;
        }
        PlayerShotParams shot{};
        // This branch never looks at the frame counter, so each BIT makes a blast per frame while
        // it may fire. The charge only adds a flag; damage and radius stay the same.
        shot.flags = p->winderChargeTimer > 0 ? PSHOT_WINDER | PSHOT_CHARGE : PSHOT_WINDER;
        shot.meshSlot = 1;
        shot.position = bit->position;
        shot.angles = bit->angles;
        shot.damage = 18;
        shot.radius = 0.6f;
        // The owner is set on the finished record, and only when creation gave one.
        if (PlayerShotRecord* record = PlayerShot_Create(15, &shot)) {
            record->owner = bit;
        }
        return;
    }
    if (p->burstTimer == 0) {
        EndBeam(bit);
        return;
    }
    // A running charge halves the rate: the counter restarts at 0, so a pair of shots leaves every
    // 6 frames instead of every 3.
    const s32 threshold = p->winderChargeTimer > 0 ? 6 : 3;
    if (!MayFire(PLAYER_FLAG_NO_WINDER_CHARGE) || bit->frameCounter < threshold) {
        return;
    }
    if (p->fighterType == PLAYER_TYPE_OVERDRIVE) {
        // A beam is made once and then held, so later updates have nothing to fire until it is let
        // go.
        if (!bit->beam) {
            StartBeam(bit, 10, PSHOT_WINDER);
        }
        return;
    }
    for (int i = 0; i < 2; ++i) {
        PlayerShotParams shot{};
        shot.flags = PSHOT_WINDER;
        shot.meshSlot = 1;
        shot.position = Muzzle(bit);
        shot.angles = bit->angles;
        // Scatters each shot by up to 10 degrees within the plane of play: pitch in the side view,
        // yaw in the others. Angles are in radians, hence the conversion.
        const f32 offset = KIV_RandFloat(1, -10.0f, 10.0f) * DEG_TO_RAD;
        if (SideView()) {
            shot.angles.x += offset;
        } else {
            shot.angles.y += offset;
        }
        shot.speed = KIV_RandFloat(1, 0.7f, 1.1f);
        shot.damage = 3;
        shot.phaseStep = 0.0f;
        PlayerShot_Create(3, &shot);
    }
    if (bit->side == 0) {
        PlaySoundAt(SE_SHOT2, &bit->position);
    }
    bit->frameCounter = 0;
}

// Type 0, dead enemies and those marked against locking are refused before the screen test is
// made.
bool Targetable(const EnemyRecord* enemy)
{
    return enemy->type != 0 && !(enemy->flags & (ENEMY_DEAD | ENEMY_NOLOCK)) && Enemy_IsOnScreen(enemy, false);
}

// The enemy's lock point when it has one (it follows the lock frame),
// else its position.
const D3DXVECTOR3* AimPoint(const EnemyRecord* enemy)
{
    return enemy->lockMatrix ? &enemy->lockPoint : &enemy->position;
}

// The projection gives whole pixels, so the distances measured from the aim cursor start from
// rounded coordinates.
void ProjectAimPoint(const EnemyRecord* enemy, f32* x, f32* y)
{
    POINT screen;
    KIV_WorldToScreen(0, &screen, AimPoint(enemy));
    *x = static_cast<f32>(screen.x);
    *y = static_cast<f32>(screen.y);
}

// The pointer must lie inside EnemyPool, otherwise the subtraction has no meaning.
s32 PoolIndex(const EnemyRecord* enemy)
{
    return static_cast<s32>(enemy - EnemyPool);
}

// Moves the aim cursor and takes the enemy whose aim point lies nearest to
// it, within 32; none that close keeps the target.
EnemyRecord* AimCursorTarget(EnemyRecord* current)
{
    PlayerRecord* p = &PlayerState;
    f32* cursor = p->aimCursor;
    if (Input_ButtonHeld(PLAYER_BUTTON_UP, false)) {
        cursor[1] -= AIM_STEP;
    }
    if (Input_ButtonHeld(PLAYER_BUTTON_DOWN, false)) {
        cursor[1] += AIM_STEP;
    }
    if (Input_ButtonHeld(PLAYER_BUTTON_LEFT, false)) {
        cursor[0] -= AIM_STEP;
    }
    if (Input_ButtonHeld(PLAYER_BUTTON_RIGHT, false)) {
        cursor[0] += AIM_STEP;
    }
    // The same bounds for y as for x: enemies below the screen stay out of reach.
    for (int axis = 0; axis < 2; ++axis) {
        cursor[axis] = cursor[axis] < AIM_MIN ? AIM_MIN : (cursor[axis] > AIM_MAX ? AIM_MAX : cursor[axis]);
    }
    EnemyRecord* nearest = nullptr;
    f32 best = AIM_CATCH;
    for (EnemyRecord& enemy : EnemyPool) {
        if (!Targetable(&enemy)) {
            continue;
        }
        f32 x;
        f32 y;
        ProjectAimPoint(&enemy, &x, &y);
        const f32 d = std::sqrt((x - cursor[0]) * (x - cursor[0]) + (y - cursor[1]) * (y - cursor[1]));
        // The comparison is strict: an enemy exactly 32 pixels away is not taken, and of two at
        // the same distance the one earlier in the pool wins.
        if (d < best) {
            best = d;
            nearest = &enemy;
        }
    }
    return nearest ? nearest : current;
}

// BIT 0 keeps the lock-on target: drops a lost one, picks or cycles in
// play, or takes the one under the aim cursor.
void UpdateTarget(BitState* bit)
{
    PlayerRecord* p = &PlayerState;
    if (bit->side != 0) {
        return;
    }
    // While a cut-scene holds the BITs or the lock-on attack is active, the target is dropped in
    // each frame, so locking starts from nothing afterwards.
    if (DemoHoldsBits() || (p->lockOn.flags & LOCKON_FLAG_ACTIVE)) {
        p->bitTarget = nullptr;
        p->lockCounter = 0;
        return;
    }
    if (p->bitTarget) {
        if (!Targetable(p->bitTarget)) {
            p->bitTarget = nullptr;
            p->lockCounter = 0;
            p->gauge = 0;
        } else {
            // Checked before the count goes up, so the sound is started in two successive frames
            // as the lock completes.
            if (p->lockCounter == LOCK_COUNTER_LOCKED - 1 || p->lockCounter == LOCK_COUNTER_LOCKED) {
                PlaySoundAt(SE_LOCKON, &p->bitTarget->position);
            }
            p->lockCounter += 1;
        }
    }
    // Taken after a lost target was cleared, so its replacement counts as a change below and
    // starts a new lock.
    EnemyRecord* const before = p->bitTarget;
    if (!(p->flags & PLAYER_FLAG_BIT_AIM)) {
        if (!p->bitTarget) {
            p->bitTarget = PlayerBit_FindTarget(bit, 0, ENEMY_POOL_SIZE);
        }
        if (!(p->flags & PLAYER_FLAG_PAD_OFF) && p->bitTarget &&
            (Input_ActionReleased(PLAYER_ACTION_BIT, false) || Input_ActionReleased(PLAYER_ACTION_GATLING, false) ||
             Input_ActionReleased(PLAYER_ACTION_WINDER, false))) {
            const s32 index = PoolIndex(p->bitTarget);
            EnemyRecord* next = PlayerBit_FindTarget(bit, index + 1, ENEMY_POOL_SIZE);
            // The search goes from the slot after the target to the end, then from the start up to
            // and including the target. For slot 5 that is 6 onwards, then 0 to 5, so a lone
            // target is found again and stays locked.
            p->bitTarget = next ? next : PlayerBit_FindTarget(bit, 0, index + 1);
        }
    } else {
        p->bitTarget = AimCursorTarget(p->bitTarget);
    }
    // A new target starts at a count of 15 rather than 0, but the gauge built up on the old one is
    // lost.
    if (p->bitTarget != before) {
        p->lockCounter = 15;
        p->gauge = 0;
    }
}

D3DXVECTOR3 RandomVector(f32 x0, f32 x1, f32 y0, f32 y1, f32 z0, f32 z1)
{
    // Drawn z, then y, then x.
    const f32 z = KIV_RandFloat(1, z0, z1);
    // Separate statements fix the order of the draws; C++ does not specify the order in which the
    // arguments of one call are evaluated.
    const f32 y = KIV_RandFloat(1, y0, y1);
    const f32 x = KIV_RandFloat(1, x0, x1);
    return D3DXVECTOR3(x, y, z);
}

// Transforms a point, translation included, so the result is a world position near the BIT and not
// a direction.
D3DXVECTOR3 InBitFrame(const BitState* bit, const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    KIV_Vec3Transform(&out, &bit->mesh.world, &v);
    return out;
}

void FireHoming(s32 type, const PlayerShotHomingParams& base, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2)
{
    // Works on a copy, so one prepared set of parameters can serve a whole volley while only the
    // two middle points change.
    PlayerShotHomingParams shot = base;
    shot.p1 = p1;
    shot.p2 = p2;
    PlayerShot_Create(type, &shot);
}

// Homing shots at the locked target while the lock-on button is held.
void FireLockOn(BitState* bit)
{
    PlayerRecord* p = &PlayerState;
    EnemyRecord* target = p->bitTarget;
    // Firing needs the button held, the pad in control, 10 frames on the counter, a completed lock
    // and a target that is still set.
    if (!Input_ActionHeld(PLAYER_ACTION_LOCKON, false) || (p->flags & PLAYER_FLAG_PAD_OFF) ||
        bit->frameCounter < LOCKON_FIRE_FRAMES || p->lockCounter < LOCK_COUNTER_LOCKED || !target) {
        return;
    }
    // A fighter type outside 0 to 2 falls back to 0, which keeps the index inside the three
    // entries of HOMING_TYPE.
    const u32 fighter = p->fighterType >= 0 && p->fighterType < 3 ? static_cast<u32>(p->fighterType) : 0;
    PlayerShotHomingParams shot{};
    shot.meshSlot = 1;
    shot.owner = bit;
    shot.target = target;
    // The address lets the shot look at the aim point again later, while p3 below keeps the place
    // it has now.
    shot.targetPoint = AimPoint(target);
    shot.p0 = Muzzle(bit);
    shot.p3 = *AimPoint(target);
    shot.homingTrailLength = HOMING_TRAIL;

    if (p->lockonChargeCount > 0) {
        shot.flags = 0x5008;
        shot.speed = 0.08f;
        shot.damage = 0;
        PlaySoundAt(SE_SHOT2, &bit->position);
        // The random start varies the wait for the next shot: from 0 it takes 10 frames, from 5
        // only 5.
        bit->frameCounter = KIV_RandInt(1, 0, 5);
        for (s32 i = 0; i < p->lockonChargeCount; ++i) {
            const D3DXVECTOR3 p1 = InBitFrame(bit, RandomVector(-8.0f, 8.0f, -5.0f, 5.0f, -8.0f, -1.0f));
            D3DXVECTOR3 p2 = InBitFrame(bit, RandomVector(-8.0f, 8.0f, -5.0f, 5.0f, 0.0f, 5.0f));
            // Puts the second middle point halfway in x between the first one and the target: with
            // the target at 10 and p1 at -4, it lies at 3.
            p2.x = (shot.p3.x + p1.x) / 2.0f;
            FireHoming(HOMING_TYPE[fighter], shot, p1, p2);
        }
        if (bit->side == 0) {
            // One more whose hit starts the hit charge.
            shot.flags = 0x4008;
            shot.speed = 0.07f;
            // This shot's second middle point is set off from the target in world axes, unlike the
            // volley's, which is placed in the BIT's frame.
            const D3DXVECTOR3 p1 = InBitFrame(bit, RandomVector(-8.0f, 8.0f, -5.0f, 5.0f, -8.0f, -1.0f));
            const D3DXVECTOR3 back = RandomVector(-8.0f, 8.0f, -5.0f, 5.0f, 0.0f, 5.0f);
            FireHoming(7, shot, p1, shot.p3 - back);
        } else {
            // Side 0 leaves the count alone so that the other BIT can fire its share. This side
            // clears it after its own volley, and if it ran first, side 0 would find no charge
            // left.
            p->lockonChargeCount = 0;
        }
        return;
    }

    shot.flags = 0x4008;
    if (p->fighterType == PLAYER_TYPE_BONUS) {
        D3DXVECTOR3 dir = RandomVector(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        KIV_Vec3Normalize(&dir, &dir);
        // The first middle point lies 5 units from the muzzle along a random direction, and the
        // second lies 3 units the opposite way from the midpoint between muzzle and target.
        const D3DXVECTOR3 p1 = shot.p0 + dir * 5.0f;
        const D3DXVECTOR3 p2 = (shot.p0 + shot.p3) * 0.5f - dir * 3.0f;
        shot.speed = KIV_RandFloat(1, 0.05f, 0.1f);
        shot.damage = 12;
        bit->frameCounter = KIV_RandInt(1, 6, 8);
        FireHoming(HOMING_TYPE[fighter], shot, p1, p2);
        PlaySoundAt(SE_SHOT1, &bit->position);
        return;
    }
    // Negative z puts the first middle point behind the BIT, so the shot sets out backwards; the
    // second is scattered round the target.
    const D3DXVECTOR3 p1 = InBitFrame(bit, RandomVector(-8.0f, 8.0f, -5.0f, 5.0f, -8.0f, -1.0f));
    const D3DXVECTOR3 p2 = shot.p3 - RandomVector(-5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f);
    if (p->fighterType == PLAYER_TYPE_OVERDRIVE) {
        shot.speed = KIV_RandFloat(1, 0.14f, 0.18f);
        shot.damage = 15;
        // Starting the counter between 2 and 7 leaves 8 to 3 frames until the next shot, a faster
        // rate than the plain fighter's below.
        bit->frameCounter = KIV_RandInt(1, 2, 7);
    } else {
        shot.speed = KIV_RandFloat(1, 0.07f, 0.09f);
        shot.damage = 20;
        bit->frameCounter = KIV_RandInt(1, 0, 5);
    }
    FireHoming(HOMING_TYPE[fighter], shot, p1, p2);
    PlaySoundAt(SE_SHOT2, &bit->position);
}

} // namespace

// Takes the first targetable slot from first up to but not including end, with both held to the
// pool. An empty range or one without a target gives null.
EnemyRecord* PlayerBit_FindTarget(BitState* bit, s32 first, s32 end)
{
    (void)bit;
    for (s32 i = first < 0 ? 0 : first; i < end && i < ENEMY_POOL_SIZE; ++i) {
        if (Targetable(&EnemyPool[i])) {
            return &EnemyPool[i];
        }
    }
    return nullptr;
}

void PlayerBit_Initialize(BitState* bit, u8 side)
{
    // Must come first, since the enter step below reads the beam, trail and sound pointers. It
    // also wipes those pointers without stopping anything, so a BIT that still holds one has to
    // let go of it before.
    std::memset(bit, 0, sizeof(*bit));
    if (PlayerState.bitMesh) {
        bit->mesh = *PlayerState.bitMesh;
    }
    bit->side = side;
    // The side must be set by now, because the orbit goal depends on it.
    PlayerBit_EnterGatling(bit);
    // The winder first opens at its narrowest aim, 45 - 30 = 15 degrees off the axis.
    bit->keptSpreadGoal = -30.0f;
    // The values start at their goals, so the BIT does not drift into place.
    bit->zOffset = bit->zOffsetGoal = -1.0f;
    bit->radius = bit->radiusGoal = 1.0f;
}

void PlayerBit_Release(BitState* bit)
{
    (void)bit;
}

void PlayerBit_Draw(BitState* bit)
{
    // A copy of a BIT.X that failed to load has nothing to draw.
    if (bit->mesh.mesh) {
        KIV_RenderMesh(&bit->mesh, 0, 1.0f);
    }
}

void PlayerBit_EnterGatling(BitState* bit)
{
    PlayerRecord* p = &PlayerState;
    bit->orbitGoal = bit->side == 0 ? 0.0f : 180.0f;
    bit->spreadGoal = 0.0f;
    bit->zOffsetGoal = -1.0f;
    bit->radiusGoal = 1.0f;
    bit->markerFadeGoal = 0.0f;
    p->flags &= ~PLAYER_FLAG_BIT_AIM;
    p->aimHold = 0;
    // A held beam lives through the change between gatling and winder; just its mode flag is
    // swapped. Entering lock-on ends it instead.
    if (p->fighterType == PLAYER_TYPE_OVERDRIVE && bit->beam) {
        bit->beam->flags = (bit->beam->flags & ~PSHOT_WINDER) | PSHOT_GATLING;
    }
    // This fighter's winder BITs face outwards, so they are turned back at once rather than eased
    // round.
    if (p->fighterType == PLAYER_TYPE_BONUS) {
        bit->goalAngles = p->rotation;
        bit->angles = p->rotation;
    }
    EndTrail(bit);
    StopLoopSound(bit);
}

void PlayerBit_EnterWinder(BitState* bit)
{
    PlayerRecord* p = &PlayerState;
    bit->zOffsetGoal = -1.0f;
    bit->markerHold = 0;
    bit->radiusGoal = 1.0f;
    // The marker starts invisible and fades in, which shows the aim range on each change to this
    // mode.
    bit->markerFade = 0.0f;
    bit->markerFadeGoal = 1.0f;
    bit->spreadGoal = bit->keptSpreadGoal;
    p->flags &= ~PLAYER_FLAG_BIT_AIM;
    p->aimHold = 0;
    if (p->fighterType == PLAYER_TYPE_OVERDRIVE) {
        if (bit->beam) {
            bit->beam->flags = (bit->beam->flags & ~PSHOT_GATLING) | PSHOT_WINDER;
            // Undoes the width and damage that a gatling charge may have given the beam, and ends
            // that charge with them.
            bit->beam->damage = 3;
            bit->beam->capsule.capsule.radius = 0.3f;
            p->gatlingChargeTimer = 0;
        }
    } else if (p->fighterType == PLAYER_TYPE_BONUS) {
        bit->markerFadeGoal = 0.0f;
        // A running trail has to end first, because starting one overwrites the pointer to it. The
        // same goes for the loop sound below.
        EndTrail(bit);
        StartTrail(bit);
        StopLoopSound(bit);
        StartLoopSound(bit);
    }
}

void PlayerBit_EnterLockOn(BitState* bit)
{
    PlayerRecord* p = &PlayerState;
    // The old lock is forgotten, so each entry into this mode has to build a new one.
    p->bitTarget = nullptr;
    p->lockCounter = 0;
    bit->markerFadeGoal = 0.0f;
    bit->zOffsetGoal = -1.0f;
    bit->radiusGoal = 1.0f;
    if (p->fighterType == PLAYER_TYPE_OVERDRIVE) {
        EndBeam(bit);
    }
    EndTrail(bit);
    StopLoopSound(bit);
}

void PlayerBit_UpdateGatling(BitState* bit)
{
    const PlayerRecord* p = &PlayerState;
    const bool bonus = p->fighterType == PLAYER_TYPE_BONUS;
    const bool demo = DemoHoldsBits();
    f32 s;
    f32 c;
    // With the gauge not full, or in a cut-scene, these BITs hold still beside the fighter. A full
    // gauge in play takes the other branch, where they spin in a tight ring in front of it.
    if (bonus && !(GaugeFull() && !demo)) {
        bit->zOffsetGoal = -0.6f;
        bit->radiusGoal = 2.0f;
        bit->orbitGoal = DefaultOrbitGoal(bit);
        SinCos(bit->orbit, &s, &c);
        PlaceBit(bit, D3DXVECTOR3(0.0f, bit->radius * c, bit->radius * s));
    } else {
        bit->zOffsetGoal = bonus ? 1.0f : -1.0f;
        bit->radiusGoal = bonus ? 0.5f : 1.0f;
        // A charged overdrive beam and the cut-scenes hold the BITs beside
        // the fighter; otherwise they spin round it.
        if ((bit->beam && p->gatlingChargeTimer > 0) || demo) {
            // Passes the view directly, because the short form ignores the side view while a
            // cut-scene holds the BITs.
            bit->orbitGoal = DefaultOrbitGoal(bit, SideView());
        } else {
            SpinOrbit(bit, 10.0f);
        }
        SinCos(bit->orbit, &s, &c);
        const f32 r = bit->radius;
        if (SideView()) {
            // Halving one axis turns the circle into a flat ellipse; which axis is squashed
            // depends on the view.
            PlaceBit(bit, D3DXVECTOR3(0.0f, r * c, 0.5f * r * s));
        } else {
            PlaceBit(bit, D3DXVECTOR3(0.0f, 0.5f * r * c, r * s));
        }
    }
    // Eased after the placement, so the new angle shows in the next frame. Firing comes last and
    // uses the angles just eased.
    bit->orbit = KIV_Approach(bit->orbit, bit->orbitGoal, 0.1f);
    bit->spread = KIV_Approach(bit->spread, bit->spreadGoal, 0.1f);
    ApproachFighterAngles(bit, 0.1f, true);
    FireGatling(bit);
}

void PlayerBit_UpdateWinder(BitState* bit)
{
    const PlayerRecord* p = &PlayerState;
    // Comes first so that this frame's steering already counts in the angles worked out below.
    SteerSpread(bit);
    f32 s;
    f32 c;
    if (p->fighterType == PLAYER_TYPE_BONUS) {
        const bool charged = p->winderChargeTimer > 0;
        bit->zOffsetGoal = 0.0f;
        bit->radiusGoal = charged ? 3.5f : 2.5f;
        if (DemoHoldsBits()) {
            const f32 yaw = p->rotation.y * RAD_TO_DEG;
            if (SideView()) {
                bit->orbitGoal = yaw + (bit->side == 0 ? 0.0f : 180.0f);
            } else {
                bit->orbitGoal = yaw + (bit->side == 0 ? -90.0f : 90.0f);
            }
        } else {
            SpinOrbit(bit, charged ? 15.0f : 10.0f);
        }
        SinCos(bit->orbit, &s, &c);
        const f32 r = bit->radius;
        if (SideView()) {
            PlaceBit(bit, D3DXVECTOR3(r * s, r * c, 0.0f));
        } else {
            PlaceBit(bit, D3DXVECTOR3(r * s, 0.0f, r * c));
        }
        bit->orbit = KIV_Approach(bit->orbit, bit->orbitGoal, 0.1f);
        // Face outwards from the fighter.
        D3DXVECTOR3 d;
        KIV_Vec3Sub(&d, &bit->position, &p->position);
        // Right on top of the fighter there is no direction to normalise, so the x axis is used.
        if (KIV_Vec3Length(&d) < 0.0001f) {
            KIV_Vec3Set(&d, 1.0f, 0.0f, 0.0f);
        }
        KIV_Vec3Normalize(&d, &d);
        if (SideView()) {
            KIV_Vec3Set(&bit->goalAngles, std::atan2(d.y, d.z), p->rotation.y, 0.0f);
        } else {
            // The yaw is measured from the z axis: a BIT straight along x gets atan2(1, 0), a
            // quarter turn, and one straight along z gets 0.
            KIV_Vec3Set(&bit->goalAngles, p->rotation.x, std::atan2(d.x, d.z), 0.0f);
        }
        bit->angles = bit->goalAngles;
        FireWinder(bit);
        return;
    }

    bit->orbitGoal = DefaultOrbitGoal(bit);
    SinCos(bit->orbit, &s, &c);
    // Uses the goal radius rather than the eased one, so the circle has its full size at once,
    // whatever radius the previous mode left.
    PlaceBit(bit, D3DXVECTOR3(0.0f, bit->radiusGoal * c, bit->radiusGoal * s));
    // A spread of -30 gives a turn of 15 degrees and a spread of 30 gives 75. The sign mirrors it,
    // so the two BITs open to opposite sides of the fighter's axis.
    const f32 turn = (bit->spread + WINDER_ANGLE) * DEG_TO_RAD;
    const f32 sign = bit->side == 0 ? 1.0f : -1.0f;
    if (SideView()) {
        KIV_Vec3Set(&bit->goalAngles, p->rotation.x + sign * turn, p->rotation.y, 0.0f);
    } else {
        KIV_Vec3Set(&bit->goalAngles, p->rotation.x, p->rotation.y - sign * turn, 0.0f);
    }
    bit->orbit = KIV_Approach(bit->orbit, bit->orbitGoal, 0.1f);
    bit->spread = KIV_Approach(bit->spread, bit->spreadGoal, 0.2f);
    KIV_Vec3Approach(&bit->angles, &bit->angles, &bit->goalAngles, 0.2f);
    // The count stops at 60 and the fade is requested once, on reaching it. SteerSpread sets it
    // back to 0 to show the marker again.
    if (bit->markerHold < MARKER_HOLD_FRAMES) {
        bit->markerHold += 1;
        if (bit->markerHold == MARKER_HOLD_FRAMES) {
            bit->markerFadeGoal = 0.0f;
        }
    }
    FireWinder(bit);
}

void PlayerBit_UpdateLockOn(BitState* bit)
{
    PlayerRecord* p = &PlayerState;
    bit->orbitGoal = DefaultOrbitGoal(bit);
    f32 s;
    f32 c;
    SinCos(bit->orbit, &s, &c);
    PlaceBit(bit, D3DXVECTOR3(0.0f, bit->radiusGoal * c, bit->radiusGoal * s));
    bit->orbit = KIV_Approach(bit->orbit, bit->orbitGoal, 0.1f);
    bit->spread = KIV_Approach(bit->spread, bit->spreadGoal, 0.1f);
    ApproachFighterAngles(bit, 0.1f, false);

    UpdateTarget(bit);
    // From 12 frames of aim hold the pad steers the aim cursor instead.
    if (p->aimHold < PLAYER_AIM_HOLD_FRAMES) {
        p->flags &= ~PLAYER_FLAG_BIT_AIM;
    } else {
        p->flags |= PLAYER_FLAG_BIT_AIM;
        // The cursor is placed once, at exactly the threshold; doing it later would undo the
        // player's steering. UpdateTarget has already run for this BIT, so the cursor has a place
        // before that function first moves it.
        if (p->aimHold == PLAYER_AIM_HOLD_FRAMES) {
            if (p->bitTarget) {
                ProjectAimPoint(p->bitTarget, &p->aimCursor[0], &p->aimCursor[1]);
            } else {
                p->aimCursor[0] = 320.0f;
                p->aimCursor[1] = 240.0f;
            }
        }
    }
    // Fires after the target update so that a target lost in this frame is no longer shot at.
    FireLockOn(bit);
}

void PlayerBit_Update(BitState* bit)
{
    const PlayerRecord* p = &PlayerState;
    // Saved before the mode's update moves the BIT.
    bit->prevPosition = bit->position;
    const bool entering = p->modeFrames == 0;
    switch (p->weaponMode) {
    case WEAPON_GATLING:
        if (entering) {
            PlayerBit_EnterGatling(bit);
        }
        PlayerBit_UpdateGatling(bit);
        break;
    case WEAPON_WINDER:
        if (entering) {
            PlayerBit_EnterWinder(bit);
        }
        PlayerBit_UpdateWinder(bit);
        break;
    case WEAPON_LOCKON:
        if (entering) {
            PlayerBit_EnterLockOn(bit);
        }
        PlayerBit_UpdateLockOn(bit);
        break;
    default:
        break;
    }
    // These goals were set by the mode's update, but the eased values are used for placing the BIT
    // from the next frame on.
    bit->zOffset = KIV_Approach(bit->zOffset, bit->zOffsetGoal, 0.2f);
    bit->radius = KIV_Approach(bit->radius, bit->radiusGoal, 0.2f);
    bit->markerFade = KIV_Approach(bit->markerFade, bit->markerFadeGoal, 0.1f);
    bit->mesh.pos = bit->position;
    bit->mesh.angle = bit->angles;
    // Rebuilt after position and angles are final; the beam's ends and the trail are tied to this
    // matrix.
    KIV_UpdateMeshMtx(&bit->mesh);
    // A full gauge sparkles on the BITs every eighth frame.
    if (!DemoHoldsBits() && GaugeFull() && FrameCounter % 8 == 0) {
        Effect3D_SpawnAt(1, 81, 17, &bit->position);
    }
    // Counted after firing, so a counter reset to 0 in this frame stands at 1 in the next.
    bit->frameCounter += 1;
}

void Player_DrawBitMarker(BitState* bit)
{
    const int a = static_cast<int>(bit->markerFade * 255.0f);
    // Leaves before any render state is touched, so there is nothing to restore. A fade of 0.039
    // gives 9 and is skipped, while 0.04 gives 10 and is drawn.
    if (a < 10) {
        return;
    }
    const PlayerRecord* p = &PlayerState;
    IDirect3DDevice9* device = OXDX_GetDevice();
    // Without the depth test the marker shows through the scene, and without culling the wedge is
    // drawn whichever way its corners run, which differs between the mirrored sides.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // The wedge spans the winder's aim range, 45 +- 30 degrees off the
    // fighter's axis on the BIT's side.
    f32 s15;
    f32 c15;
    f32 s75;
    f32 c75;
    SinCos(15.0f, &s15, &c15);
    SinCos(75.0f, &s75, &c75);
    D3DXVECTOR3 near;
    D3DXVECTOR3 far;
    if (SideView()) {
        if (bit->side == 0) {
            KIV_Vec3Set(&near, 0.0f, -4.0f * s15, 4.0f * c15);
            KIV_Vec3Set(&far, 0.0f, -4.0f * s75, 4.0f * c75);
        } else {
            // Sine and cosine trade places on this side, so near is the 75 degree edge, about (0,
            // 3.86, 1.04), and far the 15 degree one. The wedge still spans the same range,
            // mirrored.
            KIV_Vec3Set(&near, 0.0f, 4.0f * c15, 4.0f * s15);
            KIV_Vec3Set(&far, 0.0f, 4.0f * c75, 4.0f * s75);
        }
    } else {
        const f32 sign = bit->side == 0 ? -1.0f : 1.0f;
        KIV_Vec3Set(&near, sign * 4.0f * s15, 0.0f, 4.0f * c15);
        KIV_Vec3Set(&far, sign * 4.0f * s75, 0.0f, 4.0f * c75);
    }
    D3DXMATRIX turn;
    // Turned by the fighter's rotation and not the BIT's, so the wedge stays put while the aim
    // line moves within it.
    KIV_MtxRotationZXY(&turn, 0.0f, 0.0f, 0.0f, p->rotation.x, p->rotation.y, 0.0f);
    KIV_Vec3TransformNormal(&near, &turn, &near);
    KIV_Vec3TransformNormal(&far, &turn, &far);
    const D3DXVECTOR3& at = bit->position;
    // Zero alpha at the outer corners makes the wedge fade out away from the BIT.
    const u32 edge = 0x000000FF;
    const KIVLVERTEX wedge[3] = {
        {at.x, at.y, at.z, KIV_MakeARGB(0, 0, 255, a / 2), 0.0f, 0.0f},
        {at.x + near.x, at.y + near.y, at.z + near.z, edge, 0.0f, 0.0f},
        {at.x + far.x, at.y + far.y, at.z + far.z, edge, 0.0f, 0.0f},
    };
    KIV_RenderPolygon(0, wedge, 1, nullptr, 16, D3DPT_TRIANGLEFAN);

    D3DXVECTOR3 forward;
    KIV_GetMtxRow(&forward, 2, &bit->mesh.world);
    // Normalised so that any scale in the mesh matrix does not change the 8 unit length of the aim
    // line.
    KIV_Vec3Normalize(&forward, &forward);
    D3DXVECTOR3 end;
    KIV_Vec3Scale(&end, &forward, 8.0f);
    KIV_Vec3Add(&end, &end, &at);
    KIV_RenderLine(&at, &end, KIV_MakeARGB(0, 255, 0, a), 0x0000FF00);
    KIV_RenderCircle(&at, 0.5f, KIV_MakeARGB(0, 255, 0, a / 2));

    // Sets fixed values rather than the ones found on entry, so code drawn after this gets
    // counter-clockwise culling and the depth test switched on.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}
