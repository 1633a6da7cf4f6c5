/*
 * Runs short 2D sprite effects from a fixed pool, each live record stepping through the rows that
 * Effect2DAnimTable holds for its id. Spawning claims a free slot, the update moves, scales, fades
 * and spawns children, and the draw renders the record. Frame timing is split between the two: the
 * update counts frameCounter up, and the draw compares it with the frame's duration and moves on.
 * A slot is free when its id is EFFECT2D_FREE, and spawning relies on the values a reset leaves
 * behind, so Effect2D_Initialize has to run before the first spawn.
 */
#include "Effect/Effect2D.h"

#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "Main/DebugView.h"
#include "Main/Main.h"

#include <cmath>

tagKIV2DOBJ* Effect2DTextures[EFFECT2D_TEXTURES];
Effect2DRecord Effect2DPool[EFFECT2D_POOL];

namespace {

// The order is the slot number that a frame's slot field selects.
const char* const kTextureNames[] = {
    "DATA/IMAGE/2D/EFFECT01",      "DATA/IMAGE/2D/EFFECT02",      "DATA/IMAGE/2D/EFFECT03_NMIP",
    "DATA/IMAGE/2D/EFFECT04",      "DATA/IMAGE/2D/EFFECT05_NMIP", "DATA/IMAGE/2D/EFFECT06_NMIP",
};

// The table is flat, with EFFECT2D_FRAMES rows per id, so a free record must not be passed: its id
// would index outside its own rows.
const Effect2DFrame* FrameOf(const Effect2DRecord* record)
{
    return &Effect2DAnimTable[record->id * EFFECT2D_FRAMES + record->frame];
}

f32 SinDegrees(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees)];
}

// The cosine is read from the sine table a quarter turn ahead, which is 4096 entries. The mask
// wraps the sum and needs a power-of-two table size.
f32 CosDegrees(f32 degrees)
{
    return KIV_SinTable[(KIV_SinIndex(degrees) + 4096) & (KIV_SIN_TABLE_SIZE - 1)];
}

// Tested on the draw path, where it stops the pulse and the frame advance while the sprite is
// still drawn. The update functions here do not test it.
bool Frozen()
{
    return (GameModeFlags & GAMEMODE_PAUSE) != 0 || (DebugViewFlags & DEBUGVIEW_FREEZE) != 0;
}

bool ValidId(s16 id)
{
    return id >= 0 && id < EFFECT2D_ANIMS;
}

// Returns the lowest free slot, or null when the pool is full. The slot stays free until the
// caller writes an id to it, so a second call before that returns the same one.
Effect2DRecord* TakeFree()
{
    for (u16 i = 0; i < EFFECT2D_POOL; ++i) {
        // The id is stored signed; the cast undoes sign extension so that it can match the marker.
        if (static_cast<u16>(Effect2DPool[i].id) == EFFECT2D_FREE) {
            return &Effect2DPool[i];
        }
    }
    return nullptr;
}

// Index of the frame a "next" value leads to (END is handled by callers).
u8 NextFrame(u8 current, u8 next)
{
    // A held frame gets here when it is told to finish or carries the leave flag, and then goes on
    // like a following one. From the last row the index wraps to 0.
    if (next == EFFECT2D_NEXT_FOLLOW || next == EFFECT2D_NEXT_HOLD) {
        return static_cast<u8>((current + 1) % EFFECT2D_FRAMES);
    }
    return static_cast<u8>(next % EFFECT2D_FRAMES);
}

// The offset on the uniform quadratic B-spline through the (a, b) of this
// frame and the next two.
void SplineOffset(Effect2DRecord* record)
{
    const Effect2DFrame* p[3];
    const int base = record->id * EFFECT2D_FRAMES;
    for (int k = 0; k < 3; ++k) {
        const int frame = record->frame + k;
        // Past the last row, that row is repeated, which keeps the curve from reading the next
        // animation's rows.
        p[k] = &Effect2DAnimTable[base + (frame < EFFECT2D_FRAMES ? frame : EFFECT2D_FRAMES - 1)];
    }
    const f32 t = record->t;
    // The three weights add up to 1. With a values 0, 10 and 20, t = 0 gives 5, t = 0.5 gives 10
    // and t = 1 gives 15. Each end is the midpoint of two neighbouring points, so the curve of the
    // next frame starts where this one stops.
    const f32 w0 = 0.5f * (1.0f - t) * (1.0f - t);
    const f32 w1 = 0.5f + t * (1.0f - t);
    const f32 w2 = 0.5f * t * t;
    record->offsetX = p[0]->a * w0 + p[1]->a * w1 + p[2]->a * w2;
    record->offsetY = p[0]->b * w0 + p[1]->b * w1 + p[2]->b * w2;
}

// The motion op of the current frame; false when the update ends here.
bool RunOp(Effect2DRecord* record, const Effect2DFrame* frame)
{
    const f32 a = frame->a;
    const f32 b = frame->b;
    switch (frame->op) {
    case 1:
        // In the ops that make this test, a value of 10000 or more leaves its axis as it is.
        if (a < 10000.0f) {
            record->offsetX = a;
        }
        if (b < 10000.0f) {
            record->offsetY = b;
        }
        break;
    case 2:
        record->offsetX += a;
        record->offsetY += b;
        break;
    case 3:
        record->x += a;
        record->y += b;
        break;
    case 4: {
        // Rotation is kept in radians, while the table helpers take degrees. At 90 degrees the
        // step is all in y, by b.
        const f32 degrees = record->rotation * 57.29578f;
        record->offsetX -= CosDegrees(degrees) * a;
        record->offsetY += SinDegrees(degrees) * b;
        break;
    }
    case 5:
        record->velocityX = a;
        record->velocityY = b;
        break;
    case 6:
        record->velocityX += a;
        record->velocityY += b;
        break;
    case 7:
        // Changes speed along the present direction: with a = -1, a velocity of 3 becomes 2 and
        // one of -3 becomes -2. An axis at rest stays at rest.
        if (record->velocityX > 0.0f) {
            record->velocityX += a;
        } else if (record->velocityX < 0.0f) {
            record->velocityX -= a;
        }
        if (record->velocityY > 0.0f) {
            record->velocityY += b;
        } else if (record->velocityY < 0.0f) {
            record->velocityY -= b;
        }
        break;
    case 8:
        if (a < 10000.0f) {
            // Drawn again on every update that the frame lasts, not once on entry.
            record->velocityX = KIV_RandFloat(0, -a, a);
        }
        if (b < 10000.0f) {
            record->velocityY = KIV_RandFloat(0, -b, b);
        }
        break;
    case 9:
        if (a < 10000.0f) {
            record->velocityX = KIV_RandFloat(0, 0.0f, a);
        }
        if (b < 10000.0f) {
            record->velocityY = KIV_RandFloat(0, 0.0f, b);
        }
        break;
    case 10:
        // The offset is folded into the position first, so the approach starts from where the
        // sprite is seen. The target is a centre point, hence the half size; width and height are
        // still those of the previous update, because the frame's size is copied after the op.
        // Here tStep also serves as the approach step.
        record->x += record->offsetX;
        record->y += record->offsetY;
        record->offsetX = 0.0f;
        record->offsetY = 0.0f;
        if (a < 10000.0f) {
            record->x = KIV_Approach(record->x, a - static_cast<f32>(record->width / 2), frame->tStep);
        }
        if (b < 10000.0f) {
            record->y = KIV_Approach(record->y, b - static_cast<f32>(record->height / 2), frame->tStep);
        }
        break;
    case 11:
        // On the first update of the frame the old offset becomes part of the centre; the offset
        // then traces an ellipse around it with radii a and b, t being the angle in degrees.
        if (record->frameCounter == 0) {
            record->x += record->offsetX;
            record->y += record->offsetY;
        }
        if (a < 10000.0f) {
            record->offsetX = a * SinDegrees(record->t);
        }
        if (b < 10000.0f) {
            record->offsetY = b * CosDegrees(record->t);
        }
        break;
    case 12:
        // The caller has already added tStep, so this makes the curve start at exactly 0. With a
        // tStep of 0.25 it reaches 1 on the fifth update.
        if (record->frameCounter == 0) {
            record->t = 0.0f;
        }
        SplineOffset(record);
        if (record->t >= 1.0f) {
            if (frame->next == EFFECT2D_NEXT_END) {
                Effect2D_ResetRecord(record);
            } else {
                // Pushes the counter past the duration so that the next draw leaves the frame,
                // unless it is a held one.
                record->frameCounter = 99999;
            }
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

} // namespace

// Both frees a slot and prepares it for the next spawn, which does not set scale, velocity, offset
// or fade itself.
void Effect2D_ResetRecord(Effect2DRecord* record)
{
    *record = Effect2DRecord{};
    record->id = static_cast<s16>(EFFECT2D_FREE);
    record->scaleX = 1.0f;
    record->scaleY = 1.0f;
}

void Effect2D_LoadTextures()
{
    // Pointers are cleared without a release, so textures already loaded must go through
    // Effect2D_Release first.
    for (tagKIV2DOBJ*& texture : Effect2DTextures) {
        texture = nullptr;
    }
    for (int slot = 0; slot < 6; ++slot) {
        Effect2DTextures[slot] = KIV_Load2DObject(kTextureNames[slot], 0);
    }
}

void Effect2D_Release()
{
    for (tagKIV2DOBJ*& texture : Effect2DTextures) {
        if (texture) {
            KIV_Release2DObject(texture);
            texture = nullptr;
        }
    }
}

void Effect2D_Initialize()
{
    for (Effect2DRecord& record : Effect2DPool) {
        Effect2D_ResetRecord(&record);
    }
}

// The point given is the centre of the first frame: for x = 320 and a width of 64 the record is
// stored at 288. Returns null for an id out of range or a full pool. The slot is reused once the
// effect ends, so a kept pointer may later refer to another effect.
Effect2DRecord* Effect2D_SpawnRotated(s16 id, f32 x, f32 y, f32 degrees, u8 cellColumn, u8 cellRow, s32 delay)
{
    if (!ValidId(id)) {
        return nullptr;
    }
    Effect2DRecord* record = TakeFree();
    if (!record) {
        return nullptr;
    }
    const Effect2DFrame& first = Effect2DAnimTable[id * EFFECT2D_FRAMES];
    record->id = id;
    record->index = static_cast<u16>(record - Effect2DPool);
    record->delay = delay;
    record->x = x - static_cast<f32>(first.width / 2);
    record->y = y - static_cast<f32>(first.height / 2);
    record->rotation = degrees * 0.017453292f;
    record->cellColumn = cellColumn;
    record->cellRow = cellRow;
    return record;
}

Effect2DRecord* Effect2D_Spawn(s16 id, f32 x, f32 y, s32 delay)
{
    return Effect2D_SpawnRotated(id, x, y, 0.0f, 0, 0, delay);
}

// Unlike the other spawn, x and y are stored as the top left corner, with no centring. A bad id, a
// bad parent or a full pool is silently ignored.
void Effect2D_SpawnChildRotated(u16 parent, s16 id, f32 x, f32 y, f32 degrees)
{
    if (!ValidId(id) || parent >= EFFECT2D_POOL) {
        return;
    }
    Effect2DRecord* child = TakeFree();
    if (!child) {
        return;
    }
    const Effect2DRecord& owner = Effect2DPool[parent];
    child->id = id;
    child->index = static_cast<u16>(child - Effect2DPool);
    child->x = x;
    child->y = y;
    child->rotation = degrees * 0.017453292f;
    // The owner may itself be free by now, so its id is checked before its frame is looked up.
    if (ValidId(owner.id) && (FrameOf(&owner)->flags & EFFECT2D_F_CHILD_CELL)) {
        child->cellColumn = owner.cellColumn;
        child->cellRow = owner.cellRow;
    }
    // The update walk has passed this slot already this frame.
    if (child->index < parent) {
        Effect2D_UpdateRecord(child);
    }
}

void Effect2D_SpawnChild(u16 parent, s16 id, f32 x, f32 y)
{
    Effect2D_SpawnChildRotated(parent, id, x, y, 0.0f);
}

// Sets a request that the next unfrozen draw of the record consumes. It ends the current frame,
// held or not, and so ends the effect only if that frame's next value is END.
void Effect2D_FinishAll()
{
    for (Effect2DRecord& record : Effect2DPool) {
        if (static_cast<u16>(record.id) != EFFECT2D_FREE) {
            record.flags |= EFFECT2D_FINISH;
        }
    }
}

void Effect2D_UpdateRecord(Effect2DRecord* record)
{
    // Counting down comes first, so a delay of 3 runs on the third update, and delays of 0 and 1
    // both run on the first.
    record->delay -= 1;
    if (record->delay > 0) {
        return;
    }
    // Frames that leave at once chain within one update; a table can hold no
    // more of them in a row than it has frames.
    for (int chained = 0; chained < EFFECT2D_FRAMES; ++chained) {
        const Effect2DFrame* frame = FrameOf(record);
        record->t += frame->tStep;
        if (!RunOp(record, frame)) {
            return;
        }
        // Velocity builds up in the offset, leaving x and y as the base position.
        record->offsetX += record->velocityX;
        record->offsetY += record->velocityY;
        record->width = frame->width;
        record->height = frame->height;

        record->scaleX += frame->scaleXStep;
        record->scaleY += frame->scaleYStep;
        if (record->scaleX <= 0.0f || record->scaleY <= 0.0f) {
            Effect2D_ResetRecord(record);
            return;
        }
        record->rotation += frame->rotationStep;

        // A grey frame takes fadeStep as the fade level itself; other frames add it up and free
        // the record at 255, where the drawn alpha would be 0.
        if (frame->flags & EFFECT2D_F_GREY) {
            record->fade = frame->fadeStep;
        } else {
            Value_StepFloat(&record->fade, 0.0f, 255.0f, frame->fadeStep, 0);
            if (record->fade >= 255.0f) {
                Effect2D_ResetRecord(record);
                return;
            }
        }

        // Children are spawned on every update spent in this frame, childCount at a time, not once
        // per frame. Without the at-draw flag they start at 0, 0.
        if (frame->childId != -1) {
            f32 x = 0.0f;
            f32 y = 0.0f;
            if (frame->flags & EFFECT2D_F_CHILD_AT_DRAW) {
                x = record->x + record->offsetX;
                y = record->y + record->offsetY;
            }
            const u16 self = record->index;
            for (int i = 0; i < frame->childCount; ++i) {
                Effect2D_SpawnChild(self, frame->childId, x, y);
            }
        }

        // Without the leave flag the frame stays, and the draw decides when it is over. With it,
        // the next frame runs within this same update.
        if (!(frame->flags & EFFECT2D_F_LEAVE)) {
            record->frameCounter += 1;
            return;
        }
        if (frame->next == EFFECT2D_NEXT_END) {
            Effect2D_ResetRecord(record);
            return;
        }
        record->frame = NextFrame(record->frame, frame->next);
        record->frameCounter = 0;
    }
}

// Slots are walked in rising order, so a child placed in a higher slot than its parent gets its
// first update later in the same walk.
void Effect2D_UpdateAll()
{
    for (Effect2DRecord& record : Effect2DPool) {
        if (static_cast<u16>(record.id) != EFFECT2D_FREE) {
            Effect2D_UpdateRecord(&record);
        }
    }
}

// The top byte of the colour is control data: its low four bits, doubled, are the degrees added
// per draw, and the next three bits choose red, green and blue for pulsing. For 0x15FF8040 the
// step is 10 degrees and red pulses; at 60 degrees red falls to about 127, while green and blue
// stay. The returned top byte is 0, left for the alpha.
u32 Effect2D_PulseColour(Effect2DRecord* record, const Effect2DFrame* frame)
{
    const u32 colour = frame->colour;
    if (!Frozen()) {
        record->pulse += static_cast<f32>(((colour >> 24) & 0xF) * 2);
        if (record->pulse > 360.0f) {
            record->pulse -= 360.0f;
        }
    }
    const f32 p = std::fabs(CosDegrees(record->pulse));
    u32 channels[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
    const u32 pulseBits[3] = {0x10000000, 0x20000000, 0x40000000};
    for (int c = 0; c < 3; ++c) {
        if (colour & pulseBits[c]) {
            channels[c] = static_cast<u32>(static_cast<f32>(channels[c]) * p);
        }
    }
    return channels[0] << 16 | channels[1] << 8 | channels[2];
}

void Effect2D_DrawRecord(Effect2DRecord* record)
{
    const Effect2DFrame* frame = FrameOf(record);
    const u32 rgb = Effect2D_PulseColour(record, frame);
    if (!(frame->flags & EFFECT2D_F_HIDDEN)) {
        const u32 alpha = static_cast<u32>(255.0f - record->fade) & 0xFF;
        // The multiplication copies alpha into all four bytes, so a fade of 55 gives 0xC8C8C8C8
        // and the pulsed colour is not used.
        const u32 colour = (frame->flags & EFFECT2D_F_GREY) ? alpha * 0x01010101u : (alpha << 24 | rgb);
        KIV_Render2DObjectEx(record->x + record->offsetX, record->y + record->offsetY, record->width, record->height,
                             Effect2DTextures[frame->slot % EFFECT2D_TEXTURES],
                             frame->sourceX + record->cellColumn * frame->sourceWidth,
                             frame->sourceY + record->cellRow * frame->sourceHeight, frame->sourceWidth,
                             frame->sourceHeight, static_cast<u8>(frame->flags & EFFECT2D_F_PIVOT), record->scaleX,
                             record->scaleY, record->rotation, frame->blendMode, colour);
    }
    if (Frozen()) {
        return;
    }
    const bool finish = (record->flags & EFFECT2D_FINISH) != 0;
    // With one update per draw, a duration of 3 shows the frame three times: the counter is 1, 2
    // and then 3 when tested. The test follows the rendering, so the last showing is not lost.
    if (!finish && (frame->next == EFFECT2D_NEXT_HOLD || record->frameCounter < frame->duration)) {
        return;
    }
    // Cleared here so that one request ends one frame, not the whole chain.
    record->flags &= ~EFFECT2D_FINISH;
    if (frame->next == EFFECT2D_NEXT_END) {
        Effect2D_ResetRecord(record);
        return;
    }
    record->frame = NextFrame(record->frame, frame->next);
    record->frameCounter = 0;
}

void Effect2D_DrawAll(s32 pass)
{
    for (Effect2DRecord& record : Effect2DPool) {
        if (static_cast<u16>(record.id) == EFFECT2D_FREE || record.delay > 0) {
            continue;
        }
        const Effect2DFrame* frame = FrameOf(&record);
        const s32 base = (frame->flags & EFFECT2D_F_LAYERED) ? 2 : 0;
        // Passes 0 and 1 take the unlayered records and 2 and 3 the layered ones, split by blend
        // mode. A blend mode not listed is skipped in every pass, and since the draw also advances
        // frames, such a frame is left only through the update.
        s32 recordPass;
        switch (frame->blendMode) {
        case 0:
        case 8:
        case 16:
            recordPass = base;
            break;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
            recordPass = base + 1;
            break;
        default:
            continue;
        }
        if (recordPass != pass) {
            continue;
        }
        ++Effect2DDrawCounter;
        Effect2D_DrawRecord(&record);
    }
}
