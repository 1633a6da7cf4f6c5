/*
 * Builds a mesh in memory from simple shapes and writes it out as one text ".X" file. The shape
 * methods append vertices to a shared list, then add triangles whose indices are offset by the
 * list's size beforehand, so several shapes can share one mesh. Each triangle also records a
 * material index, which should come from AddMaterial. Save only reads the gathered lists and can
 * be called again after more shapes are added, since nothing clears them.
 */
#include "XMesh.h"

#include <cmath>
#include <cstdio>

namespace sample {

// Returns the zero-based position of the new entry, the number to pass as material to the shape
// methods. Equal materials are not merged, so adding one twice gives two indices.
int XMesh::AddMaterial(const Material& material)
{
    materials_.push_back(material);
    return static_cast<int>(materials_.size()) - 1;
}

// Keeps the two face lists in step: three entries in faces_ for one in faceMaterials_. Save finds
// face f at faces_[f * 3] and relies on this. Neither the vertex indices nor the material index is
// checked here.
void XMesh::AddTriangle(int a, int b, int c, int material)
{
    faces_.insert(faces_.end(), {a, b, c});
    faceMaterials_.push_back(material);
}

void XMesh::AddBox(float cx, float cy, float cz, float sx, float sy, float sz, int material, bool inward)
{
    // Per face: normal and the two axes spanning it.
    static const float kFaces[6][9] = {
        {0, 0, -1, 1, 0, 0, 0, 1, 0}, {0, 0, 1, -1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 1, 0},
        {-1, 0, 0, 0, 0, -1, 0, 1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, 1}, {0, -1, 0, 1, 0, 0, 0, 0, -1},
    };
    const float half[3] = {sx * 0.5f, sy * 0.5f, sz * 0.5f};
    for (const auto& f : kFaces) {
        // Each face gets four vertices of its own, 24 a box, because corners shared between faces
        // would need three different normals.
        const int base = static_cast<int>(vertices_.size());
        static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& corner : kCorners) {
            float p[3];
            for (int k = 0; k < 3; ++k) {
                // Normal and axes are unit vectors along the coordinate axes, so the sum is -1 or
                // 1 in each component and half scales it to the box. On the first face, corner
                // (-1, 1) gives (-1, 1, -1), hence (-sx/2, sy/2, -sz/2) from the centre.
                p[k] = (f[k] + corner[0] * f[3 + k] + corner[1] * f[6 + k]) * half[k];
            }
            const float sign = inward ? -1.0f : 1.0f;
            // Inward flips only the normal; the position stays the same. Texture v runs downwards:
            // corner (-1, 1) gets (0, 0) and (1, -1) gets (1, 1).
            vertices_.push_back({cx + p[0], cy + p[1], cz + p[2], f[0] * sign, f[1] * sign, f[2] * sign,
                                 (corner[0] + 1) * 0.5f, (1 - corner[1]) * 0.5f});
        }
        // Clockwise seen from outside, as the device culls counter-clockwise.
        if (inward) {
            // Swapping the last two indices reverses the winding, so the face is visible from
            // inside the box.
            AddTriangle(base, base + 2, base + 1, material);
            AddTriangle(base, base + 3, base + 2, material);
        } else {
            AddTriangle(base, base + 1, base + 2, material);
            AddTriangle(base, base + 2, base + 3, material);
        }
    }
}

// Lays a grid of stacks + 1 rings, from the top pole to the bottom one, around the origin. Both
// slices and stacks are divisors and must be above zero.
void XMesh::AddSphere(float radius, int slices, int stacks, int material, bool inward)
{
    const int base = static_cast<int>(vertices_.size());
    const float pi = 3.14159265f;
    for (int i = 0; i <= stacks; ++i) {
        const float theta = pi * static_cast<float>(i) / static_cast<float>(stacks);
        // The last column repeats the position of the first with u = 1 instead of 0; without it
        // the texture would run backwards across the closing slice. With 8 slices and 4 stacks
        // this makes 9 * 5 = 45 vertices.
        for (int j = 0; j <= slices; ++j) {
            const float phi = 2 * pi * static_cast<float>(j) / static_cast<float>(slices);
            const float nx = std::sin(theta) * std::cos(phi);
            const float ny = std::cos(theta);
            const float nz = std::sin(theta) * std::sin(phi);
            const float sign = inward ? -1.0f : 1.0f;
            vertices_.push_back({nx * radius, ny * radius, nz * radius, nx * sign, ny * sign, nz * sign,
                                 static_cast<float>(j) / static_cast<float>(slices),
                                 static_cast<float>(i) / static_cast<float>(stacks)});
        }
    }
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const int a = base + i * (slices + 1) + j;
            // The same column one ring further down. With 8 slices, i = 1 and j = 2 give a = base
            // + 11 and b = base + 20.
            const int b = a + slices + 1;
            if (inward) {
                AddTriangle(a, a + 1, b, material);
                AddTriangle(a + 1, b + 1, b, material);
            } else {
                AddTriangle(a, b, a + 1, material);
                AddTriangle(a + 1, b, b + 1, material);
            }
        }
    }
}

void XMesh::AddFloor(float half, float height, int material)
{
    const int base = static_cast<int>(vertices_.size());
    // The corners run clockwise seen from above, matching the upward normal, and v falls from 1 to
    // 0 as z grows.
    vertices_.push_back({-half, height, -half, 0, 1, 0, 0, 1});
    vertices_.push_back({-half, height, half, 0, 1, 0, 0, 0});
    vertices_.push_back({half, height, half, 0, 1, 0, 1, 0});
    vertices_.push_back({half, height, -half, 0, 1, 0, 1, 1});
    AddTriangle(base, base + 1, base + 2, material);
    AddTriangle(base, base + 2, base + 3, material);
}

void XMesh::AddQuad(float half, int material)
{
    const int base = static_cast<int>(vertices_.size());
    vertices_.push_back({-half, -half, 0, 0, 0, -1, 0, 1});
    vertices_.push_back({-half, half, 0, 0, 0, -1, 0, 0});
    vertices_.push_back({half, half, 0, 0, 0, -1, 1, 0});
    vertices_.push_back({half, -half, 0, 0, 0, -1, 1, 1});
    AddTriangle(base, base + 1, base + 2, material);
    AddTriangle(base, base + 2, base + 3, material);
}

bool XMesh::Save(const std::string& path, const std::string& name) const
{
    // Replaces an existing file at this path; the folder is not created.
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        return false;
    }
    const size_t faceCount = faceMaterials_.size();
    std::fprintf(out, "xof 0302txt 0032\n// Placeholder model of the sample data.\nMesh %s {\n %zu;\n", name.c_str(),
                 vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i) {
        const Vertex& v = vertices_[i];
        // The last semicolon in the format closes the z value; the appended character separates
        // list entries, or ends the list after the last one.
        std::fprintf(out, " %.4f;%.4f;%.4f;%s\n", v.x, v.y, v.z, i + 1 < vertices_.size() ? "," : ";");
    }
    std::fprintf(out, " %zu;\n", faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
        std::fprintf(out, " 3;%d,%d,%d;%s\n", faces_[f * 3], faces_[f * 3 + 1], faces_[f * 3 + 2],
                     f + 1 < faceCount ? "," : ";");
    }
    std::fprintf(out, " MeshNormals {\n  %zu;\n", vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i) {
        const Vertex& v = vertices_[i];
        std::fprintf(out, "  %.4f;%.4f;%.4f;%s\n", v.nx, v.ny, v.nz, i + 1 < vertices_.size() ? "," : ";");
    }
    // Normals are stored one per vertex, so the face list is repeated with the same indices.
    std::fprintf(out, "  %zu;\n", faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
        std::fprintf(out, "  3;%d,%d,%d;%s\n", faces_[f * 3], faces_[f * 3 + 1], faces_[f * 3 + 2],
                     f + 1 < faceCount ? "," : ";");
    }
    std::fprintf(out, " }\n MeshTextureCoords {\n  %zu;\n", vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i) {
        std::fprintf(out, "  %.4f;%.4f;%s\n", vertices_[i].u, vertices_[i].v, i + 1 < vertices_.size() ? "," : ";");
    }
    std::fprintf(out, " }\n MeshMaterialList {\n  %zu;\n  %zu;\n", materials_.size(), faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
        std::fprintf(out, "  %d%s\n", faceMaterials_[f], f + 1 < faceCount ? "," : ";;");
    }
    // Written in the order they were added, which is what makes the indices in the face list above
    // point to the right entry. Power and specular colour are fixed; only the face and emissive
    // colours vary.
    for (const Material& m : materials_) {
        std::fprintf(out, "  Material {\n   %.3f;%.3f;%.3f;%.3f;;\n   8.0;\n   0.2;0.2;0.2;;\n   %.3f;%.3f;%.3f;;\n  }\n",
                     m.r, m.g, m.b, m.a, m.er, m.eg, m.eb);
    }
    std::fprintf(out, " }\n}\n");
    // Closing flushes buffered output, so a write that fails at this point is still reported as
    // false.
    return std::fclose(out) == 0;
}

} // namespace sample
