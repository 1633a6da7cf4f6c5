/*
 * Tests spheres, capsules and boxes against one another and works out where they touch. A shape
 * stores pointers to its frame matrices, not copies, so tests and drawing follow the frames as
 * they move, and the matrices must outlive the shape. Setting up a shape makes it defined and
 * enabled, and the pair tests report no hit unless both shapes are both. World positions are
 * worked out first, then the pair's own geometry runs. Contact results are to be used on a true
 * return, as some tests write to them even on a miss. The drawing functions also show disabled
 * shapes, in blue instead of red.
 */
#include "Orb/Orb_Hit.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"

#include <algorithm>
#include <cmath>

namespace {

// The spacing of 32-bit floats at 1. It serves as the limit for a zero-length axis (compared with
// squared lengths), as a smallest radius and as a rounding margin.
constexpr f32 kEpsilon = 1.1920929e-7f;
constexpr u32 kActive = HITSHAPE_DEFINED | HITSHAPE_ENABLED;

bool BothActive(const HitShape* a, const HitShape* b)
{
    return (a->flags & kActive) == kActive && (b->flags & kActive) == kActive;
}

f32 Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

f32 Length(const D3DXVECTOR3& v)
{
    return std::sqrt(Dot(v, v));
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    KIV_Vec3Cross(&out, &a, &b);
    return out;
}

// Direct3D matrices work on row vectors, so the translation sits in the fourth row.
D3DXVECTOR3 FramePosition(const D3DXMATRIX* frame)
{
    return D3DXVECTOR3(frame->_41, frame->_42, frame->_43);
}

// A point of a shape: the frame's position, or the offset carried by it.
D3DXVECTOR3 WorldPoint(const D3DXMATRIX* frame, const D3DXVECTOR3& offset, bool atFrame)
{
    // The flag saves a matrix transform when the offset is zero, as the set-up functions arrange
    // it.
    if (atFrame) {
        return FramePosition(frame);
    }
    D3DXVECTOR3 out;
    KIV_Vec3Transform(&out, frame, &offset);
    return out;
}

D3DXVECTOR3 SphereCentre(const HitShape* sphere)
{
    return WorldPoint(sphere->sphere.frame, sphere->sphere.offset, (sphere->flags & HITSHAPE_A_AT_FRAME) != 0);
}

void CapsuleEnds(const HitShape* capsule, D3DXVECTOR3* a, D3DXVECTOR3* b)
{
    *a = WorldPoint(capsule->capsule.frameA, capsule->capsule.offsetA, (capsule->flags & HITSHAPE_A_AT_FRAME) != 0);
    *b = WorldPoint(capsule->capsule.frameB, capsule->capsule.offsetB, (capsule->flags & HITSHAPE_B_AT_FRAME) != 0);
}

// The sphere/capsule overlap, ends first; `distance` is the last distance
// measured (to B, to A or to the foot on the axis).
bool SphereMeetsSegment(const D3DXVECTOR3& s, const D3DXVECTOR3& a, const D3DXVECTOR3& b, f32 sum, f32* distance)
{
    *distance = Length(s - b);
    if (*distance <= sum) {
        return true;
    }
    *distance = Length(s - a);
    if (*distance <= sum) {
        return true;
    }
    const D3DXVECTOR3 e = b - a;
    const f32 length = Length(e);
    // An axis this short counts as a point. Its ends have already been tested, and going on would
    // divide by a squared length near zero.
    if (length < 0.0001f) {
        return false;
    }
    const f32 p = Dot(s - a, e);
    const f32 squared = length * length;
    // Here p is the projection onto the axis times its length, so the foot lies between the ends
    // when 0 < p < squared. Take A (0,0,0), B (4,0,0), a centre at (1,2,0) and a radius sum of 2:
    // both ends are too far, p = 4 and squared = 16 put the foot at (1,0,0), and the distance 2 is
    // a hit.
    if (p <= 0.0f || p >= squared) {
        return false;
    }
    *distance = Length(a + e * (p / squared) - s);
    return *distance <= sum;
}

// Finds the overlap, then places the contact on the sphere's surface where the shifted axis line
// meets it. The contact is left untouched on a miss. The normal points out of the sphere, toward
// the capsule.
bool SphereCapsuleContact(HitContact* contact, const HitShape* sphere, const HitShape* capsule)
{
    if (!BothActive(sphere, capsule)) {
        return false;
    }
    const D3DXVECTOR3 s = SphereCentre(sphere);
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    CapsuleEnds(capsule, &a, &b);
    const f32 rs = sphere->sphere.radius;
    const f32 rc = capsule->capsule.radius;
    const f32 sum = rs + rc;
    f32 distance;
    if (!SphereMeetsSegment(s, a, b, sum, &distance)) {
        return false;
    }
    contact->depth = sum - distance;

    // Move the axis toward the sphere by the capsule's share of the gap.
    D3DXVECTOR3 perpendicular;
    if (KIV_TriEdgePerp(&perpendicular, &a, &b, &s)) {
        perpendicular = Normalised(perpendicular);
        // k is the signed distance between the sphere's centre and the axis line. The
        // perpendicular enters the shift twice, so its sign doesn't matter. With radii 1 (sphere)
        // and 3 (capsule) and a distance of 2, the axis moves 2 * 3 / 4 = 1.5 and ends up 0.5 from
        // the centre. The rest is k * rs / sum, which stays within the sphere's radius, so the
        // line below does meet the sphere.
        const f32 k = Dot(perpendicular, a - s);
        const D3DXVECTOR3 shift = perpendicular * (k * rc / sum);
        a -= shift;
        b -= shift;
    }
    const D3DXVECTOR3 w = a - s;
    D3DXVECTOR3 u;
    // Flag bit 0 records that the sphere's centre lies level with A or beyond it, on the side away
    // from B. In both cases u points from A toward the sphere's side, which keeps qb at or below
    // zero. The bit is set or cleared without touching the other flags.
    if (Dot(w, b - a) >= 0.0f) {
        contact->flags |= 1;
        u = Normalised(a - b);
    } else {
        contact->flags &= ~1u;
        u = Normalised(b - a);
    }
    // Where the line from A along u meets the sphere's surface.
    const f32 qa = Dot(u, u);
    const f32 qb = 2.0f * Dot(u, w);
    const f32 qc = Dot(w, w) - rs * rs;
    const f32 discriminant = qb * qb - 4.0f * qa * qc;
    // A rounding below zero is a touching line, not a missed one.
    const f32 root = (std::fabs(discriminant) < 0.0001f || discriminant < 0.0f) ? 0.0f : std::sqrt(discriminant);
    // The smaller root is the first crossing on the way along u. With a unit sphere at the origin,
    // A at (-3,0,0) and u along +x, qb = -6 and qc = 8 give a discriminant of 4 and t = (6 - 2) /
    // 2 = 2, so the contact is at (-1,0,0).
    const f32 t = (-qb - root) / (2.0f * qa);
    contact->point = a + u * t;
    contact->normal = Normalised(contact->point - s);
    return true;
}

} // namespace

// Overwrites any earlier flags and tag. Without an offset the centre is the frame's own position.
void HitShape_SetSphere(HitShape* shape, const D3DXMATRIX* frame, const D3DXVECTOR3* offset, f32 radius)
{
    shape->flags = kActive;
    shape->tag = 0;
    shape->sphere.frame = frame;
    shape->sphere.radius = radius;
    if (offset) {
        shape->sphere.offset = *offset;
    } else {
        shape->sphere.offset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        shape->flags |= HITSHAPE_A_AT_FRAME;
    }
}

// The ends may hang on different frames, so the capsule can change length and direction as these
// move. Each offset can be left out by itself, and its end then sits at its frame's position.
void HitShape_SetCapsule(HitShape* shape, const D3DXMATRIX* frameA, const D3DXVECTOR3* offsetA,
                         const D3DXMATRIX* frameB, const D3DXVECTOR3* offsetB, f32 radius)
{
    shape->flags = kActive;
    shape->tag = 0;
    shape->capsule.frameA = frameA;
    shape->capsule.frameB = frameB;
    shape->capsule.radius = radius;
    shape->capsule.offsetA = offsetA ? *offsetA : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    shape->capsule.offsetB = offsetB ? *offsetB : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (!offsetA) {
        shape->flags |= HITSHAPE_A_AT_FRAME;
    }
    if (!offsetB) {
        shape->flags |= HITSHAPE_B_AT_FRAME;
    }
}

// The extra flags name the faces that can report a hit; with none of them set,
// HitShape_CapsuleBoxContact finds nothing. Both corners are required, each component of the first
// no greater than that of the second. A null frame means that the corners are world coordinates.
void HitShape_SetBox(HitShape* shape, const D3DXMATRIX* frame, const D3DXVECTOR3* cornerMin,
                     const D3DXVECTOR3* cornerMax, u32 extraFlags)
{
    shape->flags = extraFlags | kActive;
    shape->tag = 0;
    shape->box.frame = frame;
    shape->box.cornerMin = *cornerMin;
    shape->box.cornerMax = *cornerMax;
    if (!frame) {
        shape->flags |= HITSHAPE_A_AT_FRAME;
    }
}

// Works for a disabled capsule too, but an undefined one leaves the outputs unwritten, so the
// caller needs its own starting values. Either output may be null.
void HitShape_GetEndPoints(D3DXVECTOR3* outA, D3DXVECTOR3* outB, const HitShape* capsule)
{
    if (!(capsule->flags & HITSHAPE_DEFINED)) {
        return;
    }
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    CapsuleEnds(capsule, &a, &b);
    if (outA) {
        *outA = a;
    }
    if (outB) {
        *outB = b;
    }
}

bool HitShape_IsActive(const HitShape* shape)
{
    return (shape->flags & kActive) == kActive;
}

bool HitShape_SphereSphere(const HitShape* a, const HitShape* b)
{
    if (!BothActive(a, b)) {
        return false;
    }
    // Spheres that just touch count as a hit, as they do in the contact version.
    return Length(SphereCentre(a) - SphereCentre(b)) <= a->sphere.radius + b->sphere.radius;
}

bool HitShape_SphereSphereContact(HitContact* contact, const HitShape* a, const HitShape* b)
{
    if (!BothActive(a, b)) {
        return false;
    }
    const D3DXVECTOR3 pa = SphereCentre(a);
    const D3DXVECTOR3 d = pa - SphereCentre(b);
    const f32 distance = Length(d);
    const f32 sum = a->sphere.radius + b->sphere.radius;
    if (sum < distance) {
        return false;
    }
    contact->depth = sum - distance;
    const D3DXVECTOR3 n = Normalised(d);
    // Puts the contact halfway through the overlap. With A at 0 and radius 2, B at x = 2.5 and
    // radius 1, the depth is 0.5 and n points along -x, so the point is at -(0.25 - 2) = 1.75,
    // midway between B's surface at 1.5 and A's at 2. The stored normal is turned round to point
    // from A to B.
    contact->point = pa + n * (contact->depth / 2.0f - a->sphere.radius);
    contact->normal = -n;
    return true;
}

bool HitShape_SphereCapsule(const HitShape* sphere, const HitShape* capsule)
{
    if (!BothActive(sphere, capsule)) {
        return false;
    }
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    CapsuleEnds(capsule, &a, &b);
    f32 distance;
    return SphereMeetsSegment(SphereCentre(sphere), a, b, sphere->sphere.radius + capsule->capsule.radius, &distance);
}

bool HitShape_SphereCapsuleContact(HitContact* contact, const HitShape* sphere, const HitShape* capsule)
{
    return SphereCapsuleContact(contact, sphere, capsule);
}

// Swaps the arguments and turns the normal round, so that it again points from the first shape to
// the second. Point, depth and flags keep the meaning they have in the sphere-first form.
bool HitShape_CapsuleSphereContact(HitContact* contact, const HitShape* capsule, const HitShape* sphere)
{
    if (!SphereCapsuleContact(contact, sphere, capsule)) {
        return false;
    }
    contact->normal = -contact->normal;
    return true;
}

// Finds the closest points of the two axes as fractions s and t along them, then compares their
// distance with the radii. Point, depth and normal are written for active capsules even when the
// result is false.
bool HitShape_CapsuleCapsuleContact(HitContact* contact, const HitShape* a, const HitShape* b)
{
    if (!BothActive(a, b)) {
        return false;
    }
    D3DXVECTOR3 p1;
    D3DXVECTOR3 q1;
    D3DXVECTOR3 p2;
    D3DXVECTOR3 q2;
    CapsuleEnds(a, &p1, &q1);
    CapsuleEnds(b, &p2, &q2);
    // The floor keeps the radius sum above zero for capsules set up with radius 0.
    const f32 ra = std::max(a->capsule.radius, kEpsilon);
    const f32 rb = std::max(b->capsule.radius, kEpsilon);

    // The closest points of the two segments.
    const D3DXVECTOR3 d1 = q1 - p1;
    const D3DXVECTOR3 d2 = q2 - p2;
    const D3DXVECTOR3 r = p1 - p2;
    const f32 aa = Dot(d1, d1);
    const f32 e = Dot(d2, d2);
    const f32 f = Dot(d2, r);
    f32 s;
    f32 t;
    // aa and e are squared axis lengths. A capsule whose ends coincide is treated as a point, and
    // its fraction is fixed at 0, since the general formula would divide by zero.
    if (aa <= kEpsilon && e <= kEpsilon) {
        s = 0.0f;
        t = 0.0f;
    } else if (aa <= kEpsilon) {
        s = 0.0f;
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const f32 c = Dot(d1, r);
        if (e <= kEpsilon) {
            t = 0.0f;
            s = std::clamp(-c / aa, 0.0f, 1.0f);
        } else {
            const f32 bb = Dot(d1, d2);
            const f32 denominator = aa * e - bb * bb;
            // The denominator is zero for parallel axes, where many pairs are equally close.
            // Starting at s = 0 is then as good as any, and t follows from it.
            s = denominator != 0.0f ? std::clamp((bb * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            t = (bb * s + f) / e;
            // When t leaves the second segment it is held at that end and s is found again for it.
            // With axes (0,0,0) to (4,0,0) and (7,4,0) to (7,8,0), s is clamped from 1.75 to 1 and
            // t = -1 becomes 0, which gives s = 1 again. The points (4,0,0) and (7,4,0) are 5
            // apart, so radii of 3 each give a depth of 1.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / aa, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((bb - c) / aa, 0.0f, 1.0f);
            }
        }
    }
    const D3DXVECTOR3 c1 = p1 + d1 * s;
    const D3DXVECTOR3 c2 = p2 + d2 * t;
    contact->point = (c1 + c2) * 0.5f;
    const f32 distance = Length(c1 - c2);
    contact->depth = ra + rb - distance;
    // Closest points that meet give no direction: take capsule A's axis.
    contact->normal = contact->depth + kEpsilon >= ra + rb ? Normalised(d1) : Normalised(c2 - c1);
    // Capsules that just touch, with a depth of exactly 0, are not a hit here, unlike in the
    // sphere tests.
    return contact->depth > 0.0f;
}

// Finds where the capsule's axis passes through an enabled face of the box; the radius plays no
// part. The work is done in the box's own space, where the faces are axis-aligned planes. An axis
// lying wholly inside crosses no face and gives no hit.
bool HitShape_CapsuleBoxContact(HitContact* contact, const HitShape* capsule, const HitShape* box)
{
    if (!BothActive(capsule, box)) {
        return false;
    }
    contact->flags = 0;
    D3DXVECTOR3 p;
    D3DXVECTOR3 q;
    CapsuleEnds(capsule, &p, &q);
    const D3DXMATRIX* frame = box->box.frame;
    D3DXVECTOR3 lo = box->box.cornerMin;
    D3DXVECTOR3 hi = box->box.cornerMax;
    D3DXVECTOR3 origin;
    D3DXMATRIX inverse;
    if (frame) {
        origin = FramePosition(frame);
        KIV_MtxInverse(&inverse, frame);
        // The origin is taken off first because the normal transform applies no translation. The
        // order is reversed at the end: transform, then add the origin.
        p -= origin;
        q -= origin;
        KIV_Vec3TransformNormal(&p, &inverse, &p);
        KIV_Vec3TransformNormal(&q, &inverse, &q);
    } else {
        // A box without a frame: world corners about their midpoint.
        origin = (lo + hi) * 0.5f;
        p -= origin;
        q -= origin;
        lo -= origin;
        hi -= origin;
    }

    // How many ends lie at or beyond each face; both beyond one face: no hit.
    const f32 ps[3] = {p.x, p.y, p.z};
    const f32 qs[3] = {q.x, q.y, q.z};
    const f32 mins[3] = {lo.x, lo.y, lo.z};
    const f32 maxs[3] = {hi.x, hi.y, hi.z};
    int belowMin[3];
    int aboveMax[3];
    for (int axis = 0; axis < 3; ++axis) {
        // An end exactly on a face counts as beyond it. With a minimum of -1, ends at -2 and 0
        // give a count of 1, while ends at -2 and -1 give 2 and rule out a hit.
        belowMin[axis] = (ps[axis] <= mins[axis]) + (qs[axis] <= mins[axis]);
        aboveMax[axis] = (ps[axis] >= maxs[axis]) + (qs[axis] >= maxs[axis]);
        if (belowMin[axis] == 2 || aboveMax[axis] == 2) {
            return false;
        }
    }

    // Ties a face's switch in the box flags to the code reported for it, with the axis and side of
    // its plane.
    struct Face {
        u32 enable;
        u32 code;
        int axis;
        bool maximum;
    };
    // The order matters, as a later face overwrites an earlier one. An axis from (-2,0,0) to
    // (2,0,0) through a box of -1 to 1 meets both x faces; with both enabled, the maximum x face
    // is reported, at (1,0,0).
    constexpr Face kFaces[6] = {
        {HITSHAPE_FACE_MIN_Y, HITCONTACT_FACE_MIN_Y, 1, false}, {HITSHAPE_FACE_MAX_Y, HITCONTACT_FACE_MAX_Y, 1, true},
        {HITSHAPE_FACE_MIN_Z, HITCONTACT_FACE_MIN_Z, 2, false}, {HITSHAPE_FACE_MAX_Z, HITCONTACT_FACE_MAX_Z, 2, true},
        {HITSHAPE_FACE_MIN_X, HITCONTACT_FACE_MIN_X, 0, false}, {HITSHAPE_FACE_MAX_X, HITCONTACT_FACE_MAX_X, 0, true},
    };
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    for (const Face& face : kFaces) {
        if (!(box->flags & face.enable)) {
            continue;
        }
        const int ends = face.maximum ? aboveMax[face.axis] : belowMin[face.axis];
        if (ends == 0) {
            continue;
        }
        const f32 plane = face.maximum ? maxs[face.axis] : mins[face.axis];
        // Counts of 2 have already returned, so exactly one end lies beyond this plane. The ends
        // therefore differ on this axis and the divisor can't be zero.
        const f32 t = (plane - ps[face.axis]) / (qs[face.axis] - ps[face.axis]);
        f32 meet[3];
        bool inside = true;
        for (int axis = 0; axis < 3; ++axis) {
            // The plane's own value is used on the face's axis, so rounding can't move the point
            // off the face. The other two axes decide whether it lies within the face's edges.
            meet[axis] = axis == face.axis ? plane : ps[axis] + (qs[axis] - ps[axis]) * t;
            if (axis != face.axis && (meet[axis] < mins[axis] || meet[axis] > maxs[axis])) {
                inside = false;
            }
        }
        if (inside) {
            contact->flags = face.code;
            point = D3DXVECTOR3(meet[0], meet[1], meet[2]);
        }
    }
    // Zero flags stand for no face met, so the face codes must be non-zero.
    if (contact->flags == 0) {
        return false;
    }
    if (frame) {
        KIV_Vec3TransformNormal(&point, frame, &point);
    }
    contact->point = point + origin;
    // The normal runs from the box's origin through the contact, so it is in general not the
    // face's normal; the flags tell which face was met. It points away from the box, the second
    // shape. The origin is the frame's position, or the corners' midpoint without a frame.
    contact->normal = Normalised(contact->point - origin);
    // The depth is a fixed value, not a measured one, and can't be compared with the depths of the
    // other tests.
    contact->depth = 1.0f;
    return true;
}

void HitShape_DrawSphere(const HitShape* sphere)
{
    if (!(sphere->flags & HITSHAPE_DEFINED)) {
        return;
    }
    const u32 color = (sphere->flags & HITSHAPE_ENABLED) ? 0xFFFF0000 : 0xFF0000FF;
    const D3DXVECTOR3 centre = SphereCentre(sphere);
    KIV_RenderCircle(&centre, sphere->sphere.radius, color);
}

// Draws the capsule as a flat outline turned to the viewer: two side lines and a half circle at
// each end.
void HitShape_DrawCapsule(const HitShape* capsule)
{
    if (!(capsule->flags & HITSHAPE_DEFINED)) {
        return;
    }
    const u32 color = (capsule->flags & HITSHAPE_ENABLED) ? 0xFFFF0000 : 0xFF0000FF;
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    CapsuleEnds(capsule, &a, &b);
    const f32 radius = capsule->capsule.radius;
    // The third row of the inverse view matrix is the camera's viewing direction in world space. A
    // side vector at right angles to it and to the axis puts the outline across the line of sight.
    const D3DXVECTOR3 forward(KIV_InvViewMtx[0]._31, KIV_InvViewMtx[0]._32, KIV_InvViewMtx[0]._33);
    const D3DXVECTOR3 across = Normalised(Cross(b - a, forward));
    const D3DXVECTOR3 side = across * radius;
    const D3DXVECTOR3 lines[4] = {a + side, b + side, a - side, b - side};
    KIV_RenderLine(&lines[0], &lines[1], color, color);
    KIV_RenderLine(&lines[2], &lines[3], color, color);

    // Half circles in the plane of the axis and the side: around B away
    // from A, around A away from B.
    const D3DXVECTOR3 axis = Normalised(b - a);
    const D3DXVECTOR3* centres[2] = {&b, &a};
    // Angles are measured from the A-to-B direction. From -90 to 90 degrees the cosine isn't
    // negative, so that arc bulges past B; from 90 to 270 it isn't positive, so the other bulges
    // past A. Both start and end on the side lines.
    const f32 starts[2] = {-90.0f, 90.0f};
    for (int end = 0; end < 2; ++end) {
        KIVLVERTEX arc[9];
        for (int i = 0; i < 9; ++i) {
            const int index = KIV_SinIndex(starts[end] + 22.5f * static_cast<f32>(i));
            const f32 sine = KIV_SinTable[index];
            // The cosine is read as the sine a quarter turn further on. The mask wraps the index
            // at the table's end, which needs a table size that is a power of two.
            const f32 cosine = KIV_SinTable[(index + 4096) & (KIV_SIN_TABLE_SIZE - 1)];
            const D3DXVECTOR3 p = *centres[end] + axis * (radius * cosine) + across * (radius * sine);
            arc[i] = {p.x, p.y, p.z, color, 0.0f, 0.0f};
        }
        // Nine points 22.5 degrees apart span 180 degrees and make eight line segments, the count
        // passed here.
        KIV_RenderPolygon(0, arc, 8, nullptr, 16, D3DPT_LINESTRIP);
    }
}
