// Enemy shadows and visibility on the offscreen device, read back.
#include "EnemyFixture.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KivFixture.h"
#include "Main/Enemy/Main_EnemyDraw.h"
#include "Main/Main_Camera.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Stage.h"
#include "SaveData.h"

#include <cstring>

namespace lvtest {
namespace {

using enemytest::TestTypes;
using enemytest::TYPE_SMALL;

// The tests place shadowed enemies side by side, draw them once through Enemy_DrawAll and read the
// red channel back at the projected floor points. The floor height of -5 in SetUp and the one in
// RedAt must agree, or the test looks beside the shadows.
class EnemyDrawTest : public KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        KIV_InitSinTable();
        GameConfig.flags = 0;
        Enemy_ResetPool();
        std::memset(&EnemySetController, 0, sizeof(EnemySetController));
        EnemySetController.typeTable = TestTypes;
        StageState = {};
        StageState.shadowFloor = -5.0f;
        StageState.shadowColor = 0xFFFF0000;
        StageState.shadowRimColor = 0xFFFF0000;
        // Straight down onto the floor.
        ChrCamera = {};
        ChrCamera.finalEye = D3DXVECTOR3(0.0f, 20.0f, 0.0f);
        // The view runs along the y axis, so up has to be another axis; a y vector would be
        // parallel to it and give no usable view matrix.
        ChrCamera.up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        GameCamera_SetCurrent(&ChrCamera, 1);
    }
    void TearDown() override
    {
        Enemy_ResetPool();
        EnemySetController.typeTable = nullptr;
        KivLayerTest::TearDown();
    }

    // The shadow size of 2 is small against the spacing of 6 used by the test, so one shadow
    // cannot colour the point of another.
    EnemyRecord* SpawnWithShadow(f32 x)
    {
        const D3DXVECTOR3 position(x, 0.0f, 0.0f);
        const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
        EnemyRecord* enemy = Enemy_Spawn(TYPE_SMALL, &position, &rotation, nullptr, -1);
        const D3DXVECTOR3 offset(0.0f, 0.0f, 0.0f);
        Enemy_AddShadow(enemy, 0, &offset, 2.0f, 16);
        return enemy;
    }
    // Red at the screen point of world x on the floor.
    int RedAt(const std::vector<Pixel>& pixels, f32 x)
    {
        POINT screen;
        const D3DXVECTOR3 p(x, -5.0f, 0.0f);
        KIV_WorldToViewport(0, &screen, &p);
        // For a pixel 0xFFFF0000 the shift leaves 0xFFFF and the mask 0xFF, a full red of 255.
        return static_cast<int>((At(pixels, static_cast<UINT>(screen.x), static_cast<UINT>(screen.y)) >> 16) & 0xFF);
    }
};

TEST_F(EnemyDrawTest, ShadowsLieOnTheFloorUnlessTheEnemyIsHidden)
{
    EnemyRecord* shown = SpawnWithShadow(-6.0f);
    EnemyRecord* hidden = SpawnWithShadow(0.0f);
    hidden->flags |= ENEMY_NODISP;
    EnemyRecord* child = SpawnWithShadow(6.0f);
    // The child carries no ENEMY_NODISP of its own; ENEMY_DISPPARENT alone must hide its shadow
    // along with the parent.
    child->parent = hidden;
    child->flags |= ENEMY_DISPPARENT;
    ASSERT_NE(nullptr, shown);

    Begin();
    Enemy_DrawAll();
    const std::vector<Pixel> pixels = End();
    EXPECT_GT(RedAt(pixels, -6.0f), 60);
    EXPECT_EQ(0, RedAt(pixels, 0.0f));
    EXPECT_EQ(0, RedAt(pixels, 6.0f));
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), RenderState(D3DRS_CULLMODE));
}

} // namespace
} // namespace lvtest
