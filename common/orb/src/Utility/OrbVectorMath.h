// Small C-style helpers over the D3DX vector, matrix and quaternion types.
// Row vectors; MTX_Multiply(out, a, b) is a × b (a applied first); rows 0..2
// of a matrix are its local axes and row 3 its position. The output comes
// first and may alias an input. Functions named ...Deg take degrees; all
// other angles are radians.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

// (0, 1, 0): what the safe normalisations give for a vanishing vector.
extern const D3DXVECTOR3 VEC3_FallbackUp;

void VEC2_Copy(D3DXVECTOR2* out, const D3DXVECTOR2* v);
void VEC3_Copy(D3DXVECTOR3* out, const D3DXVECTOR3* v);
void VEC4_Copy(D3DXVECTOR4* out, const D3DXVECTOR4* v);
void VEC2_Set(D3DXVECTOR2* out, f32 x, f32 y);
void VEC3_Set(D3DXVECTOR3* out, f32 x, f32 y, f32 z);
void VEC4_Set(D3DXVECTOR4* out, f32 x, f32 y, f32 z, f32 w);
void VEC2_Zero(D3DXVECTOR2* out);
void VEC3_Zero(D3DXVECTOR3* out);
void VEC4_Zero(D3DXVECTOR4* out);
void VEC2_Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
void VEC3_Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void VEC4_Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b);
void VEC2_Sub(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
void VEC3_Sub(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void VEC4_Sub(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b);
// Per component.
void VEC2_Mul(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
void VEC3_Mul(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void VEC4_Mul(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b);
// Per component, no zero test.
void VEC2_Div(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
void VEC3_Div(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void VEC4_Div(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b);
void VEC2_Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, f32 s);
void VEC3_Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, f32 s);
void VEC4_Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, f32 s);
void VEC3_Negate(D3DXVECTOR3* out, const D3DXVECTOR3* v);
f32 VEC2_Length(const D3DXVECTOR2* v);
f32 VEC3_Length(const D3DXVECTOR3* v);
f32 VEC3_LengthSq(const D3DXVECTOR3* v);
f32 VEC3_Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
void VEC3_Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
f32 VEC3_Distance(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// a + (b - a) t.
void VEC3_Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, f32 t);
// a - (a - b) t.
void VEC2_Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, f32 t);
void VEC4_Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, f32 t);
// D3DX normalisation: a zero vector stays zero.
void VEC3_Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// A vector shorter than 1e-5 gives VEC3_FallbackUp.
void VEC3_NormalizeSafe(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// The unit direction from `from` to `to`; false and VEC3_FallbackUp when the
// points are closer than 1e-5.
bool VEC3_Direction(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to);
// Shorter than 1e-5.
bool VEC3_IsZero(const D3DXVECTOR3* v);
bool VEC2_IsZero(const D3DXVECTOR2* v);
// Every component within 1e-4.
bool VEC3_Equal(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// v × m without translation.
void VEC3_TransformNormal(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v);
void VEC3_TransformNormalUnit(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v);
// (v, 1) × m, without division by w.
void VEC3_Transform(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v);
// (red, green, blue, alpha) / 255.
void VEC4_FromArgb(D3DXVECTOR4* out, u32 argb);
// Copies between vectors and matrices and plain float slots.
void VEC3_Store(f32 dst[3], const D3DXVECTOR3* src);
void VEC3_Load(D3DXVECTOR3* dst, const f32 src[3]);
void MTX_Store(f32 dst[16], const D3DXMATRIX* src);
void MTX_Load(D3DXMATRIX* dst, const f32 src[16]);

void MTX_Copy(D3DXMATRIX* dst, const D3DXMATRIX* src);
// Rows 0..2 only.
void MTX_Copy43(D3DXMATRIX* dst, const D3DXMATRIX* src);
void MTX_Identity(D3DXMATRIX* m);
void MTX_Multiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// False, with out untouched, when m is singular.
bool MTX_Inverse(D3DXMATRIX* out, const D3DXMATRIX* m);
void MTX_ToQuaternion(D3DXQUATERNION* out, const D3DXMATRIX* m);
void MTX_FromQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Along the shorter arc.
void QUAT_Slerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, f32 t);
f32* MTX_AxisX(D3DXMATRIX* m);
f32* MTX_AxisY(D3DXMATRIX* m);
f32* MTX_AxisZ(D3DXMATRIX* m);
f32* MTX_Position(D3DXMATRIX* m);
// Row i (0..3), else null.
f32* MTX_Row(D3DXMATRIX* m, s32 i);
// The first three floats of row i (0..3); other rows do nothing.
void MTX_SetRow3(D3DXMATRIX* m, s32 i, const D3DXVECTOR3* v);
void MTX_GetRow3(D3DXVECTOR3* out, s32 i, const D3DXMATRIX* m);
// Row i of dst = row j of src, both 0..3; other rows do nothing.
void MTX_CopyRow(D3DXMATRIX* dst, s32 i, const D3DXMATRIX* src, s32 j);
// Rotation about X, Y or Z (axis 0, 1, 2); another axis writes nothing.
void MTX_RotationAxisIndexDeg(D3DXMATRIX* out, s32 axis, f32 degrees);
void MTX_RotationAxisDeg(D3DXMATRIX* out, const D3DXVECTOR3* axis, f32 degrees);
// Yaw v.y, pitch v.x, roll v.z.
void MTX_RotationYawPitchRollDeg(D3DXMATRIX* out, const D3DXVECTOR3* degrees);
// Logs "(x,y,z)".
void VEC3_Print(const D3DXVECTOR3* v);

// The unit vector at angle a from a principal axis (0, 1, 2), turned by b
// around it; sines from NUM_SinTable. Another axis writes nothing.
void VEC3_FromPolarDeg(D3DXVECTOR3* out, s32 axis, f32 a, f32 b);
// The uniform quadratic B-spline: the midpoint of p0 and p1 at t = 0, of p1
// and p2 at t = 1.
void VEC3_BSpline(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, f32 t);
// A vector in the triangle's plane, perpendicular to the edge p0->p1 and
// pointing away from p2 (not normalised); false, out untouched, for a
// degenerate triangle.
bool VEC3_EdgeOutward(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2);
// The distance from point to its foot on the segment; -100 when the foot
// lies outside the segment.
f32 VEC3_DistanceToSegment(const D3DXVECTOR3* start, const D3DXVECTOR3* end, const D3DXVECTOR3* point);
// (0, elevation, heading) in degrees.
void VEC3_ToAngleDeg(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// A random direction from the global generator.
void VEC3_RandomUnit(D3DXVECTOR3* out);
// NUM_Curve per component.
void VEC3_Curve(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to, f32 time, f32 duration, s32 kind);

// Rotations that keep the destination's translation.
// m = m × rotation about X, Y or Z (axis 0, 1, 2); another axis does nothing.
void MTX_RotateAxisDeg(D3DXMATRIX* m, s32 axis, f32 degrees);
void MTX_RotateAroundDeg(D3DXMATRIX* m, const D3DXVECTOR3* axis, f32 degrees);
// out = yaw-pitch-roll × m (yaw v.y, pitch v.x, roll v.z).
void MTX_RotateYawPitchRollDeg(D3DXMATRIX* out, const D3DXMATRIX* m, const D3DXVECTOR3* degrees);
// Position interpolated linearly, rotation by slerp.
void MTX_Interpolate(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b, f32 t);
// The slerped rotation; out keeps its own translation.
void MTX_InterpolateRotation(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b, f32 t);

// Rows 0..2 become an orthonormal basis whose row `axis` (0..2) is the unit
// direction dir; reset makes m the identity first. Another axis does nothing.
void MTX_AimAxis(D3DXMATRIX* m, s32 axis, const D3DXVECTOR3* dir, bool reset);
// The same around a reference axis the caller picks (refAxis 0..2: X, Y, Z);
// another axis or reference axis does nothing.
void MTX_AimAxisFixedUp(D3DXMATRIX* m, s32 axis, s32 refAxis, const D3DXVECTOR3* dir, bool reset);
// Translation (optional), Euler angles in radians and column scales
// (optional) of m; false at gimbal lock, where angles.x is 0.
bool MTX_Decompose(const D3DXMATRIX* m, D3DXVECTOR3* translation, D3DXVECTOR3* angles, D3DXVECTOR3* scale);
