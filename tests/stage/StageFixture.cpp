/*
 * Builds a known starting point in the game's global records before each stage test and takes it
 * down again afterwards. The text of one quad model is read once in SetUp and copied into the
 * layer's files under whatever names a test asks for, so files have to be added before the load
 * that looks for them. StartStage notes that a stage is up, and TearDown uses that note to release
 * it before the effects and the base layer go. DrawFrame moves both cameras before the stage, then
 * draws through the stage camera.
 */
#include "StageFixture.h"

#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "System.h"

#include <cstring>

namespace lvtest {

void StageTest::SetUp()
{
    KivLayerTest::SetUp();
    mQuad = ReadFile(std::string(STAGE_DATA_DIR) + "/quad.x");
    GameConfig.flags = 0;
    GameConfig.quality = 2;
    GameModeFlags = 0;
    StageNo = 0;
    GameSceneNo = 0;
    StageFrame = 0;
    FrameCounter = 0;
    ViewMode = 0;
    PlayerState = {};
    std::memset(&DemoState, 0, sizeof(DemoState));
    GameCamera_Reset();
    // The decorations' clouds and spray.
    AddMesh("DATA/IMAGE/3DEFFECT/", "CLOUD.X");
    AddMesh("DATA/IMAGE/3DEFFECT/", "WAVE.X");
    AddMesh("DATA/IMAGE/3DEFFECT/", "SPHERE.X");
    // The three meshes above must be registered by now, since this call is what loads them.
    Effect3D_LoadMeshes();
    Effect3D_Initialize();
    PrgEffect_Initialize();
}

void StageTest::TearDown()
{
    if (mStageStarted) {
        Stage_Release();
    }
    PrgEffect_Release();
    Effect3D_Release();
    KivLayerTest::TearDown();
}

void StageTest::AddMesh(const std::string& folder, const std::string& name)
{
    AddFile(folder + name, std::vector<std::uint8_t>(mQuad.begin(), mQuad.end()));
}

void StageTest::AddAllStageMeshes()
{
    const struct {
        const char* folder;
        const char* names[3];
    } meshes[] = {
        {"DATA/IMAGE/STAGE/CMN/", {"SUN.X"}},
        {"DATA/IMAGE/STAGE/00/", {"SPHERE.X", "CLOUD.X"}},
        {"DATA/IMAGE/STAGE/01/", {"SPHERE.X", "SEA.X"}},
        {"DATA/IMAGE/STAGE/02/", {"CITY.X"}},
        {"DATA/IMAGE/STAGE/03/", {"SPHERE.X", "VALLEY.X", "TUNNEL.X"}},
        {"DATA/IMAGE/STAGE/04/", {"FACTORY.X"}},
        {"DATA/IMAGE/STAGE/05/", {"TUNNEL.X", "HALL.X"}},
        {"DATA/IMAGE/STAGE/06/", {"SPHERE.X", "SPHERE2.X", "SKY.X"}},
    };
    for (const auto& m : meshes) {
        for (const char* name : m.names) {
            // Shorter lists leave the rest of names null, as SUN.X does with two of its three
            // places.
            if (name) {
                AddMesh(m.folder, name);
            }
        }
    }
}

void StageTest::StartStage(u8 stage)
{
    StageNo = stage;
    Stage_Initialize();
    mStageStarted = true;
}

void StageTest::DrawFrame()
{
    GameCamera_Update(&StgCamera, 1);
    GameCamera_Update(&ChrCamera, 0);
    Stage_Update();
    // A failed assertion returns from DrawFrame only; the calling test goes on.
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    GameCamera_SetCurrent(&StgCamera, 1);
    Stage_DrawBackground();
    Stage_DrawFlare();
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
}

int StageTest::Live(u16 id)
{
    int count = 0;
    for (int i = 0; i < Effect3DPoolSize; ++i) {
        count += Effect3DPool[i].id == id;
    }
    return count;
}

} // namespace lvtest
