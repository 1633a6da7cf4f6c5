// The debug GUI on the test device: a renderer to take the primitive
// batcher's shapes, the debug font replayed through a recording font, the
// engine mouse fed with window messages, and the GUI manager.
#pragma once

#include "GraphicsSupport.h"

#include "Graphics/Renderer/OrbRenderer.h"

#include <string>
#include <vector>

namespace lvtest {

struct TextDraw {
    std::string text;
    int x;
    int y;
    D3DCOLOR colour;
};

struct Shape {
    float x, y, width, height;
    u32 colour;
};

class GuiTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Mouse messages as the window procedure hands them to the mouse
    // (client coordinates).
    void Press(int x, int y);
    void Release(int x, int y);
    void Move(int x, int y);
    void DoubleClick(int x, int y);
    void Wheel(int notches);
    // SDL events through the window's message pump; mouse messages go to
    // the engine mouse.
    void PushMouseButton(bool down, int x, int y, unsigned char clicks = 1);
    void PushMouseMove(int x, int y);
    void PushKey(int scancode, bool down);
    void Pump();

    // One frame of the GUI: the mouse's frame start, the manager's update,
    // the mouse's frame end.
    void Frame();
    // The texts the debug font queued since the last call, as drawn.
    std::vector<TextDraw> Texts();
    // The 2D rectangles queued on the overlay list, in drawing order.
    std::vector<Shape> Shapes() const;
    // The batcher's shapes drawn by the renderer; the back buffer after it.
    std::vector<Pixel> DrawShapes();
    Pixel At(const std::vector<Pixel>& pixels, int x, int y) const;

    Orb::Renderer* mRenderer = nullptr;
};

// A text with exactly these characters; null when none. Not of a temporary
// list, which would go before the answer is read.
const TextDraw* Find(const std::vector<TextDraw>& texts, const std::string& text);
const TextDraw* Find(std::vector<TextDraw>&& texts, const std::string& text) = delete;
bool Has(const std::vector<TextDraw>& texts, const std::string& text);

} // namespace lvtest
