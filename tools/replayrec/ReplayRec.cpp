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

// Screen pixels (camera 0) within which an enemy or a shot is dodged.
constexpr f32 kThreatRange = 110.0f;

// The pattern's directions, unless something comes close to the fighter on
// screen: then away from it (from all of them, the nearest weighing most),
// never into the screen's edge. Far from the middle with nothing near, back
// towards it.
u8 Steer(u8 planned)
{
    const f32 x = static_cast<f32>(PlayerState.screenX);
    const f32 y = static_cast<f32>(PlayerState.screenY);
    f32 awayX = 0.0f;
    f32 awayY = 0.0f;
    bool threat = false;
    auto consider = [&](const D3DXVECTOR3& at) {
        POINT screen;
        KIV_WorldToScreen(0, &screen, &at);
        const f32 dx = x - static_cast<f32>(screen.x);
        const f32 dy = y - static_cast<f32>(screen.y);
        const f32 distance = std::sqrt(dx * dx + dy * dy) + 1.0f;
        if (distance < kThreatRange) {
            awayX += dx / (distance * distance);
            awayY += dy / (distance * distance);
            threat = true;
        }
    };
    for (const EnemyRecord& enemy : EnemyPool) {
        if (enemy.type != 0) {
            consider(enemy.position);
        }
    }
    for (const ShotRecord& shot : EnemyShotPool) {
        if (shot.kind != 0) {
            consider(shot.position);
        }
    }
    if (!threat) {
        u8 home = 0;
        if (std::fabs(x - 320.0f) > 200.0f) {
            home |= x < 320.0f ? RIGHT : LEFT;
        }
        if (std::fabs(y - 240.0f) > 150.0f) {
            home |= y < 240.0f ? DOWN : UP;
        }
        return home != 0 ? home : planned;
    }
    u8 away = 0;
    if (awayX < 0.0f && x > 100.0f) {
        away |= LEFT;
    } else if (awayX > 0.0f && x < 540.0f) {
        away |= RIGHT;
    }
    if (awayY < 0.0f && y > 80.0f) {
        away |= UP;
    } else if (awayY > 0.0f && y < 400.0f) {
        away |= DOWN;
    }
    if (away == 0) {
        // Cornered: slip sideways towards the middle.
        if (std::fabs(awayX) > std::fabs(awayY)) {
            away = y < 240.0f ? DOWN : UP;
        } else {
            away = x < 320.0f ? RIGHT : LEFT;
        }
    }
    return away;
}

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
            stretch.directions = Steer(stretch.directions);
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
