/*
 * Loads a stage's meshes into numbered slots, moves its ground, backdrop, sun and sea, and draws
 * them. Stage_Initialize starts a stage from nothing, while Stage_LinkLoad swaps slots under a
 * running one so that the scroll carries on. Stage_Update advances positions and rebuilds the
 * matrices and the sun's screen point, which Stage_DrawBackground and Stage_DrawFlare then read,
 * so it has to run before them. They meet in the global StageState, whose drawFlags choose the
 * parts that are moved and drawn. The slots own their meshes; the scroll copies, backdrop and sun
 * pointers borrow them, so a slot is emptied through ReleaseSlot, which clears the borrowers
 * first.
 */
#include "Main/Main_Stage.h"

#include "Debug/OrbLogger.h"
#include "Effect/Effect3D.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_Screen.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "SaveData.h"
#include "SoundDS/OrbDSoundStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

// Zeroed by Stage_Initialize. Its scrollCopy, bgModel and sunMesh refer to meshes owned by
// StageMeshSlots, so nothing is released through them.
StageStateRecord StageState;
// The owners of the stage meshes. A slot is null when the stage does not use it or its file did
// not load, and a mesh may sit in one slot only, or Stage_Release would free it twice.
tagKIVMESH* StageMeshSlots[STAGE_MESH_SLOTS];
// A second name for the same array, with no storage of its own: a change through either name is
// seen through both.
tagKIVMESH* (&StageModels)[STAGE_MESH_SLOTS] = StageMeshSlots;
// Owns its mesh outside the slots, as SeaState owns its image: SetupSkyAndSea and Stage_Release
// free them, ReleaseSlot does not.
SkyStateRecord SkyState;
SeaStateRecord SeaState;
AmbientColour PlayerAmbientColour;
AmbientColour EnemyAmbientColour;

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kDegToRad = kPi / 180.0f;
// The sky sphere turns by 0.01 degrees a frame.
constexpr f32 kBackgroundTurn = 0.00017453292f;
// Half the span a cloud layer drifts over: its z is stepped between -2880 and 2880, and
// Stage_DrawSea sets the second copy of the layer one whole span, 5760, behind the first.
constexpr f32 kSkyLength = 2880.0f;
constexpr u32 kNoMusicKeep = 1;
constexpr s32 kLinkMusicFade = 180;
// The skies of stages 1 and 3 (the sample data's 01/ and 03/SPHERE.X) stop
// at the horizon, where their pictures have faded to one colour: while
// such a sky is drawn the screen is cleared to that colour, which shows
// under the rest of the sky in place of the dome (stage 1's sea is blended
// over it) and costs no shading.
struct SkyBelow {
    int stage;
    u32 colour;
};
// Stage 1's colour is the fog colour 179, 190, 217 of the first lighting presets, written as B3 BE
// D9.
constexpr SkyBelow kSkyBelow[] = {{1, 0xFFB3BED9u}, {3, 0xFFBBB0A5u}};
// The loaded skies of kSkyBelow and their colours.
struct CutSky {
    // Borrowed and only compared by address. ForgetMesh empties the entry when the mesh goes, so a
    // later mesh at the same address is not taken for this sky.
    const ID3DXMesh* mesh;
    u32 colour;
};
// One place for each row of kSkyBelow. A null mesh marks a free place.
CutSky CutSkies[2];

// What Stage_SetLighting hands to the device for one preset: linear fog with its colour, and the
// direction and colour of light 1.
struct LightingPreset {
    f32 fogStart, fogEnd;
    int fogR, fogG, fogB;
    // 0: the given direction; 1: minus the sun; 2: the sun.
    int directionFrom;
    // Read only when directionFrom is 0, and passed on at the length written here, which need not
    // be 1.
    D3DXVECTOR3 direction;
    f32 r, g, b;
};

// The row is the preset number, and Stage_Initialize passes the stage number as preset, so row 5
// lights stage 5. A row put in the middle would shift the lighting of the stages after it.
const LightingPreset kLighting[STAGE_LIGHTING_PRESETS] = {
    {25.0f, 70.0f, 179, 190, 217, 1, {}, 1.0f, 1.0f, 1.0f},
    {25.0f, 70.0f, 179, 190, 217, 1, {}, 1.0f, 1.0f, 1.0f},
    {30.0f, 120.0f, 179, 190, 217, 1, {}, 1.0f, 1.0f, 1.0f},
    {-10.0f, 800.0f, 179, 190, 217, 1, {}, 1.0f, 1.0f, 1.0f},
    {30.0f, 360.0f, 0, 0, 0, 0, {1.0f, 0.5f, 1.0f}, 1.0f, 1.0f, 1.0f},
    {60.0f, 420.0f, 96, 255, 144, 2, {}, 0.5f, 1.0f, 0.5f},
    {25.0f, 70.0f, 179, 190, 217, 0, {5.0f, -15.0f, -15.0f}, 1.0f, 0.7f, 0.3f},
    {25.0f, 70.0f, 179, 190, 217, 0, {15.0f, 15.0f, 30.0f}, 1.0f, 1.0f, 1.0f},
};

// One flare sprite: its place on the line from the sun through the mirror
// point, size, source rectangle and colour.
struct FlareSprite {
    // 0 is the sun, 0.5 the screen's centre and 1 the mirror point.
    f32 t;
    f32 size;
    s32 srcX, srcY;
    // The top byte must stay zero: Stage_DrawFlare puts the flare's strength there with a plain
    // OR.
    u32 rgb;
};

// The sprites are drawn in this order. The last and largest takes its picture from another corner,
// 128, 128, of the flare image.
const FlareSprite kFlare[6] = {
    {0.2f, 32.0f, 0, 0, 0xC0C0C0},  {0.62f, 64.0f, 0, 0, 0xFFC000}, {0.65f, 64.0f, 0, 0, 0x8000FF},
    {0.9f, 32.0f, 0, 0, 0x00C000},  {0.95f, 80.0f, 0, 0, 0x0040FF}, {1.0f, 384.0f, 128, 128, 0x808080},
};

// Where the sparkles are spawned; the effect records may keep the address.
D3DXVECTOR3 SparklePoint[2];

IDirect3DDevice9* Device()
{
    return OXDX_GetDevice();
}

// Reads a table instead of computing the sine. The sea code passes angles beyond 360 degrees, such
// as 45 times a row number, and relies on KIV_SinIndex to fold them.
f32 SinDeg(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees)];
}

// Taking the array by reference keeps sizeof at 32; with a pointer it would be the pointer's size.
// A two-digit stage needs 20 characters and the terminator.
void StageFolder(char (&out)[32], int stage)
{
    std::snprintf(out, sizeof(out), "DATA/IMAGE/STAGE/%02d\\", stage);
}

// Notes `mesh`, stage `stage`'s sky, when it is one of kSkyBelow.
void NoteSky(const tagKIVMESH* mesh, int stage)
{
    // Stage_LinkLoad passes the result of KIV_LoadMesh unchecked, so a sky that failed to load
    // ends here. A null inner mesh must not be stored either, since null marks a free place.
    if (!mesh || !mesh->mesh) {
        return;
    }
    for (const SkyBelow& sky : kSkyBelow) {
        if (sky.stage != stage) {
            continue;
        }
        // Takes the first free place. With both places taken the sky is not noted, and
        // Stage_ClearColour falls back to the stage's own clear colour.
        for (CutSky& cut : CutSkies) {
            if (!cut.mesh) {
                cut = CutSky{mesh->mesh, sky.colour};
                return;
            }
        }
    }
}

// A missing file is not fatal: the null goes into the slot, and the drawing and release code tests
// for it.
tagKIVMESH* LoadStageMesh(int stage, const char* file)
{
    char folder[32];
    StageFolder(folder, stage);
    tagKIVMESH* mesh = KIV_LoadMesh(folder, file);
    if (!mesh) {
        Orb::Logger::Warning("Stage: %s%s not loaded, the stage goes on without it", folder, file);
    } else if (std::strcmp(file, "SPHERE.X") == 0) {
        // The name is compared exactly, so SPHERE2.X is not noted. A sky loaded by KIV_LoadMesh
        // directly has to be noted by its caller.
        NoteSky(mesh, stage);
    }
    return mesh;
}

// What the sky can be skipped by: the extent of a scroll mesh in its own
// space, known to hold a height field over that rectangle whose faces all
// face up (so that, seen from above, a ray crossing the slab between the
// mesh's lowest and highest points inside the rectangle meets a drawn
// face); and the sky mesh's longest edge, which bounds how much nearer than
// its nearest vertex the sky can come. Measured once per mesh.
struct ScrollShape {
    // The mesh these measurements belong to. It is set even when measuring fails, so a mesh that
    // is no height field is not examined again every frame.
    const ID3DXMesh* mesh = nullptr;
    bool heightField = false;
    D3DXVECTOR3 min{};
    D3DXVECTOR3 max{};
};
// The vertices are kept in the mesh's own space because the nearest one depends on the camera and
// is looked for anew each time. An empty list means the mesh could not be read.
struct SkyShape {
    const ID3DXMesh* mesh = nullptr;
    f32 longestEdge = 0.0f;
    std::vector<D3DXVECTOR3> vertices;
};
// Each cache holds one mesh; asking for another one replaces it.
ScrollShape ScrollShapeCache;
SkyShape SkyShapeCache;

// A scroll copy shares the buffers of its mesh: once that mesh is gone the
// copy must not be drawn, so it is cleared with it.
void ForgetMesh(tagKIVMESH* mesh)
{
    StageStateRecord& s = StageState;
    // A copy is a whole struct with its own address, so it is recognised by the Direct3D mesh
    // inside it. The null test keeps empty copies from matching.
    for (tagKIVMESH& copy : s.scrollCopy) {
        if (copy.mesh && copy.mesh == mesh->mesh) {
            std::memset(&copy, 0, sizeof(copy));
        }
    }
    // Unlike the copies, bgModel and sunMesh point at the slot's struct itself, so here the
    // struct's address is compared.
    if (s.bgModel == mesh) {
        s.bgModel = nullptr;
    }
    // A mesh made later at the same address must be measured anew.
    if (ScrollShapeCache.mesh == mesh->mesh) {
        ScrollShapeCache = ScrollShape{};
    }
    if (SkyShapeCache.mesh == mesh->mesh) {
        SkyShapeCache = SkyShape{};
    }
    for (CutSky& cut : CutSkies) {
        if (cut.mesh == mesh->mesh) {
            cut = CutSky{};
        }
    }
    if (s.sunMesh == mesh) {
        s.sunMesh = nullptr;
    }
}

// An empty slot is left alone, so a caller may release slots without knowing which of them are
// filled.
void ReleaseSlot(int slot)
{
    tagKIVMESH* mesh = StageMeshSlots[slot];
    if (!mesh) {
        return;
    }
    // This has to come before the release: it reads the inner mesh pointer to find the borrowers,
    // and that is gone afterwards.
    ForgetMesh(mesh);
    KIV_ReleaseMesh(mesh);
    StageMeshSlots[slot] = nullptr;
}

// Each copy gets its own position and angle but shares the slot's Direct3D mesh, so the slot must
// already be loaded. An empty slot gives zeroed copies, whose null mesh and opaque flag keep them
// out of the sky shortcut in Stage_DrawBackground.
void CopyScrollMeshes(int slot)
{
    for (tagKIVMESH& copy : StageState.scrollCopy) {
        if (StageMeshSlots[slot]) {
            copy = *StageMeshSlots[slot];
        } else {
            std::memset(&copy, 0, sizeof(copy));
        }
    }
}

void SetupSkyAndSea()
{
    // Stage_LinkLoad may come here with a sky and sea already loaded; they are released before the
    // memset below loses their pointers. On a fresh start Stage_Initialize has zeroed both, so
    // nothing is released.
    if (SkyState.mesh) {
        KIV_ReleaseMesh(SkyState.mesh);
    }
    if (SeaState.image) {
        KIV_Release2DObject(SeaState.image);
    }
    std::memset(&SkyState, 0, sizeof(SkyState));
    std::memset(&SeaState, 0, sizeof(SeaState));
    SkyState.mesh = LoadStageMesh(6, "SKY.X");
    KIV_SetMeshScale(SkyState.mesh, 8.0f, 8.0f, 8.0f);
    SkyState.length = kSkyLength;
    // The heights 150 and 140 stay as set, while Stage_UpdateSea writes x anew and lets z drift.
    // The second layer starts half a length, 1440, behind the first.
    SkyState.posA = D3DXVECTOR3(0.0f, 150.0f, 0.0f);
    SkyState.posB = D3DXVECTOR3(0.0f, 140.0f, -1440.0f);
    SeaState.image = KIV_Load2DObject("DATA/IMAGE/STAGE/06/TEXTURE/SEA", 0);
    if (!SeaState.image) {
        Orb::Logger::Warning("Stage: the sea image is missing, the sea is drawn untextured");
    }
}

// The sun's screen point and the flare's strength: full at the screen's
// centre, gone 320 pixels from it.
void UpdateSunScreen()
{
    // Works from sunPos as it stands, so it must be called again after sunPos changes.
    StageStateRecord& s = StageState;
    POINT screen{};
    KIV_WorldToScreen(1, &screen, &s.sunPos);
    s.sunScreen[0] = screen.x;
    s.sunScreen[1] = screen.y;
    // 320, 240 is the centre of the 640 by 480 screen the 2D code draws in.
    const f32 dx = static_cast<f32>(screen.x - 320);
    const f32 dy = static_cast<f32>(screen.y - 240);
    const f32 d = std::sqrt(dx * dx + dy * dy) / 320.0f;
    // The fade is quadratic. A sun 160 pixels from the centre gives d = 0.5 and v = 63.75, which
    // is cut to 63 and leaves a strength of 192.
    f32 v = d * d * 255.0f;
    // Beyond 320 pixels v would pass 255 and the strength would turn negative.
    if (v > 255.0f) {
        v = 255.0f;
    }
    s.flareAlpha = static_cast<s16>(255 - static_cast<int>(v));
}

// Moves a struct copy, so the scroll's stored position is untouched. The matrix has to be rebuilt
// because only pos was changed.
void DrawMeshAt(const tagKIVMESH& source, f32 dx, f32 dz, s32 mode)
{
    tagKIVMESH copy = source;
    copy.pos.x += dx;
    copy.pos.z += dz;
    KIV_UpdateMeshMtx(&copy);
    KIV_RenderMesh(&copy, mode, -1.0f);
}

void DrawScroll()
{
    StageStateRecord& s = StageState;
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // scrollColor is stored as red, green, blue and then the fourth value, but KIV_SetAmbient
    // takes that fourth value first.
    KIV_SetAmbient(s.scrollColor[3], s.scrollColor[0], s.scrollColor[1], s.scrollColor[2]);
    const s32 mode = s.scrollDrawMode;
    // Without tiling the two copies are the ground, placed one scrollSize apart by
    // Stage_PlaceScrollCopy. With tiling the second copy is not drawn, and shifted draws of the
    // first take its place.
    if (!(s.scrollFlags & (STAGE_TILE_X | STAGE_TILE_Z))) {
        KIV_RenderMesh(&s.scrollCopy[0], mode, -1.0f);
        KIV_RenderMesh(&s.scrollCopy[1], mode, -1.0f);
        return;
    }
    const tagKIVMESH& a = s.scrollCopy[0];
    KIV_RenderMesh(&s.scrollCopy[0], mode, -1.0f);
    // The extra tiles go to the side the scroll position lies on.
    const f32 dx = s.scrollPos.x > 0.0f ? -s.scrollSize.x : s.scrollSize.x;
    // With a size of 240 and a position of 100 the extra tile lies at -140; with a position of
    // -100 it lies at 140. ScrollHidesSky repeats this choice and must be changed along with it.
    const f32 dz = s.scrollPos.z > 0.0f ? -s.scrollSize.z : s.scrollSize.z;
    if (s.scrollFlags & STAGE_TILE_X) {
        DrawMeshAt(a, dx, 0.0f, mode);
    }
    if (s.scrollFlags & STAGE_TILE_Z) {
        DrawMeshAt(a, 0.0f, dz, mode);
    }
    // The two strips leave the diagonal corner open, which this fourth tile fills.
    if ((s.scrollFlags & STAGE_TILE_X) && (s.scrollFlags & STAGE_TILE_Z)) {
        DrawMeshAt(a, dx, dz, mode);
    }
}

// Positions and triangles of an X-file mesh (positions first in the vertex,
// 16-bit indices); false when they cannot be read.
bool ReadTriangles(ID3DXMesh* mesh, std::vector<D3DXVECTOR3>* positions, std::vector<u16>* indices)
{
    const DWORD count = mesh->GetNumVertices();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    // Only a plain three-float position can be copied as a D3DXVECTOR3; transformed or blended
    // vertices are refused. A count above 65535 is refused as well.
    if ((mesh->GetFVF() & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || count == 0 || count > 0xFFFF) {
        return false;
    }
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
        return false;
    }
    positions->resize(count);
    for (DWORD i = 0; i < count; ++i) {
        // Vertices are stride bytes apart, since normals and texture coordinates may follow the
        // position, so they are copied one at a time.
        std::memcpy(&(*positions)[i], static_cast<const u8*>(data) + static_cast<size_t>(i) * stride,
                    sizeof(D3DXVECTOR3));
    }
    mesh->UnlockVertexBuffer();
    // On a failure from here on positions are already filled, so a caller must go by the result
    // and not by whether the list is empty.
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) {
        return false;
    }
    indices->assign(static_cast<const u16*>(data), static_cast<const u16*>(data) + 3 * mesh->GetNumFaces());
    mesh->UnlockIndexBuffer();
    // Checked once here so that the measuring code can use the indices without testing them.
    for (u16 index : *indices) {
        if (index >= count) {
            return false;
        }
    }
    return true;
}

// Whether the faces `faces` (triangles of `index`) form a height field over
// the rectangle their corners span in x-z, which goes to `min` and `max`.
bool HeightField(const std::vector<D3DXVECTOR3>& p, const std::vector<u16>& index, const std::vector<u32>& faces,
                 D3DXVECTOR3* min, D3DXVECTOR3* max)
{
    // The first face seeds the bounds below, so there has to be one.
    if (faces.empty()) {
        return false;
    }
    *min = *max = p[index[3 * faces[0]]];
    for (u32 f : faces) {
        for (int e = 0; e < 3; ++e) {
            const D3DXVECTOR3& v = p[index[3 * f + e]];
            *min = D3DXVECTOR3(std::min(min->x, v.x), std::min(min->y, v.y), std::min(min->z, v.z));
            *max = D3DXVECTOR3(std::max(max->x, v.x), std::max(max->y, v.y), std::max(max->z, v.z));
        }
    }
    // Seen from above, Direct3D's front faces run clockwise: a negative
    // area in x-z. Faces that all do so, meet their neighbours edge to edge
    // (each inner edge once each way; the others on the rectangle's rim)
    // and add up to the rectangle cover it exactly once.
    std::map<std::tuple<f32, f32, f32>, u32> same;
    // Vertices split for their normals or texture coordinates lie at the same point but have
    // different numbers. Each gets the number of the first vertex at its point: if vertices 2 and
    // 7 coincide, both become 2. Without this, neighbouring faces would seem not to touch. The
    // match is exact, with no tolerance.
    std::vector<u32> corner(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        corner[i] = same.emplace(std::make_tuple(p[i].x, p[i].y, p[i].z), static_cast<u32>(i)).first->second;
    }
    // Edges are counted with their direction. Two neighbours wound the same way run along their
    // common edge in opposite directions, one as (2, 5) and the other as (5, 2).
    std::map<std::pair<u32, u32>, int> edges;
    for (u32 f : faces) {
        for (int e = 0; e < 3; ++e) {
            ++edges[{corner[index[3 * f + e]], corner[index[3 * f + (e + 1) % 3]]}];
        }
    }
    // Exact comparison is right here, because the bounds were taken from these same coordinates.
    auto onRim = [&](u32 a, u32 b) {
        return (p[a].x == min->x && p[b].x == min->x) || (p[a].x == max->x && p[b].x == max->x) ||
               (p[a].z == min->z && p[b].z == min->z) || (p[a].z == max->z && p[b].z == max->z);
    };
    for (const auto& [edge, uses] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        const bool inner = back != edges.end();
        // An edge used twice in one direction means overlapping or flipped faces, and an edge
        // without its reverse that is not on the rim borders a hole.
        if (uses != 1 || (inner && back->second != 1) || (!inner && !onRim(edge.first, edge.second))) {
            return false;
        }
    }
    double area = 0.0;
    for (u32 f : faces) {
        const D3DXVECTOR3& a = p[index[3 * f]];
        const D3DXVECTOR3& b = p[index[3 * f + 1]];
        const D3DXVECTOR3& c = p[index[3 * f + 2]];
        // Twice the signed area in x-z. Corners (0, 0), (0, 1), (1, 0) give 0 * 0 - 1 * 1 = -1, a
        // face looking up with area 0.5. Upright and empty faces give 0 and are refused below.
        const double cross = static_cast<double>(b.x - a.x) * (c.z - a.z) - static_cast<double>(b.z - a.z) * (c.x - a.x);
        if (cross >= 0.0) {
            return false;
        }
        area -= cross / 2.0;
    }
    // The tolerance grows with the rectangle to absorb rounding over many faces: 240 by 240 may be
    // off by 0.576. A rectangle without width or depth is refused.
    const double rectangle = static_cast<double>(max->x - min->x) * (max->z - min->z);
    return rectangle > 0.0 && std::fabs(area - rectangle) <= rectangle * 1e-5;
}

// The scroll is measured by all its faces, or else by the faces of one of
// its materials (a ground under buildings, a sea round rocks): where those
// form a height field, the rest of the mesh only hides more. The slab then
// reaches from the lowest to the highest point of the whole mesh, which a
// ray crossing it inside the rectangle crosses the height field within.
const ScrollShape& MeasureScroll(const tagKIVMESH& scroll)
{
    ScrollShape& shape = ScrollShapeCache;
    if (shape.mesh == scroll.mesh) {
        return shape;
    }
    shape = ScrollShape{};
    // Recorded before the first early return, so that a failed measurement is remembered too.
    shape.mesh = scroll.mesh;
    std::vector<D3DXVECTOR3> p;
    std::vector<u16> index;
    bool enabled = true;
    // The measurement counts triangles whether or not their material is enabled, so one material
    // that is not enabled rules the whole mesh out.
    for (u32 i = 0; i < scroll.materialCount; ++i) {
        enabled = enabled && scroll.enable[i];
    }
    if (!enabled || !ReadTriangles(scroll.mesh, &p, &index)) {
        return shape;
    }
    const u32 faceCount = static_cast<u32>(index.size() / 3);
    std::vector<u32> all(faceCount);
    std::iota(all.begin(), all.end(), 0u);
    D3DXVECTOR3 low;
    D3DXVECTOR3 high;
    // Taking the whole mesh first gives the tightest slab, as low and high then come from the
    // faces that do the covering.
    if (HeightField(p, index, all, &low, &high)) {
        shape.min = low;
        shape.max = high;
        shape.heightField = true;
        return shape;
    }
    std::map<DWORD, std::vector<u32>> byMaterial;
    DWORD* attributes = nullptr;
    if (FAILED(scroll.mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes)) || !attributes) {
        return shape;
    }
    // The attribute buffer holds one material number per face, in the same order as the index
    // buffer.
    for (u32 f = 0; f < faceCount; ++f) {
        byMaterial[attributes[f]].push_back(f);
    }
    scroll.mesh->UnlockAttributeBuffer();
    for (const auto& [material, faces] : byMaterial) {
        // A group holding all the faces is the case that has just failed. Of several groups that
        // would do, the one with the lowest material number is taken.
        if (faces.size() < all.size() && HeightField(p, index, faces, &low, &high)) {
            f32 bottom = low.y;
            f32 top = high.y;
            // Only the height is widened to the whole mesh; x and z stay those of the covering
            // faces. Ground between -5 and 0 with towers up to 40 gives a slab from -5 to 40 over
            // the ground's rectangle.
            for (const D3DXVECTOR3& v : p) {
                bottom = std::min(bottom, v.y);
                top = std::max(top, v.y);
            }
            shape.min = D3DXVECTOR3(low.x, bottom, low.z);
            shape.max = D3DXVECTOR3(high.x, top, high.z);
            shape.heightField = true;
            return shape;
        }
    }
    return shape;
}

f32 Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Measured in the mesh's own space, without its scale: ScrollHidesSky multiplies the longest edge
// by the scale itself.
const SkyShape& MeasureSky(const tagKIVMESH& sky)
{
    SkyShape& shape = SkyShapeCache;
    if (shape.mesh == sky.mesh) {
        return shape;
    }
    shape = SkyShape{};
    shape.mesh = sky.mesh;
    std::vector<u16> index;
    if (!ReadTriangles(sky.mesh, &shape.vertices, &index)) {
        // The positions may have been read before the indices failed. An empty list is what
        // ScrollHidesSky takes as unmeasured.
        shape.vertices.clear();
        return shape;
    }
    for (size_t i = 0; i + 2 < index.size(); i += 3) {
        for (int e = 0; e < 3; ++e) {
            shape.longestEdge = std::max(shape.longestEdge, Distance(shape.vertices[index[i + e]],
                                                                     shape.vertices[index[i + (e + 1) % 3]]));
        }
    }
    return shape;
}

// True when the scroll, drawn as DrawScroll draws it, fills every pixel of
// the viewport nearer than any part of the sky: then the sky, drawn
// before it, would not show anywhere. Only unturned scrolls (their tiles
// then join into one box) are looked at. Every screen point's ray is a
// blend of the corners' (the near and far planes map affinely, and the
// crossings of a plane projectively), so the corners decide for all.
bool ScrollHidesSky(IDirect3DDevice9* device)
{
    // The caller has checked that bgModel is there and that both models are opaque. Wherever the
    // answer is in doubt it is false, which costs only the drawing of the sky.
    const StageStateRecord& s = StageState;
    const tagKIVMESH& scroll = s.scrollCopy[0];
    // A negative scale would turn the faces over and swap low and high, and a zero scale could not
    // be divided by below.
    if (!scroll.mesh || scroll.angle != D3DXVECTOR3(0.0f, 0.0f, 0.0f) || scroll.scale.x <= 0.0f ||
        scroll.scale.y <= 0.0f || scroll.scale.z <= 0.0f) {
        return false;
    }
    const ScrollShape& shape = MeasureScroll(scroll);
    const SkyShape& sky = MeasureSky(*s.bgModel);
    if (!shape.heightField || sky.vertices.empty()) {
        return false;
    }
    // The pieces DrawScroll draws, as offsets from the first in its space.
    const D3DXVECTOR3 extent = shape.max - shape.min;
    D3DXVECTOR3 low = shape.min;
    D3DXVECTOR3 high = shape.max;
    // Offsets come in world units and are divided by the scale, since the box is kept in the
    // mesh's space: 240 at a scale of 8 becomes 30. A piece further off than the mesh is wide
    // would leave a gap, and the joined box would claim ground that is not there.
    auto join = [&](f32 dx, f32 dz) {
        const f32 x = dx / scroll.scale.x;
        const f32 z = dz / scroll.scale.z;
        // One piece beside the first along one axis, touching it.
        if ((x != 0.0f && z != 0.0f) || std::fabs(x) > extent.x || std::fabs(z) > extent.z) {
            return false;
        }
        low = D3DXVECTOR3(std::min(low.x, shape.min.x + x), low.y, std::min(low.z, shape.min.z + z));
        high = D3DXVECTOR3(std::max(high.x, shape.max.x + x), high.y, std::max(high.z, shape.max.z + z));
        return true;
    };
    const bool tileX = (s.scrollFlags & STAGE_TILE_X) != 0;
    const bool tileZ = (s.scrollFlags & STAGE_TILE_Z) != 0;
    // Two tile directions mean three extra pieces, and join handles one.
    if (tileX && tileZ) {
        return false;
    }
    if (tileX || tileZ) {
        const f32 dx = s.scrollPos.x > 0.0f ? -s.scrollSize.x : s.scrollSize.x;
        const f32 dz = s.scrollPos.z > 0.0f ? -s.scrollSize.z : s.scrollSize.z;
        if (!join(tileX ? dx : 0.0f, tileX ? 0.0f : dz)) {
            return false;
        }
    } else {
        const tagKIVMESH& second = s.scrollCopy[1];
        // The untiled copies can be joined only when they are the same piece of ground at the same
        // height and size.
        if (second.mesh != scroll.mesh || second.angle != scroll.angle || second.scale != scroll.scale ||
            second.pos.y != scroll.pos.y || !join(second.pos.x - scroll.pos.x, second.pos.z - scroll.pos.z)) {
            return false;
        }
    }
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DVIEWPORT9 viewport;
    if (FAILED(device->GetTransform(D3DTS_VIEW, &view)) || FAILED(device->GetTransform(D3DTS_PROJECTION, &projection)) ||
        FAILED(device->GetViewport(&viewport)) || viewport.MinZ != 0.0f || viewport.MaxZ != 1.0f) {
        return false;
    }
    D3DXMATRIX viewProjection;
    D3DXMATRIX toWorld;
    // Direct3D multiplies row vectors from the left, so the view comes first.
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    // The inverse is null when the matrix cannot be inverted, and toWorld must not be used then.
    if (!D3DXMatrixInverse(&toWorld, nullptr, &viewProjection)) {
        return false;
    }
    D3DXMATRIX viewToWorld;
    if (!D3DXMatrixInverse(&viewToWorld, nullptr, &view)) {
        return false;
    }
    // The last row of the inverted view matrix is the camera's position in the world.
    const D3DXVECTOR3 eye(viewToWorld._41, viewToWorld._42, viewToWorld._43);
    // The sky comes no nearer than its nearest vertex less its longest
    // edge (every point of a face lies within an edge of a corner).
    const tagKIVMESH& skyMesh = *s.bgModel;
    f32 skyNearest = 1e30f;
    for (const D3DXVECTOR3& v : sky.vertices) {
        D3DXVECTOR3 world;
        D3DXVec3TransformCoord(&world, &v, &skyMesh.world);
        skyNearest = std::min(skyNearest, Distance(world, eye));
    }
    // The measured edge is unscaled, and along no axis can it grow by more than the largest scale.
    // With the nearest vertex at 500, an edge of 80 and a scale of 1, nothing of the sky is nearer
    // than 420.
    const f32 largestScale = std::max(std::fabs(skyMesh.scale.x), std::max(std::fabs(skyMesh.scale.y), std::fabs(skyMesh.scale.z)));
    skyNearest -= sky.longestEdge * largestScale;
    const D3DXVECTOR3 scale = scroll.scale;
    // Undoes position and scale only, which is enough because turned scrolls were refused above.
    auto local = [&](const D3DXVECTOR3& world) {
        const D3DXVECTOR3 d = world - scroll.pos;
        return D3DXVECTOR3(d.x / scale.x, d.y / scale.y, d.z / scale.z);
    };
    for (const f32 cx : {-1.0f, 1.0f}) {
        for (const f32 cy : {-1.0f, 1.0f}) {
            D3DXVECTOR3 nearWorld;
            D3DXVECTOR3 farWorld;
            // Clip depth runs from 0 at the near plane to 1 at the far plane in Direct3D.
            const D3DXVECTOR3 nearClip(cx, cy, 0.0f);
            const D3DXVECTOR3 farClip(cx, cy, 1.0f);
            D3DXVec3TransformCoord(&nearWorld, &nearClip, &toWorld);
            D3DXVec3TransformCoord(&farWorld, &farClip, &toWorld);
            const D3DXVECTOR3 n = local(nearWorld);
            const D3DXVECTOR3 f = local(farWorld);
            // The ray must start above the slab and end below it, so a view that shows the horizon
            // fails at its upper corners. This also keeps the divisor below from being zero, and
            // the negated form refuses values that are not numbers.
            if (!(n.y > high.y && f.y < low.y)) {
                return false;
            }
            // Where the ray enters the slab and where it leaves it: inside
            // the box, and nearer than the sky.
            for (const f32 y : {high.y, low.y}) {
                // The share of the way from near to far at which the height is reached: from 30
                // down to -70, height 0 is met at t = 0.3.
                const f32 t = (y - n.y) / (f.y - n.y);
                const D3DXVECTOR3 at = n + (f - n) * t;
                if (!(at.x > low.x && at.x < high.x && at.z > low.z && at.z < high.z)) {
                    return false;
                }
                // The lower crossing is the farther of the two, so it alone needs comparing. The
                // same t serves in world space, because moving and scaling keep the proportions
                // along a line.
                if (y == low.y && !(Distance(nearWorld + (farWorld - nearWorld) * t, eye) < skyNearest)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Whether the scroll's meshes draw without transparency in its mode.
bool ScrollDrawsOpaque()
{
    const StageStateRecord& s = StageState;
    return s.scrollDrawMode == 0 && s.scrollCopy[0].opaque && s.scrollCopy[1].opaque;
}

// The backdrop model, unfogged in its own colour.
void DrawBackdrop()
{
    StageStateRecord& s = StageState;
    IDirect3DDevice9* device = Device();
    KIV_SetAmbient(s.bgColor[3], s.bgColor[0], s.bgColor[1], s.bgColor[2]);
    // Fog would turn the backdrop into plain fog colour wherever it lies beyond the fog's end. It
    // is left on afterwards for what follows.
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    KIV_RenderMesh(s.bgModel, 0, -1.0f);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
}

// Gives the vertex at row q and column c its place, colour and texture position for one of two
// layers. The layers share the surface but differ in texture scale and phases, so their patterns
// slide across each other.
void SeaVertex(KIVLVERTEX* v, int q, int c, int layer)
{
    const SeaStateRecord& sea = SeaState;
    const D3DXVECTOR3& p = sea.pos[q][c];
    const f32 fq = static_cast<f32>(q);
    const f32 fc = static_cast<f32>(c);
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    v->color = sea.color[q][c];
    if (layer == 0) {
        v->u = 26.0f / 31.0f * fc + 0.2f * SinDeg(45.0f * fq) + 0.2f * SinDeg(sea.phase[0]);
        // phase[2] counts whole texture repeats and is wrapped by 1, so the wrap does not show as
        // a jump as long as the texture repeats.
        v->v = 0.8125f * fq + sea.phase[2] + 0.375f * SinDeg(45.0f * fc);
    } else {
        v->u = 30.0f / 31.0f * fc + 8.0f + 0.2f * SinDeg(45.0f * fq) + 0.2f * SinDeg(sea.phase[1]);
        v->v = 0.9375f * fq + sea.phase[3] + 0.375f * SinDeg(45.0f * fc);
    }
}

void DrawSunGlitter()
{
    const StageStateRecord& s = StageState;
    const D3DXVECTOR3 e = StgCamera.eye;
    // Three times as far from the eye as the sun, along the same line.
    const D3DXVECTOR3 p = e + (s.sunPos - e) * 3.0f;
    const f32 theta = KIV_PointAngle(&e, &p, 1) + kPi / 2.0f;
    // A level sideways vector 250 long, giving the band its half width.
    const D3DXVECTOR3 w(250.0f * std::sin(theta), 0.0f, 250.0f * std::cos(theta));
    KIVLVERTEX left[32];
    KIVLVERTEX right[32];
    for (int i = 0; i < 16; ++i) {
        // Runs from the far point towards the eye and reaches it at 12.8, so the last steps lie
        // behind the camera: i = 15 gives 1.17.
        D3DXVECTOR3 q = p + (e - p) * (static_cast<f32>(i) / 12.8f);
        // The mean height of the waves, which Stage_UpdateSea moves between -110 and -90.
        q.y = -100.0f;
        // Strongest at the far end and weaker towards the viewer, from 255 down to 135 at i = 15.
        // The outer edges are fully clear, so the band fades out sideways.
        const u32 white = KIV_MakeARGB(255, 255, 255, 255 - 8 * i);
        const u32 clear = KIV_MakeARGB(255, 255, 255, 0);
        left[2 * i] = {q.x, q.y, q.z, white, 0.0f, 0.0f};
        left[2 * i + 1] = {q.x - w.x, q.y - w.y, q.z - w.z, clear, 0.0f, 0.0f};
        right[2 * i] = left[2 * i];
        right[2 * i + 1] = {q.x + w.x, q.y + w.y, q.z + w.z, clear, 0.0f, 0.0f};
    }
    // The band is flat at the waves' mean height, so with the depth test on the crests would cut
    // through it.
    Device()->SetRenderState(D3DRS_ZENABLE, FALSE);
    // 32 vertices in a strip make 30 triangles. The two strips are mirror images and wind opposite
    // ways, so both show only with culling off, as Stage_DrawSea sets it.
    KIV_RenderPolygon(0, left, 30, nullptr, 1, D3DPT_TRIANGLESTRIP);
    KIV_RenderPolygon(0, right, 30, nullptr, 1, D3DPT_TRIANGLESTRIP);
    Device()->SetRenderState(D3DRS_ZENABLE, TRUE);
}

} // namespace

// A preset outside the table still resets the backdrop colour, the scroll's draw mode and both
// unit colours; the scroll's colour, the fog and the light stay as they were.
void Stage_SetLighting(StageStateRecord* state, s32 n)
{
    const bool preset = n >= 0 && n < STAGE_LIGHTING_PRESETS;
    for (f32& c : state->bgColor) {
        c = 1.0f;
    }
    if (preset) {
        // Presets 2 to 4 get full ambient when quality is not 2, because Stage_DrawBackground then
        // draws the scroll with light 1 off. Preset 3 thus gives 0.3 at quality 2 and 1.0
        // otherwise, while preset 0 gives 0.1 at either.
        f32 level = 0.3f;
        if (n == 0) {
            level = 0.1f;
        } else if (GameConfig.quality != 2 && n >= 2 && n <= 4) {
            level = 1.0f;
        }
        state->scrollColor[0] = state->scrollColor[1] = state->scrollColor[2] = level;
        state->scrollColor[3] = 0.5f;
    } else {
        // A script may name any preset; the device keeps what it has.
        Orb::Logger::Warning("Stage_SetLighting: no preset %d", n);
    }
    state->scrollDrawMode = 0;
    if (preset) {
        const LightingPreset& p = kLighting[n];
        KIV_SetAmbient(0.5f, 0.3f, 0.3f, 0.3f);
        KIV_SetFog(D3DFOG_LINEAR, p.fogStart, p.fogEnd, KIV_MakeARGB(p.fogR, p.fogG, p.fogB, 255));
        D3DXVECTOR3 direction = p.direction;
        if (p.directionFrom == 1) {
            // The sun's place is read once, so sunPos must be set before the call, and moving it
            // later does not turn the light.
            direction = -state->sunPos;
        } else if (p.directionFrom == 2) {
            direction = state->sunPos;
        }
        KIV_SetDirLight(1, &direction, p.r, p.g, p.b, 0.15f, 0.25f);
    }
    // A unit colour chosen by Stage_SetPlayerLight or Stage_SetEnemyLight is lost here, so those
    // calls belong after this one.
    PlayerAmbientColour = {0.6f, 0.6f, 0.6f};
    EnemyAmbientColour = {0.3f, 0.3f, 0.3f};
}

// Only stores the colour; the device gets it at the next Stage_ApplyPlayerLight.
void Stage_SetPlayerLight(f32 r, f32 g, f32 b)
{
    PlayerAmbientColour = {r, g, b};
}

void Stage_SetEnemyLight(f32 r, f32 g, f32 b)
{
    EnemyAmbientColour = {r, g, b};
}

void Stage_ApplyPlayerLight()
{
    KIV_SetAmbient(0.0f, PlayerAmbientColour.r, PlayerAmbientColour.g, PlayerAmbientColour.b);
}

// Stage_DrawBackground ends with this, so what is drawn next starts out in the enemy colour.
void Stage_ApplyEnemyLight()
{
    KIV_SetAmbient(0.0f, EnemyAmbientColour.r, EnemyAmbientColour.g, EnemyAmbientColour.b);
}

// Clears the pointers without releasing what they held, so an earlier stage must have gone through
// Stage_Release first.
void Stage_Initialize()
{
    Orb::Logger::Log("Stage_Initialize stage %d", StageNo);
    std::memset(&SkyState, 0, sizeof(SkyState));
    std::memset(&SeaState, 0, sizeof(SeaState));
    std::memset(&StageState, 0, sizeof(StageState));
    std::memset(StageMeshSlots, 0, sizeof(StageMeshSlots));
    for (CutSky& cut : CutSkies) {
        cut = CutSky{};
    }
    StageStateRecord& s = StageState;
    s.shadowColor = KIV_MakeARGB(0, 0, 0, 128);
    s.shadowRimColor = 0;
    s.shadowFloor = -5.0f;

    StageMeshSlots[STAGE_SUN_SLOT] = KIV_LoadMesh("DATA/IMAGE/STAGE/CMN\\", "SUN.X");
    s.flareImage = KIV_Load2DObject("DATA/IMAGE/STAGE/CMN/FLARE", 0);
    if (!s.flareImage) {
        Orb::Logger::Warning("Stage: the flare image is missing, no lens flare is drawn");
    }
    s.sunMesh = StageMeshSlots[STAGE_SUN_SLOT];
    // The default place, set before the switch so that a stage can replace it.
    s.sunPos = D3DXVECTOR3(15.0f, 15.0f, 30.0f);

    int scrollSlot = 0;
    switch (StageNo) {
    case 0:
        StageMeshSlots[0] = LoadStageMesh(0, "SPHERE.X");
        StageMeshSlots[6] = LoadStageMesh(0, "CLOUD.X");
        s.drawFlags = 0x0F;
        s.bgModel = StageMeshSlots[0];
        scrollSlot = 6;
        s.scrollSize = D3DXVECTOR3(240.0f, 0.0f, 240.0f);
        break;
    case 1:
        StageMeshSlots[0] = LoadStageMesh(0, "SPHERE.X");
        StageMeshSlots[1] = LoadStageMesh(0, "CLOUD.X");
        // This sky and the sea in slot 6 are loaded ahead: the stage begins under stage 0's sphere
        // and clouds, and linking into stage 2 moves the two into slots 0 and 1.
        StageMeshSlots[2] = LoadStageMesh(1, "SPHERE.X");
        StageMeshSlots[6] = LoadStageMesh(1, "SEA.X");
        s.drawFlags = 0x0F;
        s.bgModel = StageMeshSlots[0];
        scrollSlot = 1;
        s.scrollSize = D3DXVECTOR3(240.0f, 0.0f, 240.0f);
        break;
    case 2:
        s.sunPos = D3DXVECTOR3(30.0f, 20.0f, 60.0f);
        StageMeshSlots[0] = LoadStageMesh(1, "SPHERE.X");
        StageMeshSlots[1] = LoadStageMesh(1, "SEA.X");
        StageMeshSlots[6] = LoadStageMesh(2, "CITY.X");
        s.drawFlags = 0x1F;
        s.bgModel = StageMeshSlots[0];
        scrollSlot = 1;
        s.scrollSize = D3DXVECTOR3(240.0f, 0.0f, 240.0f);
        break;
    case 3:
        StageMeshSlots[0] = LoadStageMesh(3, "SPHERE.X");
        StageMeshSlots[1] = LoadStageMesh(3, "VALLEY.X");
        StageMeshSlots[6] = LoadStageMesh(3, "TUNNEL.X");
        s.drawFlags = 0x13;
        s.bgModel = StageMeshSlots[0];
        scrollSlot = 1;
        s.scrollSize = D3DXVECTOR3(960.0f, 0.0f, 960.0f);
        break;
    case 4:
        StageMeshSlots[0] = LoadStageMesh(4, "FACTORY.X");
        s.drawFlags = 0x12;
        scrollSlot = 0;
        s.scrollSize = D3DXVECTOR3(960.0f, 0.0f, 960.0f);
        break;
    case 5:
        StageMeshSlots[0] = LoadStageMesh(5, "TUNNEL.X");
        StageMeshSlots[1] = LoadStageMesh(5, "HALL.X");
        s.drawFlags = 0x12;
        scrollSlot = 0;
        s.scrollSize = D3DXVECTOR3(960.0f, 0.0f, 960.0f);
        // Stage_Update steps the scroll twice per call, so at full speed the tunnel turns 0.2
        // degrees an update.
        s.scrollRotSpeedTarget = D3DXVECTOR3(0.1f * kDegToRad, 0.0f, 0.0f);
        s.sunPos = D3DXVECTOR3(0.0f, 0.0f, 50.0f);
        break;
    case 6:
        StageMeshSlots[0] = LoadStageMesh(6, "SPHERE.X");
        StageMeshSlots[1] = LoadStageMesh(6, "SPHERE2.X");
        s.drawFlags = 0x0D;
        s.bgModel = StageMeshSlots[0];
        scrollSlot = 0;
        s.scrollSize = D3DXVECTOR3(960.0f, 0.0f, 960.0f);
        s.sunPos = D3DXVECTOR3(45.0f, -15.0f, 80.0f);
        SetupSkyAndSea();
        break;
    default:
        Orb::Logger::Warning("Stage_Initialize: no stage %d", StageNo);
        break;
    }
    if (StageNo < 7) {
        // A target, not the speed itself: the scroll starts at rest and is brought up to it. Two
        // steps per update make -0.3 a movement of -0.6.
        s.scrollSpeedTarget = D3DXVECTOR3(StageNo == 5 ? -0.6f : -0.3f, 0.0f, 0.0f);
    }
    // Comes after the switch because several presets take the light's direction from the sunPos
    // chosen there.
    Stage_SetLighting(&s, StageNo);
    // Has to follow the loading, as the copies take over whatever the slot holds at this moment.
    CopyScrollMeshes(scrollSlot);
    s.scrollFlags |= STAGE_TILE_X;
}

void Stage_LinkLoad(s32 stage)
{
    Orb::Logger::Log("Stage_LinkLoad stage %d", stage);
    OXSND_StopStreamAll(kNoMusicKeep, kLinkMusicFade);
    StageStateRecord& s = StageState;
    // Stays -1 where the scroll copies are not to be made anew.
    int tailSlot = -1;
    // StageNo picks the case, so it must already name the stage being entered.
    switch (StageNo) {
    case 1:
        ReleaseSlot(1);
        ReleaseSlot(2);
        // Only the owner changes. Copies taken from slot 6 still share a living mesh, so stage 0's
        // clouds go on scrolling without a break.
        StageMeshSlots[1] = StageMeshSlots[6];
        StageMeshSlots[2] = KIV_LoadMesh("data/Image/Stage/01/", "SPHERE.X");
        StageMeshSlots[6] = KIV_LoadMesh("data/Image/Stage/01/", "SEA.X");
        // These loads bypass LoadStageMesh, which would have noted the sky itself.
        NoteSky(StageMeshSlots[2], 1);
        break;
    case 2:
        ReleaseSlot(0);
        ReleaseSlot(1);
        StageMeshSlots[0] = StageMeshSlots[2];
        StageMeshSlots[1] = StageMeshSlots[6];
        // The mesh now belongs to slot 0; left here as well it would be released twice.
        StageMeshSlots[2] = nullptr;
        StageMeshSlots[6] = LoadStageMesh(2, "CITY.X");
        s.drawFlags |= 0x1F;
        // Releasing slot 0 cleared bgModel, so it is pointed at the sky that has moved in.
        s.bgModel = StageMeshSlots[0];
        break;
    case 3:
        ReleaseSlot(0);
        ReleaseSlot(1);
        ReleaseSlot(6);
        StageMeshSlots[0] = LoadStageMesh(3, "SPHERE.X");
        StageMeshSlots[1] = LoadStageMesh(3, "VALLEY.X");
        StageMeshSlots[6] = LoadStageMesh(3, "TUNNEL.X");
        s.bgModel = StageMeshSlots[0];
        tailSlot = 1;
        break;
    case 4:
        ReleaseSlot(0);
        ReleaseSlot(1);
        ReleaseSlot(6);
        StageMeshSlots[0] = LoadStageMesh(4, "FACTORY.X");
        s.bgModel = nullptr;
        tailSlot = 0;
        break;
    case 5:
        ReleaseSlot(0);
        // Slot 1 is loaded over: what it held goes first.
        ReleaseSlot(1);
        StageMeshSlots[0] = LoadStageMesh(5, "TUNNEL.X");
        StageMeshSlots[1] = LoadStageMesh(5, "HALL.X");
        s.bgModel = nullptr;
        tailSlot = 0;
        break;
    case 6:
        ReleaseSlot(0);
        ReleaseSlot(1);
        StageMeshSlots[0] = LoadStageMesh(6, "SPHERE.X");
        StageMeshSlots[1] = LoadStageMesh(6, "SPHERE2.X");
        // Any mix of the low five bits becomes 0x0D, the value a direct start of stage 6 uses:
        // 0x12 loses both its bits and gains these three. Higher bits are kept.
        s.drawFlags = (s.drawFlags & ~0x12u) | 0x0Du;
        s.bgModel = StageMeshSlots[0];
        s.scrollSize = D3DXVECTOR3(960.0f, 0.0f, 960.0f);
        s.sunPos = D3DXVECTOR3(45.0f, -15.0f, 80.0f);
        SetupSkyAndSea();
        break;
    default:
        Orb::Logger::Warning("Stage_LinkLoad: nothing to link into stage %d", StageNo);
        break;
    }
    // Stages 3 to 5 replace the ground itself, so the copies are taken again once the new meshes
    // are loaded. scrollPos and the speeds are kept, so the movement runs on.
    if (tailSlot >= 0) {
        s.drawFlags &= ~(STAGE_FLARE2D | STAGE_FLARE3D);
        CopyScrollMeshes(tailSlot);
        s.scrollSize = D3DXVECTOR3(960.0f, 0.0f, 960.0f);
    }
}

// ReleaseSlot also clears the scroll copies, backdrop and sun that borrowed from the slots. Each
// owner is set to null once freed, so a second call does nothing.
void Stage_Release()
{
    for (int slot = 0; slot < STAGE_MESH_SLOTS; ++slot) {
        ReleaseSlot(slot);
    }
    if (StageState.flareImage) {
        KIV_Release2DObject(StageState.flareImage);
        StageState.flareImage = nullptr;
    }
    if (SkyState.mesh) {
        KIV_ReleaseMesh(SkyState.mesh);
        SkyState.mesh = nullptr;
    }
    if (SeaState.image) {
        KIV_Release2DObject(SeaState.image);
        SeaState.image = nullptr;
    }
}

// Wraps the shared scroll position, then places copy i from it. Moving by a whole scrollSize does
// not show where the ground repeats at that distance.
void Stage_PlaceScrollCopy(StageStateRecord* state, s32 i)
{
    f32* pos[3] = {&state->scrollPos.x, &state->scrollPos.y, &state->scrollPos.z};
    const f32 size[3] = {state->scrollSize.x, state->scrollSize.y, state->scrollSize.z};
    for (int axis = 0; axis < 3; ++axis) {
        // At most one size is taken off per call, which is enough while a step is shorter than the
        // size. With a size of 240, 241 becomes 1 and -241 becomes -1. An axis of size 0 is never
        // moved by this.
        if (*pos[axis] > size[axis]) {
            *pos[axis] -= size[axis];
        } else if (*pos[axis] < -size[axis]) {
            *pos[axis] += size[axis];
        }
    }
    tagKIVMESH& copy = state->scrollCopy[i];
    const f32 k = static_cast<f32>(i);
    // Copy 1 is shifted along every axis that has a size, so with 240 in x and z it lies
    // diagonally from copy 0.
    copy.pos = state->scrollPos + state->scrollSize * k;
    copy.angle = state->scrollRot;
    KIV_UpdateMeshMtx(&copy);
}

void Stage_Update()
{
    StageStateRecord& s = StageState;
    if (s.drawFlags & (STAGE_FLARE2D | STAGE_FLARE3D)) {
        if (s.sunMesh) {
            // Facing the stage camera.
            D3DXMATRIX m;
            Orb_GetViewInvMtx(&m, 1);
            // The inverted view supplies the turn towards the camera; its position part is
            // replaced, or the sun would sit at the camera.
            m._41 = s.sunPos.x;
            m._42 = s.sunPos.y;
            m._43 = s.sunPos.z;
            s.sunMesh->world = m;
        }
        UpdateSunScreen();
    }
    if ((s.drawFlags & STAGE_BGMODEL) && s.bgModel) {
        s.bgRot.y -= kBackgroundTurn;
        KIV_SetMeshAngle(s.bgModel, s.bgRot.x, s.bgRot.y, s.bgRot.z);
    }
    if (s.drawFlags & STAGE_SCROLL) {
        // Speed, position and turn are advanced in both passes, once for each copy, so one update
        // moves the scroll by twice its speed.
        for (s32 i = 0; i < 2; ++i) {
            KIV_Vec3Approach(&s.scrollSpeed, &s.scrollSpeed, &s.scrollSpeedTarget, 0.01f);
            KIV_Vec3Approach(&s.scrollRotSpeed, &s.scrollRotSpeed, &s.scrollRotSpeedTarget, 0.01f);
            s.scrollPos += s.scrollSpeed;
            Stage_PlaceScrollCopy(&s, i);
            s.scrollRot += s.scrollRotSpeed;
        }
    }
    if (s.drawFlags & STAGE_CLOUDS) {
        // Runs after the sun was placed above and overrides it with the sea's own sun.
        Stage_UpdateSea(&SkyState, &SeaState, 20.0f, -0.3f, -0.17f);
    }
    // Stops within 0.01 of the target. With a target of 0 the rest is below the 0.02 from which
    // Stage_DrawBackground draws the darkness.
    if (std::fabs(s.darkness - s.darknessTarget) > 0.01f) {
        s.darkness = KIV_Approach(s.darkness, s.darknessTarget, 0.1f);
    }
}

void Stage_UpdateSea(SkyStateRecord* sky, SeaStateRecord* sea, f32 amplitude, f32 driftA, f32 driftB)
{
    StageStateRecord& s = StageState;
    // Set anew on every call, so any other sun position lasts only until the next update while the
    // sea is shown.
    s.sunPos = D3DXVECTOR3(-500.0f, 0.0f, 1000.0f);
    if (s.sunMesh) {
        D3DXMATRIX m;
        Orb_GetViewInvMtx(&m, 0);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Enlarges the sun ten times, as it stands over 1100 units from the origin. Only
                // the turning part is scaled; the position is written afterwards.
                m.m[row][column] *= 10.0f;
            }
        }
        m._41 = s.sunPos.x;
        m._42 = s.sunPos.y;
        m._43 = s.sunPos.z;
        s.sunMesh->world = m;
    }
    UpdateSunScreen();

    sky->posA.x = amplitude * SinDeg(sky->phaseA);
    // Kept a quarter length, 720, to the side of the first layer's path, so the two do not lie
    // straight above each other.
    sky->posB.x = amplitude * SinDeg(sky->phaseB) + 0.25f * sky->length;
    Value_StepFloat(&sky->posA.z, -sky->length, sky->length, driftA, 1);
    Value_StepFloat(&sky->posB.z, -sky->length, sky->length, driftB, 1);
    Value_StepFloat(&sky->phaseA, 0.0f, 360.0f, -0.5f, 1);
    Value_StepFloat(&sky->phaseB, 0.0f, 360.0f, 0.2f, 1);

    for (int r = 0; r < STAGE_SEA_GRID; ++r) {
        const f32 fr = static_cast<f32>(r);
        for (int c = 0; c < STAGE_SEA_GRID; ++c) {
            const f32 fc = static_cast<f32>(c);
            D3DXVECTOR3& p = sea->pos[r][c];
            // Columns 0 to 31 span -2600 to 2600, with a sideways sway of up to 20 that differs
            // from row to row.
            p.x = 5200.0f / 31.0f * fc + 20.0f * SinDeg(45.0f * fr) - 2600.0f;
            // Rows are 162.5 apart from -650 on, so row 4 lies at 0. Across 31 columns the line
            // bends through eight full waves of 80.
            p.z = 80.0f * SinDeg(2880.0f / 31.0f * fc) + 162.5f * fr - 650.0f;
            // Heights stay between -110 and -90. Neighbouring rows are a quarter wave apart, so
            // every fourth row moves alike.
            p.y = 10.0f * SinDeg(sea->phase[4] + 90.0f * (fr + 1.0f)) - 100.0f;
            // Height above the deepest trough, 0 to 20. It turns the colour from 191, 191, 63 in a
            // trough to 255, 255, 255 on a crest, which keeps the channels within a byte.
            const f32 t = p.y + 110.0f;
            const int rg = static_cast<int>(3.2f * t + 191.0f);
            const int b = static_cast<int>(9.6f * t + 63.0f);
            sea->color[r][c] = KIV_MakeARGB(rg, rg, b, 255);
        }
    }

    // The first two sway the texture layers, the next two slide them, and the last moves the
    // waves. Subtracting the bound keeps the remainder: 359.5 + 1.5 becomes 1 and not 0.
    const f32 steps[5] = {0.85f, 0.75f, 0.007f, 0.0054f, 1.5f};
    const f32 bounds[5] = {360.0f, 360.0f, 1.0f, 1.0f, 360.0f};
    for (int i = 0; i < 5; ++i) {
        sea->phase[i] += steps[i];
        if (sea->phase[i] > bounds[i]) {
            sea->phase[i] -= bounds[i];
        }
    }

    const D3DXVECTOR3 eye = StgCamera.eye;
    const f32 theta = KIV_PointAngle(&eye, &s.sunPos, 1) + kPi / 2.0f;
    for (D3DXVECTOR3& p : SparklePoint) {
        const f32 r = KIV_RandFloat(0, -200.0f, 200.0f);
        const f32 u = KIV_RandFloat(0, 0.4f, 1.5f);
        // A point 0.4 to 1.5 times the way from the eye to the sun, moved up to 200 sideways
        // across that line.
        p = eye + (s.sunPos - eye) * u + D3DXVECTOR3(r * std::sin(theta), 0.0f, r * std::cos(theta));
        // Above the highest crest at -90.
        p.y = -60.0f;
        Effect3D_SpawnAt(1, 119, 16, &p);
        Effect3D_SpawnAt(1, 120, 16, &p);
    }
}

u32 Stage_ClearColour()
{
    const StageStateRecord& s = StageState;
    // With the clouds flag set the sea is drawn in place of the backdrop, so its colour does not
    // apply. The test of the inner mesh matters too: a null one would match an empty place in
    // CutSkies.
    if ((s.drawFlags & STAGE_BGMODEL) && !(s.drawFlags & STAGE_CLOUDS) && s.bgModel && s.bgModel->mesh) {
        for (const CutSky& cut : CutSkies) {
            if (cut.mesh == s.bgModel->mesh) {
                return cut.colour;
            }
        }
    }
    return s.clearColor;
}

void Stage_DrawBackground()
{
    StageStateRecord& s = StageState;
    IDirect3DDevice9* device = Device();
    // The backdrop is drawn without light 1; the scroll gets it back only at quality 2 and with
    // its flag set.
    device->LightEnable(1, FALSE);
    if (s.drawFlags & STAGE_CLOUDS) {
        Stage_DrawSea();
    } else {
        const bool model = (s.drawFlags & STAGE_BGMODEL) && s.bgModel;
        const bool scroll = (s.drawFlags & STAGE_SCROLL) != 0;
        const bool scrollLit = GameConfig.quality == 2 && (s.drawFlags & STAGE_SCROLL_LIT);
        // The shortcut needs both models opaque. Otherwise the backdrop must come first, because
        // the scroll is blended over it.
        if (model && scroll && s.bgModel->opaque && ScrollDrawsOpaque()) {
            // Nothing shows through either, so the order only decides what
            // the rasterizer shades: the scroll first, and the backdrop's
            // pixels behind it are dropped by depth before they are shaded.
            DWORD cull = D3DCULL_CCW;
            // DrawScroll changes the cull mode, and the backdrop is to be drawn with the one found
            // here. The preset value serves if the device does not answer.
            device->GetRenderState(D3DRS_CULLMODE, &cull);
            device->LightEnable(1, scrollLit ? TRUE : FALSE);
            // Fogged, as it is after the backdrop.
            device->SetRenderState(D3DRS_FOGENABLE, TRUE);
            DrawScroll();
            device->LightEnable(1, FALSE);
            device->SetRenderState(D3DRS_CULLMODE, cull);
            // Where the scroll fills the view before any of the sky, the
            // sky is not drawn at all.
            if (!ScrollHidesSky(device)) {
                DrawBackdrop();
            }
            // As the scroll, drawn last, would have left them.
            device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
            KIV_SetAmbient(s.scrollColor[3], s.scrollColor[0], s.scrollColor[1], s.scrollColor[2]);
            device->LightEnable(1, scrollLit ? TRUE : FALSE);
        } else {
            if (model) {
                DrawBackdrop();
            }
            if (scrollLit) {
                device->LightEnable(1, TRUE);
            }
            if (scroll) {
                DrawScroll();
            }
        }
    }
    if (s.darkness > 0.02f) {
        // The dark sheet covers the background only: without depth writes, what is drawn later is
        // not hidden behind it.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        KIV_RenderQuad2D(0.0f, 0.0f, 640.0f, 480.0f, 16, KIV_MakeARGB(0, 0, 0, static_cast<int>(s.darkness * 255.0f)));
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
    // Both branches can leave light 1 off, and what is drawn after the background expects it on.
    device->LightEnable(1, TRUE);
    Stage_ApplyEnemyLight();
}

void Stage_DrawSea()
{
    IDirect3DDevice9* device = Device();
    const SkyStateRecord& sky = SkyState;
    const SeaStateRecord& sea = SeaState;
    // The sky sheets, the wave strips and the sun's glitter are drawn from either side.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    if (sky.mesh) {
        const D3DXVECTOR3* layers[2] = {&sky.posA, &sky.posB};
        const f32 light[2] = {0.1f, 0.8f};
        const int modes[2] = {8, 4};
        for (int layer = 0; layer < 2; ++layer) {
            KIV_SetAmbient(1.0f, light[layer], light[layer], light[layer]);
            for (int copy = 0; copy < 2; ++copy) {
                const D3DXVECTOR3& at = *layers[layer];
                // The one sky mesh serves four draws, so its position is set right before each of
                // them.
                KIV_SetMeshPos(sky.mesh, at.x, at.y, at.z + 2.0f * sky.length * static_cast<f32>(copy));
                KIV_RenderMesh(sky.mesh, modes[layer], 1.0f);
            }
        }
    }
    // Two vertices per column, one from each of two neighbouring rows.
    KIVLVERTEX strip[STAGE_SEA_GRID * 2];
    const s32 blend[2] = {16, 4};
    for (int r = 0; r + 1 < STAGE_SEA_GRID; ++r) {
        // Both layers of a strip are drawn before the next strip, so the second blends over the
        // first at the same place.
        for (int layer = 0; layer < 2; ++layer) {
            for (int c = 0; c < STAGE_SEA_GRID; ++c) {
                SeaVertex(&strip[2 * c], r, c, layer);
                SeaVertex(&strip[2 * c + 1], r + 1, c, layer);
            }
            // A strip makes two triangles fewer than it has vertices, which for 2 * STAGE_SEA_GRID
            // vertices is this count.
            KIV_RenderPolygon(0, strip, STAGE_SEA_GRID * 2 - 2, sea.image, blend[layer], D3DPT_TRIANGLESTRIP);
        }
    }
    if (GameConfig.quality == 2) {
        DrawSunGlitter();
    }
    // The same mode DrawScroll leaves behind, so either background hands over the same state.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void Stage_DrawFlare()
{
    StageStateRecord& s = StageState;
    if (!(s.drawFlags & (STAGE_FLARE2D | STAGE_FLARE3D))) {
        return;
    }
    D3DXMATRIX inv;
    Orb_GetViewInvMtx(&inv, 1);
    // The third row of the inverted view matrix is the direction the camera looks in, in world
    // space.
    const D3DXVECTOR3 f(inv._31, inv._32, inv._33);
    D3DXVECTOR3 d = s.sunPos - StgCamera.finalEye;
    const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A sun right at the eye has no direction, and dividing by its distance would spoil the
    // angles.
    if (length >= 0.001f) {
        d /= length;
    }
    // The plain difference of the two headings, not wrapped at 180 degrees.
    const f32 apart = std::fabs(std::atan2(f.x, f.z) - std::atan2(d.x, d.z)) * 57.295776f;
    // Only headings are compared, so a sun high above the view passes here and fades through
    // flareAlpha instead. Written negated, it also returns when the angle is not a number.
    if (!(apart < 90.0f)) {
        return;
    }
    IDirect3DDevice9* device = Device();
    device->LightEnable(1, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    if ((s.drawFlags & STAGE_FLARE3D) && s.sunMesh) {
        KIV_RenderMesh(s.sunMesh, 1, 1.0f);
    }
    if ((s.drawFlags & STAGE_FLARE2D) && s.flareImage) {
        const f32 sx = static_cast<f32>(s.sunScreen[0]);
        const f32 sy = static_cast<f32>(s.sunScreen[1]);
        // The point opposite the sun through the screen's centre: a sun at x = 100 is mirrored at
        // 540.
        const f32 mx = 640.0f - sx;
        const f32 my = 480.0f - sy;
        // Raised to 0 first, since a negative value would become a huge unsigned one, then moved
        // into the colour's top byte.
        const u32 alpha = static_cast<u32>(s.flareAlpha < 0 ? 0 : s.flareAlpha) << 24;
        for (const FlareSprite& sprite : kFlare) {
            // With the sun at 100 and its mirror at 540, the sprite at t = 0.2 is centred at 188.
            const f32 cx = sx + (mx - sx) * sprite.t;
            const f32 cy = sy + (my - sy) * sprite.t;
            const f32 half = sprite.size / 2.0f;
            KIV_Render2DObject(cx - half, cy - half, sprite.size, sprite.size, s.flareImage, sprite.srcX, sprite.srcY,
                               128, 128, 1, alpha | sprite.rgb);
        }
    }
    // Fog and light 1 are put back on, the state Stage_DrawBackground and DrawBackdrop leave as
    // well.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->LightEnable(1, TRUE);
}

void Stage_FrameEndHook()
{
}
