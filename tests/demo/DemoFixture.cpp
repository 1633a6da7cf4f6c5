#include "DemoFixture.h"

#include "Debug/OrbLogger.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Math.h"
#include "Main/Demo/Main_DemoScript.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "System.h"

#include <cstring>

namespace demotest {

void DemoTest::SetUp()
{
    UserFolderTest::SetUp();
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    KIV_InitSinTable();
    std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
    for (EnemyRecord& e : EnemyPool) {
        e = EnemyRecord{};
    }
    StageState = StageStateRecord{};
    EnemySetController = {};
    GameConfig = ConfigRecord{};
    const u8 buttons[CONFIG_ACTION_COUNT] = {4, 5, 4, 5, 6, 7, 8, 0};
    std::memcpy(GameConfig.buttons, buttons, sizeof(buttons));
    GameModeFlags = 0;
    CountedEnemies = 0;
    FrameStep = 16;
    ViewMode = 0;
    GameCamera_Reset();
    ScriptArgs = ScriptArgRecord{};
    std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
    Demo_Reset();
}

void DemoTest::SetScript(s32 slot, const std::string& source)
{
    ScriptText& text = DemoScriptSlots[slot];
    ASSERT_LT(source.size(), sizeof(text.bytes));
    Script_SetText(&text, source.data(), static_cast<s32>(source.size()));
}

void DemoTest::Press(u32 action, bool down)
{
    KIV_ButtonState[GameConfig.buttons[action]] = down ? KIV_BUTTON_PRESSED : 0;
}

void DemoTest::Frames(s32 frames)
{
    for (s32 n = 0; n < frames; ++n) {
        Demo_Update();
        // The frame ends as the enemies' update ends it.
        ScriptRun_EndFrame();
    }
}

} // namespace demotest
