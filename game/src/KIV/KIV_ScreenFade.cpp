/*
 * Runs one full-screen colour fade from a single shared record. Start or FadeOut sets the course,
 * each Update moves alpha one step, and Draw covers the screen with the colour or with a captured
 * picture tinted by it.
 */
#include "KIV/KIV_ScreenFade.h"

#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Primitive.h"
#include "OrbSystem.h"

#include <algorithm>

ScreenFadeRecord ScreenFade;

namespace {

bool HasCapture()
{
    return ScreenFade.capture && ScreenFade.capture->texture;
}

} // namespace

void ScreenFade_Init()
{
    ScreenFade.flags = 0;
    ScreenFade.red = 0;
    ScreenFade.green = 0;
    ScreenFade.blue = 0;
    ScreenFade.alpha = 0.0f;
    ScreenFade.target = 0.0f;
    ScreenFade.step = 0.0f;
    ScreenFade.delay = 0;
    // An existing capture surface is kept, so repeated calls create no second one.
    if (!ScreenFade.capture) {
        const D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
        ScreenFade.capture = KIV_Create2DObject(pp->BackBufferWidth, pp->BackBufferHeight, 1);
    }
}

void ScreenFade_Release()
{
    KIV_Release2DObject(ScreenFade.capture);
    ScreenFade.capture = nullptr;
}

void ScreenFade_Start(u32 flags, u8 red, u8 green, u8 blue, f32 alphaFrom, f32 alphaTo, s32 frames, s32 delay)
{
    if (flags & SCREENFADE_CAPTURE) {
        if (HasCapture()) {
            KIV_CopyScreenTo2DObject(0.0f, 0.0f, 640.0f, 480.0f, ScreenFade.capture, 0, 0);
        } else {
            // Without a surface the fade falls back to plain colour.
            flags &= ~SCREENFADE_CAPTURE;
        }
    }
    ScreenFade.alpha = alphaFrom;
    ScreenFade.target = alphaTo;
    ScreenFade.red = red;
    ScreenFade.green = green;
    ScreenFade.blue = blue;
    ScreenFade.flags = flags;
    ScreenFade.delay = delay;
    ScreenFade.step = (alphaTo - alphaFrom) / static_cast<f32>(frames);
}

void ScreenFade_FadeOut(s32 frames)
{
    ScreenFade.target = 0.0f;
    ScreenFade.delay = 0;
    // Starts from the current alpha, so a half-finished fade turns back without a jump; colour and
    // flags stay.
    ScreenFade.step = -ScreenFade.alpha / static_cast<f32>(frames);
}

void ScreenFade_Update()
{
    ScreenFade.delay -= 1;
    // A delay of 3 skips two updates and moves on the third; 0 and 1 both move on the first.
    if (ScreenFade.delay >= 1) {
        return;
    }
    ScreenFade.delay = 0;
    f32 alpha = std::clamp(ScreenFade.alpha + ScreenFade.step, 0.0f, 255.0f);
    if (ScreenFade.step > 0.0f) {
        // Stops at the target instead of passing it, so further updates are harmless. The sign of
        // the step tells which side to limit.
        alpha = std::min(alpha, ScreenFade.target);
    } else if (ScreenFade.step < 0.0f) {
        alpha = std::max(alpha, ScreenFade.target);
    }
    ScreenFade.alpha = alpha;
}

void ScreenFade_Draw(bool late)
{
    const bool early = (ScreenFade.flags & SCREENFADE_EARLY) != 0;
    // With one call per pass, only the pass matching the early flag draws.
    if (early == late || ScreenFade.alpha <= 0.0f) {
        return;
    }
    // The fraction is dropped: alpha 128.7 with pure red packs to 0x80FF0000.
    const u32 a = static_cast<u32>(static_cast<s32>(ScreenFade.alpha));
    const u32 color = (a << 24) | (static_cast<u32>(ScreenFade.red) << 16) | (static_cast<u32>(ScreenFade.green) << 8) |
                      ScreenFade.blue;
    if ((ScreenFade.flags & SCREENFADE_CAPTURE) && HasCapture()) {
        const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(Orb::System::mpInstance->mDisplayMode);
        KIV_Render2DObject(0.0f, 0.0f, 640.0f, 480.0f, ScreenFade.capture, 0, 0, static_cast<s32>(size.width),
                           static_cast<s32>(size.height), 16, color);
        return;
    }
    KIV_RenderQuad2D(0.0f, 0.0f, 640.0f, 480.0f, 0, color);
}
