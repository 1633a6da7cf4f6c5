// Diagnostics of the layer and the device-loss test hooks.
#include "hooks.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace lvd3d {

namespace {

// Holds the layer's diagnostic output and the switches that tests and the benchmark flip from
// outside. The D3D9_ functions write this state and the lvd3d functions read it or use it up.
// Independent switches are atomics, while the device-loss values share s_lock because the lost
// flag and its counter must change together.
std::atomic<D3D9MessageCallback> s_callback{nullptr};
std::atomic<bool> s_debugOutput{false};
std::atomic<bool> s_refreshPacing{true};
std::atomic<bool> s_bufferObjects{true};
std::mutex s_lock;
bool s_lost = false;
UINT s_lostChecks = 0;
UINT s_failResets = 0;

void Deliver(const char* text)
{
    if (D3D9MessageCallback callback = s_callback.load()) {
        callback(text);
    } else {
        std::fprintf(stderr, "d3d9: %s\n", text);
    }
}

} // namespace

void Message(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off, and the result is always terminated.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Deliver(text);
}

void MessageOnce(const char* format, ...)
{
    static std::mutex lock;
    static std::set<std::string> sent;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    {
        std::lock_guard<std::mutex> guard(lock);
        // The finished text is the key, so one format with different arguments is sent once for
        // each result. The lock is released before Deliver, so a callback may call MessageOnce
        // itself.
        if (!sent.insert(text).second) {
            return;
        }
    }
    Deliver(text);
}

bool DebugOutputWanted()
{
    return s_debugOutput.load();
}

bool HookLost()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_lost;
}

bool HookConsumeLostCheck()
{
    std::lock_guard<std::mutex> guard(s_lock);
    // After D3D9_TestLoseDevice(2) two calls return true and the third false, yet HookLost stays
    // true until HookClearLost.
    if (!s_lost || s_lostChecks == 0) {
        return false;
    }
    --s_lostChecks;
    return true;
}

bool HookConsumeResetFailure()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_failResets == 0) {
        return false;
    }
    --s_failResets;
    return true;
}

void HookClearLost()
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_lost = false;
    s_lostChecks = 0;
}

bool RefreshPacing()
{
    return s_refreshPacing.load();
}

bool BufferObjectsWanted()
{
    return s_bufferObjects.load();
}

} // namespace lvd3d

void D3D9_SetMessageCallback(D3D9MessageCallback callback)
{
    lvd3d::s_callback.store(callback);
}

void D3D9_SetDebugOutput(BOOL enable)
{
    lvd3d::s_debugOutput.store(enable != FALSE);
}

void D3D9_TestLoseDevice(UINT lostChecks)
{
    std::lock_guard<std::mutex> guard(lvd3d::s_lock);
    lvd3d::s_lost = true;
    lvd3d::s_lostChecks = lostChecks;
}

void D3D9_TestFailNextResets(UINT count)
{
    std::lock_guard<std::mutex> guard(lvd3d::s_lock);
    // Replaces the count rather than adding to it.
    lvd3d::s_failResets = count;
}

void D3D9_TestClearHooks()
{
    // Each call takes s_lock itself, and the mutex is not recursive, so it must not be held here.
    lvd3d::HookClearLost();
    D3D9_TestFailNextResets(0);
    D3D9_TestUseBufferObjects(TRUE);
}

void D3D9_TestUseBufferObjects(BOOL enable)
{
    lvd3d::s_bufferObjects.store(enable != FALSE);
}

void D3D9_SetRefreshPacing(BOOL enable)
{
    lvd3d::s_refreshPacing.store(enable != FALSE);
}
