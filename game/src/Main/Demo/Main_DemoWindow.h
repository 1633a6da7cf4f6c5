// The cut-scene layer: letterbox window, name plate, typed message, the two
// character images, credits lines, prompts and the stage result panel, and
// the stage's face images they show.
#pragma once

#include "Core/OrbTypes.h"

struct tagKIV2DOBJ;

constexpr s32 FACE_STAGES = 7;
constexpr s32 FACE_ROWS = 32;
constexpr s32 DEMO_NAME_SIZE = 32;
constexpr s32 DEMO_MESSAGE_SIZE = 128;
constexpr s32 DEMO_STAFFROLL_SIZE = 128;
// Units of two bytes the typewriter may reach.
constexpr f32 DEMO_TYPE_MAX = 64.0f;

// One face image row: file name under "DATA/IMAGE/2DFACE_nmip/" ("end"
// closes a stage's list), screen size and source rectangle.
struct FaceRow {
    char name[16];
    s32 w, h;
    s32 srcX, srcY, srcW, srcH;
};
extern const FaceRow (&FaceTable)[FACE_STAGES][FACE_ROWS];

struct FaceListEntry {
    tagKIV2DOBJ* image; // null when the file is missing
    const FaceRow* row; // null: no row loaded
};
extern FaceListEntry FaceList[FACE_ROWS];

void Demo_Draw();
void Demo_SetName(const char* text);
void Demo_SetText(const char* text);
// As Demo_SetText, typed out over `frames` frames.
void Demo_SetTextTimed(const char* text, s32 frames);
void Demo_AddStaffRoll(const char* text, f32 speed, bool underline);
void Demo_SetCharaImage(s32 slot, s32 face);
void Demo_HideCharaImage(s32 slot);
void Demo_ClearCharaImage(s32 slot);
void Demo_AimCharaImage(s32 slot, s32 frames, s32 easeMode, s32 x0, s32 y0, s32 x1, s32 y1);
// target < 0: the fighter; else the enemy pool slot when it is in use.
void Demo_AttachCharaImage(s32 slot, s32 target);
// Top-left corner of the image of `slot`, drawn on `side`.
void Demo_CharaImagePos(s32* out, s32 side, s32 slot);
void Demo_LoadFaces(s32 stage);
void Demo_ReleaseFaces();
