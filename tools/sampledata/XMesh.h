// Placeholder shapes written as text ".X" meshes.
#pragma once

#include <string>
#include <vector>

namespace sample {

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

struct Material {
    float r, g, b, a;
    float er, eg, eb; // emissive
};

class XMesh {
public:
    // A box centred on (cx, cy, cz); inward faces for rooms and tunnels.
    void AddBox(float cx, float cy, float cz, float sx, float sy, float sz, int material, bool inward = false);
    void AddSphere(float radius, int slices, int stacks, int material, bool inward = false);
    // A square in the plane y = height, facing up.
    void AddFloor(float half, float height, int material);
    // A square in the XY plane facing -Z (billboards).
    void AddQuad(float half, int material);
    int AddMaterial(const Material& material);

    bool Save(const std::string& path, const std::string& name) const;

private:
    void AddTriangle(int a, int b, int c, int material);

    std::vector<Vertex> vertices_;
    std::vector<int> faces_; // three indices a face
    std::vector<int> faceMaterials_;
    std::vector<Material> materials_;
};

} // namespace sample
