#include "Debug/OrbDebugHelp.h"

#include "Debug/OrbLogger.h"
#include "port/os.h"

#include <cstdio>
#include <cstdlib>

namespace Orb {

void DebugHelp::PrintLastError()
{
    const DWORD code = GetLastError();
    char text[256];
    OS_GetErrorText(code, text, sizeof(text));
    Logger::Warning("LastError : (0x%08x)%s", static_cast<unsigned>(code), text);
    Logger::BreakPoint(__FILE__, __LINE__);
}

void DebugHelp::RaiseFailedCheck()
{
    std::fflush(nullptr);
    std::abort();
}

} // namespace Orb
