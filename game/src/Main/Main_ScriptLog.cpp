#include "Main/Main_ScriptLog.h"

#include "Main/Main_Script.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class LineKind { Print, Warning };

// A line written lately, and how often it came since without being written.
struct RecentLine {
    bool used;
    bool seen; // it came in this frame
    LineKind kind;
    u32 count;
    u32 age; // lines written after it
    char text[Orb::Logger::kMaxText + 1];
};

// A loop body seldom says more than a few different things.
constexpr int kRecentLines = 8;
RecentLine s_recent[kRecentLines] = {};
// The log the lines went to: a log opened anew starts with nothing counted.
std::string s_logPath;

void Forget(RecentLine* line)
{
    if (line->count > 0) {
        Orb::Logger::Log("script log: the line \"%s\" came %u more times", line->text, line->count);
        ScriptRun_Charge(SCRIPT_LOG_WRITE_WORK);
    }
    line->used = false;
}

void Line(LineKind kind, const char* format, va_list args)
{
    char text[Orb::Logger::kMaxText + 1];
    std::vsnprintf(text, sizeof(text), format, args);
    // Without the line break a Print line carries, lines compare alike.
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '\n') {
        text[--length] = '\0';
    }
    if (s_logPath != Orb::Logger::GetLogFilePath()) {
        s_logPath = Orb::Logger::GetLogFilePath();
        for (RecentLine& line : s_recent) {
            line.used = false;
        }
    }
    RecentLine* oldest = &s_recent[0];
    for (RecentLine& line : s_recent) {
        if (line.used && line.kind == kind && std::strcmp(line.text, text) == 0) {
            ++line.count;
            line.seen = true;
            ScriptRun_Charge(SCRIPT_LOG_COUNT_WORK);
            return;
        }
        if (!line.used || (oldest->used && line.age > oldest->age)) {
            oldest = &line;
        }
    }
    if (oldest->used) {
        Forget(oldest);
    }
    for (RecentLine& line : s_recent) {
        ++line.age;
    }
    *oldest = RecentLine{true, true, kind, 0, 0, {}};
    std::memcpy(oldest->text, text, length + 1);
    if (kind == LineKind::Print) {
        Orb::Logger::Print("%s\n", text);
    } else {
        Orb::Logger::Warning("%s", text);
    }
    ScriptRun_Charge(SCRIPT_LOG_WRITE_WORK);
}

} // namespace

void ScriptLog_Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Line(LineKind::Print, format, args);
    va_end(args);
}

void ScriptLog_Warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Line(LineKind::Warning, format, args);
    va_end(args);
}

void ScriptLog_EndFrame()
{
    for (RecentLine& line : s_recent) {
        if (line.used && !line.seen) {
            Forget(&line);
        }
        line.seen = false;
    }
}
