// The player's fighter: one global record that lives for the whole run,
// cleared at every game start. It holds the fighter's and the BITs' meshes,
// its collision sphere, position and angles, the three motion controls the
// cut-scene scripts drive, shields and invincibility, the weapon state, the
// two BITs, the lock-on cursor and the trail handles. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Mesh.h"
#include "Orb/Orb_Hit.h"
#include "Player/Player_Bit.h"
#include "Player/Player_LockOn.h"
#include "port/d3dxmath.h"

struct tagKIV2DOBJ;
struct EnemyRecord;

// PlayerState flags.
constexpr u32 PLAYER_FLAG_DESTROYED = 0x1;
constexpr u32 PLAYER_FLAG_NOPAD_TEST = 0x2; // the model test drives the fighter
constexpr u32 PLAYER_FLAG_NOPAD = 0x4; // cut-scenes
constexpr u32 PLAYER_FLAG_KNOCKBACK = 0x8; // no pad; drifts backwards
constexpr u32 PLAYER_FLAG_NOHIT = 0x10;
constexpr u32 PLAYER_FLAG_INVINCIBLE = 0x20; // hits ignored; blinks
constexpr u32 PLAYER_FLAG_DEMO_NOHIT = 0x40;
constexpr u32 PLAYER_FLAG_NOAUTOBANK = 0x80;
constexpr u32 PLAYER_FLAG_FACEMOVE = 0x100;
constexpr u32 PLAYER_FLAG_PAD_WORLD = 0x200; // pad along world x and y
constexpr u32 PLAYER_FLAG_PAD_WORLD_Z = 0x400; // horizontal input drives z
constexpr u32 PLAYER_FLAG_FLOOR_LIMIT = 0x800;
constexpr u32 PLAYER_FLAG_PULL_X = 0x1000;
constexpr u32 PLAYER_FLAG_PULL_Y = 0x2000;
constexpr u32 PLAYER_FLAG_PULL_Z = 0x4000;
constexpr u32 PLAYER_FLAG_SHADOWS = 0x8000;
constexpr u32 PLAYER_FLAG_NODISP = 0x10000;
constexpr u32 PLAYER_FLAG_BIT_AIM = 0x20000; // the BIT aim cursor is steered
constexpr u32 PLAYER_FLAG_NO_MAINGUN = 0x40000;
constexpr u32 PLAYER_FLAG_NO_GATLING_CHARGE = 0x80000;
constexpr u32 PLAYER_FLAG_NO_WINDER_CHARGE = 0x100000;
// Any of these: the pad does not steer the fighter.
constexpr u32 PLAYER_FLAG_PAD_OFF = PLAYER_FLAG_NOPAD_TEST | PLAYER_FLAG_NOPAD | PLAYER_FLAG_KNOCKBACK;

// Actions of the button map the fighter answers to.
constexpr u32 PLAYER_ACTION_GATLING = 2;
constexpr u32 PLAYER_ACTION_WINDER = 3;
constexpr u32 PLAYER_ACTION_LOCKON = 4;
constexpr u32 PLAYER_ACTION_BIT = 5;
// Virtual direction buttons.
constexpr u32 PLAYER_BUTTON_UP = 0;
constexpr u32 PLAYER_BUTTON_DOWN = 1;
constexpr u32 PLAYER_BUTTON_LEFT = 2;
constexpr u32 PLAYER_BUTTON_RIGHT = 3;

// Fighter types (the game's GameMode).
constexpr s32 PLAYER_TYPE_STANDARD = 0;
constexpr s32 PLAYER_TYPE_OVERDRIVE = 1;
constexpr s32 PLAYER_TYPE_BONUS = 2;

// Movement modes.
enum : s32 {
    PLAYER_MOVE_NONE = 0,
    PLAYER_MOVE_WORLD = 1,
    PLAYER_MOVE_CAMERA = 2,
    PLAYER_MOVE_MODEL = 3,
    PLAYER_MOVE_TARGET = 4,
    PLAYER_MOVE_EASED = 5,
    PLAYER_MOVE_PATH = 6,
};
// Rotation modes.
enum : s32 {
    PLAYER_ROT_NONE = 0,
    PLAYER_ROT_ADD = 1,
    PLAYER_ROT_TARGET = 2,
    PLAYER_ROT_EASED = 3,
    PLAYER_ROT_FACE_TRAVEL = 4,
};
// Twist modes.
enum : s32 {
    PLAYER_TWIST_NONE = 0,
    PLAYER_TWIST_SPIN = 1,
    PLAYER_TWIST_TARGET = 2,
    PLAYER_TWIST_EASED = 3,
};

constexpr int PLAYER_PATH_POINTS = 16;
constexpr u32 PLAYER_CHARGE_SHOT_SLOTS = 8;
constexpr int PLAYER_RIBBON_TRAILS = 4;
constexpr int PLAYER_TRAILS = 5;

// Screen bounds of the pad movement on the 640 x 480 logical screen.
constexpr s32 PLAYER_SCREEN_MIN_X = 24;
constexpr s32 PLAYER_SCREEN_MAX_X = 616;
constexpr s32 PLAYER_SCREEN_MIN_Y = 24;
constexpr s32 PLAYER_SCREEN_MAX_Y = 456;

// A bonus fighter's gatling hit point that keeps firing charge shots.
struct ChargeShotSlot {
    u8 kind; // 1: the stronger type-14 hit
    D3DXVECTOR3 point;
    s32 timer; // 0..999
};

struct PlayerRecord {
    u32 flags;
    // Player.X; its world matrix is the fighter's frame (row 2 forward).
    tagKIVMESH* mesh;
    // BIT.X, copied into each BitState.
    tagKIVMESH* bitMesh;
    tagKIV2DOBJ* texStandardB;
    tagKIV2DOBJ* texLast;
    tagKIV2DOBJ* texBitOverdrive;
    tagKIV2DOBJ* texBitLast;
    // The meshes' own first textures, given back on release.
    IDirect3DTexture9* meshTexture0;
    IDirect3DTexture9* bitTexture0;
    HitShape hitShape;
    D3DXVECTOR3 position;
    // The position on the logical screen (camera 0), as of the last update.
    s32 screenX;
    s32 screenY;
    D3DXVECTOR3 pullGoal;

    // Movement control.
    s32 moveMode;
    D3DXVECTOR3 moveVector; // velocity or target
    D3DXVECTOR3 pathPoint[PLAYER_PATH_POINTS]; // 0 and 1: the eased move's ends
    f32 pathParam; // approach rate (mode 4), segment parameter (mode 6)
    f32 pathSpeed;
    s32 moveFrame; // frame, or path segment index
    s32 moveFrames; // duration, or path segment count
    s32 moveEase;

    // Rotation control.
    s32 rotMode;
    s32 rotFrames; // counts down when positive; -1 never runs out
    D3DXVECTOR3 rotation; // pitch x, yaw y, roll z
    D3DXVECTOR3 rotVector; // rate or target
    D3DXVECTOR3 rotFrom;
    D3DXVECTOR3 rotTo;
    f32 rotRate;
    s32 rotFrame;
    s32 rotFrameCount;
    s32 rotEase;

    // Twist about the fighter's forward axis.
    s32 twistMode;
    s32 twistFrames;
    f32 twist;
    f32 twistValue; // rate or target
    f32 twistRate;
    f32 twistFrom;
    f32 twistTo;
    s32 twistFrame;
    s32 twistFrameCount;
    s32 twistEase;

    s32 fighterType;
    // Destroyed below 0.
    s32 shields;
    // Enemy damage from player shots is multiplied by it.
    f32 damageFactor;
    s32 invincibleTimer;

    // Weapons.
    s32 volleyTimer; // frames since the last main-gun volley
    EnemyRecord* bitTarget;
    u32 lockCounter; // locked at 30
    u32 gauge; // 0..WeaponGaugeMax[weaponMode]
    s32 burstTimer;
    s32 gatlingChargeTimer;
    s32 winderChargeTimer;
    s32 lockonChargeCount; // homing shots per BIT in the next salvo
    s32 lockonGaugeDelay;
    BitState bit[2];
    u8 weaponMode;
    s32 modeFrames; // 0 on the frame the mode changes
    D3DXVECTOR3 winderChargeOrigin;
    D3DXVECTOR3 hitChargeOrigin;
    s32 hitChargeTimer; // -120..999999
    ChargeShotSlot chargeShots[PLAYER_CHARGE_SHOT_SLOTS];
    s32 aimHold; // lock-on mode: frames one of actions 5, 2, 3 is held
    f32 aimCursor[2];

    LockOnState lockOn;
    // Programmed-effect records, borrowed from the effect pools.
    void* ribbonTrail[PLAYER_RIBBON_TRAILS];
    void* trail[PLAYER_TRAILS]; // two wing-tip trails, then three rings
};

extern PlayerRecord PlayerState;

// Clears the record and loads the fighter's meshes and textures; the BITs,
// the lock-on cursor and the textures of the game's fighter type.
void Player_Initialize();
// Gives the meshes their own textures back and releases what was loaded.
void Player_Release();
// An unchanged type does nothing; 1 gives the overdrive look, 0 and 2 the
// meshes' own textures, other values are only stored.
void Player_SetFighterTextures(s32 type);
void Player_SetLastTextures();
void Player_Update();
void Player_Draw();
// The shadow discs of the fighter and the BITs, while flag 0x8000 is set.
void Player_DrawShadows();
// One hit, unless hits are ignored (flags 0x10, 0x20, 0x40).
void Player_Hit(PlayerRecord* state);
// Back to life after the game-over countdown with full shields.
void Player_Continue(PlayerRecord* state);
void Player_ClearInvincible(PlayerRecord* state);

// Pad movement and the weapon logic; only while the pad steers.
void Player_Control();
