// The developer processes through the process dispatch: the debug menu's
// rows and start, and the model test's dropped files and model input.
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Mesh.h"
#include "KivFixture.h"
#include "Main/DebugMenu.h"
#include "Main/DebugView.h"
#include "Main/Main.h"
#include "Main/ModelTest.h"
#include "SaveData.h"
#include "System.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lvtest {
namespace {

// Indexes into KIV_ButtonState. The directions are fixed, while the others go through
// GameConfig.buttons, which SetUp fills with 4 + n: button 4 is action 0 and button 6 is action 2.
constexpr u32 kUp = 0;
constexpr u32 kDown = 1;
constexpr u32 kLeft = 2;
constexpr u32 kRight = 3;
constexpr u32 kAcceptButton = 4;
constexpr u32 kAction2Button = 6;

class DevToolsTest : public KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        GameConfig.flags = 0;
        for (u32 n = 0; n < CONFIG_ACTION_COUNT; ++n) {
            GameConfig.buttons[n] = static_cast<u8>(4 + n);
        }
        GameModeFlags = 0;
        // Written directly instead of being reached through a process change, so Press calls the
        // debug menu's update from the first test line on.
        ProcessMode = PROCESS_DEBUG_MENU;
        Release();
        const std::vector<std::uint8_t> panels = Bytes(lvtest::ReadFile(std::string(MESH_DATA_DIR) + "/panels.x"));
        // The tests ask for this file both as PANELS.X and as panels.x, so they also rely on the
        // lookup ignoring case.
        AddFile("models/test/PANELS.X", panels);
    }
    void TearDown() override
    {
        // The running process gives up what it holds while the base fixture still stands; only
        // then is that taken down. The mode is a global and goes back to the game for later tests.
        System_ReleaseProcess();
        ProcessMode = PROCESS_GAME;
        KivLayerTest::TearDown();
    }
    static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
    static void Release() { std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState)); }
    // One update of the running process with that button just pressed
    // (System_Update would poll the real keyboard over it).
    static void Press(u32 button)
    {
        // Cleared before and after the update, so that exactly one button is down and the press is
        // not seen a second time by a later update.
        Release();
        KIV_ButtonState[button] = KIV_BUTTON_PRESSED;
        ProcessTable[ProcessMode].update();
        Release();
    }
    static std::string Line(u32 row)
    {
        char text[96];
        ModelTest_FormatLine(row, text, sizeof(text));
        return text;
    }
    // Goes through the menu's own start and does not set ProcessMode by hand, so the model test is
    // entered by the dispatch. The change happens in System_Render, not in an update. A failed
    // ASSERT in here only leaves this helper; the calling test carries on.
    void EnterModelTest()
    {
        DebugMenu_Initialize();
        DebugMenuState.mode = PROCESS_MODEL_TEST;
        DebugMenuState.switches |= DEBUGMENU_START;
        Begin();
        System_Render();
        End();
        ASSERT_EQ(ProcessMode, PROCESS_MODEL_TEST);
    }
};

TEST_F(DevToolsTest, DebugMenuStartsWithSoundAndFrameBufferOnAndAnaglyphFromTheConfiguration)
{
    DebugMenu_Initialize();
    // 22 is 16 + 4 + 2, three switches on by default. With the anaglyph flag in the configuration
    // 128 is added, which gives 150.
    EXPECT_EQ(DebugMenuState.switches, 22u);
    GameConfig.flags = CONFIG_FLAG_ANAGLYPH;
    DebugMenu_Initialize();
    EXPECT_EQ(DebugMenuState.switches, 150u);
}

TEST_F(DevToolsTest, DebugMenuRowsStepWrapAndToggle)
{
    // Each row presses one button once and checks every field, so a press that also changes a
    // neighbouring setting fails. Going left from 0 shows the last value of each range: 3 for the
    // mode, 2 for the fighter and 9 for the stage.
    struct Case {
        u32 row;
        u32 button;
        u32 wantRow;
        u32 wantMode, wantFighter, wantStage, wantSwitches;
    };
    const u32 base = 22;
    const Case cases[] = {
        {0, kUp, 12, 0, 0, 0, base},
        {12, kDown, 0, 0, 0, 0, base},
        {0, kLeft, 0, 3, 0, 0, base},
        {0, kRight, 0, 1, 0, 0, base},
        {1, kLeft, 1, 0, 2, 0, base},
        {2, kLeft, 2, 0, 0, 9, base},
        {3, kRight, 3, 0, 0, 0, base | DEBUGMENU_REPLAY},
        {7, kLeft, 7, 0, 0, 0, base & ~DEBUGMENU_BGM},
        {10, kRight, 10, 0, 0, 0, base & ~DEBUGMENU_FRAMEBUFFER},
        // Accept starts from rows up to 10; 11 and 12 are labels.
        {10, kAcceptButton, 10, 0, 0, 0, base | DEBUGMENU_START},
        {11, kAcceptButton, 11, 0, 0, 0, base},
        {12, kRight, 12, 0, 0, 0, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " button " << c.button);
        // Undoes the changes of the row before; the menu row is set after it, so that the start
        // value is the table's.
        DebugMenu_Initialize();
        DebugMenuState.row = c.row;
        Press(c.button);
        EXPECT_EQ(DebugMenuState.row, c.wantRow);
        EXPECT_EQ(DebugMenuState.mode, c.wantMode);
        EXPECT_EQ(DebugMenuState.fighter, c.wantFighter);
        EXPECT_EQ(DebugMenuState.stage, c.wantStage);
        EXPECT_EQ(DebugMenuState.switches, c.wantSwitches);
    }
}

TEST_F(DevToolsTest, DebugMenuModeThreeOnlyAppliesTheSettings)
{
    DebugMenu_Initialize();
    DebugMenuState.mode = 3;
    // The assignment replaces all switches, so the frame buffer is off here. That switch is stored
    // inverted, as CONFIG_FLAG_BLUR_OFF, which is why leaving it out sets a flag in the
    // configuration.
    DebugMenuState.switches = DEBUGMENU_START | DEBUGMENU_ANAGLYPH;
    Begin();
    System_Render();
    End();
    EXPECT_EQ(ProcessMode, PROCESS_DEBUG_MENU);
    // The start request has to be used up, or the next render would apply the settings again.
    EXPECT_EQ(DebugMenuState.switches & DEBUGMENU_START, 0u);
    EXPECT_EQ(GameConfig.flags & (CONFIG_FLAG_ANAGLYPH | CONFIG_FLAG_BLUR_OFF),
              CONFIG_FLAG_ANAGLYPH | CONFIG_FLAG_BLUR_OFF);

    // The opposite case: anaglyph left out and frame buffer on must clear both flags, which shows
    // that old settings are overwritten and not merely added to.
    DebugMenuState.switches = DEBUGMENU_START | DEBUGMENU_FRAMEBUFFER;
    Begin();
    System_Render();
    End();
    EXPECT_EQ(GameConfig.flags & (CONFIG_FLAG_ANAGLYPH | CONFIG_FLAG_BLUR_OFF), 0u);
}

TEST_F(DevToolsTest, ModelTestRunsThroughTheDispatchAndLeavesForTheTitle)
{
    EnterModelTest();
    EXPECT_NE(GameModeFlags & GAMEMODE_MODEL_TEST, 0u);
    EXPECT_EQ(DebugViewFlags & 0x30u, 0x30u);
    EXPECT_EQ(ViewMode, 1u);
    EXPECT_EQ(Line(MODELTEST_ROW_MATERIAL), " disp: -");
    for (int frame = 0; frame < 3; ++frame) {
        System_Update();
        Begin();
        System_Render();
        End();
    }
    // Only the three rounds above are counted; the render that entered the process is not among
    // them.
    EXPECT_EQ(FrameCounter, 3u);

    ASSERT_TRUE(ModelTest_LoadDroppedFile("models/test/PANELS.X"));
    ASSERT_NE(ModelTestState.mesh, nullptr);
    // A successful load also moves the cursor to the rotation row. The model starts turned by -90
    // degrees and at scale 1, as the two lines show.
    EXPECT_EQ(ModelTestState.row, MODELTEST_ROW_ROTATION);
    EXPECT_EQ(Line(MODELTEST_ROW_ROTATION), "  rot:   0.00, -90.00");
    EXPECT_EQ(Line(MODELTEST_ROW_SCALE), "scale:  1.000");
    System_Update();
    Begin();
    System_Render();
    End();

    // Any other kind of file leaves no model.
    EXPECT_FALSE(ModelTest_LoadDroppedFile("models/test/readme.txt"));
    // The panels were loaded just before, so a file that cannot be shown does not keep the
    // previous model but drops it.
    EXPECT_EQ(ModelTestState.mesh, nullptr);
    EXPECT_EQ(Line(MODELTEST_ROW_MATERIAL), " disp: -");

    // Leaving releases the model with the rest.
    ASSERT_TRUE(ModelTest_LoadDroppedFile("models/test/panels.x"));
    // The end request is only a flag; the next render acts on it, releases the process and moves
    // to the title.
    GameModeFlags |= GAMEMODE_END;
    Begin();
    System_Render();
    End();
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    EXPECT_EQ(ModelTestState.mesh, nullptr);
}

TEST_F(DevToolsTest, ModelInputClampsTheBoneWrapsTheMaterialAndNeedsAModel)
{
    EnterModelTest();
    ModelTestState.row = MODELTEST_ROW_BONE;
    // Without a model the bone must stay at 0 even though the row is selected, as the press is
    // ignored.
    Press(kUp);
    EXPECT_EQ(ModelTestState.bone, 0u) << "no model, no input";

    ASSERT_TRUE(ModelTest_LoadDroppedFile("models/test/PANELS.X"));
    tagKIVMESH* mesh = ModelTestState.mesh;
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->materialCount, 1u);
    ModelTestState.row = MODELTEST_ROW_BONE;
    // The bone stops at both ends: down from 0 stays at 0, and up from MODELTEST_BONE_MAX stays
    // there.
    Press(kDown);
    EXPECT_EQ(ModelTestState.bone, 0u);
    ModelTestState.bone = MODELTEST_BONE_MAX;
    Press(kUp);
    EXPECT_EQ(ModelTestState.bone, MODELTEST_BONE_MAX);
    Press(kDown);
    EXPECT_EQ(ModelTestState.bone, MODELTEST_BONE_MAX - 1);

    ModelTestState.row = MODELTEST_ROW_MATERIAL;
    // The material goes round instead: down from 0 reaches the last one, and up from there returns
    // to 0. This needs more than one material, hence the check after loading.
    Press(kDown);
    EXPECT_EQ(ModelTestState.material, mesh->materialCount - 1);
    Press(kUp);
    EXPECT_EQ(ModelTestState.material, 0u);
    // Remembered so that the toggle is tested from whichever state the model was loaded in.
    const u8 before = mesh->enable[0];
    Press(kAction2Button);
    EXPECT_EQ(mesh->enable[0], before ? 0 : 1);
    EXPECT_EQ(Line(MODELTEST_ROW_MATERIAL), std::string(" disp: 0/2 , ") + (mesh->enable[0] ? "ON" : "OFF"));

    ModelTestState.row = MODELTEST_ROW_SCALE;
    Press(kUp);
    // One press adds 0.005 to the scale of 1.
    EXPECT_FLOAT_EQ(mesh->scale.x, 1.005f);
    // The squared length of the matrix's first row equals the squared scale whatever the rotation,
    // so the model's initial turn does not disturb the check. It also proves that the world matrix
    // was rebuilt in the same update.
    EXPECT_FLOAT_EQ(mesh->world._11 * mesh->world._11 + mesh->world._12 * mesh->world._12 +
                        mesh->world._13 * mesh->world._13,
                    1.005f * 1.005f);
}

} // namespace
} // namespace lvtest
