// The numbered log file, failed-check reports and printf-style formatting.
#pragma once

#include "Core/OrbTypes.h"

#include <string>

#define ORB_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

namespace Orb {

class Logger {
public:
    // Opens "<user folder>/<name>/<name>.log", replacing an older log.
    static void Initialize(const char* title, const char* name);
    static void Print(const char* format, ...) ORB_PRINTF_LIKE(1, 2);
    static void Log(const char* format, ...) ORB_PRINTF_LIKE(1, 2);
    static void Warning(const char* format, ...) ORB_PRINTF_LIKE(1, 2);
    // Writes the line, shows it in a message box, then fails a check.
    static void Error(const char* format, ...) ORB_PRINTF_LIKE(1, 2);
    static void Disable();
    // A place for a debugger breakpoint after notable lines; does nothing.
    static void BreakPoint(const char* file, u32 line);
    static bool IsEnabled();
    static const SYSTEMTIME& GetStartTime();
    static const char* GetLogFilePath();

    // Texts and lines are cut to this many bytes.
    static constexpr int kMaxText = 511;
};

// Prints the report of a failed check and stops: in the debugger when one is
// attached, else through the crash handler, which ends the process.
void Assert(const char* expression, const char* file, u32 line, const char* function);
void AssertMsg(const char* expression, const char* file, u32 line, const char* function, const char* format, ...)
    ORB_PRINTF_LIKE(5, 6);

} // namespace Orb

// printf-style formatting into a new string; any length.
std::string FormatString(const char* format, ...) ORB_PRINTF_LIKE(1, 2);

#define ORB_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : ::Orb::Assert(#expression, __FILE__, __LINE__, __PRETTY_FUNCTION__))
#define ORB_ASSERT_MSG(expression, ...)                                                                    \
    ((expression) ? static_cast<void>(0)                                                                   \
                  : ::Orb::AssertMsg(#expression, __FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__))
