// X files read into meshes: vertices in the file's order and sharing,
// frames applied, faces fanned, materials and their textures, and clean
// refusals of data that is not a whole X text.
#include "DeviceFixture.h"
#include "TestSupport.h"
#include "port/d3dxmesh.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads X texts from memory on a test device and compares the resulting mesh, material list and
// error messages with values worked out by hand. Load passes the text to D3DX, and Vertices,
// Indices and Attributes then lock a buffer of the mesh and copy it out, so that checks run on
// plain vectors after the unlock. Messages arrive through a process-wide callback and pile up in
// this string, which SetUp empties before each test and the refusal test empties before each of
// its cases. A load that succeeds hands out references that the test releases itself.
std::string s_messages;

// Appends, so that several messages from one load are all kept. The newline between them stops a
// search for a reason from matching across the end of one message and the start of the next.
void CollectMessage(const char* text)
{
    s_messages += text;
    s_messages += '\n';
}

// The vertex of frames.x: every component the file has.
struct FullVertex {
    // The order is that of the FVF checked below: position, normal, diffuse, texture coordinates.
    // That is 12 + 12 + 4 + 8 = 36 bytes, and Vertices compares this size with the mesh's own
    // before the result can be trusted.
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
};

class XFileTest : public lvtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
        s_messages.clear();
        // Set once the device exists, so messages from creating it do not reach s_messages.
        D3D9_SetMessageCallback(CollectMessage);
    }

    void TearDown() override
    {
        // The callback outlives the fixture unless it is taken back, and tests of other fixtures
        // would then go on writing into s_messages.
        D3D9_SetMessageCallback(nullptr);
        DeviceTest::TearDown();
    }

    // The size is passed explicitly, so a text may hold zero bytes, as the binary case below does.
    // With the default options the mesh has 16-bit indices, which Indices relies on. The adjacency
    // and effect instance outputs are not asked for.
    HRESULT Load(const std::string& text, ID3DXMesh** mesh, ID3DXBuffer** materials = nullptr,
                 DWORD* count = nullptr, DWORD options = D3DXMESH_MANAGED)
    {
        return D3DXLoadMeshFromXInMemory(text.data(), static_cast<DWORD>(text.size()), options, mDevice, nullptr,
                                         materials, nullptr, count, mesh);
    }

    template <class Vertex>
    static std::vector<Vertex> Vertices(ID3DXMesh* mesh)
    {
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function
        // that returns a value. A mismatch here means the copied bytes below are laid out
        // differently from Vertex.
        EXPECT_EQ(mesh->GetNumBytesPerVertex(), sizeof(Vertex));
        void* data = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        std::vector<Vertex> out(mesh->GetNumVertices());
        std::memcpy(out.data(), data, out.size() * sizeof(Vertex));
        mesh->UnlockVertexBuffer();
        return out;
    }

    static std::vector<DWORD> Indices(ID3DXMesh* mesh)
    {
        void* data = nullptr;
        EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        std::vector<DWORD> out(mesh->GetNumFaces() * 3);
        for (size_t i = 0; i < out.size(); ++i) {
            // Widens 16-bit indices to DWORD so they compare with plain lists. A mesh made with
            // D3DXMESH_32BIT must not come through here; the test for it locks the index buffer
            // itself.
            out[i] = static_cast<const WORD*>(data)[i];
        }
        mesh->UnlockIndexBuffer();
        return out;
    }

    static std::vector<DWORD> Attributes(ID3DXMesh* mesh)
    {
        DWORD* data = nullptr;
        EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        // One DWORD for each face, in the order of the index buffer's triangles.
        std::vector<DWORD> out(data, data + mesh->GetNumFaces());
        mesh->UnlockAttributeBuffer();
        return out;
    }
};

::testing::AssertionResult Near3(float x, float y, float z, float ex, float ey, float ez)
{
    // The limit holds for each component separately. A NaN makes its comparison false and so ends
    // in the failure branch.
    const float e = 1e-5f;
    if (std::abs(x - ex) < e && std::abs(y - ey) < e && std::abs(z - ez) < e) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ", " << z << ") is not (" << ex << ", " << ey
                                         << ", " << ez << ")";
}

TEST_F(XFileTest, FramesMeshesNormalsAndMaterialsAsTheFileHasThem)
{
    const std::string text = lvtest::ReadFile(MESH_DATA_DIR "/frames.x");
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    ASSERT_EQ(Load(text, &mesh, &materials, &materialCount), D3D_OK) << s_messages;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);

    // The quad's five vertices in file order, moved by Child then Root;
    // vertices 0 and 3 meet a second normal and are repeated as 5 and 6;
    // then the triangle's three.
    const auto v = Vertices<FullVertex>(mesh);
    // 5 quad vertices + 2 repeats + 3 triangle vertices. Fatal on mismatch, since the checks below
    // index up to v[9].
    ASSERT_EQ(v.size(), 10u);
    EXPECT_TRUE(Near3(v[0].x, v[0].y, v[0].z, 10.0f, 5.0f, 0.0f));
    EXPECT_TRUE(Near3(v[1].x, v[1].y, v[1].z, 10.0f, 6.0f, 0.0f));
    EXPECT_TRUE(Near3(v[2].x, v[2].y, v[2].z, 9.0f, 6.0f, 0.0f));
    EXPECT_TRUE(Near3(v[3].x, v[3].y, v[3].z, 9.0f, 5.0f, 0.0f));
    EXPECT_TRUE(Near3(v[4].x, v[4].y, v[4].z, 10.0f, 5.0f, 1.0f));
    EXPECT_TRUE(Near3(v[5].x, v[5].y, v[5].z, 10.0f, 5.0f, 0.0f));
    EXPECT_TRUE(Near3(v[6].x, v[6].y, v[6].z, 9.0f, 5.0f, 0.0f));
    for (int i : {0, 1, 2, 3}) {
        EXPECT_TRUE(Near3(v[i].nx, v[i].ny, v[i].nz, 0.0f, 0.0f, -1.0f)) << "vertex " << i;
    }
    // (-1, 0, 0) turned a quarter about Z.
    for (int i : {4, 5, 6}) {
        EXPECT_TRUE(Near3(v[i].nx, v[i].ny, v[i].nz, 0.0f, -1.0f, 0.0f)) << "vertex " << i;
    }
    // Texture coordinates as written (no V flip), copied to the repeats.
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].v, 1.0f);
    EXPECT_EQ(v[4].u, 0.5f);
    EXPECT_EQ(v[4].v, 0.25f);
    // Vertex 6 repeats vertex 3, so it carries that corner's coordinates (0, 1) with the second
    // normal.
    EXPECT_EQ(v[6].u, 0.0f);
    EXPECT_EQ(v[6].v, 1.0f);
    EXPECT_TRUE(Near3(v[8].x, v[8].y, v[8].z, 0.0f, 0.0f, 2.0f));
    EXPECT_EQ(v[3].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[7].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[9].colour, 0xFF00FF00u);
    EXPECT_TRUE(Near3(v[9].nx, v[9].ny, v[9].nz, 0.0f, 0.0f, 0.0f));

    // The quad is a fan around its first corner; winding is kept.
    EXPECT_EQ(Indices(mesh), (std::vector<DWORD>{0, 1, 2, 0, 2, 3, 5, 6, 4, 7, 8, 9}));
    // One face index for the quad's two faces: the last applies to the
    // rest. The triangle has the white material made for it.
    EXPECT_EQ(Attributes(mesh), (std::vector<DWORD>{1, 1, 1, 2}));

    // The two materials the faces of the quad could name, plus the white one added for the
    // triangle as number 2. Fatal, since m[2] is read below.
    ASSERT_EQ(materialCount, 3u);
    ASSERT_NE(materials, nullptr);
    const auto* m = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    EXPECT_EQ(m[0].MatD3D.Diffuse.r, 1.0f);
    EXPECT_EQ(m[0].MatD3D.Power, 8.0f);
    EXPECT_EQ(m[0].MatD3D.Specular.g, 0.5f);
    EXPECT_EQ(m[0].MatD3D.Specular.a, 1.0f);
    EXPECT_EQ(m[0].MatD3D.Ambient.r, 0.0f);
    EXPECT_EQ(m[0].pTextureFilename, nullptr);
    EXPECT_EQ(m[1].MatD3D.Diffuse.b, 1.0f);
    EXPECT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);
    EXPECT_EQ(m[1].MatD3D.Specular.b, 0.3f);
    EXPECT_EQ(m[1].MatD3D.Emissive.b, 1.0f);
    EXPECT_EQ(m[1].MatD3D.Emissive.a, 1.0f);
    ASSERT_NE(m[1].pTextureFilename, nullptr);
    EXPECT_STREQ(m[1].pTextureFilename, "tex\\blue.png");
    EXPECT_EQ(m[2].MatD3D.Diffuse.r, 1.0f);
    EXPECT_EQ(m[2].MatD3D.Diffuse.a, 1.0f);
    EXPECT_EQ(m[2].pTextureFilename, nullptr);

    materials->Release();
    mesh->Release();
}

TEST_F(XFileTest, OnlyComponentsTheFileHasAndThirtyTwoBitIndicesWhenAsked)
{
    const std::string text = "xof 0302txt 0064\n"
                             "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;2,1,0;; }\n";
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(Load(text, &mesh, nullptr, nullptr, D3DXMESH_MANAGED | D3DXMESH_32BIT), D3D_OK) << s_messages;
    // The text has neither normals, colours nor texture coordinates, so a vertex is three floats:
    // 12 bytes.
    EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 12u);
    void* data = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    // Read as DWORD, which also proves the index size: the 16-bit indices 2, 1, 0 would give
    // 0x00010002 for indices[0] instead of 2.
    const auto* indices = static_cast<const DWORD*>(data);
    EXPECT_EQ(indices[0], 2u);
    EXPECT_EQ(indices[2], 0u);
    mesh->UnlockIndexBuffer();
    mesh->Release();
}

// One text to refuse. It is a std::string and not a C string because some of the texts contain
// zero bytes.
struct BadFile {
    const char* name;
    std::string text;
    const char* reason; // part of the message
};

TEST_F(XFileTest, DataThatIsNotAWholeXTextIsRefusedWithItsReason)
{
    const std::string header = "xof 0302txt 0032\n";
    // Valid by itself, so in the cases that build on it the fault lies in what follows it. Its 4
    // vertices and 2 faces are the numbers that reasons such as "2 coordinates for 4" quote. It
    // leaves the Mesh block open, and each case closes it or not.
    const std::string quad = "4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;";
    const std::vector<BadFile> files = {
        {"empty", "", "not an X file"},
        {"no header", "Mesh { }", "not an X file"},
        {"binary form", "xof 0302bin 0032" + std::string(40, '\0'), "binary"},
        {"compressed form", "xof 0302tzip0032" + std::string(40, '\x01'), "compressed"},
        {"no mesh", header + "Header { 1; 0; 1; }", "no mesh"},
        {"cut inside a mesh", header + "Mesh { 4; 0;0;0;, 1;0;0;", "not closed"},
        {"cut inside a template", header + "template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x;",
         "not closed"},
        {"unclosed string", header + "Mesh {" + quad + " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; "
                                     "0;0;0;; 0;0;0;; TextureFilename { \"a.png; } } } }",
         "string"},
        {"fewer vertices than counted", header + "Mesh { 40; 0;0;0;, 1;0;0;; 1; 3;0,1,2;; }", "40 vertices"},
        {"a face past the vertices", header + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", "vertex 3"},
        {"a face of two corners", header + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }", "2 corners"},
        {"a word for a number", header + "Mesh { 3; 0;0;0;, 1;zero;0;, 0;1;0;; 1; 3;0,1,2;; }", "zero"},
        {"a fraction for a count", header + "Mesh { 3.5; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", "whole number"},
        {"a negative index", header + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,-1,2;; }", "whole number"},
        {"normals for other faces", header + "Mesh {" + quad + " MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } }",
         "1 faces for a mesh of 2"},
        {"a normal past the normals", header + "Mesh {" + quad + " MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,1,0;; } }",
         "normal 1"},
        {"too few texture coordinates", header + "Mesh {" + quad + " MeshTextureCoords { 2; 0;0;, 1;1;; } }",
         "2 coordinates for 4"},
        {"a material past the list", header + "Mesh {" + quad + " MeshMaterialList { 1; 2; 0,1;; Material { "
                                     "1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         "material 1"},
        {"fewer materials than counted", header + "Mesh {" + quad + " MeshMaterialList { 2; 1; 0;; Material { "
                                         "1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         "holds 1"},
        {"a reference to nothing", header + "Mesh {" + quad + " MeshMaterialList { 1; 1; 0;; { Missing } } }",
         "Missing"},
        {"a colour past the vertices", header + "Mesh {" + quad + " MeshVertexColors { 1; 9;1;1;1;1;; } }",
         "vertex 9"},
        {"a stray bracket", header + "Mesh {" + quad + " [ }", "unexpected '['"},
        {"frames nested without end", header + [] {
             // None of the 500 frames is closed, yet the expected reason is the depth and not a
             // missing bracket: the depth limit has to stop the reader before it meets the end of
             // the text.
             std::string deep;
             for (int i = 0; i < 500; ++i) {
                 deep += "Frame {";
             }
             return deep;
         }(),
         "too deeply"},
    };
    for (const BadFile& file : files) {
        SCOPED_TRACE(file.name);
        // Without this, the reason of an earlier case could satisfy the search of a later one.
        s_messages.clear();
        // Outputs start as values a load would not leave behind, so the checks below prove that a
        // refusal resets them to null and 0 instead of leaving them untouched. The pointers are
        // compared and not followed.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
        ID3DXBuffer* materials = reinterpret_cast<ID3DXBuffer*>(1);
        DWORD count = 7;
        EXPECT_EQ(Load(file.text, &mesh, &materials, &count), D3DXERR_INVALIDDATA);
        EXPECT_EQ(mesh, nullptr);
        EXPECT_EQ(materials, nullptr);
        EXPECT_EQ(count, 0u);
        EXPECT_NE(s_messages.find("D3DXLoadMeshFromXInMemory: "), std::string::npos) << s_messages;
        EXPECT_NE(s_messages.find(file.reason), std::string::npos) << s_messages;
    }
}

TEST_F(XFileTest, MessagesNameTheLine)
{
    const std::string text = "xof 0302txt 0032\n"
                             "Mesh Box {\n"
                             " 3;\n"
                             " 0;0;0;,\n"
                             " 1;0;0;,\n"
                             " 0;1;0;;\n"
                             " 1;\n"
                             " 3;0,1,7;;\n"
                             "}\n";
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(Load(text, &mesh), D3DXERR_INVALIDDATA);
    EXPECT_NE(s_messages.find("line 2: Mesh Box: face 0 names vertex 7 of 3"), std::string::npos) << s_messages;
}

} // namespace
