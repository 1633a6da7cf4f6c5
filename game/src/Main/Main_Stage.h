// The stage state record: draw flags, scroll, sun and flare, ambient
// colours, dimming, clear colour, shadow colours and floor.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Mesh.h"
#include "port/d3dxmath.h"

struct StageStateRecord {
    u32 drawFlags;
    u32 scrollFlags;
    tagKIVMESH scrollCopy[2];
    D3DXVECTOR3 scrollPos;
    D3DXVECTOR3 scrollSpeed;
    D3DXVECTOR3 scrollSpeedTarget;
    D3DXVECTOR3 scrollRot;
    D3DXVECTOR3 scrollRotSpeed;
    D3DXVECTOR3 scrollRotSpeedTarget;
    D3DXVECTOR3 scrollSize;
    tagKIVMESH* sunMesh;
    tagKIV2DOBJ* flareImage;
    D3DXVECTOR3 sunPos;
    s32 sunScreen[2];
    s16 flareAlpha;
    tagKIVMESH* bgModel;
    D3DXVECTOR3 bgRot;
    f32 bgColor[4];
    f32 scrollColor[4];
    f32 darkness;
    f32 darknessTarget;
    u32 clearColor;
    s32 scrollDrawMode;
    u32 shadowColor;
    u32 shadowRimColor;
    f32 shadowFloor;
};

extern StageStateRecord StageState;
