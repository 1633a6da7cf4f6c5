// The frames of the 38 2D animations.
#include "Effect/Effect2D.h"

namespace {

// What an animation shows: display size, texture slot, source cell, colour,
// blend mode and the flags every frame of it carries.
struct Look {
    u16 width, height;
    u8 slot;
    s16 sourceX, sourceY, sourceWidth, sourceHeight;
    u32 colour;
    u8 blendMode;
    u32 flags;
};

// What one frame does.
struct Step {
    s8 op;
    f32 a, b;
    f32 tStep;
    f32 fadeStep;
    f32 scaleXStep, scaleYStep, rotationStep;
    s8 childId;
    u8 childCount;
    u8 next;
    u16 duration;
    u32 flags;
};

constexpr u8 END = EFFECT2D_NEXT_END;
constexpr u8 NEXT = EFFECT2D_NEXT_FOLLOW;
constexpr u8 HOLD = EFFECT2D_NEXT_HOLD;
constexpr f32 KEEP = 10000.0f;
constexpr u32 LEAVE = EFFECT2D_F_LEAVE;

using Table = std::array<Effect2DFrame, EFFECT2D_ANIMS * EFFECT2D_FRAMES>;

constexpr Effect2DFrame Frame(const Look& look, const Step& step)
{
    Effect2DFrame frame{};
    frame.op = step.op;
    frame.a = step.a;
    frame.b = step.b;
    frame.tStep = step.tStep;
    frame.fadeStep = step.fadeStep;
    frame.scaleXStep = step.scaleXStep;
    frame.scaleYStep = step.scaleYStep;
    frame.rotationStep = step.rotationStep;
    frame.childId = step.childId;
    frame.childCount = step.childCount;
    frame.next = step.next;
    frame.duration = step.duration;
    frame.width = look.width;
    frame.height = look.height;
    frame.slot = look.slot;
    frame.sourceX = look.sourceX;
    frame.sourceY = look.sourceY;
    frame.sourceWidth = look.sourceWidth;
    frame.sourceHeight = look.sourceHeight;
    frame.colour = look.colour;
    frame.blendMode = look.blendMode;
    frame.flags = look.flags | step.flags;
    return frame;
}

constexpr void Put(Table& table, int id, const Look& look, std::initializer_list<Step> steps)
{
    int index = id * EFFECT2D_FRAMES;
    for (const Step& step : steps) {
        table[index++] = Frame(look, step);
    }
}

// A frame of another cell of the same picture.
constexpr Look Cell(Look look, s16 sourceX, s16 sourceY)
{
    look.sourceX = sourceX;
    look.sourceY = sourceY;
    return look;
}

constexpr Table Build()
{
    Table t{};
    const Look glow{64, 64, 0, 96, 0, 32, 32, 0x00FFFFFF, 1, 0};
    // Circling glow leaving a trail of shrinking dots.
    Put(t, 0, glow,
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {11, 128, 128, 6, 3, 0, 0, 0, 1, 1, HOLD, 0, EFFECT2D_F_CHILD_AT_DRAW}});
    Put(t, 1, glow,
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {0, 0, 0, 0, 10, -0.05f, -0.05f, 0, -1, 0, HOLD, 0, 0}});
    // Flash that swells, settles and stays.
    Put(t, 2, glow,
        {{1, 0, 0, 0, 0, 0.1f, 0.1f, 0, -1, 0, NEXT, 6, 0},
         {0, 0, 0, 0, 0, -0.08f, -0.08f, 0, -1, 0, NEXT, 5, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    // Score digits: pop in, stay, fade.
    const Look digitSmall{24, 48, 2, 0, 128, 16, 32, 0x00FFFFFF, 16, 0};
    const Look digitLarge{48, 64, 2, 0, 192, 24, 32, 0x00FFFFFF, 16, 0};
    for (int id = 3; id <= 4; ++id) {
        Put(t, id, id == 3 ? digitSmall : digitLarge,
            {{10, KEEP, KEEP, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
             {10, KEEP, KEEP, 0, 0, 0.02f, 0.02f, 0, -1, 0, NEXT, 6, 0},
             {10, KEEP, KEEP, 0, 0, -0.02f, -0.02f, 0, -1, 0, NEXT, 40, 0},
             {0, 0, 0, 0, 4, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    }
    // Scene title banner. The scene title spawns two, 256 apart: they slide
    // together into one banner at the middle of the screen instead of
    // showing the title twice side by side.
    constexpr f32 kBannerCentre = 320.0f;
    Put(t, 5, {288, 36, 5, 0, 0, 288, 36, 0x00FFFFFF, 16, 0},
        {{10, KEEP, KEEP, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {10, kBannerCentre, KEEP, 0.25f, 0, 0, 0, 0, -1, 0, NEXT, 4, 0},
         {10, kBannerCentre, KEEP, 0.25f, 0, 0, 0, 0, -1, 0, NEXT, 90, 0},
         {0, 0, 0, 0, 2, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    // Small label blinking in.
    const Look label{32, 16, 2, 64, 0, 32, 16, 0x00FFFFFF, 16, 0};
    Put(t, 6, label,
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 3, EFFECT2D_F_HIDDEN},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 3, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 60, 0},
         {0, 0, 0, 0, 2, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    // Burst flip-book of seven cells drifting upward. Its cells start at row
    // 256 of the sheet: the warning steps each of its seven bursts up to
    // four cells right and one down, which from the top rows ran into the
    // scene title's and the game over's letters.
    constexpr s16 kBurstTop = 256;
    const Look burst{128, 128, 2, 0, kBurstTop, 64, 64, 0x00FFFFFF, 1, 0};
    for (int cell = 0; cell < 7; ++cell) {
        t[7 * EFFECT2D_FRAMES + cell] =
            Frame(Cell(burst, static_cast<s16>((cell % 4) * 64), static_cast<s16>(kBurstTop + (cell / 4) * 64)),
                  {2, 0, -0.5f, 0, 0, 0, 0, 0, -1, 0, NEXT, 3, 0});
    }
    t[7 * EFFECT2D_FRAMES + 7] =
        Frame(Cell(burst, 192, kBurstTop + 64), {2, 0, -0.5f, 0, 0, 0, 0, 0, -1, 0, END, 5, 0});
    Put(t, 8, burst, {{0, 0, 0, 0, 10, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    // Full-width bars sliding in from the left. The warning spawns its bar
    // centred on (0, 0): the offsets carry it across the middle of the
    // screen, where its bursts spell the word; it stays three seconds, then
    // closes to a line and is gone, leaving the HUD and the fight clear.
    const Look bar0{640, 100, 0, 0, 128, 256, 64, 0x00FFFFFF, 6, 0};
    Put(t, 9, bar0,
        {{1, -320, 290, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {1, -160, 290, 0, 0, 0, 0, 0, -1, 0, NEXT, 1, 0},
         {1, 0, 290, 0, 0, 0, 0, 0, -1, 0, NEXT, 1, 0},
         {1, 160, 290, 0, 0, 0, 0, 0, -1, 0, NEXT, 1, 0},
         {1, 320, 290, 0, 0, 0, 0, 0, -1, 0, NEXT, 180, 0},
         {0, 0, 0, 0, 0, 0, -0.1f, 0, -1, 0, HOLD, 0, 0}});
    const Look bar2{640, 100, 2, 0, 0, 256, 64, 0x00FFFFFF, 6, 0};
    Put(t, 10, bar2,
        {{1, 640, KEEP, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {1, 320, KEEP, 0, 0, 0, 0, 0, -1, 0, NEXT, 1, 0},
         {1, 0, KEEP, 0, 0, 0, 0, 0, -1, 0, NEXT, 1, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    Put(t, 11, {192, 32, 2, 0, 64, 192, 32, 0x00FFFFFF, 16, 0},
        {{1, 0, -16, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {1, 0, -8, 0, 0, 0, 0, 0, -1, 0, NEXT, 2, 0},
         {1, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 60, 0},
         {0, 0, 0, 0, 2.5f, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    // Large portrait panel unfolding from its middle.
    const Look panel{360, 400, 4, 0, 0, 360, 400, 0x00FFFFFF, 16, 0};
    Put(t, 12, panel,
        {{1, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE | EFFECT2D_F_HIDDEN},
         {1, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 2, EFFECT2D_F_HIDDEN},
         {1, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 2, 0},
         {1, 4, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 2, 0},
         {1, -4, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 2, 0},
         {1, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 2, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    // Result texts: slide in from the right, stop, then vanish quickly.
    const Look result[] = {{192, 24, 3, 0, 0, 192, 24, 0x00FFFFFF, 16, 0}, {320, 16, 3, 0, 32, 320, 16, 0x00FFFFFF, 16, 0},
                           {16, 16, 3, 0, 64, 16, 16, 0x00FFFFFF, 16, 0},   {16, 16, 3, 0, 80, 16, 16, 0x00FFFFFF, 16, 0},
                           {128, 16, 3, 0, 96, 128, 16, 0x00FFFFFF, 16, 0}, {16, 16, 3, 160, 64, 16, 16, 0x00FFFFFF, 16, 0},
                           {16, 16, 3, 160, 80, 16, 16, 0x00FFFFFF, 16, 0}};
    Put(t, 13, result[0],
        {{2, 64, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {2, -16, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 4, 0},
         {2, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 1, 0},
         {2, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, 0},
         {0, 0, 0, 0, 16, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    Put(t, 14, result[1],
        {{2, 64, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {2, -16, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 4, 0},
         {2, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, 0},
         {0, 0, 0, 0, 16, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    for (int id = 15; id <= 19; ++id) {
        Put(t, id, result[id - 13],
            {{2, 64, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
             {2, -16, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 4, 0},
             {2, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 1, 0},
             {2, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, 0},
             {0, 0, 0, 0, 16, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    }
    // The game over's letters, spawned about (0, 0): they fly in to a row
    // across the middle of the screen, drop a little past it and settle.
    Put(t, 20, {32, 32, 2, 64, 16, 32, 32, 0x00FFFFFF, 1, 0},
        {{2, 32, 26, 0, 0, 0, 0, 0, -1, 0, NEXT, 10, 0},
         {2, 0, -2, 0, 0, 0, 0, 0, -1, 0, NEXT, 10, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    // Warning text blinking, then gone quickly.
    Put(t, 21, {96, 32, 0, 0, 64, 96, 32, 0x00FFFFFF, 16, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 8, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 8, EFFECT2D_F_HIDDEN},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 8, 0},
         {0, 0, 0, 0, 50, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    const Look spark{32, 32, 0, 64, 0, 32, 32, 0x00FFFFFF, 16, 0};
    Put(t, 22, spark,
        {{2, 0, -4, 0, 0, 0, 0, 0.1f, -1, 0, NEXT, 6, 0},
         {2, 0, -2, 0, 0, 0, 0, 0.1f, -1, 0, NEXT, 6, 0},
         {2, 0, -1, 0, 10, 0, 0, 0.1f, -1, 0, HOLD, 0, 0}});
    Put(t, 23, spark,
        {{2, 0, 1, 0, 0, 0, 0, 0, -1, 0, NEXT, 10, 0}, {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    // Scan-line sources: a new line every 7 updates while the warning's
    // band is up. Unseen, they shrink to nothing over 200 updates, which
    // ends them with the band instead of lining the whole fight.
    const Look source{0, 0, 0, 0, 0, 0, 0, 0x00FFFFFF, 16, EFFECT2D_F_HIDDEN};
    constexpr f32 kSourceLife = -0.005f;
    Put(t, 24, source,
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {0, 0, 0, 0, 0, kSourceLife, kSourceLife, 0, -1, 0, NEXT, 6, 0},
         {0, 0, 0, 0, 0, kSourceLife, kSourceLife, 0, 25, 1, 1, 0, 0}});
    Put(t, 26, source,
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
         {0, 0, 0, 0, 0, kSourceLife, kSourceLife, 0, -1, 0, NEXT, 6, 0},
         {0, 0, 0, 0, 0, kSourceLife, kSourceLife, 0, 27, 1, 1, 0, 0}});
    // Scan lines: a random height, then a slow drift down while fading.
    const Look line25{640, 2, 0, 0, 252, 256, 2, 0x0080C0FF, 16, 0};
    const Look line27{640, 2, 0, 0, 252, 256, 2, 0x00FF8080, 16, 0};
    for (int id = 25; id <= 27; id += 2) {
        Put(t, id, id == 25 ? line25 : line27,
            {{2, 0, 240, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
             {8, KEEP, 240, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
             {5, 0, 0.5f, 0, 6, 0, 0, 0, -1, 0, NEXT, 40, 0},
             {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, END, 0, 0}});
    }
    // Thrown text and sparks: launched, slowed, dropped. The bonus label and
    // its digits are spawned left of the screen, just under the HUD's top
    // row: thrown to the right, they cross the upper left and fall.
    const Look thrown{128, 32, 0, 0, 96, 128, 32, 0x00FFFFFF, 16, 0};
    const Look chip{16, 16, 0, 128, 0, 16, 16, 0x00FFFFFF, 16, 0};
    for (int id = 28; id <= 29; ++id) {
        Put(t, id, id == 28 ? thrown : chip,
            {{5, 12, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE},
             {7, -0.5f, -0.5f, 0, 0, 0, 0, 0, -1, 0, NEXT, 10, 0},
             {6, 0, 0.5f, 0, 4, 0, 0, 0, -1, 0, NEXT, 20, 0},
             {6, 0, 0.5f, 0, 8, 0, 0, 0, -1, 0, NEXT, 20, 0},
             {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, END, 0, 0}});
    }
    // Banner gliding in at the bottom left, waiting, leaving to the right.
    const Look banner{64, 32, 0, 0, 192, 64, 32, 0x54FFFFFF, 16, EFFECT2D_F_LAYERED};
    Put(t, 30, banner,
        {{1, -64, 438, 0, 240, 0, 0, 0, -1, 0, NEXT, 0, 0},
         {10, 72, KEEP, 0.2f, -12, 0, 0, 0, -1, 0, NEXT, 89, 0},
         {6, 0.2f, 0, 0, 8, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    Put(t, 31, {32, 32, 0, 96, 32, 32, 32, 0x00FFFFFF, 1, EFFECT2D_F_LAYERED},
        {{1, 0, 0, 0, 0, 0.05f, 0.05f, 0, -1, 0, NEXT, 8, 0},
         {1, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 30, 0},
         {0, 0, 0, 0, 8, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    Put(t, 32, {16, 16, 0, 128, 16, 16, 16, 0x00FFFFFF, 1, EFFECT2D_F_LAYERED},
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 4, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 20, 0},
         {0, 0, 0, 0, 4, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    Put(t, 33, {16, 16, 0, 144, 16, 16, 16, 0x00FFFFFF, 1, EFFECT2D_F_LAYERED},
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 2, 0}, {0, 0, 0, 0, 24, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    Put(t, 34, {32, 32, 0, 64, 32, 32, 32, 0x00FFFFFF, 1, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, LEAVE}, {0, 0, 0, 0, 0, 0, 0, 0.2f, -1, 0, END, 11, 0}});
    // Horizontal lines and a caption that glide to their places and fall away.
    const Look rule35{640, 2, 0, 0, 248, 256, 2, 0x00FFFFFF, 16, 0};
    const Look rule36{640, 2, 0, 0, 248, 256, 2, 0x00FFC040, 16, 0};
    for (int id = 35; id <= 36; ++id) {
        Put(t, id, id == 35 ? rule35 : rule36,
            {{1, -640, KEEP, 0, 0, 0, 0, 0, -1, 0, NEXT, 0, 0},
             {10, 320, KEEP, 0.25f, 0, 0, 0, 0, -1, 0, NEXT, 60, 0},
             {6, 0, 0.3f, 0, 6, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    }
    Put(t, 37, {160, 32, 0, 0, 160, 160, 32, 0x14FFFFFF, 16, 0},
        {{1, 640, KEEP, 0, 200, 0, 0, 0, -1, 0, NEXT, 0, 0},
         {10, 320, KEEP, 0.2f, -10, 0, 0, 0, -1, 0, NEXT, 20, 0},
         {10, 320, KEEP, 0.2f, 0, 0, 0, 0, -1, 0, NEXT, 60, 0},
         {6, -0.2f, 0, 0, 8, 0, 0, 0, -1, 0, HOLD, 0, 0}});
    return t;
}

} // namespace

extern const Table Effect2DAnimTable = Build();
