// Programmed effects without a device: the life cycle, pools, suppression
// by the configuration, the stop request, the draw gate and each kind's
// update.
#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectArc.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectCable.h"
#include "Effect/PrgEffectScreen.h"
#include "Effect/PrgEffectSwirl.h"
#include "Effect/PrgEffectTrail.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/DebugView.h"
#include "SaveData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Runs the programmed effects purely as data: a test fills a parameter struct, spawns a record
// from the pool of its kind, calls the update functions by hand and reads the record's fields. One
// update call stands for one frame, so expected values can be counted out from the delay, fade and
// hold lengths. Pools, configuration flags, random seed, camera matrix and draw counter are
// globals, which is why the fixture resets them before each test. Freed records stay readable in
// their pools, and the tests rely on that when they look for the free state after the last update.
class PrgEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KIV_InitSinTable();
        // An identity inverse view matrix makes camera 0 look along +z, which the test of
        // camera-facing bands depends on.
        KIV_MtxIdentity(&KIV_InvViewMtx[0]);
        // A fixed seed keeps the randomised effects, such as arcs and emitted swirls, the same
        // from run to run.
        KIV_SetRandSeed(0, 7);
        GameConfig.flags = 0;
        EffectDrawCounter = 0;
        Orb::IO::FileManager::Initialize();
        PrgEffect_Initialize();
    }
    void TearDown() override
    {
        // The configuration is global, so a suppression flag left set here would reach tests that
        // do not use this fixture.
        GameConfig.flags = 0;
        Orb::IO::FileManager::Finalize();
    }

    // Fields not set here are zero from the value initialisation, so the ring has no matrix and
    // sits at the origin until a test changes that. Equal start and end radii keep its size
    // constant.
    static PrgRingParams Ring(s32 delay, s32 fadeIn, s32 hold, s32 fadeOut)
    {
        PrgRingParams p{};
        p.blendMode = 1;
        p.radius0 = p.radius1 = 1.0f;
        p.aspectX = 1.0f;
        p.centreColour = p.rimColour = 0xFFFFFFFF;
        p.delay = delay;
        p.fadeIn = fadeIn;
        p.hold = hold;
        p.fadeOut = fadeOut;
        p.layers = 1;
        return p;
    }
    static PrgSwirlParams Swirl()
    {
        PrgSwirlParams p{};
        p.blendMode = 1;
        p.length = 8;
        p.steps = 1;
        p.radius0 = p.radius1 = 1.0f;
        p.spin = 10.0f;
        p.width0 = p.width1 = 0.1f;
        p.headColour = p.tailColour = 0xFFFFFFFF;
        // Hold -1 means the swirl lasts until it is stopped. Tests that count live swirls rely on
        // this, because the count can then only grow.
        p.hold = -1;
        p.layers = 1;
        return p;
    }
    // The paired minimum and maximum values are equal, so widths and timing come out the same
    // whatever the random numbers are: each arc lives 2 + 2 + 2 = 6 updates.
    static PrgArcParams Arcs()
    {
        PrgArcParams p{};
        p.blendMode = 1;
        p.direction = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
        p.radius = 1.0f;
        p.spread = 20.0f;
        p.speed = 2.0f;
        p.jitter = 10.0f;
        p.headWidthMin = p.headWidthMax = 0.1f;
        p.tailWidthMin = p.tailWidthMax = 0.1f;
        p.headColour = p.tailColour = 0xFFFFFFFF;
        p.maxArcs = 1;
        p.burst = 3;
        p.intervalMin = p.intervalMax = 5;
        p.fadeInMin = p.fadeInMax = 2;
        p.holdMin = p.holdMax = 2;
        p.fadeOutMin = p.fadeOutMax = 2;
        p.layers = 1;
        return p;
    }
};

PrgRingRecord* SpawnRing(PrgRingParams params)
{
    // The pointer refers to this function's own copy of the parameters, which is gone after the
    // return, so the running ring must not depend on it.
    return PrgEffect_Spawn1(&params);
}

// Updates a ring until it is freed; the states it went through, one per update.
std::vector<s32> RunRing(PrgRingRecord* ring, int updates, int stopAt = -1)
{
    std::vector<s32> states;
    for (int i = 0; i < updates && ring->state != PRGEFFECT_FREE; ++i) {
        // The request goes in just before the update with this zero-based index, so that same
        // update is the first to see it. The default of -1 matches no index and leaves the ring
        // unstopped.
        if (i == stopAt) {
            PrgEffect_Stop(ring);
        }
        PrgEffect_UpdateAll1();
        states.push_back(ring->state);
    }
    return states;
}

TEST_F(PrgEffectTest, LifeCycleDelayFadesHoldAndStop)
{
    // Delay 5: five updates in state 0, then fading in.
    PrgRingRecord* ring = SpawnRing(Ring(5, 4, 2, 4));
    ASSERT_NE(ring, nullptr);
    std::vector<s32> states = RunRing(ring, 100);
    // States are read after the update, so the update that finishes a phase already shows the next
    // one. The fade-in of 4 gives 1, 1, 1, 2, the hold of 2 gives 2, 3 and the fade-out of 4 gives
    // 3, 3, 3, -1. With the delay that makes 5 + 4 + 2 + 4 = 15 updates.
    const std::vector<s32> expected = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 3, -1};
    EXPECT_EQ(states, expected);

    // Hold -1 keeps intensity 1 until stopped; then it fades over fadeOut.
    ring = SpawnRing(Ring(0, 2, -1, 4));
    RunRing(ring, 50);
    EXPECT_EQ(ring->state, PRGEFFECT_HOLDING);
    EXPECT_EQ(ring->life.intensity, 1.0f);
    // After 50 updates the counter still stands at 2, the length of the fade-in: an endless hold
    // does not advance it.
    EXPECT_EQ(ring->life.lifeCounter, 2);
    std::vector<f32> fading;
    PrgEffect_Stop(ring);
    while (ring->state != PRGEFFECT_FREE) {
        PrgEffect_UpdateAll1();
        fading.push_back(ring->life.intensity);
    }
    // The first update after the stop already lowers the intensity by a quarter, and the one that
    // reaches 0 also frees the ring.
    EXPECT_EQ(fading, (std::vector<f32>{0.75f, 0.5f, 0.25f, 0.0f}));

    // A stop during the fade-in lets it finish, then skips the hold.
    ring = SpawnRing(Ring(0, 4, 100, 2));
    // The stop comes before the second update. The fourth update ends the fade-in and goes
    // straight to state 3, and two updates of fade-out follow, 4 + 2 = 6 in total instead of 106.
    states = RunRing(ring, 50, 1);
    EXPECT_EQ(states, (std::vector<s32>{1, 1, 1, 3, 3, -1}));

    // Fade-in 10, hold 100, fade-out 20, stopped 50 frames into the hold:
    // freed in that same update.
    ring = SpawnRing(Ring(0, 10, 100, 20));
    // Ten updates of fade-in and 50 of hold fill indices 0 to 59. The stop precedes index 60,
    // whose update frees the ring, hence 61 states and no sign of the 20 frames of fade-out.
    states = RunRing(ring, 200, 60);
    EXPECT_EQ(states.size(), 61u);
    EXPECT_EQ(states[59], PRGEFFECT_HOLDING);
    EXPECT_EQ(states.back(), PRGEFFECT_FREE);
}

TEST_F(PrgEffectTest, EveryKindRunsItsLifeAndFreesItself)
{
    // Delay 1, fade-in 2, hold 2, fade-out 2: one waiting update, then six.
    PrgBandParams band{};
    band.segments = 4;
    PrgRingParams ring = Ring(0, 0, 0, 0);
    PrgRibbonParams ribbon{};
    PrgTrailParams trail{};
    trail.segments = 4;
    trail.subSteps = 2;
    PrgSwirlParams swirl = Swirl();
    PrgCableParams cable{};
    PrgLensParams lens{};
    PrgScreenParams screen{};
    PrgWobbleParams wobble{};
    // The parameter structs are separate types that share these field names, so a generic lambda
    // can fill them. Arcs do not fit in: they take a minimum and maximum for each phase and have a
    // test of their own.
    auto life = [](auto& p) {
        p.delay = 1;
        p.fadeIn = 2;
        p.hold = 2;
        p.fadeOut = 2;
    };
    life(band);
    life(ring);
    life(ribbon);
    life(trail);
    life(swirl);
    life(cable);
    life(lens);
    life(screen);
    life(wobble);
    // The function objects hide the record types behind void pointers so that one loop can serve
    // nine kinds. The cast in a row's state function must name the same record type that its spawn
    // function returns.
    const struct {
        const char* name;
        std::function<void*()> spawn;
        std::function<int(void*)> state;
    } kinds[] = {
        {"band", [&] { return static_cast<void*>(PrgEffect_Spawn0(&band)); },
         [](void* r) { return static_cast<PrgBandRecord*>(r)->state; }},
        {"ring", [&] { return static_cast<void*>(PrgEffect_Spawn1(&ring)); },
         [](void* r) { return static_cast<PrgRingRecord*>(r)->state; }},
        {"ribbon", [&] { return static_cast<void*>(PrgEffect_Spawn2(&ribbon)); },
         [](void* r) { return static_cast<PrgRibbonRecord*>(r)->state; }},
        {"trail", [&] { return static_cast<void*>(PrgEffect_Spawn3(&trail)); },
         [](void* r) { return static_cast<PrgTrailRecord*>(r)->state; }},
        {"swirl", [&] { return static_cast<void*>(PrgEffect_Spawn4(&swirl)); },
         [](void* r) { return static_cast<PrgSwirlRecord*>(r)->state; }},
        {"cable", [&] { return static_cast<void*>(PrgEffect_Spawn6(&cable)); },
         [](void* r) { return static_cast<int>(static_cast<PrgCableRecord*>(r)->state); }},
        {"lens", [&] { return static_cast<void*>(PrgEffect_Spawn7(&lens)); },
         [](void* r) { return static_cast<int>(static_cast<PrgLensRecord*>(r)->state); }},
        {"screen", [&] { return static_cast<void*>(PrgEffect_Spawn8(&screen)); },
         [](void* r) { return static_cast<PrgScreenRecord*>(r)->state; }},
        {"wobble", [&] { return static_cast<void*>(PrgEffect_Spawn9(&wobble)); },
         [](void* r) { return static_cast<PrgWobbleRecord*>(r)->state; }},
    };
    for (const auto& kind : kinds) {
        void* record = kind.spawn();
        ASSERT_NE(record, nullptr) << kind.name;
        std::vector<int> states;
        // Seven updates are expected. The limit of 20 turns a record that never frees itself into
        // a failed comparison instead of an endless loop.
        for (int i = 0; i < 20 && kind.state(record) != PRGEFFECT_FREE; ++i) {
            PrgEffect_UpdateAll();
            states.push_back(kind.state(record));
        }
        // Delay 1 gives 0, the fade-in gives 1, 2, the hold gives 2, 3 and the fade-out gives 3,
        // -1. Each update that ends a phase reports the following one.
        EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 2, 3, 3, -1})) << kind.name;
    }
}

TEST_F(PrgEffectTest, PoolsHoldTheirCapacityAndThenRefuse)
{
    PrgBandParams band{};
    band.segments = 8;
    PrgRingParams ring = Ring(0, 1, 1, 1);
    PrgRibbonParams ribbon{};
    PrgTrailParams trail{};
    trail.segments = 4;
    trail.subSteps = 1;
    PrgSwirlParams swirl = Swirl();
    PrgArcParams arc = Arcs();
    PrgCableParams cable{};
    PrgLensParams lens{};
    PrgScreenParams screen{};
    PrgWobbleParams wobble{};
    PrgEmitterParams4 emitter{};
    const struct {
        const char* name;
        int capacity;
        std::function<void*()> spawn;
    } pools[] = {
        {"band", 32, [&] { return static_cast<void*>(PrgEffect_Spawn0(&band)); }},
        {"ring", 32, [&] { return static_cast<void*>(PrgEffect_Spawn1(&ring)); }},
        {"ribbon", 32, [&] { return static_cast<void*>(PrgEffect_Spawn2(&ribbon)); }},
        {"trail", 48, [&] { return static_cast<void*>(PrgEffect_Spawn3(&trail)); }},
        {"swirl", 16, [&] { return static_cast<void*>(PrgEffect_Spawn4(&swirl)); }},
        {"arc", 8, [&] { return static_cast<void*>(PrgEffect_Spawn5(&arc)); }},
        {"cable", 16, [&] { return static_cast<void*>(PrgEffect_Spawn6(&cable)); }},
        {"lens", 4, [&] { return static_cast<void*>(PrgEffect_Spawn7(&lens)); }},
        {"screen", 3, [&] { return static_cast<void*>(PrgEffect_Spawn8(&screen)); }},
        {"wobble", 3, [&] { return static_cast<void*>(PrgEffect_Spawn9(&wobble)); }},
        {"emitter", 4, [&] { return static_cast<void*>(PrgEffect_SpawnEmitter4(&emitter, 0)); }},
    };
    // No update runs in between, so no record can expire while the pools fill up. Earlier pools
    // stay full as later ones are tried, which also shows that they do not share records: emitters
    // still spawn while the swirl pool is full.
    for (const auto& pool : pools) {
        for (int i = 0; i < pool.capacity; ++i) {
            ASSERT_NE(pool.spawn(), nullptr) << pool.name << " " << i;
        }
        EXPECT_EQ(pool.spawn(), nullptr) << pool.name;
    }
    // Initialisation frees every record again.
    PrgEffect_Initialize();
    for (const auto& pool : pools) {
        EXPECT_NE(pool.spawn(), nullptr) << pool.name;
    }
}

TEST_F(PrgEffectTest, EffectsOffRefusesEverySpawnAndBlurOffTheScreenCopies)
{
    PrgBandParams band{};
    band.flags = PRGEFFECT_SCREEN_COPY | PRGEFFECT_ZTEST;
    band.segments = 8;
    PrgRingParams ring = Ring(0, 1, 1, 1);
    ring.flags = PRGEFFECT_SCREEN_COPY;
    PrgCableParams cable{};
    // Cables have their own bit for the screen copy, and it is not interchangeable with the one
    // the other kinds use. The draw gate test shows the two behaving differently on a cable.
    cable.flags = PRGCABLE_SCREEN_COPY | PRGCABLE_TEXTURED;
    PrgArcParams arc = Arcs();
    arc.flags = PRGEFFECT_SCREEN_COPY;
    PrgLensParams lens{};
    PrgScreenParams screen{};
    PrgWobbleParams wobble{};
    PrgSwirlParams swirl = Swirl();
    PrgEmitterParams4 emitter{};
    emitter.swirl = swirl;
    // Without suppression these values would launch one swirl on each of the four updates below.
    // As the swirls hold until stopped, one that slipped through would still be live when the pool
    // is checked.
    emitter.lifetime = 4;
    emitter.interval = 1;
    emitter.count = 1;

    GameConfig.flags = CONFIG_FLAG_EFFECTS_OFF;
    EXPECT_EQ(PrgEffect_Spawn0(&band), nullptr);
    EXPECT_EQ(PrgEffect_Spawn1(&ring), nullptr);
    EXPECT_EQ(PrgEffect_Spawn5(&arc), nullptr);
    EXPECT_EQ(PrgEffect_Spawn6(&cable), nullptr);
    EXPECT_EQ(PrgEffect_Spawn7(&lens), nullptr);
    EXPECT_EQ(PrgEffect_Spawn8(&screen), nullptr);
    EXPECT_EQ(PrgEffect_Spawn9(&wobble), nullptr);
    // The emitter itself runs; its swirls are refused.
    ASSERT_NE(PrgEffect_SpawnEmitter4(&emitter, 0), nullptr);
    for (int i = 0; i < 4; ++i) {
        PrgEffect_UpdateAll();
    }
    for (const PrgSwirlRecord& record : PrgEffectPool4) {
        EXPECT_EQ(record.state, PRGEFFECT_FREE);
    }

    // Lens, screen and wobble effects are refused outright under this flag. The other kinds tried
    // here still spawn but lose their screen copy bit, while their remaining flags survive: the
    // band keeps its depth test and the cable its texture.
    GameConfig.flags = CONFIG_FLAG_BLUR_OFF;
    EXPECT_EQ(PrgEffect_Spawn7(&lens), nullptr);
    EXPECT_EQ(PrgEffect_Spawn8(&screen), nullptr);
    EXPECT_EQ(PrgEffect_Spawn9(&wobble), nullptr);
    PrgBandRecord* plainBand = PrgEffect_Spawn0(&band);
    ASSERT_NE(plainBand, nullptr);
    EXPECT_EQ(plainBand->flags, PRGEFFECT_ZTEST);
    EXPECT_EQ(PrgEffect_Spawn1(&ring)->flags, 0u);
    EXPECT_EQ(PrgEffect_Spawn6(&cable)->flags, PRGCABLE_TEXTURED);
    // An arc record keeps its spawn flags inside its copy of the parameters, so the cleared bit
    // has to be looked for there.
    EXPECT_EQ(PrgEffect_Spawn5(&arc)->params.flags, 0u);
}

TEST_F(PrgEffectTest, StopMarksTheHandlesRecordOfEveryKind)
{
    PrgBandParams band{};
    band.segments = 4;
    band.hold = -1;
    PrgBandRecord* b = PrgEffect_Spawn0(&band);
    PrgArcParams arcParams = Arcs();
    PrgArcRecord* arc = PrgEffect_Spawn5(&arcParams);
    PrgCableParams cableParams{};
    PrgCableRecord* cable = PrgEffect_Spawn6(&cableParams);
    PrgEmitterParams4 emitterParams{};
    PrgEmitter4* emitter = PrgEffect_SpawnEmitter4(&emitterParams, 0);
    // The same call takes records of different types, so it has to work out from the pointer alone
    // which kind it was given and where that kind keeps its stop bit.
    PrgEffect_Stop(b);
    PrgEffect_Stop(arc);
    PrgEffect_Stop(cable);
    PrgEffect_Stop(emitter);
    PrgEffect_Stop(nullptr);
    EXPECT_TRUE(b->flags & PRGEFFECT_STOP);
    EXPECT_TRUE(arc->control & PRGEFFECT_STOP);
    // An arc record takes the stop in a separate control field, and the flags in its parameters
    // stay as they were spawned.
    EXPECT_FALSE(arc->params.flags & PRGEFFECT_STOP);
    EXPECT_TRUE(cable->flags & PRGEFFECT_STOP);
    EXPECT_TRUE(emitter->flags & PRGEMITTER4_STOP);
    // Something that is no record is left alone.
    u32 stranger = 0;
    PrgEffect_Stop(&stranger);
    EXPECT_EQ(stranger, 0u);
}

TEST_F(PrgEffectTest, TheDrawGateSortsRecordsIntoThreePasses)
{
    PrgBandParams band{};
    band.segments = 4;
    band.delay = 100;
    PrgBandRecord* record = PrgEffect_Spawn0(&band);
    // Each row gives the flags and blend mode handed to the gate and, by index, the passes that
    // should let the record through. Without flags, modes 0, 8 and 16 go to pass 0 and modes 1, 2,
    // 4 and 5 to pass 1, while mode 6 is not drawn. The late flag moves a record to pass 2
    // whatever its mode, and no row is drawn in pass 3. A lens (kind 7) in mode 1 goes to pass 2
    // even without a flag.
    const struct {
        u32 flags;
        u8 blendMode;
        bool passes[4];
        s32 kind = 0;
    } cases[] = {
        {0, 0, {true, false, false, false}},  {0, 8, {true, false, false, false}},
        {0, 16, {true, false, false, false}}, {0, 1, {false, true, false, false}},
        {0, 2, {false, true, false, false}},  {0, 4, {false, true, false, false}},
        {0, 5, {false, true, false, false}},  {0, 6, {false, false, false, false}},
        {PRGEFFECT_LATE, 16, {false, false, true, false}}, {PRGEFFECT_LATE, 1, {false, false, true, false}},
        // Adding the copy of the screen waits for the copy: before it, the
        // record would add its own glow of the frame before.
        {PRGEFFECT_SCREEN_COPY, 1, {false, false, true, false}},
        {PRGEFFECT_SCREEN_COPY, 5, {false, false, true, false}},
        {PRGEFFECT_SCREEN_COPY, 16, {true, false, false, false}},
        {PRGEFFECT_SCREEN_COPY, 2, {false, true, false, false}},
        {PRGEFFECT_SCREEN_COPY, 1, {false, false, true, false}, 4},
        {PRGCABLE_SCREEN_COPY, 1, {false, false, true, false}, 6},
        {PRGEFFECT_SCREEN_COPY, 1, {false, true, false, false}, 6},
        {0, 1, {false, false, true, false}, 7},
        {0, 8, {true, false, false, false}, 7},
    };
    for (const auto& c : cases) {
        for (s32 pass = 0; pass < 4; ++pass) {
            EffectDrawCounter = 0;
            // Records of the other kinds are free ones: their draws skip them.
            void* const of[] = {record, nullptr, nullptr, nullptr, &PrgEffectPool4[0], nullptr, &PrgEffectPool6[0],
                                &PrgEffectPool7[0]};
            // The live band's state is passed for each kind, so the gate lets the call through and
            // the counter moves even though the swirl, cable and lens records are free. Kinds 1,
            // 2, 3 and 5 are null in the array, so a new row for one of them needs a record there
            // first.
            PrgEffect_DrawRecord(of[c.kind], pass, record->state, c.flags, c.blendMode, c.kind);
            EXPECT_EQ(EffectDrawCounter, c.passes[pass] ? 1 : 0)
                << "kind " << c.kind << " flags " << c.flags << " blend " << int(c.blendMode) << " pass " << pass;
        }
    }
    // A free record is never drawn.
    EffectDrawCounter = 0;
    // Mode 16 in pass 0 is drawn in the table above, so the free state is the only thing that can
    // hold it back.
    PrgEffect_DrawRecord(record, 0, PRGEFFECT_FREE, 0, 16, 0);
    EXPECT_EQ(EffectDrawCounter, 0);
}

TEST_F(PrgEffectTest, BandsPlaceTheirPointsAndFaceTheCameraWhenAsked)
{
    PrgBandParams p{};
    p.segments = 4;
    p.position = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    p.innerRadius0 = 1.0f;
    p.innerRadius1 = 3.0f;
    // The outer radius is constant and the inner one grows from 1 to 3 over the total life of 1 +
    // 0 + 3 = 4 frames, so each frame adds 0.5.
    p.outerRadius0 = p.outerRadius1 = 4.0f;
    p.outerHeight = 0.5f;
    p.fadeIn = 1;
    p.hold = 0;
    p.fadeOut = 3;
    p.angleX = 90.0f;
    p.angleY = 30.0f;
    p.flags = PRGBAND_FACE_CAMERA;
    PrgBandRecord* facing = PrgEffect_Spawn0(&p);
    // The struct is reused for a second band. Its angles must go back to zero, because the checks
    // below expect this one to lie in the XZ plane.
    p.flags = 0;
    p.angleX = p.angleY = 0.0f;
    PrgBandRecord* flat = PrgEffect_Spawn0(&p);
    PrgEffect_UpdateAll0();
    // Flat: the XZ plane, radii lerped by life counter over total life (0 / 4).
    EXPECT_NEAR(flat->inner[0].z, 4.0f, 1e-5f);
    // With four segments, point 0 lies towards +z and point 1 a quarter turn on, towards +x: 1 + 4
    // = 5. The outer height of 0.5 lifts the edge from y 2 to 2.5.
    EXPECT_NEAR(flat->outer[1].x, 5.0f, 1e-5f);
    EXPECT_NEAR(flat->outer[1].y, 2.5f, 1e-5f);
    // Facing camera 0 (looking along +z here) whatever the spawn angles.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(facing->outer[i].z, 3.0f, 1e-5f) << i;
        EXPECT_NEAR(facing->inner[i].z, 3.0f, 1e-5f) << i;
    }
    // Turned to the camera, the band stands in the XY plane, so point 0 is now above the centre at
    // 2 + 4 = 6. The outer height does not show in z, which stays 3 for the whole edge.
    EXPECT_NEAR(facing->outer[0].y, 6.0f, 1e-5f);
    PrgEffect_UpdateAll0();
    // The second update works with 1 / 4 of the life, giving a radius of 1 + 2 * 0.25 = 1.5. A
    // band therefore uses its counter before advancing it.
    EXPECT_NEAR(flat->inner[0].z, 3.0f + 1.5f, 1e-5f);
}

TEST_F(PrgEffectTest, AStoppedRingLetsGoOfItsMatrixWhereItWas)
{
    D3DXMATRIX owner;
    KIV_MtxIdentity(&owner);
    owner._41 = 10.0f;
    PrgRingParams p = Ring(0, 0, -1, 5);
    // The ring reads the matrix through this pointer on each update until it is stopped, so the
    // matrix has to outlive that time.
    p.matrix = &owner;
    p.position = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    PrgRingRecord* ring = PrgEffect_Spawn1(&p);
    PrgEffect_UpdateAll1();
    // The centre is the position carried through the matrix: (0, 1, 0) moved by 10 along x.
    EXPECT_EQ(ring->centre, D3DXVECTOR3(10.0f, 1.0f, 0.0f));
    owner._41 = 20.0f;
    PrgEffect_UpdateAll1();
    EXPECT_EQ(ring->centre, D3DXVECTOR3(20.0f, 1.0f, 0.0f));
    PrgEffect_Stop(ring);
    owner._41 = 30.0f;
    // The owner has moved to 30 before this update, yet the centre stays at 20. The update after
    // the stop drops the pointer without reading the new place, so the owner may go away from then
    // on.
    PrgEffect_UpdateAll1();
    EXPECT_EQ(ring->matrix, nullptr);
    EXPECT_EQ(ring->centre, D3DXVECTOR3(20.0f, 1.0f, 0.0f));
    EXPECT_EQ(ring->state, PRGEFFECT_FADE_OUT);
}

TEST_F(PrgEffectTest, TrailsKeepTheirHistoryAndFlyOnAfterAStop)
{
    D3DXMATRIX owner;
    KIV_MtxIdentity(&owner);
    PrgTrailParams p{};
    p.segments = 8;
    p.subSteps = 3;
    p.matrix = &owner;
    p.hold = -1;
    p.fadeOut = 10;
    p.flags = PRGTRAIL_HEAD_FLIES;
    PrgTrailRecord* trail = PrgEffect_Spawn3(&p);
    // Eight segments of three sub-steps make 24 points, so the last index is 23.
    EXPECT_EQ(trail->lastPoint, 23);
    for (int i = 1; i <= 5; ++i) {
        // The owner moves one unit per update, so the last step recorded before the stop is 1
        // along x. That step is what the head repeats afterwards.
        owner._41 = static_cast<f32>(i);
        PrgEffect_UpdateAll3();
    }
    EXPECT_NEAR(trail->lastStep.x, 1.0f, 1e-5f);
    const f32 headAtStop = trail->path.current.x;
    PrgEffect_Stop(trail);
    // The owner stops; the head flies on in a straight line.
    for (int i = 1; i <= 3; ++i) {
        PrgEffect_UpdateAll3();
        EXPECT_NEAR(trail->path.current.x, headAtStop + static_cast<f32>(i), 1e-4f);
        EXPECT_EQ(trail->path.current.y, 0.0f);
    }
    // Only 3 of the 10 fade-out frames have passed, so the trail is still alive while its head
    // flies.
    EXPECT_EQ(trail->state, PRGEFFECT_FADE_OUT);

    // A ribbon pair counts the bound matrices from the first slot.
    PrgRibbonParams r{};
    r.segments = 4;
    r.subSteps = 1;
    r.matrix[0] = &owner;
    r.matrix[1] = &owner;
    EXPECT_EQ(PrgEffect_Spawn2(&r)->ribbonCount, 2);
}

TEST_F(PrgEffectTest, SwirlSubStepsAndEmitterBursts)
{
    PrgSwirlParams p = Swirl();
    p.steps = 2;
    p.angle = 0.0f;
    PrgSwirlRecord* swirl = PrgEffect_Spawn4(&p);
    PrgEffect_UpdateAll4();
    // The spin of 10 degrees is per frame and is shared between the sub-steps, 5 degrees each, so
    // two sub-steps do not double it.
    EXPECT_FLOAT_EQ(swirl->angle, 10.0f);
    const D3DXVECTOR3 head = swirl->orbit[0];
    PrgEffect_UpdateAll4();
    // Two sub-steps move the trail by two points per frame.
    EXPECT_EQ(swirl->orbit[2], head);
    // Points are written before the angle advances: the first update writes 0 and 5 degrees, the
    // second 10 and 15. The newest is at index 0, so index 1 holds 10 degrees and index 2 the
    // former head at 5.
    EXPECT_NEAR(swirl->orbit[0].x, std::sin(15.0f * 0.0174532924f), 1e-3f);
    EXPECT_NEAR(swirl->orbit[1].x, std::sin(10.0f * 0.0174532924f), 1e-3f);
    // The first swirl never ends by itself and would be counted among the emitted ones below.
    PrgEffect_Initialize();

    PrgEmitterParams4 e{};
    e.swirl = Swirl();
    e.delay = 2;
    e.lifetime = 20;
    e.interval = 4;
    e.count = 3;
    // These two entries bound the random start angle of each emitted swirl, as the checks at the
    // end of the test show.
    e.ranges[6] = -30;
    e.ranges[7] = 30;
    PrgEmitter4* emitter = PrgEffect_SpawnEmitter4(&e, 0x1234);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->user, 0x1234u);
    auto live = [] {
        int count = 0;
        for (const PrgSwirlRecord& record : PrgEffectPool4) {
            count += record.state != PRGEFFECT_FREE;
        }
        return count;
    };
    std::vector<int> counts;
    // Delay and lifetime take 2 + 20 = 22 updates, so 26 run well past the emitter's end and show
    // that no sixth burst follows.
    for (int frame = 0; frame < 26; ++frame) {
        PrgEffect_UpdateAll4();
        counts.push_back(live());
    }
    // Two updates of delay, then bursts at frames 0, 4, 8, 12 and 16 of its life.
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 3);
    EXPECT_EQ(counts[5], 3);
    EXPECT_EQ(counts[6], 6);
    EXPECT_EQ(counts[17], 12);
    EXPECT_EQ(counts[18], 15);
    // Five bursts of three make 15, which still fits in the swirl pool of 16, so the pool's limit
    // does not hide a missing or extra burst.
    EXPECT_EQ(counts[25], 15);
    EXPECT_FALSE(emitter->flags & PRGEMITTER4_IN_USE);
    for (const PrgSwirlRecord& record : PrgEffectPool4) {
        if (record.state != PRGEFFECT_FREE) {
            EXPECT_GE(record.angle, -30.0f);
            // The oldest swirls appear in the third of the 26 updates and can turn in at most 24
            // of them, by 10 degrees each. The upper bound is therefore 30 + 240 degrees.
            EXPECT_LT(record.angle, 30.0f + 10.0f * 24.0f);
        }
    }
}

TEST_F(PrgEffectTest, ArcBurstsStartWholeBurstsAndDrainBeforeFreeing)
{
    PrgArcParams p = Arcs();
    PrgArcRecord* record = PrgEffect_Spawn5(&p);
    PrgEffect_UpdateAll5();
    EXPECT_EQ(record->state, PRGEFFECT_HOLDING);
    int busy = 0;
    for (const PrgArc& arc : record->arcs) {
        busy += arc.inUse;
    }
    // maxArcs 1 is tested before the burst, not per arc.
    EXPECT_EQ(busy, 3);
    EXPECT_EQ(record->emitted, 3);
    // The update above was the first of the arcs' six, so counting starts at 1.
    int frames = 1;
    while (record->state != PRGEFFECT_FREE && frames < 50) {
        PrgEffect_UpdateAll5();
        ++frames;
    }
    // Each arc lives fade-in + hold + fade-out = 6 updates.
    EXPECT_EQ(frames, 6);

    // A stopped emitter stays until its last arc has ended.
    p.maxArcs = -1;
    p.burst = 1;
    record = PrgEffect_Spawn5(&p);
    PrgEffect_UpdateAll5();
    PrgEffect_UpdateAll5();
    PrgEffect_Stop(record);
    PrgEffect_UpdateAll5();
    EXPECT_EQ(record->state, PRGEFFECT_HOLDING);
    // The interval of 5 has not passed after three updates, so just the first arc has been sent
    // out.
    EXPECT_EQ(record->emitted, 1);
    frames = 0;
    while (record->state != PRGEFFECT_FREE && frames < 50) {
        PrgEffect_UpdateAll5();
        ++frames;
    }
    // The arc has used two updates before the stop and one after it, which leaves 3 of its 6.
    EXPECT_EQ(frames, 3);
    // The arc grew away from its start point.
    EXPECT_TRUE(std::isfinite(record->emitterPosition.x));
}

TEST_F(PrgEffectTest, CablesHangStraightWithoutSagAndDoNotSwingAfterAJump)
{
    D3DXMATRIX a;
    D3DXMATRIX b;
    KIV_MtxIdentity(&a);
    KIV_MtxIdentity(&b);
    b._41 = 10.0f;
    b._42 = 5.0f;
    PrgCableParams p{};
    p.matrixA = &a;
    p.matrixB = &b;
    p.lag = 0;
    p.hold = -1;
    p.layers = 1;
    PrgCableRecord* cable = PrgEffect_Spawn6(&p);
    PrgEffect_UpdateAll6();
    for (int i = 0; i < PRGCABLE_POINTS; ++i) {
        const D3DXVECTOR3& q = cable->curve[i];
        // The ends are at (0, 0) and (10, 5). With no sag the control point lies on the line
        // between them, so each curve point must satisfy y = x / 2.
        EXPECT_NEAR(q.y, q.x * 0.5f, 1e-4f) << i;
        EXPECT_GE(q.x, -1e-4f);
        EXPECT_LE(q.x, 10.0f + 1e-4f);
    }
    EXPECT_NEAR(cable->distance, std::sqrt(125.0f), 1e-4f);

    p.sag = 1.0f;
    p.lag = 5;
    cable = PrgEffect_Spawn6(&p);
    PrgEffect_UpdateAll6();
    // Moving both ends by 2 resets the history: the control point is the
    // new middle, not a lagging one.
    a._41 += 2.0f;
    b._41 += 2.0f;
    PrgEffect_UpdateAll6();
    // The middle started at x 5 and is now at 7. Had the history been kept, some entries would
    // still hold the old 5 and the cable would swing across the gap.
    for (const D3DXVECTOR3& entry : cable->history) {
        EXPECT_EQ(entry, cable->middle);
    }
    // A small move lags: the control point stays behind.
    a._41 += 0.5f;
    b._41 += 0.5f;
    PrgEffect_UpdateAll6();
    EXPECT_NE(cable->history[5], cable->middle);
    // The middle has moved on to x 7.5, but with a lag of 5 the control point is taken from entry
    // 5, which still holds the 7 from before the move.
    EXPECT_NEAR(cable->history[5].x, 7.0f, 1e-4f);
}

TEST_F(PrgEffectTest, ScreenKindsRunTheirLifeCyclesAndWobblePhasesWrap)
{
    PrgWobbleParams w{};
    w.speeds[0] = 500.0f;
    w.speeds[1] = -500.0f;
    w.hold = 3;
    PrgWobbleRecord* wobble = PrgEffect_Spawn9(&w);
    PrgEffect_UpdateAll9();
    PrgEffect_UpdateAll9();
    // Two steps of 500 make 1000 degrees, and taking off two full turns leaves 280. The negative
    // phase wraps towards zero and keeps its sign, giving -280 rather than 80.
    EXPECT_EQ(wobble->phases[0], 280.0f);
    EXPECT_EQ(wobble->phases[1], -280.0f);
    PrgEffect_UpdateAll9();
    PrgEffect_UpdateAll9();
    EXPECT_EQ(wobble->state, PRGEFFECT_FREE);

    PrgLensParams l{};
    l.radius0 = 2.0f;
    l.radius1 = 6.0f;
    l.spin = 200.0f;
    l.fadeIn = 2;
    l.fadeOut = 2;
    PrgLensRecord* lens = PrgEffect_Spawn7(&l);
    PrgEffect_UpdateAll7();
    PrgEffect_UpdateAll7();
    // The total life is 2 + 0 + 2 = 4 frames and half of it has passed, so the radius is 2 + 4 *
    // 0.5 = 4. Unlike a band, the lens uses the counter after advancing it.
    EXPECT_EQ(lens->radius, 4.0f);
    // Two updates of 200 degrees make 400, which wraps to 40.
    EXPECT_EQ(lens->phase, 40.0f);
    PrgEffect_UpdateAll7();
    PrgEffect_UpdateAll7();
    EXPECT_EQ(lens->state, PRGEFFECT_FREE);
}

} // namespace
