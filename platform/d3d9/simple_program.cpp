// Assembly programs in the fixed function's place for the plainest draws
// (2D layers, text): the software rasterizer recognises a shader that only
// multiplies a texture by an interpolated colour and draws it through a
// much faster path, which it never takes for the fixed function. Assembly
// rather than GLSL: the GLSL compiler's first use kept about 8 MB.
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

// The fragment program's name for a term: the texel, the colour (passed
// as a texture coordinate: the colour input keeps the rasterizer off its
// fast path), or their product.
const char* TermSource(int term)
{
    switch (term) {
    case kTexture:
        return "texel";
    case kDiffuse:
        return "fragment.texcoord[1]";
    default:
        return "product";
    }
}

GLuint LoadProgram(GLenum target, const std::string& text)
{
    GLuint name = 0;
    gl.GenPrograms(1, &name);
    gl.BindProgram(target, name);
    glGetError();
    gl.ProgramString(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.c_str());
    if (glGetError() != GL_NO_ERROR) {
        const GLubyte* error = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        MessageOnce("the 2D program is refused, drawing with the fixed function: %s",
                    error ? reinterpret_cast<const char*>(error) : "");
        gl.BindProgram(target, 0);
        gl.DeletePrograms(1, &name);
        return 0;
    }
    gl.BindProgram(target, 0);
    return name;
}

// The pair of programs; false (none kept) when OpenGL refuses either.
bool BuildPrograms(int colour, int alpha, GLuint* vertexProgram, GLuint* fragmentProgram)
{
    const bool texture = colour != kDiffuse || alpha != kDiffuse;
    // The fixed function's own position transform.
    std::string vertex = "!!ARBvp1.0\n"
                         "OPTION ARB_position_invariant;\n"
                         "MOV result.texcoord[1], vertex.color;\n";
    if (texture) {
        vertex += "MOV result.texcoord[0], vertex.texcoord[0];\n";
    }
    vertex += "END\n";
    std::string fragment = "!!ARBfp1.0\n";
    if (texture) {
        fragment += "TEMP texel;\n"
                    "TEMP product;\n"
                    "TEX texel, fragment.texcoord[0], texture[0], 2D;\n"
                    "MUL product, texel, fragment.texcoord[1];\n";
    }
    if (colour == alpha) {
        fragment += std::string("MOV result.color, ") + TermSource(colour) + ";\n";
    } else {
        fragment += std::string("MOV result.color.xyz, ") + TermSource(colour) + ";\n";
        fragment += std::string("MOV result.color.w, ") + TermSource(alpha) + ";\n";
    }
    fragment += "END\n";
    *vertexProgram = LoadProgram(GL_VERTEX_PROGRAM_ARB, vertex);
    *fragmentProgram = *vertexProgram ? LoadProgram(GL_FRAGMENT_PROGRAM_ARB, fragment) : 0;
    if (!*fragmentProgram && *vertexProgram) {
        gl.DeletePrograms(1, vertexProgram);
    }
    return *fragmentProgram != 0;
}

} // namespace

int Device::SimpleProgram(const VertexLayout& layout)
{
    if (!gl.assembly) {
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
    SimplePrograms& programs = mSimplePrograms[colour][alpha];
    if (programs.vertex == 0) {
        if (!BuildPrograms(colour, alpha, &programs.vertex, &programs.fragment)) {
            programs.vertex = kNoProgram;
            programs.fragment = kNoProgram;
        }
        // Building bound other programs: the next use binds again.
        mSimpleBound = -1;
    }
    return programs.vertex == kNoProgram ? 0 : 1 + colour * kTerms + alpha;
}

void Device::UseSimpleProgram(int number)
{
    if (number == mSimpleBound) {
        return;
    }
    if (number == 0) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    } else {
        const SimplePrograms& programs = mSimplePrograms[(number - 1) / kTerms][(number - 1) % kTerms];
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        gl.BindProgram(GL_VERTEX_PROGRAM_ARB, programs.vertex);
        gl.BindProgram(GL_FRAGMENT_PROGRAM_ARB, programs.fragment);
    }
    mSimpleBound = number;
}

void Device::DeleteSimplePrograms()
{
    if (!gl.assembly) {
        return;
    }
    UseSimpleProgram(0);
    for (auto& row : mSimplePrograms) {
        for (SimplePrograms& programs : row) {
            if (programs.vertex != 0 && programs.vertex != kNoProgram) {
                gl.DeletePrograms(1, &programs.vertex);
                gl.DeletePrograms(1, &programs.fragment);
            }
            programs = SimplePrograms{};
        }
    }
}

} // namespace lvd3d
