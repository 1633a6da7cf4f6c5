#pragma once

#include "TestSupport.h"

#include "Core/OrbTypes.h"

#include <gtest/gtest.h>
#include <string>

namespace demotest {

class DemoTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override;
    // Script text of demo slot `slot`.
    static void SetScript(s32 slot, const std::string& source);
    // Presses (or lets go of) the button of an action for the next update.
    static void Press(u32 action, bool down = true);
    // Runs Demo_Update `frames` times.
    static void Frames(s32 frames);
};

} // namespace demotest
