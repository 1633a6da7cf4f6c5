// OXDX_Init on an adapter answered from a script, whose device records every
// call without drawing: for the searches and the state caches.
#pragma once

#include "GraphicsSupport.h"
#include "port/d3d9record.h"

namespace lvtest {

class ScriptedTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // OXDX_Init with Direct3DCreate9 answered by mScript.
    bool InitScripted();
    // The calls of `method` with their arguments, one line each.
    std::string Calls(const std::string& method) const;

    D3D9AdapterScript mScript;
    D3D9CallLog mCalls;
};

} // namespace lvtest
