/*
 * Starts a charge attack once and then keeps its shots coming. Player_ChargeAttack picks a case by
 * weapon mode and fighter type, sets a timer or count in the player's record, and spawns the
 * visual effects through the small helpers. Player_UpdateChargeEmitters reads the timers back from
 * the global PlayerState and creates player shots for as long as they are above zero. The timers
 * are not counted down here. Several gatling effects start from the shared static points, which
 * must be filled before a helper hands out their address.
 */
#include "Player/Player_Charge.h"

#include "Effect/Effect3D.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectSwirl.h"
#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/Player_Weapon.h"
#include "SaveData.h"
#include "Sound.h"
#include "sAppAchieve.h"

namespace {

constexpr int SE_CATEGORY = 1;
constexpr int SE_SHOT8 = 17;
constexpr int SE_SHOT9 = 18;
constexpr int SE_SHOTA = 19;

void PlaySoundAt(int index, const D3DXVECTOR3* position)
{
    Sound_PlayAt(OXSND_Play(SE_CATEGORY, index, false, false), position, true, false);
}

constexpr f32 DEG_TO_RAD = 0.01745329f;

// Fixed points the 3D effects start from; the effects keep the address.
D3DXVECTOR3 s_muzzlePoint;
// One element for each spark of a spray, so that every effect has an address of its own. The next
// spray overwrites all sixteen.
D3DXVECTOR3 s_flashPoints[16];

// Row 2 of the frame is the forward axis, so its negative points behind the fighter. The row is
// not normalised: a scale in the frame carries over.
D3DXVECTOR3 Backwards(const D3DXMATRIX* frame)
{
    D3DXVECTOR3 back;
    KIV_GetMtxRow(&back, 2, frame);
    KIV_Vec3Scale(&back, &back, -1.0f);
    return back;
}

// G1: a flash thrown back from the given point.
void GatlingFlash(const D3DXMATRIX* frame, const D3DXVECTOR3* at)
{
    const D3DXVECTOR3 back = Backwards(frame);
    Effect3D_SpawnAtVec(1, 63, 4, at, &back);
}

// G2: sparks over the fighter's back and streaks fanned out behind it.
void GatlingSpray(PlayerRecord* state, const D3DXMATRIX* frame)
{
    const D3DXVECTOR3 back = Backwards(frame);
    for (D3DXVECTOR3& point : s_flashPoints) {
        // y is drawn before x. Swapping the two lines would give each axis the other's random
        // number.
        const f32 y = KIV_RandFloat(0, -0.5f, 0.5f);
        const f32 x = KIV_RandFloat(0, -0.5f, 0.5f);
        const D3DXVECTOR3 local(x, y, 0.0f);
        KIV_Vec3Transform(&point, frame, &local);
        Effect3D_SpawnAtVec(1, 64, 6, &point, &back);
    }
    for (int i = 0; i < 16; ++i) {
        const f32 b = KIV_RandFloat(0, -80.0f, 80.0f);
        const f32 a = KIV_RandFloat(0, -80.0f, 80.0f);
        // Turns the ±80 degree draws into radians, about ±1.396. The first draw goes to z and the
        // second to y, while x stays 0.
        const D3DXVECTOR3 angles(0.0f, a * DEG_TO_RAD, b * DEG_TO_RAD);
        Effect3D_SpawnAtVecAngles(1, 42, 4, &state->position, &back, &angles);
    }
}

// G3: a sphere, a sonic wave across the fighter and a line ahead, from the
// muzzle; the bonus fighter's charge leaves out the line.
void GatlingWave(const D3DXMATRIX* frame, bool line)
{
    // Relies on the caller having written s_muzzlePoint already, as all the effects here start
    // from that address.
    Effect3D_SpawnAt(1, 65, 18, &s_muzzlePoint);
    D3DXVECTOR3 across;
    KIV_GetMtxRow(&across, 0, frame);
    Effect3D_SpawnAtVec(1, 66, 0, &s_muzzlePoint, &across);
    if (line) {
        D3DXVECTOR3 forward;
        KIV_GetMtxRow(&forward, 2, frame);
        Effect3D_SpawnAtVec(1, 67, 22, &s_muzzlePoint, &forward);
    }
}

// G4: a widening band from the muzzle.
void GatlingBand(const D3DXMATRIX* frame, const D3DXVECTOR3& muzzle)
{
    // Goes from a disc between radius 0 and 1 to both edges at 8, so the band thins out as it
    // widens. The fields not set below stay zero through the braces, the first inner radius among
    // them.
    PrgBandParams band{};
    band.flags = 0x421;
    band.blendMode = 8;
    band.texture = SceneWorkTexture;
    band.segments = 24;
    band.matrix = frame;
    // The muzzle is an offset in the fighter's frame because the matrix is passed with it. The
    // world point in s_muzzlePoint would be transformed twice.
    band.position = muzzle;
    band.outerRadius0 = 1.0f;
    band.innerRadius1 = 8.0f;
    band.outerRadius1 = 8.0f;
    band.innerColour = 0xC0FFFFFF;
    band.outerColour = 0xFFFFFFFF;
    band.refraction = 1.02f;
    band.hold = 12;
    band.fadeOut = 12;
    band.layers = 1;
    PrgEffect_Spawn0(&band);
}

// G5: sparks thrown up behind the fighter.
void GatlingSparks(const PlayerRecord* state, const D3DXMATRIX* frame)
{
    PrgEmitterParams4 emitter{};
    PrgSwirlParams& swirl = emitter.swirl;
    swirl.flags = 1;
    swirl.blendMode = 1;
    swirl.texture = PrgEffectTextures[3];
    swirl.length = 20;
    swirl.steps = 1;
    const D3DXVECTOR3 behind(0.0f, 0.0f, -3.0f);
    // The start point is turned into world space, 3 units back along the fighter's axis, but the
    // velocity below is given as it is and does not turn with the fighter.
    KIV_Vec3Transform(&swirl.position, frame, &behind);
    swirl.velocity = D3DXVECTOR3(0.0f, 0.8f, 0.0f);
    // The fighter's angles go in as they are, the roll turned by 90.
    swirl.angleX = state->rotation.x;
    swirl.angleY = state->rotation.y;
    swirl.angleZ = state->rotation.z - 90.0f;
    swirl.radius0 = 0.6f;
    swirl.radius1 = 0.6f;
    swirl.spin = 16.0f;
    swirl.angle = KIV_RandFloat(0, 0.0f, 360.0f);
    swirl.width1 = 0.4f;
    swirl.headColour = 0xFFFF8020;
    swirl.tailColour = 0x00FF2020;
    swirl.hold = 16;
    swirl.fadeOut = 16;
    swirl.layers = 1;
    emitter.lifetime = 16;
    emitter.interval = 4;
    emitter.count = 1;
    PrgEffect_SpawnEmitter4(&emitter, 0);
}

// W1: a blue shock band, a rim and a ring of sparks around the fighter.
void WinderBurst(const D3DXVECTOR3& at)
{
    // One struct serves three bands in turn, so a field that is not assigned again keeps its value
    // from the band before. Changing the order or dropping an assignment alters the later bands.
    PrgBandParams band{};
    band.flags = 0x40;
    band.blendMode = 1;
    band.texture = SceneWorkTexture;
    band.segments = 32;
    band.position = at;
    band.outerRadius0 = 5.0f;
    band.innerRadius1 = 8.0f;
    band.outerRadius1 = 8.0f;
    band.innerColour = 0xC00000FF;
    band.outerColour = 0x00FF0000;
    band.refraction = 0.98f;
    band.hold = 8;
    band.fadeOut = 8;
    band.layers = 1;
    PrgEffect_Spawn0(&band);

    // The second band is a disc of steady outer radius 4.95 whose hole closes from 1 to 0. It
    // lasts 10 + 40 + 20 = 70 frames.
    band.flags = 0x60;
    band.innerRadius0 = 1.0f;
    band.outerRadius0 = 4.95f;
    band.innerRadius1 = 0.0f;
    band.outerRadius1 = 4.95f;
    band.innerColour = 0x00FF0000;
    band.outerColour = 0x80FFFFFF;
    band.refraction = 1.05f;
    band.fadeIn = 10;
    band.hold = 40;
    band.fadeOut = 20;
    PrgEffect_Spawn0(&band);

    // The rim keeps the disc's flags, refraction and 70 frames, so both come and go together. Its
    // inner edge at 4.92 lies just inside the disc's 4.95, which leaves no gap between them.
    band.innerRadius0 = 4.92f;
    band.outerRadius0 = 5.2f;
    band.innerRadius1 = 4.92f;
    band.outerRadius1 = 5.2f;
    band.innerColour = 0xFFFFFFFF;
    band.outerColour = 0x00FF0000;
    PrgEffect_Spawn0(&band);

    // The random draws below happen only at these two quality settings, so the number of draws
    // made by a burst depends on the setting.
    if (GameConfig.quality == 1 || GameConfig.quality == 2) {
        PrgEmitterParams4 emitter{};
        PrgSwirlParams& swirl = emitter.swirl;
        swirl.flags = 0xC1;
        swirl.blendMode = 1;
        swirl.texture = PrgEffectTextures[0];
        swirl.length = 16;
        swirl.steps = 1;
        swirl.position = at;
        // Drawn z, then y, then x.
        swirl.angleZ = KIV_RandFloat(0, -10.0f, 10.0f);
        swirl.angleY = KIV_RandFloat(0, 0.0f, 360.0f);
        swirl.angleX = KIV_RandFloat(0, -10.0f, 10.0f);
        swirl.radius0 = 2.5f;
        swirl.radius1 = 3.0f;
        swirl.spin = 16.0f;
        swirl.angle = KIV_RandFloat(0, 0.0f, 360.0f);
        swirl.width1 = 2.0f;
        swirl.headColour = 0xFFFFFFFF;
        swirl.tailColour = 0x00FF4020;
        swirl.hold = 8;
        swirl.fadeOut = 4;
        swirl.layers = 2;
        emitter.lifetime = 64;
        emitter.interval = 2;
        emitter.count = 1;
        PrgEffect_SpawnEmitter4(&emitter, 0);
    }

    // This ring holds for 60 frames, the same number that the charge timer starts from in this
    // case.
    PrgRingParams ring{};
    ring.flags = 0x20;
    ring.blendMode = 1;
    ring.texture = SceneWorkTexture;
    ring.position = at;
    ring.radius0 = 5.0f;
    ring.radius1 = 5.0f;
    ring.aspectX = 1.0f;
    ring.centreColour = 0x20FF4020;
    ring.rimColour = 0x80FF8040;
    ring.refraction = 1.05f;
    ring.hold = 60;
    ring.fadeOut = 4;
    ring.layers = 1;
    PrgEffect_Spawn1(&ring);

    // The closing ring reuses the struct. Its delay of 60 matches the hold of the first ring, so
    // it shrinks from 7 to 1 over 8 frames just as the first one fades.
    ring.flags = 0;
    ring.blendMode = 16;
    ring.radius0 = 7.0f;
    ring.radius1 = 1.0f;
    ring.centreColour = 0x80FF4020;
    ring.rimColour = 0x00FF0000;
    ring.delay = 60;
    ring.hold = 8;
    ring.fadeOut = 0;
    PrgEffect_Spawn1(&ring);
}

// W2: the bonus fighter's ring.
void WinderRing(const D3DXMATRIX* frame)
{
    // With the matrix set and the position left at zero, the ring is centred on the fighter's
    // frame, unlike the burst, which is placed at a world point. Its hold of 90 equals the bonus
    // fighter's charge timer.
    PrgRingParams ring{};
    ring.flags = 0x20;
    ring.blendMode = 16;
    ring.texture = SceneWorkTexture;
    ring.matrix = frame;
    ring.radius0 = 4.0f;
    ring.radius1 = 4.0f;
    ring.aspectX = 1.0f;
    ring.centreColour = 0xFFFFE0E0;
    ring.rimColour = 0x00FF0000;
    ring.refraction = 1.05f;
    ring.fadeIn = 4;
    ring.hold = 90;
    ring.fadeOut = 30;
    ring.layers = 1;
    PrgEffect_Spawn1(&ring);
}

} // namespace

// Timers and sounds are set even when the fighter has no mesh; only the effects that need its
// world matrix are skipped. A weapon mode outside the three cases changes nothing.
void Player_ChargeAttack(PlayerRecord* state)
{
    switch (state->weaponMode) {
    case WEAPON_GATLING:
        if (state->fighterType == PLAYER_TYPE_OVERDRIVE) {
            state->gatlingChargeTimer = 60;
            PlaySoundAt(SE_SHOTA, &state->position);
        } else if (state->fighterType == PLAYER_TYPE_BONUS) {
            state->gatlingChargeTimer = 60;
            PlaySoundAt(SE_SHOT8, &state->position);
            if (state->mesh) {
                const D3DXMATRIX* frame = &state->mesh->world;
                const D3DXVECTOR3 muzzle(0.0f, 0.0f, 1.5f);
                // Must come before the flash and the wave, which both take the address of this
                // point.
                KIV_Vec3Transform(&s_muzzlePoint, frame, &muzzle);
                GatlingFlash(frame, &s_muzzlePoint);
                GatlingWave(frame, false);
                GatlingBand(frame, muzzle);
            }
        } else {
            // One BIT frame sees it: a single charged shot.
            state->gatlingChargeTimer = 2;
            PlaySoundAt(SE_SHOT8, &state->position);
            if (state->mesh) {
                const D3DXMATRIX* frame = &state->mesh->world;
                const D3DXVECTOR3 muzzle(0.0f, 0.0f, 0.5f);
                // Needed for the wave below; the flash in this case starts from the fighter's
                // position instead.
                KIV_Vec3Transform(&s_muzzlePoint, frame, &muzzle);
                GatlingFlash(frame, &state->position);
                if (GameConfig.quality == 2) {
                    GatlingSpray(state, frame);
                }
                GatlingWave(frame, true);
                GatlingBand(frame, muzzle);
                if (GameConfig.quality == 1 || GameConfig.quality == 2) {
                    GatlingSparks(state, frame);
                }
            }
        }
        break;
    case WEAPON_WINDER:
        if (state->fighterType == PLAYER_TYPE_BONUS) {
            state->winderChargeTimer = 90;
            // Of the two winder cases, only the bonus fighter's sets the gauge delay.
            state->lockonGaugeDelay = 120;
            if (state->mesh) {
                WinderRing(&state->mesh->world);
            }
        } else {
            state->winderChargeTimer = 60;
            // A copy, so the blasts stay where the charge was released while the fighter flies on.
            // The bonus fighter's shots read the current position instead.
            state->winderChargeOrigin = state->position;
            WinderBurst(state->position);
            Effect3D_SpawnAt(1, 61, 1, &state->position);
        }
        PlaySoundAt(SE_SHOT9, &state->position);
        break;
    case WEAPON_LOCKON:
        // The same for every fighter type. This case sets a count rather than a timer, and
        // Player_UpdateChargeEmitters does not read it.
        state->lockonChargeCount = 8;
        state->lockonGaugeDelay = 120;
        GameConfig.statChargeLockon += 1;
        // The count in GameConfig rises even when there is no achievement object. What is passed
        // on is the new total, not a step of one.
        if (AppAchieve* achieve = AppAchieve_Get()) {
            achieve->setStatI("StatChargeLockon", static_cast<s32>(GameConfig.statChargeLockon), true);
        }
        break;
    default:
        break;
    }
}

// One parameter struct is shared by all the blocks, so values set by one remain for the next. The
// first two blocks run with radius 0 because they come before the loop that sets it; moving them
// below it would give them a leftover radius.
void Player_UpdateChargeEmitters()
{
    PlayerRecord* p = &PlayerState;
    PlayerShotParams shot{};
    shot.meshSlot = 1;
    shot.angles = p->rotation;

    if (p->fighterType != PLAYER_TYPE_BONUS && p->winderChargeTimer > 0) {
        // Only every fourth blast leaves hit effects.
        shot.flags = p->winderChargeTimer % 4 == 0 ? PSHOT_WINDER : PSHOT_WINDER | PSHOT_NO_HIT_EFFECT;
        shot.position = p->winderChargeOrigin;
        shot.damage = 2;
        PlayerShot_Create(6, &shot);
    }
    // Independent of fighter type and of the winder charge, so both kinds of blast can be created
    // in the same call.
    if (p->hitChargeTimer > 0) {
        shot.flags = p->hitChargeTimer % 4 == 0 ? PSHOT_LOCKON : PSHOT_LOCKON | PSHOT_NO_HIT_EFFECT;
        shot.position = p->hitChargeOrigin;
        shot.damage = 5;
        PlayerShot_Create(8, &shot);
    }
    // Each slot runs on its own timer, so one call may create several shots. A slot with a
    // non-zero kind deals 7 damage in radius 5, the others 3 in radius 2.
    for (const ChargeShotSlot& slot : p->chargeShots) {
        if (slot.timer <= 0) {
            continue;
        }
        shot.flags = PSHOT_GATLING;
        shot.position = slot.point;
        shot.damage = slot.kind ? 7 : 3;
        shot.radius = slot.kind ? 5.0f : 2.0f;
        PlayerShot_Create(13, &shot);
    }
    // Fires on multiples of 6: a timer going down from 90 by ones gives shots at 90, 84 and so on
    // to 6, which makes 15. The test for above zero is needed because 0 is a multiple of 6 as
    // well.
    if (p->fighterType == PLAYER_TYPE_BONUS && p->winderChargeTimer > 0 && p->winderChargeTimer % 6 == 0) {
        // In view mode 1 the effect is turned by a quarter circle about x; -1.5707964 is minus
        // half pi.
        const D3DXVECTOR3 angles = ViewMode == 1 ? D3DXVECTOR3(-1.5707964f, 0.0f, 0.0f) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        Effect3D_SpawnAtAngles(1, 129, 0, &p->position, &angles);
        shot.flags = PSHOT_WINDER | PSHOT_CHARGE;
        shot.position = p->position;
        shot.damage = 18;
        shot.radius = 2.0f;
        PlayerShot_Create(15, &shot);
    }
}
