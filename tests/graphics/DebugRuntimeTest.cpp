// The developer's choice of the graphics layer's diagnostics in the log.
#include "GraphicsSupport.h"

#include "Graphics/OrbDebugRuntime.h"
#include "Graphics/OrbGraphics.h"
#include "port/os.h"

namespace lvtest {
namespace {

// The message box hook is a plain function without a context argument, so its answer and the
// question it saw pass through these two variables.
int s_answer = IDNO;
std::string s_question;

int Answer(const char* text, const char* caption, UINT type)
{
    s_question = std::string(caption) + ": " + text + (type == MB_YESNO ? " (yes/no)" : "");
    return s_answer;
}

class DebugRuntimeTest : public GraphicsTest {
protected:
    // The hook, the message callback and the debug output are global settings, so they are taken
    // back before the base class cleans up.
    void TearDown() override
    {
        OS_SetMessageBoxHook(nullptr);
        D3D9_SetMessageCallback(nullptr);
        D3D9_SetDebugOutput(FALSE);
        GraphicsTest::TearDown();
    }

    // A Reset the layer refuses, with its message, while the back buffer is held.
    void RefusedReset()
    {
        // Direct3D 9 refuses a Reset while a default-pool resource such as the back buffer is
        // held. The reference is given back afterwards, so it doesn't block the device's later
        // release.
        IDirect3DDevice9* device = OXDX_GetDevice();
        IDirect3DSurface9* held = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &held), D3D_OK);
        EXPECT_EQ(device->Reset(OXDX_GetPresentParameters()), D3DERR_INVALIDCALL);
        held->Release();
    }
};

TEST_F(DebugRuntimeTest, YesSendsTheLayersMessagesToTheLogAsText)
{
    OS_SetMessageBoxHook(Answer);
    s_answer = IDYES;
    // The question is asked before the device is opened, so the choice already holds when the
    // layer's messages begin.
    EXPECT_TRUE(OXDX_HookDebugRuntime());
    EXPECT_EQ(s_question, "Orb: デバッグランタイムを使用しますか？ (yes/no)");
    ASSERT_TRUE(OpenDevice());
    RefusedReset();
    EXPECT_NE(Log().find("Reset refused: 1 default-pool resources are still held by their owners"), std::string::npos)
        << Log();
}

TEST_F(DebugRuntimeTest, NoLeavesTheLogAlone)
{
    OS_SetMessageBoxHook(Answer);
    s_answer = IDNO;
    // Answering no also counts as success; only the log tells the two answers apart.
    EXPECT_TRUE(OXDX_HookDebugRuntime());
    ASSERT_TRUE(OpenDevice());
    // The same refusal is provoked as in the yes case, so the missing log line comes from the
    // answer and not from a lack of messages.
    RefusedReset();
    EXPECT_EQ(Log().find("Reset refused"), std::string::npos);
}

} // namespace
} // namespace lvtest
