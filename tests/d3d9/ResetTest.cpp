// Device loss and Reset: the road the game takes, the refusal while owners
// still hold default-pool resources, and honest vertical sync.
#include "DeviceFixture.h"

#include <chrono>
#include <string>

namespace lvtest {
namespace {

// Takes a device through loss, refused and failed Resets and successful ones, and checks what
// survives each step. The fixture creates the device, and Frame runs a whole clear, draw and
// present cycle whose result tells whether the device is usable. Test hooks simulate the loss and
// the failing Reset, after which TestCooperativeLevel and Frame show the state the device is in.
// The other tests hold default-pool resources across Reset and time a run of Presents.
class ResetTest : public DeviceTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use mDevice without
    // checking it.
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
    }

    // Runs even when an ASSERT has left the test body early, with a simulated failure perhaps
    // still pending.
    void TearDown() override
    {
        // Leave no simulated loss behind for the next test in the process.
        D3D9_TestFailNextResets(0);
        DeviceTest::TearDown();
    }

    // Clears to the colour, draws the texture 1:1 at (4, 4) and presents.
    HRESULT Frame(D3DCOLOR clear, IDirect3DTexture9* texture)
    {
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        // A lost device may refuse the scene. Present is still called, as its result is the one
        // the tests look at.
        if (SUCCEEDED(mDevice->BeginScene())) {
            // Set for each frame, because Reset returns render states to their defaults and
            // lighting is on by default.
            mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
            mDevice->SetTexture(0, texture);
            DrawQuad(3.5f, 3.5f, 2.0f, 2.0f, 0xFFFFFFFF);
            mDevice->SetTexture(0, nullptr);
            mDevice->EndScene();
        }
        return mDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(ResetTest, LostThenNotResetThenResetIntoFullScreenAndMultisampling)
{
    // Texels run row by row: red and green above, blue and white below. Frame puts them on pixels
    // (4, 4) to (5, 5), so (5, 5) reads white and (4, 5) blue.
    IDirect3DTexture9* managed = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_EQ(Frame(0xFF101010, managed), D3D_OK);
    // Differs from the default on purpose, so that the check after Reset can tell whether the
    // state went back.
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // The 2 is the number of polls that still answer DEVICELOST; the failed Present before them
    // uses none up. From the third poll on the device answers DEVICENOTRESET until a Reset
    // succeeds.
    D3D9_TestLoseDevice(2);
    EXPECT_EQ(Frame(0xFF101010, managed), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // Window to full screen, with a back buffer of another size.
    D3DPRESENT_PARAMETERS parameters = Parameters();
    parameters.Windowed = FALSE;
    parameters.BackBufferWidth = 320;
    parameters.BackBufferHeight = 240;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(mDevice->Reset(&parameters), D3D_OK);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3D_OK);
    DWORD cull = 0;
    mDevice->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW)) << "Reset brings back the default state";
    RECT client{};
    // Window and back buffer sizes part here: the client area takes the desktop's width while the
    // back buffer stays 320x240.
    GetClientRect(mWindow, &client);
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN)) << "full screen covers the desktop";
    ASSERT_EQ(Frame(0xFF202020, managed), D3D_OK);
    std::vector<Pixel> pixels = Read();
    // Fatal, because the lookups below use a row width of 320 and would run past a smaller image.
    ASSERT_EQ(pixels.size(), 320u * 240u);
    EXPECT_EQ(At(pixels, 4, 4, 320), 0xFFFF0000u) << "a managed texture survives Reset";
    EXPECT_EQ(At(pixels, 5, 5, 320), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 300, 200, 320), 0xFF202020u);

    // Back to a window, now multisampled.
    parameters = Parameters(D3DMULTISAMPLE_4_SAMPLES);
    ASSERT_EQ(mDevice->Reset(&parameters), D3D_OK);
    client = RECT{};
    GetClientRect(mWindow, &client);
    EXPECT_EQ(client.right, static_cast<LONG>(kWidth));
    ASSERT_EQ(Frame(0xFF303030, managed), D3D_OK);
    pixels = Read();
    EXPECT_EQ(At(pixels, 4, 5), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 40, 40), 0xFF303030u);

    // A Reset that fails leaves the device waiting for another one.
    D3D9_TestFailNextResets(1);
    parameters = Parameters();
    EXPECT_EQ(mDevice->Reset(&parameters), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(Frame(0xFF404040, managed), D3DERR_DEVICELOST);
    ASSERT_EQ(mDevice->Reset(&parameters), D3D_OK);
    ASSERT_EQ(Frame(0xFF404040, managed), D3D_OK);
    EXPECT_EQ(At(Read(), 40, 40), 0xFF404040u);
    managed->Release();
}

std::vector<std::string> s_messages;

TEST_F(ResetTest, RefusedWhileAnOwnerHoldsADefaultPoolResource)
{
    // Installed before the resources are made, so the count of one below also means that creating
    // them reported nothing.
    D3D9_SetMessageCallback([](const char* text) { s_messages.push_back(text); });
    D3DPRESENT_PARAMETERS parameters = Parameters();
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(mDevice->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
              D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    // The device made this surface, but the reference handed out here makes the test one of its
    // owners.
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // Managed and system-memory resources do not stand in the way.
    IDirect3DTexture9* managed = MakeTexture(1, 1, {0xFFFFFFFF});
    IDirect3DSurface9* memory = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &memory, nullptr),
              D3D_OK);
    // Still bound to a stage after its owner let go: the binding does not count.
    mDevice->SetTexture(1, target);

    EXPECT_EQ(mDevice->Reset(&parameters), D3DERR_INVALIDCALL);
    D3D9_SetMessageCallback(nullptr);
    // Fatal, since the next line reads the first element.
    ASSERT_EQ(s_messages.size(), 1u);
    // The three are the render target, the depth surface and the back buffer; the managed texture
    // and the system-memory surface are left out.
    EXPECT_NE(s_messages[0].find("3 default-pool resources"), std::string::npos) << s_messages[0];
    // The device was not lost before, yet a refused Reset leaves it unusable until one succeeds.
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // From here only the binding to stage 1 refers to the target. The owners are let go one at a
    // time to show that each remaining one is enough to refuse.
    target->Release();
    EXPECT_EQ(mDevice->Reset(&parameters), D3DERR_INVALIDCALL);
    depth->Release();
    EXPECT_EQ(mDevice->Reset(&parameters), D3DERR_INVALIDCALL) << "the back buffer is still held";
    backBuffer->Release();
    ASSERT_EQ(mDevice->Reset(&parameters), D3D_OK);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    mDevice->GetTexture(1, &bound);
    EXPECT_EQ(bound, nullptr) << "Reset unbinds";
    managed->Release();
    memory->Release();
}

TEST_F(ResetTest, VerticalSyncPacesPresentToTheRefreshRate)
{
    D3DPRESENT_PARAMETERS parameters = Parameters();
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    ASSERT_EQ(mDevice->Reset(&parameters), D3D_OK);
    // An untimed first Present, so that the clock starts just after a swap.
    ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kFrames = 6;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The offscreen driver's swap does not wait; the device must, at 60 Hz.
    EXPECT_GE(seconds, (kFrames - 1) / 60.0 * 0.9);
}

} // namespace
} // namespace lvtest
