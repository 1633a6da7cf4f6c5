/*
 * Turns the held fire actions into a weapon mode, a gauge and finally shots. Each call of
 * Player_UpdateWeapons first settles the mode, then fills the gauge, then releases it into a burst
 * or a charge attack, and last fires a volley if one is due. The later steps rely on the mode and
 * gauge the earlier ones left in PlayerState, so their order matters. The burst and volley timers
 * are set and tested here, but not advanced.
 */
#include "Player/Player_Weapon.h"

#include "Effect/Effect3D.h"
#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "Main/Main_Input.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/Player_Charge.h"
#include "Sound.h"

// Indexed by the WEAPON_ modes. The gauge gains at most 1 per call, so a full one takes 60, 60 or
// 40 filling calls.
const s32 WeaponGaugeMax[3] = {60, 60, 40};

namespace {

constexpr int SE_CATEGORY = 1;
constexpr int SE_SLOT = 29;
constexpr int SE_MAXIMUM = 30;
constexpr int SE_SHOT1 = 10;
// Frames between main-gun volleys by fighter type.
constexpr s32 VOLLEY_INTERVAL[3] = {8, 3, 4};

// The mode is used as an index unchecked and must be 0 to 2.
u32 GaugeMax(u8 mode)
{
    return static_cast<u32>(WeaponGaugeMax[mode]);
}

// Looks at all three charges whatever the current mode is, so switching weapons does not get round
// a charge that still runs.
bool ChargeRunning(const PlayerRecord* p)
{
    return p->gatlingChargeTimer > 0 || p->winderChargeTimer > 0 || p->lockonChargeCount > 0;
}

void PlaySoundAt(int index, const D3DXVECTOR3* position)
{
    Sound_PlayAt(OXSND_Play(SE_CATEGORY, index, false, false), position, true, false);
}

// Where the muzzle flashes start; the effects keep the address.
D3DXVECTOR3 s_flashPoints[2];

// Two bullets from the fighter's wings.
void FireVolley(PlayerRecord* p)
{
    // The caller has checked that the mesh exists.
    const D3DXMATRIX* frame = &p->mesh->world;
    // In view mode 1 the two muzzles lie above each other (y 0.2 and -0.2), otherwise side by side
    // (x 0.2 and -0.2).
    const bool side = ViewMode == 1;
    const D3DXVECTOR3 muzzles[2] = {side ? D3DXVECTOR3(0.0f, 0.2f, 0.5f) : D3DXVECTOR3(0.2f, 0.0f, 0.5f),
                                    side ? D3DXVECTOR3(0.0f, -0.2f, 0.5f) : D3DXVECTOR3(-0.2f, 0.0f, 0.5f)};
    const bool standard = p->fighterType == PLAYER_TYPE_STANDARD;
    for (const D3DXVECTOR3& muzzle : muzzles) {
        PlayerShotParams shot{};
        shot.flags = PSHOT_MAIN_GUN;
        KIV_Vec3Transform(&shot.position, frame, &muzzle);
        shot.angles = p->rotation;
        if (standard) {
            shot.meshSlot = 0;
            shot.speed = 0.4f;
            shot.damage = 6;
            PlayerShot_Create(1, &shot);
        } else {
            shot.meshSlot = 1;
            shot.damage = 3;
            shot.phaseStep = 0.0f;
            // Drawn anew for each bullet, so the two of a volley can differ in speed.
            shot.speed = KIV_RandFloat(1, 0.8f, 1.2f);
            PlayerShot_Create(2, &shot);
        }
    }
    if (!standard) {
        const D3DXVECTOR3 flashes[2] = {side ? D3DXVECTOR3(0.0f, 0.2f, 0.2f) : D3DXVECTOR3(0.2f, 0.0f, 0.2f),
                                        side ? D3DXVECTOR3(0.0f, -0.2f, 0.2f) : D3DXVECTOR3(-0.2f, 0.0f, 0.2f)};
        D3DXVECTOR3 forward;
        // Row 2 of the world matrix is the fighter's local z axis in world space.
        KIV_GetMtxRow(&forward, 2, frame);
        for (int i = 0; i < 2; ++i) {
            KIV_Vec3Transform(&s_flashPoints[i], frame, &flashes[i]);
            Effect3D_SpawnAtVec(1, 114, 10, &s_flashPoints[i], &forward);
        }
    }
    // A standard fighter makes this sound only in lock-on mode; the other types make it with each
    // volley.
    if (!standard || p->weaponMode == WEAPON_LOCKON) {
        PlaySoundAt(SE_SHOT1, &p->position);
    }
    p->volleyTimer = 0;
}

} // namespace

void Player_UpdateWeapons()
{
    PlayerRecord* p = &PlayerState;
    const bool gatling = Input_ActionHeld(PLAYER_ACTION_GATLING, false);
    const bool winder = Input_ActionHeld(PLAYER_ACTION_WINDER, false);
    const bool lockon = Input_ActionHeld(PLAYER_ACTION_LOCKON, false);
    bool filled = false;

    if (gatling || winder || lockon) {
        // The mode follows a fire action held alone; two at once change nothing.
        const u8 before = p->weaponMode;
        if (p->weaponMode != WEAPON_GATLING && gatling && !winder && !lockon) {
            p->weaponMode = WEAPON_GATLING;
        }
        if (p->weaponMode != WEAPON_WINDER && winder && !gatling && !lockon) {
            p->weaponMode = WEAPON_WINDER;
        }
        if (p->weaponMode != WEAPON_LOCKON && lockon && !gatling && !winder) {
            p->weaponMode = WEAPON_LOCKON;
        }
        if (p->weaponMode != before) {
            // The gauge does not carry over between modes. Being 0, it also keeps the switch
            // itself from counting as a release below.
            p->modeFrames = 0;
            p->gauge = 0;
            PlaySoundAt(SE_SLOT, &p->position);
        }

        const bool charging = (p->weaponMode == WEAPON_GATLING && gatling && !(p->flags & PLAYER_FLAG_NO_GATLING_CHARGE)) ||
                              (p->weaponMode == WEAPON_WINDER && winder && !(p->flags & PLAYER_FLAG_NO_WINDER_CHARGE));
        if (charging) {
            // A running charge holds the gauge at 1: no second charge before it ends.
            const u32 cap = ChargeRunning(p) ? 1u : GaugeMax(p->weaponMode);
            const u32 old = p->gauge;
            p->gauge = old + 1 < cap ? old + 1 : cap;
            // True only in the call that reaches the maximum: 59 to 60 sets it, 60 to 60 does not.
            // With the cap at 1 it stays false.
            filled = old < GaugeMax(p->weaponMode) && p->gauge == GaugeMax(p->weaponMode);
        }
    }

    // Lock-on works the other way round from the other modes: its gauge fills while the action is
    // up and a target has been held long enough, and pressing the action releases it.
    if (p->weaponMode == WEAPON_LOCKON && Input_ActionUp(PLAYER_ACTION_LOCKON, false) &&
        p->lockCounter >= LOCK_COUNTER_LOCKED && p->lockonGaugeDelay == 0) {
        const u32 old = p->gauge;
        p->gauge = old + 1 < GaugeMax(WEAPON_LOCKON) ? old + 1 : GaugeMax(WEAPON_LOCKON);
        filled = filled || (old < GaugeMax(WEAPON_LOCKON) && p->gauge == GaugeMax(WEAPON_LOCKON));
    }

    if (filled) {
        OXSND_Play(SE_CATEGORY, SE_MAXIMUM, false, false);
        for (u16 id = 82; id <= 84; ++id) {
            Effect3D_SpawnAt(1, id, 17, &p->bit[0].position);
            Effect3D_SpawnAt(1, id, 17, &p->bit[1].position);
        }
    }

    // Counts calls in a row; one miss starts it again from 0. Gatling or winder counts here only
    // together with another fire action, since held alone it has already changed the mode above.
    if (p->weaponMode == WEAPON_LOCKON && (Input_ActionHeld(PLAYER_ACTION_BIT, false) || gatling || winder)) {
        p->aimHold += 1;
    } else {
        p->aimHold = 0;
    }

    const bool release = p->weaponMode == WEAPON_LOCKON
                             ? p->gauge != 0 && lockon
                             : p->gauge != 0 && Input_ActionUp(PLAYER_ACTION_GATLING, false) &&
                                   Input_ActionUp(PLAYER_ACTION_WINDER, false) && Input_ActionUp(PLAYER_ACTION_LOCKON, false);
    if (release) {
        // In gatling mode a gauge of 12 out of 60 gives a burst of 20 frames, and a gauge of 60
        // gives the charge attack.
        if (p->gauge < GaugeMax(p->weaponMode)) {
            p->burstTimer = WEAPON_BURST_FRAMES;
        } else {
            Player_ChargeAttack(p);
        }
        p->gauge = 0;
    }

    // Lowered after the lock-on gauge has tested it, so a delay of 1 still blocks the gauge in
    // this call.
    p->lockonGaugeDelay = KIV_AddClamp(p->lockonGaugeDelay, -1, 0, 9999);

    const bool gunFires = !(p->flags & PLAYER_FLAG_NO_MAINGUN) &&
                          (p->burstTimer != 0 || (p->weaponMode == WEAPON_LOCKON && lockon));
    // A fighter type outside 0 to 2 uses the first interval instead of reading past the table.
    const u32 type = p->fighterType >= 0 && p->fighterType < 3 ? static_cast<u32>(p->fighterType) : 0;
    if (gunFires && p->volleyTimer >= VOLLEY_INTERVAL[type] && p->mesh) {
        FireVolley(p);
    }
}
