/*
 * Builds skinned models from KMF data, steps them along their timeline and poses, skins and draws
 * them. Loading copies the file's bones, keys and flag words into an object that holds one mesh.
 * Each frame the flag word under the current frame decides where the timeline goes; an update then
 * turns keys into bone rotations and positions, those into skin matrices and vertices, and finally
 * into world bone matrices. The setters and the timeline only raise a shared changed flag, which
 * an update clears and a draw checks, so set and animate first, then update, then draw.
 */
#include "KIV/KIV_3DObject.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Texture.h"
#include "KIV/KIV_Vector.h"

#include <cstring>
#include <string>

namespace {

// Null when the allocation fails. The zero fill matters to KIV_Create3DObject: a half-built object
// has null pointers where nothing was made yet, and KIV_Release3DObject relies on that.
void* AllocZeroed(u64 size)
{
    void* memory = Orb::Memory::Allocater::Malloc(static_cast<u32>(size), Orb::Memory::AREA_TYPE_SYS);
    if (memory) {
        std::memset(memory, 0, size);
    }
    return memory;
}

// Takes the pointer by reference so that the owner's field is cleared too.
template <class T>
void FreeArray(T*& array)
{
    if (array) {
        Orb::Memory::Allocater::Free(array, Orb::Memory::AREA_TYPE_SYS);
        array = nullptr;
    }
}

void Identity(D3DXMATRIX* m)
{
    KIV_MtxIdentity(m);
}

// The parameter rule of a frame being entered.
void ApplyParamFrame(tagKIV3DOBJ* object)
{
    // Also covers an object without frames, whose frameFlags is null.
    if (object->frame >= object->frameCount) {
        return;
    }
    const u16 w = object->frameFlags[object->frame];
    // The plain word is compared as a whole first, so it is never read as a parameter word,
    // whatever bits it has.
    if (w != KMF_FLAG_PLAIN && (w & KMF_FLAG_PARAM)) {
        // Bits 8 to 11 choose the parameter and the low byte is its value: with 3 in those bits
        // and 0x25 below, param[3] becomes 37. The four bits can name up to 15, hence the range
        // check.
        const u32 index = (w >> 8) & 15;
        if (index < KIV_3DOBJ_PARAM_COUNT) {
            object->param[index] = static_cast<u8>(w & 0xFF);
        }
    }
}

// Stops at the first part that cannot be made and leaves the rest unset; the caller releases the
// mesh. The result of a texture load is stored without a check, so it does not decide whether the
// mesh is built.
bool BuildMesh(tagKIVMESH* mesh, const tagKMFFILE* file, const char* folder)
{
    mesh->bindMesh = CreateMesh(file);
    if (!mesh->bindMesh) {
        return false;
    }
    mesh->skinInfo = KIV_CreateSkinInfo(mesh, file);
    if (!mesh->skinInfo || !KIV_AllocMeshMaterials(mesh, file->materialCount) ||
        !KIV_AllocMeshBones(mesh, file->boneCount)) {
        return false;
    }
    for (u32 i = 0; i < file->materialCount; ++i) {
        mesh->materials[i] = file->materials[i];
        if (file->textureNames[i][0] != '\0') {
            const std::string name = FormatString("%s%s", folder, file->textureNames[i]);
            mesh->textures[i] = KIV_LoadTexture(name.c_str());
        }
    }
    mesh->pos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    mesh->angle = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    mesh->scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    mesh->flags = 0;
    KIV_Update3DObjectMtx(&mesh->world, &mesh->pos, &mesh->angle, &mesh->scale);
    for (u32 b = 0; b < file->boneCount; ++b) {
        const tagKMFBONE& bone = file->bones[b];
        // A root is a bone whose parent index is not below the bone count; KIV_UpdateBoneMtx ends
        // its walk there.
        mesh->parent[b] = bone.parent;
        mesh->offsetMtx[b] = bone.offset;
        Identity(&mesh->boneMtx[b]);
        Identity(&mesh->worldBoneMtx[b]);
        mesh->startRot[b] = bone.startRot;
        mesh->startPos[b] = bone.startPos;
        // A bone without keys stands in its rest pose.
        mesh->curRot[b] = bone.startRot;
        mesh->curPos[b] = bone.startPos;
    }
    return true;
}

// The mesh's own matrix after the object's: object x mesh.
void PlaceMesh(tagKIV3DOBJ* object)
{
    tagKIVMESH* mesh = object->meshes[0];
    D3DXMATRIX own;
    KIV_Update3DObjectMtx(&own, &mesh->pos, &mesh->angle, &mesh->scale);
    // With row vectors the left matrix acts first, so a vertex goes through the object's transform
    // and then the mesh's own. With the values BuildMesh sets, the own matrix is the identity and
    // world equals object->mtx.
    D3DXMatrixMultiply(&mesh->world, &object->mtx, &own);
}

// The matrix is rebuilt only when the object changed, but pose and skinning are redone on each
// call. The extra angles go into object->mtx and last until the next rebuild. A setter called
// between KIV_Update3DObjectRot and the draw loses them, because the draw then updates without
// extra angles.
void Update(tagKIV3DOBJ* object, const D3DXVECTOR3* extra)
{
    if (object->changed) {
        KIV_Update3DObjectMtx(&object->mtx, &object->pos, &object->angle, &object->scale);
        if (extra) {
            if (extra->x != 0.0f) {
                KIV_MtxRotateX(&object->mtx, extra->x);
            }
            if (extra->y != 0.0f) {
                KIV_MtxRotateY(&object->mtx, extra->y);
            }
            if (extra->z != 0.0f) {
                KIV_MtxRotateZ(&object->mtx, extra->z);
            }
        }
    }
    if (object->type == KIV_3DOBJ_TYPE_KMF) {
        // The order is fixed: bone matrices need the interpolated pose, and the world bones need
        // both the bone matrices and the mesh's world matrix from PlaceMesh.
        KIV_InterpolateKeys(object);
        tagKIVMESH* mesh = object->meshes[0];
        KIV_UpdateBoneMtx(mesh);
        PlaceMesh(object);
        KIV_UpdateBoneWorld(mesh);
    } else {
        Orb::Logger::Error("KIV_Update3DObject: 未対応のオブジェクトタイプ %u", object->type);
        Orb::Logger::BreakPoint(__FILE__, __LINE__);
    }
    // Cleared last, so that a following draw does not skin the same pose again.
    object->changed = 0;
}

} // namespace

tagKIV3DOBJ* KIV_Load3DObject(const char* path)
{
    // The record holds room for a whole timeline: too large for the stack.
    auto* file = static_cast<tagKMFFILE*>(AllocZeroed(sizeof(tagKMFFILE)));
    if (!file) {
        return nullptr;
    }
    tagKIV3DOBJ* object = nullptr;
    if (KIV_ReadKMFFile(file, path)) {
        object = KIV_Create3DObject(file, Orb::Path(path).GetDirectory().c_str());
        // The object has its own copies of keys, flag words and materials by now, so the file's
        // arrays can go whether or not the object was made.
        KIV_FreeKMFFile(file);
    }
    Orb::Memory::Allocater::Free(file, Orb::Memory::AREA_TYPE_SYS);
    return object;
}

// Every failure after the first allocation goes through KIV_Release3DObject, which copes with a
// partly filled object. The zeroed record also means that the object starts at frame 0 with motion
// 0.
tagKIV3DOBJ* KIV_Create3DObject(const tagKMFFILE* file, const char* folder)
{
    auto* object = static_cast<tagKIV3DOBJ*>(AllocZeroed(sizeof(tagKIV3DOBJ)));
    if (!object) {
        return nullptr;
    }
    object->type = KIV_3DOBJ_TYPE_KMF;
    object->meshCount = 1;
    object->meshes = static_cast<tagKIVMESH**>(AllocZeroed(sizeof(tagKIVMESH*)));
    if (object->meshes) {
        object->meshes[0] = KIV_NewMesh();
    }
    // The bone count is tested before BuildMesh runs, because KIV_UpdateBoneMtx keeps its matrices
    // in arrays of KIV_MESH_MAX_BONES.
    if (!object->meshes || !object->meshes[0] || file->boneCount > KIV_MESH_MAX_BONES ||
        !BuildMesh(object->meshes[0], file, folder ? folder : "")) {
        Orb::Logger::Warning("KIV_Create3DObject: メッシュを作れません");
        KIV_Release3DObject(object);
        return nullptr;
    }

    object->frameCount = file->frameCount;
    std::memcpy(object->motionStart, file->motionStart, sizeof(object->motionStart));
    if (file->frameCount > 0) {
        object->frameFlags = static_cast<u16*>(AllocZeroed(u64{file->frameCount} * sizeof(u16)));
        if (object->frameFlags) {
            std::memcpy(object->frameFlags, file->frameFlags, u64{file->frameCount} * sizeof(u16));
        }
    }
    if (file->boneCount > 0) {
        object->boneMotions =
            static_cast<tagKIVBONEMOTION*>(AllocZeroed(u64{file->boneCount} * sizeof(tagKIVBONEMOTION)));
    }
    // A missing array is a failure only when its count is above zero; a model without frames or
    // bones is valid and keeps null there.
    if ((file->frameCount > 0 && !object->frameFlags) || (file->boneCount > 0 && !object->boneMotions)) {
        KIV_Release3DObject(object);
        return nullptr;
    }
    for (u32 b = 0; b < file->boneCount; ++b) {
        const tagKMFMOTION& source = file->motions[b];
        tagKIVBONEMOTION& motion = object->boneMotions[b];
        // The destination arrays hold KMF_MAX_KEYS entries, so a larger count is cut and the
        // surplus keys are dropped.
        motion.rotKeyCount = source.rotKeyCount < KMF_MAX_KEYS ? source.rotKeyCount : KMF_MAX_KEYS;
        motion.posKeyCount = source.posKeyCount < KMF_MAX_KEYS ? source.posKeyCount : KMF_MAX_KEYS;
        for (u32 k = 0; k < motion.rotKeyCount; ++k) {
            motion.rotFrames[k] = source.rotFrames[k];
            motion.rotKeys[k] = source.rotKeys[k];
        }
        for (u32 k = 0; k < motion.posKeyCount; ++k) {
            motion.posFrames[k] = source.posFrames[k];
            motion.posKeys[k] = source.posKeys[k];
        }
    }
    // Scale must be set to 1, as the zeroed record would collapse the model to a point. The
    // setters also raise the changed flag, so the first update or draw builds the matrix.
    KIV_Set3DObjectPos(object, 0.0f, 0.0f, 0.0f);
    KIV_Set3DObjectAngle(object, 0.0f, 0.0f, 0.0f);
    KIV_Set3DObjectScale(object, 1.0f, 1.0f, 1.0f);
    return object;
}

void KIV_Release3DObject(tagKIV3DOBJ* object)
{
    if (!object) {
        return;
    }
    // meshCount is set before the pointer array is allocated, so the array itself is tested as
    // well.
    for (u32 i = 0; object->meshes && i < object->meshCount; ++i) {
        KIV_ReleaseMesh(object->meshes[i]);
    }
    FreeArray(object->meshes);
    FreeArray(object->frameFlags);
    FreeArray(object->boneMotions);
    Orb::Memory::Allocater::Free(object, Orb::Memory::AREA_TYPE_SYS);
}

// Like the other transform setters, this only stores the value; the matrix is built in the next
// update, so several setters in a row cost one rebuild.
void KIV_Set3DObjectPos(tagKIV3DOBJ* object, f32 x, f32 y, f32 z)
{
    if (object) {
        object->pos = D3DXVECTOR3(x, y, z);
        object->changed = 1;
    }
}

void KIV_Set3DObjectAngle(tagKIV3DOBJ* object, f32 x, f32 y, f32 z)
{
    if (object) {
        object->angle = D3DXVECTOR3(x, y, z);
        object->changed = 1;
    }
}

void KIV_Set3DObjectScale(tagKIV3DOBJ* object, f32 x, f32 y, f32 z)
{
    if (object) {
        object->scale = D3DXVECTOR3(x, y, z);
        object->changed = 1;
    }
}

void KIV_Set3DObjectScaleAll(tagKIV3DOBJ* object, f32 s)
{
    KIV_Set3DObjectScale(object, s, s, s);
}

void KIV_Set3DObjectMotion(tagKIV3DOBJ* object, int motion)
{
    // The start frame is checked against the timeline too, so a refused motion leaves motion,
    // frame and parameters as they were.
    if (!object || motion < 0 || motion >= static_cast<int>(KMF_MOTION_COUNT) ||
        object->motionStart[motion] == KMF_NONE || object->motionStart[motion] >= object->frameCount) {
        return;
    }
    object->motion = static_cast<u8>(motion);
    object->frame = object->motionStart[motion];
    object->changed = 1;
    // The first frame is entered here and not by a step of KIV_Animate3DObject, so its parameter
    // must be applied now.
    ApplyParamFrame(object);
}

int KIV_Get3DObjectMotion(const tagKIV3DOBJ* object)
{
    // 0 is also the answer before any motion was started.
    return object ? object->motion : -1;
}

u8 KIV_Get3DObjectParam(const tagKIV3DOBJ* object, int index)
{
    if (!object || index < 0 || index >= static_cast<int>(KIV_3DOBJ_PARAM_COUNT)) {
        return 0;
    }
    return object->param[index];
}

void KIV_Set3DObjectParam(tagKIV3DOBJ* object, int index, u8 value)
{
    // The value stays until a parameter frame with the same index is entered and overwrites it.
    if (object && index >= 0 && index < static_cast<int>(KIV_3DOBJ_PARAM_COUNT)) {
        object->param[index] = value;
    }
}

void KIV_Animate3DObject(tagKIV3DOBJ* object)
{
    if (!object || object->frame >= object->frameCount) {
        return;
    }
    const u32 before = object->frame;
    const u16 w = object->frameFlags[before];
    // Plain and parameter frames advance by one, and the last wraps to 0: with 60 frames, 59 is
    // followed by 0. The parameter bit is tested before the motion bit, so it wins if both are
    // set.
    if (w == KMF_FLAG_PLAIN || (w & KMF_FLAG_PARAM)) {
        object->frame = before + 1 >= object->frameCount ? 0 : before + 1;
    } else if (w & KMF_FLAG_MOTION) {
        // The low byte is the motion number. If that motion is refused, the object stays on this
        // frame.
        KIV_Set3DObjectMotion(object, w & 0xFF);
    } else if (w < object->frameCount) {
        // Without either flag bit the word is itself the next frame: 12 jumps to frame 12. A word
        // naming its own frame holds the pose, and so does one beyond the timeline.
        object->frame = w;
    }
    if (object->frame != before) {
        object->changed = 1;
    }
    // After a motion jump this repeats what KIV_Set3DObjectMotion did, which merely stores the
    // same byte again.
    ApplyParamFrame(object);
}

void KIV_Update3DObject(tagKIV3DOBJ* object)
{
    if (object) {
        Update(object, nullptr);
    }
}

void KIV_Update3DObjectRot(tagKIV3DOBJ* object, const D3DXVECTOR3* extra)
{
    if (object) {
        Update(object, extra);
    }
}

void KIV_Render3DObject(tagKIV3DOBJ* object)
{
    if (!object) {
        return;
    }
    // An unchanged object is drawn with the vertices skinned by its last update.
    if (object->changed) {
        KIV_Update3DObject(object);
    }
    if (object->type == KIV_3DOBJ_TYPE_KMF) {
        // Changes to the mesh's own position, angle or scale do not raise the changed flag, so
        // world is recomputed for each draw. The world bone matrices are not refreshed here.
        PlaceMesh(object);
        KIV_RenderSkinMesh(object->meshes[0]);
    } else {
        Orb::Logger::Error("KIV_Render3DObject: 未対応のオブジェクトタイプ %u", object->type);
        Orb::Logger::BreakPoint(__FILE__, __LINE__);
    }
    object->drawnFrame = object->frame;
}

void KIV_Update3DObjectMtx(D3DXMATRIX* m, const D3DXVECTOR3* pos, const D3DXVECTOR3* angle, const D3DXVECTOR3* scale)
{
    KIV_MtxRotationZXY(m, pos->x, pos->y, pos->z, angle->x, angle->y, angle->z);
    const f32 factors[3] = {scale->x, scale->y, scale->z};
    // Multiplying rows 0 to 2 puts the scale before the rotation, along the object's own axes. Row
    // 3 is left alone, so the position is not scaled.
    for (int row = 0; row < 3; ++row) {
        if (factors[row] != 1.0f) {
            m->m[row][0] *= factors[row];
            m->m[row][1] *= factors[row];
            m->m[row][2] *= factors[row];
        }
    }
}

// Without rotation keys a bone keeps the rotation it has, which BuildMesh set to the rest pose;
// without position keys it is put back to its rest position.
void KIV_InterpolateKeys(tagKIV3DOBJ* object)
{
    tagKIVMESH* mesh = object->meshes[0];
    const u32 f = object->frame;
    for (u32 b = 0; b < mesh->boneCount; ++b) {
        const tagKIVBONEMOTION& motion = object->boneMotions[b];
        if (motion.rotKeyCount == 1) {
            mesh->curRot[b] = motion.rotKeys[0];
        }
        // There is no early exit: each segment already begun overwrites the one before, so the
        // latest wins, which needs ascending key frames. With keys at 0, 10 and 30 and frame 15,
        // the second segment decides with t = 5 / 20 = 0.25. Before the first key nothing is
        // written.
        for (u32 k = 0; motion.rotKeyCount > 1 && k + 1 < motion.rotKeyCount; ++k) {
            if (f >= motion.rotFrames[k]) {
                const f32 t = static_cast<f32>(f - motion.rotFrames[k]) /
                              static_cast<f32>(motion.rotFrames[k + 1] - motion.rotFrames[k]);
                D3DXQuaternionSlerp(&mesh->curRot[b], &motion.rotKeys[k], &motion.rotKeys[k + 1], t);
            }
        }
        if (motion.posKeyCount == 0) {
            mesh->curPos[b] = mesh->startPos[b];
        } else if (motion.posKeyCount == 1) {
            mesh->curPos[b] = motion.posKeys[0];
        }
        for (u32 k = 0; motion.posKeyCount > 1 && k + 1 < motion.posKeyCount; ++k) {
            if (f >= motion.posFrames[k]) {
                const f32 t = static_cast<f32>(f - motion.posFrames[k]) /
                              static_cast<f32>(motion.posFrames[k + 1] - motion.posFrames[k]);
                const D3DXVECTOR3& a = motion.posKeys[k];
                const D3DXVECTOR3& c = motion.posKeys[k + 1];
                mesh->curPos[b] = D3DXVECTOR3(a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t);
            }
        }
    }
}

void KIV_UpdateBoneMtx(tagKIVMESH* mesh)
{
    const u32 count = mesh->boneCount < KIV_MESH_MAX_BONES ? mesh->boneCount : KIV_MESH_MAX_BONES;
    D3DXMATRIX local[KIV_MESH_MAX_BONES];
    D3DXMATRIX skin[KIV_MESH_MAX_BONES];
    for (u32 b = 0; b < count; ++b) {
        D3DXMatrixRotationQuaternion(&local[b], &mesh->curRot[b]);
        local[b].m[3][0] = mesh->curPos[b].x;
        local[b].m[3][1] = mesh->curPos[b].y;
        local[b].m[3][2] = mesh->curPos[b].z;
    }
    for (u32 b = 0; b < count; ++b) {
        D3DXMATRIX& bone = mesh->boneMtx[b];
        Identity(&bone);
        // At most one step per bone: a chain that never reaches a root ends
        // there instead of spinning.
        u32 j = b;
        // Multiplies from the bone up to its root, so for a chain 2, 1, 0 the result is local[2] x
        // local[1] x local[0]. The locals are all ready beforehand, so parents may stand after
        // their children.
        for (u32 steps = 0; j < count && steps < count; ++steps) {
            D3DXMatrixMultiply(&bone, &bone, &local[j]);
            j = mesh->parent[j];
        }
        // The offset matrix first takes a bind-pose vertex into the bone's space; the posed bone
        // then carries it back out.
        D3DXMatrixMultiply(&skin[b], &mesh->offsetMtx[b], &bone);
    }
    // The bone matrices are complete at this point, so bones can still be followed when there are
    // no vertices to skin.
    if (!mesh->bindMesh || !mesh->mesh || !mesh->skinInfo) {
        return;
    }
    void* source = nullptr;
    void* destination = nullptr;
    // Skinning reads from the untouched bind mesh and writes to the drawn one, so errors do not
    // build up from frame to frame.
    if (FAILED(mesh->bindMesh->LockVertexBuffer(D3DLOCK_READONLY, &source))) {
        return;
    }
    if (SUCCEEDED(mesh->mesh->LockVertexBuffer(0, &destination))) {
        mesh->skinInfo->UpdateSkinnedMesh(skin, nullptr, source, destination);
        mesh->mesh->UnlockVertexBuffer();
    }
    // Reached also when the second lock failed, since the first one is still held.
    mesh->bindMesh->UnlockVertexBuffer();
}

// Needs boneMtx and mesh->world from the same update. Normalising the three axes removes the
// scale, so an attached thing keeps its own size, while row 3 keeps the scaled position: at object
// scale 2 a bone sits twice as far out but its axes have length 1.
void KIV_UpdateBoneWorld(tagKIVMESH* mesh)
{
    for (u32 b = 0; b < mesh->boneCount && b < KIV_MESH_MAX_BONES; ++b) {
        D3DXMATRIX& world = mesh->worldBoneMtx[b];
        D3DXMatrixMultiply(&world, &mesh->boneMtx[b], &mesh->world);
        for (int row = 0; row < 3; ++row) {
            D3DXVECTOR3 axis(world.m[row][0], world.m[row][1], world.m[row][2]);
            D3DXVec3Normalize(&axis, &axis);
            world.m[row][0] = axis.x;
            world.m[row][1] = axis.y;
            world.m[row][2] = axis.z;
        }
    }
}
