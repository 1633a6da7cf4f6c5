// D3DXLoadMeshFromXInMemory: the meshes of an X text file, moved by their
// frames and joined into one mesh, with the file's materials.
#include "../d3d9/hooks.h"
#include "buffer.h"
#include "port/d3dxmesh.h"
#include "xfile.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

using d3dx::xfile::Document;
using d3dx::xfile::Object;
using d3dx::xfile::ValueReader;

// A reference matches no type, whatever it points to; callers that accept references must pass it
// through Resolve first. Case is ignored.
bool IsType(const Object& object, const char* type)
{
    return !object.isReference && strcasecmp(object.type.c_str(), type) == 0;
}

struct Material {
    D3DMATERIAL9 d3d{};
    std::string texture;
    // Kept apart from the name, so that an empty file name still differs from no texture at all.
    bool hasTexture = false;
};

// The joined meshes, vertices and faces in file order.
struct Geometry {
    // These four arrays have one entry per vertex and stay equally long, because Append pushes to
    // all of them even when a mesh lacks the data.
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> normals;
    std::vector<D3DXVECTOR2> texCoords;
    std::vector<D3DCOLOR> colours;
    // Set once any joined mesh brings the component; Build chooses the vertex format by them.
    bool hasNormals = false;
    bool hasTexCoords = false;
    bool hasColours = false;
    // Indices count from the start of the joined arrays, not from the start of each mesh.
    std::vector<DWORD> indices; // three per triangle
    // An index into materials, so subset n of the finished mesh is drawn with material n.
    std::vector<DWORD> attributes; // one per triangle
    std::vector<Material> materials;
};

D3DCOLORVALUE Colour(float r, float g, float b, float a)
{
    return D3DCOLORVALUE{r, g, b, a};
}

// Clamps, then rounds to the nearest step: 0.5 becomes 127.5, plus 0.5 is 128; 1.0 gives 255 and
// 2.0 does as well.
BYTE ColourByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    return static_cast<BYTE>(clamped * 255.0f + 0.5f);
}

// Normals are told apart by their bits, the same way in every comparison.
using NormalBits = std::array<uint32_t, 3>;

// Comparing bits gives the map in Append a strict order even for NaN, which as a float is not
// equal to itself. The price is that 0.0 and -0.0 count as different normals.
NormalBits BitsOf(const D3DXVECTOR3& v)
{
    NormalBits bits;
    std::memcpy(bits.data(), &v.x, sizeof(bits));
    return bits;
}

// An exact comparison: a matrix that is off by the smallest rounding error counts as a movement.
bool IsIdentity(const D3DXMATRIX& m)
{
    static const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return m == identity;
}

// Walks the parsed objects and adds each mesh to the Geometry it is given. Every loading method
// returns false with mError set, and callers pass that straight up. Meshes added before a failure
// remain in the Geometry, so it must not be used after Run returns false. The document is held by
// reference and must outlive the loader.
class Loader {
public:
    Loader(const Document& document, Geometry* geometry) : mDocument(document), mGeometry(geometry) {}

    bool Run()
    {
        const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        // At the top level only frames and meshes produce geometry; other objects there matter
        // when a reference names them.
        for (const Object& object : mDocument.objects) {
            if (IsType(object, "Frame")) {
                if (!LoadFrame(object, identity)) {
                    return false;
                }
            } else if (IsType(object, "Mesh")) {
                if (!LoadMesh(object, identity)) {
                    return false;
                }
            }
        }
        // Also catches files whose meshes have no faces, which Mesh::Create would turn down
        // without saying why.
        if (mGeometry->indices.empty()) {
            mError = "the file holds no mesh with faces";
            return false;
        }
        return true;
    }

    const std::string& Error() const { return mError; }

private:
    // Takes over the reader's message, whether the reader failed by itself or was told to by
    // reader.Fail, and returns false so that callers can leave in one statement.
    bool Fail(const ValueReader& reader)
    {
        mError = reader.Error();
        return false;
    }

    // The object a child names, following a reference.
    const Object* Resolve(const Object& child)
    {
        if (!child.isReference) {
            return &child;
        }
        const Object* found = mDocument.Find(child.name);
        // Null means that mError is set and the load must stop.
        if (!found) {
            mError = "line " + std::to_string(mDocument.LineOf(child.offset)) + ": a reference to \"" + child.name +
                     "\", which the file does not hold";
        }
        return found;
    }

    // Goes through the children twice: the matrix may come after the meshes it moves, so it has to
    // be found before any of them is loaded. A frame without a matrix keeps the identity and stays
    // where its parent is.
    bool LoadFrame(const Object& frame, const D3DXMATRIX& parent)
    {
        D3DXMATRIX local(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        for (const Object& child : frame.children) {
            if (IsType(child, "FrameTransformMatrix")) {
                ValueReader reader(mDocument, child);
                for (int i = 0; i < 16; ++i) {
                    // Sixteen values, row by row: value 6 goes to row 1, column 2.
                    if (!reader.Float(&local.m[i / 4][i % 4], "a matrix element")) {
                        return Fail(reader);
                    }
                }
                // The first matrix counts, and any later one is ignored.
                break;
            }
        }
        // Direct3D multiplies row vectors from the left, so the frame's own matrix applies first.
        // With a frame that moves by 1 inside a parent that scales by 2, the origin goes to 1 and
        // then to 2; the other order would leave it at 1.
        const D3DXMATRIX world = local * parent;
        for (const Object& child : frame.children) {
            if (IsType(child, "Frame")) {
                if (!LoadFrame(child, world)) {
                    return false;
                }
                continue;
            }
            // A frame may name a mesh defined elsewhere; frames are not
            // followed by name, so no frame can hold itself.
            const Object* target = Resolve(child);
            // A reference that leads nowhere fails the load, even if it was not meant for a mesh.
            if (!target) {
                return false;
            }
            if (IsType(*target, "Mesh") && !LoadMesh(*target, world)) {
                return false;
            }
        }
        return true;
    }

    // The values are read in the order the file must hold them: four for the face colour, one
    // power, three specular, three emissive, eleven in all.
    bool LoadMaterial(const Object& object, Material* material)
    {
        ValueReader reader(mDocument, object);
        float face[4];
        float power;
        float specular[3];
        float emissive[3];
        for (float& value : face) {
            if (!reader.Float(&value, "the face colour")) {
                return Fail(reader);
            }
        }
        if (!reader.Float(&power, "the specular power")) {
            return Fail(reader);
        }
        for (float& value : specular) {
            if (!reader.Float(&value, "the specular colour")) {
                return Fail(reader);
            }
        }
        for (float& value : emissive) {
            if (!reader.Float(&value, "the emissive colour")) {
                return Fail(reader);
            }
        }
        material->d3d.Diffuse = Colour(face[0], face[1], face[2], face[3]);
        // The object has no ambient colour to read, so it is black. Specular and emissive come
        // without alpha and get 1.
        material->d3d.Ambient = Colour(0.0f, 0.0f, 0.0f, 0.0f);
        material->d3d.Specular = Colour(specular[0], specular[1], specular[2], 1.0f);
        material->d3d.Emissive = Colour(emissive[0], emissive[1], emissive[2], 1.0f);
        material->d3d.Power = power;
        // A material needs no texture. The first file name found is taken, and it must be written
        // inside the material, as a reference does not pass IsType.
        for (const Object& child : object.children) {
            if (IsType(child, "TextureFilename")) {
                ValueReader name(mDocument, child);
                if (!name.String(&material->texture, "the texture file name")) {
                    return Fail(name);
                }
                material->hasTexture = true;
                break;
            }
        }
        return true;
    }

    // A slice of the flat corner list: after one triangle, a quad has first 3 and count 4.
    struct Face {
        DWORD first; // into the corner list
        DWORD count;
    };

    // Reads the mesh's own values, then its child objects, into locals, and hands them to Append
    // only when all of it has been read and checked. The reader moves forward through the values,
    // so vertices must be read before faces.
    bool LoadMesh(const Object& mesh, const D3DXMATRIX& world)
    {
        ValueReader reader(mDocument, mesh);
        uint32_t vertexCount = 0;
        if (!reader.Unsigned(&vertexCount, "the vertex count")) {
            return Fail(reader);
        }
        // Checked before the vector is sized, so that a false count cannot ask for gigabytes.
        // Dividing what remains, rather than multiplying the count, keeps the test from
        // overflowing.
        if (vertexCount > reader.Remaining() / 3) {
            reader.Fail("counts " + std::to_string(vertexCount) + " vertices but holds fewer");
            return Fail(reader);
        }
        std::vector<D3DXVECTOR3> positions(vertexCount);
        for (D3DXVECTOR3& p : positions) {
            if (!reader.Float(&p.x, "a vertex") || !reader.Float(&p.y, "a vertex") || !reader.Float(&p.z, "a vertex")) {
                return Fail(reader);
            }
        }
        uint32_t faceCount = 0;
        if (!reader.Unsigned(&faceCount, "the face count")) {
            return Fail(reader);
        }
        // Each face takes at least one value, its corner count, so more faces than remaining
        // values cannot be true.
        if (faceCount > reader.Remaining()) {
            reader.Fail("counts " + std::to_string(faceCount) + " faces but holds fewer");
            return Fail(reader);
        }
        std::vector<Face> faces(faceCount);
        std::vector<DWORD> corners;
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t count = 0;
            if (!reader.Unsigned(&count, "a face's corner count")) {
                return Fail(reader);
            }
            // Fewer than three corners make no triangle, and the fans in Append count on at least
            // three.
            if (count < 3 || count > reader.Remaining()) {
                reader.Fail("face " + std::to_string(f) + " has " + std::to_string(count) + " corners");
                return Fail(reader);
            }
            // Taken before the corners are pushed, so the list's size is this face's start.
            faces[f] = Face{static_cast<DWORD>(corners.size()), count};
            for (uint32_t c = 0; c < count; ++c) {
                uint32_t index = 0;
                if (!reader.Unsigned(&index, "a vertex index")) {
                    return Fail(reader);
                }
                // Append uses these indices without checking them again.
                if (index >= vertexCount) {
                    reader.Fail("face " + std::to_string(f) + " names vertex " + std::to_string(index) + " of " +
                                std::to_string(vertexCount));
                    return Fail(reader);
                }
                corners.push_back(index);
            }
        }

        std::vector<D3DXVECTOR3> normals;
        std::vector<DWORD> normalCorners; // the normal of each corner
        std::vector<D3DXVECTOR2> texCoords;
        std::vector<D3DCOLOR> colours;
        std::vector<DWORD> faceMaterials(faceCount, 0);
        std::vector<Material> materials;
        // The first child of each kind is used; a second one matches no branch and is passed over.
        bool seenNormals = false;
        bool seenTexCoords = false;
        bool seenColours = false;
        bool seenMaterials = false;
        for (const Object& child : mesh.children) {
            if (IsType(child, "MeshNormals") && !seenNormals) {
                seenNormals = true;
                if (!LoadNormals(child, faces, &normals, &normalCorners)) {
                    return false;
                }
            } else if (IsType(child, "MeshTextureCoords") && !seenTexCoords) {
                seenTexCoords = true;
                if (!LoadTexCoords(child, vertexCount, &texCoords)) {
                    return false;
                }
            } else if (IsType(child, "MeshVertexColors") && !seenColours) {
                seenColours = true;
                if (!LoadColours(child, vertexCount, &colours)) {
                    return false;
                }
            } else if (IsType(child, "MeshMaterialList") && !seenMaterials) {
                seenMaterials = true;
                if (!LoadMaterialList(child, faceCount, &faceMaterials, &materials)) {
                    return false;
                }
            }
        }
        // Reached without a material list and also with one that counts zero materials. One plain
        // white material is added, so the attributes have something to name.
        if (materials.empty()) {
            // Every mesh draws with some material.
            Material white;
            white.d3d.Diffuse = Colour(1.0f, 1.0f, 1.0f, 1.0f);
            white.d3d.Specular = Colour(0.0f, 0.0f, 0.0f, 1.0f);
            white.d3d.Emissive = Colour(0.0f, 0.0f, 0.0f, 1.0f);
            materials.push_back(white);
            faceMaterials.assign(faceCount, 0);
        }
        Append(world, positions, faces, corners, normals, normalCorners, texCoords, colours, faceMaterials,
               materials);
        return true;
    }

    // Normals have a face list of their own, which must match the mesh's face for face and corner
    // for corner. The result is flat: normalCorners[i] is the normal of corner i in the mesh's
    // corner list.
    bool LoadNormals(const Object& object, const std::vector<Face>& faces, std::vector<D3DXVECTOR3>* normals,
                     std::vector<DWORD>* normalCorners)
    {
        ValueReader reader(mDocument, object);
        uint32_t count = 0;
        if (!reader.Unsigned(&count, "the normal count")) {
            return Fail(reader);
        }
        if (count > reader.Remaining() / 3) {
            reader.Fail("counts " + std::to_string(count) + " normals but holds fewer");
            return Fail(reader);
        }
        normals->resize(count);
        for (D3DXVECTOR3& n : *normals) {
            if (!reader.Float(&n.x, "a normal") || !reader.Float(&n.y, "a normal") || !reader.Float(&n.z, "a normal")) {
                return Fail(reader);
            }
        }
        uint32_t faceCount = 0;
        if (!reader.Unsigned(&faceCount, "the normal face count")) {
            return Fail(reader);
        }
        // An empty object is accepted as having no normals. normalCorners stays empty, which is
        // what Append tests.
        if (count == 0 && faceCount == 0) {
            return true;
        }
        if (faceCount != faces.size()) {
            reader.Fail("has " + std::to_string(faceCount) + " faces for a mesh of " + std::to_string(faces.size()));
            return Fail(reader);
        }
        for (size_t f = 0; f < faces.size(); ++f) {
            uint32_t corners = 0;
            if (!reader.Unsigned(&corners, "a face's corner count")) {
                return Fail(reader);
            }
            // A single differing count would shift the normals of all later corners.
            if (corners != faces[f].count) {
                reader.Fail("face " + std::to_string(f) + " has " + std::to_string(corners) + " corners, the mesh's " +
                            std::to_string(faces[f].count));
                return Fail(reader);
            }
            for (uint32_t c = 0; c < corners; ++c) {
                uint32_t index = 0;
                if (!reader.Unsigned(&index, "a normal index")) {
                    return Fail(reader);
                }
                if (index >= count) {
                    reader.Fail("face " + std::to_string(f) + " names normal " + std::to_string(index) + " of " +
                                std::to_string(count));
                    return Fail(reader);
                }
                normalCorners->push_back(index);
            }
        }
        return true;
    }

    bool LoadTexCoords(const Object& object, uint32_t vertexCount, std::vector<D3DXVECTOR2>* texCoords)
    {
        ValueReader reader(mDocument, object);
        uint32_t count = 0;
        if (!reader.Unsigned(&count, "the coordinate count")) {
            return Fail(reader);
        }
        // Too few coordinates are refused, but surplus ones are left unread. The vector is sized
        // by the vertex count, which has already been checked, and not by this one.
        if (count < vertexCount) {
            reader.Fail("has " + std::to_string(count) + " coordinates for " + std::to_string(vertexCount) +
                        " vertices");
            return Fail(reader);
        }
        texCoords->resize(vertexCount);
        for (D3DXVECTOR2& uv : *texCoords) {
            if (!reader.Float(&uv.x, "a texture coordinate") || !reader.Float(&uv.y, "a texture coordinate")) {
                return Fail(reader);
            }
        }
        return true;
    }

    bool LoadColours(const Object& object, uint32_t vertexCount, std::vector<D3DCOLOR>* colours)
    {
        ValueReader reader(mDocument, object);
        uint32_t count = 0;
        if (!reader.Unsigned(&count, "the colour count")) {
            return Fail(reader);
        }
        // Each entry is a vertex index and four colour values, five in all.
        if (count > reader.Remaining() / 5) {
            reader.Fail("counts " + std::to_string(count) + " colours but holds fewer");
            return Fail(reader);
        }
        // Vertices the list leaves out are white.
        colours->assign(vertexCount, 0xFFFFFFFFu);
        // Entries may come in any order, and if a vertex is named twice the later colour stays.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index = 0;
            // The file gives red, green, blue, alpha, while D3DCOLOR_ARGB wants alpha first, so
            // rgba[3] leads below.
            float rgba[4];
            if (!reader.Unsigned(&index, "a colour's vertex index")) {
                return Fail(reader);
            }
            for (float& value : rgba) {
                if (!reader.Float(&value, "a colour")) {
                    return Fail(reader);
                }
            }
            if (index >= vertexCount) {
                reader.Fail("colours vertex " + std::to_string(index) + " of " + std::to_string(vertexCount));
                return Fail(reader);
            }
            (*colours)[index] =
                D3DCOLOR_ARGB(ColourByte(rgba[3]), ColourByte(rgba[0]), ColourByte(rgba[1]), ColourByte(rgba[2]));
        }
        return true;
    }

    // Fills one material index per face, then the materials themselves. Indices are local to this
    // mesh; Append shifts them to their place in the joined list.
    bool LoadMaterialList(const Object& object, uint32_t faceCount, std::vector<DWORD>* faceMaterials,
                          std::vector<Material>* materials)
    {
        ValueReader reader(mDocument, object);
        uint32_t materialCount = 0;
        uint32_t indexCount = 0;
        if (!reader.Unsigned(&materialCount, "the material count") ||
            !reader.Unsigned(&indexCount, "the face index count")) {
            return Fail(reader);
        }
        if (indexCount > reader.Remaining()) {
            reader.Fail("counts " + std::to_string(indexCount) + " face materials but holds fewer");
            return Fail(reader);
        }
        // With five faces and the list 0, 2, the faces get 0, 2, 2, 2, 2. An empty list gives them
        // all material 0.
        DWORD last = 0;
        for (uint32_t f = 0; f < indexCount; ++f) {
            uint32_t index = 0;
            if (!reader.Unsigned(&index, "a face's material")) {
                return Fail(reader);
            }
            if (index >= materialCount) {
                reader.Fail("face " + std::to_string(f) + " takes material " + std::to_string(index) + " of " +
                            std::to_string(materialCount));
                return Fail(reader);
            }
            // Entries beyond the mesh's faces must still be read to get past them, and are
            // checked, but have nowhere to go.
            if (f < faceCount) {
                (*faceMaterials)[f] = index;
            }
            last = index;
        }
        // A short list: the remaining faces take its last material.
        for (uint32_t f = indexCount; f < faceCount; ++f) {
            (*faceMaterials)[f] = last;
        }
        for (const Object& child : object.children) {
            // Stops at the stated count, so further materials are ignored.
            if (materials->size() == materialCount) {
                break;
            }
            // Materials may be written in place or named by reference, and both end up as the
            // object itself.
            const Object* target = Resolve(child);
            if (!target) {
                return false;
            }
            if (IsType(*target, "Material")) {
                materials->emplace_back();
                if (!LoadMaterial(*target, &materials->back())) {
                    return false;
                }
            }
        }
        // Face indices were checked against the stated count, so a shorter list would leave faces
        // naming materials that are not there.
        if (materials->size() < materialCount) {
            reader.Fail("counts " + std::to_string(materialCount) + " materials but holds " +
                        std::to_string(materials->size()));
            return Fail(reader);
        }
        return true;
    }

    // Joins one checked mesh to the geometry in three steps: it decides which vertices need
    // repeating, writes them all moved by world, then writes the triangles and materials with
    // their numbers shifted behind what is already there.
    void Append(const D3DXMATRIX& world, const std::vector<D3DXVECTOR3>& positions, const std::vector<Face>& faces,
                const std::vector<DWORD>& corners, const std::vector<D3DXVECTOR3>& normals,
                const std::vector<DWORD>& normalCorners, const std::vector<D3DXVECTOR2>& texCoords,
                const std::vector<D3DCOLOR>& colours, const std::vector<DWORD>& faceMaterials,
                const std::vector<Material>& materials)
    {
        Geometry& g = *mGeometry;
        // Both bases are read before anything is added. If 100 vertices and 2 materials are
        // present, this mesh's vertex 0 becomes 100 and its material 0 becomes 2.
        const DWORD base = static_cast<DWORD>(g.positions.size());
        const DWORD materialBase = static_cast<DWORD>(g.materials.size());
        const bool hasNormals = !normalCorners.empty();
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);

        // Vertices first as the file gives them; a position met with a
        // second, different normal is repeated after them, once for each
        // further normal.
        std::vector<DWORD> cornerVertices(corners.size());
        // A vertex that no corner gives a normal keeps this zero.
        std::vector<D3DXVECTOR3> vertexNormals(positions.size(), zero);
        std::vector<bool> normalSet(positions.size(), false);
        std::vector<DWORD> extraSource; // the file vertex each repeat copies
        std::vector<D3DXVECTOR3> extraNormals;
        // Finds the repeat made earlier for the same vertex and normal, so that corners share it
        // and it is not made again.
        std::map<std::pair<DWORD, NormalBits>, DWORD> repeats;
        for (size_t c = 0; c < corners.size(); ++c) {
            const DWORD vertex = corners[c];
            cornerVertices[c] = vertex;
            if (!hasNormals) {
                continue;
            }
            const D3DXVECTOR3& normal = normals[normalCorners[c]];
            // With 4 positions, let vertex 2 be met with normals A, B, A, B. A takes the vertex
            // itself and B becomes repeat 4, so the corners get 2, 4, 2, 4 and extraSource holds
            // just 2.
            if (!normalSet[vertex]) {
                normalSet[vertex] = true;
                vertexNormals[vertex] = normal;
                continue;
            }
            if (BitsOf(vertexNormals[vertex]) == BitsOf(normal)) {
                continue;
            }
            const auto key = std::make_pair(vertex, BitsOf(normal));
            auto found = repeats.find(key);
            if (found == repeats.end()) {
                // Repeats are numbered after the file's vertices, the same order in which the loop
                // below writes them.
                const DWORD repeat = static_cast<DWORD>(positions.size() + extraSource.size());
                extraSource.push_back(vertex);
                extraNormals.push_back(normal);
                found = repeats.emplace(key, repeat).first;
            }
            cornerVertices[c] = found->second;
        }

        D3DXMATRIX normalMatrix = world;
        const bool moved = !IsIdentity(world);
        if (moved) {
            // Normals go by the inverse transpose, so that scaled frames
            // keep them perpendicular.
            D3DXMATRIX inverse;
            // A matrix that flattens space has no inverse; normalMatrix then stays the world
            // matrix.
            if (D3DXMatrixInverse(&inverse, nullptr, &world)) {
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) {
                        // With x scaled by 2, the inverse transpose halves a normal's x, so it
                        // stays upright on the stretched surface. Its length changes, which the
                        // normalising below puts right.
                        normalMatrix.m[r][c] = inverse.m[c][r];
                    }
                }
            }
        }
        const size_t total = positions.size() + extraSource.size();
        for (size_t v = 0; v < total; ++v) {
            // Beyond the file's vertices, v stands for a repeat, which takes everything but its
            // normal from its source vertex.
            const DWORD source = v < positions.size() ? static_cast<DWORD>(v) : extraSource[v - positions.size()];
            D3DXVECTOR3 position = positions[source];
            D3DXVECTOR3 normal = v < positions.size() ? vertexNormals[v] : extraNormals[v - positions.size()];
            // Without movement the normals go through exactly as the file has them, whatever their
            // length.
            if (moved) {
                D3DXVec3TransformCoord(&position, &position, &world);
                D3DXVec3TransformNormal(&normal, &normal, &normalMatrix);
                D3DXVec3Normalize(&normal, &normal);
            }
            // All four arrays grow together. A mesh without coordinates or colours gets zeros and
            // white, so its vertices still line up when another mesh in the file has them.
            g.positions.push_back(position);
            g.normals.push_back(normal);
            g.texCoords.push_back(texCoords.empty() ? D3DXVECTOR2(0.0f, 0.0f) : texCoords[source]);
            g.colours.push_back(colours.empty() ? 0xFFFFFFFFu : colours[source]);
        }
        g.hasNormals = g.hasNormals || hasNormals;
        g.hasTexCoords = g.hasTexCoords || !texCoords.empty();
        g.hasColours = g.hasColours || !colours.empty();

        // Faces of more corners become fans around their first corner.
        for (size_t f = 0; f < faces.size(); ++f) {
            const Face& face = faces[f];
            // A quad with corners 0, 1, 2, 3 gives 0 1 2 and 0 2 3; n corners give n - 2
            // triangles, all with the face's material. The winding is kept.
            for (DWORD k = 1; k + 1 < face.count; ++k) {
                g.indices.push_back(base + cornerVertices[face.first]);
                g.indices.push_back(base + cornerVertices[face.first + k]);
                g.indices.push_back(base + cornerVertices[face.first + k + 1]);
                g.attributes.push_back(materialBase + faceMaterials[f]);
            }
        }
        g.materials.insert(g.materials.end(), materials.begin(), materials.end());
    }

    const Document& mDocument;
    Geometry* mGeometry;
    std::string mError;
};

// Creates the mesh through the public function and fills its three buffers. On failure *error says
// why and *mesh is left as it was.
HRESULT Build(const Geometry& g, DWORD options, IDirect3DDevice9* device, LPD3DXMESH* mesh, std::string* error)
{
    // Only components that some mesh supplied go into the format, so a file without colours has no
    // room for them in its vertices.
    DWORD fvf = D3DFVF_XYZ;
    fvf |= g.hasNormals ? D3DFVF_NORMAL : 0;
    fvf |= g.hasColours ? D3DFVF_DIFFUSE : 0;
    fvf |= g.hasTexCoords ? D3DFVF_TEX1 : 0;
    const DWORD faces = static_cast<DWORD>(g.attributes.size());
    const DWORD vertices = static_cast<DWORD>(g.positions.size());
    ID3DXMesh* made = nullptr;
    const HRESULT created = D3DXCreateMeshFVF(faces, vertices, options, fvf, device, &made);
    if (FAILED(created)) {
        *error = "no mesh of " + std::to_string(faces) + " faces and " + std::to_string(vertices) + " vertices" +
                 (vertices > 0xFFFFu && !(options & D3DXMESH_32BIT) ? " (it needs 32-bit indices)" : "");
        return created;
    }
    // The stride comes from the mesh, while the copying below packs the fields in the order a
    // vertex format fixes: position, normal, diffuse, coordinates. With all of them that is 12 +
    // 12 + 4 + 8 = 36 bytes.
    const DWORD stride = made->GetNumBytesPerVertex();
    void* data = nullptr;
    made->LockVertexBuffer(0, &data);
    auto* out = static_cast<unsigned char*>(data);
    for (DWORD v = 0; v < vertices; ++v) {
        unsigned char* at = out + static_cast<size_t>(v) * stride;
        std::memcpy(at, &g.positions[v], 12);
        at += 12;
        if (g.hasNormals) {
            std::memcpy(at, &g.normals[v], 12);
            at += 12;
        }
        if (g.hasColours) {
            std::memcpy(at, &g.colours[v], 4);
            at += 4;
        }
        if (g.hasTexCoords) {
            std::memcpy(at, &g.texCoords[v], 8);
        }
    }
    made->UnlockVertexBuffer();
    made->LockIndexBuffer(0, &data);
    for (size_t i = 0; i < g.indices.size(); ++i) {
        if (options & D3DXMESH_32BIT) {
            static_cast<DWORD*>(data)[i] = g.indices[i];
        } else {
            // Nothing is lost here: without D3DXMESH_32BIT the mesh would not have been created
            // with more than 65535 vertices.
            static_cast<WORD*>(data)[i] = static_cast<WORD>(g.indices[i]);
        }
    }
    made->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    made->LockAttributeBuffer(0, &attributes);
    // Sizes agree because the mesh was created with one face per attribute entry.
    std::memcpy(attributes, g.attributes.data(), g.attributes.size() * sizeof(DWORD));
    made->UnlockAttributeBuffer();
    *mesh = made;
    return D3D_OK;
}

// D3DXMATERIAL records followed by their texture names.
ID3DXBuffer* MaterialBuffer(const std::vector<Material>& materials)
{
    // Records and names share one block, so releasing the buffer frees both and the pointers are
    // good as long as it lives. This sum must match what the loop below writes: two materials, one
    // with the texture a.bmp, take two records and 6 bytes.
    size_t size = materials.size() * sizeof(D3DXMATERIAL);
    for (const Material& material : materials) {
        size += material.hasTexture ? material.texture.size() + 1 : 0;
    }
    ID3DXBuffer* buffer = d3dx::CreateBuffer(static_cast<DWORD>(size));
    auto* records = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
    char* names = reinterpret_cast<char*>(records + materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        records[i].MatD3D = materials[i].d3d;
        // A null name tells the caller that the material has no texture.
        records[i].pTextureFilename = nullptr;
        if (materials[i].hasTexture) {
            records[i].pTextureFilename = names;
            std::memcpy(names, materials[i].texture.c_str(), materials[i].texture.size() + 1);
            names += materials[i].texture.size() + 1;
        }
    }
    return buffer;
}

} // namespace

HRESULT D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, LPD3DXBUFFER* effectInstances,
                                  DWORD* numMaterials, LPD3DXMESH* mesh)
{
    // The outputs are cleared before any argument is checked, so a caller that ignores the result
    // finds null and not an old pointer.
    for (LPD3DXBUFFER* out : {adjacency, materials, effectInstances}) {
        if (out) {
            *out = nullptr;
        }
    }
    if (numMaterials) {
        *numMaterials = 0;
    }
    if (!mesh) {
        return D3DERR_INVALIDCALL;
    }
    *mesh = nullptr;
    if (!memory || !device) {
        return D3DERR_INVALIDCALL;
    }
    // These locals outlive the loader, which refers to the first two.
    Document document;
    Geometry geometry;
    std::string error;
    if (!d3dx::xfile::Parse(memory, size, &document, &error)) {
        lvd3d::Message("D3DXLoadMeshFromXInMemory: %s", error.c_str());
        return D3DXERR_INVALIDDATA;
    }
    Loader loader(document, &geometry);
    if (!loader.Run()) {
        lvd3d::Message("D3DXLoadMeshFromXInMemory: %s", loader.Error().c_str());
        return D3DXERR_INVALIDDATA;
    }
    // The mesh is built before the material buffer, so a failure up to here leaves no buffer to
    // release.
    const HRESULT built = Build(geometry, options, device, mesh, &error);
    if (FAILED(built)) {
        lvd3d::Message("D3DXLoadMeshFromXInMemory: %s", error.c_str());
        return built;
    }
    if (materials) {
        *materials = MaterialBuffer(geometry.materials);
    }
    // The count covers every joined mesh, and drawing subsets 0 to count - 1 reaches all
    // attributes in use.
    if (numMaterials) {
        *numMaterials = static_cast<DWORD>(geometry.materials.size());
    }
    return D3D_OK;
}
