// Collision shapes: spheres, capsules and boxes bound to frame matrices
// that their callers own, so a shape follows whatever it is attached to.
// Tests read the matrices at the moment of the test and allocate nothing.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

// Flags of a shape; a test involving a shape without both DEFINED and
// ENABLED reports no hit. Callers clear and set ENABLED themselves.
constexpr u32 HITSHAPE_DEFINED = 0x1;
constexpr u32 HITSHAPE_ENABLED = 0x2;
// Point A is the frame's position itself (for a box: there is no frame).
constexpr u32 HITSHAPE_A_AT_FRAME = 0x4;
// The capsule's second end is frame B's position itself.
constexpr u32 HITSHAPE_B_AT_FRAME = 0x8;
// Box faces taking part in the capsule test.
constexpr u32 HITSHAPE_FACE_MIN_X = 0x40;
constexpr u32 HITSHAPE_FACE_MAX_X = 0x80;
constexpr u32 HITSHAPE_FACE_MIN_Y = 0x100;
constexpr u32 HITSHAPE_FACE_MAX_Y = 0x200;
constexpr u32 HITSHAPE_FACE_MIN_Z = 0x400;
constexpr u32 HITSHAPE_FACE_MAX_Z = 0x800;
constexpr u32 HITSHAPE_ALL_FACES = 0xFC0;

struct HitSphereShape {
    const D3DXMATRIX* frame;
    D3DXVECTOR3 offset;
    f32 radius;
};

struct HitCapsuleShape {
    const D3DXMATRIX* frameA;
    const D3DXMATRIX* frameB;
    D3DXVECTOR3 offsetA;
    D3DXVECTOR3 offsetB;
    f32 radius;
};

// Corners in the frame's local space.
struct HitBoxShape {
    const D3DXMATRIX* frame;
    D3DXVECTOR3 cornerMin;
    D3DXVECTOR3 cornerMax;
};

struct HitShape {
    u32 flags;
    // The owner's own word; no test reads it.
    u32 tag;
    union {
        HitSphereShape sphere;
        HitCapsuleShape capsule;
        HitBoxShape box;
    };
};

// Face codes of a capsule/box contact in HitContact::flags.
constexpr u32 HITCONTACT_FACE_MIN_X = 2;
constexpr u32 HITCONTACT_FACE_MAX_X = 4;
constexpr u32 HITCONTACT_FACE_MIN_Y = 8;
constexpr u32 HITCONTACT_FACE_MAX_Y = 16;
constexpr u32 HITCONTACT_FACE_MIN_Z = 32;
constexpr u32 HITCONTACT_FACE_MAX_Z = 64;

struct HitContact {
    // Written only by the tests that say so.
    u32 flags;
    D3DXVECTOR3 point;
    // Unit length.
    D3DXVECTOR3 normal;
    f32 depth;
};

// Without an offset the centre is the frame's position.
void HitShape_SetSphere(HitShape* shape, const D3DXMATRIX* frame, const D3DXVECTOR3* offset, f32 radius);
void HitShape_SetCapsule(HitShape* shape, const D3DXMATRIX* frameA, const D3DXVECTOR3* offsetA,
                         const D3DXMATRIX* frameB, const D3DXVECTOR3* offsetB, f32 radius);
// Without a frame the corners are world positions.
void HitShape_SetBox(HitShape* shape, const D3DXMATRIX* frame, const D3DXVECTOR3* cornerMin,
                     const D3DXVECTOR3* cornerMax, u32 extraFlags);
// The world positions of a defined capsule's ends.
void HitShape_GetEndPoints(D3DXVECTOR3* outA, D3DXVECTOR3* outB, const HitShape* capsule);
bool HitShape_IsActive(const HitShape* shape);

// Centres no farther apart than the sum of the radii.
bool HitShape_SphereSphere(const HitShape* a, const HitShape* b);
// The middle of the overlap on the line of centres, the normal from A
// toward B; the contact's flags are left alone.
bool HitShape_SphereSphereContact(HitContact* contact, const HitShape* a, const HitShape* b);
bool HitShape_SphereCapsule(const HitShape* sphere, const HitShape* capsule);
// Where the capsule's axis, moved toward the sphere, meets the sphere's
// surface; the normal from the sphere toward the capsule. Flag bit 0 tells
// which end the contact was measured from.
bool HitShape_SphereCapsuleContact(HitContact* contact, const HitShape* sphere, const HitShape* capsule);
// The same with the normal from the capsule toward the sphere.
bool HitShape_CapsuleSphereContact(HitContact* contact, const HitShape* capsule, const HitShape* sphere);
// The closest points of the two axes; the normal from A toward B.
bool HitShape_CapsuleCapsuleContact(HitContact* contact, const HitShape* a, const HitShape* b);
// Where the capsule's axis crosses an enabled face of the box (the radius
// takes no part): the face code in the flags, the normal from the box's
// origin through the point, depth 1.
bool HitShape_CapsuleBoxContact(HitContact* contact, const HitShape* capsule, const HitShape* box);

// Debug drawing under camera 0: red while enabled, blue while not;
// nothing for a shape that is not defined.
void HitShape_DrawSphere(const HitShape* sphere);
void HitShape_DrawCapsule(const HitShape* capsule);
