// The stage on the KIV layer: stage meshes (all the fixture quad unless a
// test leaves them out), the 3D effect pool for the decorations, cleared
// game, player and cut-scene records and reset game cameras.
#pragma once

#include "KivFixture.h"
#include "Main/Main_Stage.h"
#include "port/d3dxmath.h"

#include <cmath>
#include <string>

namespace lvtest {

class StageTest : public KivLayerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Registers the quad under folder + name, the folder as the loader
    // spells it.
    void AddMesh(const std::string& folder, const std::string& name);
    // Every mesh the seven stages load.
    void AddAllStageMeshes();
    // Stage_Initialize for that stage.
    void StartStage(u8 stage);
    // One game-like frame of the stage: update, then a drawn scene.
    void DrawFrame();
    // Effect records alive with that id.
    static int Live(u16 id);

    std::string mQuad;
    bool mStageStarted = false;
};

inline ::testing::AssertionResult VecNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected,
                                          float tolerance = 1e-4f)
{
    if (std::fabs(actual.x - expected.x) > tolerance || std::fabs(actual.y - expected.y) > tolerance ||
        std::fabs(actual.z - expected.z) > tolerance) {
        return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                             << ") is not (" << expected.x << ", " << expected.y << ", "
                                             << expected.z << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace lvtest
