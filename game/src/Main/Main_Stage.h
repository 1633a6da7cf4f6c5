// The stage: everything behind the fighters. A turning sky sphere, a
// scrolling ground or cloud mesh drawn as wrapping copies, the sun and its
// lens flare, fog and lights, a full-screen dimming and, in stage 6's last
// scene, a sea under drifting sky layers. Owns the stage record, the mesh
// slots, the set-up at game start and the switch to the next stage while
// the game runs on. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Mesh.h"
#include "port/d3dxmath.h"

// StageState draw flags.
constexpr u32 STAGE_BGMODEL = 0x1;
constexpr u32 STAGE_SCROLL = 0x2;
constexpr u32 STAGE_FLARE2D = 0x4;
constexpr u32 STAGE_FLARE3D = 0x8;
// At graphics quality 2 the directional light stays on for the scroll mesh.
constexpr u32 STAGE_SCROLL_LIT = 0x10;
// The sea scene replaces the background.
constexpr u32 STAGE_CLOUDS = 0x20;

// StageState scroll flags: the scroll mesh tiles along x, along z.
constexpr u32 STAGE_TILE_X = 0x1;
constexpr u32 STAGE_TILE_Z = 0x2;

constexpr int STAGE_MESH_SLOTS = 8;
constexpr int STAGE_SUN_SLOT = 7;
constexpr int STAGE_SEA_GRID = 32;
constexpr int STAGE_LIGHTING_PRESETS = 8;

struct StageStateRecord {
    u32 drawFlags;
    u32 scrollFlags;
    // By-value copies sharing one mesh's buffers; only place and angles differ.
    tagKIVMESH scrollCopy[2];
    D3DXVECTOR3 scrollPos;
    D3DXVECTOR3 scrollSpeed;
    D3DXVECTOR3 scrollSpeedTarget;
    // Radians.
    D3DXVECTOR3 scrollRot;
    D3DXVECTOR3 scrollRotSpeed;
    D3DXVECTOR3 scrollRotSpeedTarget;
    // Tile size of the scroll mesh along x, y, z.
    D3DXVECTOR3 scrollSize;
    tagKIVMESH* sunMesh;
    tagKIV2DOBJ* flareImage;
    D3DXVECTOR3 sunPos;
    // On the 640 x 480 screen.
    s32 sunScreen[2];
    // 0..255.
    s16 flareAlpha;
    // Null: none.
    tagKIVMESH* bgModel;
    D3DXVECTOR3 bgRot;
    // r, g, b, a of the ambient light while the background mesh is drawn.
    f32 bgColor[4];
    // The same while the scroll mesh is drawn.
    f32 scrollColor[4];
    // Strength of the black overlay, 0..1, and where it heads.
    f32 darkness;
    f32 darknessTarget;
    u32 clearColor;
    // Blend mode of the scroll copies.
    s32 scrollDrawMode;
    u32 shadowColor;
    u32 shadowRimColor;
    // Shadows lie on it and falling enemies land on it.
    f32 shadowFloor;
};

// Stage 6's drifting sky layers.
struct SkyStateRecord {
    tagKIVMESH* mesh;
    D3DXVECTOR3 posA;
    D3DXVECTOR3 posB;
    // Degrees.
    f32 phaseA;
    f32 phaseB;
    f32 length;
};

// Stage 6's sea: a 32 x 32 grid, row by row.
struct SeaStateRecord {
    tagKIV2DOBJ* image;
    D3DXVECTOR3 pos[STAGE_SEA_GRID][STAGE_SEA_GRID];
    u32 color[STAGE_SEA_GRID][STAGE_SEA_GRID];
    f32 phase[5];
};

struct AmbientColour {
    f32 r, g, b;
};

extern StageStateRecord StageState;
// Slots 0, 1, 2 and 6 hold the stage's background and scroll meshes, slot
// 7 the sun.
extern tagKIVMESH* StageMeshSlots[STAGE_MESH_SLOTS];
// The cut-scene commands know the slots by this name.
extern tagKIVMESH* (&StageModels)[STAGE_MESH_SLOTS];
extern SkyStateRecord SkyState;
extern SeaStateRecord SeaState;
extern AmbientColour PlayerAmbientColour;
extern AmbientColour EnemyAmbientColour;

// Sets up stage StageNo for the start of a game.
void Stage_Initialize();
// Switches the meshes to the new StageNo while the game goes on; `stage`
// only goes into the log.
void Stage_LinkLoad(s32 stage);
void Stage_Release();
// Lighting preset 0..7; another n keeps the device's ambient, fog and light.
void Stage_SetLighting(StageStateRecord* state, s32 n);
void Stage_SetPlayerLight(f32 r, f32 g, f32 b);
void Stage_SetEnemyLight(f32 r, f32 g, f32 b);
void Stage_ApplyPlayerLight();
void Stage_ApplyEnemyLight();
void Stage_Update();
// Wraps the scroll position once per axis and places copy i (0 or 1).
void Stage_PlaceScrollCopy(StageStateRecord* state, s32 i);
void Stage_UpdateSea(SkyStateRecord* sky, SeaStateRecord* sea, f32 amplitude, f32 driftA, f32 driftB);
// The colour the screen is cleared to under the stage: the script's, or
// while a sky that stops at the horizon is drawn, that sky's colour below
// it.
u32 Stage_ClearColour();
// Under the stage camera, before the player.
void Stage_DrawBackground();
void Stage_DrawSea();
// Under the stage camera, after the 3D effects; the title draws it too.
void Stage_DrawFlare();
void Stage_FrameEndHook();
