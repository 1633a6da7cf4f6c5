// The sample models as the game loads them are finished models, not
// blocks: every mesh the fighter, the enemies, the bosses and the shots use
// has normals and texture coordinates, and enough triangles and materials
// for its part on the screen.
#include "Application.h"
#include "KIV/KIV_3DObject.h"
#include "KIV/KIV_Mesh.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "System.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using ModelDetailTest = lvtest::UserFolderTest;

struct Model {
    const char* path; // under DATA/IMAGE/
    DWORD triangles;  // at least
    u32 materials;    // at least
    bool textured;    // a material with a texture
};

// Fighters and bosses fill a good part of the screen; small enemies less;
// shots are specks.
constexpr DWORD kFighter = 400;
constexpr DWORD kBoss = 600;
constexpr DWORD kEnemy = 150;
constexpr DWORD kShot = 60;

const Model kMeshes[] = {
    {"CHARA/PLAYER/Player.X", kFighter, 4, true},
    {"CHARA/PLAYER/BIT.X", kEnemy, 2, true},
    {"CHARA/HEROIN/HEROIN.X", kFighter, 4, true},
    {"CHARA/ENM_ZAKO/ZAKO.X", kEnemy, 3, true},
    {"CHARA/ENM_RIPPER/RIPPER.X", kEnemy, 3, true},
    {"CHARA/ENM_FIGHTER/FIGHTER.X", kFighter, 3, true},
    {"CHARA/ENM_FIGHTER2/FIGHTER2.X", kFighter, 3, true},
    {"CHARA/ENM_ZAKOTWIN/ZAKOTWIN.X", kEnemy, 3, true},
    {"CHARA/ENM_FUNNEL/FUNNEL.X", kEnemy, 3, true},
    {"CHARA/ENM_ROUNDER/ROUNDER.X", kEnemy, 3, true},
    {"CHARA/ENM_MISSILE/ESHOTC.x", kShot, 3, true},
    {"CHARA/ENM_BTLSHIP/BTLSHIP.X", kBoss, 4, true},
    {"CHARA/ENM_LASERCANNON/LASERCANNON.X", kEnemy, 3, true},
    {"CHARA/ENM_LAUNCHER/LAUNCHER.X", kEnemy, 3, true},
    {"CHARA/ENM_FANBEAM/FANBEAM.X", kEnemy, 3, true},
    {"CHARA/BOSS00/GUARDIAN.X", kBoss, 4, true},
    {"CHARA/BOSS02/BOSS02A.X", kBoss, 4, true},
    {"CHARA/BOSS02/BOSS02B.X", kEnemy, 3, true},
    {"CHARA/BOSS04/DRILL.X", kEnemy, 3, true},
    {"CHARA/BOSS04/LARM.X", kEnemy, 3, true},
    {"CHARA/BOSS04/RARM.X", kEnemy, 3, true},
    {"3DMESH/SHOTA.X", 20, 1, false},
    {"3DMESH/SHOTB.X", 20, 1, false},
    // A bullet's halo, rim and core share one picture: one material.
    {"3DMESH/ESHOT00.X", kShot, 1, true},
    {"3DMESH/ESHOT08.X", kShot, 1, true},
    {"3DMESH/ESHOT12.X", kShot, 1, true},
};

const char* const kSkinned[] = {
    "CHARA/ENM_GUNNER/GUNNER.KMF", "CHARA/BOSS01/BOSS01A.KMF", "CHARA/BOSS01/BOSS01B.KMF",
    "CHARA/BOSS01/BOSS01C.KMF",    "CHARA/BOSS03/BOSS03.KMF",  "CHARA/BOSS04/BOSS04.KMF",
    "CHARA/BOSS05/BOSS05.KMF",
};

void ExpectDetail(const tagKIVMESH* mesh, const Model& model)
{
    ASSERT_NE(mesh, nullptr) << model.path;
    ASSERT_NE(mesh->mesh, nullptr) << model.path;
    const DWORD fvf = mesh->mesh->GetFVF();
    EXPECT_TRUE(fvf & D3DFVF_NORMAL) << model.path << " has no normals";
    EXPECT_TRUE(fvf & D3DFVF_TEX1) << model.path << " has no texture coordinates";
    EXPECT_GE(mesh->mesh->GetNumFaces(), model.triangles) << model.path;
    EXPECT_GE(mesh->materialCount, model.materials) << model.path;
    bool textured = false;
    for (u32 i = 0; i < mesh->materialCount; ++i) {
        textured = textured || mesh->textures[i] != nullptr;
    }
    EXPECT_TRUE(textured || !model.textured) << model.path << " has no texture";
}

TEST_F(ModelDetailTest, EveryModelHasNormalsTextureCoordinatesAndTrianglesForItsPart)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    lvtest::RunFrames(application, 1);
    for (const Model& model : kMeshes) {
        const std::string path(model.path);
        const size_t slash = path.rfind('/');
        const std::string folder = "DATA/IMAGE/" + path.substr(0, slash + 1);
        tagKIVMESH* mesh = KIV_LoadMesh(folder.c_str(), path.substr(slash + 1).c_str());
        ExpectDetail(mesh, model);
        KIV_ReleaseMesh(mesh);
    }
    for (const char* path : kSkinned) {
        const std::string full = std::string("DATA/IMAGE/") + path;
        tagKIV3DOBJ* object = KIV_Load3DObject(full.c_str());
        ASSERT_NE(object, nullptr) << path;
        ASSERT_GE(object->meshCount, 1u) << path;
        ExpectDetail(object->meshes[0], Model{path, kBoss, 4, true});
        EXPECT_EQ(object->meshes[0]->boneCount, 32u) << path;
        KIV_Release3DObject(object);
    }
    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

// Smoke is drawn blended and lit, often from behind: a puff that gave off
// no light of its own showed its shaded side as a black ball.
TEST_F(ModelDetailTest, SmokeGivesOffLightSoItsShadedSideIsNotBlack)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    lvtest::RunFrames(application, 1);
    for (const char* file : {"SMOKE.X", "MISSILESMOKE.X", "CLOUD.X", "CLOUDR.X"}) {
        tagKIVMESH* mesh = KIV_LoadMesh("DATA/IMAGE/3DEFFECT/", file);
        ASSERT_NE(mesh, nullptr) << file;
        for (u32 i = 0; i < mesh->materialCount; ++i) {
            if (i < KIV_MESH_ADDITIVE_FLAGS && mesh->additive[i]) {
                continue;
            }
            const D3DMATERIAL9& m = mesh->materials[i];
            EXPECT_GE(m.Emissive.r, 0.3f * m.Diffuse.r) << file << " material " << i;
            EXPECT_GE(m.Emissive.g, 0.3f * m.Diffuse.g) << file << " material " << i;
            EXPECT_GE(m.Emissive.b, 0.3f * m.Diffuse.b) << file << " material " << i;
        }
        KIV_ReleaseMesh(mesh);
    }
    lvtest::CloseApplication(application);
}

// How far the mesh reaches from its z axis: the width a bullet shows when
// it flies at the player's plane.
float ReachFromAxis(tagKIVMESH* mesh)
{
    const DWORD stride = mesh->mesh->GetNumBytesPerVertex();
    const DWORD count = mesh->mesh->GetNumVertices();
    void* data = nullptr;
    if (FAILED(mesh->mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)) || !data) {
        return -1.0f;
    }
    float reach = 0.0f;
    for (DWORD i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const float*>(static_cast<const char*>(data) + i * stride);
        reach = std::max(reach, std::sqrt(p[0] * p[0] + p[1] * p[1]));
    }
    mesh->mesh->UnlockVertexBuffer();
    return reach;
}

// Every stage's bullets read as bullets: no projectile row draws its mesh,
// times its scale, more than twice as wide as the common bullet (row 0's
// mesh unscaled). Stage 4's boss thrust a pink ball five bullets wide.
TEST_F(ModelDetailTest, EveryStagesBulletsAreSizedLikeTheOthers)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    lvtest::RunFrames(application, 1);
    float reach[SHOT_MESH_COUNT] = {};
    for (s32 n = 0; n < SHOT_MESH_COUNT; ++n) {
        char name[16];
        std::snprintf(name, sizeof(name), "ESHOT%02d.X", n);
        tagKIVMESH* mesh = KIV_LoadMesh("DATA/IMAGE/3DMESH/", name);
        ASSERT_NE(mesh, nullptr) << name;
        reach[n] = ReachFromAxis(mesh);
        KIV_ReleaseMesh(mesh);
    }
    const float common = reach[ShotParamTables[0][0].mesh];
    ASSERT_GT(common, 0.0f);
    for (s32 stage = 0; stage < SHOT_STAGES; ++stage) {
        for (s32 row = 0; row < SHOT_TYPE_COUNT; ++row) {
            const ShotParamRecord& type = ShotParamTables[stage][row];
            if (type.kind != 1) {
                continue; // beams are drawn by their own rule
            }
            const float width = reach[type.mesh] * std::max(type.scale.x, type.scale.y);
            EXPECT_LE(width, 2.0f * common + 1e-4f) << "stage " << stage << " row " << row << " mesh " << type.mesh;
        }
    }
    lvtest::CloseApplication(application);
}

} // namespace
