#include "GraphicsSupport.h"

#include "Graphics/OrbGraphics.h"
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
        device->LightEnable(0, TRUE);
        PlayerState.flags = c.flags;
        FrameCounter = c.frame;
        Player_Draw();
        BOOL on = FALSE;
        device->GetLightEnable(0, &on);
        EXPECT_EQ(on == FALSE, c.drawn);
    }
}

} // namespace
} // namespace lvtest
