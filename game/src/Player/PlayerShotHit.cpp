/*
 * Tests one player shot, already moved for the frame, against the enemy shot pool, then the enemy
 * pool, then the floor, and applies the result of each contact. In the pool tests the shot's flags
 * choose its shape, a capsule for beams and a sphere otherwise, and its type helps decide what a
 * hit leaves of it. A test that ends the shot returns true, which skips the tests after it. A
 * contact can also shorten the shot's own capsule; the change stays in the shot record, so later
 * tests are given the shorter beam.
 */
#include "Player/PlayerShotHit.h"

#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyDamage.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main_Score.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotEffect.h"
#include "SaveData.h"
#include "Sound.h"
#include "System.h"
#include "sAppAchieve.h"

namespace {

constexpr int kSoundCategory = 1;
constexpr int kSoundHit1 = 23;
constexpr int kSoundHit2 = 24;
constexpr int kSoundHit3 = 25;
// Enemy shot kinds.
constexpr s32 kShotFree = 0;
constexpr s32 kShotBeam = 2;
// The shortest a cut beam gets.
constexpr f32 kMinBeamLength = 0.01f;

// Reads the translation row of the frame, so a shape's own offset within that frame is not
// counted.
D3DXVECTOR3 FramePosition(const D3DXMATRIX* frame)
{
    return D3DXVECTOR3(frame->_41, frame->_42, frame->_43);
}

// A cut length: from a beam's start frame to the contact, less the radius.
f32 CutLength(const D3DXMATRIX* startFrame, const D3DXVECTOR3& point, f32 radius)
{
    const D3DXVECTOR3 start = FramePosition(startFrame);
    const f32 length = KIV_Vec3Distance(&start, &point) - radius;
    // A contact inside the radius would give a negative length, so the result is held at 0.01.
    // With a radius of 0.3, a contact 5 units away gives 4.7 and one 0.2 away gives 0.01.
    return length < kMinBeamLength ? kMinBeamLength : length;
}

// Shortens the beam by moving the far end along z of its frame, so the length measured from frame
// A fits only while both ends ride on the same frame.
void CutOwnBeam(PlayerShotRecord* shot, const D3DXVECTOR3& point)
{
    HitCapsuleShape& capsule = shot->capsule.capsule;
    capsule.offsetB.z = CutLength(capsule.frameA, point, capsule.radius);
}

// Charge shots meet enemy shots of any kind. Other shots need a parameter record with the
// player-hit flag, so a null record means no contact; type 7 is left out altogether and type 4
// passes through beams.
bool MeetsEnemyShot(const PlayerShotRecord* shot, const ShotRecord* enemyShot)
{
    if (shot->flags & PSHOT_CHARGE) {
        return true;
    }
    const bool meets = enemyShot->param && (enemyShot->param->flags & SHOTF_PLAYERHIT);
    return meets && shot->type != 7 && !(shot->type == 4 && enemyShot->kind == kShotBeam);
}

bool TouchEnemyShotShape(HitContact* contact, const PlayerShotRecord* shot, const ShotRecord* enemyShot,
                         const HitShape* shape)
{
    // Hit kind 0 is tested as a sphere and any other kind as a capsule, which with the player's
    // two shapes makes four pairings.
    const bool spheres = enemyShot->hitKind == 0;
    if (shot->flags & PSHOT_BEAM) {
        return spheres ? HitShape_CapsuleSphereContact(contact, &shot->capsule, shape)
                       : HitShape_CapsuleCapsuleContact(contact, &shot->capsule, shape);
    }
    return spheres ? HitShape_SphereSphereContact(contact, &shot->sphere, shape)
                   : HitShape_SphereCapsuleContact(contact, &shot->sphere, shape);
}

// The count in GameConfig goes up even when the achievement object is null; that object is then
// just not told the new total.
void CountWinderChargeKill()
{
    ++GameConfig.statChargeWinder;
    if (AppAchieve* achieve = AppAchieve_Get()) {
        achieve->setStatI("StatChargeWinder", static_cast<s32>(GameConfig.statChargeWinder), true);
    }
}

// Step 7: true when the shot ended.
bool TestEnemyShots(PlayerShotRecord* shot, const D3DXVECTOR3* motion)
{
    for (ShotRecord& enemyShot : EnemyShotPool) {
        if (enemyShot.kind == kShotFree || !MeetsEnemyShot(shot, &enemyShot)) {
            continue;
        }
        for (s32 k = 0; k < SHOT_HITS; ++k) {
            const HitShape* shape = &enemyShot.hits[k];
            HitContact contact{};
            if (!TouchEnemyShotShape(&contact, shot, &enemyShot, shape)) {
                continue;
            }
            const bool enemyBeam = enemyShot.kind == kShotBeam;
            if ((shot->flags & PSHOT_BEAM) && enemyBeam) {
                CutOwnBeam(shot, contact.point);
            }
            if ((shot->flags & PSHOT_CHARGE) && enemyBeam) {
                // With bit 0 of the contact flags set, the enemy beam shrinks to the minimum at
                // once and no sparks are made. Otherwise it keeps the part up to the contact, less
                // its radius.
                if (contact.flags & 1) {
                    enemyShot.length = kMinBeamLength;
                } else {
                    enemyShot.length = CutLength(shape->capsule.frameA, contact.point, shape->capsule.radius);
                    PlayerShot_CutSparks(&contact.point, &contact.normal);
                }
                Score_Add(0, 20);
            }
            if (shot->type == 6 && (shot->flags & PSHOT_CHARGE) && !enemyBeam) {
                CountWinderChargeKill();
            }
            // The enemy shot decides whether it breaks.
            EnemyShot_DestroyByPlayer(&enemyShot, shot);
            PlayerShot_HitEffect(shot, &contact.point, motion, nullptr);
            // Beams, piercing and homing shots go on to the next shape. Other shots end at their
            // first contact, whether or not the enemy shot broke.
            if (!(shot->flags & (PSHOT_BEAM | PSHOT_PIERCING | PSHOT_HOMING))) {
                PlayerShot_End(shot);
                return true;
            }
        }
    }
    return false;
}

// Stopping at the first null is right because AddToHitList fills the slots from the front and
// leaves no gaps.
bool InHitList(const PlayerShotRecord* shot, const EnemyRecord* enemy)
{
    for (const EnemyRecord* hit : shot->hitList) {
        if (!hit) {
            return false;
        }
        if (hit == enemy) {
            return true;
        }
    }
    return false;
}

// When no slot is free the list stays as it is, and the enemy is not remembered.
void AddToHitList(PlayerShotRecord* shot, EnemyRecord* enemy)
{
    for (EnemyRecord*& slot : shot->hitList) {
        if (!slot) {
            slot = enemy;
            return;
        }
    }
}

// Type 0 is passed over, and a dead enemy can be hit only while it is also dying. An enemy off the
// screen needs a homing shot or a type record that allows it.
bool Hittable(const PlayerShotRecord* shot, const EnemyRecord* enemy)
{
    if (enemy->type == 0 || ((enemy->flags & ENEMY_DEAD) && !(enemy->flags & ENEMY_DYING))) {
        return false;
    }
    const bool offscreenOk = (shot->flags & PSHOT_HOMING) ||
                             (enemy->typeRecord && (enemy->typeRecord->flags & ENEMYTYPE_OFFSCREENHIT));
    if (!offscreenOk && !Screen_IsPointVisible(0, &enemy->position)) {
        return false;
    }
    return !((shot->flags & PSHOT_ONE_HIT_PER_ENEMY) && InHitList(shot, enemy));
}

// Stops at the first shape that touches, so an enemy with several overlapping shapes takes one hit
// from this shot per frame.
bool TouchEnemy(HitContact* contact, const PlayerShotRecord* shot, const EnemyRecord* enemy)
{
    for (const HitShape& shape : enemy->hits) {
        const bool touched = (shot->flags & PSHOT_BEAM) ? HitShape_CapsuleSphereContact(contact, &shot->capsule, &shape)
                                                        : HitShape_SphereSphereContact(contact, &shot->sphere, &shape);
        if (touched) {
            return true;
        }
    }
    return false;
}

// Step 8: true when the shot ended.
bool TestEnemies(PlayerShotRecord* shot, const D3DXVECTOR3* motion)
{
    for (EnemyRecord& enemy : EnemyPool) {
        if (!Hittable(shot, &enemy)) {
            continue;
        }
        HitContact contact{};
        if (!TouchEnemy(&contact, shot, &enemy)) {
            continue;
        }
        // Damage comes first because the beam case below reads the enemy's death flags as this
        // call leaves them.
        Enemy_Damage(0, &enemy, shot->damage, shot);
        enemy.lastHitPoint = contact.point;
        PlayerShot_HitEffect(shot, &contact.point, motion, &enemy);
        if (shot->flags & PSHOT_PIERCING) {
            AddToHitList(shot, &enemy);
            continue;
        }
        // Types that do not return below go on through the pool with their sphere no longer marked
        // as defined.
        shot->sphere.flags &= ~HITSHAPE_DEFINED;
        switch (shot->type) {
        case 1:
        case 3:
        case 12:
        case 14:
            PlayerShot_End(shot);
            return true;
        case 2:
            shot->flags |= PSHOT_ENDING;
            // Type 2 is not ended here but flagged as ending and slowed to a tenth, so a speed of
            // 1.0 becomes 0.1.
            shot->speed *= 0.1f;
            break;
        case 4:
            shot->flags |= PSHOT_ENDING;
            break;
        case 9:
        case 10:
            // An enemy the beam destroyed outright does not stop it.
            if (!(enemy.flags & ENEMY_DEAD) || (enemy.flags & ENEMY_DYING)) {
                // Enemies later in the pool are then tested against the shortened beam.
                CutOwnBeam(shot, contact.point);
            }
            break;
        default:
            break;
        }
    }
    return false;
}

// Steps 9 and 10: true when the shot ended.
bool TestFloor(PlayerShotRecord* shot, const D3DXVECTOR3* motion)
{
    if (!(PlayerState.flags & PLAYER_FLAG_SHADOWS)) {
        return false;
    }
    const f32 floor = StageState.shadowFloor;
    if (shot->type == 3) {
        D3DXVECTOR3 centre;
        KIV_Vec3Transform(&centre, shot->sphere.sphere.frame, &shot->sphere.sphere.offset);
        // The whole sphere must have sunk to the floor or below: with the floor at 0 and a radius
        // of 0.5, the centre has to be at -0.5 or lower. The effect is then lifted back to floor
        // height.
        if (centre.y + shot->sphere.sphere.radius <= floor) {
            centre.y = floor;
            PlayerShot_HitEffect(shot, &centre, motion, nullptr);
            PlayerShot_End(shot);
            return true;
        }
    }
    if (shot->type == 10) {
        HitShape box;
        // The floor is a slab 0.02 thick, reaching 300 units from the origin along x and z.
        const D3DXVECTOR3 low(-300.0f, floor - 0.01f, -300.0f);
        const D3DXVECTOR3 high(300.0f, floor + 0.01f, 300.0f);
        HitShape_SetBox(&box, nullptr, &low, &high, HITSHAPE_ALL_FACES);
        HitContact contact{};
        if (HitShape_CapsuleBoxContact(&contact, &shot->capsule, &box)) {
            HitCapsuleShape& capsule = shot->capsule.capsule;
            D3DXVECTOR3 start;
            KIV_Vec3Transform(&start, capsule.frameA, &capsule.offsetA);
            // The beam ends 0.1 past the contact, so a contact 6 units from the start gives 6.1.
            // This has to come before the position is worked out, since that is taken from the new
            // end.
            capsule.offsetB.z = KIV_Vec3Distance(&contact.point, &start) + 0.1f;
            KIV_Vec3Transform(&shot->position, capsule.frameB, &capsule.offsetB);
            D3DXVECTOR3 forward;
            KIV_GetMtxRow(&forward, 2, capsule.frameA);
            // A copy, because the effect also gets the shot itself and could change its position
            // through it.
            const D3DXVECTOR3 tip = shot->position;
            PlayerShot_HitEffect(shot, &tip, &forward, nullptr);
        }
    }
    return false;
}

} // namespace

bool PlayerShot_TestHits(PlayerShotRecord* shot, const D3DXVECTOR3* motion)
{
    // The order matters: a beam cut by an enemy shot is already short when the enemies are tested,
    // and a shot that has ended goes no further.
    return TestEnemyShots(shot, motion) || TestEnemies(shot, motion) || TestFloor(shot, motion);
}

void PlayerShot_PlayHitSound(PlayerShotRecord* shot)
{
    int sound;
    switch (shot->type) {
    case 1:
    case 2:
    case 15:
        sound = kSoundHit1;
        break;
    case 3:
        sound = kSoundHit3;
        break;
    case 4:
    case 11:
    case 16:
        sound = kSoundHit2;
        break;
    case 9:
    case 10:
        if (FrameCounter % 3 != 0) {
            return;
        }
        sound = kSoundHit1;
        break;
    // Types without a case make no sound here.
    default:
        return;
    }
    Sound_PlayAt(OXSND_Play(kSoundCategory, sound, false, false), &shot->position, true, false);
}
