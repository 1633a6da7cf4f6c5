// The stage background: each stage's mesh set, missing data, the lighting
// presets, the scroll and its wrap, the dimming overlay, the sun's flare
// strength, linking from stage to stage and the release.
#include "ImageFiles.h"
#include "KIV/KIV_Camera.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "SaveData.h"
#include "StageFixture.h"

#include <cstring>

namespace lvtest {
namespace {

// Starts the seven stages one after another in the same process and compares the stage record with
// a table row for each. Two frames are drawn per stage, so the loaded set is also used once after
// it has already been updated and drawn.
TEST_F(StageTest, EachStageLoadsItsBackgroundSetAndDraws)
{
    AddAllStageMeshes();
    struct Case {
        u8 stage;
        // Bit n stands for slot n: 0x47 is binary 1000111, so slots 0, 1, 2 and 6 must be filled
        // and 3, 4 and 5 empty. The sun's slot lies outside this mask and is checked separately.
        u32 slots; // bit per loaded slot
        u32 drawFlags;
        int background; // slot, -1 none
        int scroll;
        f32 speed;
        f32 wrap;
        D3DXVECTOR3 sun;
    };
    const Case cases[] = {
        {0, 0x41, 0x0F, 0, 6, -0.3f, 240.0f, {15, 15, 30}},
        {1, 0x47, 0x0F, 0, 1, -0.3f, 240.0f, {15, 15, 30}},
        {2, 0x43, 0x1F, 0, 1, -0.3f, 240.0f, {30, 20, 60}},
        {3, 0x43, 0x13, 0, 1, -0.3f, 960.0f, {15, 15, 30}},
        {4, 0x01, 0x12, -1, 0, -0.3f, 960.0f, {15, 15, 30}},
        {5, 0x03, 0x12, -1, 0, -0.6f, 960.0f, {0, 0, 50}},
        {6, 0x03, 0x0D, 0, 0, -0.3f, 960.0f, {45, -15, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << int(c.stage));
        StartStage(c.stage);
        for (int slot = 0; slot < 7; ++slot) {
            EXPECT_EQ(StageMeshSlots[slot] != nullptr, ((c.slots >> slot) & 1) != 0) << "slot " << slot;
        }
        ASSERT_NE(StageMeshSlots[STAGE_SUN_SLOT], nullptr);
        EXPECT_EQ(StageState.sunMesh, StageMeshSlots[STAGE_SUN_SLOT]);
        EXPECT_EQ(StageState.drawFlags, c.drawFlags);
        EXPECT_EQ(StageState.bgModel, c.background < 0 ? nullptr : StageMeshSlots[c.background]);
        // The copies are compared by their inner mesh pointer, not by the slot's own address: each
        // copy is a tagKIVMESH with its own position and angle over shared geometry, so the slot
        // must outlive the copies' use of it.
        for (const tagKIVMESH& copy : StageState.scrollCopy) {
            EXPECT_EQ(copy.mesh, StageMeshSlots[c.scroll]->mesh) << "copies share the scroll mesh";
        }
        EXPECT_EQ(StageState.scrollFlags, STAGE_TILE_X);
        EXPECT_FLOAT_EQ(StageState.scrollSpeedTarget.x, c.speed);
        EXPECT_TRUE(VecNear(StageState.scrollSize, D3DXVECTOR3(c.wrap, 0, c.wrap)));
        EXPECT_TRUE(VecNear(StageState.sunPos, c.sun));
        EXPECT_EQ(StageState.shadowColor, 0x80000000u);
        EXPECT_EQ(StageState.shadowFloor, -5.0f);
        EXPECT_EQ(SkyState.mesh != nullptr, c.stage == 6);
        DrawFrame();
        DrawFrame();
        // Releasing here empties the slots before the next row starts. Without it, a slot that the
        // next stage should leave empty could still hold this stage's mesh.
        Stage_Release();
    }
    EXPECT_TRUE(Logged("Stage_Initialize stage 6"));
    EXPECT_FLOAT_EQ(StageState.scrollRotSpeedTarget.x, 0.0f);
}

// No mesh or image is registered beyond the fixture's three effect meshes, so the loads of stage 6
// find nothing. The test then drives drawing and linking with null slots, which must neither crash
// nor stop the frame.
TEST_F(StageTest, MissingMeshesAndImagesLeaveEmptySlotsAndTheStageRunsOn)
{
    StartStage(6);
    for (tagKIVMESH* slot : StageMeshSlots) {
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(StageState.bgModel, nullptr);
    EXPECT_EQ(StageState.flareImage, nullptr);
    EXPECT_EQ(SkyState.mesh, nullptr);
    EXPECT_TRUE(Logged("DATA/IMAGE/STAGE/06\\SPHERE.X not loaded"));
    EXPECT_TRUE(Logged("the sea image is missing"));
    // The flags are forced on because the branches they open are the ones that would reach for the
    // absent scroll meshes and sea image. The next frame clears the clouds flag again to take the
    // other path.
    StageState.drawFlags |= STAGE_SCROLL | STAGE_CLOUDS;
    DrawFrame();
    StageState.drawFlags &= ~STAGE_CLOUDS;
    DrawFrame();
    Stage_LinkLoad(6);
    DrawFrame();
}

// Works on a local record, so no stage has to be started; the results are read back from the
// device, the record and the two ambient colours. Presets 0 and 3 light along the negated sun
// position, (15, 15, 30) giving (-15, -15, -30), while preset 5 expects the position unnegated and
// preset 4 a direction of its own.
TEST_F(StageTest, LightingPresetsSetFogLightAndAmbientColours)
{
    StageStateRecord state{};
    state.sunPos = D3DXVECTOR3(15, 15, 30);
    struct Case {
        s32 n;
        // Quality matters to the scroll's brightness: preset 3 expects 1.0 at quality 1 but 0.3 at
        // quality 2.
        u32 quality;
        f32 fogStart, fogEnd;
        u32 fogColour;
        D3DXVECTOR3 direction;
        f32 green;
        f32 scrollLevel;
    };
    const Case cases[] = {
        {0, 2, 25, 70, 0xB3BED9, {-15, -15, -30}, 1.0f, 0.1f},
        {3, 1, -10, 800, 0xB3BED9, {-15, -15, -30}, 1.0f, 1.0f},
        {3, 2, -10, 800, 0xB3BED9, {-15, -15, -30}, 1.0f, 0.3f},
        {4, 0, 30, 360, 0x000000, {1, 0.5f, 1}, 1.0f, 1.0f},
        {5, 0, 60, 420, 0x60FF90, {15, 15, 30}, 1.0f, 0.3f},
        {6, 2, 25, 70, 0xB3BED9, {5, -15, -15}, 0.7f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << c.n << " quality " << c.quality);
        GameConfig.quality = c.quality;
        // The player light is zeroed before each preset, so the 0.6 expected below has to come
        // from Stage_SetLighting and not from this call.
        Stage_SetPlayerLight(0, 0, 0);
        Stage_SetLighting(&state, c.n);
        // Direct3D 9 takes the fog distances as floats stored bit for bit in a DWORD, hence the
        // comparison of bit patterns rather than of converted integers.
        EXPECT_EQ(RenderState(D3DRS_FOGSTART), FloatBits(c.fogStart));
        EXPECT_EQ(RenderState(D3DRS_FOGEND), FloatBits(c.fogEnd));
        EXPECT_EQ(RenderState(D3DRS_FOGCOLOR) & 0xFFFFFF, c.fogColour);
        EXPECT_EQ(RenderState(D3DRS_FOGTABLEMODE), DWORD(D3DFOG_LINEAR));
        D3DLIGHT9 light{};
        ASSERT_EQ(mDevice->GetLight(1, &light), D3D_OK);
        EXPECT_TRUE(VecNear(D3DXVECTOR3(light.Direction.x, light.Direction.y, light.Direction.z), c.direction));
        EXPECT_FLOAT_EQ(light.Diffuse.g, c.green);
        EXPECT_FLOAT_EQ(state.scrollColor[0], c.scrollLevel);
        EXPECT_FLOAT_EQ(state.scrollColor[3], 0.5f);
        EXPECT_FLOAT_EQ(state.bgColor[1], 1.0f);
        EXPECT_FLOAT_EQ(PlayerAmbientColour.r, 0.6f);
        EXPECT_FLOAT_EQ(EnemyAmbientColour.b, 0.3f);
    }

    // A preset a script made up keeps the device's fog and the colours.
    state.scrollDrawMode = 4;
    // The expected 25 and 0.3 are what preset 6, the last row, left behind. Only the draw mode
    // changes, from the 4 planted above to 0, which shows that an unknown number still resets it.
    Stage_SetLighting(&state, 9);
    EXPECT_EQ(RenderState(D3DRS_FOGSTART), FloatBits(25.0f));
    EXPECT_FLOAT_EQ(state.scrollColor[0], 0.3f);
    EXPECT_EQ(state.scrollDrawMode, 0);
    EXPECT_TRUE(Logged("Stage_SetLighting: no preset 9"));

    Stage_SetEnemyLight(0.2f, 0.4f, 0.6f);
    Stage_ApplyEnemyLight();
    // Each level is scaled by 255 into a byte: 0.2 gives 51 or 0x33, 0.4 gives 102 or 0x66, 0.6
    // gives 153 or 0x99, with the top byte left at 0.
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0x00336699u);
}

TEST_F(StageTest, TheScrollEasesInTwoStepsAFrameAndWrapsOneTileAPlacement)
{
    AddAllStageMeshes();
    StartStage(0);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-1, 0, 0);
    // Each step eases the speed first and then adds it to the position. From rest the speed goes
    // 0, -0.01, -0.0199, and the position -0.01, then -0.01 - 0.0199 = -0.0299. Copy 0 keeps the
    // position of the first step and copy 1 that of the second, one 240 tile further along x.
    Stage_Update();
    // Two 1 % steps toward the target, each moving the scroll.
    EXPECT_NEAR(StageState.scrollSpeed.x, -0.0199f, 1e-6f);
    EXPECT_NEAR(StageState.scrollPos.x, -0.0299f, 1e-6f);
    EXPECT_NEAR(StageState.scrollCopy[0].pos.x, -0.01f, 1e-6f) << "copy 0 one step behind";
    EXPECT_TRUE(VecNear(StageState.scrollCopy[1].pos, D3DXVECTOR3(240.0f - 0.0299f, 0, 240)));

    struct Case {
        f32 from, to;
    };
    // One placement takes off at most one tile, so 500 becomes 260 and not 20. The limit itself is
    // still inside: 240 stays, while -241 gains 240 and becomes -1.
    for (const Case& c : {Case{500, 260}, Case{-500, -260}, Case{240, 240}, Case{-241, -1}}) {
        StageState.scrollPos = D3DXVECTOR3(c.from, 7, c.from);
        Stage_PlaceScrollCopy(&StageState, 0);
        EXPECT_FLOAT_EQ(StageState.scrollPos.x, c.to) << c.from;
        EXPECT_FLOAT_EQ(StageState.scrollPos.z, c.to) << c.from;
        EXPECT_FLOAT_EQ(StageState.scrollPos.y, 7.0f) << "no tile along y";
    }
    StageState.scrollRot = D3DXVECTOR3(0, 0.5f, 0);
    Stage_PlaceScrollCopy(&StageState, 1);
    EXPECT_TRUE(VecNear(StageState.scrollCopy[1].angle, StageState.scrollRot));
    // With Direct3D's row vectors the translation sits in the fourth row, so _42 is the height. It
    // matches the scroll's y of 7, which shows that placing a copy also rebuilds its matrix.
    EXPECT_FLOAT_EQ(StageState.scrollCopy[1].world._42, 7.0f);

    // Without the scroll flag nothing moves; the sky sphere turns on.
    StageState.drawFlags &= ~STAGE_SCROLL;
    const D3DXVECTOR3 at = StageState.scrollPos;
    Stage_Update();
    EXPECT_TRUE(VecNear(StageState.scrollPos, at));
    // The step is a hundredth of a degree in radians, and the angle stands at two of them after
    // the test's two Stage_Update calls.
    EXPECT_NEAR(StageState.bgModel->angle.y, -2 * 0.00017453292f, 1e-9f);
}

TEST_F(StageTest, TheDimmingApproachesItsTargetAndCoversTheBackgroundAboveTwoHundredths)
{
    // An empty record has no draw flags and no models, so in the pixel checks below the overlay is
    // the only thing that can change the picture.
    StageState = {};
    StageState.darknessTarget = 1.0f;
    Stage_Update();
    EXPECT_FLOAT_EQ(StageState.darkness, 0.1f);
    for (int i = 0; i < 100; ++i) {
        Stage_Update();
    }
    const f32 settled = StageState.darkness;
    EXPECT_LE(1.0f - settled, 0.01f);
    EXPECT_GT(1.0f - settled, 0.0f) << "it stops short";
    // One more update must leave exactly the same value: the approach ends within 0.01 of the
    // target instead of creeping on or snapping to it.
    Stage_Update();
    EXPECT_EQ(StageState.darkness, settled);

    // The picture starts white and its red byte is read at the centre. Full darkness gives 0. At
    // exactly 0.02 the overlay must not be drawn at all, since even that faint a black would pull
    // 255 down to about 250.
    for (const auto& [level, expected] : {std::pair{1.0f, 0u}, std::pair{0.02f, 255u}}) {
        StageState.darkness = level;
        Begin(0xFFFFFFFF);
        Stage_DrawBackground();
        const auto pixels = End();
        EXPECT_EQ((At(pixels, mWidth / 2, mHeight / 2) >> 16) & 0xFF, expected) << level;
    }
}

TEST_F(StageTest, TheFlareIsFullAtTheScreenCentreAndGoneAtItsEdge)
{
    AddAllStageMeshes();
    StartStage(0);
    const D3DXVECTOR3 eye(0, 0, 0), up(0, 1, 0);
    struct Case {
        D3DXVECTOR3 target;
        s16 alpha;
    };
    // Looking straight at the sun puts it in the screen's centre. The second target lies about 47
    // degrees away from it, which is far enough for the flare to be gone.
    for (const Case& c : {Case{StageState.sunPos, 255}, Case{D3DXVECTOR3(100, 15, 30), 0}}) {
        KIV_SetView(1, &eye, &c.target, &up, nullptr);
        Orb_SetViewInvMtx(1);
        Stage_Update();
        EXPECT_EQ(StageState.flareAlpha, c.alpha);
    }
    EXPECT_FLOAT_EQ(StageState.sunMesh->world._41, 15.0f);
    EXPECT_FLOAT_EQ(StageState.sunMesh->world._43, 30.0f);
}

TEST_F(StageTest, TheFlareShowsOnlyWithinNinetyDegreesOfTheViewByThePlainHeadingDifference)
{
    AddFile("DATA/IMAGE/STAGE/CMN/FLARE.PNG", imagefiles::MakePng(256, 256, imagefiles::Argbs(256 * 256, 0xFFFFFFFF)));
    StartStage(0);
    ASSERT_NE(StageState.flareImage, nullptr);
    // Position on screen and strength are set by hand and Stage_Update is not called, so a missing
    // flare can only come from the heading test in Stage_DrawFlare.
    StageState.drawFlags = STAGE_FLARE2D;
    StageState.sunScreen[0] = 320;
    StageState.sunScreen[1] = 240;
    StageState.flareAlpha = 255;
    const D3DXVECTOR3 eye(0, 0, 0), up(0, 1, 0);
    StgCamera.finalEye = eye;
    struct Case {
        const char* name;
        D3DXVECTOR3 sun;
        D3DXVECTOR3 target;
        bool drawn;
    };
    // Headings are taken in the x-z plane. The sun at (15, 30) stands at 26.6 degrees and the
    // target (30, -5) at 99.5, a difference of 73. In the last row they are -174.3 and 174.3, so
    // plain subtraction gives 348.6, over the limit of 90.
    const Case cases[] = {
        {"facing the sun", {15, 15, 30}, {15, 15, 30}, true},
        {"73 degrees off", {15, 15, 30}, {30, 15, -5}, true},
        {"98 degrees off", {15, 15, 30}, {-30, 15, 10}, false},
        // 11 degrees apart, but the headings lie either side of 180.
        {"across the back", {-1, 0, -10}, {1, 0, -10}, false},
    };
    for (const Case& c : cases) {
        StageState.sunPos = c.sun;
        KIV_SetView(1, &eye, &c.target, &up, nullptr);
        Orb_SetViewInvMtx(1);
        Begin(0xFF000000);
        Stage_DrawFlare();
        const auto pixels = End();
        EXPECT_EQ(((At(pixels, mWidth / 2, mHeight / 2) >> 16) & 0xFF) != 0, c.drawn) << c.name;
    }
}

TEST_F(StageTest, LinkingKeepsWhatTheEndSceneShowsAndLoadsTheNextStage)
{
    AddAllStageMeshes();
    StartStage(0);
    // The pointers are kept to tell a mesh that moved to another slot from one loaded afresh: only
    // a moved one compares equal after the link.
    tagKIVMESH* cloud = StageMeshSlots[6];
    // Drawing after each link runs the stage with kept and new meshes together, so a pointer left
    // to a released mesh would be used here.
    auto link = [&](u8 stage) {
        StageNo = stage;
        Stage_LinkLoad(stage);
        DrawFrame();
    };

    link(1);
    EXPECT_EQ(StageMeshSlots[1], cloud) << "stage 0's cloud moves to slot 1";
    EXPECT_NE(StageMeshSlots[2], nullptr);
    EXPECT_NE(StageMeshSlots[6], nullptr);
    EXPECT_EQ(StageState.scrollCopy[0].mesh, cloud->mesh);
    tagKIVMESH* sky1 = StageMeshSlots[2];
    tagKIVMESH* sea = StageMeshSlots[6];

    // Stage 1's sky and sea move down from slots 2 and 6 to 0 and 1, and slot 6 is filled anew.
    // The cloud that held slot 1 is released, so the scroll copies that shared its geometry must
    // drop it.
    link(2);
    EXPECT_EQ(StageMeshSlots[0], sky1);
    EXPECT_EQ(StageMeshSlots[1], sea);
    EXPECT_EQ(StageMeshSlots[2], nullptr);
    EXPECT_NE(StageMeshSlots[6], nullptr);
    EXPECT_EQ(StageState.bgModel, sky1);
    EXPECT_EQ(StageState.drawFlags & 0x1F, 0x1Fu);
    EXPECT_EQ(StageState.scrollCopy[0].mesh, nullptr) << "the released cloud is not drawn on";

    link(3);
    EXPECT_EQ(StageState.scrollCopy[1].mesh, StageMeshSlots[1]->mesh);
    EXPECT_EQ(StageState.bgModel, StageMeshSlots[0]);
    EXPECT_EQ(StageState.drawFlags & (STAGE_FLARE2D | STAGE_FLARE3D), 0u);
    EXPECT_EQ(StageState.scrollSize.x, 960.0f);

    link(4);
    EXPECT_EQ(StageState.bgModel, nullptr);
    EXPECT_EQ(StageMeshSlots[1], nullptr);
    EXPECT_EQ(StageMeshSlots[6], nullptr);
    EXPECT_EQ(StageState.scrollCopy[0].mesh, StageMeshSlots[0]->mesh);

    link(5);
    EXPECT_NE(StageMeshSlots[1], nullptr);
    EXPECT_EQ(StageState.scrollCopy[0].mesh, StageMeshSlots[0]->mesh);

    // The flag is set by hand so that its clearing by the next link can be seen.
    StageState.drawFlags |= STAGE_SCROLL;
    link(6);
    EXPECT_EQ(StageState.drawFlags & STAGE_SCROLL, 0u) << "stage 5's copies are not drawn";
    EXPECT_EQ(StageState.drawFlags & 0x0D, 0x0Du);
    EXPECT_EQ(StageState.scrollCopy[0].mesh, nullptr) << "their mesh was released";
    EXPECT_TRUE(VecNear(StageState.sunPos, D3DXVECTOR3(45, -15, 80)));
    EXPECT_NE(SkyState.mesh, nullptr);
    EXPECT_EQ(SkyState.posB.z, -1440.0f);
    EXPECT_TRUE(Logged("Stage_LinkLoad stage 6"));

    // The last scene's sea.
    StageState.drawFlags |= STAGE_CLOUDS;
    // This one frame moves the sun from (45, -15, 80) far out to sea. The phase of 359.5 is -0.5
    // brought back into a turn of 360.
    DrawFrame();
    EXPECT_TRUE(VecNear(StageState.sunPos, D3DXVECTOR3(-500, 0, 1000)));
    EXPECT_FLOAT_EQ(SkyState.posA.z, -0.3f);
    EXPECT_FLOAT_EQ(SkyState.phaseA, 359.5f);
    EXPECT_EQ(Live(119), 2);

    // The fixture still counts the stage as started, so TearDown calls Stage_Release once more,
    // this time with the slots already empty.
    Stage_Release();
    for (tagKIVMESH* slot : StageMeshSlots) {
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(StageState.bgModel, nullptr);
    EXPECT_EQ(StageState.sunMesh, nullptr);
    EXPECT_EQ(SkyState.mesh, nullptr);
}

TEST_F(StageTest, TheSeaSwellsRowByRowWithColoursFromItsHeight)
{
    SkyStateRecord sky{};
    sky.length = 2880.0f;
    SeaStateRecord sea{};
    sea.phase[2] = 0.999f;
    Stage_UpdateSea(&sky, &sea, 20.0f, -0.3f, -0.17f);
    // Row 0 at phase 0 stands on a crest (sin 90), row 1 midway, row 2 in a trough.
    EXPECT_NEAR(sea.pos[0][0].y, -90.0f, 1e-3f);
    EXPECT_EQ(sea.color[0][0], 0xFFFFFFFFu);
    EXPECT_NEAR(sea.pos[2][3].y, -110.0f, 1e-3f);
    EXPECT_EQ(sea.color[2][3], 0xFFBFBF3Fu);
    EXPECT_NEAR(sea.pos[0][0].x, -2600.0f, 1e-3f);
    // Rows lie 162.5 apart from z -650, so row 31 is at 5037.5 - 650 = 4387.5.
    EXPECT_NEAR(sea.pos[31][0].z, 162.5f * 31 - 650, 1e-2f);
    // The phase gains 0.007, and 0.999 + 0.007 = 1.006 keeps only its fraction.
    EXPECT_NEAR(sea.phase[2], 0.006f, 1e-5f) << "wraps at 1";
    EXPECT_FLOAT_EQ(sky.posB.x, 720.0f);
}

} // namespace
} // namespace lvtest
