// The sample models and stage backgrounds as the game loads them: every
// mesh a stage start or a stage link asks for, every enemy model of every
// stage, without a loader warning; and each stage shows scenery of its own.
// A picture of each stage goes to the build's "screenshots" folder.
#include "Application.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_3DObject.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Screenshot.h"
#include "System.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class StageSceneryTest : public lvtest::UserFolderTest {
protected:
    static void StartGame(u32 stage)
    {
        System_ReleaseProcess();
        Main_Initialize(0, stage, 0, -1);
        ProcessMode = PROCESS_GAME;
    }
};

// The mesh slots each stage fills, at its start and when it is linked to
// from the stage before.
struct StageSlots {
    std::vector<int> atStart;
    std::vector<int> afterLink;
};
const StageSlots kSlots[7] = {
    {{0, 6}, {}},        {{0, 1, 2, 6}, {0, 1, 2, 6}}, {{0, 1, 6}, {0, 1, 6}}, {{0, 1, 6}, {0, 1, 6}},
    {{0}, {0}},          {{0, 1}, {0, 1}},             {{0, 1}, {0, 1}},
};

// Effect recipes name bones up to 28 on skinned enemies.
constexpr u32 kRecipeBones = 29;

TEST_F(StageSceneryTest, EveryStageMeshAndEnemyModelLoadsWithoutAWarning)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartGame(0);
    lvtest::RunFrames(application, 2);
    for (s32 stage = 0; stage < 7; ++stage) {
        Stage_Release();
        StageNo = static_cast<u8>(stage);
        Stage_Initialize();
        for (int slot : kSlots[stage].atStart) {
            EXPECT_NE(StageMeshSlots[slot], nullptr) << "stage " << stage << " slot " << slot;
        }
        EXPECT_NE(StageMeshSlots[STAGE_SUN_SLOT], nullptr);
        EXPECT_NE(StageState.flareImage, nullptr);
        if (stage == 6) {
            EXPECT_NE(SkyState.mesh, nullptr);
            EXPECT_NE(SeaState.image, nullptr);
        }
    }
    // One game through all the links, as the stage ends run them.
    Stage_Release();
    StageNo = 0;
    Stage_Initialize();
    for (s32 stage = 1; stage < 7; ++stage) {
        StageNo = static_cast<u8>(stage);
        Stage_LinkLoad(stage);
        for (int slot : kSlots[stage].afterLink) {
            EXPECT_NE(StageMeshSlots[slot], nullptr) << "link to " << stage << " slot " << slot;
        }
    }

    for (s32 stage = 0; stage < ENEMY_STAGES; ++stage) {
        Enemy_ReleaseAll();
        Enemy_ResetPool();
        Enemy_LoadStageModels(stage);
        for (s32 i = 0; i < ENEMY_MODEL_COUNT; ++i) {
            const tagKIV3DOBJ* object = EnemyKMFModelTable[i];
            if (object != nullptr) {
                ASSERT_NE(object->meshes[0], nullptr);
                EXPECT_GE(object->meshes[0]->boneCount, kRecipeBones) << "stage " << stage << " model " << i;
            }
        }
    }
    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

// Mean colour of the frame on screen; written to `path` as well.
struct Frame {
    double r = 0, g = 0, b = 0;
    double spread = 0; // mean distance of the pixels from the mean
};

Frame Capture(const std::string& path)
{
    Frame frame;
    Screenshot_SaveTo(path.c_str());
    IDirect3DDevice9* device = OXDX_GetDevice();
    IDirect3DSurface9* target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target))) {
        ADD_FAILURE() << "no render target";
        return frame;
    }
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    device->GetRenderTargetData(target, copy);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<u32> pixels(static_cast<size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width],
                    static_cast<const u8*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, desc.Width * 4u);
    }
    copy->UnlockRect();
    copy->Release();
    target->Release();
    for (u32 p : pixels) {
        frame.r += (p >> 16) & 0xFF;
        frame.g += (p >> 8) & 0xFF;
        frame.b += p & 0xFF;
    }
    const double n = static_cast<double>(pixels.size());
    frame.r /= n;
    frame.g /= n;
    frame.b /= n;
    for (u32 p : pixels) {
        const double dr = ((p >> 16) & 0xFF) - frame.r, dg = ((p >> 8) & 0xFF) - frame.g, db = (p & 0xFF) - frame.b;
        frame.spread += std::sqrt(dr * dr + dg * dg + db * db);
    }
    frame.spread /= n;
    return frame;
}

// Each stage's first frames show a picture with detail in it (not one flat
// colour) and a look of its own (its mean colour differs from every other
// stage's).
TEST_F(StageSceneryTest, EachStageShowsSceneryOfItsOwn)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    const std::filesystem::path folder = std::filesystem::path(SAMPLE_DATA_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    std::vector<Frame> frames;
    for (u32 stage = 0; stage < 7; ++stage) {
        StartGame(stage);
        // Past the opening fade; only the last frames need drawing.
        for (int i = 0; i < 150; ++i) {
            application.UpdateAll();
        }
        lvtest::RunFrames(application, 2);
        frames.push_back(Capture((folder / ("stage" + std::to_string(stage) + ".png")).string()));
        EXPECT_GT(frames.back().spread, 8.0) << "stage " << stage;
    }
    for (size_t a = 0; a < frames.size(); ++a) {
        for (size_t b = a + 1; b < frames.size(); ++b) {
            const double d = std::fabs(frames[a].r - frames[b].r) + std::fabs(frames[a].g - frames[b].g) +
                             std::fabs(frames[a].b - frames[b].b);
            EXPECT_GT(d, 6.0) << "stages " << a << " and " << b;
        }
    }
    lvtest::CloseApplication(application);
}

} // namespace
