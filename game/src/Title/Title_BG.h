// The title's backdrop: a swelling sea grid drawn with two drifting texture
// passes and, at the highest quality, a glittering band toward the sun,
// two scrolling cloud layers, the sun with its glare through the stage
// state, and a camera whose eye and view direction
// follow endless quadratic B-splines through random control points (drawn
// from the general random stream only). Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"
#include "port/d3dxmath.h"

#include "KIV/KIV_Mesh.h"

constexpr int TITLE_SEA_SIZE = 32;

struct TitleSky {
    // "SKY.X" of "DATA/IMAGE/STAGE/TITLE\", scaled 8.
    tagKIVMESH* mesh;
    // The upper layer (y 150) and the lower one (y 140).
    D3DXVECTOR3 layerA;
    D3DXVECTOR3 layerB;
    // Degrees driving the sideways sway of each layer.
    f32 swayA;
    f32 swayB;
    // Length of one copy of a layer along z.
    f32 length;
};

struct TitleSea {
    tagKIV2DOBJ* texture;
    // Row i runs along z, column j along x.
    D3DXVECTOR3 pos[TITLE_SEA_SIZE][TITLE_SEA_SIZE];
    u32 color[TITLE_SEA_SIZE][TITLE_SEA_SIZE];
    // Degrees: wobble of the first and second texture pass.
    f32 phaseA;
    f32 phaseB;
    // 0 to 1: drift of the two passes.
    f32 scrollA;
    f32 scrollB;
    // Degrees: the swell of the rows.
    f32 wave;
};

struct TitleCamPath {
    D3DXVECTOR3 point;
    D3DXVECTOR3 p0;
    D3DXVECTOR3 p1;
    D3DXVECTOR3 p2;
    // Parameter advance per frame.
    f32 rate;
    // 0 to 1.
    f32 t;
};

extern TitleSky TitleSkyLayers;
extern TitleSea TitleSeaGrid;
extern TitleCamPath TitleEyePath;
extern TitleCamPath TitleDirPath;

// Where the title puts the sun.
extern const D3DXVECTOR3 TitleSunPosition;

// Sine and cosine of degrees through the KIV sine table.
f32 Title_Sin(f32 degrees);
f32 Title_Cos(f32 degrees);

void TitleSky_Update(TitleSky* sky, f32 sway, f32 speedA, f32 speedB);
void TitleSea_Update(TitleSea* sea);
void TitleSea_Draw();
// The next point of the path; past the end of a segment the control points
// move on by `newPoint` and the rate is taken anew.
void TitleCamPath_Update(TitleCamPath* path, f32 rate, const D3DXVECTOR3* newPoint);

void TitleSky_Draw();
// The sun as a camera-facing billboard, its screen point and the glare
// that grows as it nears the screen centre.
void TitleSun_Update();

// The backdrop's share of the title's entry (the layers, the sea and the
// sun first, the camera paths after the effect pools), frame, render and
// release.
void TitleBG_Setup();
void TitleBG_SetupCamera();
void TitleBG_Update();
void TitleBG_Draw();
void TitleBG_Release();
