// The demo interpreter and its commands, run frame by frame.
#include "DemoFixture.h"

#include "Main/Demo/Main_DemoScript.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "KIV/KIV_Random.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "SaveData.h"
#include "System.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace demotest {

namespace {

// First argument of every Demo_Start in these tests; the second argument is the script slot that
// SetScript filled just before.
constexpr s32 kScriptOnly = 4;

} // namespace

TEST_F(DemoTest, OrdersFireOnTheDemoFrameAndTheLastDueOneActs)
{
    // Both orders are armed in the same run and fall due together, so they compete for the one
    // branch. The wait of 1000 keeps thread 0 parked, so that only an order can move it to A or B.
    SetScript(0, "order_bra 3, \"A\";\norder_bra 3, \"B\";\nwait 1000;\n"
                 "A:\nstep_set 1;\nwait 1000;\n"
                 "B:\nstep_set 2;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    // An order given as 3 has not acted after three frames; it acts in the fourth. Checking on
    // both sides of that frame catches an order that fires one frame early or late.
    Frames(3);
    EXPECT_EQ(DemoState.step, 0);
    Frames(1);
    EXPECT_EQ(DemoState.step, 2) << "the order armed last acts, in the frame it comes due";
    EXPECT_EQ(DemoState.order[0].flags & ORDER_ARMED, 0u) << "every due order is spent";
}

TEST_F(DemoTest, OrderSubStartsASubThreadBesideThreadZero)
{
    // Unlike order_bra, this leaves thread 0 where it is and runs S in another thread. Its count
    // of 2 shows the same extra frame: three frames are needed before step 5 appears.
    SetScript(0, "order_sub 2, \"S\";\nwait 1000;\nS:\nstep_set 5;\nstop ;\n");
    Demo_Start(kScriptOnly, 0);
    Frames(3);
    EXPECT_EQ(DemoState.step, 5);
    // A null text is how a thread slot shows that it runs nothing, so a stopped sub-thread is seen
    // here and not in a flag.
    EXPECT_EQ(DemoState.thread[1].text, nullptr) << "the sub-thread stopped";
    // Thread 0 began a wait of 1000 and only three frames have passed. Had the order branched this
    // thread as well, it would have run into the stop and not be waiting.
    EXPECT_GT(DemoState.thread[0].wait, 900) << "thread 0 kept waiting";
}

TEST_F(DemoTest, BranchesAndLoopsWithinOneRun)
{
    // Every script ends on a step that tells which way it went: 4 when the branch to Y was taken,
    // 3 when it fell through. The last row shows that beqtrial does not branch and that a word the
    // interpreter does not know is passed over, so step_set 6 is still reached.
    struct Case {
        const char* script;
        u32 cleared;
        u32 modeFlags;
        s32 step;
    } cases[] = {
        {"loop_set 2;\nstep_set 0;\nL:\nstep_set 1;\nloopauto ;\nwait 1000;\n", 0, 0, 1},
        {"beqclear \"Y\";\nstep_set 3;\nwait 1000;\nY:\nstep_set 4;\nwait 1000;\n", 1, 0, 4},
        {"bneclear \"Y\";\nstep_set 3;\nwait 1000;\nY:\nstep_set 4;\nwait 1000;\n", 1, 0, 3},
        {"beqstgsel \"Y\";\nstep_set 3;\nwait 1000;\nY:\nstep_set 4;\nwait 1000;\n", 0, GAMEMODE_SCENE, 4},
        {"bnestgsel \"Y\";\nstep_set 3;\nwait 1000;\nY:\nstep_set 4;\nwait 1000;\n", 0, GAMEMODE_SCENE, 3},
        {"beqtrial 5;\nunknown_word 1, 2;\nstep_set 6;\nwait 1000;\n", 0, 0, 6},
    };
    for (const Case& c : cases) {
        // The fixture's set-up is run again for every row, and the two settings are written after
        // it so that it cannot overwrite them. They must also be in place before Demo_Start, which
        // already evaluates the branches.
        SetUp();
        GameConfig.gamesCleared = c.cleared;
        GameModeFlags = c.modeFlags;
        SetScript(0, c.script);
        // No frame is run afterwards: Demo_Start itself executes the script up to its first wait,
        // so the step can be read at once.
        Demo_Start(kScriptOnly, 0);
        EXPECT_EQ(DemoState.step, c.step) << c.script;
    }
}

TEST_F(DemoTest, LoopBodyRunsCountPlusOneTimes)
{
    // With loop_set 2 the body runs three times. Demo_Start runs the first pass up to its wait,
    // frames 1 and 2 each finish a wait and loop back, and frame 3 finishes the last wait, falls
    // out of loopauto and reaches end, which clears DF_RUN.
    SetScript(0, "loop_set 2;\nsound_x 1;\nwait 1;\nloopauto ;\nend ;\n");
    Demo_Start(kScriptOnly, 0);
    s32 frames = 0;
    while (DemoState.flags & DF_RUN) {
        // Bounds the loop, so that a script that never ends fails the test instead of hanging it.
        ASSERT_LT(frames, 10);
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 3) << "three waits of one frame, then the end";
}

TEST_F(DemoTest, RunawayScriptStopsItsThread)
{
    // This loop has no wait, so nothing in the script ever hands control back. Demo_Start can only
    // return because the interpreter gives up on the thread and clears its text.
    SetScript(0, "L:\nstep_set 1;\nbra \"L\";\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(DemoState.thread[0].text, nullptr);
    // Slot 1 holds a script that simply runs out. Its step_set must still have taken effect, which
    // the step of 2 shows, before the thread is stopped.
    SetScript(1, "step_set 2;\n");
    Demo_Start(kScriptOnly, 1);
    EXPECT_EQ(DemoState.thread[0].text, nullptr) << "a text that ends without a wait stops too";
    EXPECT_EQ(DemoState.step, 2);
}

TEST_F(DemoTest, FrameRateAndBadRates)
{
    // The steps are whole milliseconds with the fraction dropped: 1000 / 60 gives 16 and 1000 / 30
    // gives 33. A rate of 0 cannot be divided by and has to leave a usable step of 16.
    struct Case {
        const char* script;
        u32 step;
    } cases[] = {{"fps_set 60;\nwait 9;\n", 16}, {"fps_set 30;\nwait 9;\n", 33}, {"fps_set 0;\nwait 9;\n", 16}};
    for (const Case& c : cases) {
        // Needed in each round because the row before may have left 33 behind, and the row with
        // rate 0 expects 16.
        FrameStep = 16;
        SetScript(0, c.script);
        Demo_Start(kScriptOnly, 0);
        EXPECT_EQ(FrameStep, c.step) << c.script;
    }
}

TEST_F(DemoTest, PlayerMovesAlongTheScriptedModes)
{
    // The ease is limited to half of the move's frames: 100 asked for over 60 frames becomes 30.
    // In the second script 5 over 7 frames becomes 3, as the half is taken in whole numbers.
    SetScript(0, "plr_move_parabola 10.0, 0.0, 0.0, 60, 100;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(PlayerState.moveMode, PLAYER_MOVE_EASED);
    EXPECT_EQ(PlayerState.moveEase, 30);
    // The ease is the fifth argument yet sits at i[1], so the three floats before it take up no
    // integer places. The clamp is written back there, where later reads of the arguments find the
    // limited value.
    EXPECT_EQ(ScriptArgs.i[1], 30) << "the clamped ease stays in i1";

    SetScript(0, "plr_move_parabola 1.0, 0.0, 0.0, 7, 5;\nplr_rot_add 0.0, 2.0, 0.0, 90;\n"
                 "plr_twist_target 0.5, 90.0;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(PlayerState.moveEase, 3);
    EXPECT_EQ(PlayerState.rotMode, PLAYER_ROT_ADD);
    EXPECT_EQ(PlayerState.rotFrames, 90);
    // Script angles are degrees and the player's record holds radians; 0.01745329 is pi / 180, so
    // 2 degrees are stored as about 0.0349.
    EXPECT_FLOAT_EQ(PlayerState.rotVector.y, 2.0f * 0.01745329f);
    EXPECT_EQ(PlayerState.twistMode, PLAYER_TWIST_TARGET);
    // The target form is given no number of frames and marks that with -1, just as plr_rot_target
    // does with rotFrames.
    EXPECT_EQ(PlayerState.twistFrames, -1);
    EXPECT_FLOAT_EQ(PlayerState.twistValue, 90.0f * 0.01745329f);
}

TEST_F(DemoTest, PathPointsBuildOnePath)
{
    // Has to be set before the start: plr_move_pathcontinue takes the player's current position as
    // point 0, and the script's own points then begin at index 1.
    PlayerState.position = D3DXVECTOR3(1, 1, 1);
    SetScript(0, "plr_move_pathcontinue ;\nplr_move_path 1, 2.0, 0.0, 0.0;\nplr_move_path 2, 3.0, 0.0, 0.0;\n"
                 "plr_move_pathspeed 0.1;\nplr_move_path 99, 9.0, 9.0, 9.0;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(PlayerState.moveMode, PLAYER_MOVE_PATH);
    // For a path, moveFrames holds the index of the last point, not a time. The bad index 99 comes
    // after the good ones, so accepting it would show up here.
    EXPECT_EQ(PlayerState.moveFrames, 2) << "an index outside the path is refused";
    EXPECT_EQ(PlayerState.pathPoint[0], D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(PlayerState.pathPoint[2], D3DXVECTOR3(3, 0, 0));
    EXPECT_FLOAT_EQ(PlayerState.pathSpeed, 0.1f);
}

TEST_F(DemoTest, RotMoveFacesTravelAndRotCommandsEndIt)
{
    // The wait of 1 splits the script in two: Demo_Start stops after plr_rot_move, where the flag
    // can be seen set, and the next frame runs plr_rot_target, which must clear it.
    SetScript(0, "plr_rot_move 1;\nwait 1;\nplr_rot_target 0.1, 0.0, 0.0, 0.0;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_FACEMOVE);
    Frames(1);
    EXPECT_FALSE(PlayerState.flags & PLAYER_FLAG_FACEMOVE);
    EXPECT_EQ(PlayerState.rotFrames, -1);
}

TEST_F(DemoTest, CameraCommandsPickTheirCameras)
{
    // The viewchr_ words reach only ChrCamera, the viewstg_ words only StgCamera, and view_ both.
    // That is why a flag set on one camera is also checked to be absent from the other.
    SetScript(0, "viewchr_posstart 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 30, 99;\n"
                 "viewstg_rotcontinue 45.0, 10, -2000;\n"
                 "view_manual ;\nviewstg_tarplayer_on ;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_TRUE(ChrCamera.flags & GAMECAMERA_EYE_MOVE);
    EXPECT_FALSE(StgCamera.flags & GAMECAMERA_EYE_MOVE);
    EXPECT_EQ(ChrCamera.eyeMove.start, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(ChrCamera.eyeMove.goal, D3DXVECTOR3(4, 5, 6));
    // The same limit as for player moves: 99 is cut to half of the 30 frames. At the other end,
    // the -2000 given to the stage camera stops at -999.
    EXPECT_EQ(ChrCamera.eyeMove.easing, 15);
    EXPECT_TRUE(StgCamera.flags & GAMECAMERA_ROLL_MOVE);
    EXPECT_EQ(StgCamera.rollMove.easing, -999);
    EXPECT_EQ(StgCamera.rollMove.goal.x, 45.0f) << "rolls stay degrees";
    EXPECT_TRUE(ChrCamera.flags & GAMECAMERA_MANUAL);
    EXPECT_TRUE(StgCamera.flags & GAMECAMERA_MANUAL);
    EXPECT_TRUE(StgCamera.flags & GAMECAMERA_FOLLOW_PLAYER);
    EXPECT_FALSE(ChrCamera.flags & GAMECAMERA_FOLLOW_PLAYER);
}

TEST_F(DemoTest, StageCommandsWriteTheStageRecord)
{
    // The commands write different fields of one record, so a single run can hold them all.
    // stage_scrollposset2 sets the speed and its target together, which makes the new speed hold
    // at once instead of being approached.
    SetScript(0, "stage_scrollposset2 0.0, 0.0, -1.0;\nstage_scrollrotset 0.0, 90.0, 0.0;\n"
                 "stage_clearcolor 256, 2, 3;\nstage_shadowcolor 1, 2, 3, 4, 5, 6, 7, 8;\n"
                 "stage_fg_on ;\nstage_ed_on ;\nstage_ed_off ;\nstage_setframe 500;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(StageState.scrollSpeed, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(StageState.scrollSpeedTarget, D3DXVECTOR3(0, 0, -1));
    EXPECT_FLOAT_EQ(StageState.scrollRotSpeedTarget.y, 90.0f * 0.01745329f);
    // 256 is 0x100, whose low byte is 0, so red becomes 00 and does not spill into the alpha byte,
    // which the command fills with FF.
    EXPECT_EQ(StageState.clearColor, 0xFF000203u) << "colour bytes are the low 8 bits";
    // The fourth number of each group is the alpha and goes into the top byte: 1, 2, 3, 4 become
    // 04 01 02 03, and 5 to 8 make the rim colour the same way.
    EXPECT_EQ(StageState.shadowColor, 0x04010203u);
    EXPECT_EQ(StageState.shadowRimColor, 0x08050607u);
    // The whole value is compared, so stage_ed_off must take away what stage_ed_on added and leave
    // the bit set by stage_fg_on alone.
    EXPECT_EQ(StageState.drawFlags, 0x2u);
    EXPECT_EQ(StageFrame, 500u);
}

TEST_F(DemoTest, StageModelLightAndBonusCommands)
{
    // Static, because StageState.bgModel still points at it when the test body returns.
    static tagKIVMESH model{};
    model.materialCount = 7;
    StageModels[2] = &model;
    StageState.scrollSize = D3DXVECTOR3(240.0f, 0.0f, 240.0f);
    // The commands that must be refused, model 5 and scroll copy 2, come after the valid ones, so
    // the values checked below also prove that a refusal leaves the earlier setting in place.
    SetScript(0, "stage_scrollmeshset 1, 2;\nstage_bgmeshset 2;\nstage_posset 360.0, 0.0, -300.0;\n"
                 "stage_rotset 0.0, 1.5, 0.0;\nstage_playerlight 0.1, 0.2, 0.3;\nstage_enemylight 0.4, 0.5, 0.6;\n"
                 "stage_light 9;\nstage_playerlight 0.1, 0.2, 0.3;\n"
                 "stage_bgmeshset 5;\nstage_scrollmeshset 2, 2;\nbonustime_start 7;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(StageState.scrollCopy[1].materialCount, 7u);
    EXPECT_EQ(StageState.bgModel, &model) << "a model that is not loaded changes nothing";
    // Wrapped into the tile, copy 1 a tile further.
    const D3DXVECTOR3 wrapped(120.0f, 0.0f, -60.0f);
    // With tiles of 240, x 360 loses one tile and becomes 120, while z -300 gains one and becomes
    // -60. Copy 1 adds another 240 on both axes, giving 360 and 180. These are whole numbers, so
    // comparing the floats exactly is sound.
    EXPECT_TRUE(StageState.scrollPos == wrapped);
    EXPECT_TRUE(StageState.scrollCopy[0].pos == wrapped);
    EXPECT_TRUE(StageState.scrollCopy[1].pos == D3DXVECTOR3(360.0f, 0.0f, 180.0f));
    // Unlike stage_scrollrotset, stage_rotset does not convert from degrees.
    EXPECT_FLOAT_EQ(StageState.scrollCopy[1].angle.y, 1.5f) << "radians as written";
    EXPECT_FLOAT_EQ(PlayerAmbientColour.b, 0.3f);
    // stage_enemylight had set red to 0.4, so 0.3 can only come from the later stage_light, which
    // resets the colours even though preset 9 does not exist and is logged as missing.
    EXPECT_FLOAT_EQ(EnemyAmbientColour.r, 0.3f) << "stage_light sets the ambient colours again";
    EXPECT_TRUE(GameModeFlags & GAMEMODE_BONUS_TIME);
    const std::string log = lvtest::ReadFile(UserFolder() + "/LumiVex.log");
    EXPECT_NE(log.find("stage_bgmeshset: no stage model 5 (script slot 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("stage_scrollmeshset: no scroll copy 2 (script slot 0)"), std::string::npos);
    EXPECT_NE(log.find("Stage_SetLighting: no preset 9"), std::string::npos);
    // The model table and the mode flags are globals, so what this test put there is taken out
    // again for the tests that follow.
    StageModels[2] = nullptr;
    GameModeFlags = 0;
}

TEST_F(DemoTest, TextCommandsFillTheWindow)
{
    SetScript(0, "text \"hello\";\nname \"A\";\ntext_color 10, 20, 30;\ntext_ofsy -8;\ntext_center_on ;\n"
                 "textopt \"story\";\nwait 1000;\n");
    // textopt looks at this option when it runs, which is already inside Demo_Start.
    GameConfig.optionFlags = CONFIG_OPTION_STORY_OFF;
    Demo_Start(kScriptOnly, 0);
    EXPECT_STREQ(DemoState.message, "hello") << "textopt with the story text off keeps the message";
    EXPECT_STREQ(DemoState.name, "A");
    // 10, 20 and 30 are 0A, 14 and 1E in hex; the command supplies the opaque alpha.
    EXPECT_EQ(DemoState.textColor, 0xFF0A141Eu);
    EXPECT_EQ(DemoState.textOffsetY, -8);
    EXPECT_TRUE(DemoState.flags & DF_TEXTCENTER);
    // No command in the script sets a speed, so this is the value a text gets by itself.
    EXPECT_FLOAT_EQ(DemoState.typeSpeed, 0.16f);
}

TEST_F(DemoTest, CreditsLinesScrollAndFree)
{
    std::string script;
    // All lines are issued without a wait between them, so they are queued in one run. Only the
    // first has 1 as its number, which must arrive in its flags.
    for (s32 n = 0; n < 25; ++n) {
        script += "staffroll \"line\", " + std::to_string(n == 0 ? 1 : 0) + ";\n";
    }
    SetScript(0, script + "wait 2000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(DemoState.staffRoll[0].flags, 1u);
    EXPECT_EQ(DemoState.staffRoll[23].y, 500.0f);
    s32 frames = 0;
    // An empty text marks a free line. The script's wait of 2000 keeps the demo running for longer
    // than the line needs to get there.
    while (DemoState.staffRoll[0].text[0]) {
        ASSERT_LT(frames, 2000);
        Frames(1);
        ++frames;
    }
    // From 500 to -32 is a distance of 532. At about 0.64 a frame, 831 frames cover 531.84, which
    // is just short, and 832 cover 532.48.
    EXPECT_EQ(frames, 832) << "a line lives until it is above -32";
}

TEST_F(DemoTest, CharacterImageCommands)
{
    static tagKIV2DOBJ* const kNone = nullptr;
    // Faces 2 and 4 are entered by hand so that the script may use them. Face 31 gets no entry,
    // which is what makes the charaimage_set for slot 1 fail.
    FaceList[2] = {kNone, &FaceTable[0][2]};
    FaceList[4] = {kNone, &FaceTable[0][4]};
    SetScript(0, "charaimage_set 0, 2;\nwait 10;\ncharaimage_set 0, 4;\ncharaimage_setaim 0, 30, 0, 0, 100, 50, 0;\n"
                 "charaimage_set 1, 31;\ncharaimage_setaim 1, 30, 0, 0, 1, 1, 0;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(DemoState.image[0].face, 2);
    EXPECT_EQ(DemoState.image[0].w, 180);
    Frames(10);
    EXPECT_EQ(DemoState.image[0].face, 4);
    EXPECT_EQ(DemoState.image[0].prevFace, 2);
    // Half of 255: the fade of the old face has already begun in the frame that swaps the faces.
    EXPECT_FLOAT_EQ(DemoState.image[0].prevAlpha, 127.5f) << "the old face fades out behind the new one";
    EXPECT_EQ(DemoState.image[1].flags, 0u) << "a face that is not loaded is refused, and aiming needs a slot in use";

    s32 pos[2];
    // The aim was given in the tenth frame and counted once in that same frame, so 14 more bring
    // easeFrame to 15. That is the middle of the 30-frame move, where the eased position is half
    // of (100, 50).
    Frames(14);
    ASSERT_EQ(DemoState.image[0].easeFrame, 15);
    Demo_CharaImagePos(pos, 0, 0);
    EXPECT_EQ(pos[0], 50);
    EXPECT_EQ(pos[1], 25);
    Frames(15);
    Demo_CharaImagePos(pos, 0, 0);
    EXPECT_EQ(pos[0], 100);
    EXPECT_EQ(DemoState.image[0].moving, 0);
}

TEST_F(DemoTest, WindowTextsAreCutToTheirFields)
{
    const std::string longText(300, 'x');
    Demo_SetName(longText.c_str());
    Demo_SetText(longText.c_str());
    EXPECT_EQ(std::strlen(DemoState.name), 31u);
    EXPECT_EQ(std::strlen(DemoState.message), 127u);
    s32 pos[2];
    // No command has set up slot 1 here, so its size is written directly. The position then takes
    // half of 180 from 512 and the whole 180 from 432.
    DemoState.image[1].w = 180;
    DemoState.image[1].h = 180;
    Demo_CharaImagePos(pos, 1, 1);
    EXPECT_EQ(pos[0], 512 - 90);
    EXPECT_EQ(pos[1], 432 - 180);
}

// The volley's rounds hit and score: a replay re-seeds only the gameplay
// stream, so they must draw from it and leave the general one alone.
TEST_F(DemoTest, LockOnVolleyDrawsFromTheGameplayStream)
{
    // A non-zero type makes the record count as a live enemy, which the volley needs as its
    // target. Index 3 is the number the script passes first.
    EnemyPool[3] = EnemyRecord{};
    EnemyPool[3].type = 1;
    EnemyPool[3].position = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    SetScript(0, "plr_shot_lockon 3, 2, 0.5, 0.6;\nwait 1000;\n");
    // Stream 0 is the general one and stream 1 the gameplay one. Both get known seeds, so that an
    // untouched stream 0 still shows 1234 afterwards.
    KIV_SetRandSeed(0, 1234);
    KIV_SetRandSeed(1, 5678);
    Demo_Start(kScriptOnly, 0);
    Frames(1);
    EXPECT_EQ(KIV_RandSeed[0], 1234u);

    // Seeding stream 1 again replays the draws the volley made. Each of the two rounds takes three
    // other numbers first and then its speed between 0.5 and 0.6, so the three discarded draws are
    // needed to stay in step.
    KIV_SetRandSeed(1, 5678);
    std::vector<f32> speeds;
    for (int k = 0; k < 2; ++k) {
        KIV_RandFloat(1, 0.0f, 1.0f);
        KIV_RandFloat(1, 0.0f, 1.0f);
        KIV_RandFloat(1, 0.0f, 1.0f);
        speeds.push_back(KIV_RandFloat(1, 0.5f, 0.6f));
    }
    std::vector<f32> fired;
    for (const PlayerShotRecord& shot : PlayerShotPool) {
        // Type 0 is a free record. The rest are collected in pool order, which has to match the
        // order of firing for the lists to be equal.
        if (shot.type != 0) {
            fired.push_back(shot.speed);
        }
    }
    EXPECT_EQ(fired, speeds);
    EnemyPool[3] = EnemyRecord{};
}

} // namespace demotest
