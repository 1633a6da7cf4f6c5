/*
 * Turns a shot's hit into sounds, particles and screen-copy rings and bands, chosen by shot type
 * and by the quality setting. PlayerShot_HitEffect filters the hit, normalizes the motion and
 * calls one helper for the type. Three types do more than show an effect: type 7 starts the hit
 * charge blast and types 12 and 14 take a charge-shot slot in PlayerState, so skipping the call
 * also skips those. Particle positions go through a shared ring of point copies, because an effect
 * may follow its point after the hit is over.
 */
#include "Player/PlayerShotEffect.h"

#include "Effect/Effect3D.h"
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

// Effects may keep the point they are given for following: each spawn gets
// its own copy here, which stays valid while later hits fill the others.
constexpr int kPointCopies = 256;
// Shared by the spawns below. An entry is overwritten by the 256th copy after it, so an effect
// that follows its point longer than that would jump to another hit.
D3DXVECTOR3 s_Points[kPointCopies];
int s_NextPoint = 0;

const D3DXVECTOR3* CopyOf(const D3DXVECTOR3& p)
{
    D3DXVECTOR3* copy = &s_Points[s_NextPoint];
    // The index wraps from 255 to 0, so the oldest copy is replaced first.
    s_NextPoint = (s_NextPoint + 1) % kPointCopies;
    *copy = p;
    return copy;
}

// (0, +-n, +-n) degrees in radians; z is drawn first.
D3DXVECTOR3 Spread(f32 n)
{
    // Two separate statements fix the order of the random draws; as constructor arguments they
    // could be evaluated in either order.
    const f32 z = RandomRadians(-n, n);
    const f32 y = RandomRadians(-n, n);
    return D3DXVECTOR3(0.0f, y, z);
}

const D3DXVECTOR3 kRandomAngles(EFFECT3D_RANDOM_ANGLE, EFFECT3D_RANDOM_ANGLE, EFFECT3D_RANDOM_ANGLE);

void At(u16 id, s32 slot, const D3DXVECTOR3& p, s32 count = 1)
{
    // One copy serves the whole count, so these particles share a point.
    Effect3D_SpawnAt(count, id, slot, CopyOf(p));
}

void AtAngles(u16 id, s32 slot, const D3DXVECTOR3& p, const D3DXVECTOR3& angles)
{
    // Only the point gets a lasting copy. Angles and directions are passed as addresses of the
    // caller's locals or temporaries, valid just for the call.
    Effect3D_SpawnAtAngles(1, id, slot, CopyOf(p), &angles);
}

void AtVec(u16 id, s32 slot, const D3DXVECTOR3& p, const D3DXVECTOR3& d, s32 count = 1)
{
    Effect3D_SpawnAtVec(count, id, slot, CopyOf(p), &d);
}

void AtVecAngles(u16 id, s32 slot, const D3DXVECTOR3& p, const D3DXVECTOR3& d, const D3DXVECTOR3& angles)
{
    Effect3D_SpawnAtVecAngles(1, id, slot, CopyOf(p), &d, &angles);
}

// Sparks along d, each turned by its own random spread.
void Sparks(int count, u16 id, s32 slot, const D3DXVECTOR3& p, const D3DXVECTOR3& d, f32 spread)
{
    for (int i = 0; i < count; ++i) {
        // Spawned one at a time, since a single spawn with a count would give all of them the same
        // angles.
        AtVecAngles(id, slot, p, d, Spread(spread));
    }
}

// The two crossed flashes of a charge blast.
void CrossedFlashes(u16 id, const D3DXVECTOR3& p)
{
    constexpr f32 kQuarterPi = 0.785398185f;
    // The tilts about X are 45 and -45 degrees, so the two flashes stand 90 degrees apart.
    AtAngles(id, 0, p, D3DXVECTOR3(kQuarterPi, 0.0f, kQuarterPi));
    AtAngles(id, 0, p, D3DXVECTOR3(-kQuarterPi, 0.0f, kQuarterPi));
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
    // Both radii are equal, so the ring is given the same size for its start and end values.
    ring.radius0 = ring.radius1 = radius0;
    ring.rimColour = rim0;
    PrgEffect_Spawn1(&ring);
    // The block is reused for the second ring with only its radius and rim colour changed.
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
    // A copy, so that the quarter turn below does not rotate the camera's own matrix. The bands
    // point at this local, which is gone when the function returns.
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
        // The matrix is turned in place just before the third spawn; the first two must already
        // have used it unturned.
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
    // Sets four pairs of 0 and 360.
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

// Types 1 and 2: the main gun's and the gatling's bullets.
void BulletHit(const D3DXVECTOR3& p, const D3DXVECTOR3& d, u32 quality)
{
    if (quality >= 2) {
        At(43, 18, p);
        // Fighter type 1 gets half the sparks of the others.
        Sparks(PlayerState.fighterType == 1 ? 2 : 4, 42, 4, p, d, 60.0f);
        return;
    }
    // Drawn in the order z, y, x. The turn about X is free over the full circle, while Y and Z
    // stay within 16 degrees, so the effect keeps close to the shot's direction.
    const f32 z = RandomRadians(-16.0f, 16.0f);
    const f32 y = RandomRadians(-16.0f, 16.0f);
    const f32 x = RandomRadians(0.0f, 360.0f);
    AtVecAngles(6, 4, p, d, D3DXVECTOR3(x, y, z));
    AtVecAngles(12, 4, p, d, Spread(60.0f));
}

// Type 3: the winder's bullet.
void WinderHit(const D3DXVECTOR3& p, const D3DXVECTOR3& d, u32 quality)
{
    if (quality >= 2) {
        At(43, 18, p);
        AtVec(22, 4, p, d);
        Sparks(2, 42, 6, p, d, 60.0f);
        // One spawn of 8 with a common direction, unlike the sparks above, which are each turned
        // on their own.
        AtVec(45, 18, p, d, 8);
        return;
    }
    AtVec(22, 4, p, d);
    // Here the sparks fly back against the shot, while the top quality sends them along it.
    Sparks(3, 23, 18, p, -d, 60.0f);
}

// Type 4: the standard fighter's homing shot.
void HomingHit(const PlayerShotRecord* shot, const D3DXVECTOR3& p, const D3DXVECTOR3& d, u32 quality)
{
    // Shots with this flag show nothing on a hit.
    if (shot->flags & PSHOT_NO_DOUBLE_STEP) {
        return;
    }
    const bool alt = (shot->flags & PSHOT_ALT_LOOK) != 0;
    AtAngles(9, alt ? 6 : 5, p, -d);
    if (quality < 2) {
        Sparks(3, 8, alt ? 6 : 7, p, d, 30.0f);
        return;
    }
    // The top quality throws 12 sparks back against the shot in place of 3 along it.
    Sparks(12, 44, alt ? 18 : 17, p, -d, 30.0f);
    D3DXMATRIX frame;
    KIV_MtxIdentity(&frame);
    const D3DXVECTOR3 back = -d;
    // The band's frame is built from the direction opposite to the flight, so the ring is set to
    // the path and not to the camera.
    KIV_MtxFromDir(&frame, 1, &back);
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
    // Half-transparent inside and opaque outside: reds for the alternative look, blues otherwise.
    band.innerColour = alt ? 0x80FF4020 : 0x802040FF;
    band.outerColour = alt ? 0xFFFFC080 : 0xFF80C0FF;
    band.refraction = 1.02f;
    band.hold = 8;
    band.layers = 1;
    PrgEffect_Spawn0(&band);
}

// Type 5: the standard fighter's gatling charge, on live enemies only.
void GatlingChargeHit(const PlayerShotRecord* shot, const D3DXVECTOR3& p, const D3DXVECTOR3& d,
                      const EnemyRecord* enemy, u32 quality)
{
    // Still needed at the top quality, where PlayerShot_HitEffect lets hits on dead enemies
    // through.
    if (!enemy || (enemy->flags & ENEMY_DEAD)) {
        return;
    }
    D3DXVECTOR3 side;
    // Row 0 of the shot's matrix is its sideways axis, so the matrix must be up to date for this
    // frame when the hit is reported.
    KIV_GetMtxRow(&side, 0, &shot->mesh.world);
    AtVec(68, 4, p, d);
    At(69, 18, p);
    At(71, 18, p);
    AtVec(72, 0, p, side);
    if (quality >= 2) {
        Sparks(16, 42, 4, p, d, 60.0f);
        AtVec(73, 18, p, d, 16);
    }
}

// Types 9 and 10: the beams, by the gatling charge.
void BeamHit(const PlayerShotRecord* shot, const D3DXVECTOR3& p, u32 quality)
{
    D3DXVECTOR3 d;
    // The beam's direction comes from its capsule's frame; the motion given to
    // PlayerShot_HitEffect is not used for beams.
    KIV_GetMtxRow(&d, 2, shot->capsule.capsule.frameA);
    // Any running gatling charge, not the beam's type, selects the other pair of effects.
    const bool charged = PlayerState.gatlingChargeTimer != 0;
    AtAngles(charged ? 113 : 110, 8, p, kRandomAngles);
    if (quality >= 2) {
        AtVecAngles(charged ? 50 : 42, 18, p, d, Spread(60.0f));
    }
}

// Types 11 and 16: the overdrive and bonus fighters' homing shots.
void HomingHit2(const PlayerShotRecord* shot, const D3DXVECTOR3& p, const D3DXVECTOR3& d)
{
    AtAngles(111, 9, p, kRandomAngles);
    AtAngles(112, 17, p, kRandomAngles);
    // Type 11 throws 8 sparks and type 16 throws 4, whatever the quality.
    Sparks(shot->type == 11 ? 8 : 4, 44, 17, p, -d, 30.0f);
}

// Type 15: the bonus fighter's winder shot, sparks across the BIT's travel.
void BonusWinderHit(const PlayerShotRecord* shot, const D3DXVECTOR3& p)
{
    // The sparks' direction when the shot has no owner.
    D3DXVECTOR3 d(1.0f, 0.0f, 0.0f);
    if (shot->owner) {
        D3DXVECTOR3 travel = shot->owner->position - shot->owner->prevPosition;
        // A BIT that has not moved gives no direction to cross with the view, so the X axis takes
        // its place.
        if (KIV_Vec3Length(&travel) < 0.0001f) {
            travel = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        }
        D3DXVECTOR3 view;
        KIV_GetMtxRow(&view, 2, &KIV_InvViewMtx[0]);
        // At right angles to both the travel and the view, the sparks leave sideways from the
        // BIT's path as seen on screen.
        KIV_Vec3Cross(&d, &travel, &view);
        KIV_Vec3Normalize(&d, &d);
    }
    AtAngles(111, 8, p, kRandomAngles);
    Sparks(2, 44, 18, p, d, 30.0f);
}

// Type 7: the lock-on charge salvo's blast at the end of its path.
void StartHitCharge(const PlayerShotRecord* shot, u32 quality)
{
    // The end of the homing path, not the reported hit point, so the blast stays where the salvo
    // was aimed.
    const D3DXVECTOR3 p = shot->control[3];
    PlayerState.hitChargeOrigin = p;
    // There is one origin and one timer, so a further type-7 hit moves the blast and restarts it.
    // PlayerShot_DrawLockonBlast reads both.
    PlayerState.hitChargeTimer = kHitChargeFrames;
    PlayAt(kSoundShotA, &p);
    CrossedFlashes(74, p);
    // Held for 60 and faded over 30, the same spans as the drawn blast: full from 60 to 0, then
    // fading to -30.
    SpawnBlastRings(p, 5.0f, 2.5f, 0x000000FF, 0x000000FF, 60, 30);
    // The quality adds layers: flashes and rings are always there, the bands come at 1, the
    // swirling sparks and extra particles at 2.
    if (quality >= 1) {
        const BandRadii radii[3] = {{3.0f, 4.0f, 4.5f, 4.5f}, {1.5f, 2.0f, 2.5f, 2.5f}, {2.0f, 3.0f, 3.5f, 3.5f}};
        SpawnBlastBands(p, 0x000000FF, 10, 40, 20, radii);
    }
    if (quality >= 2) {
        SpawnSparkEmitter(p);
        At(75, 17, p);
        At(77, 17, p);
        At(79, 17, p);
    }
}

// Types 12 and 14: a charge-shot slot where the player then fires blasts.
void TakeChargeShotSlot(const PlayerShotRecord* shot, const D3DXVECTOR3& p, u32 quality)
{
    ChargeShotSlot* slot = nullptr;
    for (ChargeShotSlot& candidate : PlayerState.chargeShots) {
        // A slot is free once its timer is 0 or below, and the first free one is taken.
        if (candidate.timer <= 0) {
            slot = &candidate;
            break;
        }
    }
    // With no slot free the hit is dropped whole, without a sound or a flash, so no blast is shown
    // that has no slot behind it.
    if (!slot) {
        return;
    }
    const bool strong = shot->type == 14;
    slot->point = p;
    slot->kind = strong ? 1 : 0;
    // The rings below are held for the same time, 60 for type 14 and 30 for type 12, and then
    // fade.
    slot->timer = strong ? 60 : 30;
    PlayAt(strong ? kSoundShotA : kSoundHit4, &p);
    CrossedFlashes(strong ? 74 : 128, p);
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
            // The band times add up to 4 + 26 + 10 = 40, as do the weaker rings' 30 + 10.
            SpawnBlastBands(p, 0x00FF0000, 4, 26, 10, radii);
        }
    }
    if (quality < 2) {
        return;
    }
    if (strong) {
        SpawnSparkEmitter(p);
        At(77, 18, p);
        At(79, 18, p);
    } else {
        At(123, 18, p);
        At(125, 18, p);
        At(127, 18, p);
    }
}

} // namespace

void PlayerShot_HitEffect(PlayerShotRecord* shot, const D3DXVECTOR3* point, const D3DXVECTOR3* motion,
                          EnemyRecord* enemy)
{
    // Comes first, so the flag also keeps types 7, 12 and 14 from starting their blasts.
    if (shot->flags & PSHOT_NO_HIT_EFFECT) {
        return;
    }
    const u32 quality = GameConfig.quality;
    // Below the top quality the kill shows only the enemy's own explosion.
    if (quality < 2 && enemy && (enemy->flags & ENEMY_DEAD)) {
        return;
    }
    D3DXVECTOR3 d;
    // The helpers expect a direction of length 1; the caller's motion is left unchanged.
    KIV_Vec3Normalize(&d, motion);
    switch (shot->type) {
    case 1:
    case 2:
        BulletHit(*point, d, quality);
        break;
    case 3:
        WinderHit(*point, d, quality);
        break;
    case 4:
        HomingHit(shot, *point, d, quality);
        break;
    case 5:
        GatlingChargeHit(shot, *point, d, enemy, quality);
        break;
    case 9:
    case 10:
        BeamHit(shot, *point, quality);
        break;
    case 11:
    case 16:
        HomingHit2(shot, *point, d);
        break;
    case 15:
        BonusWinderHit(shot, *point);
        break;
    case 7:
        // No point is passed on, because this blast uses the shot's own path.
        StartHitCharge(shot, quality);
        break;
    case 12:
    case 14:
        TakeChargeShotSlot(shot, *point, quality);
        break;
    // Types without an effect, such as 6, 8 and 13, end here.
    default:
        break;
    }
}

void PlayerShot_CutSparks(const D3DXVECTOR3* point, const D3DXVECTOR3* normal)
{
    if (GameConfig.quality < 2) {
        return;
    }
    // The sparks leave against the given normal, so its sign decides the side they appear on.
    const D3DXVECTOR3 back = -*normal;
    Sparks(2, 42, 4, *point, back, 60.0f);
}
