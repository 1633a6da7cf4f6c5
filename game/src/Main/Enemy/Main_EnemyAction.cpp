/*
 * Turns an action number into effects and sounds, either with the two patterns built here or, for
 * -1 to 108, through Enemy_ActionRecipe. Both patterns read their arguments from the shared
 * ScriptArgs, so it must hold the request's values before Enemy_Action runs. The charge finds a
 * matrix on the enemy and registers its effects there, while the blur does not touch the enemy.
 */
#include "Main/Enemy/Main_EnemyAction.h"

#include "KIV/KIV_Vector.h"
#include "Main/Enemy/Main_EnemyActionKit.h"
#include "Main/Main_Script.h"

using namespace enemyaction;

namespace {

// The charge glow before a laser: two rings and, above the lowest quality,
// a swirl emitter, all kept on the enemy.
void LaserCharge(EnemyRecord* e)
{
    const ScriptArgRecord& a = ScriptArgs;
    const bool skinned = (e->typeRecord->flags & ENEMYTYPE_SKINNED) != 0;
    // A negative bone index, or an enemy that is not skinned, uses the world matrix. A bone index
    // past the mesh's count gives null, and then nothing plays, not even the sound.
    const D3DXMATRIX* frame = skinned && a.i[0] >= 0 ? Bone(e, a.i[0]) : World(e);
    if (frame == nullptr) {
        return;
    }
    const D3DXVECTOR3 v(a.f[0], a.f[1], a.f[2]);
    // Without the frame's scale the sound's offset is in world units. The effects get the frame
    // itself, since this copy ends with the function.
    const D3DXMATRIX unit = Orthonormal(frame);
    Sound(21, At(&unit, v));

    SpawnRing(e, {.fl = 0x20, .m = frame, .p = v, .r0 = 3, .r1 = 3, .c1 = 0xFFFFD080, .c2 = 0x00FF4020, .f = 1.05f,
                  .d = 0, .in = 10, .h = 51, .o = 0, .reg = true});
    // The delay of 51 equals the first ring's hold, so this white ring comes late in the charge.
    SpawnRing(e, {.fl = 0x20, .m = frame, .p = v, .r0 = 6, .r1 = 3, .c1 = 0xFFFFFFFF, .c2 = 0x00FFD080, .f = 1.05f,
                  .d = 51, .in = 10, .h = 1, .o = 0, .reg = true});
    if (Quality() == 0) {
        return;
    }
    u32 flags = 0x40;
    // Each known value adds one bit to 0x40, as 1 adds 0x100 and gives 0x140; other values leave
    // 0x40 alone.
    if (a.i[1] == 0) {
        flags = 0xC0;
    } else if (a.i[1] == 1) {
        flags = 0x140;
    } else if (a.i[1] == 2) {
        flags = 0x240;
    }
    const PrgEmitterParams4 emitter{
        flags,
        {0x41, 1, PrgEffectTextures[5], 31, 1, nullptr, {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 1, 2, 0, 12, Rand(0, 360), 0, 1,
         0xFFFFD080, 0x00FF4020, 0, 0, 30, 30, 1},
        {0, 1, 0, 1, 0, 1, 0, 360},
        0,
        31,
        4,
        1,
        frame,
        v,
        {90, 90, 0}};
    SpawnEmitter(e, emitter, true);
}

// A screen copy quad over the scene, not kept on the enemy.
void Blur()
{
    const s32* i = ScriptArgs.i;
    const PrgScreenParams params{0,    i[4], i[5], i[6], i[7], KIV_MakeARGB(i[8], i[9], i[10], i[11]),
                                 i[0], i[1], i[2], i[3], static_cast<u32>(i[12])};
    PrgEffect_Spawn8(&params);
}

} // namespace

void Enemy_Action(EnemyRecord* enemy, s32 action)
{
    if (action == ENEMY_ACTION_LASERCHARGE) {
        LaserCharge(enemy);
    } else if (action == ENEMY_ACTION_BLUR) {
        Blur();
    } else if (action >= -1 && action <= 108) {
        Enemy_ActionRecipe(enemy, action);
    }
}
