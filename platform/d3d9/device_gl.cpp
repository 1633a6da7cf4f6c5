// Direct3D's fixed-function state carried into OpenGL before a draw.
#include "device.h"

#include "hooks.h"

#include <algorithm>
#include <cstring>

namespace lvd3d {

namespace {

// Turns the Direct3D state stored in the device into OpenGL calls just before a draw. BindTargets
// must succeed first, because FlushState uses the render target without checking it; FlushState
// then brings rasterizer, matrices, lighting, fog and texture stages up to date in that order.
// Groups of state carry a flag in mDirty and are sent again only when it is set, while single
// capabilities are compared with a cached on/off value. The small functions at the top map
// Direct3D constants to OpenGL ones and give a default for values they do not list.
float BitsFloat(DWORD bits)
{
    float value = 0.0f;
    // Direct3D passes float states through DWORD parameters as raw bits. Copying the bytes keeps
    // the bit pattern, where a cast would convert the integer value: 0x3F800000 must become 1.0,
    // not 1065353216.0. FloatBits in the state code is the inverse.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// D3DCOLOR is 0xAARRGGBB.
void ColourFloats(D3DCOLOR colour, GLfloat out[4])
{
    out[0] = static_cast<GLfloat>((colour >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<GLfloat>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<GLfloat>(colour & 0xFF) / 255.0f;
    out[3] = static_cast<GLfloat>((colour >> 24) & 0xFF) / 255.0f;
}

// Serves both the depth and the alpha comparison. D3DCMP_ALWAYS has no case of its own and shares
// the default with unlisted values, so an unlisted value lets everything pass.
GLenum Compare(DWORD function)
{
    switch (function) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// D3DBLEND_BOTHSRCALPHA and D3DBLEND_BOTHINVSRCALPHA set source and destination together, which
// one factor cannot express. They come out as GL_ONE here, and FlushRaster replaces both factors
// afterwards.
GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// D3DBLENDOP_ADD takes the default, as do values without a case.
GLenum BlendEquation(DWORD operation)
{
    switch (operation) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// D3DTADDRESS_WRAP takes the default, as do address modes without a case.
GLenum Wrap(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// D3DFOG_LINEAR takes the default. FlushFog sorts out D3DFOG_NONE beforehand and calls this only
// when fog is on.
GLenum FogMode(DWORD mode)
{
    switch (mode) {
    case D3DFOG_EXP:
        return GL_EXP;
    case D3DFOG_EXP2:
        return GL_EXP2;
    default:
        return GL_LINEAR;
    }
}

// Used for the message about operations that SetupCombine does not carry out. The table must keep
// the numeric order of the D3DTOP values from ADDSMOOTH (11) to LERP (26) without gaps, because
// the index is the difference: PREMODULATE is 17, so it reads entry 6.
const char* OperationName(DWORD op)
{
    static const char* const names[] = {"ADDSMOOTH", "BLENDDIFFUSEALPHA", "BLENDTEXTUREALPHA", "BLENDFACTORALPHA",
                                        "BLENDTEXTUREALPHAPM", "BLENDCURRENTALPHA", "PREMODULATE",
                                        "MODULATEALPHA_ADDCOLOR", "MODULATECOLOR_ADDALPHA",
                                        "MODULATEINVALPHA_ADDCOLOR", "MODULATEINVCOLOR_ADDALPHA", "BUMPENVMAP",
                                        "BUMPENVMAPLUMINANCE", "DOTPRODUCT3", "MULTIPLYADD", "LERP"};
    if (op >= D3DTOP_ADDSMOOTH && op <= D3DTOP_LERP) {
        return names[op - D3DTOP_ADDSMOOTH];
    }
    return "unknown";
}

// Picks the combiner source from the low bits of the argument; the complement and alpha-replicate
// flags are masked off here and handled by Operand. D3DTA_CURRENT takes the default. At the first
// unit GL_PREVIOUS means the primary colour, which agrees with Direct3D, where the current colour
// of stage 0 is the diffuse one.
GLenum Source(DWORD argument)
{
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        return GL_PRIMARY_COLOR;
    case D3DTA_TEXTURE:
        return GL_TEXTURE;
    case D3DTA_TFACTOR:
        return GL_CONSTANT;
    case D3DTA_SPECULAR:
        // The combiners cannot read the specular colour.
        MessageOnce("texture stage argument SPECULAR reads the diffuse colour");
        return GL_PRIMARY_COLOR;
    default:
        return GL_PREVIOUS;
    }
}

// Turns the modifier flags of an argument into the operand that goes with its Source. The alpha
// half accepts only alpha operands in OpenGL, so colour operands are returned only when rgb is set
// and the argument does not replicate alpha. D3DTA_TEXTURE with both flags in the colour half, for
// example, gives GL_ONE_MINUS_SRC_ALPHA.
GLenum Operand(DWORD argument, bool rgb)
{
    const bool complement = (argument & D3DTA_COMPLEMENT) != 0;
    if (rgb && !(argument & D3DTA_ALPHAREPLICATE)) {
        return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }
    return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
}

// One half (colour or alpha) of a texture stage as a GL_COMBINE setting.
void SetupCombine(bool rgb, DWORD op, DWORD arg1, DWORD arg2)
{
    const GLenum combineName = rgb ? GL_COMBINE_RGB : GL_COMBINE_ALPHA;
    const GLenum sourceName[3] = {rgb ? GLenum(GL_SOURCE0_RGB) : GLenum(GL_SOURCE0_ALPHA),
                                  rgb ? GLenum(GL_SOURCE1_RGB) : GLenum(GL_SOURCE1_ALPHA),
                                  rgb ? GLenum(GL_SOURCE2_RGB) : GLenum(GL_SOURCE2_ALPHA)};
    const GLenum operandName[3] = {rgb ? GLenum(GL_OPERAND0_RGB) : GLenum(GL_OPERAND0_ALPHA),
                                   rgb ? GLenum(GL_OPERAND1_RGB) : GLenum(GL_OPERAND1_ALPHA),
                                   rgb ? GLenum(GL_OPERAND2_RGB) : GLenum(GL_OPERAND2_ALPHA)};
    // These starting values describe a plain modulate of two arguments at scale 1. Each case
    // changes only what differs from that, so D3DTOP_MODULATE just breaks and an operation without
    // a case modulates too.
    GLenum mode = GL_MODULATE;
    DWORD args[3] = {arg1, arg2, D3DTA_CURRENT};
    int argCount = 2;
    float scale = 1.0f;
    switch (op) {
    case D3DTOP_DISABLE:
        // Alpha left off while colour runs: the alpha passes through.
        mode = GL_REPLACE;
        args[0] = D3DTA_CURRENT;
        argCount = 1;
        break;
    case D3DTOP_SELECTARG1:
        mode = GL_REPLACE;
        argCount = 1;
        break;
    case D3DTOP_SELECTARG2:
        mode = GL_REPLACE;
        // With GL_REPLACE the combiner reads source 0 alone, so the second argument has to move
        // into the first place.
        args[0] = arg2;
        argCount = 1;
        break;
    case D3DTOP_MODULATE:
        break;
    case D3DTOP_MODULATE2X:
        scale = 2.0f;
        break;
    case D3DTOP_MODULATE4X:
        scale = 4.0f;
        break;
    case D3DTOP_ADD:
        mode = GL_ADD;
        break;
    case D3DTOP_ADDSIGNED:
        // GL_ADD_SIGNED adds both arguments and takes away 0.5, as the Direct3D operation does;
        // the 2X form doubles that result through the scale.
        mode = GL_ADD_SIGNED;
        break;
    case D3DTOP_ADDSIGNED2X:
        mode = GL_ADD_SIGNED;
        scale = 2.0f;
        break;
    case D3DTOP_SUBTRACT:
        mode = GL_SUBTRACT;
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: {
        // The first three blend operations are numbered in a row and index this table.
        // BLENDCURRENTALPHA is not next to them, as BLENDTEXTUREALPHAPM lies between, so it is
        // picked out before the table is read.
        static const DWORD factors[] = {D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_TFACTOR};
        // GL_INTERPOLATE gives arg0 * arg2 + arg1 * (1 - arg2), the same order as Direct3D's blend
        // of its two arguments. The third argument is the weight and must be an alpha in the
        // colour half too, hence the replicate flag. A weight of 0.25 takes a quarter of arg1 and
        // three quarters of arg2.
        mode = GL_INTERPOLATE;
        args[2] = (op == D3DTOP_BLENDCURRENTALPHA ? D3DTA_CURRENT : factors[op - D3DTOP_BLENDDIFFUSEALPHA]) |
                  D3DTA_ALPHAREPLICATE;
        argCount = 3;
        break;
    }
    case D3DTOP_DOTPRODUCT3:
        if (rgb) {
            // The dot product goes to all four channels. With GL_DOT3_RGBA the colour half writes
            // alpha as well and OpenGL ignores the alpha half's result, so the alpha half needs
            // only a valid setting.
            mode = GL_DOT3_RGBA;
        } else {
            mode = GL_REPLACE;
            argCount = 1;
        }
        break;
    default:
        MessageOnce("texture operation %s is not carried out: the stage modulates", OperationName(op));
        break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combineName, static_cast<GLint>(mode));
    // Sources beyond argCount keep old values, which is harmless because the chosen mode does not
    // read them.
    for (int i = 0; i < argCount; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, sourceName[i], static_cast<GLint>(Source(args[i])));
        glTexEnvi(GL_TEXTURE_ENV, operandName[i], static_cast<GLint>(Operand(args[i], rgb)));
    }
    // The scale is sent even when it is 1, or a unit that last ran MODULATE4X would go on
    // multiplying by four.
    glTexEnvf(GL_TEXTURE_ENV, rgb ? GL_RGB_SCALE : GL_ALPHA_SCALE, scale);
}

// Turns an OpenGL capability on or off unless `cached` (1 on, 0 off, -1 not
// known) says it already is.
void SetCapability(GLenum capability, bool on, int* cached)
{
    if (static_cast<int>(on) != *cached) {
        if (on) {
            glEnable(capability);
        } else {
            glDisable(capability);
        }
        *cached = on ? 1 : 0;
    }
}

} // namespace

// Makes the framebuffer for the current targets the one drawn into and tells whether drawing is
// possible. Attachments are rebuilt only while mTargetsDirty is set; otherwise the call at most
// switches between the full framebuffer and the colour-only one. Code that binds another
// framebuffer must bind this one back or set mTargetsDirty, since an unchanged need binds nothing.
bool Device::BindTargets(bool colourOnly)
{
    if (!mTargetsDirty) {
        // A failed setup is remembered, so later draws give up at once instead of trying again
        // until a target changes.
        if (!mTargetsOk) {
            return false;
        }
        // The software rasterizer draws simple 2D work through a faster
        // path, but only into a framebuffer without depth; each
        // switch costs it a flush, so draws switch only when their need for
        // depth changes.
        const bool wanted = colourOnly && mDepthStencil && mRenderTarget->Samples() == 0;
        if (wanted != mColourOnly) {
            // BindColourOnly may fail by returning zero. mColourOnly then stays false and the full
            // framebuffer is bound, which draws the same at a slower pace.
            mColourOnly = wanted && mRenderTarget->BindColourOnly() != 0;
            if (!mColourOnly) {
                gl.BindFramebuffer(GL_FRAMEBUFFER, mDrawFbo);
            }
        }
        return true;
    }
    // The flag is cleared before the work and mTargetsOk is set only at the end, so each early
    // return leaves a recorded failure behind.
    mTargetsDirty = false;
    mTargetsOk = false;
    mColourOnly = false;
    gl.BindFramebuffer(GL_FRAMEBUFFER, mDrawFbo);
    if (!mRenderTarget || !mRenderTarget->CreateStorage()) {
        return false;
    }
    mRenderTarget->Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    // Removes both depth and stencil first. Otherwise a depth-only surface that follows a
    // depth-stencil one would leave the old stencil attached, and a target without a depth surface
    // would keep the old depth buffer.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // When the depth surface cannot get its storage, the draw goes on without depth rather than
    // failing.
    if (mDepthStencil && mDepthStencil->CreateStorage()) {
        const GLenum point = FindFormat(mDepthStencil->Format())->stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                            : GL_DEPTH_ATTACHMENT;
        if (mDepthStencil->Samples() == mRenderTarget->Samples()) {
            mDepthStencil->Attach(GL_FRAMEBUFFER, point);
        } else {
            // Direct3D leaves a colour target and a depth surface of different
            // sample counts undefined; OpenGL refuses the pair. Depth-test
            // against a buffer of the target's own kind instead.
            MessageOnce("depth surface and render target differ in multisampling: using a separate depth buffer");
            const GLuint companion = CompanionDepth(mRenderTarget->Width(), mRenderTarget->Height(),
                                                    mRenderTarget->Samples(), mDepthStencil->Format());
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, companion);
        }
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        MessageOnce("render target cannot be drawn to (framebuffer status 0x%x)", status);
        return false;
    }
    mTargetsOk = true;
    // With the dirty flag cleared and the targets good, this second call takes the short path
    // above and only decides about the colour-only framebuffer. It cannot recurse further.
    return BindTargets(colourOnly);
}

// Sends what has changed since the last draw, plus what depends on the vertex layout or the kind
// of draw. It needs a successful BindTargets before it, because the render target is used
// unchecked. `program` and `simple` matter only to the texture stages.
void Device::FlushState(const VertexLayout& layout, bool program, bool simple)
{
    if (mDirty.raster) {
        FlushRaster();
    }
    // Blending and the alpha test are decided at each draw rather than in FlushRaster, because
    // whether they have any effect depends on more than their own render states.
    const bool blend = mRenderStates[D3DRS_ALPHABLENDENABLE] && !mBlendNoOp;
    SetCapability(GL_BLEND, blend, &mBlendOn);
    // Clears and copies set the mask for themselves.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, mRenderTarget->KeepsAlphaOpaque() ? GL_FALSE : GL_TRUE);
    const bool alphaTest = mRenderStates[D3DRS_ALPHATESTENABLE] && !AlphaTestIsNoOp();
    SetCapability(GL_ALPHA_TEST, alphaTest, &mAlphaTestOn);
    FlushMatrices(layout.pretransformed);
    // Pretransformed vertices arrive with their final colours, so lighting is off for them
    // whatever the render state says.
    const bool lit = !layout.pretransformed && mRenderStates[D3DRS_LIGHTING];
    FlushLighting(lit, layout.diffuseOffset >= 0);
    FlushFog(layout.pretransformed);
    FlushStages(program, simple);
}

// Tells whether the alpha test can stay off without changing the picture. Either no pixel can fail
// it, or the pixels it would drop have alpha 0 and blending makes them invisible anyway.
// FlushState asks at each draw, so changes to blend and depth states are picked up without a flag.
bool Device::AlphaTestIsNoOp() const
{
    const DWORD* rs = mRenderStates;
    const DWORD reference = rs[D3DRS_ALPHAREF] & 0xFF;
    bool dropsOnlyZero = false;
    // Pixels of alpha 1 all pass a test that 255 passes: left on, it would
    // only keep the rasterizer from rejecting hidden pixels by depth before
    // it shades them.
    if (AlphaTestPassesAll()) {
        return true;
    }
    switch (rs[D3DRS_ALPHAFUNC]) {
    case D3DCMP_ALWAYS:
        dropsOnlyZero = true;
        break;
    case D3DCMP_GREATEREQUAL:
        // In 8-bit steps, "at least 1" rejects only alpha 0 and "at least 0" rejects nothing. A
        // reference of 2 would also drop alpha 1, which can still leave a faint mark.
        dropsOnlyZero = reference <= 1;
        break;
    case D3DCMP_GREATER:
    case D3DCMP_NOTEQUAL:
        dropsOnlyZero = reference == 0;
        break;
    default:
        break;
    }
    // With the source weighed by its alpha and the target kept whole or
    // by one minus it, an alpha-0 pixel leaves colour and alpha as they
    // were: the test drops nothing that would show, and leaving it off
    // spares the rasterizer a step per pixel.
    const bool overOrAdd = (rs[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
                            (rs[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA || rs[D3DRS_DESTBLEND] == D3DBLEND_ONE)) ||
                           rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA;
    // Depth written by a dropped pixel would be a change too.
    const bool writesDepth = rs[D3DRS_ZENABLE] == D3DZB_TRUE && rs[D3DRS_ZWRITEENABLE];
    // The argument about the factors holds for an adding blend only: D3DBLENDOP_MIN, for one,
    // ignores the factors and could darken the target to the dropped pixel's colour. With blending
    // off, an alpha-0 pixel would simply overwrite the target.
    return dropsOnlyZero && rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD && overOrAdd &&
           !writesDepth;
}

// Sends the whole group whenever one of its states has changed. Blending and the alpha test have
// their functions set here but are switched on and off by FlushState.
void Device::FlushRaster()
{
    const DWORD* rs = mRenderStates;
    if (rs[D3DRS_ZENABLE] == D3DZB_TRUE) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(Compare(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // Direct3D's reference is an integer of which the low 8 bits count, while OpenGL wants 0..1:
    // 128 becomes about 0.502.
    glAlphaFunc(Compare(rs[D3DRS_ALPHAFUNC]), static_cast<GLfloat>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    GLenum source = BlendFactor(rs[D3DRS_SRCBLEND]);
    GLenum destination = BlendFactor(rs[D3DRS_DESTBLEND]);
    // The BOTH modes in the source state override the destination state as well, so they are
    // settled after both factors have been looked up.
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
        source = GL_SRC_ALPHA;
        destination = GL_ONE_MINUS_SRC_ALPHA;
    } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
        source = GL_ONE_MINUS_SRC_ALPHA;
        destination = GL_SRC_ALPHA;
    }
    glBlendFunc(source, destination);
    gl.BlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    // Front faces are Direct3D's clockwise ones, which the Y flip makes
    // OpenGL's counter-clockwise ones (glFrontFace(GL_CCW)).
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        break;
    case D3DFILL_WIREFRAME:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    default:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    }
    glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    if (rs[D3DRS_DITHERENABLE]) {
        glEnable(GL_DITHER);
    } else {
        glDisable(GL_DITHER);
    }
    if (rs[D3DRS_MULTISAMPLEANTIALIAS]) {
        glEnable(GL_MULTISAMPLE);
    } else {
        glDisable(GL_MULTISAMPLE);
    }
    if (rs[D3DRS_NORMALIZENORMALS]) {
        glEnable(GL_NORMALIZE);
    } else {
        glDisable(GL_NORMALIZE);
    }
    mDirty.raster = false;
}

// Loads viewport, depth range and both matrix stacks together, either for pixel coordinates or for
// world, view and projection. The last kind is kept in mMatrixMode, so switching between the two
// reloads everything even when no matrix was set in between; -1 there forces a load.
void Device::FlushMatrices(bool pretransformed)
{
    const int mode = pretransformed ? 1 : 0;
    if (!mDirty.matrices && mode == mMatrixMode) {
        return;
    }
    const D3DVIEWPORT9& vp = mViewport;
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    // Both matrices below divide by these. SetViewport refuses a width or height of zero, and that
    // rule has to stay.
    const GLfloat width = static_cast<GLfloat>(vp.Width);
    const GLfloat height = static_cast<GLfloat>(vp.Height);
    glMatrixMode(GL_PROJECTION);
    if (pretransformed) {
        // Render-target pixels with Direct3D's pixel centres on whole
        // coordinates; z is the depth value itself. The vertices come as
        // (x w, y w, z w, w), so w = 1 / rhw interpolates with perspective.
        glDepthRange(0.0, 1.0);
        // Stored column by column, with the last four values as the translation. In a viewport 640
        // wide at X 0, a vertex at x = 0 becomes 1/640 - 1, which the viewport turns into window
        // position 0.5, the centre of the first pixel. X is subtracted because glViewport adds it
        // again. A depth of 0.25 becomes -0.5 and returns to 0.25 through the depth range of 0..1.
        const GLfloat toClip[16] = {
            2.0f / width, 0.0f, 0.0f, 0.0f,
            0.0f, 2.0f / height, 0.0f, 0.0f,
            0.0f, 0.0f, 2.0f, 0.0f,
            (0.5f - static_cast<GLfloat>(vp.X)) * 2.0f / width - 1.0f,
            (0.5f - static_cast<GLfloat>(vp.Y)) * 2.0f / height - 1.0f,
            -1.0f, 1.0f,
        };
        glLoadMatrixf(toClip);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    } else {
        glDepthRange(vp.MinZ, vp.MaxZ);
        // Direct3D's clip space to OpenGL's, in the one place it happens:
        // depth 0..1 becomes -1..1, Y turns downward (surfaces are stored
        // top row first) and the half-pixel shift puts pixel centres where
        // Direct3D has them. Direct3D's row-vector matrices have OpenGL's
        // column-vector memory layout, so they load as they are.
        const GLfloat fixup[16] = {
            1.0f, 0.0f, 0.0f, 0.0f,
            0.0f, -1.0f, 0.0f, 0.0f,
            0.0f, 0.0f, 2.0f, 0.0f,
            1.0f / width, 1.0f / height, -1.0f, 1.0f,
        };
        // OpenGL applies the matrix multiplied last first, so a vertex meets the projection and
        // then the fixup. In the modelview matrix, likewise, it meets the world and then the view.
        glLoadMatrixf(fixup);
        glMultMatrixf(&mProjection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&mView.m[0][0]);
        glMultMatrixf(&mWorld.m[0][0]);
    }
    mMatrixMode = mode;
    mDirty.matrices = false;
}

// Brings lighting, colour material, material and lights up to date in that order. When lighting is
// off it returns early and leaves the dirty flags set, so pending changes are sent at the next lit
// draw.
void Device::FlushLighting(bool lit, bool vertexColour)
{
    SetCapability(GL_LIGHTING, lit, &mLighting);
    if (!lit) {
        return;
    }
    // The vertex colour is the diffuse material only when vertices have one.
    if (static_cast<int>(vertexColour) != mColorMaterial) {
        if (vertexColour) {
            // The tracked face and property are named before the capability goes on, because
            // enabling copies the current colour at once into whatever is being tracked.
            glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
            // Colour material overwrote the material's diffuse colour.
            mDirty.material = true;
        }
        mColorMaterial = vertexColour ? 1 : 0;
    }
    if (mDirty.material) {
        const D3DMATERIAL9& m = mMaterial;
        const GLfloat noSpecular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
        // Specular light is switched off through a black material colour. That is why
        // SetRenderState marks the material dirty when D3DRS_SPECULARENABLE changes.
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR,
                     mRenderStates[D3DRS_SPECULARENABLE] ? &m.Specular.r : noSpecular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
        // OpenGL takes a shininess of 0 to 128 only and rejects the call otherwise, so a larger
        // power is held at 128.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
        mDirty.material = false;
    }
    if (!mDirty.lights) {
        return;
    }
    // D3DRS_AMBIENT takes the place of OpenGL's global ambient light.
    GLfloat ambient[4];
    ColourFloats(mRenderStates[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Lights are given in world space: place them through the view alone.
    glMatrixMode(GL_MODELVIEW);
    // The modelview matrix from FlushMatrices is saved here and put back after the loop, since the
    // draw still needs it with the world matrix in it.
    glPushMatrix();
    glLoadMatrixf(&mView.m[0][0]);
    int used = 0;
    for (const auto& [index, slot] : mLights) {
        (void)index;
        // Disabled lights take no place, and enabled ones past the eighth are left out, as
        // fixed-function OpenGL promises no more than eight.
        if (!slot.enabled || used == 8) {
            continue;
        }
        // Enabled lights are packed from GL_LIGHT0 upwards, whatever their Direct3D index: if only
        // light 5 is enabled, it becomes GL_LIGHT0.
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(used++);
        const D3DLIGHT9& l = slot.light;
        glEnable(light);
        glLightfv(light, GL_AMBIENT, &l.Ambient.r);
        glLightfv(light, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(light, GL_SPECULAR, &l.Specular.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // With w = 0 OpenGL reads the position as the direction towards the light, while
            // Direct3D gives the direction the light travels, hence the minus signs.
            const GLfloat towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(light, GL_POSITION, towards);
            // An OpenGL light may have carried a spot or a fading light before. Cutoff and
            // attenuation are therefore reset, or the directional light would inherit them.
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        const GLfloat position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        glLightfv(light, GL_POSITION, position);
        glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
        glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
        glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
        if (l.Type == D3DLIGHT_SPOT) {
            // One cone with a fall-off exponent for Direct3D's two cones.
            const GLfloat direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
            // Phi is the full outer cone in radians, while OpenGL wants half the cone in degrees:
            // 1.5708 becomes 45. Apart from the special value 180, OpenGL accepts only 0 to 90.
            glLightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
            glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
        } else {
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
    }
    // Turns off the lights left over from an earlier, larger set.
    for (int i = used; i < 8; ++i) {
        glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    }
    glPopMatrix();
    mDirty.lights = false;
}

// Decides at each draw whether fog is on and sends its parameters only when it is and they have
// changed. While fog is off the dirty flag stays set, so changes made meanwhile arrive once it is
// switched on.
void Device::FlushFog(bool pretransformed)
{
    const DWORD* rs = mRenderStates;
    // The table mode wins over the vertex mode when both are set.
    const DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    // Screen-space vertices are drawn without fog.
    const bool on = rs[D3DRS_FOGENABLE] && mode != D3DFOG_NONE && !pretransformed;
    SetCapability(GL_FOG, on, &mFogOn);
    if (!on || !mDirty.fog) {
        return;
    }
    GLfloat colour[4];
    ColourFloats(rs[D3DRS_FOGCOLOR], colour);
    glFogfv(GL_FOG_COLOR, colour);
    glFogi(GL_FOG_MODE, static_cast<GLint>(FogMode(mode)));
    glFogf(GL_FOG_START, BitsFloat(rs[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, BitsFloat(rs[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, BitsFloat(rs[D3DRS_FOGDENSITY]));
    mDirty.fog = false;
}

// Prepares textures and combiners in one of three ways: for the simple program, for another
// program, or for fixed-function drawing. Only the last one clears mDirty.stages, so combiner
// changes made while programs draw are kept for the next fixed draw. Each way leaves texture unit
// 0 active.
void Device::FlushStages(bool program, bool simple)
{
    // At least one unit is assumed and no more than kStages are used, so the loops stay inside the
    // state arrays and within what the driver offers.
    const DWORD units = std::min<DWORD>(kStages, static_cast<DWORD>(std::max(1, mLimits.textureUnits)));
    if (simple) {
        // The simple program reads stage 0's texture alone; the combiner
        // settings stay for the next fixed draw.
        gl.ActiveTexture(GL_TEXTURE0);
        if (mSimpleTexture) {
            // The stage 0 pointer is used unchecked, so mSimpleTexture may be set only while that
            // stage holds a texture.
            mTextures[0]->EnsureGl();
            ApplySampler(*mTextures[0], 0);
        }
        return;
    }
    if (program) {
        // A program may sample any stage, whatever its operation says; the
        // combiner settings stay as they are for the next fixed draw.
        for (DWORD stage = 0; stage < units; ++stage) {
            gl.ActiveTexture(GL_TEXTURE0 + stage);
            if (Texture* texture = mTextures[stage]) {
                texture->EnsureGl();
                ApplySampler(*texture, stage);
            } else {
                // An empty stage gets the white texture, so the program does not sample whatever
                // an earlier draw left bound to the unit.
                glBindTexture(GL_TEXTURE_2D, mWhiteTexture);
            }
        }
        gl.ActiveTexture(GL_TEXTURE0);
        return;
    }
    GLfloat factor[4];
    ColourFloats(mRenderStates[D3DRS_TEXTUREFACTOR], factor);
    bool ended = false;
    for (DWORD stage = 0; stage < units; ++stage) {
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        const DWORD* tss = mStageStates[stage];
        // The first disabled stage ends the cascade.
        if (ended || tss[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            ended = true;
            // Later units are switched off as well, even if their own operation is set, since they
            // may still be on from a draw with more stages.
            glDisable(GL_TEXTURE_2D);
            continue;
        }
        Texture* texture = mTextures[stage];
        if (texture) {
            glEnable(GL_TEXTURE_2D);
            texture->EnsureGl();
            // Runs at each draw, because neither SetTexture nor SetSamplerState sets a dirty flag.
            // ApplySampler itself skips what has not changed.
            ApplySampler(*texture, stage);
        } else if (PassesWhiteThrough(stage)) {
            // A unit left off passes the colour on as it came, which is all
            // the stage makes of its missing (white) texture: no sampling.
            glDisable(GL_TEXTURE_2D);
        } else {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, mWhiteTexture);
        }
        // One flag covers all stages, so a change in one rewrites the combiners of each running
        // stage. Stages past the end are skipped; switching one on again goes through
        // SetTextureStageState, which sets the flag anew.
        if (mDirty.stages) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            SetupCombine(true, tss[D3DTSS_COLOROP], tss[D3DTSS_COLORARG1], tss[D3DTSS_COLORARG2]);
            SetupCombine(false, tss[D3DTSS_ALPHAOP], tss[D3DTSS_ALPHAARG1], tss[D3DTSS_ALPHAARG2]);
        }
    }
    gl.ActiveTexture(GL_TEXTURE0);
    mDirty.stages = false;
}

// Tells whether a stage without a texture would hand on its incoming colour and alpha unchanged if
// it sampled white. Both halves must do so. With the default stage 0 the colour passes, as texture
// times current, but alpha selects the texture and would become 1, so the answer is false and the
// white texture is needed.
bool Device::PassesWhiteThrough(DWORD stage) const
{
    const DWORD* tss = mStageStates[stage];
    // The colour coming in; at the first stage the diffuse colour is it.
    auto incoming = [stage](DWORD arg, bool rgb) {
        const DWORD source = arg & D3DTA_SELECTMASK;
        return (arg & D3DTA_COMPLEMENT) == 0 && (!rgb || (arg & D3DTA_ALPHAREPLICATE) == 0) &&
               (source == D3DTA_CURRENT || (stage == 0 && source == D3DTA_DIFFUSE));
    };
    // The white texture is one in every channel, replicated or not.
    auto one = [](DWORD arg) {
        return (arg & D3DTA_COMPLEMENT) == 0 && (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    };
    auto passes = [&](DWORD op, DWORD arg1, DWORD arg2, bool rgb) {
        switch (op) {
        case D3DTOP_DISABLE:
            // A disabled alpha operation leaves alpha as it is. For colour it would end the
            // cascade, which FlushStages has already dealt with before asking.
            return !rgb;
        case D3DTOP_SELECTARG1:
            return incoming(arg1, rgb);
        case D3DTOP_SELECTARG2:
            return incoming(arg2, rgb);
        case D3DTOP_MODULATE:
            // Multiplying by one changes nothing, so either argument may be the white texture as
            // long as the other is the incoming value.
            return (incoming(arg1, rgb) && one(arg2)) || (one(arg1) && incoming(arg2, rgb));
        default:
            return false;
        }
    };
    return passes(tss[D3DTSS_COLOROP], tss[D3DTSS_COLORARG1], tss[D3DTSS_COLORARG2], true) &&
           passes(tss[D3DTSS_ALPHAOP], tss[D3DTSS_ALPHAARG1], tss[D3DTSS_ALPHAARG2], false);
}

// Works out the wanted parameters from the stage's sampler states and sends those that differ from
// what the texture last received. The calls act on the texture bound to the active unit, so
// `texture` must already be bound there. OpenGL keeps these parameters in the texture object,
// which is why the record of them belongs to the texture and not to the stage.
void Device::ApplySampler(Texture& texture, DWORD stage)
{
    const DWORD* samp = mSamplerStates[stage];
    const DWORD levels = texture.GetLevelCount();
    // The filter values rise from none and point to linear and anisotropic, so this comparison
    // counts anisotropic filtering as linear.
    const bool linearMin = samp[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    Texture::SamplerParams wanted;
    // A texture with a single level has nothing to choose between, so it gets a filter without
    // mipmapping even if the state asks for one.
    if (samp[D3DSAMP_MIPFILTER] == D3DTEXF_NONE || levels == 1) {
        wanted.minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    } else if (samp[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
        wanted.minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
        wanted.minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    wanted.magFilter = samp[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    wanted.wrapS = static_cast<GLint>(Wrap(samp[D3DSAMP_ADDRESSU]));
    wanted.wrapT = static_cast<GLint>(Wrap(samp[D3DSAMP_ADDRESSV]));
    wanted.lodBias = BitsFloat(samp[D3DSAMP_MIPMAPLODBIAS]);
    const bool anisotropic = samp[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ||
                             samp[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
    // Clamping to at least 1 makes a state of 0 valid, and the upper bound is the driver's limit,
    // which must itself be at least 1: a state of 16 with a limit of 8 gives 8.
    wanted.anisotropy = anisotropic ? std::clamp(static_cast<int>(samp[D3DSAMP_MAXANISOTROPY]), 1,
                                                 mLimits.maxAnisotropy)
                                    : 1;
    // Direct3D's largest permitted level is the base level in OpenGL. It is held at the last
    // existing level, so 5 on a texture of 4 levels gives 3. The subtraction needs a level count
    // of at least 1.
    wanted.baseLevel = static_cast<int>(std::min<DWORD>(samp[D3DSAMP_MAXMIPLEVEL], levels - 1));

    Texture::SamplerParams& applied = texture.Applied();
    if (applied.minFilter != wanted.minFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted.minFilter);
    }
    if (applied.magFilter != wanted.magFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted.magFilter);
    }
    if (applied.wrapS != wanted.wrapS) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wanted.wrapS);
    }
    if (applied.wrapT != wanted.wrapT) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wanted.wrapT);
    }
    if (applied.lodBias != wanted.lodBias) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, wanted.lodBias);
    }
    // When the limit is 1 the extension's parameter is not touched at all.
    if (applied.anisotropy != wanted.anisotropy && mLimits.maxAnisotropy > 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, wanted.anisotropy);
    }
    if (applied.baseLevel != wanted.baseLevel) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, wanted.baseLevel);
    }
    // Recorded as a whole after the calls; the next use of the texture compares against these
    // values.
    applied = wanted;
}

} // namespace lvd3d
