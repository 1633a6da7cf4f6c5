// Each stage at a busy moment: a wave of its enemies and its boss on the
// field, enemy bullets of its kinds in the air, the fighter's shots, and
// explosions going off. The pictures go to the build's "screenshots"
// folder with a contact sheet of them and of the stages' first moments,
// for people to look at; the test holds that the effects do not wash the
// picture out and that no black blots appear.
#include "Application.h"
#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Vector.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyDamage.h"
#include "Main/Enemy/Main_EnemyExplosion.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "System.h"
#include "ContactSheet.h"
#include "GraphicsSupport.h"
#include "ProgramSupport.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using BusyStageTest = lvtest::UserFolderTest;

bool Live(const EnemyRecord& enemy)
{
    return enemy.type != 0 && !(enemy.flags & (ENEMY_DEAD | ENEMY_FREEING));
}

// The stage's projectile shot rows, one for each bullet mesh they use, so
// the picture shows every kind of bullet the stage fires.
std::vector<const ShotParamRecord*> BulletKinds(s32 stage)
{
    std::vector<const ShotParamRecord*> rows;
    const ShotParamRecord* table = ShotParamTables[stage];
    for (s32 i = 0; table && i < SHOT_TYPE_COUNT; ++i) {
        const ShotParamRecord& row = table[i];
        if (row.kind == 1 && row.mesh >= 0 && ShotMeshTable[row.mesh] &&
            std::none_of(rows.begin(), rows.end(), [&](const ShotParamRecord* r) { return r->mesh == row.mesh; })) {
            rows.push_back(&row);
        }
    }
    return rows;
}

// Brings stage `stage` to a busy moment.
void ReachBusyMoment(Orb::Application& application, s32 stage)
{
    System_ReleaseProcess();
    Main_Initialize(0, static_cast<u32>(stage), 0, -1);
    ProcessMode = PROCESS_GAME;
    for (int i = 0; i < 150; ++i) {
        application.UpdateAll();
    }
    // The stage's opening title has gone by a boss fight. It would show
    // wrongly besides: a 2D animation moves to its next frame only when it
    // is drawn, so over updates alone the title's letters swell on and on.
    Effect2D_Initialize();
    Enemy_ReleaseAll();
    Enemy_ResetPool();
    Enemy_LoadStageModels(stage);
    EnemySetController.typeTable = EnemyTypeTables[stage];
    const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
    // The boss up the picture, a wave of the stage's other kinds round it.
    std::vector<EnemyRecord*> wave;
    for (s32 type = 1; type < ENEMY_TYPE_COUNT; ++type) {
        const EnemyTypeRecord& row = EnemyTypeTables[stage][type];
        if (row.name[0] != '\0' && (row.flags & ENEMYTYPE_BOSS)) {
            const D3DXVECTOR3 at = lvtest::FieldPoint(320.0f, 150.0f);
            Enemy_Spawn(type, &at, &rotation, nullptr, -1);
            break;
        }
    }
    for (s32 type = 1, n = 0; type < ENEMY_TYPE_COUNT && n < 8; ++type) {
        const EnemyTypeRecord& row = EnemyTypeTables[stage][type];
        if (row.name[0] == '\0' || (row.flags & ENEMYTYPE_BOSS)) {
            continue;
        }
        const D3DXVECTOR3 at = lvtest::FieldPoint(100.0f + 62.0f * static_cast<f32>(n), n % 2 ? 250.0f : 320.0f);
        if (EnemyRecord* enemy = Enemy_Spawn(type, &at, &rotation, nullptr, -1)) {
            wave.push_back(enemy);
        }
        ++n;
    }
    const std::vector<const ShotParamRecord*> bullets = BulletKinds(stage);
    for (int frame = 0; frame < 40; ++frame) {
        // A fan of bullets of the stage's kinds from the wave every few frames.
        if (frame % 6 == 0) {
            for (size_t i = 0; i < wave.size(); ++i) {
                if (!Live(*wave[i])) {
                    continue;
                }
                if (!bullets.empty()) {
                    ShotRequest request{};
                    request.position = wave[i]->position;
                    request.rotation = D3DXVECTOR3(0.0f, static_cast<f32>(frame) * 0.3f + static_cast<f32>(i), 0.0f);
                    EnemyShot_Spawn(1, wave[i], bullets[(i + static_cast<size_t>(frame / 6)) % bullets.size()], &request);
                }
            }
        }
        if (frame % 4 == 0) {
            PlayerShotParams p{};
            p.flags = PSHOT_MAIN_GUN;
            p.meshSlot = 1;
            p.position = lvtest::FieldPoint(300.0f + static_cast<f32>(frame % 3) * 20.0f, 420.0f);
            p.angles = PlayerState.rotation;
            p.speed = 0.4f;
            PlayerShot_Create(1, &p);
        }
        // Kills going off across the wave: small, medium and a large one.
        if (frame == 10 || frame == 22 || frame == 30) {
            const size_t i = static_cast<size_t>(frame) % wave.size();
            if (!wave.empty() && Live(*wave[i])) {
                Enemy_Explosion(wave[i], frame == 30 ? 2 : (frame == 22 ? 1 : 0), 0);
                Enemy_SpawnKillFlash(wave[i]);
            }
        }
        application.UpdateAll();
        // Drawn from the large kill on, as in play: effects that read the
        // copy of the screen see the frames before theirs.
        if (frame >= 30) {
            application.RenderAll();
        }
    }
}

// Share of the picture's pixels that are washed out (near white) and, in
// its top third, of black blots (near black where the stage is lit; the
// cut-scene bars, rows nearly all black, are left out).
struct Exposure {
    double white = 0;
    double black = 0;
};

bool Black(lvtest::Pixel p)
{
    return ((p >> 16) & 0xFF) < 8 && ((p >> 8) & 0xFF) < 8 && (p & 0xFF) < 8;
}

Exposure Measure()
{
    UINT width = 0;
    UINT height = 0;
    const std::vector<lvtest::Pixel> pixels = lvtest::ReadRenderTarget(&width, &height);
    Exposure e;
    for (lvtest::Pixel p : pixels) {
        e.white += ((p >> 16) & 0xFF) > 245 && ((p >> 8) & 0xFF) > 245 && (p & 0xFF) > 245;
    }
    size_t top = 0;
    for (UINT y = 0; y < height / 3; ++y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        const auto black = std::count_if(row, row + width, Black);
        if (static_cast<UINT>(black) * 10 >= width * 9) {
            continue;
        }
        e.black += static_cast<double>(black);
        top += width;
    }
    e.white /= static_cast<double>(std::max<size_t>(pixels.size(), 1));
    e.black /= static_cast<double>(std::max<size_t>(top, 1));
    return e;
}

TEST_F(BusyStageTest, EachStageAtABusyMomentReadsClearly)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    const std::filesystem::path folder = std::filesystem::path(SAMPLE_DATA_DIR).parent_path() / "screenshots";
    std::vector<std::string> sheet;
    for (s32 stage = 0; stage < 7; ++stage) {
        const std::string name = "stage" + std::to_string(stage) + "_busy";
        const std::vector<std::string> failed = lvtest::WriteScreenshots(
            application, {{name, [stage](Orb::Application& app) { ReachBusyMoment(app, stage); }}}, folder.string());
        EXPECT_TRUE(failed.empty()) << name;
        // The explosions' glows and lenses brighten what lies behind them;
        // fed their own glow again frame after frame they burned into
        // screen-sized white discs even over the dark sea.
        EXPECT_LT(Measure().white, 0.2) << name << ": the explosions' glows wash the picture out";
        // Without the programmed rings and bands, which the game draws from
        // its own recipes, what is held is the look of the models, bullets
        // and effect meshes.
        PrgEffect_Initialize();
        lvtest::RunFrames(application, 1);
        const Exposure exposure = Measure();
        EXPECT_LT(exposure.white, 0.08) << name << ": effects wash the picture out";
        // Stage 4 is a works at night under a black sky, stage 5 the inside
        // of a fortress: dark by design.
        if (stage != 4 && stage != 5) {
            EXPECT_LT(exposure.black, 0.02) << name << ": black blots at the top";
        }
        sheet.push_back((folder / ("stage" + std::to_string(stage) + ".png")).string());
        sheet.push_back((folder / (name + ".png")).string());
    }
    EXPECT_TRUE(lvtest::WriteContactSheet(sheet, (folder / "stages.png").string(), 4, 320));
    lvtest::CloseApplication(application);
}

} // namespace
