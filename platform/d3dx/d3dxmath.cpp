// D3DX math over the row-vector convention. Every function computes into a
// temporary first, so outputs may alias inputs.
#include "port/d3dxmath.h"

#include <cmath>

namespace {

D3DXMATRIX Identity()
{
    return D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    // The order of the operands sets the sign: x cross y is (0, 0, 1), y cross x is (0, 0, -1).
    // The look-at functions rely on this.
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    // A zero vector stays zero here and does not become NaN, so a degenerate axis passes on as
    // zeros.
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// The view matrix whose rows 0..2 hold the camera axes as columns.
D3DXMATRIX ViewFromAxes(const D3DXVECTOR3& xAxis, const D3DXVECTOR3& yAxis, const D3DXVECTOR3& zAxis,
                        const D3DXVECTOR3& eye)
{
    // The last row moves the eye to the origin. With unrotated axes and the eye at (1, 2, 3) it is
    // (-1, -2, -3, 1), so the eye itself lands on zero.
    return D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0.0f, xAxis.y, yAxis.y, zAxis.y, 0.0f, xAxis.z, yAxis.z, zAxis.z, 0.0f,
                      -Dot(xAxis, eye), -Dot(yAxis, eye), -Dot(zAxis, eye), 1.0f);
}

} // namespace

// ---- vectors ----

D3DXVECTOR3& D3DXVECTOR3::operator+=(const D3DXVECTOR3& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}
D3DXVECTOR3& D3DXVECTOR3::operator-=(const D3DXVECTOR3& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}
D3DXVECTOR3& D3DXVECTOR3::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}
D3DXVECTOR3& D3DXVECTOR3::operator/=(float s)
{
    // The divisor is not checked: zero gives infinities or NaN, as float division does.
    x /= s;
    y /= s;
    z /= s;
    return *this;
}
// The binary operators copy the left side and run the compound operator on the copy, so the
// arithmetic is written once.
D3DXVECTOR3 D3DXVECTOR3::operator+(const D3DXVECTOR3& v) const { return D3DXVECTOR3(*this) += v; }
D3DXVECTOR3 D3DXVECTOR3::operator-(const D3DXVECTOR3& v) const { return D3DXVECTOR3(*this) -= v; }
D3DXVECTOR3 D3DXVECTOR3::operator*(float s) const { return D3DXVECTOR3(*this) *= s; }
D3DXVECTOR3 D3DXVECTOR3::operator/(float s) const { return D3DXVECTOR3(*this) /= s; }
D3DXVECTOR3 D3DXVECTOR3::operator-() const { return D3DXVECTOR3(-x, -y, -z); }
// An exact comparison with no tolerance: values that differ by rounding are unequal, and so is NaN
// even to itself.
bool D3DXVECTOR3::operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }

bool D3DXVECTOR4::operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero length is caught below to avoid
    // dividing by it.
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    }
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // The point is taken as (x, y, z, 1), so the fourth row is added whole as the translation. The
    // resulting w is handed out undivided.
    const D3DXVECTOR3 p = *v;
    *out = D3DXVECTOR4(p.x * m->_11 + p.y * m->_21 + p.z * m->_31 + m->_41,
                       p.x * m->_12 + p.y * m->_22 + p.z * m->_32 + m->_42,
                       p.x * m->_13 + p.y * m->_23 + p.z * m->_33 + m->_43,
                       p.x * m->_14 + p.y * m->_24 + p.z * m->_34 + m->_44);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    D3DXVECTOR4 h;
    // Dividing by w brings a projected point back to three coordinates. For a matrix without
    // projection w is 1 and nothing changes; a w of 0 gives infinities or NaN.
    D3DXVec3Transform(&h, v, m);
    *out = D3DXVECTOR3(h.x / h.w, h.y / h.w, h.z / h.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // The fourth row is left out, so translation has no effect on a direction. The length is not
    // restored either: a matrix that scales by 2 doubles it.
    const D3DXVECTOR3 n = *v;
    *out = D3DXVECTOR3(n.x * m->_11 + n.y * m->_21 + n.z * m->_31, n.x * m->_12 + n.y * m->_22 + n.z * m->_32,
                       n.x * m->_13 + n.y * m->_23 + n.z * m->_33);
    return out;
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world)
{
    // A missing matrix counts as the identity. The order world, view, projection matters, because
    // with row vectors the leftmost matrix is applied first.
    D3DXMATRIX m = world ? *world : Identity();
    if (view) {
        D3DXMatrixMultiply(&m, &m, view);
    }
    if (projection) {
        D3DXMatrixMultiply(&m, &m, projection);
    }
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, v, &m);
    // This includes the division by w. Without a viewport the result stays in the projection's own
    // range and isn't turned into pixels.
    if (viewport) {
        // Maps -1..1 onto the viewport's width: with X 0 and Width 640, -1 gives 0, 0 gives 320
        // and 1 gives 640.
        p.x = static_cast<float>(viewport->X) + (1.0f + p.x) * static_cast<float>(viewport->Width) * 0.5f;
        // Y is flipped, as it points up after projection and down on the screen: with Y 0 and
        // Height 480, 1 gives 0 and -1 gives 480.
        p.y = static_cast<float>(viewport->Y) + (1.0f - p.y) * static_cast<float>(viewport->Height) * 0.5f;
        // A depth of 0..1 is spread over MinZ..MaxZ.
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}

D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1,
                                const D3DXVECTOR3* p2, const D3DXVECTOR3* p3, float s)
{
    // The curve runs from p1 at s = 0 to p2 at s = 1; p0 and p3 just shape its slope. The weights
    // add up to 1 for any s: at 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    const float s2 = s * s;
    const float s3 = s2 * s;
    // The four Hermite-style weights of the uniform spline.
    const float w0 = 0.5f * (-s3 + 2.0f * s2 - s);
    const float w1 = 0.5f * (3.0f * s3 - 5.0f * s2 + 2.0f);
    const float w2 = 0.5f * (-3.0f * s3 + 4.0f * s2 + s);
    const float w3 = 0.5f * (s3 - s2);
    *out = D3DXVECTOR3(w0 * p0->x + w1 * p1->x + w2 * p2->x + w3 * p3->x,
                       w0 * p0->y + w1 * p1->y + w2 * p2->y + w3 * p3->y,
                       w0 * p0->z + w1 * p1->z + w2 * p2->z + w3 * p3->z);
    return out;
}

// ---- matrices ----

D3DXMATRIX::D3DXMATRIX(const float* v)
{
    // The floats are read row by row: v[6] goes to m[1][2], which is _23.
    for (int i = 0; i < 16; ++i) {
        m[i / 4][i % 4] = v[i];
    }
}

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
{
    _11 = m11;
    _12 = m12;
    _13 = m13;
    _14 = m14;
    _21 = m21;
    _22 = m22;
    _23 = m23;
    _24 = m24;
    _31 = m31;
    _32 = m32;
    _33 = m33;
    _34 = m34;
    _41 = m41;
    _42 = m42;
    _43 = m43;
    _44 = m44;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& b)
{
    // Multiplying in place works because D3DXMatrixMultiply finishes its product before writing
    // it. Row vectors meet the old value of this matrix first and b second.
    D3DXMatrixMultiply(this, this, &b);
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const
{
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, this, &b);
    return out;
}

bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const
{
    // Compares exactly, element by element, so matrices that differ just by rounding are unequal.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != b.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    D3DXMATRIX product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row r of a times column c of b. A row vector sent through the product goes through a
            // first and then b.
            product.m[r][c] =
                a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] + a->m[r][3] * b->m[3][c];
        }
    }
    *out = product;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    float s[16];
    // Flattened by rows, so s[6] is row 1, column 2. Working from this copy also lets out be the
    // same matrix as m.
    for (int i = 0; i < 16; ++i) {
        s[i] = m->m[i / 4][i % 4];
    }
    // The adjugate by cofactors; its first column against the first row of m
    // gives the determinant.
    float inv[16];
    // Each entry is a signed 3 by 3 determinant taken from the transposed place: inv[4], at row 1
    // and column 0, leaves out row 0 and column 1 of m. The signs alternate like a chessboard, so
    // a sign or index changed in one term spoils the inverse without any error.
    inv[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] + s[9] * s[7] * s[14] +
             s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
    inv[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] - s[8] * s[7] * s[14] -
             s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
    inv[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] + s[8] * s[7] * s[13] +
             s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
    inv[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] - s[8] * s[6] * s[13] -
              s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
    inv[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] - s[9] * s[3] * s[14] -
             s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
    inv[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] + s[8] * s[3] * s[14] +
             s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
    inv[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] - s[8] * s[3] * s[13] -
             s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
    inv[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] + s[8] * s[2] * s[13] +
              s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
    inv[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] + s[5] * s[3] * s[14] +
             s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
    inv[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] - s[4] * s[3] * s[14] -
             s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
    inv[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] + s[4] * s[3] * s[13] +
              s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
    inv[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] - s[4] * s[2] * s[13] -
              s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
    inv[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] - s[5] * s[3] * s[10] -
             s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
    inv[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] + s[4] * s[3] * s[10] +
             s[8] * s[2] * s[7] - s[8] * s[3] * s[6];
    inv[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] - s[4] * s[3] * s[9] -
              s[8] * s[1] * s[7] + s[8] * s[3] * s[5];
    inv[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] + s[4] * s[2] * s[9] +
              s[8] * s[1] * s[6] - s[8] * s[2] * s[5];

    // Reuses the cofactors of the first row, so the determinant costs four more products.
    const float det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
    // The determinant is optional, and it is written before the zero test so that the caller gets
    // it for a singular matrix too.
    if (determinant) {
        *determinant = det;
    }
    // Just an exact zero counts as singular; out is then left untouched. A tiny determinant passes
    // and gives very large entries.
    if (det == 0.0f) {
        return nullptr;
    }
    // With 2, 2, 2, 1 on the diagonal det is 8 and inv[0] is 4, so the first entry becomes 4 / 8 =
    // 0.5.
    const float scale = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        out->m[i / 4][i % 4] = inv[i] * scale;
    }
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    // Angles are in radians. A positive one turns y towards z: at a quarter turn the second row is
    // (0, 0, 1), which is where (0, 1, 0) goes.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *out = D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    // A positive angle turns z towards x, which is why the minus sign sits in the first row here:
    // at a quarter turn (0, 0, 1) goes to (1, 0, 0).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *out = D3DXMATRIX(c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    // A positive angle turns x towards y: at a quarter turn (1, 0, 0) goes to (0, 1, 0).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    // The axis may have any length except zero, as the formula needs a unit vector. For the axis
    // (0, 0, 1) the result is that of D3DXMatrixRotationZ: k + c is 1 and the _12 entry is s.
    const D3DXVECTOR3 n = Normalized(*axis);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k = 1.0f - c;
    *out = D3DXMATRIX(k * n.x * n.x + c, k * n.x * n.y + s * n.z, k * n.x * n.z - s * n.y, 0.0f,
                      k * n.x * n.y - s * n.z, k * n.y * n.y + c, k * n.y * n.z + s * n.x, 0.0f,
                      k * n.x * n.z + s * n.y, k * n.y * n.z - s * n.x, k * n.z * n.z + c, 0.0f,
                      0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll)
{
    D3DXMATRIX r;
    D3DXMATRIX p;
    D3DXMATRIX y;
    D3DXMatrixRotationZ(&r, roll);
    D3DXMatrixRotationX(&p, pitch);
    D3DXMatrixRotationY(&y, yaw);
    // Roll is applied first, then pitch, then yaw. Rotations don't commute, so swapping these
    // products gives another orientation.
    D3DXMatrixMultiply(&r, &r, &p);
    D3DXMatrixMultiply(out, &r, &y);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    // The quaternion must have unit length; it is not normalized here. For (0, 0, 0.7071, 0.7071),
    // _11 is 1 - 2 * 0.5 = 0 and _12 is 2 * 0.5 = 1, a quarter turn about z.
    const float x = q->x;
    const float y = q->y;
    const float z = q->z;
    const float w = q->w;
    *out = D3DXMATRIX(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f,
                      2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f,
                      2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f,
                      0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    // z points from the eye to the target. With the eye at (0, 0, -5), the target at the origin
    // and up (0, 1, 0), the axes stay unrotated and the target lands at z = 5.
    const D3DXVECTOR3 zAxis = Normalized(*at - *eye);
    // Up must not be parallel to the view direction, nor the eye equal to the target: the cross
    // product would be zero and the matrix would flatten space.
    const D3DXVECTOR3 xAxis = Normalized(Cross(*up, zAxis));
    // Needs no normalizing, as z and x are already unit vectors at right angles.
    const D3DXVECTOR3 yAxis = Cross(zAxis, xAxis);
    *out = ViewFromAxes(xAxis, yAxis, zAxis, *eye);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    // z points from the target back to the eye, so what lies ahead has a negative z: with the eye
    // at (0, 0, 5) the origin lands at -5. The rest is as in the left-handed version.
    const D3DXVECTOR3 zAxis = Normalized(*eye - *at);
    const D3DXVECTOR3 xAxis = Normalized(Cross(*up, zAxis));
    const D3DXVECTOR3 yAxis = Cross(zAxis, xAxis);
    *out = ViewFromAxes(xAxis, yAxis, zAxis, *eye);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    // fovY is the full vertical angle in radians: a right angle gives tan(45 degrees) = 1 and a
    // scale of 1. An aspect of 4/3 then gives an xScale of 0.75.
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    // Maps zNear to 0 and zFar to 1 after the division by w, which is the view z. With 1 and 101
    // depth is 1.01: z = 1 gives 0, and z = 101 gives (102.01 - 1.01) / 101 = 1. The two planes
    // must differ.
    const float depth = zFar / (zFar - zNear);
    *out = D3DXMATRIX(xScale, 0.0f, 0.0f, 0.0f, 0.0f, yScale, 0.0f, 0.0f, 0.0f, 0.0f, depth, 1.0f, 0.0f, 0.0f,
                      -zNear * depth, 0.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    // What is seen has a negative z here, so w is -z and depth is negative. With planes 1 and 101
    // depth is -1.01: z = -1 gives 0, and z = -101 gives 101 / 101 = 1.
    const float depth = zFar / (zNear - zFar);
    *out = D3DXMATRIX(xScale, 0.0f, 0.0f, 0.0f, 0.0f, yScale, 0.0f, 0.0f, 0.0f, 0.0f, depth, -1.0f, 0.0f, 0.0f,
                      zNear * depth, 0.0f);
    return out;
}

// ---- quaternions ----

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    // m must be a pure rotation; scaling would distort the result. For a unit quaternion the trace
    // is 4w² - 1, so a positive trace means that w is large enough to divide by.
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    // Divide by the largest of the four candidates to keep precision.
    if (trace > 0.0f) {
        // s is four times w. For the identity the trace is 3, s is 4 and w is 1, while the
        // differences of mirrored entries leave x, y and z at 0.
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // s is four times x here. Half a turn about x has the diagonal 1, -1, -1, so the trace is
        // -1, s is 4, x is 1 and w is 0.
        const float s = 2.0f * std::sqrt(1.0f + m->_11 - m->_22 - m->_33);
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        // The same with y as the largest part, so s is four times y.
        const float s = 2.0f * std::sqrt(1.0f + m->_22 - m->_11 - m->_33);
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        // What remains is z as the largest part, so s is four times z.
        const float s = 2.0f * std::sqrt(1.0f + m->_33 - m->_11 - m->_22);
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t)
{
    // For unit quaternions the dot product is the cosine of the angle between them, which is half
    // the angle of the turn from one rotation to the other.
    float cosine = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    float sign = 1.0f;
    if (cosine < 0.0f) {
        // q and -q are the same rotation; turning towards -b is the shorter way.
        cosine = -cosine;
        sign = -1.0f;
    }
    // These plain linear weights stay in use when the two are almost equal, where the sine below
    // would be near zero. The test also keeps a cosine rounded to just over 1 away from acos,
    // which would return NaN.
    float ka = 1.0f - t;
    float kb = t;
    if (1.0f - cosine > 1e-6f) {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        // Dividing by the sine keeps the result at unit length and the speed of turning even. At
        // an angle of 90 degrees and t = 0.5, both weights are sin(45 degrees) / 1 = 0.7071.
        ka = std::sin((1.0f - t) * angle) / sine;
        kb = std::sin(t * angle) / sine;
    }
    // Carries the flip of b into the sum, so t = 1 may give -b, which is the same rotation as b.
    kb *= sign;
    *out = D3DXQUATERNION(ka * a->x + kb * b->x, ka * a->y + kb * b->y, ka * a->z + kb * b->z, ka * a->w + kb * b->w);
    return out;
}
