/*
 * Runs the lock-on cursor, from its movement to the homing shots it releases. LockOn_Begin resets
 * the state in PlayerState.lockOn and makes it active; until then LockOn_Update and
 * LockOn_DrawCursor return at once. Each update moves the cursor, locks enemies and destructible
 * shots under it, drops lost targets, and on a fire press sends one shot per lock and empties the
 * slots. The slots hold plain pointers into the enemy and shot pools, so lost targets are dropped
 * before anything is fired at them.
 */
#include "Player/Player_LockOn.h"

#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Input.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/Player_Weapon.h"
#include "Sound.h"
#include "System.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr f32 CURSOR_STEP = 6.0f;
constexpr f32 CURSOR_MIN_X = 48.0f;
constexpr f32 CURSOR_MAX_X = 592.0f;
constexpr f32 CURSOR_MIN_Y = 48.0f;
constexpr f32 CURSOR_MAX_Y = 432.0f;
constexpr f32 TRAIL_RATE = 0.3f;
// In screen units to each side, ends included: a cursor at x 320 catches points from 272 to 368.
constexpr s32 CATCH = 48;
constexpr s32 RELOCK_AGE = 8;
constexpr int SE_CATEGORY = 1;
constexpr int SE_SHOT2 = 11;
constexpr int SE_LOCKON = 28;
// Indexed by fighter type; FireAtLocks maps any type outside 0 to 2 to the first entry.
constexpr s32 HOMING_TYPE[3] = {4, 11, 16};

void PlaySoundAt(int index, const D3DXVECTOR3* position)
{
    Sound_PlayAt(OXSND_Play(SE_CATEGORY, index, false, false), position, true, false);
}

// Where a shape sits: a sphere's centre, or a capsule's first end.
bool ShapePoint(const HitShape* shape, bool capsule, D3DXVECTOR3* out)
{
    // Only the first end is wanted; the second is fetched because the call returns both.
    if (capsule) {
        D3DXVECTOR3 other;
        HitShape_GetEndPoints(out, &other, shape);
        return true;
    }
    // A sphere without a frame has no place in the world. The output is left unwritten, so callers
    // must check the result.
    if (!shape->sphere.frame) {
        return false;
    }
    // With this flag the sphere sits at the frame's origin, row 3 of the matrix, and its offset is
    // not used.
    if (shape->flags & HITSHAPE_A_AT_FRAME) {
        KIV_GetMtxRow(out, 3, shape->sphere.frame);
    } else {
        KIV_Vec3Transform(out, shape->sphere.frame, &shape->sphere.offset);
    }
    return true;
}

// True when the cursor lies within 48 of a usable shape's point on both
// axes; the shapes are tried in order up to the first that is not both
// defined and enabled.
bool UnderCursor(const LockOnState* state, const HitShape* shapes, int count, bool capsules)
{
    const s32 cx = static_cast<s32>(state->cursor.x);
    const s32 cy = static_cast<s32>(state->cursor.y);
    for (int i = 0; i < count; ++i) {
        const HitShape* shape = &shapes[i];
        // Ends the search instead of skipping, so the active shapes have to stand at the front of
        // the array: one behind a gap is not found.
        if (!HitShape_IsActive(shape)) {
            return false;
        }
        D3DXVECTOR3 point;
        if (!ShapePoint(shape, capsules, &point)) {
            continue;
        }
        POINT screen;
        // The comparison is made on the screen, so the target's distance from the fighter plays no
        // part.
        KIV_WorldToScreen(0, &screen, &point);
        if (std::abs(cx - screen.x) <= CATCH && std::abs(cy - screen.y) <= CATCH) {
            return true;
        }
    }
    return false;
}

// A null target is what marks a slot as free; kind and age are not looked at. Returns null when
// all slots are taken, and the caller then makes no lock.
LockOnSlot* FreeSlot(LockOnState* state)
{
    for (LockOnSlot& slot : state->locks) {
        if (!slot.target) {
            return &slot;
        }
    }
    return nullptr;
}

// An enemy under the cursor is locked again once its youngest lock is 8
// frames old.
bool EnemyCandidate(const LockOnState* state, const EnemyRecord* enemy)
{
    // Ages of 20 and 3 give a youngest of 3, so there is no new lock yet. As KeepSlots adds 1 per
    // update, a cursor resting on an enemy adds a lock every 8 updates while slots are free.
    bool held = false;
    s32 youngest = 0;
    for (const LockOnSlot& slot : state->locks) {
        if (slot.target == enemy && slot.kind == LOCKON_KIND_ENEMY) {
            youngest = held ? std::min(youngest, slot.age) : slot.age;
            held = true;
        }
    }
    return !held || youngest >= RELOCK_AGE;
}

// A shot takes a single slot however long the cursor stays on it, unlike an enemy.
bool ShotHeld(const LockOnState* state, const ShotRecord* shot)
{
    for (const LockOnSlot& slot : state->locks) {
        if (slot.target == shot) {
            return true;
        }
    }
    return false;
}

// Enemies are tried before shots, so they get the free slots first, in pool order. An age of 0
// tells KeepSlots that the lock is new.
void LockTargets(LockOnState* state)
{
    for (EnemyRecord& enemy : EnemyPool) {
        if (enemy.type == 0 || (enemy.flags & (ENEMY_DEAD | ENEMY_NOLOCK)) || !Enemy_IsOnScreen(&enemy, false)) {
            continue;
        }
        if (!EnemyCandidate(state, &enemy) || !UnderCursor(state, enemy.hits, ENEMY_HITS, false)) {
            continue;
        }
        if (LockOnSlot* slot = FreeSlot(state)) {
            slot->kind = LOCKON_KIND_ENEMY;
            slot->target = &enemy;
            slot->age = 0;
        }
    }
    for (ShotRecord& shot : EnemyShotPool) {
        // SHOT_LOCKED covers shots that a homing shot was already sent at, and ShotHeld those
        // still waiting in a slot. The parameter pointer must be tested before its flags are read.
        if (shot.kind == 0 || !shot.param || !(shot.param->flags & SHOTF_DESTRUCTIBLE) || (shot.flags & SHOT_LOCKED) ||
            ShotHeld(state, &shot)) {
            continue;
        }
        // The shot's hitKind decides for all its shapes whether they are read as capsules or
        // spheres.
        if (!UnderCursor(state, shot.hits, SHOT_HITS, shot.hitKind != 0)) {
            continue;
        }
        if (LockOnSlot* slot = FreeSlot(state)) {
            slot->kind = LOCKON_KIND_SHOT;
            slot->target = &shot;
            slot->age = 0;
        }
    }
}

// The slot must have a target, and its kind decides which record type the pointer is cast to.
// ENEMY_NOLOCK is not tested: it stops new locks but leaves existing ones in place.
bool SlotLost(const LockOnSlot& slot)
{
    if (!(slot.kind & LOCKON_KIND_ENEMY)) {
        const auto* shot = static_cast<const ShotRecord*>(slot.target);
        return shot->kind == 0 || !EnemyShot_IsOnScreen(shot, false);
    }
    const auto* enemy = static_cast<const EnemyRecord*>(slot.target);
    return enemy->type == 0 || (enemy->flags & ENEMY_DEAD) || !Enemy_IsOnScreen(enemy, false);
}

// Points into the target's own record, so the position is the current one. The slot must not be
// empty.
const D3DXVECTOR3* SlotPosition(const LockOnSlot& slot)
{
    if (slot.kind & LOCKON_KIND_ENEMY) {
        return &static_cast<const EnemyRecord*>(slot.target)->position;
    }
    return &static_cast<const ShotRecord*>(slot.target)->position;
}

// Has to run after LockTargets in the same update. It sees each new lock once at age 0, raises the
// flag and plays the sound, then ages it. An off-screen shot that was just locked is dropped here
// before it makes a sound.
void KeepSlots(LockOnState* state)
{
    for (LockOnSlot& slot : state->locks) {
        if (!slot.target) {
            continue;
        }
        if (SlotLost(slot)) {
            slot = LockOnSlot{};
            continue;
        }
        if (slot.age == 0) {
            state->flags |= LOCKON_FLAG_NEW_LOCK;
            PlaySoundAt(SE_LOCKON, SlotPosition(slot));
        }
        slot.age += 1;
    }
}

D3DXVECTOR3 InFrame(const D3DXMATRIX* frame, const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    KIV_Vec3Transform(&out, frame, &v);
    return out;
}

// One homing shot from a BIT at every lock; the BITs take turns.
void FireAtLocks(LockOnState* state)
{
    PlayerRecord* p = &PlayerState;
    const u32 fighter = p->fighterType >= 0 && p->fighterType < 3 ? static_cast<u32>(p->fighterType) : 0;
    for (LockOnSlot& slot : state->locks) {
        if (!slot.target) {
            continue;
        }
        BitState* bit = (state->flags & LOCKON_FLAG_BIT0_NEXT) ? &p->bit[0] : &p->bit[1];
        // Toggled per lock and kept in the state, so the next volley goes on with the other BIT.
        // LockOn_Begin leaves the flag clear, which makes bit[1] fire first.
        state->flags ^= LOCKON_FLAG_BIT0_NEXT;
        const D3DXMATRIX* frame = &bit->mesh.world;

        PlayerShotHomingParams shot{};
        shot.meshSlot = 1;
        shot.owner = bit;
        shot.target = slot.target;
        if (slot.kind & LOCKON_KIND_ENEMY) {
            auto* enemy = static_cast<EnemyRecord*>(slot.target);
            shot.flags = 0x4008;
            shot.targetPoint = &enemy->position;
            // A weak enemy is left to the shots already on their way.
            if (enemy->life < 21) {
                enemy->flags |= ENEMY_NOLOCK;
            }
        } else {
            auto* enemyShot = static_cast<ShotRecord*>(slot.target);
            shot.flags = 0x8008;
            shot.targetPoint = &enemyShot->position;
            // Keeps LockTargets from locking the shot again once its slot has been emptied below.
            enemyShot->flags |= SHOT_LOCKED;
        }
        // The path starts at the BIT's muzzle and p3 is the target's position at this moment,
        // while targetPoint still refers to the live one.
        KIV_GetMtxRow(&shot.p0, 3, frame);
        shot.p3 = *shot.targetPoint;
        // Drawn z, then y, then x.
        D3DXVECTOR3 v;
        v.z = KIV_RandFloat(1, -8.0f, -1.0f);
        v.y = KIV_RandFloat(1, -5.0f, 5.0f);
        v.x = KIV_RandFloat(1, -8.0f, 8.0f);
        shot.p1 = InFrame(frame, v);
        // The second inner point reuses the same draw. With v = (4, 2, -5) it becomes (6, 3, 1)
        // when the muzzle is left of or level with the target, and (0.8, 0.4, -11) otherwise, both
        // in the BIT's frame.
        if (shot.p0.x <= shot.p3.x) {
            v = D3DXVECTOR3(1.5f * v.x, 1.5f * v.y, v.z + 6.0f);
        } else {
            v = D3DXVECTOR3(0.2f * v.x, 0.2f * v.y, v.z - 6.0f);
        }
        shot.p2 = InFrame(frame, v);
        shot.speed = KIV_RandFloat(1, 0.1f, 0.12f);
        shot.damage = 20;
        shot.homingTrailLength = 48;
        PlayerShot_Create(HOMING_TYPE[fighter], &shot);
        PlaySoundAt(SE_SHOT2, &state->cursor);
        slot = LockOnSlot{};
    }
}


} // namespace

void LockOn_Begin()
{
    LockOnState* state = &PlayerState.lockOn;
    std::memset(state, 0, sizeof(*state));
    state->flags = LOCKON_FLAG_ACTIVE;
    KIV_Vec3Set(&state->cursor, 320.0f, 240.0f, 0.0f);
    // Without this the trail would start at the zeroed corner and sweep across the screen.
    for (D3DXVECTOR3& point : state->trail) {
        point = state->cursor;
    }
    // The frame count is left alone so the BITs skip their lock-on entry.
    PlayerState.weaponMode = WEAPON_LOCKON;
}

// Only stops updating and drawing. The locks stay in their slots, and the weapon mode is not
// changed back.
void LockOn_End()
{
    PlayerState.lockOn.flags &= ~LOCKON_FLAG_ACTIVE;
}

void LockOn_Clear(LockOnState* state)
{
    std::memset(state, 0, sizeof(*state));
}

// Nothing to free: the slots refer to pool records and do not own them.
void LockOn_Release(LockOnState* state)
{
    (void)state;
}

// Counts slots, not different targets: an enemy locked three times counts as three. The active
// flag is not checked.
s32 LockOn_CountLocked()
{
    s32 count = 0;
    for (const LockOnSlot& slot : PlayerState.lockOn.locks) {
        if (slot.target) {
            ++count;
        }
    }
    return count;
}

void LockOn_Update(LockOnState* state)
{
    if (!(state->flags & LOCKON_FLAG_ACTIVE)) {
        return;
    }
    // Cleared before KeepSlots can set it, so it stays up for the drawing that follows and falls
    // at the next update.
    state->flags &= ~LOCKON_FLAG_NEW_LOCK;

    // The bound is tested before the step, so the cursor may end a step past it.
    D3DXVECTOR3& cursor = state->cursor;
    if (Input_ButtonHeld(PLAYER_BUTTON_UP, false) && cursor.y > CURSOR_MIN_Y) {
        cursor.y -= CURSOR_STEP;
    }
    if (Input_ButtonHeld(PLAYER_BUTTON_DOWN, false) && cursor.y < CURSOR_MAX_Y) {
        cursor.y += CURSOR_STEP;
    }
    // From the starting 320 the cursor reaches 50, passes the test once more and stops at 44; to
    // the right it stops at 596. Vertically the steps from 240 meet the bounds 48 and 432 exactly.
    if (Input_ButtonHeld(PLAYER_BUTTON_LEFT, false) && cursor.x > CURSOR_MIN_X) {
        cursor.x -= CURSOR_STEP;
    }
    if (Input_ButtonHeld(PLAYER_BUTTON_RIGHT, false) && cursor.x < CURSOR_MAX_X) {
        cursor.x += CURSOR_STEP;
    }

    LockTargets(state);
    KeepSlots(state);
    if (Input_ActionPushed(PLAYER_ACTION_GATLING, false) || Input_ActionPushed(PLAYER_ACTION_WINDER, false) ||
        Input_ActionPushed(PLAYER_ACTION_LOCKON, false)) {
        FireAtLocks(state);
    }

    // Goes from the tail to the head, so each point moves towards where the one before it was in
    // the last update. The other direction would pull the trail together faster.
    for (int i = LOCKON_TRAIL_POINTS - 1; i >= 1; --i) {
        KIV_Vec3Approach(&state->trail[i], &state->trail[i], &state->trail[i - 1], TRAIL_RATE);
    }
    KIV_Vec3Approach(&state->trail[0], &state->trail[0], &cursor, TRAIL_RATE);
    state->frame += 1;
}

namespace {

// The cursor's sprite in the HUD image.
constexpr s32 SPRITE_X = 192;
constexpr s32 SPRITE_Y = 192;
constexpr s32 SPRITE_SIZE = 63;

// Takes the centre, while the draw call wants the top left corner of the unscaled sprite, hence
// the half size.
void DrawSprite(const D3DXVECTOR3& centre, f32 size, f32 scale, f32 angle, s32 blendMode, u32 colour)
{
    KIV_Render2DObjectEx(centre.x - size * 0.5f, centre.y - size * 0.5f, size, size, HudImages[0], SPRITE_X, SPRITE_Y,
                         SPRITE_SIZE, SPRITE_SIZE, 0, scale, scale, angle, blendMode, colour);
}

f32 Clamp(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

void LockOn_DrawCursor(LockOnState* state)
{
    if (!(state->flags & LOCKON_FLAG_ACTIVE)) {
        return;
    }
    // The cursor opens over its first 12 frames.
    const f32 s = state->frame >= 12 ? 1.0f : KIV_AccelMove(0.0f, 1.0f, state->frame, 12, -2);
    const f32 spin = static_cast<f32>(FrameCounter) * 0.01f;

    // Drawn before the cursor so that it lies underneath. The colour goes from green at alpha 128
    // towards blue; point 4 has half of each and alpha 64.
    for (int i = 0; i < LOCKON_TRAIL_POINTS; ++i) {
        const f32 t = static_cast<f32>(i) * 0.125f;
        const u32 colour = KIV_MakeARGBF(0.0f, 255.0f * (1.0f - t), 255.0f * t, 128.0f * (1.0f - t));
        const f32 turn = 0.1f * static_cast<f32>(i + 1);
        DrawSprite(state->trail[i], 48.0f, 1.2f * s, turn - spin, 1, colour);
        DrawSprite(state->trail[i], 48.0f, 2.0f * s, spin - turn, 1, colour);
    }

    const bool locked = (state->flags & LOCKON_FLAG_NEW_LOCK) != 0;
    const s32 blend = locked ? 1 : 0;
    const u32 colour = locked ? 0xFFFFFF00 : 0xC000FF00;
    DrawSprite(state->cursor, 48.0f, 1.2f * s, -spin, blend, colour);
    DrawSprite(state->cursor, 48.0f, 2.0f * s, spin, blend, colour);

    // The label slides open over 60 frames and fades out from frame 180.
    if (state->frame < 240) {
        // At frame 30 f is 0.5, and both the drawn width and the part taken from the image are
        // about 63, so the label is uncovered, not stretched. At frame 210 g is 0.5, and at 240
        // nothing would be left to see.
        const f32 f = Clamp(static_cast<f32>(state->frame), 0.0f, 60.0f) / 60.0f;
        const f32 g = 1.0f - Clamp(static_cast<f32>(state->frame - 180), 0.0f, 60.0f) / 60.0f;
        const u32 white = KIV_MakeARGB(255, 255, 255, static_cast<int>(255.0f * g));
        KIV_Render2DObject(state->cursor.x, state->cursor.y, 127.0f * f, 64.0f, HudImages[0], 256, 160,
                           static_cast<s32>(127.0f * f), 64, 16, white);
    }

    for (const LockOnSlot& slot : state->locks) {
        if (!slot.target) {
            continue;
        }
        // The mark shrinks from scale 4 to 0.75 while it fades in over 5 frames: age 2 gives u
        // 0.4, scale 2.7 and alpha 102. After that it keeps its size and only turns.
        const f32 u = Clamp(static_cast<f32>(slot.age), 0.0f, 5.0f) * 0.2f;
        const f32 scale = 4.0f + (0.75f - 4.0f) * u;
        POINT screen;
        KIV_WorldToScreen(0, &screen, SlotPosition(slot));
        const D3DXVECTOR3 at(static_cast<f32>(screen.x), static_cast<f32>(screen.y), 0.0f);
        DrawSprite(at, 64.0f, scale, static_cast<f32>(slot.age) * 0.01f, 16,
                   KIV_MakeARGB(255, 0, 0, static_cast<int>(255.0f * u)));
    }
}
