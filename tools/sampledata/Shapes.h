// Generated geometry for the sample models and stage backgrounds: solids
// placed through a transform stack, written as text ".X" meshes or, with
// bones and motions, as KMF models through kmfwriter.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sample {

struct Vec3 {
    float x, y, z;
};

struct Surface {
    float r, g, b, a;
    // Lit parts keep a faint emissive; glowing parts draw additive in ".X"
    // meshes (the loader's mark: emissive red equal to diffuse red) and at
    // full emissive in KMF models.
    bool glow;
    std::string texture; // relative to the model's folder; empty: none
    // Share of the colour a lit surface gives off by itself: backgrounds
    // are drawn with little or no light and glow on their own.
    float selfLit = 0;
};

// One cross-section of a loft: an ellipse centred on (x, y) at depth z.
struct Ring {
    float z, x, y, rx, ry;
};

// A key of a bone's rotation: an angle in degrees about the bone's axis.
struct BoneSwing {
    int bone;
    Vec3 axis;
    float idle;   // motion 0: a slow sway of this amplitude
    float active; // motion 1: a quicker, wider sway
    float down;   // motion 2: turns to this angle and holds
};

struct Bone {
    int parent; // -1 for the root
    Vec3 at;    // bind position in model space
};

class Shape {
public:
    int Material(const Surface& surface);

    // Following solids are placed by this transform, applied inside the
    // current one; a negative scale mirrors (winding follows the normals).
    void Push(Vec3 offset, Vec3 degrees = {0, 0, 0}, Vec3 scale = {1, 1, 1});
    void Pop();
    // Following vertices follow this bone (KMF models only).
    void SetBone(int bone) { bone_ = bone; }
    // World units per texture repeat on boxes, prisms and grids.
    void SetTexelScale(float units) { texelScale_ = units; }
    // Following solids map their 0..1 texture square into this part of it:
    // several textures in one picture make one material, so one draw.
    void SetUvRect(float u0, float v0, float u1, float v1) { uvRect_[0] = u0, uvRect_[1] = v0, uvRect_[2] = u1, uvRect_[3] = v1; }

    // The top face takes `topMaterial` when it is given.
    void Box(Vec3 centre, Vec3 size, int material, int topMaterial = -1);
    // Along z; open ends are capped flat unless the ring has no radius.
    // Inward lofts (tunnels) face their axis, have no caps, and repeat
    // their texture every texel-scale units along and around.
    void Loft(const std::vector<Ring>& rings, int sides, int material, bool inward = false);
    // `stacksDrawn` of the `stacks` from the top (+y) are made, all when
    // negative: a dome cut off below.
    void Ellipsoid(Vec3 centre, Vec3 radius, int material, int slices = 12, int stacks = 8, bool inward = false,
                   int stacksDrawn = -1);
    // A flat outline in the XZ plane, thickness along y (wings, plates).
    void Plate(const std::vector<Vec3>& outline, float thickness, int material);
    // A ring round the z axis.
    void Torus(float major, float minor, int material, int segments = 24, int sides = 8);
    // Height field over x0..x1, z0..z1 in cells x cells steps; each cell
    // takes the material that `pick` gives for its centre height.
    void Grid(float x0, float x1, float z0, float z1, int cellsX, int cellsZ, const std::function<float(float, float)>& height,
              const std::function<int(float x, float z, float h)>& pick);
    // A flat ring round the z axis from `inner` to `outer` radius, facing
    // -z; u runs across it from the inner edge to the outer one.
    void Annulus(float inner, float outer, int segments, int material);
    // A flat quad facing -z in the XY plane (billboards and sprites).
    void Quad(float halfX, float halfY, int material, bool doubleSided = false);

    size_t VertexCount() const { return vertices_.size(); }
    size_t FaceCount() const { return faces_.size() / 3; }

    bool SaveX(const std::string& path, const std::string& name) const;
    // Writes the KMF description and runs kmfwriter on it: 3 motions of 60
    // frames (0 idle loop, 1 active loop, 2 down and hold).
    bool SaveKmf(const std::string& kmfwriter, const std::string& path, const std::vector<Bone>& bones,
                 const std::vector<BoneSwing>& swings) const;

private:
    struct Vertex {
        Vec3 p, n;
        float u, v;
        int bone;
    };
    struct Frame {
        float m[3][3];
        Vec3 t;
    };

    int AddVertex(Vec3 p, Vec3 n, float u, float v);
    // The winding is made to agree with the vertices' normals.
    void AddTriangle(int a, int b, int c, int material);
    void AddPolygon(const std::vector<Vec3>& corners, Vec3 normal, int material);

    std::vector<Vertex> vertices_;
    std::vector<int> faces_;
    std::vector<int> faceMaterials_;
    std::vector<Surface> materials_;
    std::vector<Frame> stack_{Frame{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}};
    int bone_ = 0;
    float texelScale_ = 1.0f;
    float uvRect_[4] = {0, 0, 1, 1};
};

} // namespace sample
