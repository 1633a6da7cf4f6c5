// The benchmark's floor: the cheapest frame SDL and OpenGL can show, a clear
// and a swap in a window of its own, timed in the same run as the game.
#include "port/d3d9.h"

#include "../window/window_internal.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <ctime>

BOOL D3D9_MeasureClearSwapLoop(UINT width, UINT height, UINT frames, D3D9SwapLoopTimes* times)
{
    if (!times || width == 0 || height == 0 || !lvwin::InitVideo()) {
        return FALSE;
    }
    SDL_Window* const previousWindow = SDL_GL_GetCurrentWindow();
    const SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    // The same context the game's window gets.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          static_cast<int>(width), static_cast<int>(height), SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    bool ok = context != nullptr;
    if (ok) {
        SDL_GL_SetSwapInterval(0);
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        const std::clock_t cpuStart = std::clock();
        const auto wallStart = std::chrono::steady_clock::now();
        for (UINT i = 0; i < frames; ++i) {
            // A colour that changes, so no frame can be skipped as unchanged.
            glClearColor(static_cast<float>(i & 1), 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // The flush a swap implies, which the swap of a pbuffer (the
            // offscreen driver's window) leaves out: the clear is carried out.
            glFlush();
            SDL_GL_SwapWindow(window);
        }
        times->cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        times->wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        SDL_GL_DeleteContext(context);
    }
    if (window) {
        SDL_DestroyWindow(window);
    }
    if (previousWindow && previousContext) {
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    }
    return ok ? TRUE : FALSE;
}
