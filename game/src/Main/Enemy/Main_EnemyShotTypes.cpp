// The seven stages' enemy shot types, 48 rows each. Row 0 of every stage is
// inert; the rows the stages' scripts fire are filled in below, the others
// stay undefined (kind 0: no shot).
#include "Main/Enemy/Main_EnemyShot.h"

#include <array>

namespace {

using Block = std::array<ShotParamRecord, SHOT_TYPE_COUNT>;

// Pairs a record with its place in the block, so a stage lists only the types it defines.
struct Row {
    s32 index;
    ShotParamRecord record;
};

ShotParamRecord Type(s32 kind, s16 mesh, s16 life, f32 speed, f32 accel, f32 maxSpeed, f32 minSpeed, f32 turnRate,
                     std::array<s32, 4> windows, f32 drift, f32 driftDecay, D3DXVECTOR3 scale,
                     std::array<s32, 4> hitShapes, std::array<s32, 4> sounds, u32 effectBits, u32 flags)
{
    // Starting from zero gives a defined value to any field that is not set below.
    ShotParamRecord r{};
    r.kind = kind;
    r.mesh = mesh;
    r.life = life;
    r.speed = speed;
    r.accel = accel;
    r.maxSpeed = maxSpeed;
    r.minSpeed = minSpeed;
    r.turnRate = turnRate;
    for (s32 n = 0; n < 4; ++n) {
        r.homingWindows[n] = windows[n];
        r.hitShapes[n] = hitShapes[n];
        r.sounds[n] = sounds[n];
    }
    r.drift = drift;
    r.driftDecay = driftDecay;
    r.scale = scale;
    r.effectBits = effectBits;
    r.flags = flags;
    return r;
}

constexpr std::array<s32, 4> kNoWindows = {0, 0, 0, 0};
constexpr std::array<s32, 4> kNoSounds = {0, 0, 0, 0};
const D3DXVECTOR3 kUnit(1.0f, 1.0f, 1.0f);

// Kind 1, mesh 0, life 300, still, hit shape 0, silent.
ShotParamRecord Inert()
{
    return Type(1, 0, 300, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, kNoWindows, 0.0f, 0.0f, kUnit, {0, -1, -1, -1}, kNoSounds,
                0, 0);
}

Block MakeBlock(std::initializer_list<Row> rows)
{
    Block block{};
    for (ShotParamRecord& record : block) {
        for (s32& hit : record.hitShapes) {
            // Unused hit shapes must be -1, because 0 is a real shape index, the one the inert row
            // uses; zeroed memory alone would give every row shape 0.
            hit = -1;
        }
    }
    block[0] = Inert();
    for (const Row& row : rows) {
        // Rows are written after the inert one and in list order, so an entry for index 0 would
        // replace it and a repeated index keeps the last. Each index must be below
        // SHOT_TYPE_COUNT.
        block[row.index] = row.record;
    }
    return block;
}

// Row 3 has an empty first window and a second of 30 to 59, so its homing by age skips the 45
// degree test. Row 13 is a beam whose life of -1 never expires by age.
const Block kStage0 = MakeBlock({
    {3, Type(1, 2, 300, 0.1f, 1.02f, 0.2f, 0.0f, 0.1f, {0, 0, 30, 60}, 0.0f, 0.0f, kUnit, {1, -1, -1, -1},
             {12, 0, 0, 0}, 0x2, 0x615C)},
    {4, Type(1, 5, 180, 0.2f, 1.0f, 1.0f, 0.0f, 0.0f, kNoWindows, 0.0f, 0.0f, D3DXVECTOR3(1.0f, 1.0f, 1.5f),
             {2, 3, 4, 5}, {13, 0, 0, 0}, 0x1, 0x80000)},
    {13, Type(2, 0, -1, 0.25f, 1.0f, 1.0f, 0.0f, 0.0f, kNoWindows, 0.0f, 0.0f, kUnit, {7, -1, -1, -1},
              {14, -15, 0, 0}, 0, 0x4D806)},
});
// An empty list still yields a full block: the inert row 0 and 47 rows of kind 0.
const Block kStage1 = MakeBlock({});
const Block kStage2 = MakeBlock({});
const Block kStage3 = MakeBlock({
    {18, Type(1, 0, 300, 0.1f, 1.0f, 1.0f, -1.0f, 1.0f, kNoWindows, 0.2f, 0.5f, D3DXVECTOR3(2.0f, 2.0f, 2.0f),
              {6, -1, -1, -1}, {10, 0, 0, 0}, 0x10, 0x84421)},
});
// Speed and limit are both 0.6 and the life is 30, so this shot covers about 18 units.
const Block kStage4 = MakeBlock({
    {15, Type(1, 7, 30, 0.6f, 1.0f, 0.6f, 0.0f, 0.0f, kNoWindows, 0.0f, 0.0f, D3DXVECTOR3(5.0f, 5.0f, 5.0f),
              {14, -1, -1, -1}, {14, 0, 0, 0}, 0x800, 0x402)},
});
const Block kStage5 = MakeBlock({});
// At 1.6 a frame this beam grows 40 units in 25 frames, well within its life of 60.
const Block kStage6 = MakeBlock({
    {4, Type(2, 0, 60, 1.6f, 1.0f, 5.0f, 0.0f, 0.0f, kNoWindows, 0.0f, 0.0f, D3DXVECTOR3(0.5f, 0.5f, 0.5f),
             {12, -1, -1, -1}, {14, -15, 0, 0}, 0, 0x14D806)},
});

} // namespace

// Indexed by stage, then by type, so the order here must follow the stage numbers. The pointers
// refer to the static blocks above and stay valid for the whole run.
const ShotParamRecord* const ShotParamTables[SHOT_STAGES] = {
    kStage0.data(), kStage1.data(), kStage2.data(), kStage3.data(), kStage4.data(), kStage5.data(), kStage6.data(),
};
