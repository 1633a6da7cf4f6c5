// Parsed model data as the model and its skeleton read it: bones, texture
// names, materials and meshes. Whoever parses a model file fills it; the
// model keeps a pointer to it and does not own it.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dtypes.h"
#include "port/d3dxmath.h"

#include <string>
#include <vector>

namespace Orb {

struct ModelData {
    struct Bone {
        std::string name;
        // Empty for a bone without parent.
        std::string parent;
        // 0 when the file gives none: the standard bone table decides.
        s32 kind = 0;
        // The initial local matrix, row by row.
        f32 matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };

    struct Material {
        // Into textureNames; -1 for none.
        s32 texture = -1;
    };

    // Per corner: a position index, and the optional lists.
    struct Triangle {
        u32 position[3] = {};
        bool hasNormal = false;
        u32 normal[3] = {}; // into Mesh::normals
        bool hasColour = false;
        D3DCOLOR colour[3] = {};
        // The triangle's own texture coordinates, or indices into
        // Mesh::texCoords.
        bool hasTexCoord = false;
        D3DXVECTOR2 texCoord[3] = {};
        bool hasTexCoordIndex = false;
        u32 texCoordIndex[3] = {};
        // Empty, or per corner one weight for each name of Mesh::boneNames
        // (corner c, bone b at c * boneNames.size() + b).
        std::vector<f32> weights;
    };

    struct Mesh {
        std::string name;
        std::vector<Triangle> triangles;
        std::vector<D3DXVECTOR3> positions;
        std::vector<D3DXVECTOR3> normals;
        std::vector<D3DXVECTOR2> texCoords;
        // The bones the weights refer to, in weight order.
        std::vector<std::string> boneNames;
        // Into ModelData::materials; the first is the mesh's.
        std::vector<u32> materials;
    };

    std::vector<Bone> bones;
    std::vector<std::string> textureNames;
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
};

} // namespace Orb
