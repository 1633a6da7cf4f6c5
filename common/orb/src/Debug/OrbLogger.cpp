/*
 * Formats text into fixed stack buffers, cuts it on a whole character and appends it to one log
 * file under a lock. Initialize must succeed first: it creates the file, stores its path and only
 * then sets the enabled flag that every logging call tests. Log, Warning and Error go through
 * NumberedLine, while Print writes its text as it stands. Failed checks meet in ReportAndStop,
 * which logs through Print and then breaks into the debugger or raises the failure.
 */
#include "Debug/OrbLogger.h"

#include "Debug/OrbDebugHelp.h"
#include "Thread/OrbThread.h"
#include "port/os.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Orb {

namespace {

constexpr const char* kRule = "=========================================================\n";
// One byte more than kMaxText for the terminator, so 512.
constexpr int kTextSize = Logger::kMaxText + 1;

// Guards the path, the line number, the start time and the file writes. constinit sets it up
// before any dynamic initializer runs, so static constructors may log.
constinit Thread::PersistentLock s_lock;
std::atomic<bool> s_enabled{false};
u32 s_lineNumber = 0;
SYSTEMTIME s_startTime{};
char s_path[MAX_PATH + 512] = {};

// A cut can split a multi-byte character; drop the broken tail.
void TrimBrokenCharacter(char* text, std::size_t length)
{
    // Steps back over continuation bytes to the lead byte, then compares the length the lead
    // promises with what is left. With 511 bytes ending in E3 81, start stops at 510, the lead
    // sits at 509 and needs 3 bytes but has 2, so the text ends at 509.
    std::size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start == 0) {
        return;
    }
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    std::size_t needed = 1;
    if ((lead & 0xE0) == 0xC0) {
        needed = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        needed = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        needed = 4;
    }
    if (lead >= 0x80 && length - (start - 1) < needed) {
        text[start - 1] = '\0';
    }
}

// Formats into a text of at most kMaxText bytes.
void FormatText(char* out, const char* format, va_list args)
{
    const int length = std::vsnprintf(out, kTextSize, format, args);
    if (length >= kTextSize) {
        TrimBrokenCharacter(out, kTextSize - 1);
    }
}

// The caller holds s_lock. If the file cannot be opened the text is dropped silently.
void WriteLocked(const char* text)
{
    // Opened and closed per line so the log is complete if the process dies.
    std::FILE* file = std::fopen(s_path, "ab");
    if (!file) {
        return;
    }
    std::fputs(text, file);
    std::fclose(file);
}

void NumberedLine(const char* kind, const char* text)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char clock[24];
    std::snprintf(clock, sizeof(clock), "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    // Held from reading the number to raising it, so two threads cannot write the same number.
    Thread::ScopedLock lock(s_lock.Get());
    char line[kTextSize];
    const int length = std::snprintf(line, sizeof(line), "[%s #%03u](%s) %s\n", kind, s_lineNumber, clock, text);
    // The prefix can push a text that fitted over the limit. The cut leaves at most 510 bytes,
    // which makes room for the line end and the terminator in 512.
    if (length >= kTextSize) {
        // Keep the line end so the next line starts on its own.
        line[kTextSize - 2] = '\0';
        TrimBrokenCharacter(line, kTextSize - 2);
        std::strcat(line, "\n");
    }
    WriteLocked(line);
    ++s_lineNumber;
}

// The log copy is cut at kMaxText bytes by Print; the stderr copy is not. With a debugger attached
// this returns after the break, so code behind a failed check can still run and has to cope with
// the failed condition.
void ReportAndStop(const char* expression, const char* file, u32 line, const char* function)
{
    Logger::Print("\n場所:\n%s(%u)\n%s\n\nAssert!!(%s)\n\n", file, line, function, expression);
    std::fprintf(stderr, "\n場所:\n%s(%u)\n%s\n\nAssert!!(%s)\n\n", file, line, function, expression);
    if (IsDebuggerPresent()) {
        DebugBreak();
        return;
    }
    DebugHelp::RaiseFailedCheck();
}

} // namespace

void Logger::Initialize(const char* title, const char* name)
{
    char folder[MAX_PATH];
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, TRUE)) {
        MessageBoxA(nullptr, "ログファイルが作成できませんでした", "Information", MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    char logFolder[sizeof(s_path)];
    std::snprintf(logFolder, sizeof(logFolder), "%s/%s", folder, name);
    SHCreateDirectoryExA(nullptr, logFolder, nullptr);
    char path[sizeof(s_path)];
    const int length = std::snprintf(path, sizeof(path), "%s/%s.log", logFolder, name);
    // A path that did not fit is treated like a file that would not open. Mode "wb" empties an
    // older log; WriteLocked only appends.
    std::FILE* file = length < static_cast<int>(sizeof(path)) ? std::fopen(path, "wb") : nullptr;
    if (!file) {
        MessageBoxA(nullptr, "ログファイルが作成できませんでした", "Information", MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    std::fclose(file);
    {
        Thread::ScopedLock lock(s_lock.Get());
        // length leaves out the terminator, so one more byte is copied.
        std::memcpy(s_path, path, static_cast<std::size_t>(length) + 1);
        s_lineNumber = 0;
        GetLocalTime(&s_startTime);
    }
    // Set after the path is stored and before the header, because Print drops everything while the
    // flag is false.
    s_enabled.store(true);
    Print("%s\t%s\nCompiled : %s %s\nExecute : %4d/%02d/%02d %02d:%02d:%02d\n%s", kRule, title, __DATE__, __TIME__,
          s_startTime.wYear, s_startTime.wMonth, s_startTime.wDay, s_startTime.wHour, s_startTime.wMinute,
          s_startTime.wSecond, kRule);
}

// Adds no number, clock or line end; the caller's format brings its own line breaks.
void Logger::Print(const char* format, ...)
{
    if (!s_enabled.load()) {
        return;
    }
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    Thread::ScopedLock lock(s_lock.Get());
    WriteLocked(text);
}

void Logger::Log(const char* format, ...)
{
    if (!s_enabled.load()) {
        return;
    }
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    NumberedLine("ログ", text);
}

void Logger::Warning(const char* format, ...)
{
    if (!s_enabled.load()) {
        return;
    }
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    NumberedLine("警告", text);
}

// While logging is disabled this returns at once, with no message box and no failed check.
// Otherwise the line is in the file before the box blocks, and NumberedLine has released the lock
// that Print takes again inside Assert.
void Logger::Error(const char* format, ...)
{
    if (!s_enabled.load()) {
        return;
    }
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    NumberedLine("エラ-", text);
    MessageBoxA(nullptr, text, "Information", MB_ICONINFORMATION | MB_TOPMOST);
    Assert("0", __FILE__, __LINE__, __PRETTY_FUNCTION__);
}

// No file is open between lines, so there is nothing to close. Only a successful Initialize turns
// logging on again.
void Logger::Disable()
{
    s_enabled.store(false);
}

void Logger::BreakPoint(const char* file, u32 line)
{
    (void)file;
    (void)line;
}

bool Logger::IsEnabled()
{
    return s_enabled.load();
}

const SYSTEMTIME& Logger::GetStartTime()
{
    return s_startTime;
}

// Empty until Initialize has succeeded.
const char* Logger::GetLogFilePath()
{
    return s_path;
}

void Assert(const char* expression, const char* file, u32 line, const char* function)
{
    ReportAndStop(expression, file, line, function);
}

// The message is cut to 255 bytes, then joined below the expression into at most 1023, each time
// on a whole character.
void AssertMsg(const char* expression, const char* file, u32 line, const char* function, const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (length >= static_cast<int>(sizeof(message))) {
        TrimBrokenCharacter(message, sizeof(message) - 1);
    }
    char text[1024];
    const int total = std::snprintf(text, sizeof(text), "%s\n%s", expression, message);
    if (total >= static_cast<int>(sizeof(text))) {
        TrimBrokenCharacter(text, sizeof(text) - 1);
    }
    ReportAndStop(text, file, line, function);
}

} // namespace Orb

std::string FormatString(const char* format, ...)
{
    // The first try goes to the caller's stack, so threads never share it.
    char text[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second try needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return std::string();
    }
    // length excludes the terminator: 1023 bytes still fit, 1024 go to the second try.
    if (length < static_cast<int>(sizeof(text))) {
        va_end(again);
        return std::string(text, static_cast<std::size_t>(length));
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    // The extra byte is the string's own terminator, which vsnprintf overwrites with another zero.
    std::vsnprintf(result.data(), result.size() + 1, format, again);
    va_end(again);
    return result;
}
