/*
 * Implements the editable values behind menu items, each working straight on a bound variable that
 * it does not own. Change steps the variable through the limits kept in the base template, and
 * GetText formats it for display. For floats and choices GetText also clamps the variable, so an
 * outside write that leaves the range is corrected when the text is next fetched. An unbound value
 * yields empty text and ignores changes.
 */
#include "Debug/OrbDebugMenuValue.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbPrimitive.h"

namespace Orb {

void* IDebugMenuItemValue::operator new(std::size_t size) noexcept
{
    return Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
}

void IDebugMenuItemValue::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

void IDebugMenuItemValue::Draw(s32, s32) {}

void DebugMenuItemValueFLOAT::GetText(std::string& out)
{
    if (!mpTarget) {
        out.clear();
        return;
    }
    *mpTarget = Clamp(*mpTarget);
    out = FormatString("%.2f", static_cast<double>(*mpTarget));
}

void DebugMenuItemValueFLOAT::Change(bool decrease)
{
    if (mpTarget) {
        *mpTarget = Step(*mpTarget, decrease);
    }
}

// The target must not be null; callers check it first. Index 3 reaches alpha through the default
// case.
float& DebugMenuItemValueD3DCOLORVALUE::Component(s32 index)
{
    switch (index) {
    case 0:
        return mpTarget->r;
    case 1:
        return mpTarget->g;
    case 2:
        return mpTarget->b;
    default:
        return mpTarget->a;
    }
}

void DebugMenuItemValueD3DCOLORVALUE::GetText(std::string& out)
{
    out.clear();
    if (!mpTarget) {
        return;
    }
    static const char* const kNames[] = {"r", "g", "b", "a"};
    // The closing bracket takes the place of the next component's leading space, so the text keeps
    // its length. With green selected it reads " r:1.00[g:0.50]b:0.00 a:1.00".
    for (s32 i = 0; i < 4; ++i) {
        // The selected component stands between brackets.
        const char* lead = i == mSelected ? "[" : (i - 1 == mSelected ? "]" : " ");
        out += FormatString("%s%s:%.2f", lead, kNames[i], static_cast<double>(Component(i)));
    }
    // Alpha has no component after it to supply the closing bracket.
    if (mSelected == 3) {
        out += "]";
    }
}

void DebugMenuItemValueD3DCOLORVALUE::Change(bool decrease)
{
    if (mpTarget) {
        float& component = Component(mSelected);
        component = Step(component, decrease);
    }
}

bool DebugMenuItemValueD3DCOLORVALUE::Decide(bool backwards)
{
    // Adding 3 modulo 4 steps back by one without going negative: 0 becomes 3.
    mSelected = (mSelected + (backwards ? 3 : 1)) % 4;
    return true;
}

void DebugMenuItemValueD3DCOLORVALUE::Draw(s32 x, s32 y)
{
    if (!mpTarget) {
        return;
    }
    std::string text;
    GetText(text);
    // No clamping: a component above 1.0 spills into its neighbour.
    u32 colour = static_cast<u32>(mpTarget->a * 254.0f);
    // Packs alpha, red, green and blue from the top byte down: r 1.0, g 0.5, b 0.0, a 1.0 gives
    // 0xFEFF7F00.
    colour = colour << 8 | static_cast<u32>(mpTarget->r * 255.0f);
    colour = colour << 8 | static_cast<u32>(mpTarget->g * 255.0f);
    colour = colour << 8 | static_cast<u32>(mpTarget->b * 255.0f);
    OXPRIM_2DRect(1, static_cast<float>(x), static_cast<float>(y), static_cast<float>((text.size() + 2) * 7), 14.0f,
                  colour);
}

// Runs after the choices are added, since the upper limit is their count less one. With no choices
// that limit is -1, and Clamp, which tests the minimum last, leaves the target at 0.
void DebugMenuItemValueString::OnSet()
{
    mMin = 0;
    mMax = static_cast<int>(mChoices.size()) - 1;
    mStep = 1;
    mWrap = 1;
    if (mpTarget) {
        *mpTarget = Clamp(*mpTarget);
    }
}

void DebugMenuItemValueString::GetText(std::string& out)
{
    if (!mpTarget) {
        out.clear();
        return;
    }
    *mpTarget = Clamp(*mpTarget);
    const int index = *mpTarget;
    // The range check matters for an empty list, where the clamped index 0 still has no entry.
    out = index >= 0 && index < static_cast<int>(mChoices.size()) ? mChoices[static_cast<size_t>(index)] : "error";
}

void DebugMenuItemValueString::Change(bool decrease)
{
    // With an empty list, a step down from 0 would wrap to the maximum and store -1.
    if (mpTarget && !mChoices.empty()) {
        *mpTarget = Step(*mpTarget, decrease);
    }
}

} // namespace Orb
