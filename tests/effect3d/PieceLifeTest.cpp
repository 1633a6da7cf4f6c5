// The 3D effects that come by the dozen: the pieces an explosion throws at
// one point with random angles, and the motes bullets drop every frame.
// Grown or long-lived, they pile up into screen-sized discs and hundreds of
// live records.
#include "Effect/Effect3D.h"
#include "KivFixture.h"
#include "SaveData.h"

#include <algorithm>
#include <string>

namespace lvtest {
namespace {

class PieceLifeTest : public KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        const std::string quad = ReadFile(std::string(EFFECT_DATA_DIR) + "/quad.x");
        AddFile("DATA/IMAGE/3DEFFECT/SHOTHIT.X", std::vector<std::uint8_t>(quad.begin(), quad.end()));
        GameConfig.flags = 0;
        GameConfig.quality = 2;
        Effect3D_LoadMeshes();
        Effect3D_Initialize();
    }
    void TearDown() override
    {
        Effect3D_Release();
        KivLayerTest::TearDown();
    }
};

TEST_F(PieceLifeTest, ExplosionPiecesAndTrailMotesStaySmallAndEndSoon)
{
    const struct {
        u16 id;
        int maxUpdates;
        const char* what;
    } cases[] = {
        {24, 40, "large explosion: 16 at once"},  {25, 40, "large explosion: 20 at once"},
        {46, 40, "small explosion: 8 at once"},   {48, 40, "medium explosion: 8 at once"},
        {104, 8, "bullet trail: two every frame"},
        {14, 20, "medium explosion: an ember a frame from each fireball"},
        {47, 30, "medium explosion: the fireball, two at once"},
        {41, 40, "boss wreck: a puff a frame"},
        {27, 40, "medium explosion: two puffs of smoke"},
        {44, 30, "a hit: a dozen sparks"},
        {19, 10, "a shot's launch: one flash per shot"},
    };
    const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
    for (const auto& c : cases) {
        Effect3D_Initialize();
        Effect3DRecord* r = Effect3D_SpawnAt(1, c.id, 4, &at);
        ASSERT_NE(r, nullptr) << c.id;
        f32 largest = 0.0f;
        int updates = 0;
        while (r->id == c.id && updates <= c.maxUpdates) {
            largest = std::max({largest, r->scale.x, r->scale.y, r->scale.z});
            Effect3D_UpdateAll();
            ++updates;
        }
        EXPECT_LE(largest, 1.0f) << "id " << c.id << " (" << c.what << ") grows past its mesh";
        EXPECT_LE(updates, c.maxUpdates) << "id " << c.id << " (" << c.what << ") lives too long";
    }
}

} // namespace
} // namespace lvtest
