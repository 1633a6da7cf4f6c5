// Records the title's demonstration replays with the game itself: each one
// starts a normal game on its stage the way the title does, plays it with a
// scripted pad until the demonstration would fade out, and stores the replay
// as "./DATA/rep%04d.rep" beside the program (the stage number is the
// demonstration number). Frames run back to back, without pacing or
// drawing.
//
// replayrec [frames]: at most this many recorded frames each (by default
// as many as fit in a demonstration).
//
// Run it headless with a private XDG_DATA_HOME: it plays on a fresh
// configuration (default buttons, no player name).
#include "Application.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_Vector.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_Replay.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "System.h"
#include "Utility/OrbMathFunction.h"
#include "port/os.h"
#include "port/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDemonstrations = 3;
// Seeds tried for a demonstration whose fighter does not last.
constexpr int kAttempts = 6;
// Fixed seeds in place of the clock, so every build writes the same bytes.
constexpr u32 kPlaySeed = 0x4C560000;
constexpr u32 kEffectSeed = 0x4C560100;

enum : u32 { UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8 };

// One stretch of the pad: the directions held and the weapon used.
enum Weapon : u8 { GATLING, WINDER, LOCKON, BIT, NONE };
struct Stretch {
    u16 frames;
    u8 directions;
    Weapon weapon;
};

// Sweeps that come back to where they started, so the fighter stays near
// the middle of the field; the weapons change between them. A lock-on is
// held to gather targets and released to fire; the charged weapons are
// held long enough to fill their gauges.
constexpr Stretch kPattern[] = {
    {90, 0, GATLING},
    {40, LEFT, GATLING},
    {80, RIGHT, GATLING},
    {40, LEFT, GATLING},
    {24, 0, NONE},
    {30, UP, WINDER},
    {60, DOWN, WINDER},
    {30, UP, WINDER},
    {140, 0, WINDER},
    {12, 0, NONE},
    {50, LEFT | UP, LOCKON},
    {50, RIGHT | DOWN, LOCKON},
    {50, RIGHT | UP, LOCKON},
    {50, LEFT | DOWN, LOCKON},
    {16, 0, NONE},
    {60, LEFT, BIT},
    {60, RIGHT, BIT},
    {20, 0, NONE},
    {160, 0, GATLING},
    {30, RIGHT, GATLING},
    {60, LEFT, GATLING},
    {30, RIGHT, GATLING},
    {12, 0, NONE},
};

// Where `frame` falls in the pattern, which repeats; each demonstration
// starts at another point of it.
const Stretch& StretchAt(u32 frame)
{
    u32 length = 0;
    for (const Stretch& s : kPattern) {
        length += s.frames;
    }
    u32 at = frame % length;
    for (const Stretch& s : kPattern) {
        if (at < s.frames) {
            return s;
        }
        at -= s.frames;
    }
    return kPattern[0];
}

// The pad's steering: each frame it looks a little ahead, where every
// enemy shot and enemy will be if it keeps its course and where the fighter
// would be under each of the nine ways of the stick, and takes the way that
// keeps clearest of them, out of the screen's edges and near the fighter's
// home on the left of the field. Measured on screen (camera 0), where the
// shots that can hit the fighter lie around it.
class Pilot {
public:
    // The way to steer this frame; `planned`, the pattern's, wins a tie.
    u8 Steer(u8 planned)
    {
        Observe();
        const D3DXVECTOR3& at = PlayerState.position;
        f32 best = 0.0f;
        u8 chosen = planned;
        for (const u8 way : kWays) {
            f32 cost = Cost(at, way);
            // A way kept from the last frame, or the pattern's, wins a tie:
            // no dithering between two equal ones.
            if (way == mLast) {
                cost -= 0.02f;
            }
            if (way == planned) {
                cost -= 0.01f;
            }
            if (way == kWays[0] || cost < best) {
                best = cost;
                chosen = way;
            }
        }
        mLast = chosen;
        return chosen;
    }

private:
    static constexpr u8 kWays[9] = {0, UP, DOWN, LEFT, RIGHT, UP | LEFT, UP | RIGHT, DOWN | LEFT, DOWN | RIGHT};
    // The fighter's step per frame along one axis of the view (the game's
    // pad speed).
    static constexpr f32 kStep = 0.12f;
    // Frames looked ahead, and the screen distances within which a shot,
    // a beam and an enemy count as a danger; an enemy's body hits from
    // further off than a shot, and closer than kEnemyHard it always does.
    static constexpr int kAhead[] = {1, 3, 6, 10, 15, 21};
    static constexpr f32 kShotRange = 46.0f;
    static constexpr f32 kBeamRange = 60.0f;
    static constexpr f32 kEnemyRange = 100.0f;
    static constexpr f32 kEnemyHard = 45.0f;

    struct Spot {
        f32 x = 0.0f;
        f32 y = 0.0f;
        Spot operator+(const Spot& o) const { return {x + o.x, y + o.y}; }
        Spot operator-(const Spot& o) const { return {x - o.x, y - o.y}; }
        Spot operator*(f32 s) const { return {x * s, y * s}; }
    };
    struct Seen {
        Spot screen;
        Spot velocity;
        Spot origin; // a beam's, which reaches from there to `screen`
        bool beam = false;
        bool live = false;
    };

    static Spot OnScreen(const D3DXVECTOR3& p)
    {
        POINT screen;
        KIV_WorldToScreen(0, &screen, &p);
        return {static_cast<f32>(screen.x), static_cast<f32>(screen.y)};
    }

    // `continued`: the same thing as in the last frame, so its motion is
    // known.
    static void Track(Seen& seen, bool live, bool continued, const Spot& now)
    {
        seen.velocity = live && continued && seen.live ? now - seen.screen : Spot{};
        seen.screen = now;
        seen.live = live;
    }

    // Where everything is now, and how far it moved since the last frame.
    void Observe()
    {
        for (int i = 0; i < ENEMY_SHOT_POOL_SIZE; ++i) {
            const ShotRecord& shot = EnemyShotPool[i];
            const bool live = shot.kind != 0;
            Track(mShots[i], live, live && shot.age > mShotAge[i], live ? OnScreen(shot.position) : Spot{});
            mShotAge[i] = live ? shot.age : -1;
            mShots[i].beam = shot.kind == 2;
            if (mShots[i].beam) {
                const D3DXVECTOR3 origin(shot.flightMatrix._41, shot.flightMatrix._42, shot.flightMatrix._43);
                mShots[i].origin = OnScreen(origin);
            }
        }
        for (int i = 0; i < ENEMY_POOL_SIZE; ++i) {
            const EnemyRecord& enemy = EnemyPool[i];
            const bool live = enemy.type != 0;
            Track(mEnemies[i], live, live, live ? OnScreen(enemy.position) : Spot{});
        }
    }

    static f32 Near(f32 distance, f32 range)
    {
        if (distance >= range) {
            return 0.0f;
        }
        const f32 f = (range - distance) / range;
        return f * f;
    }

    static f32 SegmentDistance(const Spot& p, const Spot& a, const Spot& b)
    {
        const Spot ab = b - a;
        const f32 length = ab.x * ab.x + ab.y * ab.y;
        f32 t = length > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const Spot d = p - (a + ab * t);
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

    static f32 Distance(const Spot& a, const Spot& b)
    {
        const Spot d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

    // The danger of holding `way` for the frames looked ahead; the nearer in
    // time, the more it weighs.
    f32 Cost(const D3DXVECTOR3& at, u8 way) const
    {
        const D3DXVECTOR3 pad((way & RIGHT ? kStep : 0.0f) - (way & LEFT ? kStep : 0.0f),
                              (way & UP ? kStep : 0.0f) - (way & DOWN ? kStep : 0.0f), 0.0f);
        D3DXVECTOR3 step;
        KIV_Vec3TransformNormal(&step, &KIV_InvViewMtx[0], &pad);
        f32 cost = 0.0f;
        for (const int ahead : kAhead) {
            const f32 t = static_cast<f32>(ahead);
            const Spot me = OnScreen(at + step * t);
            const f32 weight = 20.0f / (t + 4.0f);
            for (const Seen& shot : mShots) {
                if (!shot.live) {
                    continue;
                }
                if (shot.beam) {
                    cost += weight * Near(SegmentDistance(me, shot.origin, shot.screen), kBeamRange);
                } else {
                    cost += weight * Near(Distance(me, shot.screen + shot.velocity * t), kShotRange);
                }
            }
            for (const Seen& enemy : mEnemies) {
                if (enemy.live) {
                    const f32 distance = Distance(me, enemy.screen + enemy.velocity * t);
                    cost += weight * (distance < kEnemyHard ? 10.0f : Near(distance, kEnemyRange));
                }
            }
            // The screen's edges corner the fighter: keep a margin.
            const f32 outX = std::max({0.0f, 70.0f - me.x, me.x - 570.0f});
            const f32 outY = std::max({0.0f, 60.0f - me.y, me.y - 420.0f});
            cost += weight * (outX * outX + outY * outY) / 400.0f;
        }
        // Home: left of the middle, facing what comes in from the right.
        const Spot me = OnScreen(at + step * 10.0f);
        cost += 0.05f * Distance(me, Spot{200.0f, 240.0f}) / 320.0f;
        return cost;
    }

    Seen mShots[ENEMY_SHOT_POOL_SIZE];
    s32 mShotAge[ENEMY_SHOT_POOL_SIZE] = {};
    Seen mEnemies[ENEMY_POOL_SIZE];
    u8 mLast = 0;
};

// The scripted pad: which virtual buttons are down, fed to the input layer
// as a pad would be, with its edges and repeats.
class ScriptedPad {
public:
    void Press(const Stretch& stretch)
    {
        bool down[KIV_BUTTON_COUNT] = {};
        for (int direction = 0; direction < 4; ++direction) {
            down[direction] = (stretch.directions >> direction) & 1;
        }
        if (stretch.weapon != NONE) {
            down[GameConfig.buttons[2 + stretch.weapon]] = true;
        }
        Apply(down);
    }
    // Keeps every button as it is (held buttons stay held).
    void Keep()
    {
        bool down[KIV_BUTTON_COUNT];
        for (int i = 0; i < KIV_BUTTON_COUNT; ++i) {
            down[i] = (KIV_PadState[i] & 1) != 0;
        }
        Apply(down);
    }

private:
    void Apply(const bool (&down)[KIV_BUTTON_COUNT])
    {
        for (int i = 0; i < KIV_BUTTON_COUNT; ++i) {
            const bool wasDown = (KIV_PadState[i] & 1) != 0;
            u8 state = down[i] ? (wasDown ? KIV_BUTTON_HELD : KIV_BUTTON_PRESSED)
                               : (wasDown ? KIV_BUTTON_RELEASED : KIV_BUTTON_UP);
            mHold[i] = down[i] ? static_cast<u16>(mHold[i] + 1) : 0;
            if (down[i] && mHold[i] >= 16) {
                state = KIV_BUTTON_REPEAT;
            }
            KIV_PadState[i] = state;
        }
    }
    u16 mHold[KIV_BUTTON_COUNT] = {};
};

// How one try at a demonstration went.
struct Take {
    bool played = false; // the game ran and could be recorded
    bool saved = false;
    bool destroyed = false;
    u32 frames = 0;
};

// Plays one try at a demonstration's game (each try its own gameplay seed)
// and, with `save`, stores its replay.
Take Record(Orb::Application& application, int number, int attempt, u32 frames, bool save)
{
    // The title's own start of a game: its release, then the game.
    System_ReleaseProcess();
    Main_Initialize(0, static_cast<u32>(number), 0, -1);
    ProcessMode = PROCESS_GAME;
    // Fire buttons of their own: Accept and Cancel share the default ones
    // but are not recorded, so a press of them could move a cut-scene on
    // here and not in the playback.
    GameConfig.buttons[2] = 9;
    GameConfig.buttons[3] = 10;
    ReplayHeader& header = ReplayBuffer.header;
    header.installId = 0;
    header.seed = kPlaySeed + static_cast<u32>(number) + 0x10u * static_cast<u32>(attempt);
    KIV_SetRandSeed(1, header.seed);
    KIV_SetRandSeed(0, kEffectSeed + static_cast<u32>(number));

    ScriptedPad pad;
    Pilot pilot;
    u32 mostEnemies = 0;
    const u32 offset = static_cast<u32>(number) * 500;
    // Play until the demonstration would fade out: its playback then shows
    // recorded play to the end, whatever the cut-scenes take.
    while (FrameCounter < DEMO_WHITE_FADE_FRAME && ReplayFrameIndex < frames) {
        // While a cut-scene holds the game, the pad is not touched: the
        // recording does not advance, and a press would skip the scene here
        // but not in the playback.
        const bool held = (DemoState.flags & DF_RUN) && !(DemoState.flags & DF_GAMERUNS);
        if (held) {
            pad.Keep();
        } else {
            Stretch stretch = StretchAt(ReplayFrameIndex + 1 + offset);
            stretch.directions = pilot.Steer(stretch.directions);
            // BIT is also the skip of a cut-scene that lets play go on; the
            // demonstration never skips.
            if ((DemoState.flags & DF_RUN) && stretch.weapon == BIT) {
                stretch.weapon = NONE;
            }
            pad.Press(stretch);
        }
        // Play is all in the update; drawing each frame would take minutes.
        application.UpdateAll();
        mostEnemies = CountedEnemies > mostEnemies ? CountedEnemies : mostEnemies;
        if (ProcessMode != PROCESS_GAME || (GameModeFlags & (GAMEMODE_END | GAMEMODE_CONTINUE)) ||
            (PlayerState.flags & PLAYER_FLAG_DESTROYED)) {
            break;
        }
    }
    Take take;
    if (ProcessMode != PROCESS_GAME) {
        std::fprintf(stderr, "replayrec: demonstration %d: the game ended after %u frames\n", number, header.frameCount);
        return take;
    }
    take.played = true;
    take.frames = header.frameCount;
    take.destroyed = (PlayerState.flags & PLAYER_FLAG_DESTROYED) != 0;
    if (save) {
        std::printf(
            "replayrec: demonstration %d (try %d): %u frames in %u, to stage %d, up to %u enemies, shields %d, flags 0x%x%s\n",
            number, attempt, header.frameCount, FrameCounter, StageNo, mostEnemies, PlayerState.shields, GameModeFlags,
            take.destroyed ? ", destroyed" : "");
        // A demonstration stops short of the hit that destroys its fighter:
        // the playback ends on the frame before it.
        if (take.destroyed && header.frameCount > 1) {
            --header.frameCount;
        }
        // The file is named by the stage the demonstration starts on.
        StageNo = static_cast<u8>(number);
        take.saved = REPLAY_Save(false);
    }
    // Back to the title, as a game that ends goes.
    GameModeFlags |= GAMEMODE_END;
    pad.Press(Stretch{1, 0, NONE});
    application.UpdateAll();
    application.RenderAll();
    return take;
}

// Records a demonstration whose fighter lives to its end: tries a few
// seeds and keeps the first that survives, else the one that lasted
// longest (a replay is the same game every time, so it is played again to
// be saved).
bool RecordDemonstration(Orb::Application& application, int number, u32 frames)
{
    int best = 0;
    u32 longest = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Take take = Record(application, number, attempt, frames, false);
        if (!take.played) {
            return false;
        }
        if (!take.destroyed) {
            best = attempt;
            break;
        }
        if (take.frames > longest) {
            longest = take.frames;
            best = attempt;
        }
    }
    return Record(application, number, best, frames, true).saved;
}

} // namespace

int main(int argc, char** argv)
{
    const u32 frames = argc > 1 ? static_cast<u32>(std::strtoul(argv[1], nullptr, 10)) : DEMO_END_FRAME;
    if (frames == 0 || frames >= REPLAY_FRAME_MAX) {
        std::fprintf(stderr, "replayrec: frames must be 1 to %u\n", REPLAY_FRAME_MAX - 1);
        return 2;
    }
    NUM_InitTables();
    Orb::Application application(ProductName);
    if (!application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) {
        std::fprintf(stderr, "replayrec: the program did not start\n");
        return 1;
    }
    // The pad is the script's alone.
    KIV_PadPresent = 0;
    bool ok = true;
    for (int number = 0; number < kDemonstrations && ok; ++number) {
        ok = RecordDemonstration(application, number, frames);
    }
    application.Release();
    return ok ? 0 : 1;
}
