#include "Player/PlayerShotEffect.h"

#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectSwirl.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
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
constexpr f32 kDegToRad = 0.0174532924f;
constexpr f32 kHalfPi = 1.57079637f;

void PlayAt(int sound, const D3DXVECTOR3* point)
{
    Sound_PlayAt(OXSND_Play(kSoundCategory, sound, false, false), point, true, false);
}

// A random angle of effects' stream 0 between lo and hi degrees, in radians.
f32 RandomRadians(f32 lo, f32 hi)
{
    return KIV_RandFloat(0, lo, hi) * kDegToRad;
}

// The two screen-copy rings of a charge blast.
void SpawnBlastRings(const D3DXVECTOR3& p, f32 radius0, f32 radius1, u32 rim0, u32 rim1, s32 hold, s32 fadeOut)
{
    PrgRingParams ring{};
    ring.flags = PRGEFFECT_SCREEN_COPY;
    ring.blendMode = 1;
    ring.texture = SceneWorkTexture;
    ring.position = p;
    ring.aspectX = 1.0f;
    ring.centreColour = 0xFFFFFFFF;
    ring.refraction = 1.05f;
    ring.hold = hold;
    ring.fadeOut = fadeOut;
    ring.layers = 1;
    ring.radius0 = ring.radius1 = radius0;
    ring.rimColour = rim0;
    PrgEffect_Spawn1(&ring);
    ring.radius0 = ring.radius1 = radius1;
    ring.rimColour = rim1;
    PrgEffect_Spawn1(&ring);
}

struct BandRadii {
    f32 inner0, outer0, inner1, outer1;
};

// Three screen-copy bands facing camera 0, the last turned a quarter about
// its Y axis.
void SpawnBlastBands(const D3DXVECTOR3& p, u32 innerColour, s32 fadeIn, s32 hold, s32 fadeOut,
                     const BandRadii radii[3])
{
    D3DXMATRIX frame = KIV_InvViewMtx[0];
    PrgBandParams band{};
    band.flags = PRGEFFECT_ZTEST | PRGEFFECT_SCREEN_COPY | PRGBAND_SWAP_YZ;
    band.blendMode = 1;
    band.texture = SceneWorkTexture;
    band.segments = 32;
    band.matrix = &frame;
    band.position = p;
    band.innerColour = innerColour;
    band.outerColour = 0xC0FFFFFF;
    band.wave0 = 360.0f;
    band.wave1 = 720.0f;
    band.refraction = 1.0f;
    band.fadeIn = fadeIn;
    band.hold = hold;
    band.fadeOut = fadeOut;
    band.layers = 1;
    for (int k = 0; k < 3; ++k) {
        if (k == 2) {
            KIV_MtxRotateY(&frame, kHalfPi);
        }
        band.innerRadius0 = radii[k].inner0;
        band.outerRadius0 = radii[k].outer0;
        band.innerRadius1 = radii[k].inner1;
        band.outerRadius1 = radii[k].outer1;
        PrgEffect_Spawn0(&band);
    }
}

// Sparks swirling out of a blast.
void SpawnSparkEmitter(const D3DXVECTOR3& p)
{
    PrgEmitterParams4 emitter{};
    for (int k = 0; k < 4; ++k) {
        emitter.ranges[k * 2] = 0;
        emitter.ranges[k * 2 + 1] = 360;
    }
    emitter.lifetime = 64;
    emitter.interval = 2;
    emitter.count = 1;
    PrgSwirlParams& swirl = emitter.swirl;
    swirl.flags = PRGEFFECT_ZTEST | PRGSWIRL_TEXTURED | PRGSWIRL_VERTICAL;
    swirl.blendMode = 2;
    swirl.texture = PrgEffectTextures[1];
    swirl.length = 16;
    swirl.steps = 1;
    swirl.position = p;
    // Three draws fill a vector z first.
    swirl.angleZ = RandomRadians(-10.0f, 10.0f);
    swirl.angleY = RandomRadians(0.0f, 360.0f);
    swirl.angleX = RandomRadians(-10.0f, 10.0f);
    swirl.radius0 = 2.0f;
    swirl.radius1 = 2.5f;
    swirl.spin = 16.0f;
    swirl.angle = RandomRadians(0.0f, 360.0f);
    swirl.width1 = 2.0f;
    swirl.headColour = 0xFFFFFFFF;
    swirl.hold = 8;
    swirl.fadeOut = 4;
    swirl.layers = 2;
    PrgEffect_SpawnEmitter4(&emitter, 0);
}

// Type 4: the refraction band where a homing shot struck.
void HomingHit(const PlayerShotRecord* shot, const D3DXVECTOR3& p, const D3DXVECTOR3& d, u32 quality)
{
    if (shot->flags & PSHOT_NO_DOUBLE_STEP) {
        return;
    }
    if (quality < 2) {
        return;
    }
    D3DXMATRIX frame;
    KIV_MtxIdentity(&frame);
    const D3DXVECTOR3 back = -d;
    KIV_MtxFromDir(&frame, 1, &back);
    const bool alt = (shot->flags & PSHOT_ALT_LOOK) != 0;
    PrgBandParams band{};
    band.flags = PRGEFFECT_ZTEST | PRGEFFECT_SCREEN_COPY;
    band.blendMode = 1;
    band.texture = SceneWorkTexture;
    band.segments = 32;
    band.matrix = &frame;
    band.position = p;
    band.innerRadius0 = 0.8f;
    band.outerRadius0 = 1.0f;
    band.innerRadius1 = 2.0f;
    band.outerRadius1 = 2.0f;
    band.innerColour = alt ? 0x80FF4020 : 0x802040FF;
    band.outerColour = alt ? 0xFFFFC080 : 0xFF80C0FF;
    band.refraction = 1.02f;
    band.hold = 8;
    band.layers = 1;
    PrgEffect_Spawn0(&band);
}

// Type 7: the lock-on charge salvo's blast at the end of its path.
void StartHitCharge(const PlayerShotRecord* shot, u32 quality)
{
    const D3DXVECTOR3 p = shot->control[3];
    PlayerState.hitChargeOrigin = p;
    PlayerState.hitChargeTimer = kHitChargeFrames;
    PlayAt(kSoundShotA, &p);
    SpawnBlastRings(p, 5.0f, 2.5f, 0x000000FF, 0x000000FF, 60, 30);
    if (quality >= 1) {
        const BandRadii radii[3] = {{3.0f, 4.0f, 4.5f, 4.5f}, {1.5f, 2.0f, 2.5f, 2.5f}, {2.0f, 3.0f, 3.5f, 3.5f}};
        SpawnBlastBands(p, 0x000000FF, 10, 40, 20, radii);
    }
    if (quality >= 2) {
        SpawnSparkEmitter(p);
    }
}

// Types 12 and 14: a charge-shot slot where the player then fires blasts.
void TakeChargeShotSlot(const PlayerShotRecord* shot, const D3DXVECTOR3& p, u32 quality)
{
    ChargeShotSlot* slot = nullptr;
    for (ChargeShotSlot& candidate : PlayerState.chargeShots) {
        if (candidate.timer <= 0) {
            slot = &candidate;
            break;
        }
    }
    if (!slot) {
        return;
    }
    const bool strong = shot->type == 14;
    slot->point = p;
    slot->kind = strong ? 1 : 0;
    slot->timer = strong ? 60 : 30;
    PlayAt(strong ? kSoundShotA : kSoundHit4, &p);
    if (strong) {
        SpawnBlastRings(p, 5.0f, 2.5f, 0x00FF0000, 0x00FF0F0F, 60, 30);
    } else {
        SpawnBlastRings(p, 2.0f, 1.25f, 0x00FF0000, 0x00FF0F0F, 30, 10);
    }
    if (quality >= 1) {
        if (strong) {
            const BandRadii radii[3] = {{2.5f, 4.9f, 5.0f, 5.1f}, {2.0f, 3.0f, 3.0f, 3.5f}, {2.5f, 4.9f, 3.5f, 5.1f}};
            SpawnBlastBands(p, 0x00FF0000, 10, 40, 20, radii);
        } else {
            const BandRadii radii[3] = {{0.5f, 1.9f, 2.0f, 2.1f}, {0.0f, 1.0f, 1.0f, 1.5f}, {0.5f, 1.9f, 1.5f, 2.1f}};
            SpawnBlastBands(p, 0x00FF0000, 4, 26, 10, radii);
        }
    }
    if (strong && quality >= 2) {
        SpawnSparkEmitter(p);
    }
}

} // namespace

void PlayerShot_HitEffect(PlayerShotRecord* shot, const D3DXVECTOR3* point, const D3DXVECTOR3* motion,
                          EnemyRecord* enemy)
{
    if (shot->flags & PSHOT_NO_HIT_EFFECT) {
        return;
    }
    const u32 quality = GameConfig.quality;
    // Below the top quality the kill shows only the enemy's own explosion.
    if (quality < 2 && enemy && (enemy->flags & ENEMY_DEAD)) {
        return;
    }
    D3DXVECTOR3 d;
    KIV_Vec3Normalize(&d, motion);
    switch (shot->type) {
    case 4:
        HomingHit(shot, *point, d, quality);
        break;
    case 7:
        StartHitCharge(shot, quality);
        break;
    case 12:
    case 14:
        TakeChargeShotSlot(shot, *point, quality);
        break;
    default:
        break;
    }
}
