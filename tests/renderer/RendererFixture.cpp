/*
 * Prepares the device and an open scene for each renderer test and turns queued rectangles into
 * pixels. The renderer exists only once a test has called Make, and AddRect and Frame need it.
 * AddRect stores a rectangle in the shared sRects and queues its index; Frame runs the lists,
 * which call DrawRect back with that index. TearDown deletes the renderer while the device is
 * still there, then ends the scene.
 */
#include "RendererFixture.h"

#include "Graphics/OrbGraphics.h"
#include "IO/FileReadCallback/OrbShaderReadCallback.h"
#include "IO/OrbFileManager.h"
#include "IO/Resource/OrbResouceManager.h"
#include "OrbSystem.h"
#include "Utility/OrbMathFunction.h"
#include "Utility/OrbTask.h"

#include <cstdio>
#include <cstdlib>

namespace lvtest {

std::vector<Rect> RendererTest::sRects;

namespace {

// The members follow the order that D3DFVF_XYZRHW | D3DFVF_DIFFUSE lays down; rhw marks the
// position as already in screen pixels.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

} // namespace

void RendererTest::SetUp()
{
    GraphicsTest::SetUp();
    sRects.clear();
    TASK_Init();
    NUM_InitTables();
    ASSERT_TRUE(OpenDevice());
    OXDX_GetDevice()->BeginScene();
}

void RendererTest::TearDown()
{
    delete mRenderer;
    if (OXDX_GetDevice()) {
        OXDX_GetDevice()->EndScene();
    }
    // Set by LoadGlowEffect, the one place here that starts the two managers.
    if (mResources) {
        Orb::IO::FileManager::Finalize();
        Orb::IO::Resource::ResourceManager::Finalize();
    }
    GraphicsTest::TearDown();
}

Orb::Renderer* RendererTest::Make()
{
    mRenderer = Orb::Renderer::create();
    return mRenderer;
}

void RendererTest::DrawRect(Orb::DrawList::Argument index)
{
    const Rect& r = sRects[index];
    const ScreenVertex quad[4] = {
        {r.x, r.y, 0.0f, 1.0f, r.colour},
        {r.x + r.width, r.y, 0.0f, 1.0f, r.colour},
        {r.x, r.y + r.height, 0.0f, 1.0f, r.colour},
        {r.x + r.width, r.y + r.height, 0.0f, 1.0f, r.colour},
    };
    OXDX_SetRenderState(D3DRS_ZENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    OXDX_SetTexture(0, nullptr);
    OXDX_SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    OXDX_GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
}

bool RendererTest::AddRect(u32 list, s32 priority, u32 flags, const Rect& rect)
{
    sRects.push_back(rect);
    // The index stays good when push_back moves the vector's storage, where a pointer to the
    // rectangle would not.
    return mRenderer->addDrawList(list, priority, 0xFFFFFFFF, flags, DrawRect, sRects.size() - 1);
}

void RendererTest::LoadGlowEffect(const char* file)
{
    using Orb::IO::FileManager;
    mResources = true;
    Orb::IO::Resource::ResourceManager::Initialize();
    FileManager::Initialize();
    FileManager::RegistReadCallback(new Orb::IO::ShaderReadCallback);
    const std::string path = std::string(LUMIVEX_DATA_DIR "/shader/") + file;
    ASSERT_NE(FileManager::Load(Orb::Path(path.c_str()), true), FileManager::INVALID_HANDLE);
}

void RendererTest::Frame()
{
    mRenderer->update();
    mRenderer->draw();
    mRenderer->composeFrame();
}

Pixel RendererTest::At(const std::vector<Pixel>& pixels, UINT x, UINT y) const
{
    return pixels[y * OXDX_GetPresentParameters()->BackBufferWidth + x];
}

} // namespace lvtest
