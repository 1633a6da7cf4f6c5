// The primitive batcher: simple shapes queued for one frame of drawing.
// A registration copies the shape into the next record of one shared pool
// and hands the renderer's draw list an entry with the record and the
// shape's draw function: 3D shapes to the scene list (drawn through the
// cameras), 2D shapes to the overlay list. The engine's debug displays draw
// with it. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

struct _OX2DOBJ_T;
namespace Orb {
class Model;
}

constexpr u32 OXPRIM_MAX = 65535;

// One shape's parameters, in the order of its registration's arguments.
// Vectors and matrices are stored as floats (VEC3_Store, MTX_Store).
struct _OXPRIM_T {
    union {
        struct {
            Orb::Model* model;
        } model;
        struct {
            f32 x, y, width, height; // scaled to the back buffer
            u32 colour;
        } rect;
        struct {
            f32 x, y, width, height; // scaled to the back buffer
            f32 uMin, vMin, uMax, vMax;
            u32 colour;
            _OX2DOBJ_T* texture;
        } rectTex;
        struct {
            f32 x1, y1, x2, y2, x3, y3;
            u32 colour;
        } tri2d;
        struct {
            f32 x1, y1, x2, y2;
            u32 colour1, colour2;
        } line2d;
        struct {
            u32 zTest;
            f32 p1[3], p2[3], p3[3];
            u32 colour;
        } tri;
        struct {
            u32 zTest;
            f32 p1[3], p2[3], p3[3], p4[3];
            u32 colour;
        } plane;
        struct {
            u32 zTest;
            f32 matrix[16];
            f32 min[3], max[3];
            u32 colour;
        } box;
        struct {
            u32 zTest;
            f32 centre[3];
            f32 radius;
            u32 colour;
        } circle;
        struct {
            u32 zTest;
            f32 centre[3], dir[3];
            f32 radius, stretch;
            u32 colour;
        } circleWay;
        struct {
            u32 zTest;
            f32 centre[3];
            f32 size;
            u32 colour;
        } cross;
        struct {
            u32 zTest;
            f32 p1[3], p2[3];
            u32 colour1, colour2;
        } line;
        struct {
            u32 zTest;
            f32 p0[3], p1[3];
            f32 radius;
            u32 colour;
        } capsule;
        u32 words[24];
    };
};
static_assert(sizeof(_OXPRIM_T) == 96, "24 words a record");

// Registrations: true when queued; false with "<function>: WARNING
// 登録数オーバー" when the pool is full, and false without a renderer.
// 2D rectangles take logical coordinates (times the renderer's scale,
// moved down by its offset); triangles and lines take back-buffer pixels.
// The model's own drawing in the scene list, with the given priority; the
// model must live until the list is drawn.
bool OXPRIM_Model(u32 layer, u32 priority, Orb::Model* model);
bool OXPRIM_2DRect(u32 layer, float x, float y, float width, float height, u32 colour);
// The texture's source rectangle (uMin, vMin) .. (uMin + uMax, vMin + vMax)
// in texels, as OXTEX_Draw takes it.
bool OXPRIM_2DRectTex(u32 layer, float x, float y, float width, float height, _OX2DOBJ_T* texture, float uMin,
                      float vMin, float uMax, float vMax, u32 colour);
bool OXPRIM_2DTri(u32 layer, float x1, float y1, float x2, float y2, float x3, float y3, u32 colour);
bool OXPRIM_2DLine(u32 layer, float x1, float y1, float x2, float y2, u32 colour1, u32 colour2);
// zTest is D3DRS_ZENABLE while the shape is drawn.
bool OXPRIM_Tri(u32 layer, u8 zTest, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3,
                u32 colour);
bool OXPRIM_Plane(u32 layer, u8 zTest, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3,
                  const D3DXVECTOR3* p4, u32 colour);
// The edges of the box min..max placed by the matrix.
bool OXPRIM_Box(u32 layer, u8 zTest, const D3DXMATRIX* matrix, const D3DXVECTOR3* min, const D3DXVECTOR3* max,
                u32 colour);
// Facing the renderer's first camera.
bool OXPRIM_Circle(u32 layer, u8 zTest, const D3DXVECTOR3* centre, float radius, u32 colour);
// An ellipse across dir, stretched by (stretch + 1) on its first axis.
bool OXPRIM_CircleWay(u32 layer, u8 zTest, const D3DXVECTOR3* centre, const D3DXVECTOR3* dir, float radius,
                      float stretch, u32 colour);
bool OXPRIM_Cross(u32 layer, u8 zTest, const D3DXVECTOR3* centre, float size, u32 colour);
bool OXPRIM_Line(u32 layer, u8 zTest, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, u32 colour1, u32 colour2);
// Points closer than 1e-4 give a circle, a radius below 1e-4 a line.
bool OXPRIM_Capsule(u32 layer, u8 zTest, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, float radius, u32 colour);

// Composites: each part registers on its own (and warns on its own).
// The outline p1-p2-p3-p4; true.
bool OXPRIM_QuadLine(u32 layer, u8 zTest, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3,
                     const D3DXVECTOR3* p4, u32 colour);
// The matrix's axes from its position: X red, Y green, Z blue. The result
// of the last registration.
bool OXPRIM_Axis(u32 layer, u8 zTest, const D3DXMATRIX* m, float length);
bool OXPRIM_AxisTri(u32 layer, u8 zTest, const D3DXMATRIX* m, float length);
// count + 1 lines each way across the XZ plane, centred on the origin.
void OXPRIM_Grid(u32 layer, float spacing, int count, u32 colour);

// The pool: Clear empties it and clears every record; Reset empties it
// unless keep. The records must stay until the draw lists pointing at them
// have been drawn, so this belongs after a frame's drawing.
void OXPRIM_Clear();
void OXPRIM_Reset(bool keep);
u32 OXPRIM_GetCount();

// The draw functions the draw list calls with a record.
void OXPRIM_SetState(u8 zTest);
// Draws the model, then sets the world transform back to the identity.
void OXPRIM_ModelDraw(const _OXPRIM_T* record);
// The model through the effect "motion_blur.cfx" with a trail read from the
// renderer's frame texture; nothing is drawn without the effect.
void OXPRIM_ModelBlurDraw(const _OXPRIM_T* record);
void OXPRIM_Draw2DRect(const _OXPRIM_T* record);
void OXPRIM_Draw2DRectTex(const _OXPRIM_T* record);
void OXPRIM_Draw2DTri(const _OXPRIM_T* record);
void OXPRIM_Draw2DLine(const _OXPRIM_T* record);
void OXPRIM_DrawTri(const _OXPRIM_T* record);
void OXPRIM_DrawPlane(const _OXPRIM_T* record);
void OXPRIM_DrawBox(const _OXPRIM_T* record);
void OXPRIM_DrawCircle(const _OXPRIM_T* record);
void OXPRIM_DrawCircleWay(const _OXPRIM_T* record);
void OXPRIM_DrawCross(const _OXPRIM_T* record);
void OXPRIM_DrawLine(const _OXPRIM_T* record);
void OXPRIM_DrawCapsule(const _OXPRIM_T* record);
