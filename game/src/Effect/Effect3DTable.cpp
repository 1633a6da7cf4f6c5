// The behaviour of the 130 effect ids. Ids with a look of their own are
// listed one by one; every other id takes one of six stock behaviours by
// its number (flash, smoke, debris, spark, ring, beam). Every id has at
// least phase 0; phases that no id reaches stay zero.
#include "Effect/Effect3D.h"

namespace {

using Table = std::array<Effect3DPhase, EFFECT3D_ID_COUNT * EFFECT3D_PHASE_COUNT>;

constexpr u16 kForever = 65535;

struct Vec {
    f32 x, y, z;
};

// One phase. The fields most entries leave at zero come last.
struct Phase {
    Vec motion{};
    Vec spin{};
    Vec scale{};
    s8 next = -1;
    u16 duration = 0;
    f32 fade = 0.0f;
    u8 blend = 1;
    u32 flags = 0;
    s8 childId = -1;
    u8 childSlot = 0;
    u8 childCount = 0;
    u8 uPeriod = 0;
    f32 uStep = 0.0f;
    u8 vPeriod = 0;
    f32 vStep = 0.0f;
};

constexpr Effect3DPhase Make(const Phase& p)
{
    return Effect3DPhase{{p.motion.x, p.motion.y, p.motion.z},
                         {p.spin.x, p.spin.y, p.spin.z},
                         {p.scale.x, p.scale.y, p.scale.z},
                         p.childId,
                         p.childSlot,
                         p.childCount,
                         p.next,
                         p.duration,
                         p.fade,
                         p.uPeriod,
                         p.uStep,
                         p.vPeriod,
                         p.vStep,
                         p.blend,
                         p.flags};
}

constexpr void Set(Table& t, int id, int phase, const Phase& p)
{
    t[id * EFFECT3D_PHASE_COUNT + phase] = Make(p);
}

// Stock behaviours.
constexpr void Flash(Table& t, int id)
{
    Set(t, id, 0, {.scale = {-0.9f, -0.9f, -0.9f}, .next = 1});
    Set(t, id, 1, {.scale = {0.08f, 0.08f, 0.08f}, .next = 1, .duration = kForever, .fade = -0.08f});
}

constexpr void Smoke(Table& t, int id)
{
    Set(t, id, 0,
        {.motion = {0.05f, 0.05f, 0.05f}, .scale = {-0.5f, -0.5f, -0.5f}, .next = 1, .blend = 0,
         .flags = EFT3D_RANDOM_SYM});
    Set(t, id, 1,
        {.motion = {-0.002f, -0.002f, -0.002f}, .scale = {0.02f, 0.02f, 0.02f}, .next = 1, .duration = kForever,
         .fade = -0.02f, .blend = 0, .flags = EFT3D_DECAY | EFT3D_NO_ZWRITE});
}

constexpr void Debris(Table& t, int id)
{
    Set(t, id, 0,
        {.motion = {0.3f, 0.3f, 0.3f}, .next = 1, .blend = 0, .flags = EFT3D_RANDOM_SYM | EFT3D_CULL});
    Set(t, id, 1,
        {.spin = {0.2f, 0.15f, 0.1f}, .next = 2, .duration = 30, .blend = 0,
         .flags = EFT3D_GRAVITY | EFT3D_NORMALIZE | EFT3D_CULL});
    Set(t, id, 2,
        {.spin = {0.2f, 0.15f, 0.1f}, .next = 2, .duration = kForever, .fade = -0.05f, .blend = 0,
         .flags = EFT3D_GRAVITY | EFT3D_NORMALIZE | EFT3D_CULL});
}

constexpr void Spark(Table& t, int id)
{
    Set(t, id, 0,
        {.motion = {0.2f, 0.2f, 0.2f}, .scale = {-0.7f, -0.7f, -0.7f}, .next = 1,
         .flags = EFT3D_BILLBOARD | EFT3D_RANDOM_SYM});
    Set(t, id, 1,
        {.motion = {-0.01f, -0.01f, -0.01f}, .next = 1, .duration = kForever, .fade = -0.05f,
         .flags = EFT3D_BILLBOARD | EFT3D_DECAY});
}

constexpr void Ring(Table& t, int id)
{
    // A flat mesh turned upright, then growing.
    Set(t, id, 0, {.spin = {1.5708f, 0.0f, 0.0f}, .scale = {-0.9f, -0.9f, -0.9f}, .next = 1});
    Set(t, id, 1,
        {.scale = {0.15f, 0.15f, 0.15f}, .next = 1, .duration = kForever, .fade = -0.04f,
         .flags = EFT3D_NO_ZWRITE});
}

constexpr void Beam(Table& t, int id)
{
    // Fades in from 0.01, holds, fades out.
    Set(t, id, 0, {.next = 1, .fade = -0.99f});
    Set(t, id, 1, {.next = 2, .duration = 9, .fade = 0.1f, .uPeriod = 1, .uStep = 0.05f});
    Set(t, id, 2,
        {.next = 2, .duration = kForever, .fade = -0.05f, .uPeriod = 1, .uStep = 0.05f});
}

// An explosion's puff of smoke: it spreads and thins out at about its
// mesh's size; the stock smoke swells to half as big again over almost a
// second, and every kill throws a few.
constexpr void Puff(Table& t, int id)
{
    Smoke(t, id);
    Set(t, id, 1,
        {.motion = {-0.002f, -0.002f, -0.002f}, .scale = {0.01f, 0.01f, 0.01f}, .next = 1, .duration = kForever,
         .fade = -0.03f, .blend = 0, .flags = EFT3D_DECAY | EFT3D_NO_ZWRITE});
}

// An emitter phase: `count` children of `child` on `slot`, with random
// angles for each copy, for `duration` + 1 frames.
constexpr Phase Emit(int child, int slot, int count, u16 duration, s8 next, u32 flags = EFT3D_CHILD_RANDOM_EACH)
{
    Phase p{.next = next, .duration = duration, .flags = flags};
    p.childId = static_cast<s8>(child);
    p.childSlot = static_cast<u8>(slot);
    p.childCount = static_cast<u8>(count);
    return p;
}

constexpr Table Build()
{
    Table t{};
    for (int id = 0; id < EFFECT3D_ID_COUNT; ++id) {
        switch (id % 6) {
        case 0: Flash(t, id); break;
        case 1: Smoke(t, id); break;
        case 2: Debris(t, id); break;
        case 3: Spark(t, id); break;
        case 4: Ring(t, id); break;
        default: Beam(t, id); break;
        }
    }

    // 2: a burst of billboard sparks whose texture scrolls. Every small
    // kill and every cancelled bullet throws two: they swell only a little,
    // or a volley's worth piles up into a screen of fire.
    Set(t, 2, 0, {.motion = {0.1f, 0.1f, 0.1f}, .next = 1, .flags = 0x40200000});
    Set(t, 2, 1,
        {.motion = {-0.01f, -0.01f, -0.01f}, .scale = {0.015f, 0.015f, 0.0f}, .next = 2, .duration = 24,
         .flags = 0x40080000, .uPeriod = 2, .uStep = 0.25f, .vPeriod = 8, .vStep = 0.25f});
    Set(t, 2, 2,
        {.motion = {-0.01f, -0.01f, -0.01f}, .scale = {0.015f, 0.015f, 0.0f}, .next = 2, .duration = kForever,
         .fade = -0.15f, .flags = 0x40080000, .uPeriod = 2, .uStep = 0.25f, .vPeriod = 8, .vStep = 0.25f});

    // 4: an invisible emitter of two copies of 5 and one of 13.
    Set(t, 4, 0, {.scale = {-0.99f, -0.99f, -0.99f}, .next = 1});
    Set(t, 4, 1, Emit(5, 2, 2, 0, 2));
    Set(t, 4, 2, Emit(13, 2, 1, 0, 3));
    Set(t, 4, 3, {.next = 1, .duration = 2, .fade = -0.016f});
    // 5: a fireball that swells and fades.
    Set(t, 5, 0, {.scale = {-0.8f, -0.8f, -0.8f}, .next = 1});
    Set(t, 5, 1, {.scale = {0.05f, 0.05f, 0.05f}, .next = 1, .duration = kForever, .fade = -0.05f});
    // 13: smoke that leaves one 14.
    Smoke(t, 13);
    Set(t, 13, 1, Emit(14, 2, 1, 0, 2));
    Set(t, 13, 2,
        {.motion = {-0.002f, -0.002f, -0.002f}, .scale = {0.02f, 0.02f, 0.02f}, .next = 2, .duration = kForever,
         .fade = -0.03f, .blend = 0, .flags = EFT3D_DECAY | EFT3D_NO_ZWRITE});
    // 14: an ember thrown off a fireball: small, it drifts apart from the
    // others, shrinks and is gone in a quarter of a second. As swelling
    // puffs, a medium kill's two dozen piled up into a screen-sized ball.
    Set(t, 14, 0,
        {.motion = {0.06f, 0.06f, 0.06f}, .scale = {-0.7f, -0.7f, -0.7f}, .next = 1, .blend = 0,
         .flags = EFT3D_RANDOM_SYM});
    Set(t, 14, 1,
        {.motion = {-0.002f, -0.002f, -0.002f}, .scale = {-0.01f, -0.01f, -0.01f}, .next = 1, .duration = kForever,
         .fade = -0.07f, .blend = 0, .flags = EFT3D_DECAY | EFT3D_NO_ZWRITE});
    // 47: a medium kill's fireball: it swells while it sheds an ember a
    // frame for ten frames, then fades as it grows on.
    Set(t, 47, 0, {.scale = {-0.5f, -0.5f, -0.5f}, .next = 1, .blend = 0});
    Phase shed = Emit(14, 2, 1, 9, 2);
    shed.scale = {0.03f, 0.03f, 0.03f};
    shed.blend = 0;
    Set(t, 47, 1, shed);
    Set(t, 47, 2, {.scale = {0.01f, 0.01f, 0.01f}, .next = 2, .duration = kForever, .fade = -0.08f, .blend = 0});
    // The explosions' pieces. Each recipe throws many copies of these with
    // random angles at one point: as sparks and puffs they scatter and fade;
    // by their numbers' stock behaviours they grew into rings and balls
    // that piled up into screen-sized discs.
    Spark(t, 24);
    Spark(t, 25);
    Puff(t, 26);
    Puff(t, 27);
    Puff(t, 28);
    Spark(t, 46);
    Spark(t, 48);
    // 17: a flash that throws two 18.
    Flash(t, 17);
    Set(t, 17, 1, Emit(18, 2, 2, 0, 2));
    Set(t, 17, 2, {.scale = {0.08f, 0.08f, 0.08f}, .next = 2, .duration = kForever, .fade = -0.08f});
    Spark(t, 18);
    // 29: a flash that follows its target and radiates four 30.
    Set(t, 29, 0, {.scale = {-0.9f, -0.9f, -0.9f}, .next = 1, .flags = EFT3D_FOLLOW});
    Set(t, 29, 1, {.scale = {0.1f, 0.1f, 0.1f}, .next = 2, .duration = 4, .flags = EFT3D_FOLLOW});
    Set(t, 29, 2, Emit(30, 20, 4, 0, 3, 0x4004));
    Set(t, 29, 3, {.next = 3, .duration = kForever, .fade = -0.1f, .flags = EFT3D_FOLLOW});
    Ring(t, 30);
    // 39: a blast that starts a burning 40, which drops 41 every frame.
    Flash(t, 39);
    Set(t, 39, 1, Emit(40, 3, 1, 0, 2));
    Set(t, 39, 2, {.scale = {0.08f, 0.08f, 0.08f}, .next = 2, .duration = kForever, .fade = -0.08f});
    Set(t, 40, 0, {.next = 1});
    Set(t, 40, 1, Emit(41, 3, 1, 15, 2, 0));
    Set(t, 40, 2, {.next = -1});
    // 41: the burning wreck's smoke, one a frame.
    Puff(t, 41);
    // 43: a bullet's impact, a quick glow rather than a lingering puff:
    // play spawns one at every hit, and each swelling glow ball covers
    // more of the screen the longer it lives.
    Flash(t, 43);
    // 44: the sparks a hit throws, a dozen at a time: they fly apart, fall,
    // then shrink as they fade.
    Set(t, 44, 0,
        {.motion = {0.3f, 0.3f, 0.3f}, .scale = {-0.3f, -0.3f, -0.3f}, .next = 1, .blend = 0,
         .flags = EFT3D_RANDOM_SYM | EFT3D_CULL});
    Set(t, 44, 1,
        {.spin = {0.2f, 0.15f, 0.1f}, .next = 2, .duration = 10, .blend = 0,
         .flags = EFT3D_GRAVITY | EFT3D_NORMALIZE | EFT3D_CULL});
    Set(t, 44, 2,
        {.spin = {0.2f, 0.15f, 0.1f}, .scale = {-0.03f, -0.03f, -0.03f}, .next = 2, .duration = kForever,
         .fade = -0.1f, .blend = 0, .flags = EFT3D_GRAVITY | EFT3D_NORMALIZE | EFT3D_CULL});
    // 19: a shot's launch flash, one per shot: a quick pop at the muzzle.
    Set(t, 19, 0, {.scale = {-0.6f, -0.6f, -0.6f}, .next = 1});
    Set(t, 19, 1, {.scale = {0.04f, 0.04f, 0.04f}, .next = 1, .duration = kForever, .fade = -0.12f});
    // 49: a sphere that sheds two 50 every frame for a while.
    Flash(t, 49);
    Set(t, 49, 1, {.scale = {0.05f, 0.05f, 0.05f}, .next = 2, .duration = 5});
    Set(t, 49, 2, Emit(50, 18, 2, 10, 3));
    Set(t, 49, 3, {.next = 3, .duration = kForever, .fade = -0.1f});
    Spark(t, 50);
    // 61: a wave that leaves one billboard wave 62, which spins.
    Ring(t, 61);
    Set(t, 61, 1, Emit(62, 1, 1, 0, 2, 0));
    Set(t, 61, 2,
        {.scale = {0.15f, 0.15f, 0.15f}, .next = 2, .duration = kForever, .fade = -0.04f,
         .flags = EFT3D_NO_ZWRITE});
    Set(t, 62, 0, {.scale = {-0.5f, -0.5f, 0.0f}, .next = 1, .flags = EFT3D_BILLBOARD});
    Set(t, 62, 1,
        {.spin = {0.0f, 0.0f, 0.05f}, .scale = {0.1f, 0.1f, 0.0f}, .next = 1, .duration = kForever,
         .fade = -0.05f, .flags = EFT3D_BILLBOARD});
    // 75: a trail of 76; 77: a flash radiating three 78.
    Set(t, 75, 0, {.next = 1});
    Set(t, 75, 1, Emit(76, 17, 1, 30, 2));
    Set(t, 75, 2, {.next = -1});
    Flash(t, 76);
    Flash(t, 77);
    Set(t, 77, 1, {.scale = {0.08f, 0.08f, 0.08f}, .next = 2, .duration = 3});
    Set(t, 77, 2, Emit(78, 20, 3, 0, 3));
    Set(t, 77, 3, {.scale = {0.08f, 0.08f, 0.08f}, .next = 3, .duration = kForever, .fade = -0.08f});
    Ring(t, 78);
    // 81: a camera-facing flash that follows its target, grows and fades
    // in ten frames.
    Set(t, 81, 0, {.scale = {-0.9f, -0.9f, 0.0f}, .next = 1, .flags = 0x50004000});
    Set(t, 81, 1, {.scale = {0.11f, 0.11f, 0.0f}, .next = 1, .duration = kForever, .fade = -0.1f, .flags = 0x50004000});
    // 104: a bullet's trail mote. Some bullets drop two every frame, so a
    // mote lives only a few frames: it shrinks and fades where it was left.
    Set(t, 104, 0, {.scale = {-0.5f, -0.5f, -0.5f}, .next = 1});
    Set(t, 104, 1, {.scale = {-0.08f, -0.08f, -0.08f}, .next = 1, .duration = kForever, .fade = -0.2f});
    // 115 to 125: emitters of small flashes and sparks.
    Set(t, 115, 0, {.next = 1});
    Set(t, 115, 1, Emit(116, 17, 2, 10, 2));
    Set(t, 115, 2, {.next = -1});
    Spark(t, 116);
    Flash(t, 117);
    Set(t, 117, 1, Emit(118, 17, 2, 0, 2));
    Set(t, 117, 2, {.scale = {0.08f, 0.08f, 0.08f}, .next = 2, .duration = kForever, .fade = -0.08f});
    Spark(t, 118);
    Flash(t, 121);
    Set(t, 121, 1, {.scale = {0.05f, 0.05f, 0.05f}, .next = 2, .duration = 3});
    Set(t, 121, 2, Emit(122, 17, 2, 8, 3));
    Set(t, 121, 3, {.next = 3, .duration = kForever, .fade = -0.1f});
    Spark(t, 122);
    Set(t, 123, 0, {.next = 1});
    Set(t, 123, 1, Emit(124, 18, 1, 20, 2));
    Set(t, 123, 2, {.next = -1});
    Smoke(t, 124);
    Flash(t, 125);
    Set(t, 125, 1, {.scale = {0.05f, 0.05f, 0.05f}, .next = 2, .duration = 2});
    Set(t, 125, 2, Emit(126, 20, 2, 0, 3));
    Set(t, 125, 3, {.next = 3, .duration = kForever, .fade = -0.1f});
    // 126: a darkening shape that stretches and turns.
    Set(t, 126, 0, {.spin = {0.01f, 0.01f, 0.0f}, .scale = {-0.7f, 0.5f, 0.0f}, .next = 1, .blend = 3, .flags = 0x800});
    Set(t, 126, 1,
        {.spin = {0.01f, 0.01f, 0.0f}, .next = 1, .duration = kForever, .fade = -0.03f, .blend = 3, .flags = 0x800});
    return t;
}

} // namespace

constinit const Table Effect3DPhaseTable = Build();
