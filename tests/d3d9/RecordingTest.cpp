// The recording decorator and the scripted adapter that engine tests use to
// count device calls without OpenGL.
#include "DeviceFixture.h"

#include "port/d3d9record.h"

namespace lvtest {
namespace {

TEST(RecordingDevice, CountsCallsAndAnswersFromTheStateItWasGiven)
{
    D3D9CallLog log;
    // With no device to pass calls to, the recorder answers the getters from what was set. The log
    // is the test's own and has to outlive the device that writes to it.
    IDirect3DDevice9* device = D3D9_CreateRecordingDevice(nullptr, &log);
    EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, TRUE), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
    EXPECT_EQ(device->LightEnable(2, FALSE), D3D_OK);
    EXPECT_EQ(device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(log.Count("SetRenderState"), 3u);
    // The second argument narrows the count to calls whose first argument matches, which leaves
    // out the D3DRS_LIGHTING call.
    EXPECT_EQ(log.Count("SetRenderState", D3DRS_ZENABLE), 2u);
    EXPECT_EQ(log.calls[1].args, (std::vector<std::uint64_t>{D3DRS_ZENABLE, FALSE}));
    EXPECT_NE(log.Text().find("SetSamplerState(1, "), std::string::npos) << log.Text();

    // The 7 is neither TRUE nor FALSE, so the getter must really write the value, and it must be
    // the later of the two that were set.
    DWORD value = 7;
    ASSERT_EQ(device->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    BOOL enabled = TRUE;
    ASSERT_EQ(device->GetLightEnable(2, &enabled), D3D_OK);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(device->GetLightEnable(3, &enabled), D3DERR_INVALIDCALL) << "never set";
    ASSERT_EQ(device->GetSamplerState(1, D3DSAMP_MINFILTER, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    // A made-up non-null pointer, never dereferenced, shows that the failing call clears its
    // output.
    IDirect3DSurface9* surface = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(device->Release(), 0u);
}

using RecordingOverDevice = DeviceTest;

TEST_F(RecordingOverDevice, PassesCallsOnToTheRealDevice)
{
    ASSERT_TRUE(CreateDevice(Parameters()));
    D3D9CallLog log;
    IDirect3DDevice9* recording = D3D9_CreateRecordingDevice(mDevice, &log);
    ASSERT_EQ(recording->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0), D3D_OK);
    DWORD cull = 0;
    ASSERT_EQ(recording->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
    // This test never sets the cull mode. D3DCULL_CCW is the Direct3D default, so the answer comes
    // from the real device behind the recorder.
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(recording->Release(), 0u);
    EXPECT_EQ(log.Count("Clear", 0), 1u);
    // Read goes to the real device after the recorder is gone, so the colour proves that Clear was
    // passed on and that releasing the recorder left the device usable.
    EXPECT_EQ(At(Read(), 5, 5), 0xFF405060u);
}

// The create hook receives only the SDK version, so the script reaches CreateScripted through this
// pointer. It has to be set before the hook can run.
D3D9AdapterScript* s_script = nullptr;

IDirect3D9* CreateScripted(UINT sdkVersion)
{
    EXPECT_EQ(sdkVersion, D3D_SDK_VERSION);
    return D3D9_CreateScriptedDirect3D(*s_script);
}

TEST(ScriptedAdapter, StandsInForDirect3DCreate9)
{
    D3D9CallLog log;
    D3D9AdapterScript script;
    script.desktop = D3DDISPLAYMODE{1366, 768, 75, D3DFMT_X8R8G8B8};
    script.modes = {{1280, 720, 60, D3DFMT_X8R8G8B8}, {1366, 768, 60, D3DFMT_X8R8G8B8}};
    script.maxSamples = 4;
    script.depthFormats = {D3DFMT_D16};
    script.vertexShaderVersion = D3DVS_VERSION(1, 0);
    script.failCreateDevice = 1;
    script.log = &log;
    s_script = &script;
    D3D9_SetDirect3DCreateHook(CreateScripted);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    // The hook is removed before the first ASSERT can leave the test. Otherwise a later
    // Direct3DCreate9 would reach a script that no longer exists.
    D3D9_SetDirect3DCreateHook(nullptr);
    ASSERT_NE(direct3D, nullptr);

    D3DDISPLAYMODE mode{};
    ASSERT_EQ(direct3D->GetAdapterDisplayMode(0, &mode), D3D_OK);
    // Both listed modes run at 60, so 75 can only come from the desktop mode.
    EXPECT_EQ(mode.RefreshRate, 75u);
    ASSERT_EQ(direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 2u);
    ASSERT_EQ(direct3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1366u);
    EXPECT_EQ(direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                          D3DRTYPE_SURFACE, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    // Counts 8 to 5 exceed maxSamples and are refused, and 4 is accepted. That makes the five
    // logged calls checked below.
    for (DWORD samples = 8; samples >= 4; --samples) {
        DWORD quality = 0;
        const HRESULT result = direct3D->CheckDeviceMultiSampleType(
            0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, static_cast<D3DMULTISAMPLE_TYPE>(samples), &quality);
        EXPECT_EQ(result == D3D_OK, samples == 4) << samples;
    }
    EXPECT_EQ(log.Count("CheckDeviceMultiSampleType"), 5u);
    D3DCAPS9 caps{};
    ASSERT_EQ(direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_LT(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));

    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 640;
    parameters.BackBufferHeight = 480;
    IDirect3DDevice9* device = nullptr;
    // failCreateDevice is 1, so this first attempt fails and the next one succeeds. The log counts
    // both.
    EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_REF, nullptr, 0, &parameters, &device), D3D_OK);
    ASSERT_NE(device, nullptr);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(log.Count("CreateDevice"), 2u);
    // D3DFVF_XYZ is 0x02 and D3DFVF_DIFFUSE is 0x40, together 0x42. The created device writes to
    // the same log as the adapter.
    EXPECT_EQ(log.Count("SetFVF", 0x42), 1u);
    device->Release();
    direct3D->Release();
}

} // namespace
} // namespace lvtest
