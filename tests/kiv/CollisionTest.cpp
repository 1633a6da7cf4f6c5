// Collision shapes: overlap and contact of spheres, capsules and boxes bound
// to frames, the enable flags, and the debug drawing.
#include "KIV/KIV_Direct3D.h"
#include "KivFixture.h"
#include "Orb/Orb_Hit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lvtest {
namespace {

::testing::AssertionResult VectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-4f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The position goes in the last row, as D3DX multiplies row vectors from the left.
D3DXMATRIX Translation(float x, float y, float z)
{
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

float Length(const D3DXVECTOR3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Shapes refer to their frame matrix instead of copying it, so a frame has to stay alive as long
// as a shape set on it is tested.
TEST(HitShapeTest, ShapesFollowTheirFramesAndOffsets)
{
    D3DXMATRIX frame;
    // A quarter turn about y sends the frame's z axis to world x, and the frame's origin sits at
    // (10, 0, 0).
    D3DXMatrixRotationY(&frame, 1.5707964f);
    frame._41 = 10.0f;
    HitShape plain;
    HitShape_SetSphere(&plain, &frame, nullptr, 1.0f);
    // A null offset puts the centre at the frame's origin, which is recorded in
    // HITSHAPE_A_AT_FRAME. The capsule below has an offset for end A only, so it carries the flag
    // for B alone.
    EXPECT_EQ(plain.flags, HITSHAPE_DEFINED | HITSHAPE_ENABLED | HITSHAPE_A_AT_FRAME);
    EXPECT_EQ(plain.tag, 0u);
    EXPECT_TRUE(HitShape_IsActive(&plain));

    // An offset along the frame's z axis, which points along world x.
    const D3DXVECTOR3 forward(0.0f, 0.0f, 2.0f);
    HitShape capsule;
    HitShape_SetCapsule(&capsule, &frame, &forward, &frame, nullptr, 0.5f);
    EXPECT_EQ(capsule.flags, HITSHAPE_DEFINED | HITSHAPE_ENABLED | HITSHAPE_B_AT_FRAME);
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    HitShape_GetEndPoints(&a, &b, &capsule);
    // The offset of 2 along the turned z axis adds to the origin: 10 + 2 = 12 on world x. End B
    // has no offset and stays at 10.
    EXPECT_TRUE(VectorNear(a, D3DXVECTOR3(12.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(VectorNear(b, D3DXVECTOR3(10.0f, 0.0f, 0.0f)));

    // The frame moves; the shapes move with it at the next test.
    HitShape probe;
    const D3DXMATRIX probeFrame = Translation(14.0f, 0.0f, 0.0f);
    HitShape_SetSphere(&probe, &probeFrame, nullptr, 1.5f);
    // The probe at x = 14 is 2 away from the capsule's end at 12, which is the sum of the radii
    // 1.5 + 0.5. It is 4 away from the plain sphere, whose radii sum is only 2.5.
    EXPECT_TRUE(HitShape_SphereCapsule(&probe, &capsule));
    EXPECT_FALSE(HitShape_SphereSphere(&probe, &plain));
    frame._41 = 12.0f;
    // Moving the frame to 12 leaves a distance of 2, below 2.5, without setting the shape again.
    EXPECT_TRUE(HitShape_SphereSphere(&probe, &plain));

    HitShape box;
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
    HitShape_SetBox(&box, nullptr, &lo, &hi, HITSHAPE_ALL_FACES);
    EXPECT_EQ(box.flags, HITSHAPE_ALL_FACES | HITSHAPE_DEFINED | HITSHAPE_ENABLED | HITSHAPE_A_AT_FRAME);

    // A shape that is not defined has no end points to give.
    HitShape undefined{};
    D3DXVECTOR3 untouched(7, 7, 7);
    // Either output pointer may be null, and an undefined shape leaves the given vector as it was.
    HitShape_GetEndPoints(&untouched, nullptr, &undefined);
    EXPECT_EQ(untouched, D3DXVECTOR3(7, 7, 7));
}

TEST(HitShapeTest, EveryTestNeedsBothShapesDefinedAndEnabled)
{
    const D3DXMATRIX origin = Translation(0, 0, 0);
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
    const D3DXVECTOR3 left(-2, 0, 0), right(2, 0, 0);
    HitShape sphere, other, capsule, box;
    HitShape_SetSphere(&sphere, &origin, nullptr, 1.0f);
    HitShape_SetSphere(&other, &origin, nullptr, 1.0f);
    HitShape_SetCapsule(&capsule, &origin, &left, &origin, &right, 1.0f);
    HitShape_SetBox(&box, &origin, &lo, &hi, HITSHAPE_ALL_FACES);
    HitContact contact{};
    // Runs the seven tests on shapes that all overlap at the origin, so a false can only come from
    // the flags. The capsule is also tested against itself.
    auto all = [&] {
        return std::vector<bool>{HitShape_SphereSphere(&sphere, &other),
                                 HitShape_SphereSphereContact(&contact, &sphere, &other),
                                 HitShape_SphereCapsule(&sphere, &capsule),
                                 HitShape_SphereCapsuleContact(&contact, &sphere, &capsule),
                                 HitShape_CapsuleSphereContact(&contact, &capsule, &sphere),
                                 HitShape_CapsuleCapsuleContact(&contact, &capsule, &capsule),
                                 HitShape_CapsuleBoxContact(&contact, &capsule, &box)};
    };
    EXPECT_EQ(all(), std::vector<bool>(7, true));
    for (HitShape* shape : {&sphere, &capsule, &box, &other}) {
        shape->flags &= ~HITSHAPE_ENABLED;
        const std::vector<bool> off = all();
        // The count is seven minus the tests that use the shape. The sphere and the capsule each
        // take part in five, leaving 2; the box in one, leaving 6; the second sphere in two,
        // leaving 5.
        EXPECT_EQ(std::count(off.begin(), off.end(), true), shape == &sphere    ? 2
                                                            : shape == &capsule ? 2
                                                            : shape == &box     ? 6
                                                                                : 5);
        EXPECT_FALSE(HitShape_IsActive(shape));
        // Now the opposite state: enabled but not defined. Both flags are back before the next
        // shape's turn, or its counts would be wrong.
        shape->flags |= HITSHAPE_ENABLED;
        shape->flags &= ~HITSHAPE_DEFINED;
        EXPECT_EQ(all(), off) << "enabled alone is not enough either";
        shape->flags |= HITSHAPE_DEFINED;
    }
}

TEST(HitShapeTest, SphereContactsMeetInTheMiddleOfTheOverlap)
{
    const D3DXMATRIX fa = Translation(0, 0, 0);
    const D3DXMATRIX fb = Translation(3, 0, 0);
    HitShape a, b;
    HitShape_SetSphere(&a, &fa, nullptr, 1.0f);
    HitShape_SetSphere(&b, &fb, nullptr, 2.0f);
    // The odd flags value shows whether the sphere test writes to that field.
    HitContact contact{0x55, {}, {}, 0.0f};
    // The centres are 3 apart and the radii add up to 1 + 2, so touching without any depth already
    // counts as a hit.
    ASSERT_TRUE(HitShape_SphereSphere(&a, &b)) << "just touching";
    ASSERT_TRUE(HitShape_SphereSphereContact(&contact, &a, &b));
    EXPECT_EQ(contact.depth, 0.0f);
    EXPECT_TRUE(VectorNear(contact.point, D3DXVECTOR3(1, 0, 0)));
    EXPECT_TRUE(VectorNear(contact.normal, D3DXVECTOR3(1, 0, 0))) << "from A toward B";
    EXPECT_EQ(contact.flags, 0x55u) << "left as it was";

    const D3DXVECTOR3 offset(-0.5f, 0, 0);
    HitShape_SetSphere(&b, &fb, &offset, 2.0f);
    ASSERT_TRUE(HitShape_SphereSphereContact(&contact, &a, &b));
    // The offset puts B's centre at 2.5, so the depth is 3 - 2.5 = 0.5. A's surface is at x = 1
    // and B's at 0.5; the contact point lies halfway, at 0.75.
    EXPECT_FLOAT_EQ(contact.depth, 0.5f);
    EXPECT_TRUE(VectorNear(contact.point, D3DXVECTOR3(0.75f, 0, 0)));

    const D3DXMATRIX far = Translation(3.01f, 0, 0);
    HitShape_SetSphere(&b, &far, nullptr, 2.0f);
    EXPECT_FALSE(HitShape_SphereSphere(&a, &b));
    EXPECT_FALSE(HitShape_SphereSphereContact(&contact, &a, &b));
}

TEST(HitShapeTest, SphereAgainstCapsuleEndsAndSide)
{
    // A capsule from (-5, 0, 0) to (5, 0, 0) of radius 1.
    const D3DXMATRIX origin = Translation(0, 0, 0);
    const D3DXVECTOR3 a(-5, 0, 0), b(5, 0, 0);
    HitShape capsule;
    HitShape_SetCapsule(&capsule, &origin, &a, &origin, &b, 1.0f);
    struct Case {
        D3DXVECTOR3 centre;
        float radius;
        bool hit;
    };
    // The radii add up to 2.5. Past an end the distance to that end counts: 7.5 - 5 = 2.5 hits,
    // 7.6 - 5 = 2.6 misses. Between the ends the distance to the axis counts, so 2.4 hits and 2.6
    // misses. The centre (5.5, 2.6, 0) lies past B and is about 2.65 away from it.
    const Case cases[] = {
        {{7.5f, 0, 0}, 1.5f, true},    {{-7.5f, 0, 0}, 1.5f, true}, {{-7.6f, 0, 0}, 1.5f, false},
        {{0, 2.4f, 0}, 1.5f, true},    {{0, 2.6f, 0}, 1.5f, false}, {{5.5f, 2.6f, 0}, 1.5f, false},
        {{4.9f, 0, 2.4f}, 1.5f, true},
    };
    for (const Case& c : cases) {
        const D3DXMATRIX frame = Translation(c.centre.x, c.centre.y, c.centre.z);
        HitShape sphere;
        HitShape_SetSphere(&sphere, &frame, nullptr, c.radius);
        EXPECT_EQ(HitShape_SphereCapsule(&sphere, &capsule), c.hit) << c.centre.x << ", " << c.centre.y;
    }
    // A capsule whose ends meet is only its ends.
    HitShape point;
    HitShape_SetCapsule(&point, &origin, &b, &origin, &b, 1.0f);
    // The first sphere is 2.4 from the single point at (5, 0, 0) and hits. The second is about 5
    // away from it and misses, though it would overlap the full capsule used above.
    const D3DXMATRIX near = Translation(5, 2.4f, 0), beside = Translation(0, 0.5f, 0);
    HitShape sphere;
    HitShape_SetSphere(&sphere, &near, nullptr, 1.5f);
    EXPECT_TRUE(HitShape_SphereCapsule(&sphere, &point));
    HitShape_SetSphere(&sphere, &beside, nullptr, 1.5f);
    EXPECT_FALSE(HitShape_SphereCapsule(&sphere, &point));
}

TEST(HitShapeTest, SphereCapsuleContactsLieOnTheSpheresSurface)
{
    const D3DXMATRIX origin = Translation(0, 0, 0);
    const D3DXVECTOR3 a(-5, 0, 0), b(5, 0, 0);
    HitShape capsule;
    HitShape_SetCapsule(&capsule, &origin, &a, &origin, &b, 1.0f);

    // Beside the middle: the axis moves toward the sphere by the capsule's
    // share (1 / 3.5) of the distance, and the contact is where that line
    // enters the sphere seen from A.
    const D3DXVECTOR3 centre(0, 3, 0);
    const D3DXMATRIX frame = Translation(centre.x, centre.y, centre.z);
    HitShape sphere;
    HitShape_SetSphere(&sphere, &frame, nullptr, 2.5f);
    HitContact contact{0xFF, {}, {}, 0.0f};
    ASSERT_TRUE(HitShape_SphereCapsuleContact(&contact, &sphere, &capsule));
    // The distance from the axis is 3 and the radii add up to 3.5, which leaves a depth of 0.5.
    EXPECT_FLOAT_EQ(contact.depth, 0.5f);
    EXPECT_EQ(contact.flags, 0xFEu) << "measured from A toward B: bit 0 cleared, the rest kept";
    // This gives about 0.857, the height of the shifted axis. The line from A's side enters the
    // sphere at about x = -1.29, which is why the point is not straight below the centre.
    const float lineY = 3.0f - 3.0f * 2.5f / 3.5f;
    EXPECT_NEAR(contact.point.y, lineY, 1e-4f);
    EXPECT_NEAR(Length(contact.point - centre), 2.5f, 1e-3f);
    EXPECT_LT(contact.point.x, 0.0f) << "A's side";
    // Dividing by the radius gives a unit vector, as the point lies on the sphere's surface.
    EXPECT_TRUE(VectorNear(contact.normal, (contact.point - centre) / 2.5f, 1e-3f)) << "from the sphere outward";
    const D3DXVECTOR3 normal = contact.normal;
    // Swapping the arguments must reverse the normal, so it points away from whichever shape comes
    // first.
    ASSERT_TRUE(HitShape_CapsuleSphereContact(&contact, &capsule, &sphere));
    EXPECT_TRUE(VectorNear(contact.normal, -normal));

    // On the axis beyond B: no shift; the nearest surface point to A.
    const D3DXMATRIX beyond = Translation(8, 0, 0);
    HitShape_SetSphere(&sphere, &beyond, nullptr, 2.5f);
    ASSERT_TRUE(HitShape_SphereCapsuleContact(&contact, &sphere, &capsule));
    EXPECT_FLOAT_EQ(contact.depth, 0.5f);
    // The centre at 8 minus the radius 2.5 gives x = 5.5. The depth is 3.5 minus the distance of 3
    // to end B.
    EXPECT_TRUE(VectorNear(contact.point, D3DXVECTOR3(5.5f, 0, 0)));
    EXPECT_TRUE(VectorNear(contact.normal, D3DXVECTOR3(-1, 0, 0)));

    // Beyond A the contact is measured from A away from B: bit 0 set.
    const D3DXMATRIX behind = Translation(-6, 0.5f, 0);
    HitShape_SetSphere(&sphere, &behind, nullptr, 1.0f);
    // The centre is about 1.12 from end A, well inside the radii sum of 2, so this hits although
    // it lies behind the end.
    ASSERT_TRUE(HitShape_SphereCapsuleContact(&contact, &sphere, &capsule));
    EXPECT_EQ(contact.flags & 1, 1u);
    EXPECT_NEAR(Length(contact.point - D3DXVECTOR3(-6, 0.5f, 0)), 1.0f, 1e-3f);
}

TEST(HitShapeTest, CapsuleContactsFromTheClosestPointsOfTheAxes)
{
    const D3DXMATRIX origin = Translation(0, 0, 0);
    HitShape a, b;
    HitContact contact{};
    struct Case {
        D3DXVECTOR3 p1, q1, p2, q2;
        bool hit;
        float depth;
        D3DXVECTOR3 point, normal;
    };
    // Both radii are 1, so the depth is 2 minus the distance between the closest axis points, and
    // the contact point is halfway between them. In the last row these are (5, 0, 0) and (6, 0.5,
    // 0), about 1.118 apart, which gives a depth of 0.882 and the midpoint (5.5, 0.25, 0).
    const Case cases[] = {
        // Crossing at right angles, 1.5 apart.
        {{-5, 0, 0}, {5, 0, 0}, {0, 1.5f, -5}, {0, 1.5f, 5}, true, 0.5f, {0, 0.75f, 0}, {0, 1, 0}},
        // Exactly the sum of the radii apart: no hit.
        {{-5, 0, 0}, {5, 0, 0}, {0, 2, -5}, {0, 2, 5}, false, 0.0f, {0, 1, 0}, {0, 1, 0}},
        // Parallel, side by side: s starts at 0 and t follows from P1.
        {{-5, 0, 0}, {5, 0, 0}, {-2, 1, 0}, {3, 1, 0}, true, 1.0f, {-2, 0.5f, 0}, {0, 1, 0}},
        // Axes through one point: the normal is A's axis.
        {{-5, 0, 0}, {5, 0, 0}, {0, -5, 0}, {0, 5, 0}, true, 2.0f, {0, 0, 0}, {1, 0, 0}},
        // Both capsules are points.
        {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, true, 1.0f, {1, 0.5f, 0}, {0, 1, 0}},
        // Parallel and past the end of A: t clamped to 1, s to 1.
        {{-5, 0, 0},
         {5, 0, 0},
         {7, 0.5f, 0},
         {6, 0.5f, 0},
         true,
         0.881966f,
         {5.5f, 0.25f, 0},
         {0.894427f, 0.447214f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "B from (" << c.p2.x << ", " << c.p2.y << ", " << c.p2.z << ")");
        HitShape_SetCapsule(&a, &origin, &c.p1, &origin, &c.q1, 1.0f);
        HitShape_SetCapsule(&b, &origin, &c.p2, &origin, &c.q2, 1.0f);
        // The contact is compared for the miss as well: the row at distance 2 returns false and
        // still has depth, point and normal filled in. Callers have to go by the return value, not
        // by the contents of the contact.
        EXPECT_EQ(HitShape_CapsuleCapsuleContact(&contact, &a, &b), c.hit);
        EXPECT_NEAR(contact.depth, c.depth, 1e-4f);
        EXPECT_TRUE(VectorNear(contact.point, c.point));
        EXPECT_TRUE(VectorNear(contact.normal, c.normal));
    }
}

// The capsule's axis is what gets tested against the faces, as a segment that has to cross one.
// Its radius plays no part: with a radius of 5 the capsule passing at y = 2 still misses a box
// that ends at y = 1.
TEST(HitShapeTest, CapsulesCrossingBoxFaces)
{
    // A box of half size 1 at (10, 0, 0), turned so that its z axis points
    // along world x.
    D3DXMATRIX frame;
    D3DXMatrixRotationY(&frame, 1.5707964f);
    frame._41 = 10.0f;
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
    HitShape box;
    HitShape_SetBox(&box, &frame, &lo, &hi, HITSHAPE_ALL_FACES);
    const D3DXMATRIX origin = Translation(0, 0, 0);
    HitShape capsule;
    HitContact contact{};
    struct Case {
        D3DXVECTOR3 from, to;
        u32 faces;
        bool hit;
        u32 code;
        D3DXVECTOR3 point;
    };
    // The box's z axis points along world x, so its minimum-z face is at x = 9 and its maximum-z
    // face at x = 11. A segment from 7 to 10 crosses only the first, one from 7 to 13 both, and
    // one from 9.5 to 10.5 neither.
    const Case cases[] = {
        // Through the minimum-z face only (world x = 9).
        {{7, 0, 0}, {10, 0, 0}, HITSHAPE_ALL_FACES, true, HITCONTACT_FACE_MIN_Z, {9, 0, 0}},
        // Right through: the later face in the order wins.
        {{7, 0, 0}, {13, 0, 0}, HITSHAPE_ALL_FACES, true, HITCONTACT_FACE_MAX_Z, {11, 0, 0}},
        // Only the faces enabled take part.
        {{7, 0, 0}, {13, 0, 0}, HITSHAPE_FACE_MIN_Z, true, HITCONTACT_FACE_MIN_Z, {9, 0, 0}},
        {{7, 0, 0}, {10, 0, 0}, HITSHAPE_ALL_FACES & ~HITSHAPE_FACE_MIN_Z, false, 0, {0, 0, 0}},
        // Entirely inside, or beside the box: nothing.
        {{9.5f, 0, 0}, {10.5f, 0, 0}, HITSHAPE_ALL_FACES, false, 0, {0, 0, 0}},
        {{7, 2, 0}, {13, 2, 0}, HITSHAPE_ALL_FACES, false, 0, {0, 0, 0}},
        // Down through the top (world +y is still the box's +y).
        {{10, 3, 0.5f}, {10, 0, 0.5f}, HITSHAPE_ALL_FACES, true, HITCONTACT_FACE_MAX_Y, {10, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from (" << c.from.x << ", " << c.from.y << ") faces " << c.faces);
        // Writing the flags replaces all of them, so the defined and enabled bits have to go back
        // in beside the face bits, or the box would take no part.
        box.flags = c.faces | HITSHAPE_DEFINED | HITSHAPE_ENABLED;
        HitShape_SetCapsule(&capsule, &origin, &c.from, &origin, &c.to, 5.0f);
        // The preset bits must vanish: the box test overwrites the flags with the face code, or
        // with 0 on a miss, unlike the sphere tests, which keep other bits.
        contact.flags = 0xFFFF;
        EXPECT_EQ(HitShape_CapsuleBoxContact(&contact, &capsule, &box), c.hit);
        EXPECT_EQ(contact.flags, c.code);
        if (c.hit) {
            EXPECT_TRUE(VectorNear(contact.point, c.point));
            // The normal runs from the box's centre through the contact point and is not the
            // face's own normal. For the hit on the top at (10, 1, 0.5) it is about (0, 0.894,
            // 0.447).
            EXPECT_TRUE(VectorNear(contact.normal,
                                   (c.point - D3DXVECTOR3(10, 0, 0)) / Length(c.point - D3DXVECTOR3(10, 0, 0))));
            // The depth is 1 for each hit here, whatever the capsule's radius of 5 or the distance
            // from the centre.
            EXPECT_EQ(contact.depth, 1.0f);
        }
    }

    // Without a frame the corners are in the world, about their midpoint.
    const D3DXVECTOR3 worldLo(9, -1, -1), worldHi(11, 1, 1);
    HitShape_SetBox(&box, nullptr, &worldLo, &worldHi, HITSHAPE_ALL_FACES);
    const D3DXVECTOR3 from(7, 0, 0), to(10, 0, 0);
    HitShape_SetCapsule(&capsule, &origin, &from, &origin, &to, 1.0f);
    ASSERT_TRUE(HitShape_CapsuleBoxContact(&contact, &capsule, &box));
    // The box is no longer turned, so the same face at x = 9 is now its minimum-x face. The normal
    // points from the midpoint (10, 0, 0) to the contact, along -x.
    EXPECT_EQ(contact.flags, HITCONTACT_FACE_MIN_X);
    EXPECT_TRUE(VectorNear(contact.point, D3DXVECTOR3(9, 0, 0)));
    EXPECT_TRUE(VectorNear(contact.normal, D3DXVECTOR3(-1, 0, 0)));
}

class HitShapeDrawTest : public KivLayerTest {};

TEST_F(HitShapeDrawTest, ShapesDrawRedWhenEnabledAndBlueWhenNot)
{
    const D3DXVECTOR3 eye(0, 0, -20), target(0, 0, 0), up(0, 1, 0);
    KIV_SetView(0, &eye, &target, &up, nullptr);
    // Setting a view leaves the stored inverse as it was, so it is brought up to date before
    // anything is drawn.
    Orb_SetViewInvMtx(0);
    const D3DXMATRIX left = Translation(-4, 0, 0), right = Translation(4, 0, 0);
    const D3DXVECTOR3 top(0, 2, 0), bottom(0, -2, 0);
    HitShape sphere, capsule, undefined{};
    HitShape_SetSphere(&sphere, &left, nullptr, 1.0f);
    HitShape_SetCapsule(&capsule, &right, &top, &right, &bottom, 1.0f);
    // Disabling comes after the set-up call, since that call turns the flag on. The capsule is
    // still drawn, only in the other colour.
    capsule.flags &= ~HITSHAPE_ENABLED;
    Begin();
    HitShape_DrawSphere(&sphere);
    HitShape_DrawCapsule(&capsule);
    HitShape_DrawSphere(&undefined);
    HitShape_DrawCapsule(&undefined);
    const std::vector<Pixel> pixels = End();
    int red = 0, blue = 0, leftSide = 0, other = 0;
    for (UINT y = 0; y < mHeight; ++y) {
        for (UINT x = 0; x < mWidth; ++x) {
            // The mask drops the alpha byte, so the comparisons below see only the colour, and a
            // black background reads as 0.
            const Pixel p = At(pixels, x, y) & 0xFFFFFF;
            if (p == 0) {
                continue;
            }
            if (p == 0xFF0000) {
                ++red;
                // Counts the red pixels left of x = 320. If this equals the full red count, no
                // part of the sphere was drawn on the capsule's side.
                leftSide += x < 320;
            } else if (p == 0x0000FF) {
                ++blue;
                EXPECT_GT(x, 320u);
            } else {
                ++other;
            }
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_EQ(leftSide, red) << "the sphere on the left";
    EXPECT_GT(blue, 150) << "two sides and two half circles";
    EXPECT_LT(other, red + blue) << "line pixels are mostly pure";
}

} // namespace
} // namespace lvtest
