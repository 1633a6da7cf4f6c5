#include "TitleFixture.h"

#include "KIV/KIV_Input.h"
#include "Main/Main.h"
#include "OrbSystem.h"
#include "SaveData.h"
#include "System.h"
#include "Title/Title_Step.h"

#include <cstring>

namespace lvtest {

void TitleTest::SetUp()
{
    KivLayerTest::SetUp();
    // Each test is a fresh run of the program: what the title keeps for the
    // whole run (entered before, the demonstration in turn) starts over.
    Title = {};
    SaveData_Load();
    std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
    GameModeFlags = 0;
    ProcessMode = PROCESS_TITLE;
}

void TitleTest::TearDown()
{
    if (mEntered && ProcessMode == PROCESS_TITLE) {
        Title_Release();
    } else if (mEntered && ProcessMode == PROCESS_GAME) {
        Main_Release();
    }
    KivLayerTest::TearDown();
}

void TitleTest::Enter()
{
    GameConfig.flags &= ~CONFIG_FLAG_NEW;
    Title_Initialize();
    mEntered = true;
}

void TitleTest::Frame(std::initializer_list<int> pressed)
{
    std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
    for (int button : pressed) {
        KIV_ButtonState[button] = KIV_BUTTON_PRESSED;
    }
    Title_Update();
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    Title_Render();
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
}

void TitleTest::Frames(int count)
{
    for (int i = 0; i < count; ++i) {
        Frame();
    }
}

void TitleTest::Updates(int count)
{
    std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
    for (int i = 0; i < count; ++i) {
        Title_Update();
    }
}

bool TitleTest::RunTo(s32 step, int limit)
{
    for (int i = 0; i < limit && Title.step != step; ++i) {
        Frame();
    }
    return Title.step == step;
}

void TitleTest::ToMainMenu()
{
    Enter();
    ASSERT_TRUE(RunTo(TITLE_STEP_LOGO));
    Frames(10);
    Frame({kAccept});
    ASSERT_EQ(Title.step, TITLE_STEP_MENU);
    Frames(10);
}

} // namespace lvtest
