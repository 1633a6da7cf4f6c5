// GLSL in the fixed function's place for the plainest draws (2D layers,
// text): the software rasterizer recognises a shader that only multiplies
// a texture by the interpolated colour and draws it through a much faster
// path, which it never takes for the fixed function.
#include "device.h"

#include "hooks.h"

#include <algorithm>
#include <string>

namespace lvd3d {

namespace {

// What one half (colour or alpha) of stage 0 makes.
enum Term : int {
    kTexture = 0,
    kDiffuse = 1,
    kModulate = 2, // texture times diffuse
    kUnsupported = 3,
};

// An argument read as it is: at stage 0 the current colour is the diffuse.
Term Argument(DWORD arg)
{
    if ((arg & ~D3DTA_SELECTMASK) != 0) {
        return kUnsupported;
    }
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
        return kTexture;
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:
        return kDiffuse;
    default:
        return kUnsupported;
    }
}

Term StageTerm(DWORD op, DWORD arg1, DWORD arg2, bool rgb)
{
    switch (op) {
    case D3DTOP_DISABLE:
        // Alpha left off while colour runs: the diffuse alpha passes.
        return rgb ? kUnsupported : kDiffuse;
    case D3DTOP_SELECTARG1:
        return Argument(arg1);
    case D3DTOP_SELECTARG2:
        return Argument(arg2);
    case D3DTOP_MODULATE: {
        const Term a = Argument(arg1);
        const Term b = Argument(arg2);
        const bool pair = (a == kTexture && b == kDiffuse) || (a == kDiffuse && b == kTexture);
        return pair ? kModulate : kUnsupported;
    }
    default:
        return kUnsupported;
    }
}

const char* TermSource(int term)
{
    switch (term) {
    case kTexture:
        return "t";
    case kDiffuse:
        return "colour";
    default:
        return "t * colour";
    }
}

GLuint CompileShader(GLenum type, const std::string& source)
{
    const GLuint shader = gl.CreateShader(type);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        gl.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
        MessageOnce("the 2D shader does not compile, drawing with the fixed function: %s", log);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint BuildProgram(int colour, int alpha)
{
    const bool texture = colour != kDiffuse || alpha != kDiffuse;
    // Varyings of its own: the built-in ones keep the rasterizer off its
    // fast path.
    std::string varyings = "varying vec4 colour;\n";
    if (texture) {
        varyings += "varying vec2 coord;\n";
    }
    std::string vertex = "#version 110\n" + varyings +
                         "void main()\n"
                         "{\n"
                         "    gl_Position = ftransform();\n"
                         "    colour = gl_Color;\n";
    if (texture) {
        vertex += "    coord = gl_MultiTexCoord0.st;\n";
    }
    vertex += "}\n";
    std::string fragment = "#version 110\n" + varyings;
    if (texture) {
        fragment += "uniform sampler2D stage0;\n";
    }
    fragment += "void main()\n"
                "{\n";
    if (texture) {
        fragment += "    vec4 t = texture2D(stage0, coord);\n";
    }
    if (colour == alpha) {
        fragment += std::string("    gl_FragColor = ") + TermSource(colour) + ";\n";
    } else {
        fragment += std::string("    gl_FragColor = vec4((") + TermSource(colour) + ").rgb, (" + TermSource(alpha) +
                    ").a);\n";
    }
    fragment += "}\n";
    const GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, vertex);
    const GLuint fragmentShader = vertexShader ? CompileShader(GL_FRAGMENT_SHADER, fragment) : 0;
    if (!fragmentShader) {
        if (vertexShader) {
            gl.DeleteShader(vertexShader);
        }
        return 0;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertexShader);
    gl.AttachShader(program, fragmentShader);
    gl.LinkProgram(program);
    gl.DeleteShader(vertexShader);
    gl.DeleteShader(fragmentShader);
    GLint ok = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        gl.GetProgramInfoLog(program, sizeof(log), nullptr, log);
        MessageOnce("the 2D shader does not link, drawing with the fixed function: %s", log);
        gl.DeleteProgram(program);
        return 0;
    }
    // The sampler reads unit 0, its default.
    return program;
}

} // namespace

GLuint Device::SimpleProgram(const VertexLayout& layout)
{
    if (!gl.shaders) {
        return 0;
    }
    const DWORD* rs = mRenderStates;
    const bool lit = !layout.pretransformed && rs[D3DRS_LIGHTING];
    const DWORD fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    const bool fog = rs[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE && !layout.pretransformed;
    if (lit || fog || rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT) {
        return 0;
    }
    const DWORD units = std::min<DWORD>(kStages, static_cast<DWORD>(std::max(1, mLimits.textureUnits)));
    if (units > 1 && mStageStates[1][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        return 0;
    }
    const DWORD* tss = mStageStates[0];
    Term colour = StageTerm(tss[D3DTSS_COLOROP], tss[D3DTSS_COLORARG1], tss[D3DTSS_COLORARG2], true);
    Term alpha = StageTerm(tss[D3DTSS_ALPHAOP], tss[D3DTSS_ALPHAARG1], tss[D3DTSS_ALPHAARG2], false);
    if (!mTextures[0]) {
        // A missing texture reads white: multiplying by it changes nothing.
        colour = colour == kModulate ? kDiffuse : colour;
        alpha = alpha == kModulate ? kDiffuse : alpha;
        if (colour == kTexture || alpha == kTexture) {
            return 0;
        }
    }
    if (colour == kUnsupported || alpha == kUnsupported) {
        return 0;
    }
    mSimpleTexture = colour != kDiffuse || alpha != kDiffuse;
    if (mSimpleTexture) {
        // A fourth coordinate would divide the others: that stays with the
        // fixed function.
        const DWORD set = tss[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        if (set >= layout.texCoordCount || layout.texCoordSize[set] > 3) {
            return 0;
        }
    }
    GLuint& program = mSimplePrograms[colour][alpha];
    if (program == 0) {
        program = BuildProgram(colour, alpha);
        if (program == 0) {
            program = kNoProgram;
        }
    }
    return program == kNoProgram ? 0 : program;
}

void Device::UseSimpleProgram(GLuint program)
{
    if (program != mSimpleBound) {
        gl.UseProgram(program);
        mSimpleBound = program;
    }
}

void Device::DeleteSimplePrograms()
{
    UseSimpleProgram(0);
    for (auto& row : mSimplePrograms) {
        for (GLuint& program : row) {
            if (program != 0 && program != kNoProgram) {
                gl.DeleteProgram(program);
            }
            program = 0;
        }
    }
}

} // namespace lvd3d
