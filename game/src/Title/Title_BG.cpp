/*
 * Animates and draws the title backdrop: two drifting sky layers, a waving sea, a sun with its
 * flare, clouds, and a camera that wanders along random curves. TitleBG_Setup loads the images and
 * meshes and TitleBG_SetupCamera lays out the curves; both come before the per-frame
 * TitleBG_Update and TitleBG_Draw, and TitleBG_Release ends the cycle. The sun and flare live in
 * the shared StageState, and the camera is written to the shared ChrCamera and StgCamera, so other
 * code that uses these sees the title's values.
 */
#include "Title/Title_BG.h"

#include "Graphics/OrbGraphics.h"
#include "Effect/Effect3D.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_Screen.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Stage.h"
#include "System.h"
#include "SaveData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TitleSky TitleSkyLayers;
TitleSea TitleSeaGrid;
TitleCamPath TitleEyePath;
TitleCamPath TitleDirPath;
// Used both for the sun mesh and for the direction of the light band on the water, so the two move
// together.
const D3DXVECTOR3 TitleSunPosition(-500.0f, 120.0f, 1000.0f);

namespace {

constexpr f32 kPi = 3.14159265f;

constexpr f32 kPathRate = 0.005f;
constexpr int kSeaStripVertices = TITLE_SEA_SIZE * 2;
constexpr int kBandSteps = 16;
// StageState draw flags: the 2D lens flare and the 3D sun.
constexpr u32 kStageFlare2D = 0x4;
constexpr u32 kStageFlare3D = 0x8;
constexpr f32 kSunScale = 20.0f;
// Clouds: effect 21 with the "CLOUD" mesh of slot 13, every 8 frames.
constexpr u16 kCloudEffect = 21;
constexpr s32 kCloudMesh = 13;
constexpr u32 kCloudInterval = 8;
// Effects keep the position they were spawned at to follow it, so it must
// outlive the call.
D3DXVECTOR3 CloudSpawnPosition;

// Ten times the range drawn, then divided by 10.
f32 RandTenth(f32 lo, f32 hi)
{
    return KIV_RandFloat(0, lo * 10.0f, hi * 10.0f) / 10.0f;
}

// Each path needs three points before its first update. The clearing also sets t to 0, so both
// start at the beginning of a segment.
void InitPaths()
{
    std::memset(&TitleEyePath, 0, sizeof(TitleEyePath));
    std::memset(&TitleDirPath, 0, sizeof(TitleDirPath));
    TitleEyePath.rate = kPathRate;
    TitleDirPath.rate = kPathRate;
    for (D3DXVECTOR3* p : {&TitleEyePath.p0, &TitleEyePath.p1, &TitleEyePath.p2}) {
        p->y = RandTenth(-80.0f, 10.0f);
        p->x = RandTenth(-50.0f, 50.0f);
        p->z = 0.0f;
    }
    // These are offsets from the eye, not places. Their z is drawn from 1 to 3, so the camera
    // starts out facing +z, where the sun and the new clouds are.
    for (D3DXVECTOR3* p : {&TitleDirPath.p0, &TitleDirPath.p1, &TitleDirPath.p2}) {
        p->z = RandTenth(1.0f, 3.0f);
        p->y = RandTenth(-0.5f, 0.5f);
        p->x = RandTenth(-1.0f, 1.0f);
    }
}

void UpdateCamera()
{
    D3DXVECTOR3 eyePoint;
    // Five random values are drawn on each update, though a path takes its new point only when a
    // segment ends.
    eyePoint.x = KIV_RandFloat(0, -50.0f, 50.0f);
    eyePoint.y = KIV_RandFloat(0, -80.0f, 80.0f);
    eyePoint.z = 0.0f;
    TitleCamPath_Update(&TitleEyePath, kPathRate, &eyePoint);

    D3DXVECTOR3 dirPoint;
    dirPoint.x = RandTenth(-3.0f, 3.0f);
    dirPoint.y = RandTenth(-1.0f, 0.5f);
    dirPoint.z = RandTenth(1.0f, 3.0f);
    TitleCamPath_Update(&TitleDirPath, kPathRate, &dirPoint);

    GameCamera& camera = ChrCamera;
    camera.eye = TitleEyePath.point;
    // The target is the eye plus the direction, so the view turns only with the direction path and
    // not with the eye's drift.
    KIV_Vec3Add(&camera.target, &camera.eye, &TitleDirPath.point);
    camera.roll = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    camera.up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    camera.finalEye = camera.eye;
    camera.finalTarget = camera.target;
    // Both views look the same way: the flare and the effects that ask for
    // the stage camera read it.
    StgCamera = camera;
    for (int view = 0; view < 2; ++view) {
        KIV_SetView(view, &camera.eye, &camera.target, &camera.up, &camera.roll.x);
        Orb_SetViewInvMtx(view);
    }
}

void UpdateClouds()
{
    if (GameConfig.quality != 0 && FrameCounter % kCloudInterval == 0) {
        CloudSpawnPosition.x = KIV_RandFloat(0, -1000.0f, 1000.0f);
        CloudSpawnPosition.y = KIV_RandFloat(0, -50.0f, 0.0f);
        CloudSpawnPosition.z = 1000.0f;
        const D3DXVECTOR3 angles(0.0f, 0.0f, 0.0f);
        Effect3D_SpawnAtAngles(1, kCloudEffect, kCloudMesh, &CloudSpawnPosition, &angles);
    }
    // Runs at quality 0 too, although no clouds are spawned and TitleBG_Draw leaves the effects
    // out then.
    Effect3D_UpdateAll();
}

// Phase angles stay within one turn.
void WrapTurn(f32* degrees)
{
    // One subtraction is enough, as the phases grow by at most 1.5 degrees an update.
    if (*degrees > 360.0f) {
        *degrees -= 360.0f;
    }
}

void WrapUnit(f32* value)
{
    if (*value > 1.0f) {
        *value -= 1.0f;
    }
}

// The band of light on the water from near the eye out toward the sun.
void DrawGlitterBand()
{
    const D3DXVECTOR3 eye = TitleEyePath.point;
    D3DXVECTOR3 far;
    KIV_Vec3Lerp(&far, &TitleSunPosition, &eye, 3.0f);
    // After a quarter turn the angle goes from radians to the degrees Title_Sin takes. The side
    // vector is 300 long, so the two halves of the band span 600 across.
    const f32 angle = (KIV_PointAngle(&eye, &far, 1) + kPi / 2.0f) * (180.0f / kPi);
    const D3DXVECTOR3 side(300.0f * Title_Sin(angle), 0.0f, 300.0f * Title_Cos(angle));

    D3DXVECTOR3 toEye;
    KIV_Vec3Sub(&toEye, &eye, &far);
    // Each pass builds one half of the band. Both halves share the centre line, so they join
    // without a gap where the light is strongest.
    for (int edge = 0; edge < 2; ++edge) {
        KIVLVERTEX strip[kBandSteps * 2];
        for (int k = 0; k < kBandSteps; ++k) {
            D3DXVECTOR3 centre;
            // The factor runs from 0 at the far end to 15 * 0.078125 = 1.171875, so the last steps
            // go past the eye and the band has no visible end in front of it.
            KIV_Vec3Scale(&centre, &toEye, 0.078125f * static_cast<f32>(k));
            KIV_Vec3Add(&centre, &far, &centre);
            // The band lies flat at the mean height of the waves.
            centre.y = -100.0f;
            D3DXVECTOR3 rim;
            if (edge == 0) {
                KIV_Vec3Sub(&rim, &centre, &side);
            } else {
                KIV_Vec3Add(&rim, &centre, &side);
            }
            // Alpha falls along the band: 255 at k 0, 127 at k 8, 15 at k 15. The rim vertices
            // have alpha 0, which fades it out sideways as well.
            const int alpha = static_cast<int>(255.0f - 15.9375f * static_cast<f32>(k));
            strip[k * 2] = {centre.x, centre.y, centre.z, KIV_MakeARGB(255, 255, 255, alpha), 0.0f, 0.0f};
            strip[k * 2 + 1] = {rim.x, rim.y, rim.z, KIV_MakeARGB(255, 255, 255, 0), 0.0f, 0.0f};
        }
        KIV_RenderPolygon(0, strip, kBandSteps * 2 - 2, nullptr, 1, D3DPT_TRIANGLESTRIP);
    }
}

} // namespace

f32 Title_Sin(f32 degrees)
{
    // The mask wraps the index into the table, which holds only while the table size is a power of
    // two. Callers rely on it: the sea passes wave + 90, which can reach 450 degrees.
    return KIV_SinTable[KIV_SinIndex(degrees) & (KIV_SIN_TABLE_SIZE - 1)];
}

f32 Title_Cos(f32 degrees)
{
    // Cosine is the sine a quarter turn further on, so one table serves both.
    return KIV_SinTable[(KIV_SinIndex(degrees) + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
}

void TitleSky_Update(TitleSky* sky, f32 sway, f32 speedA, f32 speedB)
{
    sky->layerA.x = sway * Title_Sin(sky->swayA);
    // Layer B sways around a quarter of the length, 720 for the title's 2880, and layer A around
    // 0. Their phases also turn at different rates and in opposite directions, so the layers do
    // not move as one.
    sky->layerB.x = sway * Title_Sin(sky->swayB) + sky->length / 4.0f;
    Value_StepFloat(&sky->layerA.z, -sky->length, sky->length, speedA, 1);
    Value_StepFloat(&sky->layerB.z, -sky->length, sky->length, speedB, 1);
    Value_StepFloat(&sky->swayA, 0.0f, 360.0f, -0.5f, 1);
    Value_StepFloat(&sky->swayB, 0.0f, 360.0f, 0.2f, 1);
}

// Rebuilds the whole grid from its indices, so no error builds up over time. Only the heights and
// colours change between updates; x and z get fixed offsets that keep the rows and columns from
// looking straight.
void TitleSea_Update(TitleSea* sea)
{
    for (int i = 0; i < TITLE_SEA_SIZE; ++i) {
        const f32 row = static_cast<f32>(i);
        for (int j = 0; j < TITLE_SEA_SIZE; ++j) {
            const f32 column = static_cast<f32>(j);
            D3DXVECTOR3& p = sea->pos[i][j];
            p.x = 167.7419f * column + 20.0f * Title_Sin(45.0f * row) - 2600.0f;
            p.z = 162.5f * row + 80.0f * Title_Sin(92.9032f * column) - 650.0f;
            // Neighbouring rows are a quarter wave apart. With wave 0, row 0 is at -90, row 1 at
            // -100, row 2 at -110 and row 3 at -100, and the pattern repeats every four rows.
            p.y = 10.0f * Title_Sin(sea->wave + 90.0f * (row + 1.0f)) - 100.0f;
            // Crests white, troughs dark blue.
            const f32 h = p.y + 110.0f;
            // h runs from 0 to 20, giving red and green 63 to 255 and blue 191 to 255. A change to
            // the wave height or base level needs new factors here, or the channels leave the
            // range of a byte.
            const int rg = static_cast<int>(9.6f * h + 63.0f);
            const int b = static_cast<int>(3.2f * h + 191.0f);
            sea->color[i][j] = KIV_MakeARGB(rg, rg, b, 255);
        }
    }
    sea->phaseA += 0.85f;
    sea->phaseB += 0.75f;
    sea->wave += 1.5f;
    WrapTurn(&sea->phaseA);
    WrapTurn(&sea->phaseB);
    WrapTurn(&sea->wave);
    // The scrolls are added to v, where 1 is a whole texture repeat, so taking 1 off does not
    // show.
    sea->scrollA += 0.035f;
    sea->scrollB += 0.027f;
    WrapUnit(&sea->scrollA);
    WrapUnit(&sea->scrollB);
}

void TitleSea_Draw()
{
    const TitleSea& sea = TitleSeaGrid;
    // The same grid is drawn twice with different texture scales and phases: over 31 columns the
    // texture repeats 26 times in the first pass and 30 in the second. The two patterns slide over
    // each other and hide the repetition.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < TITLE_SEA_SIZE - 1; ++i) {
            KIVLVERTEX strip[kSeaStripVertices];
            for (int j = 0; j < TITLE_SEA_SIZE; ++j) {
                const f32 column = static_cast<f32>(j);
                for (int half = 0; half < 2; ++half) {
                    // Even vertices come from row i and odd ones from row i + 1. Positions and
                    // texture coordinates are taken from r, so neighbouring strips agree on the
                    // row they share and no seam appears.
                    const int r = i + half;
                    const f32 row = static_cast<f32>(r);
                    KIVLVERTEX& v = strip[j * 2 + half];
                    v.x = sea.pos[r][j].x;
                    v.y = sea.pos[r][j].y;
                    v.z = sea.pos[r][j].z;
                    v.color = sea.color[r][j];
                    if (pass == 0) {
                        v.u = 26.0f / 31.0f * column + 0.2f * Title_Sin(45.0f * row) + 0.2f * Title_Sin(sea.phaseA);
                        v.v = 0.8125f * row + sea.scrollA + 0.375f * Title_Sin(45.0f * column);
                    } else {
                        v.u = 30.0f / 31.0f * column + 8.0f + 0.2f * Title_Sin(45.0f * row) +
                              0.2f * Title_Sin(sea.phaseB);
                        v.v = 0.9375f * row + sea.scrollB + 0.375f * Title_Sin(45.0f * column);
                    }
                }
            }
            KIV_RenderPolygon(0, strip, kSeaStripVertices - 2, sea.texture, pass == 0 ? 16 : 4,
                              D3DPT_TRIANGLESTRIP);
        }
    }
    if (GameConfig.quality == 2) {
        IDirect3DDevice9* device = OXDX_GetDevice();
        // Crests rise to -90, above the band at -100, and would hide parts of it with the depth
        // test on. The test is switched back on for what is drawn later.
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        DrawGlitterBand();
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
    }
}

// The point is taken before t advances. Past the end of a segment the points shift by one: p0, p1,
// p2 as A, B, C with a new point D become B, C, D. The rate passed in also takes effect only then.
void TitleCamPath_Update(TitleCamPath* path, f32 rate, const D3DXVECTOR3* newPoint)
{
    KIV_Vec3Spline(&path->point, &path->p0, &path->p1, &path->p2, path->t);
    path->t += path->rate;
    if (path->t > 1.0f) {
        path->p0 = path->p1;
        path->p1 = path->p2;
        path->p2 = *newPoint;
        path->rate = rate;
        path->t = 0.0f;
    }
}

void TitleSky_Draw()
{
    TitleSky& sky = TitleSkyLayers;
    if (!sky.mesh) {
        return;
    }
    const D3DXVECTOR3* layers[2] = {&sky.layerA, &sky.layerB};
    const int modes[2] = {8, 4};
    for (int layer = 0; layer < 2; ++layer) {
        if (layer == 0) {
            KIV_SetAmbient(0.5f, 0.1f, 0.1f, 0.1f);
        } else {
            KIV_SetAmbient(0.5f, 0.8f, 0.8f, 0.8f);
        }
        // The second copy fills the gap the wrap leaves.
        for (int copy = 0; copy < 2; ++copy) {
            const D3DXVECTOR3& at = *layers[layer];
            // The copies are twice the length apart, 5760 for 2880, which is the full range of z.
            // When a layer wraps from -2880 to 2880, the first copy therefore lands where the
            // second just was and the jump is not seen.
            KIV_SetMeshPos(sky.mesh, at.x, at.y, at.z + 2.0f * sky.length * static_cast<f32>(copy));
            KIV_RenderMesh(sky.mesh, modes[layer], 1.0f);
        }
    }
}

// The upper 3x3 of the inverse view holds the camera's axes in world space; used as the mesh's own
// rotation, it keeps the sun facing the camera. Its last row holds the eye position and is
// replaced by the sun's.
void TitleSun_Update()
{
    StageStateRecord& stage = StageState;
    if (!stage.sunMesh) {
        return;
    }
    D3DXMATRIX billboard;
    Orb_GetViewInvMtx(&billboard, 0);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            billboard.m[row][column] *= kSunScale;
        }
    }
    billboard.m[3][0] = stage.sunPos.x;
    billboard.m[3][1] = stage.sunPos.y;
    billboard.m[3][2] = stage.sunPos.z;
    stage.sunMesh->world = billboard;

    POINT screen{};
    KIV_WorldToScreen(1, &screen, &stage.sunPos);
    stage.sunScreen[0] = screen.x;
    stage.sunScreen[1] = screen.y;
    const f32 dx = static_cast<f32>(screen.x - 320);
    const f32 dy = static_cast<f32>(screen.y - 240);
    // The distance from the centre of a 640 by 480 screen, as a part of half its width. At (480,
    // 240) d is 0.5 and the alpha 255 - 63 = 192; from 320 pixels outward the cap holds it at 0.
    // TitleBG_Draw uses half of it, so the glare reaches at most 127.
    const f32 d = std::sqrt(dx * dx + dy * dy) / 320.0f;
    stage.flareAlpha = static_cast<s16>(255 - static_cast<int>(std::min(255.0f * d * d, 255.0f)));
}

// The records are cleared whole, pointers included, so anything loaded before has to go through
// TitleBG_Release first or it can no longer be freed.
void TitleBG_Setup()
{
    std::memset(&TitleSkyLayers, 0, sizeof(TitleSkyLayers));
    TitleSkyLayers.mesh = KIV_LoadMesh("DATA/IMAGE/STAGE/TITLE\\", "SKY.X");
    if (TitleSkyLayers.mesh) {
        KIV_SetMeshScale(TitleSkyLayers.mesh, 8.0f, 8.0f, 8.0f);
    }
    TitleSkyLayers.length = 2880.0f;
    TitleSkyLayers.layerA = D3DXVECTOR3(0.0f, 150.0f, 0.0f);
    // Starts half a length away from layer A, so the ends of the two layers do not line up.
    TitleSkyLayers.layerB = D3DXVECTOR3(0.0f, 140.0f, -1440.0f);

    std::memset(&TitleSeaGrid, 0, sizeof(TitleSeaGrid));
    TitleSeaGrid.texture = KIV_Load2DObject("DATA/IMAGE/STAGE/TITLE/TEXTURE/SEA", 0);

    std::memset(&StageState, 0, sizeof(StageState));
    StageState.drawFlags |= kStageFlare2D | kStageFlare3D;
    StageState.flareImage = KIV_Load2DObject("DATA/IMAGE/STAGE/CMN/FLARE", 0);
    StageState.sunMesh = KIV_LoadMesh("DATA/IMAGE/STAGE/CMN\\", "SUN.X");
    StageState.sunPos = TitleSunPosition;
}

// Needed before the first update: paths that are still all zero have a rate of 0, t would never
// pass 1, and the camera would stand still.
void TitleBG_SetupCamera()
{
    InitPaths();
}

void TitleBG_Update()
{
    TitleSky_Update(&TitleSkyLayers, 20.0f, -1.2f, -0.75f);
    TitleSea_Update(&TitleSeaGrid);
    TitleSun_Update();
    UpdateClouds();
    // The camera moves last, so the sun above was turned and projected with the view as it stood
    // before this move.
    UpdateCamera();
}

void TitleBG_Draw()
{
    TitleSky_Draw();
    TitleSea_Draw();
    Stage_DrawFlare();
    if (GameConfig.quality != 0) {
        Effect3D_Draw(0);
        Effect3D_Draw(1);
    }
    // The glare lightens the whole screen as the sun nears its centre.
    KIV_RenderQuad2D(0.0f, 0.0f, 640.0f, 480.0f, 1, KIV_MakeARGB(255, 255, 255, StageState.flareAlpha / 2));
}

// Each pointer is cleared once its object is released, so a second call finds nothing left to
// free.
void TitleBG_Release()
{
    if (TitleSkyLayers.mesh) {
        KIV_ReleaseMesh(TitleSkyLayers.mesh);
        TitleSkyLayers.mesh = nullptr;
    }
    if (StageState.flareImage) {
        KIV_Release2DObject(StageState.flareImage);
        StageState.flareImage = nullptr;
    }
    if (StageState.sunMesh) {
        KIV_ReleaseMesh(StageState.sunMesh);
        StageState.sunMesh = nullptr;
    }
    if (TitleSeaGrid.texture) {
        KIV_Release2DObject(TitleSeaGrid.texture);
        TitleSeaGrid.texture = nullptr;
    }
}
