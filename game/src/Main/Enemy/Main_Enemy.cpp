/*
 * Keeps the fixed pool of enemies and the stage's model tables. A spawn picks a type row, takes a
 * free slot, fills the record, copies the model into it and runs the first script commands, so the
 * enemy is ready within the same call. A record is in use while its type is not 0; killing it
 * zeroes everything and leaves a freeing flag that holds the slot back from reuse. Models belong
 * to the tables and enemies carry copies, so enemies must be killed before the models are
 * released. Links to children, effects and shadows live in fixed arrays where null marks a free
 * entry.
 */
#include "Main/Enemy/Main_Enemy.h"

#include "Debug/OrbLogger.h"
#include "Effect/PrgEffect.h"
#include "KIV/KIV_Vector.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Hud.h"
#include "Main/Main_ScriptLog.h"

#include <cstring>

EnemyRecord EnemyPool[ENEMY_POOL_SIZE];

tagKIVMESH* EnemyXModelTable[ENEMY_MODEL_COUNT];
tagKIV3DOBJ* EnemyKMFModelTable[ENEMY_MODEL_COUNT];

// Sets the tables to null without releasing what they point to, so loaded models must go through
// Enemy_ReleaseAll first. The records are wiped completely, freeing flag included, which makes
// every slot usable at once.
void Enemy_ResetPool()
{
    for (EnemyRecord& enemy : EnemyPool) {
        // Must come before the memset, which would erase the handles needed to stop the effects.
        Enemy_ReleaseEffects(&enemy);
        std::memset(&enemy, 0, sizeof(enemy));
    }
    std::memset(EnemyXModelTable, 0, sizeof(EnemyXModelTable));
    std::memset(EnemyKMFModelTable, 0, sizeof(EnemyKMFModelTable));
    EnemyShot_ResetPool();
    EnemyScript_Clear();
}

void Enemy_ReleaseAll()
{
    // Enemies go before the models, so no live record still holds a copy of a model being
    // released. Slots killed here keep their freeing flag.
    for (EnemyRecord& enemy : EnemyPool) {
        if (enemy.type != 0) {
            Enemy_Kill(&enemy);
        }
    }
    for (tagKIVMESH*& mesh : EnemyXModelTable) {
        KIV_ReleaseMesh(mesh);
        mesh = nullptr;
    }
    for (tagKIV3DOBJ*& object : EnemyKMFModelTable) {
        KIV_Release3DObject(object);
        object = nullptr;
    }
    for (tagKIVMESH*& mesh : ShotMeshTable) {
        KIV_ReleaseMesh(mesh);
        mesh = nullptr;
    }
    EnemyShot_ResetPool();
}

namespace {

EnemyRecord* FindFreeSlot()
{
    for (EnemyRecord& enemy : EnemyPool) {
        // Type 0 alone is not enough: a slot killed this frame has type 0 but still carries
        // ENEMY_FREEING and is passed over.
        if (enemy.type == 0 && (enemy.flags & ENEMY_FREEING) == 0) {
            return &enemy;
        }
    }
    return nullptr;
}

// The model record a type shows, copied into the enemy and placed; the
// world matrix then points into the copy. A type whose model is not loaded
// keeps an empty copy and shows nothing.
void CopyModel(EnemyRecord* enemy)
{
    const EnemyTypeRecord* type = enemy->typeRecord;
    const bool inTable = type->model >= 0 && type->model < ENEMY_MODEL_COUNT;
    const D3DXVECTOR3& p = enemy->position;
    const D3DXVECTOR3& r = enemy->rotation;
    const D3DXVECTOR3& s = enemy->scale;
    if ((type->flags & ENEMYTYPE_SKINNED) != 0) {
        // Set before the early return, so the matrix pointer is valid even when there is no model
        // to show.
        enemy->worldMatrix = &enemy->object.mtx;
        if (!inTable || EnemyKMFModelTable[type->model] == nullptr) {
            return;
        }
        // Copied by value, so placing this enemy leaves the table's model and other enemies'
        // copies unchanged.
        enemy->object = *EnemyKMFModelTable[type->model];
        KIV_Set3DObjectPos(&enemy->object, p.x, p.y, p.z);
        KIV_Set3DObjectAngle(&enemy->object, r.x, r.y, r.z);
        KIV_Set3DObjectScale(&enemy->object, s.x, s.y, s.z);
        KIV_Update3DObject(&enemy->object);
    } else {
        if (inTable && EnemyXModelTable[type->model] != nullptr) {
            enemy->mesh = *EnemyXModelTable[type->model];
        }
        enemy->mesh.pos = p;
        enemy->mesh.angle = r;
        enemy->mesh.scale = s;
        KIV_UpdateMeshMtx(&enemy->mesh);
        enemy->worldMatrix = &enemy->mesh.world;
    }
}

} // namespace

EnemyRecord* Enemy_Spawn(s32 type, const D3DXVECTOR3* position, const D3DXVECTOR3* rotation, EnemyRecord* parent,
                         s32 childId)
{
    // Charged before any check, so a spawn that fails costs the script as much as one that
    // succeeds.
    ScriptRun_Charge(SCRIPT_SPAWN_WORK);
    if (type == 0) {
        return nullptr;
    }
    // The table has 48 rows; a number outside it would read past the stage's block.
    if (type < 0 || type >= ENEMY_TYPE_COUNT) {
        ScriptLog_Warning("Enemy_Spawn: type %d is outside the type table", type);
        return nullptr;
    }
    // Before the stage's enemy set has started, the running stage's own table.
    const EnemyTypeRecord* table = EnemySetController.typeTable;
    if (table == nullptr) {
        table = EnemyTypeTables[StageNo < ENEMY_STAGES ? StageNo : 0];
    }
    EnemyRecord* enemy = FindFreeSlot();
    if (enemy == nullptr) {
        return nullptr;
    }

    // The slot's flags are carried across the memset; FindFreeSlot has made sure that
    // ENEMY_FREEING is not among them.
    const u32 flags = enemy->flags;
    std::memset(enemy, 0, sizeof(*enemy));
    enemy->flags = flags | ENEMY_TWIST_Z;
    enemy->index = static_cast<u32>(enemy - EnemyPool);
    // Stores the upward link only. Entering the enemy in the parent's own list is the work of
    // Enemy_AddChild.
    enemy->parent = parent;
    enemy->childId = childId;
    enemy->type = type;
    enemy->typeRecord = table + type;
    enemy->life = enemy->typeRecord->hitPoints;
    // The memset left these at 0, so they are set to the neutral factor 1.
    for (f32& scale : enemy->damageScale) {
        scale = 1.0f;
    }

    // With -1 the type number is the slot: type 34 uses slot 34. A slot out of range is logged and
    // the thread gets no text, but the enemy is still created.
    s32 slot = enemy->typeRecord->scriptSlot;
    if (slot == -1) {
        slot = type;
    }
    if (slot >= 0 && slot < ENEMY_SCRIPT_SLOTS) {
        enemy->threads[0].text = &EnemyScriptSlots[slot];
        enemy->threads[0].slot = slot;
    } else {
        ScriptLog_Warning("Enemy_Spawn: type %d names script slot %d", type, slot);
    }

    enemy->position = *position;
    // Equal to the position, so the first frame shows no movement from an old place.
    enemy->prevPosition = *position;
    enemy->localPosition = *position;
    enemy->rotation = *rotation;
    enemy->scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    // Reads position, rotation and scale, so those must be filled in first.
    CopyModel(enemy);
    if (enemy->typeRecord->flags & ENEMYTYPE_BOSSGAUGE) {
        HUD_SetBossGauge(enemy);
    }
    // The first commands act in the spawning frame.
    EnemyScript_Exec(enemy, &enemy->threads[0], 0);
    return enemy;
}

// Effects are stopped and the parent's entry is cleared while the record still holds both links;
// the memset then wipes them. No death handling or score is involved.
void Enemy_Kill(EnemyRecord* enemy)
{
    Enemy_ReleaseEffects(enemy);
    if (enemy->parent != nullptr) {
        for (EnemyRecord*& child : enemy->parent->children) {
            if (child == enemy) {
                child = nullptr;
            }
        }
    }
    std::memset(enemy, 0, sizeof(*enemy));
    enemy->flags = ENEMY_FREEING;
}

// Takes the first empty entry and returns false for a null child or a full list. It neither checks
// for duplicates nor sets the child's parent field.
bool Enemy_AddChild(EnemyRecord* parent, EnemyRecord* child)
{
    if (child == nullptr) {
        return false;
    }
    for (EnemyRecord*& slot : parent->children) {
        if (slot == nullptr) {
            slot = child;
            return true;
        }
    }
    return false;
}

s32 Enemy_CountChildren(const EnemyRecord* enemy)
{
    s32 count = 0;
    // Enemy_Kill can leave gaps in the list, so the whole array is scanned instead of stopping at
    // the first null.
    for (const EnemyRecord* child : enemy->children) {
        if (child != nullptr) {
            ++count;
        }
    }
    return count;
}

s32 Enemy_AddEffect(EnemyRecord* enemy, void* handle)
{
    for (s32 i = 0; i < ENEMY_EFFECTS; ++i) {
        if (enemy->effects[i] == nullptr) {
            enemy->effects[i] = handle;
            return i;
        }
    }
    // The handle was not stored, so Enemy_ReleaseEffects will not stop it later.
    return ENEMY_EFFECTS;
}

void Enemy_ReleaseEffects(EnemyRecord* enemy)
{
    for (void*& handle : enemy->effects) {
        if (handle != nullptr) {
            PrgEffect_Stop(handle);
            handle = nullptr;
        }
    }
}

void Enemy_ClearShadows(EnemyRecord* enemy, s32 index)
{
    if (index < 0) {
        // Zeroing sets the frame pointer to null, which marks the entry as free for
        // Enemy_AddShadow.
        std::memset(enemy->shadows, 0, sizeof(enemy->shadows));
    } else if (index < ENEMY_SHADOWS) {
        std::memset(&enemy->shadows[index], 0, sizeof(enemy->shadows[index]));
    }
}

void Enemy_AddShadow(EnemyRecord* enemy, s32 bone, const D3DXVECTOR3* offset, f32 radius, u32 segments)
{
    // The shadow keeps a pointer to the matrix, not a copy, so it follows later movement. Skinned
    // types use a bone of their first mesh; other types ignore `bone` and use the world matrix.
    const D3DXMATRIX* frame = enemy->worldMatrix;
    if (enemy->typeRecord != nullptr && (enemy->typeRecord->flags & ENEMYTYPE_SKINNED) != 0) {
        const tagKIVMESH* mesh = enemy->object.meshes != nullptr ? enemy->object.meshes[0] : nullptr;
        // The negative test comes before the cast, which would turn -1 into a huge index.
        if (mesh == nullptr || bone < 0 || static_cast<u32>(bone) >= mesh->boneCount) {
            return;
        }
        frame = &mesh->worldBoneMtx[bone];
    }
    // When all 24 entries are taken, the loop ends and the shadow is dropped without notice.
    for (EnemyShadow& shadow : enemy->shadows) {
        if (shadow.frame == nullptr) {
            shadow.frame = frame;
            shadow.offset = *offset;
            shadow.radius = radius;
            shadow.segments = segments;
            return;
        }
    }
}

s32 Enemy_IsOnScreen(const EnemyRecord* enemy, bool margin)
{
    POINT point;
    KIV_WorldToScreen(0, &point, &enemy->position);
    if (margin) {
        // The limits are inclusive: x = 700 counts as on screen with the margin but not without
        // it, while x = 640 passes both tests.
        return point.x >= -64 && point.x <= 704 && point.y >= -64 && point.y <= 544 ? 1 : 0;
    }
    return point.x >= 0 && point.x <= 640 && point.y >= 0 && point.y <= 480 ? 1 : 0;
}
