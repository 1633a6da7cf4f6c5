// The model test process: a viewer in which a developer drops an X or KMF
// file onto the window and moves, turns and scales it in the game's scene,
// inspects bone positions and switches materials on and off.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main.h"
#include "port/d3dxmath.h"

struct tagKIVMESH;
struct tagKIV3DOBJ;

constexpr u32 MODELTEST_BONE_MAX = 99;

// The rows of the model information, selected by the mouse.
enum : u32 {
    MODELTEST_ROW_POSITION = 0,
    MODELTEST_ROW_ROTATION = 1,
    MODELTEST_ROW_SCALE = 2,
    MODELTEST_ROW_BONE = 3,
    MODELTEST_ROW_MATERIAL = 4,
    MODELTEST_ROWS = 5,
};

struct ModelTestStateRecord {
    u32 row;
    D3DXVECTOR3 position;
    D3DXVECTOR3 rotation; // radians; z stays 0
    D3DXVECTOR3 scale;
    u32 bone; // 0 to 99
    D3DXVECTOR3 boneOffset;
    u32 material;
    // At most one of the two is loaded.
    tagKIVMESH* mesh;
    tagKIV3DOBJ* object;
};
extern ModelTestStateRecord ModelTestState;

void ModelTest_Initialize(u32 stage, u32 scene);
void ModelTest_Update();
void ModelTest_Render();
void ModelTest_Release();
void ModelTest_OnDeviceLost();
void ModelTest_OnDeviceRestored();
// A file dropped onto the window: ".x" loads an X mesh, ".kmf" a 3D object;
// false for any other file or a failed load.
bool ModelTest_LoadDroppedFile(const char* path);
// The five information lines as drawn.
void ModelTest_FormatLine(u32 row, char* out, u32 size);
