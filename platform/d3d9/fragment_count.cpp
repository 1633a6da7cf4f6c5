// Fragments shaded per frame, from the driver's pipeline statistics, for
// the benchmark: how many times each window pixel is shaded tells drawing
// that is never seen from drawing that is merely slow. A query spans one
// frame, from a Present to the next; results are collected once the driver
// has them, so counting never waits for the rasterizer.
#include "fragment_count.h"

#include "gl_api.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <atomic>
#include <type_traits>
#include <deque>
#include <mutex>

#ifndef GL_FRAGMENT_SHADER_INVOCATIONS_ARB
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#endif

namespace lvd3d {

namespace {

struct QueryApi {
    PFNGLGENQUERIESPROC GenQueries = nullptr;
    PFNGLDELETEQUERIESPROC DeleteQueries = nullptr;
    PFNGLBEGINQUERYPROC BeginQuery = nullptr;
    PFNGLENDQUERYPROC EndQuery = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC GetQueryObjectuiv = nullptr;
};

struct PendingQuery {
    GLuint name;
    std::uint64_t frame;
};

std::atomic<bool> s_wanted{false};
std::mutex s_lock;
// Counts of finished frames, oldest first, until the benchmark takes them.
std::deque<D3D9FrameFragments> s_results;

// Device-thread state.
QueryApi s_api;
bool s_looked = false;
bool s_available = false;
GLuint s_running = 0;
std::uint64_t s_runningFrame = 0;
std::deque<PendingQuery> s_pending;

bool Available()
{
    if (!s_looked) {
        s_looked = true;
        auto load = [](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
            return function != nullptr;
        };
        bool ok = SDL_GL_ExtensionSupported("GL_ARB_pipeline_statistics_query") == SDL_TRUE;
        ok = ok && load(s_api.GenQueries, "glGenQueries");
        ok = ok && load(s_api.DeleteQueries, "glDeleteQueries");
        ok = ok && load(s_api.BeginQuery, "glBeginQuery");
        ok = ok && load(s_api.EndQuery, "glEndQuery");
        ok = ok && load(s_api.GetQueryObjectuiv, "glGetQueryObjectuiv");
        s_available = ok;
    }
    return s_available;
}

// Hands on the counts the driver has finished, in frame order.
void Collect(bool wait)
{
    while (!s_pending.empty()) {
        const PendingQuery query = s_pending.front();
        GLuint ready = GL_FALSE;
        if (!wait) {
            s_api.GetQueryObjectuiv(query.name, GL_QUERY_RESULT_AVAILABLE, &ready);
            if (!ready) {
                return;
            }
        }
        GLuint count = 0;
        s_api.GetQueryObjectuiv(query.name, GL_QUERY_RESULT, &count);
        s_api.DeleteQueries(1, &query.name);
        s_pending.pop_front();
        std::lock_guard<std::mutex> guard(s_lock);
        s_results.push_back({query.frame, count});
    }
}

} // namespace

void FragmentCountPresent(std::uint64_t presentCount)
{
    if (s_running) {
        s_api.EndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        s_pending.push_back({s_running, s_runningFrame});
        s_running = 0;
    }
    if (!s_pending.empty()) {
        Collect(false);
    }
    if (!s_wanted.load() || !Available()) {
        return;
    }
    s_api.GenQueries(1, &s_running);
    s_runningFrame = presentCount;
    s_api.BeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, s_running);
}

void FragmentCountRelease()
{
    if (s_running) {
        s_api.EndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        s_api.DeleteQueries(1, &s_running);
        s_running = 0;
    }
    Collect(true);
    s_looked = false;
}

} // namespace lvd3d

void D3D9_CountFragments(BOOL enable)
{
    lvd3d::s_wanted.store(enable != FALSE);
}

BOOL D3D9_TakeFrameFragments(D3D9FrameFragments* frame)
{
    if (!frame) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(lvd3d::s_lock);
    if (lvd3d::s_results.empty()) {
        return FALSE;
    }
    *frame = lvd3d::s_results.front();
    lvd3d::s_results.pop_front();
    return TRUE;
}
