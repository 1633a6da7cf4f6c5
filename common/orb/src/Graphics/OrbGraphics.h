// The graphics module: the one Direct3D 9 device of the process, opened on
// the game window from the engine settings, with the searches that choose its
// back buffer, depth format, anti-aliasing and presentation interval. The
// game shell's device reset runs the searches again before Reset.
//
// Including this header gives the whole module: the render-state setters,
// the light and fog tables and the frame clock.
#pragma once

#include "Core/OrbTypes.h"
#include "Graphics/OrbFrameClock.h"
#include "Graphics/OrbLightFog.h"
#include "Graphics/OrbRenderState.h"
#include "port/d3d9.h"

// Opens the device on the window; false when no device could be made. Called
// once, after the window and the engine settings exist.
bool OXDX_Init(HWND window);
// Releases the device, then the Direct3D object (each only when set).
void OXDX_Release();

IDirect3DDevice9* OXDX_GetDevice();
IDirect3D9* OXDX_GetDirect3D();
// The module's own record: callers read it and write through it (the game
// shell sets Windowed and MultiSampleType before a reset).
D3DPRESENT_PARAMETERS* OXDX_GetPresentParameters();

// The first of D24S8, D24X4S4, D24FS8, D16, D15S1 that the adapter takes as
// a depth buffer for the formats; D16 and false when none does.
bool OXDX_SearchDepthFormat(D3DFORMAT* out, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat);
// Back-buffer size and format: the settings' display mode in a window; in
// full screen the narrowest 59/60 Hz mode at least that large (with the
// settings' aspect when possible), else 640x480 and display mode 1.
void OXDX_SearchResolution();
// One pass over the first `modeCount` modes of the desktop format.
void OXDX_EnumResolution(int modeCount, bool checkAspect);
// The highest sample count from `type` down to 1 that both the back buffer
// and the depth buffer take; multisampling off and the last refusal when none.
HRESULT OXDX_CheckAntialias(int type);
// Present waits for vertical sync (DEFAULT) when the settings ask for it and
// the game is full screen or the desktop runs at 59 or 60 Hz; else IMMEDIATE.
void OXDX_SetupVSync();
// Switches desktop composition off where the system offers a switch.
void OXDX_DisableAero();
