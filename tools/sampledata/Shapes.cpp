/*
 * Builds triangle meshes from simple solids and writes them out as text ".X" models or, through an
 * external writer program, as KMF models. A caller registers surfaces first, since triangles name
 * them by index, and may nest frames that place what follows. The solids feed AddVertex, which
 * applies the innermost frame, the texture rectangle and the current bone, and then AddTriangle,
 * which settles the winding from the vertex normals. Both savers read the same growing arrays
 * without changing them, so one shape can be saved more than once.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sample {

namespace {

constexpr float kPi = 3.14159265f;

Vec3 Add(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Scale(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The order of the arguments decides the side: Cross of x and y gives +z, and swapping them gives
// -z. AddTriangle relies on this to tell which way a triangle faces.
Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Vectors shorter than 1e-6 have no usable direction, so the fallback comes back instead of a
// division by almost zero. The fallback is returned as given and should already have unit length.
Vec3 Normalize(Vec3 a, Vec3 fallback)
{
    const float length = std::sqrt(Dot(a, a));
    return length > 1e-6f ? Scale(a, 1.0f / length) : fallback;
}

// Emissive for lit surfaces: faint, and never equal to the diffuse red,
// which the ".X" loader reads as the mark of an additive part.
float Faint(float diffuse, float selfLit)
{
    // Without selfLit the faint curve meets the diffuse value near 0.0426, and a selfLit of 1
    // meets it everywhere; the nudge below parts them. A diffuse of 0.5 with selfLit 1 gives 0.5,
    // then 0.51. The 0.002 margin is wider than the rounding to three decimals in SaveX, so the
    // printed numbers differ too.
    float e = selfLit > 0 ? diffuse * selfLit : 0.04f + diffuse * 0.06f;
    if (std::fabs(e - diffuse) < 0.002f) {
        e += 0.01f;
    }
    return e;
}

} // namespace

// The returned index is the surface's place in the material lists both savers write, so entries
// must keep their order. Equal surfaces are not merged; each call uses up one of the 32 materials
// SaveKmf accepts.
int Shape::Material(const Surface& surface)
{
    materials_.push_back(surface);
    return static_cast<int>(materials_.size()) - 1;
}

// Opens a frame nested in the current one; vertices added until the matching Pop go through it.
// Vertices already added keep their place, because AddVertex stores transformed positions.
void Shape::Push(Vec3 offset, Vec3 degrees, Vec3 scale)
{
    const float ax = degrees.x * kPi / 180.0f, ay = degrees.y * kPi / 180.0f, az = degrees.z * kPi / 180.0f;
    const float rx[3][3] = {{1, 0, 0}, {0, std::cos(ax), -std::sin(ax)}, {0, std::sin(ax), std::cos(ax)}};
    const float ry[3][3] = {{std::cos(ay), 0, std::sin(ay)}, {0, 1, 0}, {-std::sin(ay), 0, std::cos(ay)}};
    const float rz[3][3] = {{std::cos(az), -std::sin(az), 0}, {std::sin(az), std::cos(az), 0}, {0, 0, 1}};
    auto multiply = [](const float a[3][3], const float b[3][3], float out[3][3]) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
            }
        }
    };
    // Yaw, then pitch, then roll, then the scale; all inside the parent.
    float yx[3][3], yxz[3][3], local[3][3];
    // With column vectors the rightmost factor acts first, so a point is scaled, rolled about z,
    // pitched about x and last yawed about y.
    multiply(ry, rx, yx);
    multiply(yx, rz, yxz);
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Scaling column j by s[j] equals multiplying by the scale matrix on the right, which
            // stretches along the shape's own axes before any rotation.
            local[i][j] = yxz[i][j] * s[j];
        }
    }
    // This reference points into stack_, so it must not be used after the push_back at the end,
    // which may move the elements.
    const Frame& parent = stack_.back();
    Frame frame{};
    multiply(parent.m, local, frame.m);
    const float o[3] = {offset.x, offset.y, offset.z};
    float t[3];
    for (int i = 0; i < 3; ++i) {
        // The offset goes through the parent's matrix only. Under a parent scaled by 2, an offset
        // of 3 along x moves the frame 6, whatever this frame's own rotation and scale are.
        t[i] = parent.m[i][0] * o[0] + parent.m[i][1] * o[1] + parent.m[i][2] * o[2];
    }
    frame.t = Add(parent.t, Vec3{t[0], t[1], t[2]});
    stack_.push_back(frame);
}

// The bottom frame stays even when Pop is called too often, so the stack is not emptied here; Push
// and AddVertex read its last element without a check.
void Shape::Pop()
{
    if (stack_.size() > 1) {
        stack_.pop_back();
    }
}

// Takes a position and normal in the current frame and returns the index to hand to AddTriangle.
// Vertices are never shared or merged, so the solids can give one corner several normals or
// texture coordinates.
int Shape::AddVertex(Vec3 p, Vec3 n, float u, float v)
{
    const Frame& f = stack_.back();
    const Vec3 world{f.m[0][0] * p.x + f.m[0][1] * p.y + f.m[0][2] * p.z + f.t.x,
                     f.m[1][0] * p.x + f.m[1][1] * p.y + f.m[1][2] * p.z + f.t.y,
                     f.m[2][0] * p.x + f.m[2][1] * p.y + f.m[2][2] * p.z + f.t.z};
    // Normals go through the cofactor matrix (the inverse transpose up to
    // the determinant, whose sign is put back for mirrors).
    const float(&m)[3][3] = f.m;
    // Plain rotation by the matrix would tilt normals wrongly under uneven scales. For a mirror of
    // (-1, 1, 1) the cofactors are (1, -1, -1) on the diagonal and the determinant is -1; with the
    // sign applied, a normal of +x becomes -x, as it should.
    const float c[3][3] = {{m[1][1] * m[2][2] - m[1][2] * m[2][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
                            m[1][0] * m[2][1] - m[1][1] * m[2][0]},
                           {m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
                            m[0][1] * m[2][0] - m[0][0] * m[2][1]},
                           {m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2],
                            m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
    const float det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    const float sign = det < 0 ? -1.0f : 1.0f;
    const Vec3 normal{(c[0][0] * n.x + c[0][1] * n.y + c[0][2] * n.z) * sign,
                      (c[1][0] * n.x + c[1][1] * n.y + c[1][2] * n.z) * sign,
                      (c[2][0] * n.x + c[2][1] * n.y + c[2][2] * n.z) * sign};
    // A normal flattened to nothing by a zero scale becomes straight up. The texture rectangle
    // maps 0 to its first edge and 1 to its second; coordinates beyond 0 to 1, as repeating
    // textures use, land outside the rectangle by the same proportion.
    vertices_.push_back({world, Normalize(normal, Vec3{0, 1, 0}), uvRect_[0] + u * (uvRect_[2] - uvRect_[0]),
                         uvRect_[1] + v * (uvRect_[3] - uvRect_[1]), bone_});
    return static_cast<int>(vertices_.size()) - 1;
}

// Callers may pass the corners in either order, since the normals decide the winding; this also
// keeps mirrored frames right. The vertices must already exist and carry normals on the visible
// side.
void Shape::AddTriangle(int a, int b, int c, int material)
{
    const Vertex& va = vertices_[a];
    const Vertex& vb = vertices_[b];
    const Vertex& vc = vertices_[c];
    const Vec3 cross = Cross(Sub(vb.p, va.p), Sub(vc.p, va.p));
    // This is the squared length of twice the area. The solids count on this test to drop the
    // collapsed half of a quad where a ring shrinks to a point; the vertices themselves stay.
    if (Dot(cross, cross) < 1e-14f) {
        return; // degenerate: nothing to draw
    }
    // Front faces have the cross product of their edges pointing out (the
    // device culls the other winding).
    const Vec3 hint = Add(Add(va.n, vb.n), vc.n);
    if (Dot(cross, hint) < 0) {
        std::swap(b, c);
    }
    // Three indices in faces_ go with one entry in faceMaterials_. The savers take the face count
    // from the latter, so the two must grow together.
    faces_.insert(faces_.end(), {a, b, c});
    faceMaterials_.push_back(material);
}

// Adds a flat polygon with vertices of its own, which keeps its edges hard against neighbouring
// faces. It is cut into a fan from the first corner, so the corners must run in order round a
// convex outline.
void Shape::AddPolygon(const std::vector<Vec3>& corners, Vec3 normal, int material)
{
    // Planar texture coordinates on the two axes across the normal.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    std::vector<int> index;
    for (const Vec3& p : corners) {
        float u, v;
        // The axis the normal leans on most is dropped, x winning ties, then y. A normal of -z
        // takes u from x and v from y: with a texel scale of 2, the corner (1, 3) gets u 0.5 and v
        // -1.5. The corners are still in local units, so a scaled frame stretches the texture
        // along with the shape.
        if (ax >= ay && ax >= az) {
            u = p.z;
            v = p.y;
        } else if (ay >= az) {
            u = p.x;
            v = p.z;
        } else {
            u = p.x;
            v = p.y;
        }
        index.push_back(AddVertex(p, normal, u / texelScale_, -v / texelScale_));
    }
    for (size_t i = 1; i + 1 < index.size(); ++i) {
        AddTriangle(index[0], index[i], index[i + 1], material);
    }
}

// Makes six separate polygons centred on c, 24 vertices in all, so each side keeps its flat
// normal. A negative topMaterial gives the +y face the same surface as the rest.
void Shape::Box(Vec3 c, Vec3 size, int material, int topMaterial)
{
    const float x = size.x * 0.5f, y = size.y * 0.5f, z = size.z * 0.5f;
    auto at = [&](float sx, float sy, float sz) { return Vec3{c.x + sx * x, c.y + sy * y, c.z + sz * z}; };
    AddPolygon({at(-1, -1, -1), at(-1, 1, -1), at(1, 1, -1), at(1, -1, -1)}, {0, 0, -1}, material);
    AddPolygon({at(-1, -1, 1), at(1, -1, 1), at(1, 1, 1), at(-1, 1, 1)}, {0, 0, 1}, material);
    AddPolygon({at(-1, -1, -1), at(-1, -1, 1), at(-1, 1, 1), at(-1, 1, -1)}, {-1, 0, 0}, material);
    AddPolygon({at(1, -1, -1), at(1, 1, -1), at(1, 1, 1), at(1, -1, 1)}, {1, 0, 0}, material);
    AddPolygon({at(-1, 1, -1), at(-1, 1, 1), at(1, 1, 1), at(1, 1, -1)}, {0, 1, 0}, topMaterial < 0 ? material : topMaterial);
    AddPolygon({at(-1, -1, -1), at(1, -1, -1), at(1, -1, 1), at(-1, -1, 1)}, {0, -1, 0}, material);
}

// Joins a row of elliptical rings along z into a skin, in either direction of z. Fewer than two
// rings or three sides add nothing. With inward set the normals face the axis and the ends stay
// open, as a tunnel needs.
void Shape::Loft(const std::vector<Ring>& rings, int sides, int material, bool inward)
{
    const int count = static_cast<int>(rings.size());
    if (count < 2 || sides < 3) {
        return;
    }
    auto point = [&](int r, int s) {
        const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(sides);
        const Ring& ring = rings[r];
        return Vec3{ring.x + ring.rx * std::cos(phi), ring.y + ring.ry * std::sin(phi), ring.z};
    };
    const float zFirst = rings.front().z, zLast = rings.back().z;
    // Rings all at one depth would divide by zero in v below, so the span becomes 1.
    const float zSpan = std::fabs(zLast - zFirst) > 1e-6f ? zLast - zFirst : 1.0f;
    const float girth = 2 * kPi * std::max(rings.front().rx, rings.front().ry);
    // A whole number of repeats lets the texture meet itself at the seam. A first ring of radius 1
    // has a girth of about 6.28; at a texel scale of 4 that is 1.57 repeats, rounded to 2.
    const float aroundRepeats = std::max(1.0f, std::round(girth / texelScale_));
    const int base = static_cast<int>(vertices_.size());
    for (int r = 0; r < count; ++r) {
        // The last point lies on the first but needs its own vertex, as u is 0 on one side of the
        // seam and at its full value on the other.
        for (int s = 0; s <= sides; ++s) {
            const Vec3 p = point(r, s);
            // The normal comes from the neighbours on both sides round the ring and along the
            // loft; the first and last ring use themselves in place of the missing neighbour.
            // Adding sides keeps the index positive and, being a full turn, names the same point.
            const Vec3 around = Sub(point(r, s + 1), point(r, s - 1 + sides));
            const Vec3 along = Sub(point(std::min(r + 1, count - 1), s), point(std::max(r - 1, 0), s));
            const Vec3 out = Sub(p, Vec3{rings[r].x, rings[r].y, rings[r].z});
            const Vec3 tipNormal{0, 0, r == 0 ? (zLast > zFirst ? -1.0f : 1.0f) : (zLast > zFirst ? 1.0f : -1.0f)};
            Vec3 n = Normalize(Cross(around, along), tipNormal);
            // The cross product's sign depends on the direction of the rings, so the normal is
            // turned to point away from the ring's centre. On a ring shrunk to a point there is no
            // such direction, and the tip takes the normal along z.
            if (Dot(out, out) > 1e-10f && Dot(n, out) < 0) {
                n = Scale(n, -1);
            } else if (Dot(out, out) <= 1e-10f) {
                n = tipNormal;
            }
            if (inward) {
                n = Scale(n, -1);
            }
            // Tunnels are seen from inside along their length: their texture
            // repeats by the texel scale instead of stretching once over them.
            const float u = static_cast<float>(s) / static_cast<float>(sides) * (inward ? aroundRepeats : 1.0f);
            const float v = inward ? (rings[r].z - zFirst) / texelScale_ : (rings[r].z - zFirst) / zSpan;
            AddVertex(p, n, u, v);
        }
    }
    for (int r = 0; r + 1 < count; ++r) {
        for (int s = 0; s < sides; ++s) {
            // Each ring holds sides + 1 vertices, so b is the point on the next ring beside a.
            const int a = base + r * (sides + 1) + s;
            const int b = a + sides + 1;
            AddTriangle(a, b, a + 1, material);
            AddTriangle(a + 1, b, b + 1, material);
        }
    }
    for (int end : {0, count - 1}) {
        const Ring& ring = rings[end];
        // A ring without width is already closed by its tip.
        if (inward || ring.rx <= 0 || ring.ry <= 0) {
            continue;
        }
        std::vector<Vec3> cap;
        for (int s = 0; s < sides; ++s) {
            cap.push_back(point(end, s));
        }
        // Caps face away from the body. With z rising from 0 to 5 the first cap faces -z and the
        // last +z; with z falling the two swap.
        const float dz = (end == 0) == (zLast > zFirst) ? -1.0f : 1.0f;
        AddPolygon(cap, Vec3{0, 0, dz}, material);
    }
}

// Rings run from the +y pole downwards. With stacksDrawn below stacks only the upper part is made
// and its lower rim stays open: 4 of 8 stacks give the top half. A negative count draws all of
// them. Each radius must be non-zero, as the normals divide by it.
void Shape::Ellipsoid(Vec3 centre, Vec3 radius, int material, int slices, int stacks, bool inward, int stacksDrawn)
{
    const int base = static_cast<int>(vertices_.size());
    const int drawn = stacksDrawn < 0 ? stacks : std::min(stacksDrawn, stacks);
    for (int i = 0; i <= drawn; ++i) {
        // The angle is divided by the full stack count, not the drawn one, so a partial shell
        // keeps its curvature instead of squeezing a whole ellipsoid into fewer stacks.
        const float theta = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        for (int j = 0; j <= slices; ++j) {
            const float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
            const Vec3 unit{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            // Dividing by the radius gives the true normal of an ellipsoid; the direction from the
            // centre would be right only for a sphere.
            Vec3 n = Normalize(Vec3{unit.x / radius.x, unit.y / radius.y, unit.z / radius.z}, unit);
            if (inward) {
                n = Scale(n, -1);
            }
            AddVertex(Vec3{centre.x + unit.x * radius.x, centre.y + unit.y * radius.y, centre.z + unit.z * radius.z}, n,
                      static_cast<float>(j) / static_cast<float>(slices),
                      static_cast<float>(i) / static_cast<float>(stacks));
        }
    }
    for (int i = 0; i < drawn; ++i) {
        for (int j = 0; j < slices; ++j) {
            const int a = base + i * (slices + 1) + j;
            const int b = a + slices + 1;
            AddTriangle(a, b, a + 1, material);
            AddTriangle(a + 1, b, b + 1, material);
        }
    }
}

// Thickens an outline in the xz plane along y, half above and half below each point. The faces are
// fans, so the outline must be convex; it may run either way round.
void Shape::Plate(const std::vector<Vec3>& outline, float thickness, int material)
{
    const float h = thickness * 0.5f;
    std::vector<Vec3> top, bottom;
    for (const Vec3& p : outline) {
        top.push_back({p.x, p.y + h, p.z});
        bottom.push_back({p.x, p.y - h, p.z});
    }
    AddPolygon(top, {0, 1, 0}, material);
    AddPolygon(bottom, {0, -1, 0}, material);
    // Edges: the outline's own sense decides which side is out, so test
    // against the outline's centre.
    Vec3 centre{0, 0, 0};
    for (const Vec3& p : outline) {
        centre = Add(centre, p);
    }
    centre = Scale(centre, 1.0f / static_cast<float>(outline.size()));
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec3 a = outline[i], b = outline[(i + 1) % outline.size()];
        // Perpendicular to the edge in the xz plane. On a unit square with its centre at (0.5, 0,
        // 0.5), the edge from the origin to (1, 0, 0) gives -z, which is out; walked the other way
        // it gives +z, and the test below flips it.
        Vec3 n = Normalize(Vec3{b.z - a.z, 0, a.x - b.x}, Vec3{1, 0, 0});
        if (Dot(n, Sub(Scale(Add(a, b), 0.5f), centre)) < 0) {
            n = Scale(n, -1);
        }
        AddPolygon({top[i], top[(i + 1) % outline.size()], bottom[(i + 1) % outline.size()], bottom[i]}, n, material);
    }
}

// The ring lies in the xy plane about z; major is the distance to the middle of the tube, minor
// the tube's radius. Both loops repeat their first point at the end, so u and v can each reach 1
// at their seam.
void Shape::Torus(float major, float minor, int material, int segments, int sides)
{
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        for (int j = 0; j <= sides; ++j) {
            const float b = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
            const Vec3 n{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
            const Vec3 p{std::cos(a) * (major + minor * std::cos(b)), std::sin(a) * (major + minor * std::cos(b)),
                         minor * std::sin(b)};
            AddVertex(p, n, static_cast<float>(i) / static_cast<float>(segments),
                      static_cast<float>(j) / static_cast<float>(sides));
        }
    }
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < sides; ++j) {
            const int a = base + i * (sides + 1) + j;
            const int b = a + sides + 1;
            AddTriangle(a, b, a + 1, material);
            AddTriangle(a + 1, b, b + 1, material);
        }
    }
}

// Builds a height field over the xz plane. x0 must be below x1 and z0 below z1, or the sampling
// step turns negative and the normals point down; both cell counts must be at least 1. height is
// asked several times per point, so it must give the same answer for the same place.
void Shape::Grid(float x0, float x1, float z0, float z1, int cellsX, int cellsZ,
                 const std::function<float(float, float)>& height, const std::function<int(float, float, float)>& pick)
{
    const float dx = (x1 - x0) / static_cast<float>(cellsX), dz = (z1 - z0) / static_cast<float>(cellsZ);
    const int base = static_cast<int>(vertices_.size());
    for (int j = 0; j <= cellsZ; ++j) {
        for (int i = 0; i <= cellsX; ++i) {
            const float x = x0 + dx * static_cast<float>(i), z = z0 + dz * static_cast<float>(j);
            const float e = 0.5f * std::min(dx, dz);
            // The slope is measured across half a cell to either side, so height is also called
            // slightly outside the grid's edges. A height equal to x gives (-2e, 2e, 0), a normal
            // leaning back at 45 degrees.
            const Vec3 n = Normalize(Vec3{height(x - e, z) - height(x + e, z), 2 * e, height(x, z - e) - height(x, z + e)},
                                     Vec3{0, 1, 0});
            AddVertex(Vec3{x, height(x, z), z}, n, (x - x0) / texelScale_, (z - z0) / texelScale_);
        }
    }
    for (int j = 0; j < cellsZ; ++j) {
        for (int i = 0; i < cellsX; ++i) {
            const int a = base + j * (cellsX + 1) + i;
            const int b = a + cellsX + 1;
            const float cx = x0 + dx * (static_cast<float>(i) + 0.5f), cz = z0 + dz * (static_cast<float>(j) + 0.5f);
            // The surface is chosen once per cell, from the height at its centre, so both
            // triangles of a cell match.
            const int material = pick(cx, cz, height(cx, cz));
            AddTriangle(a, b, a + 1, material);
            AddTriangle(a + 1, b, b + 1, material);
        }
    }
}

// A flat ring in the xy plane facing -z, with u running from the inner to the outer edge and v
// round it. An inner radius of 0 gives a disc, as AddTriangle drops the triangles that collapse at
// the centre.
void Shape::Annulus(float inner, float outer, int segments, int material)
{
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float c = std::cos(a), s = std::sin(a);
        const float v = static_cast<float>(i) / static_cast<float>(segments);
        AddVertex({inner * c, inner * s, 0}, {0, 0, -1}, 0, v);
        AddVertex({outer * c, outer * s, 0}, {0, 0, -1}, 1, v);
    }
    for (int i = 0; i < segments; ++i) {
        // Vertices come in pairs, inner then outer, so a + 2 and a + 3 are the next pair round the
        // ring.
        const int a = base + 2 * i;
        AddTriangle(a, a + 1, a + 2, material);
        AddTriangle(a + 1, a + 3, a + 2, material);
    }
}

void Shape::Quad(float halfX, float halfY, int material, bool doubleSided)
{
    // The back needs its own four vertices because its normal differs. The same index order serves
    // both sides, since AddTriangle turns the winding to the normal; seen from behind, the texture
    // is mirrored.
    for (int side = 0; side < (doubleSided ? 2 : 1); ++side) {
        const float nz = side == 0 ? -1.0f : 1.0f;
        const int a = AddVertex({-halfX, -halfY, 0}, {0, 0, nz}, 0, 1);
        const int b = AddVertex({-halfX, halfY, 0}, {0, 0, nz}, 0, 0);
        const int c = AddVertex({halfX, halfY, 0}, {0, 0, nz}, 1, 0);
        const int d = AddVertex({halfX, -halfY, 0}, {0, 0, nz}, 1, 1);
        AddTriangle(a, b, c, material);
        AddTriangle(a, c, d, material);
    }
}

// Writes the mesh in the text form of the ".X" format. The name goes into the file unquoted, so it
// must be a valid identifier there. False means the file could not be opened or closed properly.
bool Shape::SaveX(const std::string& path, const std::string& name) const
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        return false;
    }
    const size_t vertexCount = vertices_.size();
    const size_t faceCount = faceMaterials_.size();
    // Items in a list are parted by commas and the last one ends the list instead: three vertices
    // end in ",", "," and ";".
    auto separator = [](size_t i, size_t count, const char* last) { return i + 1 < count ? "," : last; };
    std::fprintf(out, "xof 0302txt 0032\n// Generated model of the sample data.\nMesh %s {\n %zu;\n", name.c_str(),
                 vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices_[i];
        std::fprintf(out, " %.4f;%.4f;%.4f;%s\n", v.p.x, v.p.y, v.p.z, separator(i, vertexCount, ";"));
    }
    std::fprintf(out, " %zu;\n", faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
        std::fprintf(out, " 3;%d,%d,%d;%s\n", faces_[f * 3], faces_[f * 3 + 1], faces_[f * 3 + 2],
                     separator(f, faceCount, ";"));
    }
    std::fprintf(out, " MeshNormals {\n  %zu;\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices_[i];
        std::fprintf(out, "  %.4f;%.4f;%.4f;%s\n", v.n.x, v.n.y, v.n.z, separator(i, vertexCount, ";"));
    }
    // The format keeps a separate index list for normals. There is one normal per vertex, so the
    // faces are repeated as they are.
    std::fprintf(out, "  %zu;\n", faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
        std::fprintf(out, "  3;%d,%d,%d;%s\n", faces_[f * 3], faces_[f * 3 + 1], faces_[f * 3 + 2],
                     separator(f, faceCount, ";"));
    }
    std::fprintf(out, " }\n MeshTextureCoords {\n  %zu;\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        std::fprintf(out, "  %.4f;%.4f;%s\n", vertices_[i].u, vertices_[i].v, separator(i, vertexCount, ";"));
    }
    std::fprintf(out, " }\n MeshMaterialList {\n  %zu;\n  %zu;\n", materials_.size(), faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
        std::fprintf(out, "  %d%s\n", faceMaterials_[f], separator(f, faceCount, ";;"));
    }
    for (const Surface& m : materials_) {
        // A glowing surface writes its emissive equal to its diffuse on purpose, which marks the
        // part as additive; Faint keeps the others from matching by chance.
        const float er = m.glow ? m.r : Faint(m.r, m.selfLit), eg = m.glow ? m.g : Faint(m.g, m.selfLit),
                    eb = m.glow ? m.b : Faint(m.b, m.selfLit);
        std::fprintf(out, "  Material {\n   %.3f;%.3f;%.3f;%.3f;;\n   12.0;\n   0.3;0.3;0.3;;\n   %.3f;%.3f;%.3f;;\n",
                     m.r, m.g, m.b, m.a, er, eg, eb);
        if (!m.texture.empty()) {
            std::fprintf(out, "   TextureFilename {\n    \"%s\";\n   }\n", m.texture.c_str());
        }
        std::fprintf(out, "  }\n");
    }
    std::fprintf(out, " }\n}\n");
    return std::fclose(out) == 0;
}

// Writes a text description of the mesh, bones and motions, then has the writer program turn it
// into the model at path. The limits are checked before any file is made, so a refused shape
// leaves nothing behind. True needs an exit status of zero from that program.
bool Shape::SaveKmf(const std::string& kmfwriter, const std::string& path, const std::vector<Bone>& bones,
                    const std::vector<BoneSwing>& swings) const
{
    namespace fs = std::filesystem;
    // The format's limits: 16-bit counts, 32 materials and bones, 1000
    // vertices a bone.
    std::vector<int> perBone(bones.size(), 0);
    for (const Vertex& v : vertices_) {
        // The count goes up inside the test, so the 1001st vertex of a bone is the one refused.
        // The range checks come first and keep perBone from being indexed outside its bounds.
        if (v.bone < 0 || static_cast<size_t>(v.bone) >= bones.size() || ++perBone[v.bone] > 1000) {
            std::fprintf(stderr, "sampledata: %s: bone %d has no room for its vertices\n", path.c_str(), v.bone);
            return false;
        }
    }
    if (vertices_.size() > 65535 || faceMaterials_.size() > 65535 || materials_.size() > 32 || bones.size() > 32) {
        std::fprintf(stderr, "sampledata: %s exceeds the KMF limits\n", path.c_str());
        return false;
    }
    // The description lies beside the model under the same name and is deleted at the end, so path
    // must not itself end in ".txt".
    const fs::path description = fs::path(path).replace_extension(".txt");
    fs::create_directories(description.parent_path());
    FILE* out = std::fopen(description.string().c_str(), "w");
    if (!out) {
        return false;
    }
    std::fprintf(out, "header 0x4B 0x4D 0x46 0x00\n");
    for (const Vertex& v : vertices_) {
        std::fprintf(out, "vertex %.4f %.4f %.4f  %.4f %.4f %.4f  %.4f %.4f\n", v.p.x, v.p.y, v.p.z, v.n.x, v.n.y,
                     v.n.z, v.u, v.v);
    }
    for (size_t f = 0; f < faceMaterials_.size(); ++f) {
        std::fprintf(out, "face %d %d %d %d\n", faces_[f * 3], faces_[f * 3 + 1], faces_[f * 3 + 2], faceMaterials_[f]);
    }
    for (const Surface& m : materials_) {
        // Emissive is a share of the diffuse colour: all of it for glow, at least 0.08 otherwise.
        // A red of 0.5 without selfLit gives 0.04.
        const float e = m.glow ? 1.0f : std::max(m.selfLit, 0.08f);
        std::fprintf(out, "material %.3f %.3f %.3f %.3f  %.3f %.3f %.3f %.3f  0.3 0.3 0.3 1  %.3f %.3f %.3f 1  12 %s\n",
                     m.r, m.g, m.b, m.a, m.r, m.g, m.b, m.a, m.r * e, m.g * e, m.b * e, m.texture.c_str());
    }
    for (size_t b = 0; b < bones.size(); ++b) {
        const Bone& bone = bones[b];
        // Bone positions are given in model space, but the file wants them relative to the parent,
        // while the offset matrix moves the model back to the bone. A parent at y 1 and a child at
        // y 3 give a bone step of 2 and an offset of -3. A negative parent marks a root, measured
        // from the origin.
        const Vec3 parent = bone.parent >= 0 ? bones[bone.parent].at : Vec3{0, 0, 0};
        std::fprintf(out, "bone %d  0 0 0 1  %.4f %.4f %.4f\n", bone.parent, bone.at.x - parent.x,
                     bone.at.y - parent.y, bone.at.z - parent.z);
        std::fprintf(out, "offset %zu  1 0 0 0  0 1 0 0  0 0 1 0  %.4f %.4f %.4f 1\n", b, -bone.at.x, -bone.at.y,
                     -bone.at.z);
    }
    for (size_t i = 0; i < vertices_.size(); ++i) {
        // Each vertex follows exactly one bone at full weight, the one that was current when
        // AddVertex stored it.
        std::fprintf(out, "influence %d %zu 1\n", vertices_[i].bone, i);
    }
    // Motion 0 loops on frames 0-59, motion 1 on 60-119, motion 2 turns
    // down on 120-179 and holds its last frame.
    std::fprintf(out, "frames 180\nmotion 0 0\nmotion 1 60\nmotion 2 120\nflag 59 0\nflag 119 60\nflag 179 179\n");
    for (const BoneSwing& swing : swings) {
        const Vec3 axis = Normalize(swing.axis, Vec3{0, 1, 0});
        // The idle motion swings once each way in its 60 frames, the active one twice. Both start
        // and end at 0 degrees, so their loops close without a jump. Each motion has keys on its
        // own first and last frame, which keeps one motion's swing from reaching into the next.
        const struct {
            int frame;
            float degrees;
        } keys[] = {{0, 0},
                    {15, swing.idle},
                    {30, 0},
                    {45, -swing.idle},
                    {59, 0},
                    {60, 0},
                    {67, swing.active},
                    {75, 0},
                    {82, -swing.active},
                    {90, 0},
                    {97, swing.active},
                    {104, 0},
                    {111, -swing.active},
                    {119, 0},
                    {120, 0},
                    {150, swing.down},
                    {179, swing.down}};
        for (const auto& key : keys) {
            // A quaternion takes half the angle, hence 360 and not 180. A key of 90 degrees gives
            // sine and cosine of about 0.707 each, written as x, y, z, w.
            const float half = key.degrees * kPi / 360.0f;
            std::fprintf(out, "rotkey %d %d  %.6f %.6f %.6f %.6f\n", swing.bone, key.frame, axis.x * std::sin(half),
                         axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half));
        }
    }
    // Closing first puts all buffered text on disk before the other program reads it.
    std::fclose(out);
    // The quotes keep paths with spaces in one piece on the command line.
    const std::string command = "\"" + kmfwriter + "\" \"" + description.string() + "\" \"" + path + "\"";
    const bool written = std::system(command.c_str()) == 0;
    // The description goes whether or not the writer succeeded.
    fs::remove(description);
    return written;
}

} // namespace sample
