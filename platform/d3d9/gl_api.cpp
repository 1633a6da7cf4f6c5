// OpenGL entry points and limits of the current context.
#include "gl_api.h"

#include <cstring>

namespace lvd3d {

// Fills a table of driver functions and reads the limits of whichever OpenGL context is current on
// the calling thread. Load fetches one address through SDL. LoadGl runs it over groups of
// functions: a gap in the required group makes it return false, while gaps in the optional groups
// show up as cleared flags or null pointers in the table. LoadGl writes to the table it is given,
// so `gl` stays all null until a caller passes it in. QueryLimits does not use the table and can
// run before or after LoadGl.
GlApi gl;

namespace {

template <typename Function>
bool Load(Function& function, const char* name)
{
    // Function is deduced from the table member, so the cast always yields that member's own
    // pointer type. A name SDL cannot find stores null and returns false.
    function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
    return function != nullptr;
}

} // namespace

bool LoadGl(GlApi& api)
{
    // The required group. `&=` does not short-circuit, so after one failure the remaining names
    // are still looked up and the table is filled as far as the driver allows.
    bool ok = true;
    ok &= Load(api.ActiveTexture, "glActiveTexture");
    ok &= Load(api.ClientActiveTexture, "glClientActiveTexture");
    ok &= Load(api.CompressedTexImage2D, "glCompressedTexImage2D");
    ok &= Load(api.BlendEquation, "glBlendEquation");
    ok &= Load(api.GenFramebuffers, "glGenFramebuffers");
    ok &= Load(api.DeleteFramebuffers, "glDeleteFramebuffers");
    ok &= Load(api.BindFramebuffer, "glBindFramebuffer");
    ok &= Load(api.FramebufferTexture2D, "glFramebufferTexture2D");
    ok &= Load(api.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
    ok &= Load(api.CheckFramebufferStatus, "glCheckFramebufferStatus");
    ok &= Load(api.GenRenderbuffers, "glGenRenderbuffers");
    ok &= Load(api.DeleteRenderbuffers, "glDeleteRenderbuffers");
    ok &= Load(api.BindRenderbuffer, "glBindRenderbuffer");
    ok &= Load(api.RenderbufferStorageMultisample, "glRenderbufferStorageMultisample");
    ok &= Load(api.BlitFramebuffer, "glBlitFramebuffer");
    // The extension is required as well, because an address lookup can succeed for a function the
    // context does not support.
    ok &= SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") == SDL_TRUE;
    // GLSL gets its own all-or-nothing flag: one missing function clears `shaders` but leaves the
    // return value alone.
    bool shaders = true;
    shaders &= Load(api.CreateShader, "glCreateShader");
    shaders &= Load(api.ShaderSource, "glShaderSource");
    shaders &= Load(api.CompileShader, "glCompileShader");
    shaders &= Load(api.GetShaderiv, "glGetShaderiv");
    shaders &= Load(api.GetShaderInfoLog, "glGetShaderInfoLog");
    shaders &= Load(api.DeleteShader, "glDeleteShader");
    shaders &= Load(api.CreateProgram, "glCreateProgram");
    shaders &= Load(api.AttachShader, "glAttachShader");
    shaders &= Load(api.BindAttribLocation, "glBindAttribLocation");
    shaders &= Load(api.LinkProgram, "glLinkProgram");
    shaders &= Load(api.GetProgramiv, "glGetProgramiv");
    shaders &= Load(api.GetProgramInfoLog, "glGetProgramInfoLog");
    shaders &= Load(api.DeleteProgram, "glDeleteProgram");
    shaders &= Load(api.UseProgram, "glUseProgram");
    shaders &= Load(api.GetUniformLocation, "glGetUniformLocation");
    shaders &= Load(api.Uniform1iv, "glUniform1iv");
    shaders &= Load(api.Uniform2iv, "glUniform2iv");
    shaders &= Load(api.Uniform3iv, "glUniform3iv");
    shaders &= Load(api.Uniform4iv, "glUniform4iv");
    shaders &= Load(api.Uniform1fv, "glUniform1fv");
    shaders &= Load(api.Uniform2fv, "glUniform2fv");
    shaders &= Load(api.Uniform3fv, "glUniform3fv");
    shaders &= Load(api.Uniform4fv, "glUniform4fv");
    shaders &= Load(api.UniformMatrix2fv, "glUniformMatrix2fv");
    shaders &= Load(api.UniformMatrix3fv, "glUniformMatrix3fv");
    shaders &= Load(api.UniformMatrix4fv, "glUniformMatrix4fv");
    shaders &= Load(api.VertexAttribPointer, "glVertexAttribPointer");
    shaders &= Load(api.EnableVertexAttribArray, "glEnableVertexAttribArray");
    shaders &= Load(api.DisableVertexAttribArray, "glDisableVertexAttribArray");
    shaders &= Load(api.VertexAttrib4f, "glVertexAttrib4f");
    api.shaders = shaders;
    // Unlike the groups above, `&&` stops at the first failure and later pointers are not looked
    // up at all, so `assembly` has to be tested before any of the four is called.
    bool assembly = SDL_GL_ExtensionSupported("GL_ARB_vertex_program") == SDL_TRUE &&
                    SDL_GL_ExtensionSupported("GL_ARB_fragment_program") == SDL_TRUE;
    assembly = assembly && Load(api.GenPrograms, "glGenProgramsARB");
    assembly = assembly && Load(api.DeletePrograms, "glDeleteProgramsARB");
    assembly = assembly && Load(api.BindProgram, "glBindProgramARB");
    assembly = assembly && Load(api.ProgramString, "glProgramStringARB");
    api.assembly = assembly;
    if (SDL_GL_ExtensionSupported("GL_ARB_sync")) {
        bool sync = Load(api.FenceSync, "glFenceSync");
        sync &= Load(api.ClientWaitSync, "glClientWaitSync");
        sync &= Load(api.DeleteSync, "glDeleteSync");
        // FenceSync stands for the whole group: with any of the three missing it alone is set back
        // to null, so it is the pointer to test, not ClientWaitSync or DeleteSync.
        if (!sync) {
            api.FenceSync = nullptr;
        }
    }
    bool buffers = Load(api.GenBuffers, "glGenBuffers");
    buffers &= Load(api.DeleteBuffers, "glDeleteBuffers");
    buffers &= Load(api.BindBuffer, "glBindBuffer");
    buffers &= Load(api.BufferData, "glBufferData");
    buffers &= Load(api.BufferSubData, "glBufferSubData");
    api.buffers = buffers;
    // Core from 3.0 on; an entry point found is no proof of that.
    GLint major = 0;
    // Contexts before 3.0 do not know this query: it raises an error and leaves `major` at 0. The
    // glGetError after it takes that error away, so a later check does not blame another call.
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetError();
    // A 3.3 context passes on `major`, a 2.1 context only with the extension. Both functions are
    // needed, since a mapped range has to be unmapped before it is drawn from.
    const bool mapRange = buffers &&
                          (major >= 3 || SDL_GL_ExtensionSupported("GL_ARB_map_buffer_range") == SDL_TRUE) &&
                          Load(api.MapBufferRange, "glMapBufferRange") && Load(api.UnmapBuffer, "glUnmapBuffer");
    // Covers the case where MapBufferRange was found but UnmapBuffer was not: the null pointer
    // then tells callers that the pair cannot be used.
    if (!mapRange) {
        api.MapBufferRange = nullptr;
    }
    // The result is dropped on purpose: a null pointer is the only sign of its absence, and it
    // does not fail the load.
    Load(api.DrawRangeElements, "glDrawRangeElements");
    if (SDL_GL_ExtensionSupported("GL_KHR_debug")) {
        Load(api.DebugMessageCallback, "glDebugMessageCallback");
    }
    return ok;
}

GlLimits QueryLimits()
{
    // Starts from the defaults in GlLimits, so a query that fails or is skipped leaves its
    // default, such as 1 for maxAnisotropy.
    GlLimits limits;
    glGetIntegerv(GL_MAX_SAMPLES, &limits.maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits.maxTextureSize);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &limits.textureUnits);
    if (SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic")) {
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &limits.maxAnisotropy);
    }
    limits.s3tc = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") == SDL_TRUE;
    // Either extension is enough; both allow vertex colours in B, G, R, A byte order.
    limits.bgraArrays = SDL_GL_ExtensionSupported("GL_EXT_vertex_array_bgra") == SDL_TRUE ||
                        SDL_GL_ExtensionSupported("GL_ARB_vertex_array_bgra") == SDL_TRUE;
    // glGetString returns null on failure, and building a std::string from null is undefined, so
    // null becomes an empty string.
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    limits.vendor = text(GL_VENDOR);
    limits.renderer = text(GL_RENDERER);
    limits.version = text(GL_VERSION);
    glGetError();
    return limits;
}

} // namespace lvd3d
