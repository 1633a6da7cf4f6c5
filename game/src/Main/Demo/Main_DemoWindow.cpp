/*
 * Builds the table of character pictures at compile time, loads one stage's share of it, and sets
 * and draws the demo window with its portraits, name, message, credits and result tally. The
 * setters write into the shared DemoState and Demo_Draw reads it back, so a command shows its
 * effect at the next draw. FaceList ties a face number to its loaded picture and table row; it
 * must be filled by Demo_LoadFaces before a face is chosen. Demo_ReleaseFaces empties it together
 * with the images that hold face numbers.
 */
#include "Main/Demo/Main_DemoWindow.h"

#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Vector.h"
#include "Main/Demo/Main_DemoScript.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "System.h"
#include "_Initialize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Owns the loaded pictures, while each row only points into the constant table. Entries from a
// stage's "end" row onward are not filled by the loader.
FaceListEntry FaceList[FACE_ROWS] = {};

namespace {

constexpr FaceRow Row(const char* name, s32 w, s32 h, s32 srcW, s32 srcH)
{
    FaceRow row{};
    // Copied by hand because the table is built at compile time. At most 15 characters are taken,
    // and srcX and srcY stay 0 from the empty row.
    for (s32 n = 0; n < 15 && name[n]; ++n) {
        row.name[n] = name[n];
    }
    row.w = w;
    row.h = h;
    row.srcW = srcW;
    row.srcH = srcH;
    return row;
}

// A character's faces share a stem and count up from "_00".
constexpr void Faces(FaceRow* rows, s32 first, s32 count, const char* stem)
{
    for (s32 n = 0; n < count; ++n) {
        char name[16] = {};
        s32 len = 0;
        // Stopping at 11 characters leaves room in the 16 for the underscore, two digits and the
        // closing zero. Stem "lead" with n = 7 gives "lead_07"; two digits suffice for counts up
        // to 100.
        while (stem[len] && len < 11) {
            name[len] = stem[len];
            ++len;
        }
        name[len] = '_';
        name[len + 1] = static_cast<char>('0' + n / 10);
        name[len + 2] = static_cast<char>('0' + n % 10);
        // Shown 180 units wide from the whole 256 x 256 picture.
        rows[first + n] = Row(name, 180, 180, 256, 256);
    }
}

// Fills gaps in the numbering so that the faces after them keep their numbers. The loader treats
// such rows like the rest; only "end" stops it.
constexpr void Dummies(FaceRow* rows, s32 first, s32 count)
{
    for (s32 n = 0; n < count; ++n) {
        rows[first + n] = Row("dummy", 16, 16, 360, 360);
    }
}

// Wraps the array because a function cannot return a bare one.
struct FaceTableData {
    FaceRow rows[FACE_STAGES][FACE_ROWS];
};

constexpr FaceTableData BuildFaceTable()
{
    FaceTableData t{};
    // Row of each stage's "end" mark, equal to the number of rows filled before it. Stage 2: 6 + 4
    // + 8 + 3 + 2 + 2 + 3 = 28. Adding faces means raising this number too, or the mark overwrites
    // one of them.
    const s32 ends[FACE_STAGES] = {18, 20, 28, 23, 20, 22, 13};
    const char* second[6] = {"s0b", "s1b", "s2b", "s3b", "s4b", "s5b"};
    for (s32 s = 0; s < FACE_STAGES; ++s) {
        Faces(t.rows[s], 0, 6, "lead");
        Dummies(t.rows[s], 6, 4);
        // The last stage has no second character, and second has no seventh entry to read. Stage 5
        // has ten faces here instead of eight, which is why its next group starts at row 20 and
        // not 18.
        if (s < 6) {
            Faces(t.rows[s], 10, s == 5 ? 10 : 8, second[s]);
        }
    }
    Faces(t.rows[1], 18, 2, "s1c");
    Faces(t.rows[4], 18, 2, "s4c");
    Faces(t.rows[5], 20, 2, "s5c");
    Faces(t.rows[2], 18, 3, "s2c");
    Dummies(t.rows[2], 21, 2);
    Faces(t.rows[2], 23, 2, "s2d");
    Dummies(t.rows[2], 25, 3);
    Faces(t.rows[3], 18, 5, "s3c");
    t.rows[6][10] = Row("ed00", 640, 480, 640, 480);
    t.rows[6][11] = Row("ed01", 640, 480, 640, 480);
    t.rows[6][12] = Row("staff", 512, 256, 512, 256);
    for (s32 s = 0; s < FACE_STAGES; ++s) {
        t.rows[s][ends[s]] = Row("end", 0, 0, 0, 0);
    }
    return t;
}

// Being constexpr, the build is checked by the compiler: a row written outside the array would not
// compile.
constexpr FaceTableData kFaceTable = BuildFaceTable();

bool SlotOk(s32 slot)
{
    return slot == 0 || slot == 1;
}

void CopyText(char* out, size_t size, const char* text)
{
    // Clearing first and copying at most size - 1 bytes guarantees a closing zero; longer text is
    // cut and null gives an empty string. The source must not be the buffer itself, which is wiped
    // before it is read.
    std::memset(out, 0, size);
    if (text) {
        std::strncpy(out, text, size - 1);
    }
}

u32 Argb(s32 r, s32 g, s32 b, f32 alpha)
{
    return KIV_MakeARGB(r, g, b, static_cast<s32>(alpha));
}

// |sin| of 3 x FrameCounter (or 2 x) degrees through the sine table.
f32 Blink(u32 degreesPerFrame)
{
    // The remainder is taken in whole numbers, so the float stays small and exact however long the
    // game runs. Three degrees a frame gives a pulse every 60 frames, two degrees one every 90.
    // The mask keeps the index inside the table and relies on a size that is a power of two.
    const f32 degrees = static_cast<f32>((FrameCounter * degreesPerFrame) % 360u);
    return std::fabs(KIV_SinTable[KIV_SinIndex(degrees) & (KIV_SIN_TABLE_SIZE - 1)]);
}

void DrawButtonPrompt(const char* text, f32 textY, f32 iconY, u32 action, f32 blink)
{
    const DemoStateRecord& s = DemoState;
    Font_Draw(text, 565.0f, textY, 0.8f, 16, Argb(255, 255, 128, blink * s.windowAlpha));
    // The button number less 4 picks a 24-pixel column of the icon sheet: number 6 gives p = 2 and
    // srcX = 48.
    const s32 p = static_cast<s32>(GameConfig.buttons[action]) - 4;
    const s32 srcX = 24 * p;
    KIV_Render2DObject(610.0f, iconY, 24.0f, 24.0f, CommonImages[0], srcX, srcX > 240 ? 24 : 0, 24, 24, 16,
                       Argb(255, 255, 255, s.windowAlpha * blink));
}

void DrawImage(s32 side, f32 f)
{
    const CharaImage& image = DemoState.image[side];
    if (!(GameConfig.optionFlags & CONFIG_OPTION_PORTRAITS) && !(image.flags & CHARA_NOTFACE)) {
        return;
    }
    // The image grows with its counter, from 1/14 at 0 to 12/14 at 11, and is full size from 12
    // on.
    const f32 scale = (image.flags & CHARA_NOSCALE) || image.counter >= 12
                          ? 1.0f
                          : static_cast<f32>(image.counter + 1) / 14.0f;
    s32 pos[2];
    // Worked out once for both faces. They also share size and source area, so during a change the
    // old face is drawn with the new face's measurements.
    Demo_CharaImagePos(pos, side, side);
    auto draw = [&](s32 face, f32 alpha) {
        // A faded-out face is skipped, and the number is checked before it indexes FaceList.
        if (alpha <= 0.0f || face < 0 || face >= FACE_ROWS) {
            return;
        }
        KIV_Render2DObjectEx(static_cast<f32>(pos[0]), static_cast<f32>(pos[1]), static_cast<f32>(image.w),
                             static_cast<f32>(image.h), FaceList[face].image, image.srcX, image.srcY, image.srcW,
                             image.srcH, 0, scale, scale, 0.0f, 16, Argb(255, 255, 255, alpha * f));
    };
    draw(image.face, image.alpha);
    draw(image.prevFace, image.prevAlpha);
}

void DrawStaffRoll()
{
    for (const StaffRollLine& line : DemoState.staffRoll) {
        // Empty text marks a free line, the same sign by which Demo_AddStaffRoll finds room.
        if (line.text[0] == '\0') {
            continue;
        }
        const f32 length = static_cast<f32>(strnlen(line.text, sizeof(line.text)));
        // Centres the line at 10 units a character times the 0.8 scale: 20 characters are 160 wide
        // and start at 240.
        Font_Draw(line.text, 320.0f - length * 5.0f * 0.8f, line.y, 0.8f, 16, 0xFFFFFFFFu);
        if (line.flags & 0x1) {
            // The underline reaches 10 units past the text on each side but is never shorter than
            // 160: 20 characters give 180, while 10 would give 100 and get 160.
            const f32 w = std::max(length * 10.0f * 0.8f + 20.0f, 160.0f);
            KIV_RenderQuad2D(320.0f - w / 2.0f, line.y + 15.0f, w, 1.0f, 0, 0xFFFFFFFFu);
        }
    }
}

void DrawResult(f32 f)
{
    const DemoStateRecord& s = DemoState;
    if (s.resultTime < 1.0f || s.resultAlpha <= 0.01f) {
        return;
    }
    const bool remaster = (GameModeFlags & GAMEMODE_REMASTER) != 0;
    // The panel fades in until resultTime reaches 30; the clamp holds it at 255 afterwards.
    const s32 a = std::clamp(KIV_LerpInt(0, 255, s.resultTime / 30.0f), 0, 255);
    s32 panel = static_cast<s32>(a * s.resultAlpha);
    // In the remaster mode the tally keeps its own alpha and stays visible when the window fades;
    // otherwise it fades with the window.
    if (!remaster) {
        panel = static_cast<s32>(panel * f);
    }
    KIV_Render2DObject(12.0f, 8.0f, 256.0f, 128.0f, HudImages[0], 0, 256, 256, 128, 16,
                       KIV_MakeARGB(255, 255, 255, panel));
    // Swings between 128 and 255 and is used for red and blue, so the text pulses from green to
    // white.
    const s32 p = static_cast<s32>(Blink(2) * 127.0f + 128.0f);
    s32 t = static_cast<s32>(s.resultAlpha * 255.0f);
    if (!remaster) {
        t = static_cast<s32>(f * t);
    }
    static const f32 kLineY[6] = {26.0f, 46.0f, 66.0f, 81.0f, 100.0f, 115.0f};
    // Falling rates make the upper lines run ahead: at resultTime 10 the first line is given 16
    // and the last 6.
    static const f32 kLineRate[6] = {1.6f, 1.4f, 1.2f, 1.0f, 0.8f, 0.6f};
    for (s32 n = 0; n < 6; ++n) {
        Font_DrawEx(s.resultLine[n], 104.0f, kLineY[n], 0.66f, 16, KIV_MakeARGB(p, 255, p, t),
                    s.resultTime * kLineRate[n]);
    }
}

void DrawTexts(f32 f)
{
    const DemoStateRecord& s = DemoState;
    if (s.flags & DF_TEXTSOLID) {
        f = 1.0f;
    }
    if (f <= 0.0001f) {
        return;
    }
    const s32 nameLength = static_cast<s32>(strnlen(s.name, sizeof(s.name)));
    Font_Draw(s.name, static_cast<f32>(128 - 4 * nameLength), 416.0f, 1.0f, 16, Argb(255, 255, 0, f * 255.0f));
    // The name is already drawn by now, so it shows even before the first letter of the message.
    if (s.typeCount < 1.0f) {
        return;
    }
    const bool english = GameConfig.language == 1;
    // English letters are set 10 wide and 12 higher, others 8 wide. A centred message of 20 bytes
    // starts at 220 in English and at 240 otherwise.
    const s32 c = english ? 10 : 8;
    const s32 shift = english ? -12 : 0;
    const s32 length = static_cast<s32>(strnlen(s.message, sizeof(s.message)));
    const s32 x = (s.flags & DF_TEXTCENTER) ? 320 - (length * c) / 2 : 32;
    const s32 y = 448 + s.textOffsetY + shift;
    const u32 colour = Argb((s.textColor >> 16) & 0xFF, (s.textColor >> 8) & 0xFF, s.textColor & 0xFF, f * 255.0f);
    // Two bytes are shown for each step of typeCount, which is why Demo_SetTextTimed halves its
    // speed.
    Font_DrawEx(s.message, static_cast<f32>(x), static_cast<f32>(y), 1.0f, 16, colour, s.typeCount * 2.0f);
}

} // namespace

const FaceRow (&FaceTable)[FACE_STAGES][FACE_ROWS] = kFaceTable.rows;

void Demo_Draw()
{
    const DemoStateRecord& s = DemoState;
    f32 f = s.windowAlpha / 255.0f;
    // Credits, tally and texts are drawn outside the window test, so they can show with the window
    // closed; each decides for itself whether it has anything to draw.
    DrawStaffRoll();
    if (s.windowAlpha > 0.5f) {
        DrawImage(0, f);
        DrawImage(1, f);
        const u32 black = KIV_MakeARGB(0, 0, 0, static_cast<s32>(s.windowAlpha));
        // The two bars leave heights 48 to 432 free, the same limits that Demo_CharaImagePos holds
        // an attached image to.
        KIV_RenderQuad2D(0.0f, 0.0f, 640.0f, 48.0f, 0, black);
        KIV_RenderQuad2D(0.0f, 432.0f, 640.0f, 48.0f, 0, black);
        KIV_Render2DObject(8.0f, 413.0f, 240.0f, 20.0f, HudImages[0], 0, 48, 160, 16, 16,
                           Argb(255, 255, 255, f * 255.0f));
        const f32 blink = Blink(3);
        if (!(s.flags & DF_NOSKIP) && s.frame >= DEMO_SKIP_FIRST_FRAME && (s.flags & DF_RUN)) {
            DrawButtonPrompt("skip:", 24.0f, 22.0f, 5, blink);
        }
        bool inputWait = false;
        for (const ScriptThread& t : s.thread) {
            // One waiting thread is enough for the prompt. A thread without text does not count,
            // even if its flag is set.
            inputWait = inputWait || (t.text && (t.flags & THREAD_INPUTWAIT));
        }
        if (inputWait) {
            DrawButtonPrompt("next:", 4.0f, 2.0f, 0, blink);
        }
    }
    DrawResult(f);
    DrawTexts(f);
}

void Demo_SetName(const char* text)
{
    CopyText(DemoState.name, sizeof(DemoState.name), text);
}

void Demo_SetText(const char* text)
{
    DemoStateRecord& s = DemoState;
    CopyText(s.message, sizeof(s.message), text);
    s.typeCount = 0.0f;
    // An empty message gets speed 0, so there is nothing to type out.
    s.typeSpeed = s.message[0] ? s.typeRate * 0.16f : 0.0f;
}

void Demo_SetTextTimed(const char* text, s32 frames)
{
    DemoStateRecord& s = DemoState;
    CopyText(s.message, sizeof(s.message), text);
    s.typeCount = 0.0f;
    s.typeSpeed = 0.0f;
    // Guards the division against zero frames. Example: 40 bytes in 100 frames give 0.2, so
    // typeCount is 20 at the end and all 40 bytes are shown.
    if (s.message[0] && frames > 0) {
        s.typeSpeed = static_cast<f32>(std::strlen(s.message)) / static_cast<f32>(frames) * 0.5f;
    }
}

void Demo_AddStaffRoll(const char* text, f32 speed, bool underline)
{
    // Takes the first free line; when all are in use, the new text is dropped without notice.
    for (StaffRollLine& line : DemoState.staffRoll) {
        if (line.text[0] != '\0') {
            continue;
        }
        CopyText(line.text, sizeof(line.text), text);
        // Below the 480-high screen, so the line starts out of sight.
        line.y = 500.0f;
        line.speed = speed;
        line.flags = underline ? 1u : 0u;
        return;
    }
}

void Demo_SetCharaImage(s32 slot, s32 face)
{
    if (!SlotOk(slot)) {
        return;
    }
    CharaImage& image = DemoState.image[slot];
    // The present face must be saved before it is replaced, so that DrawImage can show both while
    // one gives way to the other. The anchor is not touched: an attached image stays attached
    // through a change of face.
    image.prevFace = image.face;
    image.prevAlpha = image.alpha;
    image.moving = 0;
    image.alpha = 0.0f;
    image.flags = (image.flags & ~(CHARA_AIMED | CHARA_NOSCALE | CHARA_NOTFACE)) | CHARA_SHOWN;
    image.face = face;
    const FaceRow* row = face >= 0 && face < FACE_ROWS ? FaceList[face].row : nullptr;
    if (row) {
        image.w = row->w;
        image.h = row->h;
        image.srcX = row->srcX;
        image.srcY = row->srcY;
        image.srcW = row->srcW;
        image.srcH = row->srcH;
    }
}

void Demo_HideCharaImage(s32 slot)
{
    if (SlotOk(slot)) {
        DemoState.image[slot].flags &= ~CHARA_SHOWN;
        // The lowest counter at which DrawImage uses full scale, and the end of the ease in
        // Demo_CharaImagePos.
        DemoState.image[slot].counter = 12;
    }
}

void Demo_ClearCharaImage(s32 slot)
{
    if (SlotOk(slot)) {
        CharaImage& image = DemoState.image[slot];
        image.flags &= ~CHARA_SHOWN;
        image.counter = 0;
        // With both alphas at 0 neither face is drawn, so no fade is left to finish.
        image.alpha = 0.0f;
        image.prevAlpha = 0.0f;
    }
}

void Demo_AimCharaImage(s32 slot, s32 frames, s32 easeMode, s32 x0, s32 y0, s32 x1, s32 y1)
{
    // The slot is checked before it indexes the array. An image with no flags is ignored, so an
    // aim given before charaimage_set is lost.
    if (!SlotOk(slot) || DemoState.image[slot].flags == 0) {
        return;
    }
    CharaImage& image = DemoState.image[slot];
    image.flags |= CHARA_AIMED;
    image.moving = 1;
    image.easeFrame = 0;
    image.easeFrames = frames;
    image.easeMode = easeMode;
    image.from = D3DXVECTOR3(static_cast<f32>(x0), static_cast<f32>(y0), 0.0f);
    image.to = D3DXVECTOR3(static_cast<f32>(x1), static_cast<f32>(y1), 0.0f);
}

void Demo_AttachCharaImage(s32 slot, s32 target)
{
    if (!SlotOk(slot) || DemoState.image[slot].flags == 0) {
        return;
    }
    CharaImage& image = DemoState.image[slot];
    // A target that cannot be used, such as a player without a mesh, an enemy of type 0 or a
    // number past the pool, leaves the former anchor in place.
    if (target < 0) {
        if (PlayerState.mesh) {
            // A pointer into the live matrix, not a copy, so the image follows the movement. The
            // matrix must stay valid for as long as the image is attached.
            image.anchor = &PlayerState.mesh->world;
        }
    } else if (target < ENEMY_POOL_SIZE && EnemyPool[target].type != 0) {
        image.anchor = EnemyPool[target].worldMatrix;
    }
}

void Demo_CharaImagePos(s32* out, s32 side, s32 slot)
{
    // The slot picks the image and side only the half of the screen. The slot is not checked here,
    // so callers must pass 0 or 1.
    CharaImage& image = DemoState.image[slot];
    if (image.flags & CHARA_AIMED) {
        D3DXVECTOR3 p = image.to;
        if (image.moving) {
            KIV_Vec3Ease(&p, &image.from, &image.to, static_cast<u32>(image.easeFrames), image.easeMode,
                         image.easeFrame);
            // Tested after the position is worked out; from the next call on the image rests
            // exactly at its goal.
            if (image.easeFrame >= image.easeFrames) {
                image.moving = 0;
            }
        }
        out[0] = static_cast<s32>(p.x);
        out[1] = static_cast<s32>(p.y);
        return;
    }
    if (image.anchor) {
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 one(1.0f, 1.0f, 1.0f);
        D3DXVECTOR3 e;
        // Only x is used: the vector ease serves to turn the counter, 0 to 12, into a share of the
        // way. The clamp keeps that share between 0 and 1.
        KIV_Vec3Ease(&e, &zero, &one, 12, -4, image.counter);
        const f32 ease = std::clamp(e.x, 0.0f, 1.0f);
        const D3DXVECTOR3 at(image.anchor->_41, image.anchor->_42, image.anchor->_43);
        POINT screen{};
        KIV_WorldToScreen(0, &screen, &at);
        s32 x = screen.x - image.w / 2;
        // Full distance from the anchor, half the width plus 64. For a width of 180 and an anchor
        // at x = 320, d is 154, so the left image ends at 76 and the right one at 384.
        const s32 d = image.w / 2 + 64;
        x += side == 0 ? -static_cast<s32>(d * ease) : static_cast<s32>(d * ease);
        s32 y = screen.y - image.h / 2;
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow: a picture 480 high would give -48 against 48.
        out[0] = std::clamp(x, 0, std::max(0, 640 - image.w));
        out[1] = std::clamp(y, 48, std::max(48, 432 - image.h));
        return;
    }
    // Without aim or anchor the image stands on the lower bar, centred on 128 or 512. At 180 by
    // 180 that is x = 38 or 422 and y = 252.
    out[0] = (side == 0 ? 128 : 512) - image.w / 2;
    out[1] = 432 - image.h;
}

void Demo_LoadFaces(s32 stage)
{
    // A stage outside the table loads no faces, but its script is still asked for below.
    if (stage >= 0 && stage < FACE_STAGES) {
        for (s32 n = 0; n < FACE_ROWS; ++n) {
            const FaceRow& row = FaceTable[stage][n];
            if (std::strcmp(row.name, "end") == 0) {
                break;
            }
            char path[64];
            std::snprintf(path, sizeof(path), "DATA/IMAGE/2DFACE_nmip/%s", row.name);
            // The old entry is overwritten without being released, so Demo_ReleaseFaces has to run
            // before another stage is loaded.
            FaceList[n].image = KIV_Load2DObject(path, 0);
            FaceList[n].row = &row;
        }
    }
    DemoScript_Load(stage);
}

void Demo_ReleaseFaces()
{
    for (FaceListEntry& entry : FaceList) {
        if (entry.image) {
            KIV_Release2DObject(entry.image);
        }
    }
    // The images are cleared as well because they hold face numbers and anchors that would outlast
    // what they refer to.
    std::memset(FaceList, 0, sizeof(FaceList));
    std::memset(DemoState.image, 0, sizeof(DemoState.image));
}
