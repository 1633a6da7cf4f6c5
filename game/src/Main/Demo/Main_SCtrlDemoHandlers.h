// The per-demo handlers of the stage units and the shapes they share.
#pragma once

#include "Main/Demo/Main_SCtrlDemo.h"
#include "port/d3dxmath.h"

struct GameCamera;

constexpr f32 DEMO_PI = 3.14159265f;
// The PlayerState flag bits 0x100 to 0x4000 the handlers clear together.
constexpr u32 DEMO_PLAYER_PASSAGE_FLAGS = 0x7F00;
// The three weapon locks.
constexpr u32 DEMO_PLAYER_WEAPON_LOCKS = 0x1C0000;

// For ids that need nothing.
void Demo_NoHandler(DemoStateRecord* state);

// Stage start: the stage's enemies are released, reset and loaded again;
// with the wave, the wave script is made ready but waits (wave on starts it).
void DemoShape_StageStart(bool withWave);
void DemoShape_WaveOn();
// The game moves to stage `stage` and requests its first demo, or ends
// after the played stage in single-stage play.
void DemoShape_StageChange(s32 stage, s32 firstDemo);
// On frame 0: the boss bonus is paid; `paid` also marks the stage result
// due and lets a skip fade the music.
void DemoShape_BossEnd(DemoStateRecord* state, bool paid);
// The fighter at (-5, 0, 0) facing +X; with twist the twist is levelled.
void DemoShape_Home(bool twist);
// A one-frame camera move; manual first hands the camera to the script.
void DemoShape_Snap(GameCamera* camera, bool manual, const D3DXVECTOR3& eye, const D3DXVECTOR3& target, f32 roll);
// Music track n in the first slot; outside boss rush unless `always`.
void DemoShape_Music(s32 track, bool always, bool afterFade);
// An ambient cloud at (x, y in [y0, y1), z in [z0, z1)) unless the
// graphics quality is minimum.
// Both scroll copies become copies of the stage model `model`.
void DemoShape_ScrollCopies(s32 model);
// The ambient colours of the fighter and of the enemies.
void DemoShape_Lights(const D3DXVECTOR3& player, const D3DXVECTOR3& enemy);
void DemoShape_Cloud(u16 id, f32 x, f32 y0, f32 y1, f32 z0, f32 z1);
bool DemoShape_BossRush();
bool DemoShape_English();

#define DEMO_HANDLERS(n) \
    void DemoUpdate_##n(DemoStateRecord* state); \
    void DemoEnd_##n(DemoStateRecord* state);

DEMO_HANDLERS(1)
DEMO_HANDLERS(2)
DEMO_HANDLERS(3)
DEMO_HANDLERS(9)
DEMO_HANDLERS(10)
void DemoEnd_11(DemoStateRecord* state);
void DemoEnd_12(DemoStateRecord* state);
DEMO_HANDLERS(13)
DEMO_HANDLERS(17)
DEMO_HANDLERS(18)
DEMO_HANDLERS(19)
DEMO_HANDLERS(20)
DEMO_HANDLERS(25)
DEMO_HANDLERS(26)
DEMO_HANDLERS(27)
DEMO_HANDLERS(28)
DEMO_HANDLERS(29)
DEMO_HANDLERS(30)
DEMO_HANDLERS(33)
DEMO_HANDLERS(34)
DEMO_HANDLERS(35)
DEMO_HANDLERS(36)
DEMO_HANDLERS(41)
DEMO_HANDLERS(42)
DEMO_HANDLERS(43)
DEMO_HANDLERS(44)
DEMO_HANDLERS(45)
DEMO_HANDLERS(49)
DEMO_HANDLERS(50)
DEMO_HANDLERS(51)
void DemoUpdate_52(DemoStateRecord* state);

#undef DEMO_HANDLERS

// End of demo 52, the last of the game.
void DemoEnd_Stg6_03(DemoStateRecord* state);
