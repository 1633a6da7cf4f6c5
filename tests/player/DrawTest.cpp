/*
 * Runs the fighter's draw functions on an opened device and reads the device state back to learn
 * what they did. No pixels are compared: a light or render state is set to a known value first,
 * and the value found afterwards shows whether the drawing code was reached. PlayerState and
 * FrameCounter are globals, so the fixture clears the one before each test and resets the other
 * after it.
 */
#include "GraphicsSupport.h"

#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Mesh.h"
#include "Player/Player.h"
#include "System.h"

#include <cstring>

namespace lvtest {
namespace {

// Drawing turns light 0 off first, so its state tells whether the fighter
// was drawn at all.
class PlayerDrawTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(OpenDevice());
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
    }
    void TearDown() override
    {
        FrameCounter = 0;
        GraphicsTest::TearDown();
    }
};

TEST_F(PlayerDrawTest, InvincibleFighterBlinksOnOddFrames)
{
    struct {
        u32 flags;
        u32 frame;
        bool drawn;
    } const cases[] = {
        {0, 2, true},
        {PLAYER_FLAG_INVINCIBLE, 2, false},
        {PLAYER_FLAG_INVINCIBLE, 3, true},
        {PLAYER_FLAG_NODISP, 3, false},
    };
    IDirect3DDevice9* device = OXDX_GetDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " frame " << c.frame);
        // Switched on again for each case, since a fighter drawn in the case before has left it
        // off.
        device->LightEnable(0, TRUE);
        PlayerState.flags = c.flags;
        FrameCounter = c.frame;
        Player_Draw();
        BOOL on = FALSE;
        device->GetLightEnable(0, &on);
        EXPECT_EQ(on == FALSE, c.drawn);
    }
}

// The winder marker fades out below alpha 10; drawn, it leaves culling
// and the depth test as the game expects them.
TEST_F(PlayerDrawTest, BitMarkerDrawsOnlyWhileVisible)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    BitState& bit = PlayerState.bit[0];
    // The cleared state has a scale of 0, which would flatten the marker's matrix.
    KIV_Vec3Set(&bit.mesh.scale, 1.0f, 1.0f, 1.0f);
    KIV_UpdateMeshMtx(&bit.mesh);

    // Drawing would switch the depth test on, so finding it still off means the marker was
    // skipped.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    bit.markerFade = 0.035f; // alpha 8
    Player_DrawBitMarker(&bit);
    DWORD value = 0;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));

    bit.markerFade = 1.0f;
    // Starts from the opposite culling, so that D3DCULL_CCW can only come from the draw call.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Player_DrawBitMarker(&bit);
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
}

} // namespace
} // namespace lvtest
