/*
 * Records text and origin commands into one of two fixed buffers and later replays them through a
 * D3DX font and sprite. Each buffer's origin and cursor are worked out twice: while queueing,
 * under s_lock, so that GetCursor can answer at once, and again in DrawBuffer, which resets them
 * and runs the commands in order. Both passes must follow the same rules, or text would be drawn
 * elsewhere than GetCursor said. Commands survive Render, so Clear has to run before the text of a
 * new frame is queued.
 */
#include "Debug/OrbDebugFont.h"

#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"
#include "Thread/OrbThread.h"

#include "port/d3dxfont.h"
#include "port/dxerr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Orb {

namespace {

// Margin of a reset buffer: without an origin command the first character lands at 16, 16 and new
// lines return to x = 16.
constexpr s32 kResetCursor = 16;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kShadow = 0xFF000000;

// Face "ＭＳ ゴシック" in code page 932, as the font API expects.
constexpr char kFaceName[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
// The glyphs loaded at start-up; the length counts the terminator.
constexpr char kPreload[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
// 62 letters and digits, 32 signs and the terminator make 95.
constexpr INT kPreloadLength = 95;

ID3DXFont* s_pFont = nullptr;
ID3DXSprite* s_pSprite = nullptr;
// Queueing may happen on any thread; the lock exists from the start, so an
// early Print is safe too.
constinit Thread::PersistentLock s_lock;
bool s_bSelectA = true;

// Tells the first byte of a double-byte character in code page 932. Bytes 0xA1 to 0xDF lie between
// the two ranges: they are single-byte half-width katakana and advance the cursor by 7.
bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Clears the pointer along with the release, because Render and the device callbacks test it for
// null.
template <class T>
void ReleaseObject(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

DebugFont::Buffer DebugFont::mBuffers[2];

DebugFont::Buffer& DebugFont::Selected()
{
    return mBuffers[s_bSelectA ? 0 : 1];
}

// Leaves count and the commands alone, since DrawBuffer calls this just before it replays them.
void DebugFont::ResetBuffer(Buffer& buffer)
{
    buffer.originX = 0;
    buffer.originY = 0;
    buffer.cursorX = kResetCursor;
    buffer.cursorY = kResetCursor;
    buffer.lineStart = kResetCursor;
    buffer.savedOriginX = 0;
    buffer.savedOriginY = 0;
    buffer.savedCursorX = kResetCursor;
    buffer.savedCursorY = kResetCursor;
}

void DebugFont::Initialize()
{
    // A second call comes after a device reset: the old objects go first.
    ReleaseObject(s_pFont);
    ReleaseObject(s_pSprite);
    IDirect3DDevice9* device = OXDX_GetDevice();

    D3DXFONT_DESCA desc{};
    // Equal to LINE_HEIGHT, which keeps the rows inside a multi-line text in step with the grid
    // that Advance counts on.
    desc.Height = 14;
    desc.Width = 0;
    desc.Weight = FW_NORMAL;
    desc.MipLevels = D3DX_DEFAULT;
    desc.Italic = FALSE;
    desc.CharSet = DEFAULT_CHARSET;
    desc.OutputPrecision = OUT_DEFAULT_PRECIS;
    desc.Quality = DEFAULT_QUALITY;
    desc.PitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::memcpy(desc.FaceName, kFaceName, sizeof(kFaceName));
    HRESULT result = D3DXCreateFontIndirectA(device, &desc, &s_pFont);
    if (FAILED(result)) {
        // With a null font Render returns at once, so a failure here costs only the overlay.
        s_pFont = nullptr;
        ORB_ASSERT_MSG(SUCCEEDED(result), "DirectX Error : D3DXCreateFontIndirect is %s\n",
                       DXGetErrorDescriptionA(result));
        return;
    }
    result = D3DXCreateSprite(device, &s_pSprite);
    if (FAILED(result)) {
        s_pSprite = nullptr;
        ORB_ASSERT_MSG(SUCCEEDED(result), "DirectX Error : D3DXCreateSprite is %s\n", DXGetErrorDescriptionA(result));
        return;
    }
    s_pFont->PreloadTextA(kPreload, kPreloadLength);
    mBuffers[0].count = 0;
    mBuffers[1].count = 0;
}

void DebugFont::Finalize()
{
    ReleaseObject(s_pFont);
    ReleaseObject(s_pSprite);
}

// The D3DX font and sprite keep resources on the device. They must let go of them before the
// device is reset and call OnResetDevice afterwards, or the reset can fail.
void DebugFont::OnLostDevice()
{
    if (s_pSprite) {
        s_pSprite->OnLostDevice();
    }
    if (s_pFont) {
        s_pFont->OnLostDevice();
    }
}

void DebugFont::OnResetDevice()
{
    if (s_pSprite) {
        s_pSprite->OnResetDevice();
    }
    if (s_pFont) {
        s_pFont->OnResetDevice();
    }
}

// The choice is shared by all threads: text queued anywhere after this goes to the same buffer.
void DebugFont::SelectBuffer(bool selectA)
{
    s_bSelectA = selectA;
}

// Nothing else empties the buffers from frame to frame. Without it old text is drawn again, and
// once 1024 commands are held new ones are dropped.
void DebugFont::Clear(bool keepB)
{
    mBuffers[0].count = 0;
    ResetBuffer(mBuffers[0]);
    if (!keepB) {
        mBuffers[1].count = 0;
        ResetBuffer(mBuffers[1]);
    }
}

void DebugFont::Render()
{
    if (!s_pFont || !s_pSprite || (mBuffers[0].count == 0 && mBuffers[1].count == 0)) {
        return;
    }
    s_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
    DrawBuffer(mBuffers[1]);
    DrawBuffer(mBuffers[0]);
    s_pSprite->End();
}

void DebugFont::DrawBuffer(Buffer& buffer)
{
    // Queueing left the cursor at the end of the text; the replay has to begin again from the
    // reset state.
    ResetBuffer(buffer);
    const System* system = System::getInstance();
    const DisplayModeSize& display = System::getDisplayMode(system ? system->mDisplayMode : ~0u);
    // Positions are logical; the renderer's picture may be scaled onto the
    // back buffer below a letter-box bar, as its 2D rectangles are.
    const Renderer* renderer = Renderer::getInstance();
    const f32 scale = renderer ? renderer->getScale() : 1.0f;
    const s32 offsetY = renderer ? renderer->getOffsetY() : 0;
    for (s32 i = 0; i < buffer.count; ++i) {
        const Command& command = buffer.commands[i];
        switch (command.kind) {
        case KIND_TEXT: {
            // Origin and cursor are added first and scaled together, then the bar is added
            // unscaled. With 100 + 16 at scale 1.5, x is 174; the same y below a 60-pixel bar is
            // 174 + 60 = 234.
            const s32 x = static_cast<s32>(static_cast<f32>(buffer.originX + buffer.cursorX) * scale);
            const s32 y = static_cast<s32>(static_cast<f32>(buffer.originY + buffer.cursorY) * scale) + offsetY;
            // DT_NOCLIP lets text run past the rect, so the right edge matters only for centring:
            // from x = 0 on a display 1280 wide the line is centred on 640.
            const DWORD format = DT_NOCLIP | ((command.flags & FORMAT_CENTER) ? DT_CENTER : 0);
            if (command.flags & FORMAT_SHADOW) {
                // Drawn first, so that the coloured copy covers it.
                RECT shadow{x + 2, y + 2, static_cast<LONG>(display.width), static_cast<LONG>(display.height)};
                s_pFont->DrawTextA(s_pSprite, command.text, -1, &shadow, format, kShadow);
            }
            RECT rect{x, y, static_cast<LONG>(display.width), static_cast<LONG>(display.height)};
            s_pFont->DrawTextA(s_pSprite, command.text, -1, &rect, format, command.colour);
            // The step comes from the grid, not from a measured width, so the next command starts
            // where queueing assumed.
            Advance(buffer, command.text);
            break;
        }
        case KIND_SET_ORIGIN:
            buffer.originX = command.x;
            buffer.originY = command.y;
            buffer.cursorX = 0;
            buffer.cursorY = 0;
            buffer.lineStart = 0;
            break;
        // There is one saved slot per buffer: a second push before the pop overwrites the first,
        // so pairs cannot be nested.
        case KIND_PUSH_ORIGIN:
            buffer.savedOriginX = buffer.originX;
            buffer.savedOriginY = buffer.originY;
            buffer.savedCursorX = buffer.cursorX;
            buffer.savedCursorY = buffer.cursorY;
            buffer.originX = command.x;
            buffer.originY = command.y;
            buffer.cursorX = 0;
            buffer.cursorY = 0;
            buffer.lineStart = 0;
            break;
        case KIND_POP_ORIGIN:
            buffer.originX = buffer.savedOriginX;
            buffer.originY = buffer.savedOriginY;
            buffer.cursorX = buffer.savedCursorX;
            buffer.cursorY = buffer.savedCursorY;
            buffer.lineStart = kResetCursor;
            break;
        default:
            break;
        }
    }
}

// With cursor 16, 16 and line start 16, "ab\nc" moves x to 30 after "ab", goes on to 16, 30 at the
// line break and ends at 23, 30.
void DebugFont::Advance(Buffer& buffer, const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            buffer.cursorX = buffer.lineStart;
            buffer.cursorY += LINE_HEIGHT;
        } else if (IsLeadByte(c)) {
            // A lead byte with nothing after it ends the text.
            if (p[1] == '\0') {
                break;
            }
            buffer.cursorX += WIDE_CHAR_ADVANCE;
            // Skips the second byte, which can equal a plain ASCII character and would otherwise
            // be counted on its own.
            ++p;
        } else {
            buffer.cursorX += CHAR_ADVANCE;
        }
    }
}

// Call with s_lock held, as it claims a slot by raising the count. On null nothing has changed,
// and callers return before moving the cursor, so the state at queueing matches what will be
// replayed.
DebugFont::Command* DebugFont::NextCommand(u32 kind)
{
    Buffer& buffer = Selected();
    if (buffer.count >= COMMAND_MAX) {
        return nullptr;
    }
    Command* command = &buffer.commands[buffer.count++];
    command->kind = kind;
    command->flags = 0;
    command->colour = 0;
    command->x = 0;
    command->y = 0;
    command->text[0] = '\0';
    return command;
}

void DebugFont::AddText(u32 flags, u32 colour, const char* text)
{
    Thread::ScopedLock guard(s_lock.Get());
    Command* command = NextCommand(KIND_TEXT);
    if (!command) {
        return;
    }
    command->flags = flags;
    command->colour = colour;
    // The "%s" keeps percent signs in the finished text from being read as a format again.
    std::snprintf(command->text, sizeof(command->text), "%s", text);
    // Measures the stored copy, which may be cut at 255 bytes, because DrawBuffer will measure the
    // same copy.
    Advance(Selected(), command->text);
}

void DebugFont::Print(const char* format, ...)
{
    char text[TEXT_MAX];
    va_list args;
    va_start(args, format);
    // Output beyond 255 bytes is cut and still terminated. The cut can split a double-byte
    // character; Advance then stops at the lone lead byte.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    AddText(0, kWhite, text);
}

void DebugFont::PrintColor(u32 colour, const char* format, ...)
{
    char text[TEXT_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    AddText(0, colour, text);
}

void DebugFont::PrintEx(u32 flags, u32 colour, const char* format, ...)
{
    char text[TEXT_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    AddText(flags, colour, text);
}

void DebugFont::SetOrigin(int x, int y)
{
    Thread::ScopedLock guard(s_lock.Get());
    Command* command = NextCommand(KIND_SET_ORIGIN);
    if (!command) {
        return;
    }
    command->x = x;
    command->y = y;
    Buffer& buffer = Selected();
    // Mirrors KIND_SET_ORIGIN in DrawBuffer; the two must change together.
    buffer.originX = x;
    buffer.originY = y;
    buffer.cursorX = 0;
    buffer.cursorY = 0;
    buffer.lineStart = 0;
}

void DebugFont::SetPosition(int x, int y)
{
    Thread::ScopedLock guard(s_lock.Get());
    Command* command = NextCommand(KIND_PUSH_ORIGIN);
    if (!command) {
        return;
    }
    command->x = x;
    command->y = y;
    Buffer& buffer = Selected();
    // Mirrors KIND_PUSH_ORIGIN in DrawBuffer, saving before the origin is replaced.
    buffer.savedOriginX = buffer.originX;
    buffer.savedOriginY = buffer.originY;
    buffer.savedCursorX = buffer.cursorX;
    buffer.savedCursorY = buffer.cursorY;
    buffer.originX = x;
    buffer.originY = y;
    buffer.cursorX = 0;
    buffer.cursorY = 0;
    buffer.lineStart = 0;
}

void DebugFont::RestorePosition()
{
    Thread::ScopedLock guard(s_lock.Get());
    // If a full buffer dropped the matching SetPosition, this is dropped too, since a full buffer
    // stays full until it is emptied.
    if (!NextCommand(KIND_POP_ORIGIN)) {
        return;
    }
    Buffer& buffer = Selected();
    buffer.originX = buffer.savedOriginX;
    buffer.originY = buffer.savedOriginY;
    buffer.cursorX = buffer.savedCursorX;
    buffer.cursorY = buffer.savedCursorY;
    buffer.lineStart = kResetCursor;
}

// Gives logical coordinates, before the scaling in DrawBuffer: after SetOrigin(100, 50) and
// Print("abc") the answer is 121, 50. Either pointer may be null.
void DebugFont::GetCursor(int* x, int* y)
{
    const Buffer& buffer = Selected();
    if (x) {
        *x = buffer.originX + buffer.cursorX;
    }
    if (y) {
        *y = buffer.originY + buffer.cursorY;
    }
}

} // namespace Orb
