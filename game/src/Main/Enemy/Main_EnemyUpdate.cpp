/*
 * Runs one frame for the enemies. Enemy_UpdateAll walks the pool, recounts the live enemies and
 * then updates the shots. For a record in use, Enemy_Update steps the script threads first and
 * then the movement they have set up. Movement works on localPosition, from which position is
 * derived, through the parent's matrix if the enemy is bound to one. Speed, rotation, twist and
 * scale follow, and the model's matrix is built from the results. A record ends its frame early
 * when its script frees it or when it is clipped off the screen.
 */
#include "Main/Enemy/Main_EnemyUpdate.h"

#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectArc.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectCable.h"
#include "Effect/PrgEffectScreen.h"
#include "Effect/PrgEffectSwirl.h"
#include "Effect/PrgEffectTrail.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "Main/Enemy/Main_EnemyDamage.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Player/Player.h"
#include "Main/Main.h"
#include "Main/Main_Stage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr f32 PI = 3.14159265358979323846f;
constexpr f32 TWO_PI = 6.28318530717958647692f;
// Player flags under which nothing touches the fighter.
constexpr u32 PLAYER_NO_CONTACT = 0x20 | 0x40;

void RunThread(void* owner, ScriptThread* thread, s32 index)
{
    EnemyScript_Exec(static_cast<EnemyRecord*>(owner), thread, index);
}

// v transformed by m with its three axis rows normalised: position and
// orientation without scale.
void TransformUnscaled(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v)
{
    // Row 3, the translation, is copied as it is; only the axes are brought to length 1. With a
    // matrix scaled by 2, the point (1, 0, 0) ends 1 unit from the matrix's origin, not 2.
    D3DXMATRIX unit = *m;
    for (int row = 0; row < 3; ++row) {
        D3DXVECTOR3 axis;
        KIV_GetMtxRow(&axis, row, m);
        KIV_Vec3Normalize(&axis, &axis);
        KIV_SetMtxRow(&unit, row, &axis);
    }
    KIV_Vec3Transform(out, &unit, v);
}

f32 SinDeg(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees) & (KIV_SIN_TABLE_SIZE - 1)];
}

f32 CosDeg(f32 degrees)
{
    // Cosine is sine a quarter turn ahead: 0 degrees reads the entry for 90. The mask wraps the
    // index and needs a table size that is a power of two.
    return KIV_SinTable[(KIV_SinIndex(degrees) + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
}

// Gives the address of the record's flags word if the bare pointer lies inside this pool, else
// null. The member is a parameter because the records do not all name that word alike:
// PrgArcRecord calls it control.
template <typename T, int N> const u32* FlagsIn(const void* handle, const T (&pool)[N], u32 T::*flags)
{
    const T* record = static_cast<const T*>(handle);
    return record >= pool && record < pool + N ? &(record->*flags) : nullptr;
}

// An attached effect has finished once its record is free again.
bool EffectFinished(const void* handle)
{
    const u32* flags = nullptr;
    // The handle does not tell its kind, so the pools are tried in turn until one contains it. A
    // handle found in none counts as unfinished and keeps its slot.
    if (!(flags = FlagsIn(handle, PrgEffectPool0, &PrgBandRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEffectPool1, &PrgRingRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEffectPool2, &PrgRibbonRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEffectPool3, &PrgTrailRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEffectPool4, &PrgSwirlRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEffectPool5, &PrgArcRecord::control)) &&
        !(flags = FlagsIn(handle, PrgEffectPool6, &PrgCableRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEffectPool7, &PrgLensRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEffectPool8, &PrgScreenRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEffectPool9, &PrgWobbleRecord::flags)) &&
        !(flags = FlagsIn(handle, PrgEmitters4, &PrgEmitter4::flags))) {
        return false;
    }
    return (*flags & PRGEFFECT_FREE_FLAGS) != 0;
}

const D3DXVECTOR3& PathPoint(const EnemyRecord* enemy, s32 index)
{
    // A path holds P0..P9; indices outside clamp to its ends.
    if (index < 0) {
        index = 0;
    }
    if (index >= ENEMY_MOVE_POINTS) {
        index = ENEMY_MOVE_POINTS - 1;
    }
    return enemy->movePoints[index];
}

void Move(EnemyRecord* enemy)
{
    D3DXVECTOR3& base = enemy->localPosition;
    switch (enemy->moveMode) {
    case 1:
        base += enemy->velocity;
        break;
    case 2: {
        D3DXVECTOR3 step;
        KIV_Vec3TransformNormal(&step, &KIV_InvViewMtx[0], &enemy->velocity);
        base += step;
        break;
    }
    case 3: {
        if (enemy->worldMatrix != nullptr) {
            D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
            D3DXVECTOR3 moved;
            // The velocity is along the model's own axes. Clearing the translation row leaves a
            // pure turn, and TransformUnscaled takes the scale out, so a model of twice the size
            // does not fly twice as fast.
            D3DXMATRIX turn = *enemy->worldMatrix;
            KIV_SetMtxRow(&turn, 3, &origin);
            TransformUnscaled(&moved, &turn, &enemy->velocity);
            base += moved;
        }
        break;
    }
    case 4: {
        f32* coords[3] = {&base.x, &base.y, &base.z};
        // Here velocity holds a goal position, moveIndex a mask of axes and moveValue the share of
        // the gap to close. A moveIndex of 5 moves x and z and leaves y alone. Accelerate still
        // works on velocity, so an acceleration mode left on shifts the goal.
        const f32 goals[3] = {enemy->velocity.x, enemy->velocity.y, enemy->velocity.z};
        for (int axis = 0; axis < 3; ++axis) {
            if ((enemy->moveIndex & (1 << axis)) != 0) {
                *coords[axis] = KIV_Lerp(*coords[axis], goals[axis], enemy->moveValue);
            }
        }
        break;
    }
    case 5:
        KIV_Vec3Ease(&base, &enemy->movePoints[0], &enemy->movePoints[1], static_cast<u32>(enemy->moveCount),
                     enemy->moveEase, enemy->moveIndex);
        // The step for frame moveCount still runs: with moveCount 60 there are 61 steps, 0 to 60,
        // and the last one is at the full duration.
        enemy->moveIndex += 1;
        if (enemy->moveIndex > enemy->moveCount) {
            enemy->moveMode = 0;
        }
        break;
    case 6: {
        // The segment, running from point s to s + 1; moveValue is the place within it. With
        // moveCount 4 the segments are 0 to 3 and the path ends at P4. The curve needs a neighbour
        // on either side, so P0 is used twice on segment 0 and P4 twice on segment 3.
        const s32 s = enemy->moveIndex;
        // A path of one point (move_path 0 alone) still runs its segment to
        // point 1.
        const s32 last = std::max(enemy->moveCount - 1, 0);
        const D3DXVECTOR3& p0 = PathPoint(enemy, s == 0 ? 0 : s - 1);
        const D3DXVECTOR3& p1 = PathPoint(enemy, s);
        const D3DXVECTOR3& p2 = PathPoint(enemy, s + 1);
        // A one-segment path (s = 0) still takes point 2 as its fourth point.
        const D3DXVECTOR3& p3 = PathPoint(enemy, s == last && s != 0 ? s + 1 : s + 2);
        D3DXVec3CatmullRom(&base, &p0, &p1, &p2, &p3, enemy->moveValue);
        enemy->moveValue += enemy->moveSpeed;
        if (enemy->moveValue > 1.0f) {
            // The remainder carries over, so no part of the step is lost at a joint: 0.95 plus 0.1
            // gives 0.05 in the next segment.
            enemy->moveValue -= 1.0f;
            enemy->moveIndex += 1;
        }
        if (enemy->moveIndex > last) {
            enemy->moveMode = 0;
        }
        break;
    }
    case 7:
    case 8:
    case 9:
    case 10: {
        s32 mode = enemy->moveMode;
        if (mode == 7) {
            // Mode 7 follows the plane of play: x and y when ViewMode is 1, z and x otherwise.
            // moveMode itself stays 7, so a change of view switches the plane in mid-circle.
            mode = ViewMode == 1 ? 8 : 10;
        }
        const f32 c1 = enemy->movePoints[0].x;
        const f32 c2 = enemy->movePoints[0].y;
        const f32 r1 = enemy->movePoints[1].x;
        const f32 r2 = enemy->movePoints[1].y;
        // An ellipse about (c1, c2), angle in degrees. In mode 8 with centre (0, 0) and radii 100
        // and 50, angle 0 gives (0, 50) and angle 90 gives (100, 0).
        const f32 s = r1 * SinDeg(enemy->moveValue);
        const f32 c = r2 * CosDeg(enemy->moveValue);
        if (mode == 8) {
            base.x = c1 + s;
            base.y = c2 + c;
        } else if (mode == 9) {
            base.y = c1 + s;
            base.z = c2 + c;
        } else {
            base.z = c1 + s;
            base.x = c2 + c;
        }
        enemy->moveValue += enemy->moveSpeed;
        break;
    }
    default:
        break;
    }
}

void Fall(EnemyRecord* enemy)
{
    if (enemy->falling == 0) {
        return;
    }
    enemy->localPosition.y += enemy->fallSpeed;
    const D3DXMATRIX* frame = enemy->worldMatrix;
    if ((enemy->typeRecord->flags & ENEMYTYPE_SKINNED) != 0 && enemy->object.meshes != nullptr &&
        enemy->floorBone >= 0 && static_cast<u32>(enemy->floorBone) < enemy->object.meshes[0]->boneCount) {
        frame = &enemy->object.meshes[0]->worldBoneMtx[enemy->floorBone];
    }
    D3DXVECTOR3 landing = enemy->floorOffset;
    if (frame != nullptr) {
        KIV_Vec3Transform(&landing, frame, &enemy->floorOffset);
    }
    // BuildMatrix runs later in the frame, so the matrix behind landing does not yet contain the
    // step taken above, and fallSpeed is added here to make up for it.
    if (enemy->fallSpeed + landing.y <= StageState.shadowFloor) {
        enemy->localPosition.y = StageState.shadowFloor;
        enemy->falling = 0;
    }
    enemy->fallSpeed -= enemy->gravity;
}

void Accelerate(EnemyRecord* enemy)
{
    f32* v[3] = {&enemy->velocity.x, &enemy->velocity.y, &enemy->velocity.z};
    const f32 a[3] = {enemy->accel.x, enemy->accel.y, enemy->accel.z};
    switch (enemy->accelMode) {
    case 1:
        enemy->velocity += enemy->accel;
        break;
    case 2:
        // Acceleration along each component's own sign: with 1 on both axes, (3, -3) becomes (4,
        // -4).
        for (int i = 0; i < 3; ++i) {
            *v[i] += *v[i] > 0.0f ? a[i] : -a[i];
        }
        break;
    case 3:
        // Only a change toward 0 is applied.
        for (int i = 0; i < 3; ++i) {
            // The old value is one bound of the step and 0 the other, so braking needs a negative
            // acceleration: 0.5 with -0.2 goes to 0.3, 0.1 and then 0, without changing sign.
            const f32 old = *v[i];
            if (old > 0.0f) {
                Value_StepFloat(v[i], 0.0f, old, a[i], 0);
            } else {
                Value_StepFloat(v[i], old, 0.0f, -a[i], 0);
            }
        }
        break;
    default:
        break;
    }
}

// Counts a mode's timer down; true when it has just run out.
bool TimerEnds(s32* frames)
{
    // A timer of 0 or less sets no limit, and the mode runs on. A timer of 1 ends on this very
    // call.
    if (*frames <= 0) {
        return false;
    }
    *frames -= 1;
    return *frames <= 0;
}

void Rotate(EnemyRecord* enemy)
{
    switch (enemy->rotMode) {
    case 1:
        Value_StepFloat(&enemy->rotation.x, 0.0f, TWO_PI, enemy->rotSpeed.x, 1);
        Value_StepFloat(&enemy->rotation.y, 0.0f, TWO_PI, enemy->rotSpeed.y, 1);
        Value_StepFloat(&enemy->rotation.z, 0.0f, TWO_PI, enemy->rotSpeed.z, 1);
        break;
    case 2:
        // In this mode rotSpeed is the target angle, not a speed.
        KIV_Vec3Approach(&enemy->rotation, &enemy->rotation, &enemy->rotSpeed, 0.1f);
        break;
    case 3:
        KIV_Vec3Ease(&enemy->rotation, &enemy->rotStart, &enemy->rotTarget, static_cast<u32>(enemy->rotDuration),
                     enemy->rotEase, enemy->rotFrame);
        enemy->rotFrame += 1;
        if (enemy->rotFrame > enemy->rotDuration) {
            enemy->rotMode = 0;
        }
        break;
    case 4:
        // Turn to the player in the plane of play.
        if (ViewMode != 1) {
            enemy->rotation.y = KIV_PointAngle(&PlayerState.position, &enemy->position, 1) + PI;
        } else {
            enemy->rotation.x = PI / 2.0f - KIV_PointAngle(&PlayerState.position, &enemy->position, 2);
        }
        break;
    case 5: {
        const D3DXVECTOR3 toPlayer = PlayerState.position - enemy->position;
        D3DXVECTOR3 d;
        KIV_Vec3Normalize(&d, &toPlayer);
        // Yaw is measured from +z: a player at +x gives PI / 2, one at +z gives 0. Pitch is
        // negated, so a player above gives a negative x angle.
        enemy->rotation.y = KIV_Lerp(enemy->rotation.y, PI / 2.0f - std::atan2(d.z, d.x), enemy->rotRate);
        enemy->rotation.x = KIV_Lerp(enemy->rotation.x, -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)),
                                     enemy->rotRate);
        break;
    }
    default:
        break;
    }
    // The timer runs beside whichever mode is set, so it can stop an ease before rotDuration is
    // reached.
    if (TimerEnds(&enemy->rotFrames)) {
        enemy->rotMode = 0;
        enemy->rotSpeed = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
}

void Twist(EnemyRecord* enemy)
{
    switch (enemy->twistMode) {
    case 1:
        Value_StepFloat(&enemy->twist, 0.0f, TWO_PI, enemy->twistSpeed, 1);
        break;
    case 2:
        enemy->twist = KIV_Approach(enemy->twist, enemy->twistSpeed, 0.1f);
        break;
    case 3: {
        const D3DXVECTOR3 from(enemy->twistStart, 0.0f, 0.0f);
        const D3DXVECTOR3 to(enemy->twistTarget, 0.0f, 0.0f);
        D3DXVECTOR3 eased;
        KIV_Vec3Ease(&eased, &from, &to, static_cast<u32>(enemy->twistDuration), enemy->twistEase,
                     enemy->twistFrame);
        enemy->twist = eased.x;
        enemy->twistFrame += 1;
        if (enemy->twistFrame > enemy->twistDuration) {
            enemy->twistMode = 0;
        }
        break;
    }
    default:
        break;
    }
    if (TimerEnds(&enemy->twistFrames)) {
        enemy->twistMode = 0;
        enemy->twistSpeed = 0.0f;
    }
}

void Scale(EnemyRecord* enemy)
{
    if (enemy->scaleMode == 1) {
        enemy->scale += enemy->scaleSpeed;
    }
    if (TimerEnds(&enemy->scaleFrames)) {
        enemy->scaleMode = 0;
        enemy->scaleSpeed = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
}

bool OutsideClipMargin(const EnemyRecord* enemy)
{
    POINT point;
    KIV_WorldToScreen(0, &point, &enemy->position);
    // The 640 by 480 screen with a border of 64 on each side: x = 704 is still inside, 705 is not.
    // A model whose centre has just left the view may still show at the edge.
    return point.x < -64 || point.x > 704 || point.y < -64 || point.y > 544;
}

// The X model's matrix after the mesh copy was built: parent orientation
// and twist on top.
void FinishMeshMatrix(EnemyRecord* enemy)
{
    D3DXMATRIX* m = &enemy->mesh.world;
    // The parent's axes replace the enemy's own rotation and scale; the translation in row 3 stays
    // its own. The rows are not normalised, so the parent's scale comes along.
    if ((enemy->flags & ENEMY_FIXROTPARENT) != 0 && enemy->parentMatrix != nullptr) {
        for (int row = 0; row < 3; ++row) {
            D3DXVECTOR3 axis;
            KIV_GetMtxRow(&axis, row, enemy->parentMatrix);
            KIV_SetMtxRow(m, row, &axis);
        }
    }
    if (std::fabs(enemy->twist) > 0.01f) {
        if ((enemy->flags & ENEMY_TWIST_X) != 0) {
            KIV_MtxRotateX(m, enemy->twist);
        }
        if ((enemy->flags & ENEMY_TWIST_Y) != 0) {
            KIV_MtxRotateY(m, enemy->twist);
        }
        if ((enemy->flags & ENEMY_TWIST_Z) != 0) {
            KIV_MtxRotateZ(m, enemy->twist);
        }
    }
}

void BuildMatrix(EnemyRecord* enemy)
{
    // Skinned enemies return before FinishMeshMatrix, so their twist goes in as an extra rotation
    // and ENEMY_FIXROTPARENT has no effect on them here.
    if ((enemy->typeRecord->flags & ENEMYTYPE_SKINNED) != 0) {
        tagKIV3DOBJ* object = &enemy->object;
        if (object->type != KIV_3DOBJ_TYPE_KMF) {
            return;
        }
        KIV_Set3DObjectPos(object, enemy->position.x, enemy->position.y, enemy->position.z);
        KIV_Set3DObjectAngle(object, enemy->rotation.x, enemy->rotation.y, enemy->rotation.z);
        KIV_Set3DObjectScale(object, enemy->scale.x, enemy->scale.y, enemy->scale.z);
        KIV_Animate3DObject(object);
        const D3DXVECTOR3 extra((enemy->flags & ENEMY_TWIST_X) != 0 ? enemy->twist : 0.0f,
                                (enemy->flags & ENEMY_TWIST_Y) != 0 ? enemy->twist : 0.0f,
                                (enemy->flags & ENEMY_TWIST_Z) != 0 ? enemy->twist : 0.0f);
        KIV_Update3DObjectRot(object, &extra);
        return;
    }
    if ((enemy->flags & ENEMY_MOVEROT) != 0) {
        // The model points along the way covered since prevPosition. Below 0.001 there is no
        // usable direction, so the old axes stay and just the position is renewed.
        D3DXVECTOR3 moved = enemy->position - enemy->prevPosition;
        if (KIV_Vec3Length(&moved) > 0.001f) {
            KIV_MtxFromDir(&enemy->mesh.world, 2, &moved);
        }
        KIV_SetMtxRow(&enemy->mesh.world, 3, &enemy->position);
    } else {
        enemy->mesh.pos = enemy->position;
        enemy->mesh.angle = enemy->rotation;
        enemy->mesh.scale = enemy->scale;
        KIV_UpdateMeshMtx(&enemy->mesh);
    }
    FinishMeshMatrix(enemy);
}

// The first hit shape that meets the fighter's sphere costs the enemy a
// contact hit; at most one per frame.
void TouchPlayer(EnemyRecord* enemy)
{
    if ((PlayerState.flags & PLAYER_NO_CONTACT) != 0) {
        return;
    }
    for (const HitShape& hit : enemy->hits) {
        if (HitShape_SphereSphere(&hit, &PlayerState.hitShape)) {
            Player_Hit(&PlayerState);
            Enemy_Damage(0, enemy, 10, nullptr);
            return;
        }
    }
}

} // namespace

void Enemy_Update(EnemyRecord* enemy)
{
    // Must come before any movement: BuildMatrix takes the direction of travel from the
    // difference.
    enemy->prevPosition = enemy->position;
    Value_StepFloat(&enemy->hitFlash, 0.0f, 1.0f, -0.02f, 0);

    const f32 life = static_cast<f32>(enemy->life);
    // The shown life glides toward the real one and, once within 1 of it, is set to it: for a life
    // of 100, 99.6 plus 1 is cut back to 100 by the upper bound.
    if (std::fabs(enemy->shownLife - life) >= 1.0f) {
        enemy->shownLife = KIV_Approach(enemy->shownLife, life, 0.1f);
    } else {
        Value_StepFloat(&enemy->shownLife, 0.0f, life, 1.0f, 0);
    }

    for (void*& handle : enemy->effects) {
        // A finished record can be taken by a new effect, so the pointer is dropped before it
        // refers to a stranger.
        if (handle != nullptr && EffectFinished(handle)) {
            handle = nullptr;
        }
    }

    // A child dies with its parent, without score.
    if ((enemy->flags & ENEMY_DEAD) == 0 && enemy->parent != nullptr &&
        (enemy->parent->type == 0 || (enemy->parent->flags & ENEMY_DEAD) != 0)) {
        Enemy_Damage(ENEMY_DAMAGE_NOSCORE, enemy, 9999999, nullptr);
    }

    EnemyScript_CheckWaits(enemy, &enemy->threads[0]);
    for (s32 i = 0; i < ENEMY_THREADS; ++i) {
        ScriptThread_Step(enemy, &enemy->threads[i], i, RunThread);
    }
    // The script freed the enemy.
    if ((enemy->flags & ENEMY_FREEING) != 0) {
        // Nothing below may work on a freed record. Enemy_UpdateAll clears the mark when it next
        // finds the slot empty.
        return;
    }

    Move(enemy);
    if ((enemy->flags & ENEMY_STGSCROLL) != 0) {
        enemy->localPosition += StageState.scrollSpeed;
    }
    if ((enemy->flags & ENEMY_DEPTH0) != 0) {
        if (ViewMode == 1) {
            enemy->localPosition.z = KIV_Approach(enemy->localPosition.z, PlayerState.position.z, 0.1f);
        } else {
            enemy->localPosition.y = KIV_Approach(enemy->localPosition.y, PlayerState.position.y, 0.1f);
        }
    }
    Fall(enemy);

    if ((enemy->flags & ENEMY_FIXPARENT) != 0 && enemy->parentMatrix != nullptr) {
        // The offset and the enemy's own movement are both in the parent's axes, so a bound
        // enemy's path turns with the parent.
        const D3DXVECTOR3 local = enemy->parentOffset + enemy->localPosition;
        TransformUnscaled(&enemy->position, enemy->parentMatrix, &local);
    } else {
        enemy->position = enemy->localPosition;
    }

    Accelerate(enemy);
    Rotate(enemy);
    Twist(enemy);
    Scale(enemy);

    if ((enemy->flags & ENEMY_DEAD) == 0 && (enemy->flags & ENEMY_CLIPPING) != 0 && OutsideClipMargin(enemy)) {
        Enemy_Kill(enemy);
        return;
    }

    BuildMatrix(enemy);
    TouchPlayer(enemy);

    if (enemy->lockMatrix != nullptr) {
        TransformUnscaled(&enemy->lockPoint, enemy->lockMatrix, &enemy->lockOffset);
    }
}

void Enemy_UpdateAll()
{
    CountedEnemiesPrev = CountedEnemies;
    CountedEnemies = 0;
    for (EnemyRecord& enemy : EnemyPool) {
        if (enemy.type == 0) {
            enemy.flags &= ~ENEMY_FREEING;
            continue;
        }
        // Counted before the update, so an enemy that dies during its own update is still in this
        // frame's total.
        if ((enemy.flags & ENEMY_DEAD) == 0 &&
            (enemy.typeRecord->flags & (ENEMYTYPE_SHOTLIKE | ENEMYTYPE_NOCOUNT)) == 0) {
            CountedEnemies += 1;
        }
        // The type is tested when the loop reaches a slot: a record put to use during the loop
        // still runs this frame if its index is higher, and waits for the next frame if it is
        // lower.
        Enemy_Update(&enemy);
    }
    EnemyShot_UpdateAll();
    // No script runs later in the frame.
    ScriptRun_EndFrame();
}
