// The OpenGL entry points beyond 1.1 that the device uses, looked up once a
// context is current, and the context's limits.
#pragma once

#include <SDL.h>
#include <SDL_opengl.h>

#include <string>

namespace lvd3d {

struct GlApi {
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D = nullptr;
    PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC RenderbufferStorageMultisample = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    PFNGLDEBUGMESSAGECALLBACKPROC DebugMessageCallback = nullptr;
};

// What the current context offers.
struct GlLimits {
    int maxSamples = 0;
    int maxTextureSize = 0;
    int textureUnits = 0;
    int maxAnisotropy = 1;
    bool s3tc = false;
    bool bgraArrays = false;
    std::string vendor;
    std::string renderer;
    std::string version;
};

// Looks the entry points up in the current context; false when one the
// device cannot do without is missing.
bool LoadGl(GlApi& api);
GlLimits QueryLimits();

// The entry points of the process's contexts (one device at a time).
extern GlApi gl;

} // namespace lvd3d
