// screenshot_writer: one picture of every title screen in both languages and of
// the HUD's states, written to the build folder's "screenshots" for people
// to look at. Run by the "screenshots" target on the built sample data, with
// a user folder of its own.
#include "Application.h"
#include "Effect/Effect2D.h"
#include "GlobalText.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Pause.h"
#include "OrbSystem.h"
#include "Player/Player.h"
#include "Player/Player_LockOn.h"
#include "SaveData.h"
#include "Screenshots.h"
#include "System.h"
#include "TestSupport.h"
#include "Title/Title_Step.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lvtest::RunFrames;
using lvtest::ScreenStep;

void SetLanguage(u32 english)
{
    Orb::System::mpInstance->mLanguage = english;
    GameConfig.language = english;
}

// A title screen, reached through the steps of `path` as the menus lead
// there; a screen's items slide and fade in within `frames` frames.
ScreenStep TitleScreen(const std::string& name, u32 english, std::vector<s32> path, int frames = 45)
{
    return {name + (english ? "_en" : "_ja"), [english, path, frames](Orb::Application& application) {
                SetLanguage(english);
                for (const s32 step : path) {
                    Title_RequestStep(step);
                    RunFrames(application, frames);
                }
            }};
}

// Runs frames with `hold` applied before each, for states the game would
// otherwise change back.
void Hold(Orb::Application& application, int frames, const std::function<void()>& hold)
{
    for (int i = 0; i < frames; ++i) {
        hold();
        RunFrames(application, 1);
    }
}

std::vector<ScreenStep> Screens()
{
    std::vector<ScreenStep> steps;
    // The screens before the main menu first, while nothing of the menus
    // is on the screen yet.
    for (u32 english = 0; english <= 1; ++english) {
        steps.push_back(TitleScreen("title_splash", english, {TITLE_STEP_SPLASH}));
        steps.push_back(TitleScreen("title_language", english, {TITLE_STEP_LANGUAGE}));
        steps.push_back(TitleScreen("title_logo", english, {TITLE_STEP_LOGO}, 130));
    }
    for (u32 english = 0; english <= 1; ++english) {
        // Each language's menus start from the main menu, as a player
        // comes back to it: the last screen of the pass before has gone.
        steps.push_back(TitleScreen("title_menu", english, {TITLE_STEP_OPTION, TITLE_STEP_MENU}));
        steps.push_back(TitleScreen("title_scene", english, {TITLE_STEP_MENU, TITLE_STEP_SCENE}));
        steps.push_back(TitleScreen("title_ranking", english, {TITLE_STEP_MENU, TITLE_STEP_RANKING}));
        steps.push_back(TitleScreen("title_records", english, {TITLE_STEP_MENU, TITLE_STEP_STATS}));
        steps.push_back(TitleScreen("title_options", english, {TITLE_STEP_MENU, TITLE_STEP_OPTION}));
        steps.push_back(TitleScreen("title_pad", english, {TITLE_STEP_OPTION, TITLE_STEP_PAD}));
        steps.push_back(TitleScreen("title_system", english, {TITLE_STEP_OPTION, TITLE_STEP_SYSTEM}));
        steps.push_back(TitleScreen("title_name", english, {TITLE_STEP_OPTION, TITLE_STEP_NAME}));
        steps.push_back(TitleScreen("title_gameset", english, {TITLE_STEP_OPTION, TITLE_STEP_GAMESET}));
        steps.push_back(TitleScreen("title_noname", english, {TITLE_STEP_OPTION, TITLE_STEP_MENU, TITLE_STEP_NONAME}));
        steps.push_back(TitleScreen("title_playset", english, {TITLE_STEP_MENU, TITLE_STEP_PLAYSET}));
    }
    // The notice stays on the screen until the title moves on by itself.
    steps.push_back(TitleScreen("title_notice", 0, {TITLE_STEP_RATING}));
    steps.push_back(TitleScreen("title_notice", 1, {TITLE_STEP_RATING}));

    // The HUD on stage 0, in English and then in Japanese.
    steps.push_back({"hud_play", [](Orb::Application& app) {
                         SetLanguage(1);
                         System_ReleaseProcess();
                         Main_Initialize(0, 0, 0, -1);
                         ProcessMode = PROCESS_GAME;
                         RunFrames(app, 90);
                     }});
    // The 2D effects over play: the scene title's letters, digits and
    // banner; the boss warning's letters bursting in, then its band.
    steps.push_back({"effect_scene_title", [](Orb::Application& app) {
                         Effect2D_Initialize();
                         Demo_SceneTitle(2);
                         RunFrames(app, 90);
                     }});
    steps.push_back({"effect_warning", [](Orb::Application& app) {
                         Effect2D_Initialize();
                         Demo_Warning();
                         RunFrames(app, 14);
                     }});
    steps.push_back({"effect_warning_band", [](Orb::Application& app) {
                         RunFrames(app, 30);
                     }});
    // A bonus paid, its label and digits thrown in as the score spawns them.
    steps.push_back({"effect_bonus", [](Orb::Application& app) {
                         Effect2D_Initialize();
                         Effect2D_Spawn(28, -64.0f, 64.0f, 0);
                         const char* const digits = "654321";
                         for (int j = 0; j < 6; ++j) {
                             const int d = digits[5 - j] - '0';
                             const f32 x = static_cast<f32>(-24 - 14 * j);
                             Effect2D_SpawnRotated(29, x, 68.0f, 0.0f, static_cast<u8>(d % 5), d > 4 ? 1 : 0, 0);
                         }
                         RunFrames(app, 16);
                     }});
    // The stage result's texts, which no cut-scene of the sample shows:
    // heading, rule, a number of each set of digits, the total's label.
    steps.push_back({"effect_result_texts", [](Orb::Application& app) {
                         Effect2D_Initialize();
                         Effect2D_Spawn(13, 320.0f, 150.0f, 0);
                         Effect2D_Spawn(14, 320.0f, 180.0f, 0);
                         for (u8 d = 0; d < 10; ++d) {
                             const f32 x = 250.0f + 16.0f * d;
                             Effect2D_SpawnRotated(15, x, 210.0f, 0.0f, d % 5, d >= 5 ? 1 : 0, 0);
                             Effect2D_SpawnRotated(18, x, 236.0f, 0.0f, d % 5, d >= 5 ? 1 : 0, 0);
                         }
                         Effect2D_Spawn(17, 320.0f, 270.0f, 0);
                         RunFrames(app, 6);
                     }});
    steps.push_back({"hud_gauges", [](Orb::Application& app) {
                         Enemy_LoadStageModels(0);
                         const D3DXVECTOR3 at(-2.0f, 0.0f, 9.0f), rotation(0.0f, 0.0f, 0.0f);
                         // The gauge names the stage's boss as play shows it.
                         if (EnemyRecord* boss = Enemy_Spawn(13, &at, &rotation, nullptr, -1)) {
                             HUD_SetBossGauge(boss);
                         }
                         if (EnemyRecord* enemy = Enemy_Spawn(1, &at, &rotation, nullptr, -1)) {
                             HUD_ShowEnemyGauge(enemy);
                         }
                         Hold(app, 45, [] { GameModeFlags |= GAMEMODE_BONUS_COUNTDOWN | GAMEMODE_BONUS_TIME; });
                     }});
    steps.push_back({"hud_lockon", [](Orb::Application& app) {
                         Hold(app, 45, [] { PlayerState.lockOn.flags |= LOCKON_FLAG_ACTIVE; });
                     }});
    for (u32 english = 0; english <= 1; ++english) {
        steps.push_back({english ? "hud_message_en" : "hud_message_ja", [english](Orb::Application& app) {
                             SetLanguage(english);
                             Demo_SetName(english ? "Operator" : "\x83\x49\x83\x79\x83\x8C\x81\x5B\x83\x5E\x81\x5B");
                             Demo_SetText(GetGText(5, 0));
                             Hold(app, 60, [] {
                                 DemoState.windowAlpha = 255.0f;
                                 DemoState.typeCount = 64.0f;
                                 DemoState.textColor = 0xFFFFFF;
                             });
                         }});
    }
    steps.push_back({"hud_result", [](Orb::Application& app) {
                         static const char* const kLines[6] = {"STAGE 0 CLEAR", "ENEMIES   120", "BONUS       8",
                                                               "TIME    03:21", "SCORE  123456", "TOTAL  654321"};
                         Hold(app, 60, [] {
                             for (int n = 0; n < 6; ++n) {
                                 char* line = DemoState.resultLine[n];
                                 std::snprintf(line, sizeof(DemoState.resultLine[n]), "%s", kLines[n]);
                             }
                             DemoState.windowAlpha = 255.0f;
                             DemoState.resultTime = 200.0f;
                             DemoState.resultAlpha = 1.0f;
                         });
                     }});
    steps.push_back({"hud_pause", [](Orb::Application& app) {
                         Main_Pause();
                         RunFrames(app, 30);
                     }});
    // Last: the continue screen keeps the game until it is answered, and
    // the game over ends it.
    steps.push_back({"hud_continue", [](Orb::Application& app) {
                         Main_Unpause();
                         Main_StartContinue();
                         RunFrames(app, 80);
                     }});
    // Declining to continue: the game over's letters fall into place.
    steps.push_back({"effect_game_over", [](Orb::Application& app) {
                         Effect2D_Initialize();
                         Demo_Start(0, -1);
                         Main_EndContinue();
                         RunFrames(app, 320);
                     }});

    return steps;
}

} // namespace

int main()
{
    // A user folder of its own, so no one's settings or scores change.
    const std::string home = lvtest::MakeTempFolder();
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    int result = 0;
    {
        Orb::Application application(ProductName);
        if (!application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) {
            std::fprintf(stderr, "screenshot_writer: the program cannot start\n");
            result = 1;
        } else {
            RunFrames(application, 10);
            for (const std::string& name : lvtest::WriteScreenshots(application, Screens(), SCREENSHOT_DIR)) {
                std::fprintf(stderr, "screenshot_writer: %s not saved\n", name.c_str());
                result = 1;
            }
            lvtest::CloseApplication(application);
        }
    }
    lvtest::RemoveTree(home);
    return result;
}
