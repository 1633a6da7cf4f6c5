// The debug font: a text overlay for debug displays. Text commands are
// queued into one of two buffers from any thread during a frame and drawn
// once per frame through a D3DX font and sprite on top of the scene, laid
// out on a fixed grid: 7 pixels per single-byte character, 14 per
// double-byte (code page 932) character, 14 per line.
#pragma once

#include "Core/OrbTypes.h"
#include "Debug/OrbLogger.h"

namespace Orb {

class DebugFont {
public:
    // Text command flags.
    enum FORMAT : u32 {
        FORMAT_CENTER = 0x1, // centre the line
        FORMAT_SHADOW = 0x2, // a black copy 2 pixels right and down, under the text
    };
    static constexpr s32 COMMAND_MAX = 1024;
    static constexpr s32 TEXT_MAX = 256; // the terminator included
    static constexpr s32 CHAR_ADVANCE = 7;
    static constexpr s32 WIDE_CHAR_ADVANCE = 14;
    static constexpr s32 LINE_HEIGHT = 14;

    // Makes the font and the sprite on the graphics device (again after a
    // device reset: the old ones are released first) and empties both
    // buffers. A failure is reported through a failed check; the overlay
    // then draws nothing.
    static void Initialize();
    static void Finalize();
    static void OnLostDevice();
    static void OnResetDevice();

    // True selects buffer A, false buffer B; new commands go to it.
    static void SelectBuffer(bool selectA);
    // Empties buffer A and, unless keepB, buffer B.
    static void Clear(bool keepB);
    // Draws buffer B, then buffer A on top. The buffers keep their commands.
    static void Render();

    // Queue text (at most 255 characters) in white, in a colour (ARGB), or
    // with FORMAT flags and a colour. A full buffer drops them.
    static void Print(const char* format, ...) ORB_PRINTF_LIKE(1, 2);
    static void PrintColor(u32 colour, const char* format, ...) ORB_PRINTF_LIKE(2, 3);
    static void PrintEx(u32 flags, u32 colour, const char* format, ...) ORB_PRINTF_LIKE(3, 4);
    // Moves the text origin to (x, y) with the cursor on it.
    static void SetOrigin(int x, int y);
    // The same, saving origin and cursor for one RestorePosition.
    static void SetPosition(int x, int y);
    static void RestorePosition();
    // Where the next character of the selected buffer goes.
    static void GetCursor(int* x, int* y);

private:
    enum KIND : u32 {
        KIND_TEXT = 0,
        KIND_SET_ORIGIN = 1,
        KIND_PUSH_ORIGIN = 2,
        KIND_POP_ORIGIN = 3,
    };
    struct Command {
        u32 kind;
        u32 flags;
        u32 colour;
        s32 x;
        s32 y;
        char text[TEXT_MAX];
    };
    struct Buffer {
        s32 originX;
        s32 originY;
        s32 cursorX;
        s32 cursorY;
        s32 lineStart;
        s32 savedOriginX;
        s32 savedOriginY;
        s32 savedCursorX;
        s32 savedCursorY;
        s32 count;
        Command commands[COMMAND_MAX];
    };

    static void AddText(u32 flags, u32 colour, const char* text);
    // Takes the next command of the selected buffer (null when full).
    static Command* NextCommand(u32 kind);
    static void DrawBuffer(Buffer& buffer);
    static void ResetBuffer(Buffer& buffer);
    // Moves the buffer's cursor over the text on the fixed grid.
    static void Advance(Buffer& buffer, const char* text);
    static Buffer& Selected();

    // Buffer A, then buffer B.
    static Buffer mBuffers[2];
};

} // namespace Orb
