// Test support of the graphics device: a decorator that records every call
// made on a device, and a scripted adapter whose display modes, formats and
// failures a test chooses. Neither needs OpenGL.
#pragma once

#include "port/d3d9.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One call: the method's name and its plain arguments in order (pointers as
// addresses, floats as their bits).
struct D3D9Call {
    std::string method;
    std::vector<std::uint64_t> args;
};

struct D3D9CallLog {
    std::vector<D3D9Call> calls;

    std::size_t Count(const std::string& method) const;
    // Calls of the method whose first argument is `first`.
    std::size_t Count(const std::string& method, std::uint64_t first) const;
    void Clear() { calls.clear(); }
    // One line per call, "Method(a, b, ...)", for failure messages.
    std::string Text() const;
};

// A device that records each call into `log` and passes it on to `inner`.
// Without an inner device every call succeeds, nothing is drawn, and the
// getters answer the state last set; calls that would make a resource fail
// with D3DERR_NOTAVAILABLE. The decorator keeps one reference on `inner`.
IDirect3DDevice9* D3D9_CreateRecordingDevice(IDirect3DDevice9* inner, D3D9CallLog* log);

// An adapter answered from a script instead of the display and OpenGL.
struct D3D9AdapterScript {
    D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
    // The modes of the desktop's format, in enumeration order.
    std::vector<D3DDISPLAYMODE> modes;
    // Multisample counts from 2 up to this one are accepted (0: none).
    UINT maxSamples = 4;
    // Depth-stencil formats the adapter accepts.
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D24S8, D3DFMT_D16};
    DWORD vertexShaderVersion = D3DVS_VERSION(2, 0);
    // The first `failCreateDevice` CreateDevice calls fail with
    // D3DERR_NOTAVAILABLE; later ones give a recording device without an
    // inner device.
    UINT failCreateDevice = 0;
    // Receives the adapter's calls and those of the devices it creates.
    D3D9CallLog* log = nullptr;
};

IDirect3D9* D3D9_CreateScriptedDirect3D(const D3D9AdapterScript& script);
