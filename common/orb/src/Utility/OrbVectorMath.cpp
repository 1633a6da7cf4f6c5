/*
 * Provides vector, matrix and quaternion helpers over D3DX, using its row-vector layout: rows 0 to
 * 2 of a matrix are the axes and row 3 the position. Simple operations write a result built from
 * their inputs, while the matrix helpers near the end combine rotations, interpolate or build a
 * basis from a direction. Several of those save a position first and put it back last, because the
 * D3DX call overwrites the whole matrix. Angles are taken in degrees and converted here, but
 * MTX_Decompose returns radians.
 */
#include "Utility/OrbVectorMath.h"

#include "Debug/OrbLogger.h"
#include "Utility/OrbMathFunction.h"

#include <cmath>
#include <cstring>

// Stands in for a direction when VEC3_NormalizeSafe or VEC3_Direction gets a vector too short to
// have one.
const D3DXVECTOR3 VEC3_FallbackUp(0.0f, 1.0f, 0.0f);

namespace {

constexpr f32 kDegToRad = 0.017453293f;
// Double precision, so the products in VEC3_ToAngleDeg are rounded to float only once, by the
// cast.
constexpr f64 kRadToDeg = 57.29577791868205;
// Compared with plain lengths, not squared ones.
constexpr f32 kVanishing = 1e-5f;

D3DXVECTOR3 Row3(const D3DXMATRIX& m, s32 i)
{
    return D3DXVECTOR3(m.m[i][0], m.m[i][1], m.m[i][2]);
}

// Leaves the fourth element of the row as it is, so restoring a position does not touch its w.
void SetRow(D3DXMATRIX* m, s32 i, const D3DXVECTOR3& v)
{
    m->m[i][0] = v.x;
    m->m[i][1] = v.y;
    m->m[i][2] = v.z;
}

D3DXVECTOR3 CrossOf(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    VEC3_Cross(&out, &a, &b);
    return out;
}

D3DXVECTOR3 NormalOf(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// Sine and cosine of an angle in degrees from the table: the angle in 65536
// units, rounded, then taken to the table's 14 bits.
void SinCosDeg(f32 degrees, f32* sine, f32* cosine)
{
    // Subtracting the negated product adds 2 before the shift, which rounds to the nearest table
    // step: 1 degree is 182 units, and 184 >> 2 is 46. 90 degrees gives 4096, a quarter of the
    // 16384 entries, which is why the cosine is read 4096 further on. The masks wrap negative
    // angles and full turns.
    const s32 index = (2 - static_cast<s32>(degrees * -182.04444f)) >> 2;
    *sine = NUM_SinTable[index & 0x3FFF];
    *cosine = NUM_SinTable[(index + 4096) & 0x3FFF];
}

// Writes the basis rows in the given order into rows 0..2.
void SetBasis(D3DXMATRIX* m, const D3DXVECTOR3& r0, const D3DXVECTOR3& r1, const D3DXVECTOR3& r2)
{
    SetRow(m, 0, r0);
    SetRow(m, 1, r1);
    SetRow(m, 2, r2);
}

} // namespace

// memmove keeps this and the other copies defined when source and destination overlap or are the
// same object.
void VEC2_Copy(D3DXVECTOR2* out, const D3DXVECTOR2* v)
{
    std::memmove(out, v, sizeof(D3DXVECTOR2));
}

void VEC3_Copy(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    std::memmove(out, v, sizeof(D3DXVECTOR3));
}

void VEC4_Copy(D3DXVECTOR4* out, const D3DXVECTOR4* v)
{
    std::memmove(out, v, sizeof(D3DXVECTOR4));
}

void VEC2_Set(D3DXVECTOR2* out, f32 x, f32 y)
{
    *out = D3DXVECTOR2(x, y);
}

void VEC3_Set(D3DXVECTOR3* out, f32 x, f32 y, f32 z)
{
    *out = D3DXVECTOR3(x, y, z);
}

void VEC4_Set(D3DXVECTOR4* out, f32 x, f32 y, f32 z, f32 w)
{
    *out = D3DXVECTOR4(x, y, z, w);
}

void VEC2_Zero(D3DXVECTOR2* out)
{
    *out = D3DXVECTOR2(0.0f, 0.0f);
}

void VEC3_Zero(D3DXVECTOR3* out)
{
    *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void VEC4_Zero(D3DXVECTOR4* out)
{
    *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
}

// Here and in the component-wise functions below, the full result is built before the assignment,
// so out may be one of the inputs.
void VEC2_Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    *out = D3DXVECTOR2(a->x + b->x, a->y + b->y);
}

void VEC3_Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
}

void VEC4_Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    *out = D3DXVECTOR4(a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w);
}

void VEC2_Sub(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    *out = D3DXVECTOR2(a->x - b->x, a->y - b->y);
}

void VEC3_Sub(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x - b->x, a->y - b->y, a->z - b->z);
}

void VEC4_Sub(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    *out = D3DXVECTOR4(a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w);
}

void VEC2_Mul(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    *out = D3DXVECTOR2(a->x * b->x, a->y * b->y);
}

void VEC3_Mul(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x * b->x, a->y * b->y, a->z * b->z);
}

void VEC4_Mul(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    *out = D3DXVECTOR4(a->x * b->x, a->y * b->y, a->z * b->z, a->w * b->w);
}

// A zero component in b gives an infinity or a NaN in that component; the other one is unaffected.
void VEC2_Div(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    *out = D3DXVECTOR2(a->x / b->x, a->y / b->y);
}

void VEC3_Div(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x / b->x, a->y / b->y, a->z / b->z);
}

void VEC4_Div(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    *out = D3DXVECTOR4(a->x / b->x, a->y / b->y, a->z / b->z, a->w / b->w);
}

void VEC2_Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, f32 s)
{
    *out = D3DXVECTOR2(v->x * s, v->y * s);
}

void VEC3_Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, f32 s)
{
    *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
}

void VEC4_Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, f32 s)
{
    *out = D3DXVECTOR4(v->x * s, v->y * s, v->z * s, v->w * s);
}

void VEC3_Negate(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    VEC3_Scale(out, v, -1.0f);
}

f32 VEC2_Length(const D3DXVECTOR2* v)
{
    return std::sqrt(v->x * v->x + v->y * v->y);
}

f32 VEC3_Length(const D3DXVECTOR3* v)
{
    return std::sqrt(VEC3_LengthSq(v));
}

f32 VEC3_LengthSq(const D3DXVECTOR3* v)
{
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

f32 VEC3_Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// The order of the operands sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and exchanging them
// gives (0,0,-1).
void VEC3_Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    // A separate product lets out be a or b; writing x straight to out would spoil the terms for y
    // and z.
    const D3DXVECTOR3 product(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = product;
}

f32 VEC3_Distance(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    D3DXVECTOR3 d;
    VEC3_Sub(&d, a, b);
    return VEC3_Length(&d);
}

// t is not clamped, so values outside 0 to 1 extrapolate: from 0 to 10, t = 1.5 gives 15.
void VEC3_Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, f32 t)
{
    *out = D3DXVECTOR3(a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t);
}

void VEC2_Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, f32 t)
{
    *out = D3DXVECTOR2(a->x - (a->x - b->x) * t, a->y - (a->y - b->y) * t);
}

void VEC4_Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, f32 t)
{
    *out = D3DXVECTOR4(a->x - (a->x - b->x) * t, a->y - (a->y - b->y) * t, a->z - (a->z - b->z) * t,
                       a->w - (a->w - b->w) * t);
}

void VEC3_Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    D3DXVec3Normalize(out, v);
}

void VEC3_NormalizeSafe(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    // The length is tested first because a vanishing vector has no usable direction to scale up.
    if (VEC3_Length(v) < kVanishing) {
        *out = VEC3_FallbackUp;
    } else {
        D3DXVec3Normalize(out, v);
    }
}

// Unit vector pointing from the first point to the second. When they lie closer than 1e-5, out
// still receives a usable unit vector and the false result tells that it is the fallback.
bool VEC3_Direction(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to)
{
    D3DXVECTOR3 d;
    VEC3_Sub(&d, to, from);
    const f32 length = VEC3_Length(&d);
    if (length < kVanishing) {
        *out = VEC3_FallbackUp;
        return false;
    }
    VEC3_Scale(out, &d, 1.0f / length);
    return true;
}

bool VEC3_IsZero(const D3DXVECTOR3* v)
{
    return VEC3_Length(v) < kVanishing;
}

bool VEC2_IsZero(const D3DXVECTOR2* v)
{
    return VEC2_Length(v) < kVanishing;
}

// Each axis is compared on its own with an inclusive 1e-4, so the points may be slightly further
// apart than that along a diagonal. A NaN component makes the result false.
bool VEC3_Equal(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    return std::fabs(a->x - b->x) <= 1e-4f && std::fabs(a->y - b->y) <= 1e-4f && std::fabs(a->z - b->z) <= 1e-4f;
}

// Directions ignore the matrix's translation row; VEC3_Transform is the variant for points. The
// matrix comes before the vector here, the reverse of the D3DX call.
void VEC3_TransformNormal(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v)
{
    D3DXVec3TransformNormal(out, v, m);
}

void VEC3_TransformNormalUnit(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v)
{
    D3DXVec3TransformNormal(out, v, m);
    // Scaling in the matrix changes the length, so the result is made unit length again.
    D3DXVec3Normalize(out, out);
}

// Treats v as a point with w = 1 and drops the resulting w without dividing by it, so a
// perspective matrix yields undivided coordinates.
void VEC3_Transform(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v)
{
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, v, m);
    *out = D3DXVECTOR3(h.x, h.y, h.z);
}

// Reorders the bytes to red, green, blue, alpha and maps 0 to 255 onto 0 to 1: 0x80FF0000 becomes
// (1, 0, 0, 0.502).
void VEC4_FromArgb(D3DXVECTOR4* out, u32 argb)
{
    *out = D3DXVECTOR4(static_cast<f32>(((argb >> 16) & 0xFFu) / 255.0), static_cast<f32>(((argb >> 8) & 0xFFu) / 255.0),
                       static_cast<f32>((argb & 0xFFu) / 255.0), static_cast<f32>(((argb >> 24) & 0xFFu) / 255.0));
}

void VEC3_Store(f32 dst[3], const D3DXVECTOR3* src)
{
    std::memmove(dst, src, 3 * sizeof(f32));
}

void VEC3_Load(D3DXVECTOR3* dst, const f32 src[3])
{
    std::memmove(dst, src, 3 * sizeof(f32));
}

void MTX_Store(f32 dst[16], const D3DXMATRIX* src)
{
    std::memmove(dst, src, 16 * sizeof(f32));
}

void MTX_Load(D3DXMATRIX* dst, const f32 src[16])
{
    std::memmove(dst, src, 16 * sizeof(f32));
}

void MTX_Copy(D3DXMATRIX* dst, const D3DXMATRIX* src)
{
    std::memmove(dst, src, sizeof(D3DXMATRIX));
}

// Twelve floats are rows 0 to 2 with their fourth elements. Row 3, the position, keeps what dst
// held.
void MTX_Copy43(D3DXMATRIX* dst, const D3DXMATRIX* src)
{
    std::memmove(dst, src, 12 * sizeof(f32));
}

void MTX_Identity(D3DXMATRIX* m)
{
    *m = D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void MTX_Multiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    D3DXMatrixMultiply(out, a, b);
}

// D3DX returns null for a matrix without an inverse, which becomes false here. The determinant is
// not requested.
bool MTX_Inverse(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    return D3DXMatrixInverse(out, nullptr, m) != nullptr;
}

void MTX_ToQuaternion(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    D3DXQuaternionRotationMatrix(out, m);
}

void MTX_FromQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    D3DXMatrixRotationQuaternion(out, q);
}

void QUAT_Slerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, f32 t)
{
    D3DXQuaternionSlerp(out, a, b, t);
}

// This and the next three functions return a pointer into the matrix itself, so writes through it
// change the matrix and it must not outlive m.
f32* MTX_AxisX(D3DXMATRIX* m)
{
    return m->m[0];
}

f32* MTX_AxisY(D3DXMATRIX* m)
{
    return m->m[1];
}

f32* MTX_AxisZ(D3DXMATRIX* m)
{
    return m->m[2];
}

f32* MTX_Position(D3DXMATRIX* m)
{
    return m->m[3];
}

// Null for an index outside 0 to 3, so a computed index needs a check of the result.
f32* MTX_Row(D3DXMATRIX* m, s32 i)
{
    return (i >= 0 && i < 4) ? m->m[i] : nullptr;
}

void MTX_SetRow3(D3DXMATRIX* m, s32 i, const D3DXVECTOR3* v)
{
    if (i >= 0 && i < 4) {
        SetRow(m, i, *v);
    }
}

// An index outside 0 to 3 leaves out unwritten, with no sign to the caller.
void MTX_GetRow3(D3DXVECTOR3* out, s32 i, const D3DXMATRIX* m)
{
    if (i >= 0 && i < 4) {
        *out = Row3(*m, i);
    }
}

// Copies all four elements, the w included, unlike the Row3 functions. Both indices must be valid
// or nothing is copied.
void MTX_CopyRow(D3DXMATRIX* dst, s32 i, const D3DXMATRIX* src, s32 j)
{
    if (i >= 0 && i < 4 && j >= 0 && j < 4) {
        std::memmove(dst->m[i], src->m[j], 4 * sizeof(f32));
    }
}

void MTX_RotationAxisIndexDeg(D3DXMATRIX* out, s32 axis, f32 degrees)
{
    const f32 angle = degrees * kDegToRad;
    switch (axis) {
    case 0:
        D3DXMatrixRotationX(out, angle);
        break;
    case 1:
        D3DXMatrixRotationY(out, angle);
        break;
    case 2:
        D3DXMatrixRotationZ(out, angle);
        break;
    // out is left unwritten for another axis, so callers that multiply by it test the axis
    // beforehand.
    default:
        break;
    }
}

void MTX_RotationAxisDeg(D3DXMATRIX* out, const D3DXVECTOR3* axis, f32 degrees)
{
    D3DXMatrixRotationAxis(out, axis, degrees * kDegToRad);
}

void MTX_RotationYawPitchRollDeg(D3DXMATRIX* out, const D3DXVECTOR3* degrees)
{
    // D3DX takes yaw, pitch, roll, which are the turns about Y, X and Z; hence the y, x, z order
    // of the arguments.
    D3DXMatrixRotationYawPitchRoll(out, degrees->y * kDegToRad, degrees->x * kDegToRad, degrees->z * kDegToRad);
}

void VEC3_Print(const D3DXVECTOR3* v)
{
    Orb::Logger::Print("(%4.2f,%4.2f,%4.2f)\n", v->x, v->y, v->z);
}

// Direction at angle a from the chosen axis, turned by b around it. With axis 0, a = 0 gives
// (1,0,0), and a = 90 with b = 0 gives (0,0,-1). The three cases are the same formula with the
// components shifted round. Precision is that of the sine table, and another axis leaves out
// unwritten.
void VEC3_FromPolarDeg(D3DXVECTOR3* out, s32 axis, f32 a, f32 b)
{
    f32 sinA;
    f32 cosA;
    f32 sinB;
    f32 cosB;
    SinCosDeg(a, &sinA, &cosA);
    SinCosDeg(b, &sinB, &cosB);
    switch (axis) {
    case 0:
        *out = D3DXVECTOR3(cosA, sinA * sinB, -sinA * cosB);
        break;
    case 1:
        *out = D3DXVECTOR3(-sinA * cosB, cosA, sinA * sinB);
        break;
    case 2:
        *out = D3DXVECTOR3(sinA * sinB, -sinA * cosB, cosA);
        break;
    default:
        break;
    }
}

// Quadratic B-spline segment. The weights add up to 1 for every t; t = 0 gives 0.5, 0.5, 0, the
// midpoint of p0 and p1, and t = 1 the midpoint of p1 and p2. The curve is therefore only drawn
// towards p1, and successive segments sharing two points join up.
void VEC3_BSpline(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, f32 t)
{
    const f32 u = 1.0f - t;
    const f32 w0 = 0.5f * u * u;
    const f32 w1 = u * t + 0.5f;
    const f32 w2 = 0.5f * t * t;
    *out = D3DXVECTOR3(w0 * p0->x + w1 * p1->x + w2 * p2->x, w0 * p0->y + w1 * p1->y + w2 * p2->y,
                       w0 * p0->z + w1 * p1->z + w2 * p2->z);
}

// Gives a vector in the triangle's plane, perpendicular to the edge p0-p1 and pointing away from
// p2. For (0,0,0), (1,0,0), (0,1,0) the normal is (0,0,1) and the result (0,-1,0). It is not
// normalised.
bool VEC3_EdgeOutward(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2)
{
    D3DXVECTOR3 e1;
    D3DXVECTOR3 e2;
    VEC3_Sub(&e1, p1, p0);
    VEC3_Sub(&e2, p2, p0);
    const D3DXVECTOR3 normal = CrossOf(e1, e2);
    // This length is twice the triangle's area, so nearly collinear points are refused and out
    // stays untouched.
    if (VEC3_Length(&normal) < 0.001f) {
        return false;
    }
    *out = CrossOf(e1, normal);
    return true;
}

// Distance to the segment's interior only. A point whose foot falls beyond either end gets the
// marker -100 instead of the distance to that end, so test for a negative result. start and end
// must differ, as the squared length is the divisor.
f32 VEC3_DistanceToSegment(const D3DXVECTOR3* start, const D3DXVECTOR3* end, const D3DXVECTOR3* point)
{
    D3DXVECTOR3 d;
    D3DXVECTOR3 w;
    VEC3_Sub(&d, end, start);
    VEC3_Sub(&w, point, start);
    const f32 t = VEC3_Dot(&w, &d) / VEC3_Dot(&d, &d);
    if (t < 0.0f || t > 1.0f) {
        return -100.0f;
    }
    D3DXVECTOR3 foot;
    VEC3_Scale(&foot, &d, t);
    // Both vectors are relative to start. For a segment from the origin to (10,0,0) and the point
    // (4,3,0), t is 0.4, foot is (4,0,0) and the result 3.
    return VEC3_Distance(&foot, &w);
}

// Angles of a direction in a Z-up frame, independent of its length. The heading runs from +X
// towards +Y, so (1,1,0) gives 45, and the elevation is negative upwards, so (0,0,1) gives -90.
// The x angle is always 0, since a direction holds no roll.
void VEC3_ToAngleDeg(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const f32 flat = std::sqrt(v->x * v->x + v->y * v->y);
    const f32 elevation = static_cast<f32>(std::atan2(-v->z, flat) * kRadToDeg);
    const f32 heading = static_cast<f32>(std::atan2(v->y, v->x) * kRadToDeg);
    *out = D3DXVECTOR3(0.0f, elevation, heading);
}

void VEC3_RandomUnit(D3DXVECTOR3* out)
{
    // Separate statements fix the order of the draws; as constructor arguments they could be
    // evaluated in another order and give a different vector for the same random sequence.
    const f32 x = NUM_RandFloatRange(-1.0f, 1.0f);
    const f32 y = NUM_RandFloatRange(-1.0f, 1.0f);
    const f32 z = NUM_RandFloatRange(-1.0f, 1.0f);
    const D3DXVECTOR3 v(x, y, z);
    D3DXVec3Normalize(out, &v);
}

void VEC3_Curve(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to, f32 time, f32 duration, s32 kind)
{
    // Returns the exact target once the time is up. It also keeps a duration of 0 away from
    // NUM_Curve for times from 0 on.
    if (time >= duration) {
        VEC3_Copy(out, to);
        return;
    }
    *out = D3DXVECTOR3(NUM_Curve(from->x, to->x, time, duration, kind), NUM_Curve(from->y, to->y, time, duration, kind),
                       NUM_Curve(from->z, to->z, time, duration, kind));
}

void MTX_RotateAxisDeg(D3DXMATRIX* m, s32 axis, f32 degrees)
{
    // Checked before anything else because the rotation below would stay unset for another axis.
    if (axis < 0 || axis > 2) {
        return;
    }
    const D3DXVECTOR3 position = Row3(*m, 3);
    D3DXMATRIX rotation;
    MTX_RotationAxisIndexDeg(&rotation, axis, degrees);
    // The rotation is on the right, so with row vectors it turns about the fixed outer axes and
    // would swing the position round the origin too; the saved row undoes that part.
    D3DXMatrixMultiply(m, m, &rotation);
    SetRow(m, 3, position);
}

// Same scheme as MTX_RotateAxisDeg, but about a free axis given in outer coordinates.
void MTX_RotateAroundDeg(D3DXMATRIX* m, const D3DXVECTOR3* axis, f32 degrees)
{
    const D3DXVECTOR3 position = Row3(*m, 3);
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, axis, degrees * kDegToRad);
    D3DXMatrixMultiply(m, m, &rotation);
    SetRow(m, 3, position);
}

void MTX_RotateYawPitchRollDeg(D3DXMATRIX* out, const D3DXMATRIX* m, const D3DXVECTOR3* degrees)
{
    // The position kept is the one out holds on entry, not the one in m; they agree when both are
    // the same matrix. It has to be read before the product overwrites it.
    const D3DXVECTOR3 position = Row3(*out, 3);
    D3DXMATRIX rotation;
    MTX_RotationYawPitchRollDeg(&rotation, degrees);
    // The rotation is on the left here, so it is applied before m, about the object's own axes.
    D3DXMatrixMultiply(out, &rotation, m);
    SetRow(out, 3, position);
}

// Blends the position linearly and the rotation along the quaternion arc. A quaternion holds no
// scale, so the inputs should be pure rotations with a position, and the result has none. Both
// inputs are read before out is written, so out may be a or b.
void MTX_Interpolate(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b, f32 t)
{
    const D3DXVECTOR3 pa = Row3(*a, 3);
    const D3DXVECTOR3 pb = Row3(*b, 3);
    D3DXVECTOR3 position;
    VEC3_Lerp(&position, &pa, &pb, t);
    D3DXQUATERNION qa;
    D3DXQUATERNION qb;
    D3DXQuaternionRotationMatrix(&qa, a);
    D3DXQuaternionRotationMatrix(&qb, b);
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &qa, &qb, t);
    D3DXMatrixRotationQuaternion(out, &q);
    // Must come last, since building the matrix from the quaternion resets row 3.
    SetRow(out, 3, position);
}

// Like MTX_Interpolate, but the positions of a and b are ignored and out keeps the one it has on
// entry.
void MTX_InterpolateRotation(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b, f32 t)
{
    const D3DXVECTOR3 position = Row3(*out, 3);
    D3DXQUATERNION qa;
    D3DXQUATERNION qb;
    D3DXQuaternionRotationMatrix(&qa, a);
    D3DXQuaternionRotationMatrix(&qb, b);
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &qa, &qb, t);
    D3DXMatrixRotationQuaternion(out, &q);
    SetRow(out, 3, position);
}

// Points the chosen axis row along dir and fills the other two with unit vectors perpendicular to
// it. dir is stored as given, so it should have unit length, which the 0.9 test also assumes.
// Without reset the position and fourth column survive; with it the position becomes zero. A bad
// axis leaves m unchanged, even with reset.
void MTX_AimAxis(D3DXMATRIX* m, s32 axis, const D3DXVECTOR3* dir, bool reset)
{
    if (axis < 0 || axis > 2) {
        return;
    }
    if (reset) {
        MTX_Identity(m);
    }
    // A reference never close to parallel with dir.
    const D3DXVECTOR3 reference = std::fabs(dir->y) <= 0.9f ? D3DXVECTOR3(0.0f, 1.0f, 0.0f) : D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 d = *dir;
    const D3DXVECTOR3 s = NormalOf(CrossOf(reference, d));
    const D3DXVECTOR3 u = NormalOf(CrossOf(s, d));
    switch (axis) {
    case 0:
        SetBasis(m, d, s, -u);
        break;
    case 1:
        SetBasis(m, u, d, s);
        break;
    default:
        SetBasis(m, s, u, d);
        break;
    }
}

// Variant of MTX_AimAxis in which the caller picks the outer axis that settles the roll. dir must
// not be parallel to that axis, or the cross product vanishes and leaves no direction for the
// other rows.
void MTX_AimAxisFixedUp(D3DXMATRIX* m, s32 axis, s32 refAxis, const D3DXVECTOR3* dir, bool reset)
{
    if (axis < 0 || axis > 2 || refAxis < 0 || refAxis > 2) {
        return;
    }
    if (reset) {
        MTX_Identity(m);
    }
    D3DXVECTOR3 reference(0.0f, 0.0f, 0.0f);
    reference[refAxis] = 1.0f;
    const D3DXVECTOR3 d = *dir;
    const D3DXVECTOR3 s = NormalOf(CrossOf(d, reference));
    // t is the reference axis made perpendicular to d, so it leans towards that axis. For d =
    // (1,0,0) and refAxis 1, s is (0,0,1) and t (0,1,0), which with axis 0 gives the identity
    // basis.
    const D3DXVECTOR3 t = NormalOf(CrossOf(s, d));
    switch (axis) {
    case 0:
        SetBasis(m, d, t, s);
        break;
    case 1:
        SetBasis(m, s, d, t);
        break;
    default:
        SetBasis(m, t, s, d);
        break;
    }
}

// Splits a matrix into position, scale and angles in radians. The angles describe a turn about Z,
// then Y, then X with row vectors. translation and scale may be null, but angles is always
// written. The lengths are never negative, so mirroring does not show in scale.
bool MTX_Decompose(const D3DXMATRIX* m, D3DXVECTOR3* translation, D3DXVECTOR3* angles, D3DXVECTOR3* scale)
{
    D3DXMATRIX work = *m;
    if (translation) {
        *translation = Row3(work, 3);
    }
    // Lengths are taken down the columns, which measures a scale applied after the rotation.
    // Dividing them out leaves the pure rotation that the angle formulas need; a zero column is
    // skipped to avoid dividing by zero.
    for (s32 c = 0; c < 3; ++c) {
        const f32 length =
            std::sqrt(work.m[0][c] * work.m[0][c] + work.m[1][c] * work.m[1][c] + work.m[2][c] * work.m[2][c]);
        if (scale) {
            (*scale)[c] = length;
        }
        if (length != 0.0f) {
            for (s32 r = 0; r < 3; ++r) {
                work.m[r][c] /= length;
            }
        }
    }
    // k is the cosine of the Y angle. A quarter turn about Z has -1 in [1][0] and 0 in [0][0], so
    // k is 1 and z becomes atan2(1, 0), half of pi.
    const f32 k = std::sqrt(work.m[0][0] * work.m[0][0] + work.m[1][0] * work.m[1][0]);
    angles->y = std::atan2(work.m[2][0], k);
    if (k > 0.0f) {
        angles->x = std::atan2(-work.m[2][1], work.m[2][2]);
        angles->z = std::atan2(-work.m[1][0], work.m[0][0]);
        return true;
    }
    // With Y at plus or minus 90 degrees, X and Z turn about the same line and cannot be told
    // apart. The whole turn is given to Z, and false reports that choice; the angles are still
    // filled in.
    angles->x = 0.0f;
    angles->z = std::atan2(work.m[0][1], work.m[1][1]);
    return false;
}
