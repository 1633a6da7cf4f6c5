/*
 * Draws the visible enemies of EnemyPool, choosing a camera for each and then drawing its mesh,
 * the extra quads of some skinned types and its flat floor shadows. A recent hit is shown by
 * changing the mesh's own materials before the draw and putting them back afterwards, so
 * BeginFlash and EndFlash must stay paired around it. The shadow and quad passes turn culling off
 * and set it to counter-clockwise again when they finish, which the next mesh relies on.
 */
#include "Main/Enemy/Main_EnemyDraw.h"

#include "Effect/PrgEffect.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_3DObject.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Mesh.h"
#include "KIV/KIV_Primitive.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Stage.h"
#include "SaveData.h"
#include "System.h"

#include <algorithm>

namespace {

// The flash saves at most this many materials.
constexpr u32 FLASH_MATERIALS = 32;
// Rim points of one shadow disc.
constexpr u32 SHADOW_MAX_SEGMENTS = 256;

f32 Clamp01(f32 v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

void SetCulling(DWORD mode)
{
    OXDX_GetDevice()->SetRenderState(D3DRS_CULLMODE, mode);
}

bool Hidden(const EnemyRecord* enemy)
{
    if ((enemy->flags & ENEMY_NODISP) != 0) {
        return true;
    }
    // Looks one level up: a parent hidden merely because of its own parent does not hide this
    // enemy.
    return (enemy->flags & ENEMY_DISPPARENT) != 0 && enemy->parent != nullptr &&
           (enemy->parent->flags & ENEMY_NODISP) != 0;
}

// The mesh a record draws, or null when its model is not loaded.
tagKIVMESH* MeshOf(EnemyRecord* enemy)
{
    if ((enemy->typeRecord->flags & ENEMYTYPE_SKINNED) != 0) {
        // Gives the first mesh alone, so a flash tints that mesh's materials even though
        // KIV_Render3DObject receives the whole object.
        return enemy->object.type == KIV_3DOBJ_TYPE_KMF && enemy->object.meshes != nullptr
                   ? enemy->object.meshes[0]
                   : nullptr;
    }
    return enemy->mesh.mesh != nullptr ? &enemy->mesh : nullptr;
}

// Lights the last hit point and tints the materials; returns how many
// materials were saved.
u32 BeginFlash(const EnemyRecord* enemy, tagKIVMESH* mesh, D3DMATERIAL9* saved)
{
    const f32 flash = enemy->hitFlash;
    KIV_SetPointLight(0, &enemy->lastHitPoint, 0.0f, 0.0f, 0.0f, 0.0f, flash * 0.75f, 1.0f);
    // The caller's array has room for FLASH_MATERIALS entries. Materials past that are not tinted,
    // so they need no restoring.
    const u32 count = std::min(mesh->materialCount, FLASH_MATERIALS);
    for (u32 i = 0; i < count; ++i) {
        D3DMATERIAL9& m = mesh->materials[i];
        saved[i] = m;
        // A resisted hit turns the ambient colour blue and an effective one turns it red. With a
        // flash of 0.4, ambient (0.5, 0.7, 0.3) becomes (0.1, 0.3, 1) when resisted.
        if ((enemy->flags & ENEMY_RESISTMARK) != 0) {
            m.Ambient.r = Clamp01(m.Ambient.r - flash);
            m.Ambient.g = Clamp01(m.Ambient.g - flash);
            m.Ambient.b = 1.0f;
            m.Ambient.a = 1.0f;
        } else if ((enemy->flags & ENEMY_WEAKMARK) != 0) {
            m.Ambient.r = 1.0f;
            m.Ambient.g = Clamp01(m.Ambient.g - flash);
            m.Ambient.b = Clamp01(m.Ambient.b - flash);
            m.Ambient.a = 1.0f;
        } else {
            // A neutral hit brightens the highlights instead. The factor of 5 brings them to full
            // from a flash of 0.2 on, whatever the material had before.
            m.Specular.r = Clamp01(m.Specular.r + 5.0f * flash);
            m.Specular.g = Clamp01(m.Specular.g + 5.0f * flash);
            m.Specular.b = Clamp01(m.Specular.b + 5.0f * flash);
        }
        // Slides the power towards 0.5, which widens the highlight: 20.5 with a flash of 0.25
        // becomes 15.5, and a full flash gives 0.5.
        m.Power = m.Power + (0.5f - m.Power) * flash;
    }
    return count;
}

void EndFlash(tagKIVMESH* mesh, const D3DMATERIAL9* saved, u32 count)
{
    // Light 0 goes off so that it does not reach what is drawn next.
    OXDX_GetDevice()->LightEnable(0, FALSE);
    for (u32 i = 0; i < count; ++i) {
        // BeginFlash works from the present values, so without this the tint would build up from
        // frame to frame.
        mesh->materials[i] = saved[i];
    }
}

void DrawShadows(const EnemyRecord* enemy)
{
    // An empty first entry means no shadows at all; later entries are then not looked at.
    if (enemy->shadows[0].frame == nullptr) {
        return;
    }
    SetCulling(D3DCULL_NONE);
    // Room for the centre, the rim points and the first rim point again.
    KIVLVERTEX fan[SHADOW_MAX_SEGMENTS + 2];
    for (s32 i = 0; i < ENEMY_SHADOWS; ++i) {
        const EnemyShadow& shadow = enemy->shadows[i];
        if (shadow.frame == nullptr || shadow.segments == 0) {
            continue;
        }
        const u32 segments = std::min(shadow.segments, SHADOW_MAX_SEGMENTS);
        D3DXVECTOR3 centre;
        KIV_Vec3Transform(&centre, shadow.frame, &shadow.offset);
        // The height of the frame is dropped and the disc laid just above the floor. Each entry
        // lies 0.001 higher than the one before, as entry 2 at floor + 0.052, so overlapping discs
        // do not share a plane and flicker.
        centre.y = StageState.shadowFloor + 0.05f + 0.001f * static_cast<f32>(i);
        fan[0] = {centre.x, centre.y, centre.z, StageState.shadowColor, 0.0f, 0.0f};
        for (u32 k = 0; k < segments; ++k) {
            const int index = KIV_SinIndex(360.0f * static_cast<f32>(k) / static_cast<f32>(segments));
            const f32 s = KIV_SinTable[index & (KIV_SIN_TABLE_SIZE - 1)];
            const f32 c = KIV_SinTable[(index + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
            // Sine goes to x and cosine to z, so four segments put the rim points at +z, +x, -z
            // and -x.
            fan[1 + k] = {centre.x + shadow.radius * s, centre.y, centre.z + shadow.radius * c,
                          StageState.shadowRimColor, 0.0f, 0.0f};
        }
        // Closes the disc: n triangles in a fan need n + 2 vertices, so 4 segments use 6.
        fan[1 + segments] = fan[1];
        KIV_RenderPolygon(0, fan, segments, nullptr, 16, D3DPT_TRIANGLEFAN);
    }
    SetCulling(D3DCULL_CCW);
}

// Half the distance between two points.
f32 HalfDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return KIV_Vec3Distance(&a, &b) * 0.5f;
}

void DrawBoneQuads(const EnemyRecord* enemy)
{
    const tagKIVMESH* mesh = enemy->object.meshes != nullptr ? enemy->object.meshes[0] : nullptr;
    if (mesh == nullptr || mesh->boneCount == 0) {
        return;
    }
    const D3DXMATRIX* bone = &mesh->worldBoneMtx[0];
    static const D3DXVECTOR3 corners[4] = {
        {0.8f, -1.0f, 1.7f}, {0.7f, -0.85f, 0.5f}, {12.7f, -7.2f, 8.0f}, {4.0f, -3.1f, -2.0f}};
    // The first two corners are opaque and the last two have alpha 0, so each quad fades out
    // towards its far edge.
    static const u32 colours[4] = {0xFFFFFFFF, 0xFF80FF80, 0x00FFFFFF, 0x0040FF40};
    const f32 frame = static_cast<f32>(FrameCounter);
    tagKIV2DOBJ* blurSource = (GameConfig.flags & CONFIG_FLAG_BLUR_OFF) != 0 ? nullptr : SceneWorkTexture;
    const D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    // A missing or zero size becomes 1, which keeps the divisions below valid.
    const f32 bufferWidth = static_cast<f32>(pp != nullptr && pp->BackBufferWidth != 0 ? pp->BackBufferWidth : 1);
    const f32 bufferHeight = static_cast<f32>(pp != nullptr && pp->BackBufferHeight != 0 ? pp->BackBufferHeight : 1);

    // Negating x for the second quad reverses its winding, so with culling on, one of the two
    // would vanish from a given side.
    SetCulling(D3DCULL_NONE);
    for (int mirror = 0; mirror < 2; ++mirror) {
        D3DXVECTOR3 p[4];
        for (int k = 0; k < 4; ++k) {
            D3DXVECTOR3 local = corners[k];
            if (mirror != 0) {
                local.x = -local.x;
            }
            KIV_Vec3Transform(&p[k], bone, &local);
        }
        const f32 hAB = HalfDistance(p[0], p[1]);
        const f32 hCD = HalfDistance(p[2], p[3]);
        // v spans each edge's real length around 0, so an edge 2 long runs from -1 to 1 and the
        // texture is not squeezed at the narrow end. The frame term makes it scroll.
        const f32 v1[4] = {-hAB + 0.003f * frame, hAB + 0.003f * frame, -hCD + 0.003f * frame, hCD + 0.003f * frame};
        KIVLVERTEX strip[4];
        for (int k = 0; k < 4; ++k) {
            // u runs from 0 at the near edge to 4 at the far one, less 0.02 per frame: at frame
            // 100 that is -2 and 2.
            strip[k] = {p[k].x, p[k].y, p[k].z, colours[k], k < 2 ? -0.02f * frame : 4.0f - 0.02f * frame, v1[k]};
        }
        KIV_RenderPolygon(0, strip, 2, PrgEffectTextures[8], 1, D3DPT_TRIANGLESTRIP);
        for (int k = 0; k < 4; ++k) {
            // The second layer slides faster in u, and in v by 0.003 - 0.005 = -0.002 per frame,
            // against the first layer, so the two never scroll as one.
            strip[k].u = k < 2 ? -0.03f * frame : 4.0f - 0.03f * frame;
            strip[k].v = v1[k] - 0.005f * frame;
        }
        KIV_RenderPolygon(0, strip, 2, PrgEffectTextures[8], 1, D3DPT_TRIANGLESTRIP);
        if (GameConfig.quality == 2) {
            for (int k = 0; k < 4; ++k) {
                POINT screen;
                KIV_WorldToViewport(0, &screen, &p[k]);
                strip[k].color = k < 2 ? 0xFFFFFFFF : 0x00FFFFFF;
                // The third layer takes its texture coordinates from where each corner lands on
                // the screen. The half pixel aims at the texel's centre: x = 319 in a width of 640
                // gives 319.5 / 640.
                strip[k].u = (static_cast<f32>(screen.x) + 0.5f) / bufferWidth;
                strip[k].v = (static_cast<f32>(screen.y) + 0.5f) / bufferHeight;
            }
            KIV_RenderPolygon(0, strip, 2, blurSource, 1, D3DPT_TRIANGLESTRIP);
        }
    }
    SetCulling(D3DCULL_CCW);
}

void Draw(EnemyRecord* enemy)
{
    tagKIVMESH* mesh = MeshOf(enemy);
    const bool skinned = (enemy->typeRecord->flags & ENEMYTYPE_SKINNED) != 0;
    D3DMATERIAL9 saved[FLASH_MATERIALS];
    u32 savedCount = 0;
    // Decided once before drawing, so the restore below runs exactly when the tint did.
    const bool flash = mesh != nullptr && enemy->hitFlash > 0.01f;
    if (flash) {
        savedCount = BeginFlash(enemy, mesh, saved);
    }
    if (mesh != nullptr) {
        if (skinned) {
            KIV_Render3DObject(&enemy->object);
        } else {
            KIV_RenderMesh(&enemy->mesh, 0, 1.0f);
        }
    }
    if ((enemy->typeRecord->flags & ENEMYTYPE_BONEQUADS) != 0 && skinned && mesh != nullptr) {
        DrawBoneQuads(enemy);
    }
    if (flash) {
        EndFlash(mesh, saved, savedCount);
    }
    // Comes after EndFlash, when light 0 is off again, and runs even if the model is not loaded.
    DrawShadows(enemy);
}

} // namespace

void Enemy_DrawAll()
{
    for (EnemyRecord& enemy : EnemyPool) {
        if (enemy.type != 0 && !Hidden(&enemy)) {
            // Set for each enemy because neighbours in the pool can need different cameras. The
            // last one chosen stays current after the loop.
            GameCamera_SetCurrent((enemy.flags & ENEMY_STGCAM) != 0 ? &StgCamera : &ChrCamera, 0);
            Draw(&enemy);
        }
    }
}
