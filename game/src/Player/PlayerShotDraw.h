// Drawing of the live player shots in the world pass (camera-facing
// ribbons along the trails, the beams' quads, fans and rings) and after
// them the player's two charge blasts. Main thread, inside a scene.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Primitive.h"
#include "port/d3dxmath.h"

struct PlayerShotRecord;

// Live shots drawn by the last pass.
extern u16 PlayerShotDrawCounter;

void PlayerShot_DrawAll();
// A live shot draws with the screen copy (the beams' refraction).
bool PlayerShot_ReadsScreenCopy();
// Types 2 and 5.
void PlayerShot_DrawGatlingTrail(PlayerShotRecord* shot);
// Type 3.
void PlayerShot_DrawWinderTrail(PlayerShotRecord* shot);
// Types 4 and 16.
void PlayerShot_DrawHomingTrail(PlayerShotRecord* shot);
// Type 11.
void PlayerShot_DrawHomingTrail2(PlayerShotRecord* shot);
// Types 12 and 14.
void PlayerShot_DrawWideTrail(PlayerShotRecord* shot);
// Types 9 and 10.
void PlayerShot_DrawBeam(PlayerShotRecord* shot);
void PlayerShot_DrawWinderBlast();
void PlayerShot_DrawLockonBlast();

// The looks of the trail ribbons.
enum PlayerShotRibbonLook : s32 {
    PSHOT_RIBBON_GATLING,
    PSHOT_RIBBON_WINDER,
    PSHOT_RIBBON_HOMING,
    PSHOT_RIBBON_HOMING2,
    PSHOT_RIBBON_WIDE,
};
constexpr u32 PLAYER_SHOT_RIBBON_VERTICES = 96;

// The strip of a trail ribbon: two vertices per trail point, spread across
// `axis` x the view direction. Returns the vertex count (0 below two
// points).
u32 PlayerShot_BuildRibbon(KIVLVERTEX out[PLAYER_SHOT_RIBBON_VERTICES], const PlayerShotRecord* shot,
                           PlayerShotRibbonLook look, const D3DXVECTOR3* axis);
