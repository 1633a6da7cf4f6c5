// The fighter on a plain test stage: camera 0 looks along +z from
// (0, 0, -10) through an orthographic projection 64 x 48 units wide, so a
// world point (x, y) lands on the logical screen at (320 + 10x, 240 - 10y).
// The fire actions are on virtual buttons 4 to 7; tests press them by
// writing the KIV input layer's button states.
#pragma once

#include "KIV/KIV_Input.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Mesh.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"

#include <gtest/gtest.h>

namespace lvtest {

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fighter gets a mesh record of its own (no file behind it), so it
    // has a frame to move along.
    void GiveFighterFrame();
    // Held from now on, or released this frame.
    static void Hold(int button) { KIV_ButtonState[button] = KIV_BUTTON_HELD; }
    static void Press(int button) { KIV_ButtonState[button] = KIV_BUTTON_PRESSED; }
    static void Release(int button) { KIV_ButtonState[button] = KIV_BUTTON_RELEASED; }
    static void Up(int button) { KIV_ButtonState[button] = KIV_BUTTON_UP; }
    static void Frames(int count);
    // A live enemy of pool slot `index` with one sphere on its own frame.
    EnemyRecord* AddEnemy(int index, const D3DXVECTOR3& position, s32 life = 100);
    // A live destructible enemy shot of pool slot `index`.
    ShotRecord* AddEnemyShot(int index, const D3DXVECTOR3& position);
    static int CountShots(s32 type);

    static constexpr int GATLING = 4;
    static constexpr int WINDER = 5;
    static constexpr int LOCKON = 6;
    static constexpr int BIT = 7;

    tagKIVMESH mFighterMesh{};
    D3DXMATRIX mEnemyFrames[ENEMY_POOL_SIZE];
    D3DXMATRIX mShotFrames[ENEMY_SHOT_POOL_SIZE];
    ShotParamRecord mShotParam{};
};

} // namespace lvtest
