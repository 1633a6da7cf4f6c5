// The model test process in the whole program on the sample data: files
// dropped onto the window through SDL reach it, and the stage, HUD, pause,
// continue and cut-scene layers run and draw around the model.
#include "Application.h"
#include "Graphics/OrbGraphics.h"
#include "Main/DebugView.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Pause.h"
#include "Main/Main_Stage.h"
#include "Main/ModelTest.h"
#include "System.h"
#include "GraphicsSupport.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/d3d9.h"
#include "port/os.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::Pixel;

// Two triangles with a material each.
const char kModel[] = R"(xof 0302txt 0032
Mesh Wing {
 4;
 -1.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;, 0.0;-1.0;0.0;;
 2;
 3;0,1,2;, 3;0,2,3;;
 MeshMaterialList {
  2;
  2;
  0,1;;
  Material {
   1.0;0.5;0.0;1.0;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
  }
  Material {
   0.0;0.5;1.0;1.0;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
  }
 }
}
)";

struct Box {
    std::string text;
    std::string caption;
};
std::vector<Box> s_boxes;

int RecordBox(const char* text, const char* caption, UINT)
{
    s_boxes.push_back(Box{text, caption});
    return IDOK;
}

class ModelTestProcessTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        s_boxes.clear();
        OS_SetMessageBoxHook(RecordBox);
        // Made here: the log goes to the user folder the test has just set.
        mApplication = std::make_unique<Orb::Application>(ProductName);
        mStarted = mApplication->Initialize(GetModuleHandleA(nullptr), "", SW_SHOW);
        ASSERT_TRUE(mStarted) << Log();
    }
    void TearDown() override
    {
        if (mStarted) {
            lvtest::CloseApplication(*mApplication);
        }
        mApplication.reset();
        OS_SetMessageBoxHook(nullptr);
        UserFolderTest::TearDown();
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            mApplication->UpdateAll();
            mApplication->RenderAll();
        }
    }
    // The window's messages, as the program's loop hands them out.
    static void Pump()
    {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    static void PushKey(SDL_Scancode key, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        SDL_PushEvent(&event);
        Pump();
    }
    // A key held for one frame.
    void Press(SDL_Scancode key)
    {
        PushKey(key, true);
        Frames(1);
        PushKey(key, false);
    }
    // A file dropped onto the window from a file manager.
    static void Drop(const std::string& path)
    {
        SDL_Event event{};
        event.type = SDL_DROPFILE;
        event.drop.file = SDL_strdup(path.c_str());
        SDL_PushEvent(&event);
        Pump();
    }
    // What the debug menu does to start the model test.
    static void EnterModelTest(u32 stage)
    {
        System_ReleaseProcess();
        ProcessMode = PROCESS_MODEL_TEST;
        ModelTest_Initialize(stage, 0xFF);
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        const std::string folder = DataHome() + "/dropped models";
        SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(lvtest::WriteFile(path, bytes));
        return path;
    }
    // The back buffer after the last frame, rows from the top.
    static std::vector<Pixel> Screen(UINT* width) { return lvtest::ReadRenderTarget(width); }
    // Mean of red, green and blue over rows [top, bottom) of a 640 x 480 screen.
    static double Brightness(u32 top, u32 bottom)
    {
        UINT width = 0;
        const std::vector<Pixel> pixels = Screen(&width);
        const size_t rows = width ? pixels.size() / width : 0;
        const size_t from = rows * top / 480;
        const size_t to = rows * bottom / 480;
        double sum = 0.0;
        for (size_t i = from * width; i < to * width; ++i) {
            sum += ((pixels[i] >> 16) & 0xFF) + ((pixels[i] >> 8) & 0xFF) + (pixels[i] & 0xFF);
        }
        return to > from ? sum / (3.0 * static_cast<double>((to - from) * width)) : 0.0;
    }

    std::unique_ptr<Orb::Application> mApplication;
    bool mStarted = false;
};

TEST_F(ModelTestProcessTest, DroppedFilesReachTheModelTestOnly)
{
    const std::string model = WriteFile("WING.X", kModel);
    const std::string notes = WriteFile("notes.txt", "not a model\n");
    Frames(2);
    ASSERT_EQ(ProcessMode, PROCESS_TITLE);
    Drop(model);
    EXPECT_EQ(ModelTestState.mesh, nullptr) << "the title takes no model";
    EXPECT_TRUE(s_boxes.empty());

    EnterModelTest(0);
    Frames(2);
    Drop(model);
    ASSERT_NE(ModelTestState.mesh, nullptr) << Log();
    EXPECT_EQ(ModelTestState.mesh->materialCount, 2u);
    EXPECT_EQ(ModelTestState.row, MODELTEST_ROW_ROTATION);
    EXPECT_FLOAT_EQ(ModelTestState.scale.x, 1.0f);
    EXPECT_TRUE(s_boxes.empty());
    Frames(2);

    // Another kind of file: no model, and the developer is told.
    Drop(notes);
    EXPECT_EQ(ModelTestState.mesh, nullptr);
    ASSERT_EQ(s_boxes.size(), 1u);
    EXPECT_EQ(s_boxes[0].text, notes);
    EXPECT_EQ(s_boxes[0].caption, "モデルが読み込めませんでした");
    Frames(2);

    // Escape goes back to the title and gives the model back.
    Drop(model);
    ASSERT_NE(ModelTestState.mesh, nullptr);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    EXPECT_EQ(ModelTestState.mesh, nullptr);
    Frames(2);
}

TEST_F(ModelTestProcessTest, StageHudPauseContinueAndCutSceneLayersRunAroundTheModel)
{
    EnterModelTest(0);
    ASSERT_NE(StageState.bgModel, nullptr) << "stage 0's scenery";
    ASSERT_NE(HudImages[0], nullptr);
    Drop(WriteFile("wing.x", kModel));
    ASSERT_NE(ModelTestState.mesh, nullptr);

    // Stage and HUD step with the frames.
    Frames(5);
    EXPECT_EQ(FrameCounter, 5u);
    EXPECT_FLOAT_EQ(HudState.angle, 15.0f);
    const f32 turned = StageState.bgRot.y;
    EXPECT_LT(turned, 0.0f);
    // The sky behind the fighter, not the black of the clear.
    const double sky = Brightness(48, 300);
    EXPECT_GT(sky, 20.0);

    // Frozen, the picture stays; without the HUD's images it changes.
    DebugViewFlags |= DEBUGVIEW_FREEZE;
    Frames(1);
    UINT width = 0;
    const std::vector<Pixel> withHud = Screen(&width);
    tagKIV2DOBJ* images[2] = {HudImages[0], HudImages[1]};
    HudImages[0] = HudImages[1] = nullptr;
    Frames(1);
    EXPECT_NE(Screen(&width), withHud) << "the HUD is drawn";
    HudImages[0] = images[0];
    HudImages[1] = images[1];
    // The cut-scene layer's letterbox covers the top of the sky.
    EXPECT_GT(Brightness(0, 40), 20.0);
    DemoState.windowAlpha = 255.0f;
    Frames(1);
    EXPECT_LT(Brightness(0, 40), 2.0);
    DemoState.windowAlpha = 0.0f;
    DebugViewFlags &= ~DEBUGVIEW_FREEZE;
    Frames(1);

    // Pause (the A key): everything but the pause stops, its panel dims the screen.
    const u32 frame = FrameCounter;
    const u32 pauseFrames = PauseRequest[1];
    Press(SDL_SCANCODE_A);
    ASSERT_NE(GameModeFlags & GAMEMODE_PAUSE, 0u);
    const f32 angle = HudState.angle;
    const f32 rotation = StageState.bgRot.y;
    Frames(3);
    EXPECT_EQ(FrameCounter, frame + 1);
    EXPECT_EQ(HudState.angle, angle);
    EXPECT_EQ(StageState.bgRot.y, rotation);
    EXPECT_EQ(PauseRequest[1], pauseFrames + 3);
    EXPECT_LT(Brightness(48, 300), sky * 0.7);
    Press(SDL_SCANCODE_A);
    EXPECT_EQ(GameModeFlags & GAMEMODE_PAUSE, 0u);
    Frames(1);
    EXPECT_EQ(FrameCounter, frame + 2);

    // The continue screen takes no input for 60 frames, then Accept (Z) continues.
    Main_StartContinue();
    Frames(30);
    Press(SDL_SCANCODE_Z);
    EXPECT_NE(GameModeFlags & GAMEMODE_CONTINUE, 0u);
    Frames(30);
    EXPECT_EQ(FrameCounter, frame + 2) << "only the continue screen runs";
    Press(SDL_SCANCODE_Z);
    EXPECT_EQ(GameModeFlags & GAMEMODE_CONTINUE, 0u);
    EXPECT_NE(GameModeFlags & GAMEMODE_CONTINUE_USED, 0u);
    Frames(1);
    EXPECT_EQ(FrameCounter, frame + 3);

    // Leaving gives back the stage, the HUD, the model and the screen copy.
    System_ReleaseProcess();
    for (tagKIVMESH* slot : StageMeshSlots) {
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(StageState.flareImage, nullptr);
    EXPECT_EQ(HudImages[0], nullptr);
    EXPECT_EQ(ModelTestState.mesh, nullptr);
    EXPECT_EQ(SceneWorkTexture, nullptr);
    System_EnterTitle();
}

} // namespace
