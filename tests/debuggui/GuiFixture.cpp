/*
 * Runs the debug GUI on an offscreen device with simulated input and hands back what it drew.
 * Input takes one of two ways: straight into the mouse's window procedure, or as SDL events that
 * wait in the queue until Pump delivers them as messages. Frame then lets the GUI act on the mouse
 * input. Text is replayed through a recording font, while shapes are read from the renderer's
 * overlay list or drawn to real pixels. The recorded draws are static, shared by every font made
 * here, and emptied before each replay.
 */
#include "GuiFixture.h"

#include "Debug/GUI/OrbGUIManager.h"
#include "Debug/OrbDebugFont.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbPrimitive.h"
#include "IO/OrbMouse.h"
#include "Utility/OrbMathFunction.h"
#include "Utility/OrbTask.h"

#include "port/d3dxfont.h"
#include "port/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace lvtest {

namespace {

using Orb::IO::Mouse;

// A font that records what it is asked to draw.
class RecordingFont final : public ID3DXFont {
public:
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        // Kept in a local because the member no longer exists after the delete.
        const ULONG left = --mRefs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDescA(D3DXFONT_DESCA*) override { return D3DERR_INVALIDCALL; }
    HRESULT PreloadTextA(LPCSTR, INT) override { return D3D_OK; }
    INT DrawTextA(ID3DXSprite*, LPCSTR text, INT, RECT* rect, DWORD, D3DCOLOR colour) override
    {
        // Text and position are copied, as the caller's pointers need not outlive the call. The
        // count is ignored, so the text must be null-terminated.
        sDraws.push_back(TextDraw{text, static_cast<int>(rect->left), static_cast<int>(rect->top), colour});
        return 14;
    }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

    static inline std::vector<TextDraw> sDraws;

private:
    ~RecordingFont() override = default;
    ULONG mRefs = 1;
};

HRESULT CreateRecordingFont(IDirect3DDevice9*, const D3DXFONT_DESCA*, ID3DXFont** font)
{
    *font = new RecordingFont;
    return D3D_OK;
}

// Passes on messages from WM_MOUSEFIRST to WM_MOUSEWHEEL, both included; others, such as keys, are
// skipped.
void ToMouse(const MSG& msg)
{
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSEWHEEL) {
        Mouse::WndProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
}

} // namespace

void GuiTest::SetUp()
{
    GraphicsTest::SetUp();
    TASK_Init();
    NUM_InitTables();
    ASSERT_TRUE(OpenDevice());
    // The scene stays open for the whole test, and TearDown ends it.
    OXDX_GetDevice()->BeginScene();
    mRenderer = Orb::Renderer::create();
    ASSERT_NE(mRenderer, nullptr);
    // Must come before DebugFont::Initialize, which creates the font through this hook.
    D3DX_SetCreateFontHook(CreateRecordingFont);
    Orb::DebugFont::Initialize();
    Orb::DebugFont::SelectBuffer(true);
    Orb::DebugFont::Clear(false);
    RecordingFont::sDraws.clear();
    Mouse::Initialize(mWindow);
    Orb::DebugGUI::Manager::Initialize(mWindow);
}

void GuiTest::TearDown()
{
    Orb::DebugGUI::Manager::Finalize();
    Orb::DebugFont::Finalize();
    D3DX_SetCreateFontHook(nullptr);
    OXPRIM_Clear();
    delete mRenderer;
    // GoogleTest runs TearDown even if an assertion ended SetUp early, so there may be no device.
    if (OXDX_GetDevice()) {
        OXDX_GetDevice()->EndScene();
    }
    GraphicsTest::TearDown();
}

// Takes effect at once, without Pump. The position is packed with x in the low 16 bits and y in
// the high ones: (10, 20) becomes 0x0014000A.
void GuiTest::Press(int x, int y)
{
    Mouse::WndProc(mWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

void GuiTest::Release(int x, int y)
{
    Mouse::WndProc(mWindow, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void GuiTest::Move(int x, int y)
{
    // The button state is read from the mouse itself, so a move between Press and Release is sent
    // as a drag.
    const bool held = (Mouse::mpInstance->mFlags & Mouse::FLAG_HOLD_L) != 0;
    Mouse::WndProc(mWindow, WM_MOUSEMOVE, held ? MK_LBUTTON : 0, MAKELPARAM(x, y));
}

void GuiTest::DoubleClick(int x, int y)
{
    // The message brings no position of its own.
    Move(x, y);
    Mouse::WndProc(mWindow, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
}

void GuiTest::Wheel(int notches)
{
    // The high word holds the signed distance: one notch down is -120, stored as 0xFF88.
    Mouse::WndProc(mWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), 0);
}

// Nothing happens until Pump runs. SDL marks the second press of a double click with clicks = 2.
void GuiTest::PushMouseButton(bool down, int x, int y, unsigned char clicks)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void GuiTest::PushMouseMove(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void GuiTest::PushKey(int scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The scancode alone identifies the key; the key symbol stays zero.
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    SDL_PushEvent(&event);
}

// Empties the queue, giving each message to the mouse first and then to the window's own
// procedure.
void GuiTest::Pump()
{
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ToMouse(msg);
        DispatchMessageA(&msg);
    }
}

void GuiTest::Frame()
{
    Mouse::Update();
    Orb::DebugGUI::Manager::Update(1.0f);
    // Events are cleared after the GUI has seen them, so that a click does not act again in the
    // next frame.
    Mouse::ClearEvent();
}

// Takes the queued text out: both buffers are emptied after the replay, so a second call straight
// away returns nothing.
std::vector<TextDraw> GuiTest::Texts()
{
    RecordingFont::sDraws.clear();
    Orb::DebugFont::Render();
    Orb::DebugFont::Clear(false);
    return RecordingFont::sDraws;
}

// Reads each overlay entry as a rectangle, so the list must hold no other kind of primitive. The
// list is left as it is, and later calls return the same shapes again.
std::vector<Shape> GuiTest::Shapes() const
{
    std::vector<Shape> shapes;
    const Orb::DrawList& list = mRenderer->getDrawList(Orb::Renderer::DRAW_LIST_OVERLAY);
    for (s32 i = 0; i < list.getCount(); ++i) {
        const auto* record = reinterpret_cast<const _OXPRIM_T*>(list.getEntry(i).argument);
        shapes.push_back(Shape{record->rect.x, record->rect.y, record->rect.width, record->rect.height,
                               record->rect.colour});
    }
    return shapes;
}

std::vector<Pixel> GuiTest::DrawShapes()
{
    mRenderer->update();
    mRenderer->draw();
    mRenderer->composeFrame();
    // A bound texture would keep the device alive past the test.
    OXDX_SetTexture(0, nullptr);
    std::vector<Pixel> pixels = ReadBackBuffer();
    // Done after the pixels are read. List entries point to primitive records, so both are reset
    // together.
    mRenderer->resetDrawLists(false);
    OXPRIM_Reset(false);
    return pixels;
}

// Rows follow one another at back buffer width: at 640 wide, (3, 2) is index 1283. The position is
// not checked against the bounds.
Pixel GuiTest::At(const std::vector<Pixel>& pixels, int x, int y) const
{
    return pixels[static_cast<size_t>(y) * OXDX_GetPresentParameters()->BackBufferWidth + static_cast<size_t>(x)];
}

// Returns the first exact match, which for shadowed text is the shadow, or null. The pointer
// refers into the given vector and must not outlive it.
const TextDraw* Find(const std::vector<TextDraw>& texts, const std::string& text)
{
    for (const TextDraw& draw : texts) {
        if (draw.text == text) {
            return &draw;
        }
    }
    return nullptr;
}

bool Has(const std::vector<TextDraw>& texts, const std::string& text)
{
    return Find(texts, text) != nullptr;
}

} // namespace lvtest
