// Enemy flag, life, damage scale, model, child, hit shape and user value
// commands: they set the running enemy's state; the enemy update and draw
// act on it once a frame.
#include "Main/Enemy/Main_EnemyScriptCmd.h"

#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_EnemyDamage.h"
#include "Main/Main_Hud.h"

#include <algorithm>
#include <iterator>

namespace {

// Alias for the single shared argument record. It shows the arguments of whichever command was
// read last, on any enemy, so a command that spawns must take what it needs before the spawn.
const ScriptArgRecord& A = ScriptArgs;

// An enemy without a type record counts as not skinned, so MaterialDisplay falls back to the plain
// mesh while MotSet and HitSetLockPos do nothing.
bool Skinned(const EnemyRecord* e)
{
    return e->typeRecord && (e->typeRecord->flags & ENEMYTYPE_SKINNED);
}

// ---- flag -----------------------------------------------------------------

template <u32 Bit>
EnemyCmdResult SetFlag(EnemyRecord* e, ScriptThread*, s32)
{
    // The bit is fixed by the table row that names the template, so no script argument is read and
    // the other flags stay as they were.
    e->flags |= Bit;
    return ECMD_NEXT;
}

template <u32 Bit>
EnemyCmdResult ClearFlag(EnemyRecord* e, ScriptThread*, s32)
{
    e->flags &= ~Bit;
    return ECMD_NEXT;
}

// One twist axis at a time.
template <u32 Bit>
EnemyCmdResult TwistAxis(EnemyRecord* e, ScriptThread*, s32)
{
    // The three axis bits are cleared before one is set: flag_twist_y after flag_twist_x leaves Y
    // alone, not both.
    e->flags = (e->flags & ~(ENEMY_TWIST_X | ENEMY_TWIST_Y | ENEMY_TWIST_Z)) | Bit;
    return ECMD_NEXT;
}

// ---- life -----------------------------------------------------------------

// life + amount within 0 .. the type's full life; setting 0 destroys
// nothing by itself.
void AddLife(EnemyRecord* e, s32 amount)
{
    // Without a type record the full life counts as 0, so any amount leaves the enemy at 0 life.
    const s32 full = e->typeRecord ? e->typeRecord->hitPoints : 0;
    // The sum is taken in 64 bits so that a very large script amount is clamped instead of
    // overflowing.
    const s64 life = static_cast<s64>(e->life) + amount;
    // With a full life of 1000 and 900 left, adding 200 gives 1000 and adding -950 gives 0. A
    // negative full life counts as 0, which keeps the upper bound from falling below the lower
    // one.
    e->life = static_cast<s32>(std::min<s64>(std::max<s64>(life, 0), std::max(full, 0)));
}

// Starting from 0 turns the clamped add into a clamped set: 5000 on a type with 1000 hit points
// stores 1000, and a negative value stores 0.
EnemyCmdResult LifeSet(EnemyRecord* e, ScriptThread*, s32)
{
    e->life = 0;
    AddLife(e, A.i[0]);
    return ECMD_NEXT;
}

// A negative amount lowers life directly, without Enemy_Damage, and leaves ENEMY_DEAD untouched.
EnemyCmdResult LifeAdd(EnemyRecord* e, ScriptThread*, s32)
{
    AddLife(e, A.i[0]);
    return ECMD_NEXT;
}

// The limit is the full life of the parent's type, not of the running enemy's. An enemy without a
// parent skips the command and its script goes on.
EnemyCmdResult LifeAddParent(EnemyRecord* e, ScriptThread*, s32)
{
    if (e->parent) {
        AddLife(e->parent, A.i[0]);
    }
    return ECMD_NEXT;
}

// The first boss in pool order, destroyed or not.
EnemyCmdResult LifeAddBoss(EnemyRecord*, ScriptThread*, s32)
{
    // The running enemy plays no part here. Type 0 marks a free slot and is tested first, so
    // leftovers in an unused record are not taken for a boss; the break keeps the change to one
    // record.
    for (EnemyRecord& boss : EnemyPool) {
        if (boss.type != 0 && boss.typeRecord && (boss.typeRecord->flags & ENEMYTYPE_BOSS)) {
            AddLife(&boss, A.i[0]);
            break;
        }
    }
    return ECMD_NEXT;
}

// Hit shapes the destruction disabled stay disabled until hit_enable.
EnemyCmdResult LifeRevive(EnemyRecord* e, ScriptThread*, s32)
{
    // The amount is added to what is left, not set: an enemy destroyed at 0 life and revived with
    // 300 has 300, or its type's full life if that is lower.
    e->flags &= ~ENEMY_DEAD;
    AddLife(e, A.i[0]);
    return ECMD_NEXT;
}

EnemyCmdResult LifeBossGaugeSet(EnemyRecord* e, ScriptThread*, s32)
{
    HUD_SetBossGauge(e);
    return ECMD_NEXT;
}

// Index is the damageScale slot, tied to a def_ command by its row in kState. The factor is stored
// unclamped, and a new index must fit the array in EnemyRecord.
template <s32 Index>
EnemyCmdResult DamageScale(EnemyRecord* e, ScriptThread*, s32)
{
    e->damageScale[Index] = A.f[0];
    return ECMD_NEXT;
}

// The bone is kept as a number and is not checked here, unlike the bones of HitSet and
// ParentBoneSet, which are turned into matrices at once.
EnemyCmdResult FloorBoneSet(EnemyRecord* e, ScriptThread*, s32)
{
    e->floorBone = A.i[0];
    e->floorOffset = D3DXVECTOR3(A.f[0], A.f[1], A.f[2]);
    return ECMD_NEXT;
}

// ---- model ----------------------------------------------------------------

// The switches live in the loaded model the copies share: every enemy of
// that model shows the change.
EnemyCmdResult MaterialDisplay(EnemyRecord* e, u8 on)
{
    const tagKIVMESH* mesh = &e->mesh;
    if (Skinned(e)) {
        // Just the first mesh of a skinned object can be switched; an object without meshes gives
        // null and the command has no effect.
        mesh = e->object.meshCount > 0 && e->object.meshes ? e->object.meshes[0] : nullptr;
    }
    const s32 material = A.i[0];
    // The sign is tested before the cast, since -1 as unsigned would be a huge index. A number out
    // of range is ignored without a refusal, so the script carries on.
    if (mesh && mesh->enable && material >= 0 && static_cast<u32>(material) < mesh->materialCount) {
        mesh->enable[material] = on;
    }
    return ECMD_NEXT;
}

EnemyCmdResult MaterialDispOn(EnemyRecord* e, ScriptThread*, s32)
{
    return MaterialDisplay(e, 1);
}

EnemyCmdResult MaterialDispOff(EnemyRecord* e, ScriptThread*, s32)
{
    return MaterialDisplay(e, 0);
}

// Plain mesh enemies have no motion to set, so the command passes over them silently.
EnemyCmdResult MotSet(EnemyRecord* e, ScriptThread*, s32)
{
    if (Skinned(e)) {
        KIV_Set3DObjectMotion(&e->object, A.i[0]);
    }
    return ECMD_NEXT;
}

// Checks a model number for both copy commands and reports a bad or unloaded one. The bool lets
// the caller pick its own result, and both callers end with ECMD_YIELD.
bool ModelNumber(ScriptThread* t, const char* command, s32 model, const void* loaded)
{
    if (model < 0 || model >= ENEMY_MODEL_COUNT || !loaded) {
        EnemyScript_Refuse(t, command, "model", model);
        return false;
    }
    return true;
}

// The stage's mesh model i0 placed at the enemy; the type still decides
// whether the mesh or the skinned object is drawn.
EnemyCmdResult ObjCopyMesh(EnemyRecord* e, ScriptThread* t, s32)
{
    const s32 model = A.i[0];
    // The table entry is read while the arguments are evaluated, before ModelNumber can test the
    // range, so the range test is repeated here to keep a bad number from indexing the table.
    if (!ModelNumber(t, "obj_copymesh", model, model >= 0 && model < ENEMY_MODEL_COUNT ? EnemyXModelTable[model] : nullptr)) {
        return ECMD_YIELD;
    }
    // This copy overwrites the whole mesh record, placement included, so the enemy's position,
    // rotation and scale have to go in after it and before the matrix is rebuilt.
    e->mesh = *EnemyXModelTable[model];
    e->mesh.pos = e->position;
    e->mesh.angle = e->rotation;
    e->mesh.scale = e->scale;
    KIV_UpdateMeshMtx(&e->mesh);
    // Points into the enemy's own record, so the frame that Spawn uses for its offsets follows
    // this copy and not the table's model.
    e->worldMatrix = &e->mesh.world;
    return ECMD_NEXT;
}

EnemyCmdResult ObjCopyKmf(EnemyRecord* e, ScriptThread* t, s32)
{
    const s32 model = A.i[0];
    if (!ModelNumber(t, "obj_copykmf", model,
                     model >= 0 && model < ENEMY_MODEL_COUNT ? EnemyKMFModelTable[model] : nullptr)) {
        return ECMD_YIELD;
    }
    // Same order as for a mesh: the copy first, then the enemy's placement over the model's own,
    // and the update last so that it works from that placement.
    e->object = *EnemyKMFModelTable[model];
    KIV_Set3DObjectPos(&e->object, e->position.x, e->position.y, e->position.z);
    KIV_Set3DObjectAngle(&e->object, e->rotation.x, e->rotation.y, e->rotation.z);
    KIV_Set3DObjectScale(&e->object, e->scale.x, e->scale.y, e->scale.z);
    e->worldMatrix = &e->object.mtx;
    KIV_Update3DObject(&e->object);
    return ECMD_NEXT;
}

// ---- children -------------------------------------------------------------

EnemyCmdResult ChildIdBra(EnemyRecord* e, ScriptThread* t, s32)
{
    // Lets children spawned with the same script take different paths. Without a match the script
    // simply goes on to its next command.
    if (e->childId == A.i[0]) {
        EnemyScript_Branch(t);
    }
    return ECMD_NEXT;
}

// Turned 270 degrees about y, as radians.
const D3DXVECTOR3 kSpawnRotation(0.0f, 4.712389f, 0.0f);

// An independent enemy at offset f0..f2 in the enemy frame (with its scale).
// Its first commands run inside the spawn and overwrite ScriptArgs.
EnemyCmdResult Spawn(EnemyRecord* e, ScriptThread* t, const char* command, const D3DXVECTOR3& rotation)
{
    // The offset has no meaning without an enemy frame, so a type that has no matrix yet is
    // refused before anything is spawned.
    if (!e->worldMatrix) {
        return EnemyScript_Refuse(t, command, "frame of type", e->type);
    }
    const D3DXVECTOR3 offset(A.f[0], A.f[1], A.f[2]);
    D3DXVECTOR3 point;
    // The matrix carries scale, turn and position: at a uniform scale of 2, an offset of (0, 0, 1)
    // lands 2 units along the enemy's own z axis.
    KIV_Vec3Transform(&point, e->worldMatrix, &offset);
    // No parent and child id -1 are passed, which sets this enemy apart from one made by
    // enemy_reqchild.
    Enemy_Spawn(A.i[0], &point, &rotation, nullptr, -1);
    return ECMD_NEXT;
}

EnemyCmdResult EnemyReq(EnemyRecord* e, ScriptThread* t, s32)
{
    return Spawn(e, t, "enemy_req", kSpawnRotation);
}

EnemyCmdResult EnemyReq2(EnemyRecord* e, ScriptThread* t, s32)
{
    // f3..f5 are degrees added to the enemy's own rotation in radians, so 90 adds about 1.5708. By
    // contrast enemy_req uses a fixed rotation whatever way the enemy faces.
    const D3DXVECTOR3 turn(A.f[3] * ENEMY_DEG_TO_RAD, A.f[4] * ENEMY_DEG_TO_RAD, A.f[5] * ENEMY_DEG_TO_RAD);
    return Spawn(e, t, "enemy_req2", e->rotation + turn);
}

// A child bound to bone i2 (the enemy frame) at offset f0..f2. Every
// argument, the bone included, is taken before the child's first commands
// run inside the spawn.
EnemyCmdResult EnemyReqChild(EnemyRecord* e, ScriptThread* t, s32)
{
    const s32 childId = A.i[0];
    const s32 type = A.i[1];
    const D3DXVECTOR3 offset(A.f[0], A.f[1], A.f[2]);
    // The bone is looked up before the spawn, so a bad bone number is refused without leaving an
    // unbound child behind.
    const D3DXMATRIX* frame = EnemyScript_Frame(e, A.i[2], "enemy_reqchild");
    if (!frame) {
        return EnemyScript_Refuse(t, "enemy_reqchild", "bone", A.i[2]);
    }
    // The raw offset serves as a provisional position; the real one is worked out from the bone
    // below. The parent is passed in here so that the child's first commands can already reach it.
    EnemyRecord* child = Enemy_Spawn(type, &offset, &kSpawnRotation, e, childId);
    // The child's first run may have freed it, or this enemy.
    if (!child || child->type == 0 || (e->flags & ENEMY_FREEING)) {
        return ECMD_NEXT;
    }
    // Linking and binding come after the child's first run, so they win over what it set: a
    // flag_fixparent_off among its first commands is undone here.
    Enemy_AddChild(e, child);
    child->flags |= ENEMY_FIXPARENT;
    child->parentMatrix = frame;
    child->parentOffset = offset;
    KIV_Vec3Transform(&child->position, frame, &offset);
    // The previous position is moved along with the new one, so the jump from the provisional
    // position does not look like movement.
    child->prevPosition = child->position;
    child->localPosition = D3DXVECTOR3(0, 0, 0);
    return ECMD_NEXT;
}

// Found by their parent pointer, listed or not; destroyed without score.
EnemyCmdResult ChildKillAll(EnemyRecord* e, ScriptThread*, s32)
{
    // Free slots are passed over first because they may still hold an old parent pointer. Children
    // of children point to another parent and are not matched by this loop.
    for (EnemyRecord& other : EnemyPool) {
        if (other.type != 0 && other.parent == e) {
            Enemy_Damage(ENEMY_DAMAGE_NOSCORE, &other, 9999999, nullptr);
        }
    }
    return ECMD_NEXT;
}

EnemyCmdResult ParentBoneSet(EnemyRecord* e, ScriptThread* t, s32)
{
    if (!e->parent) {
        return ECMD_NEXT;
    }
    // The bone number belongs to the parent's model, not to the running enemy's.
    const D3DXMATRIX* frame = EnemyScript_Frame(e->parent, A.i[0], "parent_boneset");
    if (!frame) {
        return EnemyScript_Refuse(t, "parent_boneset", "bone", A.i[0]);
    }
    // Changes the binding alone: the position is not recomputed and ENEMY_FIXPARENT is not set,
    // which is left to flag_fixparent.
    e->parentMatrix = frame;
    e->parentOffset = D3DXVECTOR3(A.f[0], A.f[1], A.f[2]);
    return ECMD_NEXT;
}

// ---- hit shapes -----------------------------------------------------------

EnemyCmdResult HitSet(EnemyRecord* e, ScriptThread* t, s32)
{
    // f0..f2 are the centre in the bone's frame and f3 the radius. The shape number is checked
    // before it indexes the array, and a refusal leaves the shape as it was.
    const s32 shape = A.i[0];
    if (shape < 0 || shape >= ENEMY_HITS) {
        return EnemyScript_Refuse(t, "hit_set", "shape", shape);
    }
    const D3DXMATRIX* frame = EnemyScript_Frame(e, A.i[1], "hit_set");
    if (!frame) {
        return EnemyScript_Refuse(t, "hit_set", "bone", A.i[1]);
    }
    const D3DXVECTOR3 offset(A.f[0], A.f[1], A.f[2]);
    HitShape_SetSphere(&e->hits[shape], frame, &offset, A.f[3]);
    return ECMD_NEXT;
}

// Clearing HITSHAPE_DEFINED puts the shapes out of reach of hit_enable and hit_disable, which skip
// undefined ones; hit_disable by contrast can be reversed.
EnemyCmdResult HitDestroy(EnemyRecord* e, ScriptThread*, s32)
{
    for (HitShape& hit : e->hits) {
        hit.flags &= ~HITSHAPE_DEFINED;
    }
    return ECMD_NEXT;
}

// Undefined shapes are skipped so that one without a frame or radius is not switched on.
EnemyCmdResult HitEnable(EnemyRecord* e, ScriptThread*, s32)
{
    for (HitShape& hit : e->hits) {
        if (hit.flags & HITSHAPE_DEFINED) {
            hit.flags |= HITSHAPE_ENABLED;
        }
    }
    return ECMD_NEXT;
}

EnemyCmdResult HitDisable(EnemyRecord* e, ScriptThread*, s32)
{
    for (HitShape& hit : e->hits) {
        if (hit.flags & HITSHAPE_DEFINED) {
            hit.flags &= ~HITSHAPE_ENABLED;
        }
    }
    return ECMD_NEXT;
}

// The lock point is the bone's position, following its animation; nothing
// for other enemies.
EnemyCmdResult HitSetLockPos(EnemyRecord* e, ScriptThread* t, s32)
{
    if (!Skinned(e)) {
        return ECMD_NEXT;
    }
    const D3DXMATRIX* frame = EnemyScript_Frame(e, A.i[0], "hit_setlockpos");
    if (!frame) {
        return EnemyScript_Refuse(t, "hit_setlockpos", "bone", A.i[0]);
    }
    e->lockMatrix = frame;
    // Zeroed so that an offset set earlier does not shift the lock point away from the bone.
    e->lockOffset = D3DXVECTOR3(0, 0, 0);
    return ECMD_NEXT;
}

// ---- user value -----------------------------------------------------------

EnemyCmdResult UserDataSet(EnemyRecord* e, ScriptThread*, s32)
{
    e->userData = A.i[0];
    return ECMD_NEXT;
}

EnemyCmdResult UserDataAdd(EnemyRecord* e, ScriptThread*, s32)
{
    // Added as unsigned so that the value wraps, 2147483647 + 1 giving -2147483648, where a signed
    // overflow would be undefined.
    e->userData = static_cast<s32>(static_cast<u32>(e->userData) + static_cast<u32>(A.i[0]));
    return ECMD_NEXT;
}

// Lets a child wait for a value its parent sets with userdata_set. Without a parent the branch is
// not taken, even when comparing with 0.
EnemyCmdResult UserDataPBra(EnemyRecord* e, ScriptThread* t, s32)
{
    if (e->parent && e->parent->userData == A.i[0]) {
        EnemyScript_Branch(t);
    }
    return ECMD_NEXT;
}

// Some names run against their bit: flag_lockon clears ENEMY_NOLOCK and flag_unlock sets it, while
// flag_chrcam and flag_stgcam are the two states of one bit.
const EnemyCmdEntry kFlag[] = {
    {"flag_depth0_on", SetFlag<ENEMY_DEPTH0>},
    {"flag_depth0_off", ClearFlag<ENEMY_DEPTH0>},
    {"flag_nodisp_on", SetFlag<ENEMY_NODISP>},
    {"flag_nodisp_off", ClearFlag<ENEMY_NODISP>},
    {"flag_lockon", ClearFlag<ENEMY_NOLOCK>},
    {"flag_unlock", SetFlag<ENEMY_NOLOCK>},
    {"flag_lockon2", ClearFlag<ENEMY_NOLOCK2>},
    {"flag_unlock2", SetFlag<ENEMY_NOLOCK2>},
    {"flag_clipping", SetFlag<ENEMY_CLIPPING>},
    {"flag_chrcam", ClearFlag<ENEMY_STGCAM>},
    {"flag_stgcam", SetFlag<ENEMY_STGCAM>},
    {"flag_twist_x", TwistAxis<ENEMY_TWIST_X>},
    {"flag_twist_y", TwistAxis<ENEMY_TWIST_Y>},
    {"flag_twist_z", TwistAxis<ENEMY_TWIST_Z>},
    {"flag_stgscroll_on", SetFlag<ENEMY_STGSCROLL>},
    {"flag_stgscroll_off", ClearFlag<ENEMY_STGSCROLL>},
    {"flag_fixparent", SetFlag<ENEMY_FIXPARENT>},
    {"flag_fixparent_off", ClearFlag<ENEMY_FIXPARENT>},
    {"flag_fixrotparent", SetFlag<ENEMY_FIXROTPARENT>},
    {"flag_fixrotparent_off", ClearFlag<ENEMY_FIXROTPARENT>},
    {"flag_moverot", SetFlag<ENEMY_MOVEROT>},
    {"flag_moverot_off", ClearFlag<ENEMY_MOVEROT>},
    {"flag_dispparent", SetFlag<ENEMY_DISPPARENT>},
    {"flag_dispparent_off", ClearFlag<ENEMY_DISPPARENT>},
};

// The numbers in the def_ rows select damageScale slots, so they must agree with the code that
// applies damage. hit_dmgon clears a bit because the flag stored is ENEMY_NODAMAGE.
const EnemyCmdEntry kState[] = {
    {"life_set", LifeSet},
    {"life_add", LifeAdd},
    {"life_addparent", LifeAddParent},
    {"life_addboss", LifeAddBoss},
    {"life_revive", LifeRevive},
    {"life_bossgaugeset", LifeBossGaugeSet},
    {"def_player", DamageScale<0>},
    {"def_gatling", DamageScale<1>},
    {"def_winder", DamageScale<2>},
    {"def_lockon", DamageScale<3>},
    {"floorbone_set", FloorBoneSet},
    {"mot_set", MotSet},
    {"obj_copymesh", ObjCopyMesh},
    {"obj_copykmf", ObjCopyKmf},
    {"material_dispon", MaterialDispOn},
    {"material_dispoff", MaterialDispOff},
    {"enemy_req", EnemyReq},
    {"enemy_req2", EnemyReq2},
    {"enemy_reqchild", EnemyReqChild},
    {"childid_bra", ChildIdBra},
    {"child_killall", ChildKillAll},
    {"parent_boneset", ParentBoneSet},
    {"hit_set", HitSet},
    {"hit_destroy", HitDestroy},
    {"hit_enable", HitEnable},
    {"hit_disable", HitDisable},
    {"hit_dmgon", ClearFlag<ENEMY_NODAMAGE>},
    {"hit_dmgoff", SetFlag<ENEMY_NODAMAGE>},
    {"hit_setlockpos", HitSetLockPos},
    {"userdata_set", UserDataSet},
    {"userdata_add", UserDataAdd},
    {"userdatap_bra", UserDataPBra},
};

} // namespace

// The counts come from the arrays themselves, so a new command needs just its row.
const EnemyCmdTable EnemyCmdFlag = {kFlag, static_cast<s32>(std::size(kFlag))};
const EnemyCmdTable EnemyCmdState = {kState, static_cast<s32>(std::size(kState))};
