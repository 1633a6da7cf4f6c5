/*
 * Runs a fixed pool of animated mesh effects, each stepping through the phases of its id in
 * Effect3DPhaseTable. Effect3D_Spawn claims free records and gives each its first update at once.
 * Effect3D_UpdateAll then moves, turns, scales and fades live records, rebuilds their world
 * matrices, spawns children and advances phases, freeing a record once it shrinks or fades to
 * nothing or its last phase ends. Effect3D_Draw renders the pool in two passes. Records copy the
 * mesh structure but share its vertex buffer, so per-record texture coordinates are swapped in
 * only around a draw. Spawning needs both Effect3D_LoadMeshes and Effect3D_Initialize to have run.
 */
#include "Effect/Effect3D.h"

#include "Effect/PrgEffect.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "Main/DebugView.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Stage.h"
#include "SaveData.h"

#include <cmath>
#include <cstring>

tagKIVMESH* Effect3DMeshes[EFFECT3D_MESH_COUNT];
Effect3DRecord Effect3DPool[EFFECT3D_POOL_MAX];
// Records in use, counted from the front of the pool. While it is 0, before Effect3D_Initialize,
// spawning returns null and the update and draw loops visit nothing.
s32 Effect3DPoolSize = 0;

namespace {

constexpr const char* kMeshFolder = "DATA/IMAGE/3DEFFECT\\";
// The position in this list is the slot number given to the spawn functions and held in a phase's
// childSlot, so slot 3 is FIRE.X. Reordering the names changes the picture of existing effects.
constexpr const char* kMeshFiles[EFFECT3D_MESH_COUNT] = {
    "SONICWAVE.X", "SONICWAVEBILL.X", "BOMB.X",   "FIRE.X",   "SHOTHIT.X",      "SHOTHIT2.X",
    "SHOTHIT3.X",  "SHOTHIT4.X",      "LASERHIT.X", "LASERHITB.X", "MUZZLE.X",   "SMOKE.X",
    "MISSILESMOKE.X", "CLOUD.X",     "CLOUDR.X", "BLAST.X",  "SPHERE.X",       "SPHERE2.X",
    "SPHERE3.X",   "SPHERE4.X",       "RADIATE.X", "PIECE.X", "LINE.X",         "WAVE.X"};

constexpr f32 kTwoPi = 6.2831855f;
// Must not exceed the four entries of the u and v arrays, in the records and in
// Effect3D_DrawRecord, which ExchangeTexCoords indexes up to this count.
constexpr u32 kOverrideVertices = 4;

// The table holds EFFECT3D_PHASE_COUNT consecutive phases per id. Only valid for a live record:
// the id of a free one is no row of the table.
const Effect3DPhase& PhaseOf(const Effect3DRecord* record)
{
    return Effect3DPhaseTable[record->id * EFFECT3D_PHASE_COUNT + record->phase];
}

// Brings the three axis rows back to unit length, which strips any scale but keeps the rotation.
// The fourth row, the translation, is left alone.
void NormalizeAxes(D3DXMATRIX* m)
{
    for (int row = 0; row < 3; ++row) {
        D3DXVECTOR3 axis(m->m[row][0], m->m[row][1], m->m[row][2]);
        D3DXVec3Normalize(&axis, &axis);
        m->m[row][0] = axis.x;
        m->m[row][1] = axis.y;
        m->m[row][2] = axis.z;
    }
}

// m = Scaling(s) x m.
void ScaleAxes(D3DXMATRIX* m, const D3DXVECTOR3& s)
{
    const f32 factors[3] = {s.x, s.y, s.z};
    for (int row = 0; row < 3; ++row) {
        m->m[row][0] *= factors[row];
        m->m[row][1] *= factors[row];
        m->m[row][2] *= factors[row];
    }
}

// Where the first texture coordinates of a vertex lie and how many of the
// first four vertices exist; false for a mesh without texture coordinates.
struct TexLayout {
    u32 stride;
    u32 offset;
    u32 count;
};

// Works out the layout from the vertex size alone. A vertex of position (12 bytes), normal (12)
// and one coordinate pair (8) has stride 32, so its coordinates start at byte 24.
bool TexCoordLayout(ID3DXMesh* mesh, TexLayout* out)
{
    if (!mesh || (mesh->GetFVF() & D3DFVF_TEXCOUNT_MASK) == 0) {
        return false;
    }
    const u32 stride = mesh->GetNumBytesPerVertex();
    if (stride < 8) {
        return false;
    }
    // With one set of 2D coordinates they close the vertex.
    out->stride = stride;
    out->offset = stride - 8;
    out->count = mesh->GetNumVertices() < kOverrideVertices ? mesh->GetNumVertices() : kOverrideVertices;
    return true;
}

// Copies the first vertices' coordinates out of (toMesh false) or into the
// mesh.
void ExchangeTexCoords(ID3DXMesh* mesh, f32 u[4], f32 v[4], bool toMesh)
{
    TexLayout layout;
    if (!TexCoordLayout(mesh, &layout)) {
        return;
    }
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(toMesh ? 0 : D3DLOCK_READONLY, &data))) {
        return;
    }
    auto* bytes = static_cast<u8*>(data);
    for (u32 i = 0; i < layout.count; ++i) {
        f32* uv = reinterpret_cast<f32*>(bytes + i * layout.stride + layout.offset);
        if (toMesh) {
            uv[0] = u[i];
            uv[1] = v[i];
        } else {
            u[i] = uv[0];
            v[i] = uv[1];
        }
    }
    mesh->UnlockVertexBuffer();
}

f32 RandomAxis(f32 current, f32 lo, f32 hi, bool keep)
{
    return keep ? current : KIV_RandFloat(0, lo, hi);
}

// Applies the phase's motion values in the one way its flags select, tested in a fixed order:
// acceleration wins over decay, decay over the random modes, and so on. Most modes change the
// velocity, which Position applies afterwards; the last two move the position directly. It runs on
// every update, so a random mode rolls anew each time unless its phase lasts a single update.
void Motion(Effect3DRecord* r, const Effect3DPhase& e)
{
    f32* vel = &r->vel.x;
    const u32 flags = e.flags;
    if (flags & EFT3D_ACCEL) {
        for (int i = 0; i < 3; ++i) {
            vel[i] += e.motion[i];
        }
    } else if (flags & EFT3D_DECAY) {
        for (int i = 0; i < 3; ++i) {
            // Decay steps are negative and pull either sign towards zero without crossing it: with
            // -0.1, a velocity of 0.25 goes to 0.15, 0.05, then 0, and -0.25 mirrors that.
            if (vel[i] > 0.0f) {
                vel[i] = vel[i] + e.motion[i] > 0.0f ? vel[i] + e.motion[i] : 0.0f;
            } else if (vel[i] < 0.0f) {
                vel[i] = vel[i] - e.motion[i] < 0.0f ? vel[i] - e.motion[i] : 0.0f;
            }
        }
    } else if (flags & (EFT3D_RANDOM | EFT3D_RANDOM_SYM | EFT3D_RANDOM_TURNED | EFT3D_RANDOM_SYM_TURNED)) {
        // The first of the four flags in this order picks the mode.
        const bool symmetric = !(flags & EFT3D_RANDOM) &&
                               ((flags & EFT3D_RANDOM_SYM) || !(flags & EFT3D_RANDOM_TURNED));
        // The turned modes roll along the record's own axes, then rotate the result by the world
        // matrix, which still dates from the previous update or, on the first one, from
        // Effect3D_Spawn.
        const bool turned = !(flags & (EFT3D_RANDOM | EFT3D_RANDOM_SYM));
        for (int i = 0; i < 3; ++i) {
            const f32 m = e.motion[i];
            // A zero motion value leaves that axis's velocity as it is instead of setting it to
            // zero.
            vel[i] = RandomAxis(vel[i], symmetric ? -m : 0.0f, m, m == 0.0f);
        }
        if (turned) {
            KIV_Vec3TransformNormal(&r->vel, &r->mesh.world, &r->vel);
        }
    } else if (flags & EFT3D_RANDOM_RANGE) {
        for (int i = 0; i < 3; ++i) {
            // Here motion holds the lower bounds and spin the upper ones. Effect3D_UpdateRecord
            // still adds the same spin to the angles.
            vel[i] = RandomAxis(vel[i], e.motion[i], e.spin[i], e.motion[i] == 0.0f && e.spin[i] == 0.0f);
        }
    } else if (flags & EFT3D_LOCAL_STEP) {
        D3DXVECTOR3 step(e.motion[0], e.motion[1], e.motion[2]);
        KIV_Vec3TransformNormal(&step, &r->mesh.world, &step);
        r->pos += step;
    } else {
        f32* pos = &r->pos.x;
        for (int i = 0; i < 3; ++i) {
            // 32767 marks an axis that this phase does not move.
            if (e.motion[i] != 32767.0f) {
                pos[i] += e.motion[i];
            }
        }
    }
}

// Turns the velocity into movement. EFT3D_TURN_VELOCITY reads it in the record's own axes and
// leaves the stored velocity unturned, so it can be applied again next update.
void Position(Effect3DRecord* r, const Effect3DPhase& e)
{
    if (e.flags & EFT3D_TURN_VELOCITY) {
        D3DXVECTOR3 step;
        KIV_Vec3TransformNormal(&step, &r->mesh.world, &r->vel);
        r->pos += step;
    } else if ((e.flags & EFT3D_FOLLOW) && r->follow) {
        // Measured after Motion has run, so a direct step there counts towards the 0.5 limit, and
        // within the limit it is overwritten by the target's position. Once the link is dropped,
        // later updates move by velocity.
        if (KIV_Vec3Distance(&r->pos, r->follow) <= 0.5f) {
            r->pos = *r->follow;
        } else {
            // The target jumped (its record was reused, say): stay here.
            r->follow = nullptr;
        }
    } else {
        r->pos += r->vel;
    }
}

// Billboards are rebuilt from the camera on every update, so their angle and scale are running
// totals. Other records keep their matrix between updates and only have the new turn added to it.
void BuildMatrix(Effect3DRecord* r, const Effect3DPhase& e)
{
    D3DXMATRIX& m = r->mesh.world;
    if (e.flags & EFT3D_BILLBOARD) {
        // Starting from the inverse view matrix makes the mesh face the camera it is drawn with:
        // EFT3D_STAGE_VIEW picks the stage view here and StgCamera in Effect3D_DrawRecord. Of the
        // angles only z is used.
        Orb_GetViewInvMtx(&m, (e.flags & EFT3D_STAGE_VIEW) ? 1 : 0);
        m._41 = r->pos.x;
        m._42 = r->pos.y;
        m._43 = r->pos.z;
        KIV_MtxRotateZ(&m, r->angle.z);
        ScaleAxes(&m, r->scale);
        return;
    }
    f32* angles = &r->angle.x;
    void (*const rotate[3])(D3DXMATRIX*, f32) = {KIV_MtxRotateX, KIV_MtxRotateY, KIV_MtxRotateZ};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(angles[i]) > 0.0f) {
            if (e.flags & EFT3D_NORMALIZE) {
                NormalizeAxes(&m);
            }
            rotate[i](&m, angles[i]);
            // The turn is now part of the matrix. Leaving the angle set would apply it again on
            // the next update.
            angles[i] = 0.0f;
        }
    }
    if (r->flags & EFFECT3D_REC_SCALED) {
        r->flags &= ~EFFECT3D_REC_SCALED;
        // The scale is a total, not a factor per update, so the old one must be stripped first.
        // Without this, steps to 1.1 and then 1.2 would compound to 1.32.
        NormalizeAxes(&m);
        ScaleAxes(&m, r->scale);
    }
    m._41 = r->pos.x;
    m._42 = r->pos.y;
    m._43 = r->pos.z;
}

void Children(Effect3DRecord* r, const Effect3DPhase& e)
{
    // The frame counter restarts with each phase, so EFT3D_CHILD_ONCE means once per entry into
    // the phase; a phase that loops to itself spawns again on each round.
    if (e.childId < 0 || ((e.flags & EFT3D_CHILD_ONCE) && r->frame != 0)) {
        return;
    }
    const u16 child = static_cast<u16>(e.childId);
    if (e.flags & EFT3D_CHILD_SHARED_ANGLES) {
        // The child gets the address of this record's position, which stays valid because pool
        // records never move. That is what lets a child with EFT3D_FOLLOW track its parent.
        Effect3D_SpawnAtAngles(e.childCount, child, e.childSlot, &r->pos, &r->angle);
    } else if (e.flags & EFT3D_CHILD_RANDOM_EACH) {
        const D3DXVECTOR3 random(EFFECT3D_RANDOM_ANGLE, EFFECT3D_RANDOM_ANGLE, EFFECT3D_RANDOM_ANGLE);
        for (int i = 0; i < e.childCount; ++i) {
            Effect3D_SpawnAtAngles(1, child, e.childSlot, &r->pos, &random);
        }
    } else {
        Effect3D_SpawnAt(e.childCount, child, e.childSlot, &r->pos);
    }
}

// Replaces the marker EFFECT3D_RANDOM_ANGLE with a random angle in radians. The match is exact, so
// the marker must be passed unmodified.
f32 SpawnAngle(f32 angle)
{
    return static_cast<double>(angle) == static_cast<double>(EFFECT3D_RANDOM_ANGLE) ? KIV_RandFloat(0, 0.0f, kTwoPi)
                                                                                     : angle;
}

} // namespace

// Frees a record and sets the defaults that Effect3D_Spawn relies on: it does not itself set
// phase, frame, flags, alpha or colour. The mesh copy is dropped without a release, since
// Effect3DMeshes owns the buffers.
void Effect3D_ResetRecord(Effect3DRecord* record)
{
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->id = EFFECT3D_FREE;
    record->scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    record->alpha = 1.0f;
    record->r = record->g = record->b = 1.0f;
}

void Effect3D_LoadMeshes()
{
    for (int i = 0; i < EFFECT3D_MESH_COUNT; ++i) {
        Effect3DMeshes[i] = KIV_LoadMesh(kMeshFolder, kMeshFiles[i]);
    }
}

void Effect3D_Initialize()
{
    // Any quality setting other than 2 gets half the pool.
    Effect3DPoolSize = GameConfig.quality == 2 ? EFFECT3D_POOL_MAX : EFFECT3D_POOL_MAX / 2;
    for (s32 i = 0; i < Effect3DPoolSize; ++i) {
        Effect3D_ResetRecord(&Effect3DPool[i]);
    }
}

void Effect3D_Release()
{
    // Live records share the meshes' buffers: they go with them.
    for (s32 i = 0; i < Effect3DPoolSize; ++i) {
        Effect3D_ResetRecord(&Effect3DPool[i]);
    }
    for (int i = 0; i < EFFECT3D_MESH_COUNT; ++i) {
        KIV_ReleaseMesh(Effect3DMeshes[i]);
        Effect3DMeshes[i] = nullptr;
    }
}

// One step of a live record. A record that shrinks or fades out is freed before the later steps,
// so it spawns no children in that update.
void Effect3D_UpdateRecord(Effect3DRecord* r)
{
    const Effect3DPhase& e = PhaseOf(r);
    Motion(r, e);
    Position(r, e);
    if (e.flags & EFT3D_STAGE_SCROLL) {
        r->vel += StageState.scrollSpeed;
    }
    // Comes after Position, so the pull shows from the next update on: starting at rest, the
    // height changes by 0, -0.02, then -0.04.
    if (e.flags & EFT3D_GRAVITY) {
        r->vel.y -= 0.02f;
    }
    r->angle.x += e.spin[0];
    r->angle.y += e.spin[1];
    r->angle.z += e.spin[2];
    if (e.scaleStep[0] != 0.0f || e.scaleStep[1] != 0.0f || e.scaleStep[2] != 0.0f) {
        r->flags |= EFFECT3D_REC_SCALED;
        r->scale.x += e.scaleStep[0];
        r->scale.y += e.scaleStep[1];
        r->scale.z += e.scaleStep[2];
        // One axis reaching zero is enough to end the effect.
        if (r->scale.x <= 0.0f || r->scale.y <= 0.0f || r->scale.z <= 0.0f) {
            Effect3D_ResetRecord(r);
            return;
        }
    }
    // Fades either the alpha or, with EFT3D_COLOR_FADE, the material colour. In the second case
    // the first channel to reach zero ends the effect.
    if (!(e.flags & EFT3D_COLOR_FADE)) {
        Value_StepFloat(&r->alpha, 0.0f, 1.0f, e.fade, 0);
        if (r->alpha <= 0.0f) {
            Effect3D_ResetRecord(r);
            return;
        }
    } else {
        r->flags |= EFFECT3D_REC_OVERRIDE;
        Value_StepFloat(&r->r, 0.0f, 1.0f, e.fade, 0);
        Value_StepFloat(&r->g, 0.0f, 1.0f, e.fade, 0);
        Value_StepFloat(&r->b, 0.0f, 1.0f, e.fade, 0);
        if (r->r <= 0.0f || r->g <= 0.0f || r->b <= 0.0f) {
            Effect3D_ResetRecord(r);
            return;
        }
    }
    BuildMatrix(r, e);
    if (e.uPeriod != 0) {
        r->flags |= EFFECT3D_REC_OVERRIDE;
        // Shifts all four vertices together, moving the picture across the mesh. With a period of
        // 4 and a duration of 8 it steps at frames 4 and 8. The shift carries over into the next
        // phase.
        if (r->frame != 0 && r->frame % e.uPeriod == 0) {
            for (f32& u : r->u) {
                u += e.uStep;
            }
        }
    }
    if (e.vPeriod != 0) {
        r->flags |= EFFECT3D_REC_OVERRIDE;
        if (r->frame != 0 && r->frame % e.vPeriod == 0) {
            for (f32& v : r->v) {
                v += e.vStep;
            }
        }
    }
    Children(r, e);
    // A phase runs for duration + 1 updates: a duration of 3 covers frames 0 to 3, and 0 gives a
    // single update. A negative next ends the effect.
    if (r->frame < e.duration) {
        ++r->frame;
    } else if (e.next < 0) {
        Effect3D_ResetRecord(r);
    } else {
        r->phase = static_cast<u8>(e.next);
        r->frame = 0;
    }
}

// Children spawned during the loop have already had their first update. Those placed in a slot
// after their parent get a second one in this same pass; those placed before it wait for the next
// call.
void Effect3D_UpdateAll()
{
    for (s32 i = 0; i < Effect3DPoolSize; ++i) {
        if (Effect3DPool[i].id != EFFECT3D_FREE) {
            Effect3D_UpdateRecord(&Effect3DPool[i]);
        }
    }
}

// Fills free records from the front until count are made and returns the last of them. If the pool
// runs out first it returns null, though the records made so far keep running. All the vector
// pointers must be non-null.
Effect3DRecord* Effect3D_Spawn(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position,
                               const D3DXVECTOR3* direction, const D3DXVECTOR3* scale, const D3DXVECTOR3* angles,
                               const D3DXVECTOR3* velocity)
{
    if ((GameConfig.flags & CONFIG_FLAG_EFFECTS_OFF) || Effect3DPoolSize < 1 || count < 1 ||
        id >= EFFECT3D_ID_COUNT || slot < 0 || slot >= EFFECT3D_MESH_COUNT || !Effect3DMeshes[slot]) {
        return nullptr;
    }
    const tagKIVMESH* mesh = Effect3DMeshes[slot];
    s32 made = 0;
    for (s32 i = 0; i < Effect3DPoolSize; ++i) {
        Effect3DRecord* r = &Effect3DPool[i];
        if (r->id != EFFECT3D_FREE) {
            continue;
        }
        // Claims the record before its first update. That update may spawn children through this
        // same function, and they must not find this slot free.
        r->id = id;
        r->slot = slot;
        // Kept as a pointer, not a copy: for an effect whose phases use EFT3D_FOLLOW, the position
        // must outlive the record or its link.
        r->follow = position;
        r->pos = *position;
        r->vel = *velocity;
        r->scale = *scale;
        r->angle = D3DXVECTOR3(SpawnAngle(angles->x), SpawnAngle(angles->y), SpawnAngle(angles->z));
        // Copies the structure, giving the record its own world matrix while the vertex buffer
        // stays shared.
        r->mesh = *mesh;
        // The mesh's own coordinates are the starting point for the u and v steps.
        ExchangeTexCoords(mesh->mesh, r->u, r->v, false);
        // A zero direction keeps the world matrix that came with the mesh. This has to be settled
        // before the first update, which may turn velocities by it.
        if (direction->x != 0.0f || direction->y != 0.0f || direction->z != 0.0f) {
            KIV_MtxIdentity(&r->mesh.world);
            KIV_MtxFromDir(&r->mesh.world, 0, direction);
        }
        Effect3D_UpdateRecord(r);
        if (++made == count) {
            return r;
        }
    }
    return nullptr;
}

Effect3DRecord* Effect3D_SpawnAt(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position)
{
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 one(1.0f, 1.0f, 1.0f);
    return Effect3D_Spawn(count, id, slot, position, &zero, &one, &zero, &zero);
}

Effect3DRecord* Effect3D_SpawnAtAngles(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position,
                                       const D3DXVECTOR3* angles)
{
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 one(1.0f, 1.0f, 1.0f);
    return Effect3D_Spawn(count, id, slot, position, &zero, &one, angles, &zero);
}

Effect3DRecord* Effect3D_SpawnAtVec(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position,
                                    const D3DXVECTOR3* direction)
{
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 one(1.0f, 1.0f, 1.0f);
    return Effect3D_Spawn(count, id, slot, position, direction, &one, &zero, &zero);
}

Effect3DRecord* Effect3D_SpawnAtVecAngles(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position,
                                          const D3DXVECTOR3* direction, const D3DXVECTOR3* angles)
{
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 one(1.0f, 1.0f, 1.0f);
    return Effect3D_Spawn(count, id, slot, position, direction, &one, angles, &zero);
}

// Draws the record if it belongs to this pass and returns whether it did. Blend modes 1 and 3 go
// in pass 1 and never write depth; the others go in pass 0, where EFT3D_NO_ZWRITE decides.
bool Effect3D_DrawRecord(Effect3DRecord* r, int pass)
{
    const Effect3DPhase& e = PhaseOf(r);
    const bool secondPass = e.blend == 1 || e.blend == 3;
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (pass == 0 && !secondPass) {
        device->SetRenderState(D3DRS_ZWRITEENABLE, (e.flags & EFT3D_NO_ZWRITE) ? FALSE : TRUE);
    } else if (pass == 1 && secondPass) {
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    } else {
        return false;
    }
    ID3DXMesh* mesh = r->mesh.mesh;
    f32 keptU[4] = {};
    f32 keptV[4] = {};
    const bool override = (r->flags & EFFECT3D_REC_OVERRIDE) && r->mesh.materialCount > 0;
    if (override) {
        // Keeps the shared mesh's coordinates before writing the record's own, so that other
        // records of this mesh, and later spawns reading their start values, see the originals
        // again afterwards.
        ExchangeTexCoords(mesh, keptU, keptV, false);
        ExchangeTexCoords(mesh, r->u, r->v, true);
        D3DCOLORVALUE& diffuse = r->mesh.materials[0].Diffuse;
        diffuse.r = r->r;
        diffuse.g = r->g;
        diffuse.b = r->b;
    }
    GameCamera_SetCurrent((e.flags & EFT3D_STAGE_VIEW) ? &StgCamera : &ChrCamera, 0);
    if (e.flags & EFT3D_NO_ZTEST) {
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    const bool cull = (e.flags & EFT3D_CULL) != 0;
    // Back faces are drawn unless EFT3D_CULL is set. That case sets no state and relies on
    // counter-clockwise culling being on already, which is why it is put back after the draw.
    if (!cull) {
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    KIV_RenderMesh(&r->mesh, e.blend, r->alpha);
    if (!cull) {
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
    if (e.flags & EFT3D_NO_ZTEST) {
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
    }
    if (override) {
        ExchangeTexCoords(mesh, keptU, keptV, true);
        D3DCOLORVALUE& diffuse = r->mesh.materials[0].Diffuse;
        // Diffuse returns to full white, not to a kept value.
        diffuse.r = diffuse.g = diffuse.b = 1.0f;
    }
    return true;
}

// Call it once per pass, with 0 and then 1. The device is left at fixed states, with fog and
// lighting on and counter-clockwise culling, whatever was set before the call, and ChrCamera was
// the last camera chosen here.
void Effect3D_Draw(int pass)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    for (s32 i = 0; i < Effect3DPoolSize; ++i) {
        if (Effect3DPool[i].id != EFFECT3D_FREE && Effect3D_DrawRecord(&Effect3DPool[i], pass)) {
            ++EffectDrawCounter;
        }
    }
    // The programmed effects of the world share the passes, under the
    // character camera.
    GameCamera_SetCurrent(&ChrCamera, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    PrgEffect_DrawWorldKinds(pass);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
