/*
 * Lets OXDX_Init run on a scripted adapter. InitScripted points s_script at the test's own mScript
 * and installs CreateScripted, which builds the Direct3D object from it. TearDown lets the base
 * class finish first, then drops hook and pointer before mScript is destroyed.
 */
#include "ScriptedFixture.h"

#include "Graphics/OrbGraphics.h"

namespace lvtest {

namespace {

const D3D9AdapterScript* s_script = nullptr;

IDirect3D9* CreateScripted(UINT)
{
    return D3D9_CreateScriptedDirect3D(*s_script);
}

} // namespace

void ScriptedTest::SetUp()
{
    GraphicsTest::SetUp();
    mScript.modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8}};
    mScript.log = &mCalls;
}

void ScriptedTest::TearDown()
{
    GraphicsTest::TearDown();
    D3D9_SetDirect3DCreateHook(nullptr);
    s_script = nullptr;
}

bool ScriptedTest::InitScripted()
{
    s_script = &mScript;
    D3D9_SetDirect3DCreateHook(CreateScripted);
    return OXDX_Init(mWindow);
}

std::string ScriptedTest::Calls(const std::string& method) const
{
    D3D9CallLog only;
    for (const D3D9Call& call : mCalls.calls) {
        if (call.method == method) {
            only.calls.push_back(call);
        }
    }
    return only.Text();
}

} // namespace lvtest
