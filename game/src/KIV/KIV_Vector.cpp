/*
 * Vector, matrix and colour arithmetic on caller-owned D3DX objects, plus two projections of world
 * points to integer screen positions. Results are mostly built as a temporary or in locals and
 * then assigned whole, which is what lets an output be one of the inputs. The matrix builders
 * derive two axes from one direction by cross products and write just the 3 x 3 part through
 * KIV_SetMtxRow. Both projections read the shared KIV_ViewMtx and KIV_ProjMtx, so those must hold
 * the current camera before the call, and both pass their floats through ScreenCoordinate before
 * storing them.
 */
#include "KIV/KIV_Vector.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "OrbSystem.h"

#include <cmath>

namespace {

constexpr f32 kPi = 3.14159265f;

// Screen coordinates of points at or behind the eye run off to infinity or
// NaN; they are kept far off the screen instead of overflowing the integer.
LONG ScreenCoordinate(f32 value)
{
    constexpr f32 kFarOff = 1.0e9f;
    // The comparison is negated so that NaN, which fails every comparison, enters this branch too
    // and becomes 0. The limit of 1e9 fits a 32-bit LONG with room left for the 320 and 240
    // offsets that KIV_WorldToScreen applies afterwards.
    if (!(value > -kFarOff)) {
        return value != value ? 0 : static_cast<LONG>(-kFarOff);
    }
    return value < kFarOff ? static_cast<LONG>(value) : static_cast<LONG>(kFarOff);
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

void SetRows(D3DXMATRIX* m, const D3DXVECTOR3& r0, const D3DXVECTOR3& r1, const D3DXVECTOR3& r2)
{
    KIV_SetMtxRow(m, 0, &r0);
    KIV_SetMtxRow(m, 1, &r1);
    KIV_SetMtxRow(m, 2, &r2);
}

// Every non-zero camera number means view 1, so the index stays within the two views.
const D3DXMATRIX& View(int camera)
{
    return KIV_ViewMtx[camera != 0 ? 1 : 0];
}

} // namespace

void KIV_Vec3Zero(D3DXVECTOR3* v)
{
    *v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3* KIV_Vec3Set(D3DXVECTOR3* v, f32 x, f32 y, f32 z)
{
    *v = D3DXVECTOR3(x, y, z);
    return v;
}

void KIV_Vec3Copy(D3DXVECTOR3* dst, const D3DXVECTOR3* src)
{
    *dst = *src;
}

void KIV_Vec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
}

void KIV_Vec3Sub(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x - b->x, a->y - b->y, a->z - b->z);
}

void KIV_Vec3Mul(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x * b->x, a->y * b->y, a->z * b->z);
}

void KIV_Vec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* a, f32 s)
{
    *out = D3DXVECTOR3(a->x * s, a->y * s, a->z * s);
}

void KIV_Vec3Approach(D3DXVECTOR3* out, const D3DXVECTOR3* cur, const D3DXVECTOR3* target, f32 rate)
{
    // The step is complete before out is written, so out may be cur or target. With cur 10, target
    // 2 and rate 0.25 the step is 2, and an out of 10 becomes 8.
    const D3DXVECTOR3 step((cur->x - target->x) * rate, (cur->y - target->y) * rate, (cur->z - target->z) * rate);
    *out = D3DXVECTOR3(out->x - step.x, out->y - step.y, out->z - step.z);
}

void KIV_Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, f32 t)
{
    *out = D3DXVECTOR3(b->x + (a->x - b->x) * t, b->y + (a->y - b->y) * t, b->z + (a->z - b->z) * t);
}

void KIV_Vec3Spline(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, f32 t)
{
    // The weights sum to 1 for every t, since they equal 0.5 (s + t)^2 + 0.5. At t = 0 they are
    // 0.5, 0.5, 0, midway between p0 and p1; at t = 1 the point is midway between p1 and p2.
    // Segments over consecutive triples of points therefore join without a gap.
    const f32 s = 1.0f - t;
    const f32 w0 = 0.5f * s * s;
    const f32 w1 = s * t + 0.5f;
    const f32 w2 = 0.5f * t * t;
    *out = D3DXVECTOR3(w0 * p0->x + w1 * p1->x + w2 * p2->x, w0 * p0->y + w1 * p1->y + w2 * p2->y,
                       w0 * p0->z + w1 * p1->z + w2 * p2->z);
}

f32 KIV_Vec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

void KIV_Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = Cross(*a, *b);
}

void KIV_Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* a)
{
    D3DXVec3Normalize(out, a);
}

f32 KIV_Vec3Length(const D3DXVECTOR3* a)
{
    return std::sqrt(KIV_Vec3Dot(a, a));
}

f32 KIV_Vec3Distance(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    D3DXVECTOR3 d;
    KIV_Vec3Sub(&d, a, b);
    return KIV_Vec3Length(&d);
}

void KIV_Vec3Transform(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v)
{
    // D3DXVec3Transform writes four floats, one more than out can hold, hence the local; w is then
    // dropped.
    D3DXVECTOR4 result;
    D3DXVec3Transform(&result, v, m);
    *out = D3DXVECTOR3(result.x, result.y, result.z);
}

void KIV_Vec3TransformNormal(D3DXVECTOR3* out, const D3DXMATRIX* m, const D3DXVECTOR3* v)
{
    D3DXVec3TransformNormal(out, v, m);
}

void KIV_Vec3FromPolar(D3DXVECTOR3* out, f32 a, f32 b)
{
    // The cosine is the sine read 4096 entries, a quarter turn, further on. The mask wraps the
    // index at the end of the table, which needs a power of two as table size. For a = 90 and b =
    // 0 the result is about (-1, 0, 0).
    const int ia = KIV_SinIndex(a);
    const int ib = KIV_SinIndex(b);
    const f32 sinA = KIV_SinTable[ia];
    const f32 cosA = KIV_SinTable[(ia + 4096) & (KIV_SIN_TABLE_SIZE - 1)];
    const f32 sinB = KIV_SinTable[ib];
    const f32 cosB = KIV_SinTable[(ib + 4096) & (KIV_SIN_TABLE_SIZE - 1)];
    *out = D3DXVECTOR3(-sinA * cosB, cosA, sinA * sinB);
}

void KIV_Vec3ToAngle(D3DXVECTOR3* out, const D3DXVECTOR3* d)
{
    // The length in the xy plane is never negative, so the second angle stays within a quarter
    // turn of 0; it is negative when d points toward +z. For d = (0, 1, 0) the result is (0, 0, pi
    // / 2).
    const f32 flat = std::sqrt(d->x * d->x + d->y * d->y);
    *out = D3DXVECTOR3(0.0f, std::atan2(-d->z, flat), std::atan2(d->y, d->x));
}

// The angle runs from the +q axis toward the +p axis. The atan covers just the half turn around
// +q, so a negative q adds pi, and a negative p with positive q adds 2 pi: p = -1, q = 1 gives -pi
// / 4 + 2 pi = 7 pi / 4. The axes are handled first, which also keeps q = 0 out of the division.
// Equal points give 0.
f32 KIV_PointAngle(const D3DXVECTOR3* from, const D3DXVECTOR3* to, int plane)
{
    const D3DXVECTOR3 d(to->x - from->x, to->y - from->y, to->z - from->z);
    const f32 p = plane == 0 ? d.y : d.x;
    const f32 q = plane == 2 ? d.y : d.z;
    if (p == 0.0f) {
        return q < 0.0f ? kPi : 0.0f;
    }
    if (q == 0.0f) {
        return p < 0.0f ? kPi * 1.5f : kPi * 0.5f;
    }
    const f32 angle = std::atan(p / q);
    if (q < 0.0f) {
        return angle + kPi;
    }
    if (p < 0.0f) {
        return angle + kPi * 2.0f;
    }
    return angle;
}

bool KIV_TriEdgePerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, const D3DXVECTOR3* c)
{
    const D3DXVECTOR3 ab(b->x - a->x, b->y - a->y, b->z - a->z);
    const D3DXVECTOR3 ac(c->x - a->x, c->y - a->y, c->z - a->z);
    const D3DXVECTOR3 n = Cross(ab, ac);
    // The length of n is twice the triangle's area, so areas under 0.0005 count as degenerate.
    if (KIV_Vec3Length(&n) < 0.001f) {
        return false;
    }
    *out = Cross(ab, n);
    // The result points away from c and is not normalised: ab = (1, 0, 0) with ac = (0, 1, 0)
    // gives (0, -1, 0).
    return true;
}

void KIV_Vec3Ease(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to, u32 duration, int mode, int frame)
{
    // Negative frames must be caught before the cast below, which would turn them into huge values
    // and return the end point. The second test also takes a duration of 0, so the divisions
    // further down never see it.
    if (frame < 0) {
        *out = *from;
        return;
    }
    if (static_cast<u32>(frame) >= duration) {
        *out = *to;
        return;
    }
    if (mode < -6 || mode > 0) {
        const int length = static_cast<int>(duration);
        *out = D3DXVECTOR3(KIV_AccelMove(from->x, to->x, frame, length, mode),
                           KIV_AccelMove(from->y, to->y, frame, length, mode),
                           KIV_AccelMove(from->z, to->z, frame, length, mode));
        return;
    }
    const f32 t = static_cast<f32>(frame) / static_cast<f32>(duration);
    const f32 u = static_cast<f32>(duration - static_cast<u32>(frame)) / static_cast<f32>(duration);
    // The weight of the start point, 1 at frame 0 in every mode. Modes -1 to -3 use powers of the
    // remaining time and move fast first; -4 to -6 use powers of the elapsed time and move slowly
    // first. At frame 5 of 10, mode -1 gives 0.25, three quarters of the way, and mode -4 gives
    // 0.75, one quarter of the way.
    f32 w;
    switch (mode) {
    case -6: {
        const f32 t2 = t * t;
        const f32 t4 = t2 * t2;
        w = 1.0f - t4 * t4;
        break;
    }
    case -5: {
        const f32 t2 = t * t;
        w = 1.0f - t2 * t2;
        break;
    }
    case -4:
        w = 1.0f - t * t;
        break;
    case -3: {
        const f32 u2 = u * u;
        const f32 u4 = u2 * u2;
        w = u4 * u4;
        break;
    }
    case -2: {
        const f32 u2 = u * u;
        w = u2 * u2;
        break;
    }
    case -1:
        w = u * u;
        break;
    default:
        w = u;
        break;
    }
    KIV_Vec3Lerp(out, from, to, w);
}

void KIV_Vec4Set(D3DXVECTOR4* q, f32 x, f32 y, f32 z, f32 w)
{
    *q = D3DXVECTOR4(x, y, z, w);
}

void KIV_MtxIdentity(D3DXMATRIX* m)
{
    *m = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void KIV_MtxInverse(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    D3DXMatrixInverse(out, nullptr, m);
}

void KIV_GetMtxRow(D3DXVECTOR3* out, int row, const D3DXMATRIX* m)
{
    if (row < 0 || row > 3) {
        return;
    }
    *out = D3DXVECTOR3(m->m[row][0], m->m[row][1], m->m[row][2]);
}

void KIV_SetMtxRow(D3DXMATRIX* m, int row, const D3DXVECTOR3* v)
{
    if (row < 0 || row > 3) {
        return;
    }
    m->m[row][0] = v->x;
    m->m[row][1] = v->y;
    m->m[row][2] = v->z;
}

// With row vectors the left factor acts first, so the turn happens about the local axis and row 3,
// the position, is unchanged. The same holds for Y and Z.
void KIV_MtxRotateX(D3DXMATRIX* m, f32 angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationX(&rotation, angle);
    D3DXMatrixMultiply(m, &rotation, m);
}

void KIV_MtxRotateY(D3DXMATRIX* m, f32 angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, angle);
    D3DXMatrixMultiply(m, &rotation, m);
}

void KIV_MtxRotateZ(D3DXMATRIX* m, f32 angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationZ(&rotation, angle);
    D3DXMatrixMultiply(m, &rotation, m);
}

void KIV_MtxFromDir(D3DXMATRIX* m, int row, const D3DXVECTOR3* d)
{
    // A helper parallel to d would make the cross product zero and leave no direction to
    // normalise. The 0.9 limit presumes d of about unit length. Any row other than 0 or 1 is
    // handled as row 2.
    const D3DXVECTOR3 helper = std::fabs(d->y) <= 0.9f ? D3DXVECTOR3(0.0f, 1.0f, 0.0f) : D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 a = Normalised(Cross(helper, *d));
    const D3DXVECTOR3 b = Normalised(Cross(a, *d));
    if (row == 0) {
        SetRows(m, *d, a, -b);
    } else if (row == 1) {
        SetRows(m, b, *d, a);
    } else {
        SetRows(m, a, b, *d);
    }
}

void KIV_MtxFromDirAxis(D3DXMATRIX* m, int row, int axis, const D3DXVECTOR3* d)
{
    // The caller must choose an axis that is not parallel to d, or the cross product vanishes. For
    // d = (1, 0, 0), row 0 and axis 1, a is Z and b is Y, so the 3 x 3 part becomes the identity.
    const D3DXVECTOR3 helper(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 0 || axis == 1 ? 0.0f : 1.0f);
    const D3DXVECTOR3 a = Normalised(Cross(*d, helper));
    const D3DXVECTOR3 b = Normalised(Cross(a, *d));
    if (row == 0) {
        SetRows(m, *d, b, a);
    } else if (row == 1) {
        SetRows(m, a, *d, b);
    } else if (row == 2) {
        SetRows(m, b, a, *d);
    }
}

u32 KIV_MakeARGB(int r, int g, int b, int a)
{
    // Values wrap and are not clamped: 256 becomes 0 and -1 becomes 255.
    return (static_cast<u32>(a & 0xFF) << 24) | (static_cast<u32>(r & 0xFF) << 16) | (static_cast<u32>(g & 0xFF) << 8) |
           static_cast<u32>(b & 0xFF);
}

u32 KIV_MakeARGBF(f32 r, f32 g, f32 b, f32 a)
{
    return KIV_MakeARGB(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), static_cast<int>(a));
}

void KIV_SplitARGB(f32 out[4], u32 colour)
{
    int parts[4];
    KIV_SplitARGBInt(parts, colour);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<f32>(parts[i]);
    }
}

void KIV_SplitARGBInt(int out[4], u32 colour)
{
    out[0] = static_cast<int>((colour >> 16) & 0xFF);
    out[1] = static_cast<int>((colour >> 8) & 0xFF);
    out[2] = static_cast<int>(colour & 0xFF);
    // The shift of an unsigned value brings in zeros, so the top byte needs no mask.
    out[3] = static_cast<int>(colour >> 24);
}

void KIV_WorldToScreen(int camera, POINT* out, const D3DXVECTOR3* p)
{
    D3DXVECTOR4 v;
    D3DXVec3Transform(&v, p, &View(camera));
    const D3DXMATRIX& proj = KIV_ProjMtx;
    f32 c[4];
    for (int k = 0; k < 4; ++k) {
        c[k] = v.x * proj.m[0][k] + v.y * proj.m[1][k] + v.z * proj.m[2][k] + v.w * proj.m[3][k];
    }
    // Works out to 320 + 320 x / w and 240 - 240 y / w. With x / w and y / w both 0.5 the point
    // lands on (480, 120).
    out->x = 320 - ScreenCoordinate(-320.0f * c[0] / c[3]);
    out->y = 240 - ScreenCoordinate(240.0f * c[1] / c[3]);
}

void KIV_WorldToViewport(int camera, POINT* out, const D3DXVECTOR3* p)
{
    // Without a system instance the size stays 0 and points land on (0, 0).
    D3DVIEWPORT9 viewport{0, 0, 0, 0, 0.0f, 1.0f};
    if (const Orb::System* settings = Orb::System::mpInstance) {
        const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(settings->mDisplayMode);
        viewport.Width = size.width;
        viewport.Height = size.height;
    }
    D3DXVECTOR3 screen;
    // The world matrix is null because p is already in world space.
    D3DXVec3Project(&screen, p, &viewport, &KIV_ProjMtx, &View(camera), nullptr);
    out->x = ScreenCoordinate(screen.x);
    out->y = ScreenCoordinate(screen.y);
}
