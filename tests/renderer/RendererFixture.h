// The engine's renderer on the test device: draw-list entries that draw
// coloured screen rectangles, and the effect file of the data folder.
#pragma once

#include "Graphics/Renderer/OrbRenderer.h"
#include "GraphicsSupport.h"

#include <string>
#include <vector>

namespace lvtest {

// A rectangle in back-buffer pixels, drawn by an entry with its index.
struct Rect {
    float x, y, width, height;
    D3DCOLOR colour;
};

class RendererTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the renderer (needs the device).
    Orb::Renderer* Make();
    // An entry of the list drawing `rect`.
    bool AddRect(u32 list, s32 priority, u32 flags, const Rect& rect);
    // The resource manager and the file manager with the effect's read
    // callback, and the effect file (the glow's "static_model.cfx" unless
    // named) loaded from the data folder's shaders.
    void LoadGlowEffect(const char* file = "static_model.cfx");
    // One frame as an owner runs it: update, draw, compose.
    void Frame();
    Pixel At(const std::vector<Pixel>& pixels, UINT x, UINT y) const;

    static std::vector<Rect> sRects;
    static void DrawRect(Orb::DrawList::Argument index);

    Orb::Renderer* mRenderer = nullptr;
    bool mResources = false;
};

} // namespace lvtest
