/*
 * Takes life from enemies and turns the result into sound, score, flags and achievements.
 * Enemy_Damage filters the record, scales the damage by weapon, subtracts it and then picks one
 * outcome: Hit while life remains, Kill when it runs out, or Overkill for an enemy already dying.
 * Flags on the enemy carry that phase from call to call: a type without a dying phase takes no
 * more damage after its kill, while one with it goes on collecting overkill. Enemy_DamageAll sends
 * a huge damage with no shot down the same path.
 */
#include "Main/Enemy/Main_EnemyDamage.h"

#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_Vector.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Score.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotHit.h"
#include "Sound.h"
#include "SoundDS/OrbDSound.h"
#include "Utility/Achieve/sOrbAchieve.h"

#include <string>

namespace {

constexpr int SE_HIT = 23;
constexpr int SE_OVERKILL = 27;
constexpr s32 SHOT_TYPE_NOHITSCORE = 6;
constexpr s32 SHOT_TYPE_CHARGED_GATLING = 5;

void PlayAt(int sound, const D3DXVECTOR3* position)
{
    Sound_PlayAt(OXSND_Play(1, sound, false, false), position, true, false);
}

void HitSound(EnemyRecord* enemy, PlayerShotRecord* shot)
{
    if (shot == nullptr) {
        PlayAt(SE_HIT, &enemy->position);
    } else {
        PlayerShot_PlayHitSound(shot);
    }
}

void Unlock(const char* name)
{
    if (Orb::Achieve* achieve = Orb::Achieve::getInstance()) {
        achieve->unlock(name);
    }
}

void UnlockForKill(const EnemyRecord* enemy)
{
    // StageNo counts from 0 and the achievement names from 1, so StageNo 1 goes with S2.
    if (StageNo == 1 && enemy->type == 12) {
        Unlock("S2_Human");
    } else if (StageNo == 2 && enemy->type == 16) {
        Unlock("S3_FarEnemy");
    } else if (StageNo == 4 && (enemy->type == 28 || enemy->type == 29)) {
        Unlock("S5_RocketPunch");
    }
}

// The multiplier of the last weapon bit the shot carries; a shot with none
// takes the damage as it is.
f32 ShotMultiplier(const EnemyRecord* enemy, const PlayerShotRecord* shot)
{
    // The tests below are not exclusive, and a later one replaces the result of an earlier one.
    // With a main gun scale of 0.5 and a lock-on scale of 2, a shot with both bits gets 2, not
    // their product.
    f32 m = 1.0f;
    if ((shot->flags & PSHOT_MAIN_GUN) != 0) {
        m = enemy->damageScale[ENEMY_DEF_PLAYER];
    }
    if ((shot->flags & PSHOT_GATLING) != 0) {
        m = enemy->damageScale[ENEMY_DEF_GATLING];
    }
    if ((shot->flags & PSHOT_WINDER) != 0) {
        m = enemy->damageScale[ENEMY_DEF_WINDER];
    }
    if ((shot->flags & PSHOT_LOCKON) != 0) {
        m = enemy->damageScale[ENEMY_DEF_LOCKON];
    }
    return m;
}

void Kill(EnemyRecord* enemy, bool noScore, const PlayerShotRecord* shot)
{
    if (!noScore) {
        // The weapon, and a charged Gatling shot, count only while the
        // lock-on cursor is off.
        u32 kind = SCORE_KIND_KILL | SCORE_KIND_ITEM | Score_WeaponKind(shot);
        if (shot && !(PlayerState.lockOn.flags & LOCKON_FLAG_ACTIVE) && shot->type == SHOT_TYPE_CHARGED_GATLING) {
            kind |= SCORE_KIND_CHARGED;
        }
        Score_Add(kind, enemy->typeRecord->score);
    }
    // A type without a dying phase has its hit shapes disabled here. One with the phase keeps them
    // as they are and gets its first overkill step.
    if ((enemy->typeRecord->flags & ENEMYTYPE_DYING) == 0) {
        for (HitShape& hit : enemy->hits) {
            if ((hit.flags & HITSHAPE_DEFINED) != 0) {
                hit.flags &= ~HITSHAPE_ENABLED;
            }
        }
    } else {
        enemy->flags |= ENEMY_DYING;
        enemy->overkillStep = KIV_RandInt(0, 40, 120);
        Enemy_SpawnKillFlash(enemy);
    }
    // Set for both kinds of type, which is why Enemy_Damage also looks at ENEMY_DYING before it
    // turns a dead enemy away.
    enemy->flags |= ENEMY_DEAD;
    // Drops the excess of the killing blow, so overkill counts down from 0 into negative life.
    enemy->life = 0;
    // The wreck keeps its momentum.
    enemy->velocity += enemy->position - enemy->prevPosition;
    UnlockForKill(enemy);
}

void Hit(EnemyRecord* enemy, s32 damage, bool noScore, PlayerShotRecord* shot)
{
    if (damage > 0) {
        // Four damaging hits fill the flash from 0 to 1 if it does not fade in between. A hit
        // without damage still sounds but adds no flash.
        enemy->hitFlash += 0.25f;
        if (enemy->hitFlash > 1.0f) {
            enemy->hitFlash = 1.0f;
        }
    }
    HitSound(enemy, shot);
    if (!noScore) {
        s32 points = 10;
        // The type is tested before the beam bit, so a shot with both scores 4, not 3. In Overkill
        // this type scores nothing.
        if (shot && shot->type == SHOT_TYPE_NOHITSCORE) {
            points = 4;
        } else if (shot && (shot->flags & PSHOT_BEAM)) {
            points = 3;
        }
        Score_Add(0, points);
    }
    if (enemy->typeRecord->flags & ENEMYTYPE_GAUGE) {
        HUD_ShowEnemyGauge(enemy);
    }
}

// Debris thrown back along the shot's path.
void OverkillBurst(PlayerShotRecord* shot)
{
    const D3DXVECTOR3* p = &shot->position;
    // From the present position to the previous one, so it points against the shot's travel.
    const D3DXVECTOR3 back = shot->prevPosition - shot->position;
    D3DXVECTOR3 d;
    KIV_Vec3Normalize(&d, &back);
    const D3DXVECTOR3 random(-999.9f, -999.9f, -999.9f);
    Effect3D_SpawnAt(1, 33, 16, p);
    Effect3D_SpawnAtAngles(8, 34, 21, p, &random);
    Effect3D_SpawnAtAngles(2, 35, 21, p, &random);
    for (int i = 0; i < 4; ++i) {
        // Separate statements fix the order of the draws on channel 0; as arguments of one
        // constructor call their order would be unspecified.
        const f32 x = KIV_RandFloat(0, -45.0f, 45.0f);
        const f32 y = KIV_RandFloat(0, -45.0f, 45.0f);
        const f32 z = KIV_RandFloat(0, 0.0f, 360.0f);
        const D3DXVECTOR3 angles(x, y, z);
        Effect3D_SpawnAtVecAngles(1, 32, 4, p, &d, &angles);
    }
}

void Overkill(EnemyRecord* enemy, s32 oldLife, bool noScore, PlayerShotRecord* shot)
{
    HitSound(enemy, shot);
    if (!noScore && (shot == nullptr || shot->type != SHOT_TYPE_NOHITSCORE)) {
        const s32 points = shot != nullptr && (shot->flags & PSHOT_BEAM) != 0 ? 20 : 80;
        Score_Add(0, points);
        // The total belongs to this enemy, so the statistic receives one enemy's running sum, not
        // a sum over enemies.
        enemy->overkillTotal += points;
        if (Orb::Achieve* achieve = Orb::Achieve::getInstance()) {
            achieve->setStatI("StatOverkillScore", enemy->overkillTotal, true);
        }
    }
    const s32 step = enemy->overkillStep;
    // Integer division cuts life into bands of one step, and entering a lower band sets off a
    // burst. With a step of 50, going from -40 to -60 changes the quotient from 0 to -1 and
    // bursts, while -60 to -90 stays at -1. A hit that crosses several bands still gives one
    // burst, and then a new step is drawn. The test for step > 0 also guards the division.
    if (step > 0 && enemy->life / step < oldLife / step) {
        PlayAt(SE_OVERKILL, &enemy->position);
        enemy->overkillStep = KIV_RandInt(0, 40, 120);
        if (shot != nullptr) {
            OverkillBurst(shot);
        }
    }
}

} // namespace

void Enemy_Damage(u32 kindFlags, EnemyRecord* enemy, s32 damage, PlayerShotRecord* shot)
{
    // Lets Enemy_DamageAll pass the entire pool without sorting out records of type 0.
    if (enemy->type == 0) {
        return;
    }
    const bool dying = (enemy->flags & ENEMY_DYING) != 0;
    // Without this, a dead enemy struck again would be killed and scored a second time.
    if ((enemy->flags & ENEMY_DEAD) != 0 && !dying) {
        return;
    }
    bool noScore = (kindFlags & ENEMY_DAMAGE_NOSCORE) != 0;

    // The marks describe the latest damage and choose the flash colour when drawing. Damage
    // without a shot leaves both clear.
    enemy->flags &= ~(ENEMY_WEAKMARK | ENEMY_RESISTMARK);
    if (shot != nullptr) {
        const f32 m = ShotMultiplier(enemy, shot);
        if (m <= 0.99f) {
            enemy->flags |= ENEMY_RESISTMARK;
        } else if (m >= 1.01f) {
            enemy->flags |= ENEMY_WEAKMARK;
        }
        // The cast drops the fraction: 10 x 0.25 x 1 gives 2, and 3 x 0.25 x 1 gives 0, which then
        // also loses its score below.
        damage = static_cast<s32>(static_cast<f32>(damage) * m * PlayerState.damageFactor);
    }
    // The call still goes on to an outcome, so a protected enemy with life left makes its hit
    // sound and can show its gauge.
    if ((enemy->flags & ENEMY_NODAMAGE) != 0) {
        damage = 0;
        noScore = true;
    } else if (damage < 1) {
        noScore = true;
    }

    const s32 oldLife = enemy->life;
    enemy->life -= damage;

    // Must be tested before life, because a dying enemy is already at 0 or below and would go
    // through Kill again.
    if (dying) {
        Overkill(enemy, oldLife, noScore, shot);
    } else if (enemy->life <= 0) {
        Kill(enemy, noScore, shot);
    } else {
        Hit(enemy, damage, noScore, shot);
    }
}

void Enemy_DamageAll(u32 kindFlags)
{
    for (EnemyRecord& enemy : EnemyPool) {
        // With no shot, neither the weapon scales nor damageFactor apply. An enemy with
        // ENEMY_NODAMAGE survives this, and a dying one takes it as overkill.
        Enemy_Damage(kindFlags, &enemy, 9999999, nullptr);
    }
}

void Enemy_SpawnKillFlash(const EnemyRecord* enemy)
{
    POINT screen;
    // Projected once, and the three flashes get this point as plain numbers with no link to the
    // enemy.
    KIV_WorldToScreen(0, &screen, &enemy->position);
    const f32 x = static_cast<f32>(screen.x);
    const f32 y = static_cast<f32>(screen.y);
    Effect2D_Spawn(22, x, y, 0);
    Effect2D_Spawn(23, x, y, 8);
    Effect2D_Spawn(21, x, y, 4);
}
