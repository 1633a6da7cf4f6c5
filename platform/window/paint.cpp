// The software-painted pop-ups: invalidation, WM_PAINT through BeginPaint and
// EndPaint over a drawing context, the erase with the class's brush, window
// properties, and the caption the window manager drags by.
#include "window_internal.h"

#include "port/wingdi.h"

#include <cstring>

namespace {

// SDL passes a point relative to the window, while WM_NCHITTEST carries screen coordinates, so the
// window position is added before the procedure is asked. Only an HTCAPTION answer makes the point
// draggable; any other answer leaves the click as ordinary mouse input.
SDL_HitTestResult HitTest(SDL_Window* sdl, const SDL_Point* area, void* data)
{
    HWND window = lvwin::FromHandle(static_cast<HWND>(data));
    if (!window) {
        return SDL_HITTEST_NORMAL;
    }
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    const LRESULT hit = window->proc(window, WM_NCHITTEST, 0, MAKELPARAM(x + area->x, y + area->y));
    return hit == HTCAPTION ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

void ClientSize(HWND window, int* width, int* height)
{
    SDL_GetWindowSize(window->sdl, width, height);
}

} // namespace

namespace lvwin {

// The window must already be in the live list, because InvalidateRect looks it up with FromHandle
// and would otherwise queue nothing. CreateWindowExA therefore calls this after adding it.
void AttachPainting(HWND window)
{
    // Some video drivers (offscreen) cannot drag windows: then the pop-up
    // simply stays where it is.
    SDL_SetWindowHitTest(window->sdl, HitTest, window);
    if (window->style & WS_VISIBLE) {
        InvalidateRect(window, nullptr, TRUE);
    }
}

// A result of 0 is also a valid answer to a painting message, so handled, not the result, tells
// the caller whether the message was taken.
LRESULT DefaultPaintMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    (void)lParam;
    *handled = true;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint {};
        // The pair runs even though nothing is drawn between: BeginPaint erases and clears
        // paintQueued, without which InvalidateRect would never queue another WM_PAINT.
        if (BeginPaint(window, &paint)) {
            EndPaint(window, &paint);
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        window = FromHandle(window);
        // Without a class brush the 0 returned here makes BeginPaint report fErase as TRUE,
        // leaving the erase to the painter.
        if (!window || !window->background) {
            return 0;
        }
        RECT client {};
        GetClientRect(window, &client);
        return FillRect(reinterpret_cast<HDC>(wParam), &client, window->background) ? 1 : 0;
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        *handled = false;
        return 0;
    }
}

} // namespace lvwin

// The rectangle is ignored and the whole client area becomes due. A window with a GL context
// reports success but gets no WM_PAINT.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    (void)rect;
    window = lvwin::FromHandle(window);
    if (!window) {
        return FALSE;
    }
    if (!window->software) {
        return TRUE;
    }
    window->needsPaint = true;
    // A pending erase is kept: a call with TRUE followed by one with FALSE still erases.
    window->needsErase = window->needsErase || erase;
    // Three calls before the next BeginPaint queue a single WM_PAINT.
    if (!window->paintQueued) {
        window->paintQueued = true;
        lvwin::QueueMessage(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

// The context returned covers the whole client area and must go to EndPaint, which shows its
// pixels and deletes it.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    window = lvwin::FromHandle(window);
    if (!window || !window->software || !paint) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    ClientSize(window, &width, &height);
    HDC dc = GDI_CreateBufferDC(width, height);
    if (!dc) {
        return nullptr;
    }
    // What is not painted again keeps the last picture.
    if (window->pictureWidth == width && window->pictureHeight == height) {
        std::memcpy(GDI_GetPixels(dc, nullptr, nullptr), window->picture.data(),
                    window->picture.size() * sizeof(std::uint32_t));
    }
    // Cleared before the procedure is called below, so an InvalidateRect made while erasing or
    // painting queues a fresh WM_PAINT.
    window->needsPaint = false;
    window->paintQueued = false;
    paint->hdc = dc;
    paint->rcPaint = RECT{0, 0, width, height};
    paint->fErase = FALSE;
    if (window->needsErase) {
        window->needsErase = false;
        paint->fErase = window->proc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    window = lvwin::FromHandle(window);
    if (!window || !window->software || !paint || !paint->hdc) {
        return FALSE;
    }
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = GDI_GetPixels(paint->hdc, &width, &height);
    // The pixels belong to the context, so they are copied before DeleteDC. The copy also seeds
    // the next BeginPaint if the size is unchanged.
    window->picture.assign(pixels, pixels + static_cast<size_t>(width) * height);
    window->pictureWidth = width;
    window->pictureHeight = height;
    DeleteDC(paint->hdc);
    // Fetched at each paint, since resizing a window invalidates its earlier surface. It belongs
    // to the window and is not freed here.
    SDL_Surface* target = SDL_GetWindowSurface(window->sdl);
    // This surface borrows the picture's memory, so it has to be freed before the picture is next
    // resized. A row 200 pixels wide takes 800 bytes.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(window->picture.data(), width, height, 32, width * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
    if (target && source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(window->sdl);
    }
    SDL_FreeSurface(source);
    return TRUE;
}

// The pointer stays valid until the next EndPaint or the end of the window. Before the first
// EndPaint the result is null, and width and height are left alone.
const std::uint32_t* WINDOW_GetPaintedPixels(HWND window, int* width, int* height)
{
    window = lvwin::FromHandle(window);
    if (!window || window->picture.empty()) {
        return nullptr;
    }
    *width = window->pictureWidth;
    *height = window->pictureHeight;
    return window->picture.data();
}

// Setting an existing name replaces its handle; the old one is neither returned nor freed.
BOOL SetPropA(HWND window, LPCSTR name, HANDLE data)
{
    window = lvwin::FromHandle(window);
    if (!window || !name) {
        return FALSE;
    }
    window->properties[name] = data;
    return TRUE;
}

// A name that was never set and a name set to null both give null.
HANDLE GetPropA(HWND window, LPCSTR name)
{
    window = lvwin::FromHandle(window);
    if (!window || !name) {
        return nullptr;
    }
    const auto found = window->properties.find(name);
    return found == window->properties.end() ? nullptr : found->second;
}

HANDLE RemovePropA(HWND window, LPCSTR name)
{
    window = lvwin::FromHandle(window);
    if (!window || !name) {
        return nullptr;
    }
    const auto found = window->properties.find(name);
    if (found == window->properties.end()) {
        return nullptr;
    }
    // Read before the erase, which invalidates the iterator.
    HANDLE data = found->second;
    window->properties.erase(found);
    return data;
}

// Both values from SDL describe the client area, so a frame drawn by the window manager is not
// included. A 200 x 100 window at 100, 50 gives 100, 50, 300, 150.
BOOL GetWindowRect(HWND window, RECT* rect)
{
    window = lvwin::FromHandle(window);
    if (!window || !rect) {
        return FALSE;
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &width, &height);
    *rect = RECT{x, y, x + width, y + height};
    return TRUE;
}
