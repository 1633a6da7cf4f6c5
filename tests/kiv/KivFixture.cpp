/*
 * Brings a Direct3D device up and down around a KIV test and gives the test helpers to query
 * device state, draw a scene and compare matrices. OpenAt has to succeed first, since it caches
 * the device pointer and back buffer size the helpers work with. Begin and End then bracket the
 * drawing, and End hands back the pixels. KivLayerTest opens the device in its own SetUp, starts
 * the file manager and the KIV layer on it, and takes them down in reverse order.
 */
#include "KivFixture.h"

#include "Core/OrbPath.h"
#include "Graphics/OrbGraphics.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Direct3D.h"
#include "OrbSystem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace lvtest {

void KivTest::SetUp()
{
    GraphicsTest::SetUp();
}

void KivTest::TearDown()
{
    // Still null when the test never opened a device or OpenAt failed.
    if (mDevice) {
        // A bound texture would keep the device alive past the test.
        mDevice->SetTexture(0, nullptr);
    }
    GraphicsTest::TearDown();
}

bool KivTest::OpenAt(u32 displayMode)
{
    Settings().setResolution(displayMode);
    if (!OpenDevice()) {
        return false;
    }
    mDevice = OXDX_GetDevice();
    mWidth = OXDX_GetPresentParameters()->BackBufferWidth;
    mHeight = OXDX_GetPresentParameters()->BackBufferHeight;
    return true;
}

DWORD KivTest::RenderState(D3DRENDERSTATETYPE state) const
{
    // The marker comes back if the query writes nothing, so a failed query does not pass for a
    // plausible state such as 0.
    DWORD value = 0xDEADBEEF;
    mDevice->GetRenderState(state, &value);
    return value;
}

D3DXMATRIX KivTest::Transform(D3DTRANSFORMSTATETYPE state) const
{
    D3DXMATRIX matrix;
    mDevice->GetTransform(state, &matrix);
    return matrix;
}

void KivTest::Begin(D3DCOLOR clear)
{
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
}

std::vector<Pixel> KivTest::End()
{
    EXPECT_EQ(mDevice->EndScene(), D3D_OK);
    return ReadBackBuffer();
}

void KivLayerTest::SetUp()
{
    KivTest::SetUp();
    ASSERT_TRUE(OpenAt(DisplayMode()));
    Orb::IO::FileManager::Initialize();
    ASSERT_TRUE(KIV_InitDirect3D());
    // Reached only when the asserts above passed, so TearDown releases the layer only if it really
    // started.
    mStarted = true;
}

void KivLayerTest::TearDown()
{
    if (mStarted) {
        KIV_ReleaseDirect3D();
    }
    if (Orb::IO::FileManager::GetInstance()) {
        Orb::IO::FileManager::Finalize();
    }
    KivTest::TearDown();
}

void KivLayerTest::AddFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_NE(Orb::IO::FileManager::AddFile(Orb::Path(path), bytes.data(), static_cast<u32>(bytes.size())),
              Orb::IO::FileManager::INVALID_HANDLE);
}

DWORD FloatBits(float value)
{
    DWORD bits;
    // Copies the bit pattern instead of converting the value: 1.0f gives 0x3F800000, not 1.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

::testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(actual.m[r][c] - expected.m[r][c]) > tolerance) {
                ::testing::AssertionResult failure = ::testing::AssertionFailure();
                failure << "element [" << r << "][" << c << "] is " << actual.m[r][c] << ", expected "
                        << expected.m[r][c] << "\nactual:";
                for (int i = 0; i < 16; ++i) {
                    failure << (i % 4 == 0 ? "\n  " : " ") << actual.m[i / 4][i % 4];
                }
                return failure;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace lvtest
