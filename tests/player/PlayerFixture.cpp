/*
 * Builds the stage the player tests share: SetUp clears the global pools, input and configuration,
 * sets the camera, then starts the player layer. The helpers write straight into those globals,
 * and Frames runs the player update over them. Meshes, matrices and shot parameters handed to the
 * game by address live in the fixture, so they last until TearDown has released the player.
 */
#include "PlayerFixture.h"

#include "IO/OrbFileManager.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "SaveData.h"

#include <cstring>

namespace lvtest {

void PlayerTest::SetUp()
{
    // Nothing to load: the fighter's files are missing and stay unloaded.
    Orb::IO::FileManager::Initialize();
    KIV_InitSinTable();
    std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
    GameConfig = ConfigRecord{};
    GameConfig.buttons[2] = GATLING;
    GameConfig.buttons[3] = WINDER;
    GameConfig.buttons[4] = LOCKON;
    GameConfig.buttons[5] = BIT;
    GameConfig.initialShields = 2;
    GameModeFlags = 0;
    StageNo = 0;
    ViewMode = 0;
    GameMode = 0;
    std::memset(static_cast<void*>(&DemoState), 0, sizeof(DemoState));
    std::memset(static_cast<void*>(EnemyPool), 0, sizeof(EnemyPool));
    std::memset(static_cast<void*>(EnemyShotPool), 0, sizeof(EnemyShotPool));
    std::memset(static_cast<void*>(PlayerShotPool), 0, sizeof(PlayerShotPool));

    const D3DXVECTOR3 eye(0, 0, -10), target(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&KIV_ViewMtx[0], &eye, &target, &up);
    D3DXMatrixInverse(&KIV_InvViewMtx[0], nullptr, &KIV_ViewMtx[0]);
    // Orthographic, 64 x 48 units, depth 1 to 100.
    KIV_MtxIdentity(&KIV_ProjMtx);
    // A point at x = 5 gives 5 * 2 / 64 = 0.15625 of the half width, 50 pixels right of 320.
    KIV_ProjMtx._11 = 2.0f / 64.0f;
    KIV_ProjMtx._22 = 2.0f / 48.0f;
    // Depth maps to (z - 1) / 99, so 1 becomes 0 and 100 becomes 1.
    KIV_ProjMtx._33 = 1.0f / 99.0f;
    KIV_ProjMtx._43 = -1.0f / 99.0f;

    // Comes last, so the player starts from the configuration and cleared state above.
    Player_Initialize();
}

void PlayerTest::TearDown()
{
    // The test's own mesh record is not the layer's to release.
    if (PlayerState.mesh == &mFighterMesh) {
        PlayerState.mesh = nullptr;
    }
    Player_Release();
    Orb::IO::FileManager::Finalize();
}

void PlayerTest::GiveFighterFrame()
{
    // Unit scale, so the frame carries just the fighter's position and rotation.
    KIV_Vec3Set(&mFighterMesh.scale, 1.0f, 1.0f, 1.0f);
    PlayerState.mesh = &mFighterMesh;
    HitShape_SetSphere(&PlayerState.hitShape, &mFighterMesh.world, nullptr, 0.25f);
    PlayerState.mesh->pos = PlayerState.position;
    PlayerState.mesh->angle = PlayerState.rotation;
    KIV_UpdateMeshMtx(PlayerState.mesh);
}

void PlayerTest::Frames(int count)
{
    // Button states are not advanced here: a Press followed by Frames(3) is not turned into a hold
    // by this loop, so tests set the next state themselves.
    for (int i = 0; i < count; ++i) {
        Player_Update();
    }
}

} // namespace lvtest

namespace lvtest {

EnemyRecord* PlayerTest::AddEnemy(int index, const D3DXVECTOR3& position, s32 life)
{
    // The index is not checked and must be below ENEMY_POOL_SIZE. Fields not set here keep what
    // SetUp zeroed.
    EnemyRecord* enemy = &EnemyPool[index];
    enemy->type = 1;
    enemy->life = life;
    enemy->position = position;
    KIV_MtxIdentity(&mEnemyFrames[index]);
    // Row 3 is the translation. The sphere gets this matrix, not enemy->position, so a test moving
    // the enemy must change both.
    KIV_SetMtxRow(&mEnemyFrames[index], 3, &position);
    HitShape_SetSphere(&enemy->hits[0], &mEnemyFrames[index], nullptr, 1.0f);
    return enemy;
}

ShotRecord* PlayerTest::AddEnemyShot(int index, const D3DXVECTOR3& position)
{
    // One parameter record serves every shot a test adds, so changing it affects them all.
    mShotParam.flags = SHOTF_DESTRUCTIBLE;
    ShotRecord* shot = &EnemyShotPool[index];
    shot->kind = 1;
    shot->param = &mShotParam;
    shot->position = position;
    KIV_MtxIdentity(&mShotFrames[index]);
    KIV_SetMtxRow(&mShotFrames[index], 3, &position);
    HitShape_SetSphere(&shot->hits[0], &mShotFrames[index], nullptr, 0.5f);
    return shot;
}

int PlayerTest::CountShots(s32 type)
{
    int count = 0;
    for (const PlayerShotRecord& shot : PlayerShotPool) {
        count += shot.type == type ? 1 : 0;
    }
    return count;
}

} // namespace lvtest
