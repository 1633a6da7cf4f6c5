// The values a debug menu item edits: a float, a colour or one of a list
// of choices, bound to a variable the engine reads elsewhere.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "port/d3dtypes.h"

#include <cstddef>
#include <string>

namespace Orb {

class IDebugMenuItemValue {
public:
    virtual ~IDebugMenuItemValue() = default;
    // After the binding is set.
    virtual void OnSet() = 0;
    virtual void GetText(std::string& out) = 0;
    // One step down (decrease) or up.
    virtual void Change(bool decrease) = 0;
    virtual bool Decide(bool backwards) = 0;
    // Something of its own beside the text at (x, y); nothing by default.
    virtual void Draw(s32 x, s32 y);

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p);
};

// A value of type T stepped in units of S between min and max; past an end
// it stops there, or with wrap comes round to the other end.
template <class T, class S>
class DebugMenuItemValueBase : public IDebugMenuItemValue {
public:
    void Bind(T* target, S min, S max, S step, bool wrap)
    {
        mpTarget = target;
        mMin = min;
        mMax = max;
        mStep = step;
        mWrap = wrap ? 1 : 0;
    }
    T* GetTarget() const { return mpTarget; }

protected:
    S Step(S value, bool decrease) const
    {
        const S v = value + (decrease ? -mStep : mStep);
        if (!mWrap) {
            return Clamp(v);
        }
        if (v < mMin) {
            return mMax;
        }
        if (v > mMax) {
            return mMin;
        }
        return v;
    }
    S Clamp(S value) const
    {
        if (value > mMax) {
            value = mMax;
        }
        if (value < mMin) {
            value = mMin;
        }
        return value;
    }

    T* mpTarget = nullptr;
    S mMin{};
    S mMax{};
    S mStep{};
    u8 mWrap = 0;
};

class DebugMenuItemValueFLOAT : public DebugMenuItemValueBase<float, float> {
public:
    void OnSet() override {}
    // Clamps the value into range, then "%.2f".
    void GetText(std::string& out) override;
    void Change(bool decrease) override;
    bool Decide(bool) override { return true; }
};

class DebugMenuItemValueD3DCOLORVALUE : public DebugMenuItemValueBase<D3DCOLORVALUE, float> {
public:
    // Red is selected.
    void OnSet() override { mSelected = 0; }
    // "r:", "g:", "b:", "a:" with two decimals, the selected one in brackets.
    void GetText(std::string& out) override;
    // Steps the selected component.
    void Change(bool decrease) override;
    // The next component (backwards: the previous), round the four.
    bool Decide(bool backwards) override;
    // A swatch of the colour as wide as the text.
    void Draw(s32 x, s32 y) override;

    s32 GetSelected() const { return mSelected; }

private:
    float& Component(s32 index);

    s32 mSelected = 0;
};

class DebugMenuItemValueString : public DebugMenuItemValueBase<int, int> {
public:
    void AddChoice(const char* choice) { mChoices.emplace_back(choice); }
    // The range 0 .. choices - 1, stepping round past either end; clamps the
    // value into it.
    void OnSet() override;
    // The chosen text, "error" without choices.
    void GetText(std::string& out) override;
    void Change(bool decrease) override;
    bool Decide(bool) override { return true; }

private:
    stl::sys::vector<std::string> mChoices;
};

} // namespace Orb
