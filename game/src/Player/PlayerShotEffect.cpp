#include "Player/PlayerShotEffect.h"

#include "Main/Enemy/Main_Enemy.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "SaveData.h"
#include "Sound.h"

namespace {

constexpr int kSoundCategory = 1;
constexpr int kSoundShotA = 19;
constexpr int kSoundHit4 = 26;
// The hit charge blast lasts this long after a type-7 hit.
constexpr s32 kHitChargeFrames = 60;

void PlayAt(int sound, const D3DXVECTOR3* point)
{
    Sound_PlayAt(OXSND_Play(kSoundCategory, sound, false, false), point, true, false);
}

// Type 7: the lock-on charge salvo's blast at the end of its path.
void StartHitCharge(const PlayerShotRecord* shot)
{
    const D3DXVECTOR3 p = shot->control[3];
    PlayerState.hitChargeOrigin = p;
    PlayerState.hitChargeTimer = kHitChargeFrames;
    PlayAt(kSoundShotA, &p);
}

// Types 12 and 14: a charge-shot slot where the player then fires blasts.
void TakeChargeShotSlot(const PlayerShotRecord* shot, const D3DXVECTOR3& p)
{
    for (ChargeShotSlot& slot : PlayerState.chargeShots) {
        if (slot.timer <= 0) {
            slot.point = p;
            slot.kind = shot->type == 12 ? 0 : 1;
            slot.timer = shot->type == 12 ? 30 : 60;
            PlayAt(shot->type == 12 ? kSoundHit4 : kSoundShotA, &p);
            return;
        }
    }
}

} // namespace

void PlayerShot_HitEffect(PlayerShotRecord* shot, const D3DXVECTOR3* point, const D3DXVECTOR3* motion,
                          EnemyRecord* enemy)
{
    (void)motion;
    if (shot->flags & PSHOT_NO_HIT_EFFECT) {
        return;
    }
    // Below the top quality the kill shows only the enemy's own explosion.
    if (GameConfig.quality < 2 && enemy && (enemy->flags & ENEMY_DEAD)) {
        return;
    }
    switch (shot->type) {
    case 7:
        StartHitCharge(shot);
        break;
    case 12:
    case 14:
        TakeChargeShotSlot(shot, *point);
        break;
    default:
        break;
    }
}
