// The KIV layer's vector, matrix and colour helpers over the D3DX types,
// and the projection of world points onto the 640 x 480 logical screen.
// Outputs may be the same objects as inputs everywhere. Matrices use row
// vectors: a point is v x M, rows 0..2 are the local axes, row 3 the
// position. Angles are radians unless a function says degrees.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dtypes.h"
#include "port/d3dxmath.h"

void KIV_Vec3Zero(D3DXVECTOR3* v);
D3DXVECTOR3* KIV_Vec3Set(D3DXVECTOR3* v, f32 x, f32 y, f32 z);
void KIV_Vec3Copy(D3DXVECTOR3* dst, const D3DXVECTOR3* src);
void KIV_Vec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void KIV_Vec3Sub(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// Component-wise product.
void KIV_Vec3Mul(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void KIV_Vec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* a, f32 s);
// out -= (cur - target) x rate; with out = cur it moves cur toward target.
void KIV_Vec3Approach(D3DXVECTOR3* out, const D3DXVECTOR3* cur, const D3DXVECTOR3* target, f32 rate);
// b + (a - b) x t: t = 1 gives a, t = 0 gives b.
void KIV_Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, f32 t);
// The uniform quadratic B-spline point of the three control points.
void KIV_Vec3Spline(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, f32 t);
f32 KIV_Vec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void KIV_Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void KIV_Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* a);
f32 KIV_Vec3Length(const D3DXVECTOR3* a);
f32 KIV_Vec3Distance(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// v as a point (w = 1, no division by w); the matrix comes first.
void KIV_Vec3Transform(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v);
// Rotation and scale only.
void KIV_Vec3TransformNormal(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v);
// (-sin a cos b, cos a, sin a sin b) from the sine table; degrees.
void KIV_Vec3FromPolar(D3DXVECTOR3* out, f32 a, f32 b);
// (0, atan2(-d.z, |d.xy|), atan2(d.y, d.x)).
void KIV_Vec3ToAngle(D3DXVECTOR3* out, const D3DXVECTOR3* d);
// The angle in [0, 2 pi) of to - from in plane 0 (y, z), 1 (x, z) or 2 (x, y).
f32 KIV_PointAngle(const D3DXVECTOR3* from, const D3DXVECTOR3* to, int plane);
// The perpendicular of edge ab inside the triangle's plane; false (out
// unwritten) for a degenerate triangle.
bool KIV_TriEdgePerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, const D3DXVECTOR3* c);
// Modes -6..0 the seven ease curves; any other mode the trapezoid profile
// with that many acceleration frames, per component.
void KIV_Vec3Ease(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to, u32 duration, int mode, int frame);
void KIV_Vec4Set(D3DXVECTOR4* q, f32 x, f32 y, f32 z, f32 w);

void KIV_MtxIdentity(D3DXMATRIX* m);
void KIV_MtxInverse(D3DXMATRIX* out, const D3DXMATRIX* m);
// The first three floats of row 0..3; another row writes nothing.
void KIV_GetMtxRow(D3DXVECTOR3* out, int row, const D3DXMATRIX* m);
void KIV_SetMtxRow(D3DXMATRIX* m, int row, const D3DXVECTOR3* v);
// m = Rotation(angle) x m: the rotation acts in m's own frame.
void KIV_MtxRotateX(D3DXMATRIX* m, f32 angle);
void KIV_MtxRotateY(D3DXMATRIX* m, f32 angle);
void KIV_MtxRotateZ(D3DXMATRIX* m, f32 angle);
// The 3 x 3 part with the chosen row along d (d itself not normalised);
// the other rows from an auxiliary axis (Y, or X when d is nearly
// vertical). Row 3 and the fourth column stay.
void KIV_MtxFromDir(D3DXMATRIX* m, int row, const D3DXVECTOR3* d);
// The same with the auxiliary axis 0 (X), 1 (Y) or 2 (Z) chosen by the
// caller; a row other than 0..2 writes nothing.
void KIV_MtxFromDirAxis(D3DXMATRIX* m, int row, int axis, const D3DXVECTOR3* d);

// a << 24 | r << 16 | g << 8 | b, the low 8 bits of each.
u32 KIV_MakeARGB(int r, int g, int b, int a);
// The same with each value truncated toward zero first.
u32 KIV_MakeARGBF(f32 r, f32 g, f32 b, f32 a);
// (r, g, b, a), 0 to 255.
void KIV_SplitARGB(f32 out[4], u32 colour);
void KIV_SplitARGBInt(int out[4], u32 colour);

// A world point seen by view 1 (camera non-zero) or view 0 and the current
// perspective, on the 640 x 480 logical screen (origin top left, y down).
// Points behind the camera come out mirrored.
void KIV_WorldToScreen(int camera, POINT* out, const D3DXVECTOR3* p);
// The same in pixels of the current display mode.
void KIV_WorldToViewport(int camera, POINT* out, const D3DXVECTOR3* p);
