#include "Pilot.h"

#include "KIV/KIV_Input.h"
#include "KIV/KIV_Vector.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Player/Player.h"
#include "SaveData.h"

#include <cmath>

namespace lvtest {

namespace {

constexpr u32 kActionAccept = 0;
constexpr u32 kActionGatling = 2;
constexpr u32 kActionWinder = 3;
constexpr u32 kActionLockOn = 4;
// Also the BIT's button.
constexpr u32 kActionSkip = 5;

POINT ToScreen(const D3DXVECTOR3& p)
{
    POINT screen{};
    KIV_WorldToScreen(0, &screen, &p);
    return screen;
}

} // namespace

void Pad::Action(u32 action)
{
    Button(GameConfig.buttons[action]);
}

void Pad::Drop(u32 action)
{
    mDown &= ~(1u << GameConfig.buttons[action]);
}

void Pad::Apply()
{
    for (u32 b = 0; b < KIV_BUTTON_COUNT; ++b) {
        const bool down = (mDown >> b) & 1u;
        const bool was = (mWas >> b) & 1u;
        KIV_PadState[b] = down ? (was ? KIV_BUTTON_HELD : KIV_BUTTON_PRESSED) : (was ? KIV_BUTTON_RELEASED : KIV_BUTTON_UP);
    }
    mWas = mDown;
}

bool Shootable(const EnemyRecord& e)
{
    return e.type != 0 && !(e.flags & (ENEMY_DEAD | ENEMY_NOLOCK | ENEMY_NODAMAGE)) && e.typeRecord &&
           !(e.typeRecord->flags & ENEMYTYPE_SHOTLIKE) && Enemy_IsOnScreen(&e, false);
}

void Pilot::Frame(Pad* pad)
{
    const PlayerRecord& p = PlayerState;
    const bool demo = (DemoState.flags & DF_RUN) != 0;
    if (demo) {
        // A cut-scene is skipped once it allows it, unless the game plays on
        // under it; one that waits for a button gets one.
        if (mSkips && !(DemoState.flags & DF_GAMERUNS) && DemoState.frame >= DEMO_SKIP_FIRST_FRAME && mDemoFrames % 8 == 0) {
            pad->Action(kActionSkip);
        }
        // Under a cut-scene that plays on, accept is the gatling's button.
        if (mDemoFrames % 20 == 10 && (mFires || !(DemoState.flags & DF_GAMERUNS))) {
            pad->Action(kActionAccept);
        }
        ++mDemoFrames;
    } else {
        mDemoFrames = 0;
    }
    if (p.flags & PLAYER_FLAG_PAD_OFF) {
        mHeld = -1;
        return;
    }
    Steer(pad);
    if (mFires) {
        Fire(pad);
    }
    ++mPlayFrames;
}

void Pilot::Learn()
{
    const s32 x = PlayerState.screenX;
    const s32 y = PlayerState.screenY;
    if (mHeld >= 0 && mHadFrame) {
        const f32 dx = static_cast<f32>(x - mLastX);
        const f32 dy = static_cast<f32>(y - mLastY);
        mResponse[mHeld][0] += (dx - mResponse[mHeld][0]) * 0.2f;
        mResponse[mHeld][1] += (dy - mResponse[mHeld][1]) * 0.2f;
    }
    mLastX = x;
    mLastY = y;
    mHadFrame = true;
}

void Pilot::Steer(Pad* pad)
{
    const PlayerRecord& p = PlayerState;
    mHeld = -1;
    if (!p.mesh) {
        return;
    }
    D3DXVECTOR3 forward;
    KIV_GetMtxRow(&forward, 2, &p.mesh->world);
    const D3DXVECTOR3 ahead = p.position + forward * 4.0f;
    const POINT at{p.screenX, p.screenY};
    const POINT to = ToScreen(ahead);
    f32 fx = static_cast<f32>(to.x - at.x);
    f32 fy = static_cast<f32>(to.y - at.y);
    const f32 flen = std::sqrt(fx * fx + fy * fy);
    // Seen from the side the guns sweep along the line of fire: only the
    // offset across it matters. Seen from behind, the whole offset does.
    const bool across = flen > 16.0f;
    if (across) {
        fx /= flen;
        fy /= flen;
    }
    // The enemy nearest the line of fire.
    f32 best = 1e9f;
    f32 wantX = 0.0f;
    f32 wantY = 0.0f;
    for (const EnemyRecord& e : EnemyPool) {
        if (!Shootable(e)) {
            continue;
        }
        const POINT s = ToScreen(e.position);
        f32 dx = static_cast<f32>(s.x - at.x);
        f32 dy = static_cast<f32>(s.y - at.y);
        if (across) {
            const f32 along = dx * fx + dy * fy;
            dx -= along * fx;
            dy -= along * fy;
        }
        const f32 d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            wantX = dx;
            wantY = dy;
        }
    }
    // Nothing to aim at, or in line already (within 10 pixels).
    if (best > 1e8f || best < 100.0f) {
        return;
    }
    // The direction whose learnt move goes most the wanted way.
    f32 bestDot = 0.0f;
    for (s32 b = 0; b < 4; ++b) {
        const f32 dot = mResponse[b][0] * wantX + mResponse[b][1] * wantY;
        if (dot > bestDot) {
            bestDot = dot;
            mHeld = b;
        }
    }
    if (mHeld >= 0) {
        pad->Button(static_cast<u32>(mHeld));
    }
}

void Pilot::Fire(Pad* pad) const
{
    const s32 t = mPlayFrames % 720;
    const bool tap = (t / 5) % 2 == 0;
    if (t < 240) {
        if (tap) {
            pad->Action(kActionGatling);
        }
    } else if (t < 302) {
        pad->Action(kActionGatling);
    } else if (t < 360) {
        if (tap) {
            pad->Action(kActionWinder);
        }
    } else if (t < 422) {
        pad->Action(kActionWinder);
    } else if (t < 440) {
        // Not while a cut-scene runs under the play, where it would skip it.
        if (mBit && tap && !(DemoState.flags & DF_RUN)) {
            pad->Action(kActionSkip);
        }
    } else if (t < 560 || (t >= 620 && t < 700)) {
        pad->Action(kActionLockOn);
    }
}

} // namespace lvtest
