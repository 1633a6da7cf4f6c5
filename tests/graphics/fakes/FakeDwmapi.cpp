// A stand-in for a system that offers the desktop composition switch: it
// remembers the calls so that the tests can read them.
#include "port/types.h"

extern "C" {

__attribute__((visibility("default"))) int FakeDwm_Calls = 0;
__attribute__((visibility("default"))) UINT FakeDwm_LastAction = 0xFFFFFFFFu;

__attribute__((visibility("default"))) HRESULT DwmEnableComposition(UINT action)
{
    ++FakeDwm_Calls;
    FakeDwm_LastAction = action;
    return S_OK;
}
}
