/*
 * Moves, turns, draws and damages the player's fighter, with its whole state in the shared
 * PlayerState record. Player_Update runs the frame in a fixed order: pad and weapons, timers,
 * knockback, scripted movement, rotation and twist, then the mesh's world matrix and screen
 * position, and only then the bits, shots, lock-on and invincibility. The hit sphere points at
 * that matrix, so rebuilding it also moves what enemies can hit. Player_Hit and Player_Continue
 * only set flags and timers, which later updates act on. Player_Initialize must run before the
 * rest, and Player_Release undoes its loading.
 */
#include "Player/Player.h"

#include "Effect/Effect3D.h"
#include "Effect/PrgEffectBand.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_Screen.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Pause.h"
#include "Main/Main_Input.h"
#include "Main/Main_Stage.h"
#include "Player/PlayerShot.h"
#include "Player/Player_Charge.h"
#include "Player/Player_Weapon.h"
#include "SaveData.h"
#include "Sound.h"
#include "System.h"

#include <cmath>
#include <cstring>

PlayerRecord PlayerState;

namespace {

constexpr char PLAYER_FOLDER[] = "DATA/IMAGE/CHARA/PLAYER\\";
// World units per frame along each axis. The axes are added without normalising, so a diagonal
// press moves about 0.17.
constexpr f32 PAD_SPEED = 0.12f;
constexpr f32 KNOCKBACK_SPEED = 0.006f;
constexpr f32 SCREEN_CORRECTION = 0.06f;
constexpr f32 PULL_RATE = 0.05f;
// Share of the bank removed each frame, which also caps the bank of a held button. In side view
// the bank settles where (b + 5) * 0.925 = b, about 61.7 degrees; with the 3 degree step it
// settles at 37. Both lie inside the windows that PadMovement tests for a roll (55 to 90 and 30 to
// 60 degrees), so changing this rate or a step can make rolls impossible.
constexpr f32 BANK_LEVEL_RATE = 0.075f;
constexpr f32 SIDE_BANK_STEP = 0.08726646f; // 5 degrees
constexpr f32 BANK_STEP = 0.05235988f; // 3 degrees
constexpr f32 SIDE_BANK_LIMIT = 0.9599311f; // 55 degrees
constexpr f32 TWO_PI = 6.2831855f;
constexpr f32 HALF_PI = 1.5707964f;
constexpr f32 THIRD_PI = 1.0471976f;
constexpr f32 SIXTH_PI = 0.5235988f;
constexpr f32 HIT_BANK = 4.712389f; // a full-and-a-half roll, unwound by the levelling
constexpr s32 HIT_INVINCIBLE = 180;
constexpr s32 DESTROYED_INVINCIBLE = 120;
// Value of the invincibility timer at which knockback stops. A hit starts it at HIT_INVINCIBLE,
// 180, so the push lasts 60 updates.
constexpr s32 KNOCKBACK_END = 120;
constexpr int SE_CATEGORY = 1;
constexpr int SE_DAMAGE1 = 9;

// Null when the mesh failed to load. The pointer leads to the live matrix, so whoever keeps it
// sees each later rebuild, but it must not outlive the mesh.
const D3DXMATRIX* FighterFrame()
{
    return PlayerState.mesh ? &PlayerState.mesh->world : nullptr;
}

IDirect3DTexture9* FirstTexture(const tagKIVMESH* mesh)
{
    if (!mesh || mesh->materialCount == 0 || !mesh->textures) {
        return nullptr;
    }
    return mesh->textures[0];
}

// Replaces only the pointer in the material slot and touches no reference count, so the caller has
// to keep the texture alive while the mesh uses it.
void SetFirstTexture(tagKIVMESH* mesh, IDirect3DTexture9* texture)
{
    if (!mesh || mesh->materialCount == 0 || !mesh->textures) {
        return;
    }
    mesh->textures[0] = texture;
}

// The BIT copies share BIT.X's texture array, so one write serves both;
// each is written anyway in case a copy was made before the array moved.
void SetBitTextures(IDirect3DTexture9* texture)
{
    SetFirstTexture(&PlayerState.bit[0].mesh, texture);
    SetFirstTexture(&PlayerState.bit[1].mesh, texture);
}

void PlaySoundAt(int index, const D3DXVECTOR3* position)
{
    Sound_PlayAt(OXSND_Play(SE_CATEGORY, index, false, false), position, true, false);
}

// The edges themselves count as outside, so knockback stops as soon as the fighter reaches a
// limit.
bool InsideScreen(s32 x, s32 y)
{
    return x > PLAYER_SCREEN_MIN_X && x < PLAYER_SCREEN_MAX_X && y > PLAYER_SCREEN_MIN_Y && y < PLAYER_SCREEN_MAX_Y;
}

// Eases one float with the same curves and trapezoid profile as vectors.
f32 EaseScalar(f32 from, f32 to, s32 duration, s32 mode, s32 frame)
{
    D3DXVECTOR3 out;
    const D3DXVECTOR3 a(from, 0.0f, 0.0f);
    const D3DXVECTOR3 b(to, 0.0f, 0.0f);
    KIV_Vec3Ease(&out, &a, &b, static_cast<u32>(duration), mode, frame);
    return out.x;
}

// Builds a step in view space from the held buttons, then turns it into world space or lays it on
// world axes as the flags say. The screen limits use screenX and screenY from the end of the
// previous update, so the fighter can overshoot by one step. The bank changes even when a limit
// blocks the movement.
void PadMovement()
{
    PlayerRecord* p = &PlayerState;
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    const bool sideView = ViewMode == 1;
    f32& bank = p->rotation.z;

    const bool up = Input_ButtonHeld(PLAYER_BUTTON_UP, false);
    const bool down = Input_ButtonHeld(PLAYER_BUTTON_DOWN, false);
    const bool left = Input_ButtonHeld(PLAYER_BUTTON_LEFT, false);
    const bool right = Input_ButtonHeld(PLAYER_BUTTON_RIGHT, false);

    // A press while banked the other way adds a whole turn, so the fighter
    // rolls over instead of flicking back.
    if (up) {
        if (p->screenY > PLAYER_SCREEN_MIN_Y) {
            v.y += PAD_SPEED;
        }
        if (sideView) {
            // Only a fresh press rolls, and only from a bank close to what holding the opposite
            // button gives. From -60 degrees the bank becomes -420, the same pose, then -415 after
            // the step, and the levelling carries it up through a whole turn to zero. The -90
            // bound keeps a press from adding another turn while the roll is still farther out.
            if (Input_ButtonPushed(PLAYER_BUTTON_UP, false) && -HALF_PI < bank && bank < -SIDE_BANK_LIMIT) {
                bank -= TWO_PI;
            }
            bank += SIDE_BANK_STEP;
        }
    }
    if (down) {
        // With the floor limit the lower bound is a world height, one unit above the shadow floor,
        // instead of the screen's lower edge.
        if (p->flags & PLAYER_FLAG_FLOOR_LIMIT) {
            if (StageState.shadowFloor + 1.0f < p->position.y) {
                v.y -= PAD_SPEED;
            }
        } else if (p->screenY < PLAYER_SCREEN_MAX_Y) {
            v.y -= PAD_SPEED;
        }
        if (sideView) {
            if (Input_ButtonPushed(PLAYER_BUTTON_DOWN, false) && SIDE_BANK_LIMIT < bank && bank < HALF_PI) {
                bank += TWO_PI;
            }
            bank -= SIDE_BANK_STEP;
        }
    }
    if (left) {
        if (p->screenX > PLAYER_SCREEN_MIN_X) {
            v.x -= PAD_SPEED;
        }
        if (!sideView) {
            if (Input_ButtonPushed(PLAYER_BUTTON_LEFT, false) && -THIRD_PI < bank && bank < -SIXTH_PI) {
                bank -= TWO_PI;
            }
            bank += BANK_STEP;
        }
    }
    if (right) {
        if (p->screenX < PLAYER_SCREEN_MAX_X) {
            v.x += PAD_SPEED;
        }
        if (!sideView) {
            if (Input_ButtonPushed(PLAYER_BUTTON_RIGHT, false) && SIXTH_PI < bank && bank < THIRD_PI) {
                bank += TWO_PI;
            }
            bank -= BANK_STEP;
        }
    }

    if (up || down || left || right) {
        if (p->flags & (PLAYER_FLAG_PAD_WORLD | PLAYER_FLAG_PAD_WORLD_Z)) {
            // PLAYER_FLAG_PAD_WORLD wins when both flags are set. The other flag maps left and
            // right onto the z axis: a right press of 0.12 becomes -0.12 in z.
            if (p->flags & PLAYER_FLAG_PAD_WORLD) {
                KIV_Vec3Add(&p->position, &p->position, &v);
            } else {
                const D3DXVECTOR3 turned(0.0f, v.y, -v.x);
                KIV_Vec3Add(&p->position, &p->position, &turned);
            }
            // World-axis movement can leave the screen sideways; nudge back.
            POINT screen;
            // Projects the position just moved, not the stored screen position, so the nudge
            // answers this frame's step. It is half a pad step and runs only while a direction is
            // held.
            KIV_WorldToScreen(0, &screen, &p->position);
            if (screen.x < PLAYER_SCREEN_MIN_X) {
                p->position.x += SCREEN_CORRECTION;
            }
            if (screen.x > PLAYER_SCREEN_MAX_X) {
                p->position.x -= SCREEN_CORRECTION;
            }
        } else {
            D3DXVECTOR3 world;
            KIV_Vec3TransformNormal(&world, &KIV_InvViewMtx[0], &v);
            KIV_Vec3Add(&p->position, &p->position, &world);
        }
    }

    // Each flagged axis closes 5 percent of its remaining distance per frame, so a gap of 10
    // becomes 9.5, then 9.025. This needs no button, but it stops along with the pad whenever
    // Player_Control or PadMovement is skipped.
    if (p->flags & PLAYER_FLAG_PULL_X) {
        p->position.x = p->position.x + (p->pullGoal.x - p->position.x) * PULL_RATE;
    }
    if (p->flags & PLAYER_FLAG_PULL_Y) {
        p->position.y = p->position.y + (p->pullGoal.y - p->position.y) * PULL_RATE;
    }
    if (p->flags & PLAYER_FLAG_PULL_Z) {
        p->position.z = p->position.z + (p->pullGoal.z - p->position.z) * PULL_RATE;
    }
}

void CountDownTimers()
{
    PlayerRecord* p = &PlayerState;
    p->burstTimer = KIV_AddClamp(p->burstTimer, -1, 0, 999999);
    p->gatlingChargeTimer = KIV_AddClamp(p->gatlingChargeTimer, -1, 0, 999999);
    p->winderChargeTimer = KIV_AddClamp(p->winderChargeTimer, -1, 0, 999999);
    p->lockonChargeCount = KIV_AddClamp(p->lockonChargeCount, -1, 0, 999999);
    // Unlike the others this timer runs on below zero, down to -120, the value Player_Initialize
    // gives it, so negative values count the frames since it ran out.
    p->hitChargeTimer = KIV_AddClamp(p->hitChargeTimer, -1, -120, 999999);
    for (ChargeShotSlot& slot : p->chargeShots) {
        slot.timer = KIV_AddClamp(slot.timer, -1, 0, 999);
    }
}

// Applies the one active movement mode on top of whatever the pad and knockback already did this
// frame. The fields change meaning with the mode: moveVector is a step in the first three modes
// and a goal in PLAYER_MOVE_TARGET, and moveFrames is a duration when easing but a number of
// segments on a path.
void UpdateMovement()
{
    PlayerRecord* p = &PlayerState;
    switch (p->moveMode) {
    case PLAYER_MOVE_WORLD:
        KIV_Vec3Add(&p->position, &p->position, &p->moveVector);
        break;
    case PLAYER_MOVE_CAMERA: {
        D3DXVECTOR3 d;
        KIV_Vec3TransformNormal(&d, &KIV_InvViewMtx[0], &p->moveVector);
        KIV_Vec3Add(&p->position, &p->position, &d);
        break;
    }
    case PLAYER_MOVE_MODEL: {
        const D3DXMATRIX* frame = FighterFrame();
        if (!frame) {
            break;
        }
        // Works on a copy with unit-length axes, so the speed does not depend on the matrix's
        // scale and the mesh's own matrix stays untouched. The axes are those of the previous
        // update, since the matrix is rebuilt later.
        D3DXMATRIX axes = *frame;
        for (int row = 0; row < 3; ++row) {
            D3DXVECTOR3 axis;
            KIV_GetMtxRow(&axis, row, &axes);
            KIV_Vec3Normalize(&axis, &axis);
            KIV_SetMtxRow(&axes, row, &axis);
        }
        D3DXVECTOR3 d;
        KIV_Vec3TransformNormal(&d, &axes, &p->moveVector);
        KIV_Vec3Add(&p->position, &p->position, &d);
        break;
    }
    case PLAYER_MOVE_TARGET:
        // Here pathParam is the approach rate. The mode does not end by itself and keeps holding
        // the fighter near the goal.
        KIV_Vec3Approach(&p->position, &p->position, &p->moveVector, p->pathParam);
        break;
    case PLAYER_MOVE_EASED:
        KIV_Vec3Ease(&p->position, &p->pathPoint[0], &p->pathPoint[1], static_cast<u32>(p->moveFrames), p->moveEase,
                     p->moveFrame);
        p->moveFrame += 1;
        // Frame moveFrames itself is still evaluated, so the ease reaches its end point: a
        // duration of 30 takes 31 updates, frames 0 to 30.
        if (p->moveFrame > p->moveFrames) {
            p->moveMode = PLAYER_MOVE_NONE;
        }
        break;
    case PLAYER_MOVE_PATH: {
        // A script may write any count; the points stop at 16.
        const s32 last = PLAYER_PATH_POINTS - 1;
        const s32 count = p->moveFrames;
        const s32 i = p->moveFrame;
        // Segment i runs from point i to point i + 1, so with 16 points the last usable i is 14.
        // Anything beyond, or a negative index, ends the mode before an array access.
        if (i < 0 || i + 1 > last) {
            p->moveMode = PLAYER_MOVE_NONE;
            break;
        }
        // The curve needs a neighbour on either side of the segment, and at the ends the end point
        // stands in for it. With three segments, segment 0 uses points 0, 0, 1, 2 and segment 2
        // uses points 1, 2, 3, 3.
        const D3DXVECTOR3* before = &p->pathPoint[i == 0 ? 0 : i - 1];
        const D3DXVECTOR3* after = &p->pathPoint[(i == count - 1 || i + 2 > last) ? i + 1 : i + 2];
        D3DXVec3CatmullRom(&p->position, before, &p->pathPoint[i], &p->pathPoint[i + 1], after, p->pathParam);
        p->pathParam += p->pathSpeed;
        if (p->pathParam > 1.0f) {
            // Carries the remainder into the next segment so the pace stays even: 0.95 plus 0.1
            // continues at 0.05.
            p->pathParam -= 1.0f;
            p->moveFrame += 1;
            if (p->moveFrame > count - 1) {
                p->moveMode = PLAYER_MOVE_NONE;
            }
        }
        break;
    }
    default:
        break;
    }
}

// Runs the rotation mode, then the optional time limit, then the levelling of the bank. The
// argument is the position before knockback and scripted movement, from which the direction of
// travel is taken.
void UpdateRotation(const D3DXVECTOR3& saved)
{
    PlayerRecord* p = &PlayerState;
    switch (p->rotMode) {
    case PLAYER_ROT_ADD:
        KIV_Vec3Add(&p->rotation, &p->rotation, &p->rotVector);
        break;
    case PLAYER_ROT_TARGET:
        KIV_Vec3Approach(&p->rotation, &p->rotation, &p->rotVector, p->rotRate);
        if (KIV_Vec3Distance(&p->rotation, &p->rotVector) < 0.01f) {
            p->rotMode = PLAYER_ROT_NONE;
        }
        break;
    case PLAYER_ROT_EASED:
        KIV_Vec3Ease(&p->rotation, &p->rotFrom, &p->rotTo, static_cast<u32>(p->rotFrameCount), p->rotEase,
                     p->rotFrame);
        p->rotFrame += 1;
        if (p->rotFrame > p->rotFrameCount) {
            p->rotMode = PLAYER_ROT_NONE;
        }
        break;
    case PLAYER_ROT_FACE_TRAVEL: {
        D3DXVECTOR3 d;
        KIV_Vec3Sub(&d, &p->position, &saved);
        // A smaller step gives no dependable direction, so the fighter keeps its last rotation.
        if (KIV_Vec3Length(&d) > 0.001f) {
            KIV_Vec3Normalize(&d, &d);
            KIV_Vec3ToAngle(&p->rotation, &d);
            p->rotation.y += HALF_PI;
        }
        break;
    }
    default:
        break;
    }
    // A limit on top of whichever mode is active; zero means no limit. When it runs out, the
    // rotation reached so far stays.
    if (p->rotFrames > 0) {
        p->rotFrames -= 1;
        if (p->rotFrames == 0) {
            p->rotMode = PLAYER_ROT_NONE;
            KIV_Vec3Zero(&p->rotVector);
        }
    }

    // Runs after every mode, so a script that wants to hold a bank has to set
    // PLAYER_FLAG_NOAUTOBANK, or its z angle is drawn back toward zero each frame.
    if (std::fabs(p->rotation.z) > 0.01f && !(p->flags & PLAYER_FLAG_NOAUTOBANK)) {
        p->rotation.z -= p->rotation.z * BANK_LEVEL_RATE;
    }
}

// The twist is a roll kept apart from rotation.z, so the levelling never touches it;
// UpdateWorldMatrix applies it last.
void UpdateTwist()
{
    PlayerRecord* p = &PlayerState;
    switch (p->twistMode) {
    case PLAYER_TWIST_SPIN:
        Value_StepFloat(&p->twist, 0.0f, TWO_PI, p->twistValue, 1);
        break;
    case PLAYER_TWIST_TARGET:
        p->twist -= (p->twist - p->twistValue) * p->twistRate;
        if (std::fabs(p->twist - p->twistValue) < 0.01f) {
            p->twistMode = PLAYER_TWIST_NONE;
        }
        break;
    case PLAYER_TWIST_EASED:
        p->twist = EaseScalar(p->twistFrom, p->twistTo, p->twistFrameCount, p->twistEase, p->twistFrame);
        p->twistFrame += 1;
        if (p->twistFrame > p->twistFrameCount) {
            p->twistMode = PLAYER_TWIST_NONE;
        }
        break;
    default:
        break;
    }
    // On expiry the angle reached stays in twist, and only the mode and twistValue are cleared.
    if (p->twistFrames > 0) {
        p->twistFrames -= 1;
        if (p->twistFrames == 0) {
            p->twistMode = PLAYER_TWIST_NONE;
            p->twistValue = 0.0f;
        }
    }
}

void UpdateWorldMatrix(const D3DXVECTOR3& saved)
{
    PlayerRecord* p = &PlayerState;
    tagKIVMESH* mesh = p->mesh;
    if (!mesh) {
        return;
    }
    // In this mode the matrix is built from the direction of travel and the rotation field is not
    // used. While the fighter stands still the old axes remain and only the position row is
    // rewritten.
    if (p->flags & PLAYER_FLAG_FACEMOVE) {
        D3DXVECTOR3 d;
        KIV_Vec3Sub(&d, &p->position, &saved);
        if (KIV_Vec3Length(&d) > 0.001f) {
            KIV_Vec3Normalize(&d, &d);
            KIV_MtxFromDir(&mesh->world, 2, &d);
        }
        KIV_SetMtxRow(&mesh->world, 3, &p->position);
    } else {
        mesh->pos = p->position;
        mesh->angle = p->rotation;
        KIV_Vec3Set(&mesh->scale, 1.0f, 1.0f, 1.0f);
        KIV_UpdateMeshMtx(mesh);
    }
    if (std::fabs(p->twist) > 0.01f) {
        KIV_MtxRotateZ(&mesh->world, p->twist);
    }
}

// Counts the timer down and derives the flags from it. A zero timer clears both flags, so setting
// PLAYER_FLAG_INVINCIBLE without a timer lasts only until the next call. For a destroyed fighter,
// reaching zero ends the run or offers a continue.
void UpdateInvincibility()
{
    PlayerRecord* p = &PlayerState;
    if (p->invincibleTimer == 0) {
        p->flags &= ~(PLAYER_FLAG_KNOCKBACK | PLAYER_FLAG_INVINCIBLE);
        return;
    }
    p->flags |= PLAYER_FLAG_INVINCIBLE;
    p->invincibleTimer -= 1;
    if (!(p->flags & PLAYER_FLAG_DESTROYED)) {
        if (p->invincibleTimer == KNOCKBACK_END) {
            p->flags &= ~PLAYER_FLAG_KNOCKBACK;
        }
        return;
    }
    if (p->invincibleTimer != 0) {
        return;
    }
    // The playback ends where the recorded game met the continue screen or
    // the game over; the fighter stays out of reach for the rest of this frame
    // as it did there, or an enemy touching it would score once more.
    if (GameModeFlags & GAMEMODE_REPLAY) {
        GameModeFlags |= GAMEMODE_END;
    } else if (ContinueCredits < 1) {
        Demo_Start(0, -1);
    } else {
        Main_StartContinue();
    }
}

// A flat disc on the stage's shadow floor under an object; disc k is
// lifted a little more so the three never fight for depth.
void DrawShadowDisc(int k, const D3DXMATRIX* frame, int segments, f32 radius)
{
    KIVLVERTEX vertices[2 + 8];
    D3DXVECTOR3 centre;
    KIV_GetMtxRow(&centre, 3, frame);
    centre.y = StageState.shadowFloor + 0.05f + 0.002f * static_cast<f32>(k);
    vertices[0] = KIVLVERTEX{centre.x, centre.y, centre.z, StageState.shadowColor, 0.0f, 0.0f};
    for (int i = 0; i <= segments; ++i) {
        // The modulo makes the last rim vertex repeat the first exactly, which closes the disc.
        // The cosine is read a quarter of the table ahead of the sine, and the mask wraps it only
        // if the table size is a power of two.
        const int index = KIV_SinIndex(static_cast<f32>(i % segments) * 360.0f / static_cast<f32>(segments));
        const f32 s = KIV_SinTable[index];
        const f32 c = KIV_SinTable[(index + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
        vertices[1 + i] =
            KIVLVERTEX{centre.x + s * radius, centre.y, centre.z + c * radius, StageState.shadowRimColor, 0.0f, 0.0f};
    }
    KIV_RenderPolygon(0, vertices, static_cast<u32>(segments), nullptr, 16, D3DPT_TRIANGLEFAN);
}

} // namespace

void Player_DrawShadows()
{
    PlayerRecord* p = &PlayerState;
    if (!(p->flags & PLAYER_FLAG_SHADOWS) || !p->mesh) {
        return;
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawShadowDisc(0, &p->mesh->world, 8, 1.5f);
    DrawShadowDisc(1, &p->bit[0].mesh.world, 6, 0.5f);
    DrawShadowDisc(2, &p->bit[1].mesh.world, 6, 0.5f);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

// Clears the whole record first, so a second call without Player_Release would lose the loaded
// objects.
void Player_Initialize()
{
    PlayerRecord* p = &PlayerState;
    std::memset(p, 0, sizeof(*p));
    KIV_Vec3Set(&p->rotation, 0.0f, HALF_PI, 0.0f);

    p->mesh = KIV_LoadMesh(PLAYER_FOLDER, "Player.X");
    p->bitMesh = KIV_LoadMesh(PLAYER_FOLDER, "BIT.X");
    p->texStandardB = KIV_Load2DObject("DATA/IMAGE/CHARA/PLAYER/TEX02", 0);
    p->texLast = KIV_Load2DObject("DATA/IMAGE/CHARA/PLAYER/TEX03", 0);
    p->texBitOverdrive = KIV_Load2DObject("DATA/IMAGE/CHARA/PLAYER/TEX01_OD", 0);
    p->texBitLast = KIV_Load2DObject("DATA/IMAGE/CHARA/PLAYER/TEX01_LAST", 0);

    p->damageFactor = 1.0f;
    p->shields = static_cast<s32>(GameConfig.initialShields);
    p->hitChargeTimer = -120;
    // Without the fighter's mesh there is no frame to carry the sphere;
    // the shape stays undefined and nothing can hit the fighter.
    if (const D3DXMATRIX* frame = FighterFrame()) {
        HitShape_SetSphere(&p->hitShape, frame, nullptr, 0.25f);
        p->hitShape.tag = 2;
    }
    // The original textures have to be remembered before Player_SetFighterTextures can replace
    // them, because Player_Release and the standard type put them back.
    p->meshTexture0 = FirstTexture(p->mesh);
    p->bitTexture0 = FirstTexture(p->bitMesh);

    PlayerBit_Initialize(&p->bit[0], 0);
    PlayerBit_Initialize(&p->bit[1], 1);
    PlayerShot_Initialize();
    LockOn_Clear(&p->lockOn);
    // Comes after the bits are set up, since it writes into their mesh copies too. The cleared
    // record already holds type 0, so a GameMode of 0 returns at once and the loaded textures
    // stand.
    Player_SetFighterTextures(static_cast<s32>(GameMode));
}

// Puts the original textures back before the meshes are released and while the replacement objects
// still exist, so no mesh is left holding a texture that belongs to another object.
void Player_Release()
{
    PlayerRecord* p = &PlayerState;
    SetFirstTexture(p->mesh, p->meshTexture0);
    SetFirstTexture(p->bitMesh, p->bitTexture0);
    KIV_ReleaseMesh(p->mesh);
    KIV_ReleaseMesh(p->bitMesh);
    p->mesh = nullptr;
    p->bitMesh = nullptr;
    tagKIV2DOBJ** objects[] = {&p->texStandardB, &p->texLast, &p->texBitOverdrive, &p->texBitLast};
    for (tagKIV2DOBJ** object : objects) {
        KIV_Release2DObject(*object);
        *object = nullptr;
    }
    PlayerBit_Release(&p->bit[0]);
    PlayerBit_Release(&p->bit[1]);
    LockOn_Release(&p->lockOn);
    PlayerShot_Release();
}

// Does nothing when the type is unchanged. A replacement image that failed to load leaves the
// current texture in place, and a type without a branch here is only recorded.
void Player_SetFighterTextures(s32 type)
{
    PlayerRecord* p = &PlayerState;
    if (type == p->fighterType) {
        return;
    }
    p->fighterType = type;
    if (type == PLAYER_TYPE_OVERDRIVE) {
        if (p->texStandardB) {
            SetFirstTexture(p->mesh, p->texStandardB->texture);
        }
        if (p->texBitOverdrive) {
            SetBitTextures(p->texBitOverdrive->texture);
        }
    } else if (type == PLAYER_TYPE_STANDARD || type == PLAYER_TYPE_BONUS) {
        SetFirstTexture(p->mesh, p->meshTexture0);
        SetBitTextures(p->bitTexture0);
    }
}

// Leaves fighterType alone, so a later Player_SetFighterTextures with the same type keeps these
// textures.
void Player_SetLastTextures()
{
    PlayerRecord* p = &PlayerState;
    if (p->texLast) {
        SetFirstTexture(p->mesh, p->texLast->texture);
    }
    if (p->texBitLast) {
        SetBitTextures(p->texBitLast->texture);
    }
}

// A long enough aim hold freezes the movement while the weapons go on working.
void Player_Control()
{
    if (PlayerState.aimHold < PLAYER_AIM_HOLD_FRAMES) {
        PadMovement();
    }
    Player_UpdateWeapons();
}

void Player_Update()
{
    PlayerRecord* p = &PlayerState;
    if (!(p->flags & PLAYER_FLAG_PAD_OFF)) {
        Player_Control();
    }
    Player_UpdateChargeEmitters();
    CountDownTimers();

    // Taken after the pad's step but before knockback and scripted movement, so the modes that
    // face the direction of travel ignore the pad.
    const D3DXVECTOR3 saved = p->position;
    if ((p->flags & PLAYER_FLAG_KNOCKBACK) && InsideScreen(p->screenX, p->screenY)) {
        if (const D3DXMATRIX* frame = FighterFrame()) {
            D3DXVECTOR3 forward;
            KIV_GetMtxRow(&forward, 2, frame);
            KIV_Vec3Scale(&forward, &forward, -KNOCKBACK_SPEED);
            KIV_Vec3Add(&p->position, &p->position, &forward);
        }
    }
    UpdateMovement();
    UpdateRotation(saved);
    UpdateTwist();
    UpdateWorldMatrix(saved);

    // Needs the final position of this frame; the next frame's pad limits and knockback test read
    // the result.
    POINT screen;
    KIV_WorldToScreen(0, &screen, &p->position);
    p->screenX = screen.x;
    p->screenY = screen.y;

    PlayerBit_Update(&p->bit[0]);
    PlayerBit_Update(&p->bit[1]);
    PlayerShot_UpdateAll();
    LockOn_Update(&p->lockOn);
    p->volleyTimer += 1;
    p->modeFrames += 1;
    // Last, because it may start the demo or the continue screen, and the rest of the frame should
    // be done by then.
    UpdateInvincibility();
}

void Player_Hit(PlayerRecord* state)
{
    if (state->flags & (PLAYER_FLAG_NOHIT | PLAYER_FLAG_INVINCIBLE | PLAYER_FLAG_DEMO_NOHIT)) {
        return;
    }
    // The fighter is destroyed below zero, not at zero: with 2 shields the third hit destroys it.
    // The flags set below make further hits in the same frame return early.
    state->shields -= 1;
    state->rotation.z += HIT_BANK;
    if (state->shields < 0) {
        state->invincibleTimer = DESTROYED_INVINCIBLE;
        state->flags |= PLAYER_FLAG_DESTROYED | PLAYER_FLAG_KNOCKBACK | PLAYER_FLAG_INVINCIBLE;
    } else {
        state->invincibleTimer = HIT_INVINCIBLE;
        state->flags |= PLAYER_FLAG_KNOCKBACK | PLAYER_FLAG_INVINCIBLE;
    }
    PlaySoundAt(SE_DAMAGE1, &state->position);
    // Explosions that follow the fighter, turned at random.
    const D3DXVECTOR3 anyAngle(EFFECT3D_RANDOM_ANGLE, EFFECT3D_RANDOM_ANGLE, EFFECT3D_RANDOM_ANGLE);
    Effect3D_SpawnAtAngles(3, 3, 2, &state->position, &anyAngle);
    if (GameConfig.quality != 0) {
        Effect3D_SpawnAtAngles(2, 27, 11, &state->position, &anyAngle);
    }
    KIV_SetVibration(0, 16);
    if (StageNo == 6) {
        GameModeFlags |= GAMEMODE_STAGE6_HIT;
    }
}

// Clearing PLAYER_FLAG_DESTROYED sends UpdateInvincibility back to its ordinary branch, so the
// fighter gets the same 180 frames and 60 of knockback as after a hit.
void Player_Continue(PlayerRecord* state)
{
    state->flags = (state->flags & ~PLAYER_FLAG_DESTROYED) | PLAYER_FLAG_KNOCKBACK | PLAYER_FLAG_INVINCIBLE;
    state->shields = static_cast<s32>(GameConfig.initialShields);
    state->invincibleTimer = HIT_INVINCIBLE;
    // A glow ring and a band burst on the fighter.
    if (state->mesh) {
        const D3DXMATRIX* frame = &state->mesh->world;
        PrgRingParams ring{};
        ring.flags = 33;
        ring.blendMode = 1;
        ring.texture = SceneWorkTexture;
        ring.matrix = frame;
        ring.radius0 = 4.0f;
        ring.radius1 = 4.0f;
        ring.aspectX = 1.0f;
        ring.centreColour = 0xC080FFD0;
        ring.rimColour = 0x0020FF40;
        ring.refraction = 1.05f;
        ring.hold = 30;
        ring.fadeOut = 60;
        ring.layers = 1;
        PrgEffect_Spawn1(&ring);

        PrgBandParams band{};
        band.flags = 0xE0;
        band.blendMode = 16;
        band.texture = SceneWorkTexture;
        band.segments = 16;
        band.matrix = frame;
        // Drawn z, then y, then x, like every random vector.
        band.angleZ = KIV_RandFloat(0, 0.0f, 360.0f);
        band.angleY = KIV_RandFloat(0, 0.0f, 360.0f);
        band.angleX = KIV_RandFloat(0, 0.0f, 360.0f);
        band.outerRadius0 = 1.0f;
        band.innerRadius1 = 7.0f;
        band.outerRadius1 = 7.0f;
        band.innerColour = 0x0020FF20;
        band.outerColour = 0xFF80FFFF;
        band.refraction = 1.02f;
        band.fadeIn = 10;
        band.hold = 10;
        band.fadeOut = 10;
        band.layers = 1;
        PrgEffect_Spawn0(&band);
    }
}

// The timer has to go along with the flags, or the next UpdateInvincibility would set
// PLAYER_FLAG_INVINCIBLE again.
void Player_ClearInvincible(PlayerRecord* state)
{
    state->flags &= ~(PLAYER_FLAG_KNOCKBACK | PLAYER_FLAG_INVINCIBLE);
    state->invincibleTimer = 0;
}

// A hidden or blinked-out fighter takes its bits and shadows with it, as both early returns come
// before all drawing.
void Player_Draw()
{
    PlayerRecord* p = &PlayerState;
    if (p->flags & PLAYER_FLAG_NODISP) {
        return;
    }
    // The invincible fighter blinks: shown on odd frames only.
    if ((p->flags & PLAYER_FLAG_INVINCIBLE) && (FrameCounter & 1) == 0) {
        return;
    }
    OXDX_GetDevice()->LightEnable(0, FALSE);
    KIV_RenderMesh(p->mesh, 0, 1.0f);
    PlayerBit_Draw(&p->bit[0]);
    PlayerBit_Draw(&p->bit[1]);
    Player_DrawShadows();
}
