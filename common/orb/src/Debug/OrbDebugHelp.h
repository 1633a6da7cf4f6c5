// Reports of system failures and of failed checks.
#pragma once

#include "Core/OrbTypes.h"

namespace Orb {

class DebugHelp {
public:
    // Logs the calling thread's last system error with its text.
    static void PrintLastError();
    // Where every failed check goes when no debugger is attached: the
    // process ends here.
    [[noreturn]] static void RaiseFailedCheck();
};

} // namespace Orb
