// Drawing: vertex formats decoded into vertex arrays, primitives drawn from
// the bound vertex and index buffers or from the caller's memory (streamed
// through a buffer object).
#include "device.h"

#include <algorithm>
#include <cstring>

namespace lvd3d {

namespace {

struct Primitives {
    GLenum mode;
    UINT count; // vertices or indices
};

bool Expand(D3DPRIMITIVETYPE type, UINT primitiveCount, Primitives* out)
{
    switch (type) {
    case D3DPT_POINTLIST:
        *out = Primitives{GL_POINTS, primitiveCount};
        return true;
    case D3DPT_LINELIST:
        *out = Primitives{GL_LINES, primitiveCount * 2};
        return true;
    case D3DPT_LINESTRIP:
        *out = Primitives{GL_LINE_STRIP, primitiveCount + 1};
        return true;
    case D3DPT_TRIANGLELIST:
        *out = Primitives{GL_TRIANGLES, primitiveCount * 3};
        return true;
    case D3DPT_TRIANGLESTRIP:
        *out = Primitives{GL_TRIANGLE_STRIP, primitiveCount + 2};
        return true;
    case D3DPT_TRIANGLEFAN:
        *out = Primitives{GL_TRIANGLE_FAN, primitiveCount + 2};
        return true;
    }
    return false;
}

// Whether the alpha test lets a pixel of this alpha through.
bool AlphaPasses(DWORD function, DWORD alpha, DWORD reference)
{
    switch (function) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return alpha < reference;
    case D3DCMP_EQUAL:
        return alpha == reference;
    case D3DCMP_LESSEQUAL:
        return alpha <= reference;
    case D3DCMP_GREATER:
        return alpha > reference;
    case D3DCMP_NOTEQUAL:
        return alpha != reference;
    case D3DCMP_GREATEREQUAL:
        return alpha >= reference;
    default:
        return true;
    }
}

// Whether an adding (or reverse-subtracting) blend leaves one channel of the
// target as it was: the source term is zero and the target's factor is one.
bool KeepsChannel(DWORD source, DWORD destination, bool sourceZero, bool alphaZero)
{
    const bool sourceTermZero = sourceZero || source == D3DBLEND_ZERO || (source == D3DBLEND_SRCALPHA && alphaZero);
    const bool destinationOne = destination == D3DBLEND_ONE ||
                                (destination == D3DBLEND_INVSRCALPHA && alphaZero) ||
                                (destination == D3DBLEND_INVSRCCOLOR && sourceZero);
    return sourceTermZero && destinationOne;
}

} // namespace

VertexLayout DecodeFvf(DWORD fvf)
{
    VertexLayout layout;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        layout.pretransformed = true;
        offset = 16;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        // Blend weights (the last may be four bone bytes) are for effect
        // programs; the fixed pipeline skips them.
        // XYZB1 (0x6) has one beta, each further B one more.
        const int betas = static_cast<int>(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2);
        const int weights = (fvf & D3DFVF_LASTBETA_UBYTE4) ? betas - 1 : betas;
        layout.blendWeightOffset = weights > 0 ? 12 : -1;
        layout.blendWeightCount = std::min(weights, 4);
        if (fvf & D3DFVF_LASTBETA_UBYTE4) {
            layout.blendIndexOffset = 12 + 4 * weights;
        }
        offset = 12 + 4 * static_cast<UINT>(betas);
        break;
    }
    default:
        return layout;
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.normalOffset = static_cast<int>(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        offset += 4;
    }
    layout.texCoordCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (layout.texCoordCount > kStages) {
        return layout;
    }
    for (UINT i = 0; i < layout.texCoordCount; ++i) {
        // Two floats unless the size bits above the count say 3, 4 or 1.
        static const GLint sizes[4] = {2, 3, 4, 1};
        const GLint size = sizes[(fvf >> (16 + 2 * i)) & 3];
        layout.texCoordOffset[i] = offset;
        layout.texCoordSize[i] = size;
        offset += 4 * static_cast<UINT>(size);
    }
    layout.size = offset;
    layout.valid = true;
    return layout;
}

void Device::EnableClientArray(int& state, GLenum array, bool on)
{
    if (state == static_cast<int>(on)) {
        return;
    }
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
    state = on ? 1 : 0;
}

void Device::SelectClientUnit(DWORD unit)
{
    if (mArrays.clientUnit != static_cast<int>(unit)) {
        gl.ClientActiveTexture(GL_TEXTURE0 + unit);
        mArrays.clientUnit = static_cast<int>(unit);
    }
}

namespace {

// (x, y, z, rhw) becomes (x w, y w, z w, w) with w = 1 / rhw.
void Pretransform(const std::uint8_t* vertices, UINT stride, UINT count, GLfloat* out)
{
    for (UINT i = 0; i < count; ++i) {
        const GLfloat* in = reinterpret_cast<const GLfloat*>(vertices + static_cast<size_t>(i) * stride);
        const GLfloat w = in[3] > 0.0f ? 1.0f / in[3] : 1.0f;
        out[4 * i + 0] = in[0] * w;
        out[4 * i + 1] = in[1] * w;
        out[4 * i + 2] = in[2] * w;
        out[4 * i + 3] = w;
    }
}

size_t Aligned(size_t bytes)
{
    return (bytes + 15) & ~static_cast<size_t>(15);
}

} // namespace

const void* Device::SetArrays(const VertexLayout& layout, const std::uint8_t* vertices, UINT stride, UINT count,
                              const void* indices, bool indices32, UINT indexCount, const BufferRanges& buffers,
                              bool program)
{
    // Where OpenGL reads each part: a buffer object and an offset in it,
    // or buffer 0 and a pointer into memory.
    GLuint vertexName = 0;
    const std::uint8_t* base = vertices;
    GLuint indexName = 0;
    const void* indexBase = indices;
    GLuint positionName = 0;
    const void* positions = nullptr;
    bool positionsPlaced = false;
    // The last vertex ends at its format's size, not at the stride.
    const size_t vertexBytes = count > 0 ? static_cast<size_t>(count - 1) * stride + layout.size : 0;
    const size_t indexBytes = indices ? static_cast<size_t>(indexCount) * (indices32 ? 4 : 2) : 0;
    const size_t positionBytes = layout.pretransformed ? static_cast<size_t>(count) * 4 * sizeof(GLfloat) : 0;

    // The buffers the engine made hold their vertices already.
    if (mBufferObjects && buffers.vertices) {
        vertexName = buffers.vertices->EnsureGl(*this, GL_ARRAY_BUFFER);
        base = BufferOffset(buffers.vertexOffset);
    }
    if (mBufferObjects && indices && buffers.indices) {
        indexName = buffers.indices->EnsureGl(*this, GL_ELEMENT_ARRAY_BUFFER);
        indexBase = BufferOffset(buffers.indexOffset);
    }
    // What only memory holds goes through the ring, in one mapping.
    const bool streamVertices = vertexName == 0;
    const bool streamIndices = indices && indexName == 0;
    const size_t streamBytes = (streamVertices ? Aligned(vertexBytes) : 0) +
                               (streamIndices ? Aligned(indexBytes) : 0) + positionBytes;
    std::uint8_t* mapped = mStreaming && streamBytes > 0 ? mStreamRing.Map(*this, streamBytes) : nullptr;
    if (mapped) {
        const size_t at = mStreamRing.Offset();
        size_t cursor = 0;
        const std::uint8_t* ringVertices = nullptr;
        const void* ringIndices = nullptr;
        if (streamVertices) {
            std::memcpy(mapped, vertices, vertexBytes);
            ringVertices = BufferOffset(at);
            cursor = Aligned(vertexBytes);
        }
        if (streamIndices) {
            std::memcpy(mapped + cursor, indices, indexBytes);
            ringIndices = BufferOffset(at + cursor);
            cursor += Aligned(indexBytes);
        }
        if (layout.pretransformed) {
            Pretransform(vertices, stride, count, reinterpret_cast<GLfloat*>(mapped + cursor));
        }
        if (mStreamRing.Unmap()) {
            if (streamVertices) {
                vertexName = mStreamRing.Name();
                base = ringVertices;
            }
            if (streamIndices) {
                indexName = mStreamRing.Name();
                indexBase = ringIndices;
            }
            if (layout.pretransformed) {
                positionName = mStreamRing.Name();
                positions = BufferOffset(at + cursor);
                positionsPlaced = true;
            }
        }
    }
    if (layout.pretransformed && !positionsPlaced) {
        mScratch.resize(positionBytes);
        Pretransform(vertices, stride, count, reinterpret_cast<GLfloat*>(mScratch.data()));
        positions = mScratch.data();
    }

    // Offsets into a buffer are no pointers to add to: count in integers.
    auto field = [base](int offset) {
        return BufferOffset(reinterpret_cast<std::uintptr_t>(base) + static_cast<std::uintptr_t>(offset));
    };
    EnableClientArray(mArrays.vertex, GL_VERTEX_ARRAY, true);
    if (layout.pretransformed) {
        BindBuffer(GL_ARRAY_BUFFER, positionName);
        glVertexPointer(4, GL_FLOAT, 0, positions);
    }
    // The other arrays read the vertices themselves.
    BindBuffer(GL_ARRAY_BUFFER, vertexName);
    if (!layout.pretransformed) {
        glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
    }
    const bool normals = layout.normalOffset >= 0;
    EnableClientArray(mArrays.normal, GL_NORMAL_ARRAY, normals);
    if (normals) {
        glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), field(layout.normalOffset));
        // Drawing from an array leaves the current normal undefined.
        mArrays.normalZero = false;
    } else if (!mArrays.normalZero) {
        glNormal3f(0.0f, 0.0f, 0.0f);
        mArrays.normalZero = true;
    }
    const bool colours = layout.diffuseOffset >= 0;
    EnableClientArray(mArrays.colour, GL_COLOR_ARRAY, colours);
    if (colours) {
        // D3DCOLOR lies in memory as the bytes B, G, R, A.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), field(layout.diffuseOffset));
        mArrays.colourWhite = false;
    } else if (!mArrays.colourWhite) {
        // Vertices without a colour are white.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        mArrays.colourWhite = true;
    }
    const DWORD units = std::min<DWORD>(kStages, static_cast<DWORD>(std::max(1, mLimits.textureUnits)));
    for (DWORD stage = 0; stage < units; ++stage) {
        const DWORD set = mStageStates[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        const bool on = set < layout.texCoordCount;
        if (on || mArrays.texCoord[stage] != 0) {
            SelectClientUnit(stage);
            EnableClientArray(mArrays.texCoord[stage], GL_TEXTURE_COORD_ARRAY, on);
        }
        if (on) {
            glTexCoordPointer(layout.texCoordSize[set], GL_FLOAT, static_cast<GLsizei>(stride),
                              field(layout.texCoordOffset[set]));
        }
    }
    if (indices) {
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexName);
    }
    if (!program) {
        return indexBase;
    }
    // Weights a vertex lacks read as 0; a missing index set as bone 0.
    gl.VertexAttrib4f(kBlendWeightAttribute, 0.0f, 0.0f, 0.0f, 0.0f);
    gl.VertexAttrib4f(kBlendIndexAttribute, 0.0f, 0.0f, 0.0f, 0.0f);
    if (layout.blendWeightOffset >= 0) {
        gl.EnableVertexAttribArray(kBlendWeightAttribute);
        gl.VertexAttribPointer(kBlendWeightAttribute, layout.blendWeightCount, GL_FLOAT, GL_FALSE,
                               static_cast<GLsizei>(stride), field(layout.blendWeightOffset));
    }
    if (layout.blendIndexOffset >= 0) {
        // Bone numbers 0..255, not normalised.
        gl.EnableVertexAttribArray(kBlendIndexAttribute);
        gl.VertexAttribPointer(kBlendIndexAttribute, 4, GL_UNSIGNED_BYTE, GL_FALSE, static_cast<GLsizei>(stride),
                               field(layout.blendIndexOffset));
    }
    return indexBase;
}

void Device::ClearProgramArrays(const VertexLayout& layout)
{
    if (layout.blendWeightOffset >= 0) {
        gl.DisableVertexAttribArray(kBlendWeightAttribute);
    }
    if (layout.blendIndexOffset >= 0) {
        gl.DisableVertexAttribArray(kBlendIndexAttribute);
    }
    gl.UseProgram(0);
}

bool Device::ChangesNothing(const VertexLayout& layout, const std::uint8_t* vertices, UINT stride,
                            UINT vertexCount) const
{
    if (mProgram) {
        return false;
    }
    const DWORD* rs = mRenderStates;
    const DWORD alphaFunction = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS;
    if (alphaFunction == D3DCMP_NEVER) {
        return true;
    }
    const DWORD blendOp = rs[D3DRS_BLENDOP];
    const bool blendKeepsTarget = rs[D3DRS_ALPHABLENDENABLE] &&
                                  (blendOp == D3DBLENDOP_ADD || blendOp == D3DBLENDOP_REVSUBTRACT);
    const bool dropsZero = !AlphaPasses(alphaFunction, 0, rs[D3DRS_ALPHAREF] & 0xFF);
    if (!dropsZero && !blendKeepsTarget) {
        return false;
    }
    const Zeros out = OutputZeros(layout, vertices, stride, vertexCount);
    // Dropped by the alpha test: no colour, depth or stencil is touched.
    if (out.alpha && dropsZero) {
        return true;
    }
    // The pixels pass: they must not write depth, and the blend must leave
    // every stored channel as it was.
    if (!blendKeepsTarget || (rs[D3DRS_ZENABLE] != D3DZB_FALSE && rs[D3DRS_ZWRITEENABLE])) {
        return false;
    }
    DWORD source = rs[D3DRS_SRCBLEND];
    DWORD destination = rs[D3DRS_DESTBLEND];
    if (source == D3DBLEND_BOTHSRCALPHA) {
        source = D3DBLEND_SRCALPHA;
        destination = D3DBLEND_INVSRCALPHA;
    } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
        source = D3DBLEND_INVSRCALPHA;
        destination = D3DBLEND_SRCALPHA;
    }
    // X8 and 5-6-5 targets store no alpha to change.
    const FormatInfo* target = mRenderTarget ? FindFormat(mRenderTarget->Format()) : nullptr;
    const bool storesAlpha = !target || HasAlpha(*target);
    return KeepsChannel(source, destination, out.rgb, out.alpha) &&
           (!storesAlpha || KeepsChannel(source, destination, out.alpha, out.alpha));
}

Device::Zeros Device::OutputZeros(const VertexLayout& layout, const std::uint8_t* vertices, UINT stride,
                                  UINT vertexCount) const
{
    const DWORD* rs = mRenderStates;
    // The vertex colours: D3DCOLOR lies in memory as the bytes B, G, R, A.
    Zeros diffuse{layout.diffuseOffset >= 0, layout.diffuseOffset >= 0};
    for (UINT i = 0; i < vertexCount && (diffuse.rgb || diffuse.alpha); ++i) {
        const std::uint8_t* colour =
            vertices + static_cast<size_t>(i) * stride + static_cast<size_t>(layout.diffuseOffset);
        diffuse.rgb = diffuse.rgb && colour[0] == 0 && colour[1] == 0 && colour[2] == 0;
        diffuse.alpha = diffuse.alpha && colour[3] == 0;
    }
    // Lighting adds ambient and emissive light to the colour; its alpha is
    // the vertex's (the colour is the diffuse material).
    const bool lit = !layout.pretransformed && rs[D3DRS_LIGHTING];
    diffuse.rgb = diffuse.rgb && !lit;
    const DWORD factor = rs[D3DRS_TEXTUREFACTOR];
    const Zeros tfactor{(factor & 0xFFFFFF) == 0, (factor >> 24) == 0};

    Zeros current = diffuse;
    const DWORD units = std::min<DWORD>(kStages, static_cast<DWORD>(std::max(1, mLimits.textureUnits)));
    for (DWORD stage = 0; stage < units && mStageStates[stage][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++stage) {
        const DWORD* tss = mStageStates[stage];
        // Whether an argument is zero everywhere; textures are never assumed to be.
        auto argument = [&](DWORD arg, bool rgb) {
            if (arg & D3DTA_COMPLEMENT) {
                return false;
            }
            const Zeros* from = nullptr;
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE:
                from = &diffuse;
                break;
            case D3DTA_CURRENT:
                from = &current;
                break;
            case D3DTA_TFACTOR:
                from = &tfactor;
                break;
            default:
                return false;
            }
            return rgb && !(arg & D3DTA_ALPHAREPLICATE) ? from->rgb : from->alpha;
        };
        auto result = [&](DWORD op, DWORD arg1, DWORD arg2, bool rgb) {
            switch (op) {
            case D3DTOP_DISABLE:
                // Alpha left off while colour runs passes the alpha through.
                return current.alpha;
            case D3DTOP_SELECTARG1:
                return argument(arg1, rgb);
            case D3DTOP_SELECTARG2:
                return argument(arg2, rgb);
            case D3DTOP_MODULATE:
            case D3DTOP_MODULATE2X:
            case D3DTOP_MODULATE4X:
                return argument(arg1, rgb) || argument(arg2, rgb);
            default:
                return false;
            }
        };
        const Zeros next{result(tss[D3DTSS_COLOROP], tss[D3DTSS_COLORARG1], tss[D3DTSS_COLORARG2], true),
                         result(tss[D3DTSS_ALPHAOP], tss[D3DTSS_ALPHAARG1], tss[D3DTSS_ALPHAARG2], false)};
        current = next;
    }
    // Fog blends its colour into the result, not its alpha.
    const DWORD fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    const bool fog = rs[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE && !layout.pretransformed;
    current.rgb = current.rgb && !fog;
    return current;
}

bool Device::AlphaIsOne(const VertexLayout& layout, const std::uint8_t* vertices, UINT stride,
                        UINT vertexCount) const
{
    const DWORD* rs = mRenderStates;
    if (mProgram) {
        return false;
    }
    // Vertices without a colour are white, or lit with the material's alpha;
    // lit vertices with a colour keep its alpha.
    bool diffuseOne = layout.diffuseOffset >= 0 || layout.pretransformed || !rs[D3DRS_LIGHTING] ||
                      mMaterial.Diffuse.a >= 1.0f;
    for (UINT i = 0; layout.diffuseOffset >= 0 && i < vertexCount && diffuseOne; ++i) {
        diffuseOne = vertices[static_cast<size_t>(i) * stride + static_cast<size_t>(layout.diffuseOffset) + 3] == 0xFF;
    }
    bool current = diffuseOne;
    const DWORD units = std::min<DWORD>(kStages, static_cast<DWORD>(std::max(1, mLimits.textureUnits)));
    for (DWORD stage = 0; stage < units && mStageStates[stage][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++stage) {
        const DWORD* tss = mStageStates[stage];
        auto one = [&](DWORD arg) {
            if (arg & D3DTA_COMPLEMENT) {
                return false;
            }
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE:
                return diffuseOne;
            case D3DTA_CURRENT:
                return current;
            case D3DTA_TFACTOR:
                return (rs[D3DRS_TEXTUREFACTOR] >> 24) == 0xFF;
            case D3DTA_TEXTURE: {
                // A missing texture reads white; the border colour is
                // transparent black.
                const DWORD* samp = mSamplerStates[stage];
                return !mTextures[stage] ||
                       (mTextures[stage]->Opaque() && samp[D3DSAMP_ADDRESSU] != D3DTADDRESS_BORDER &&
                        samp[D3DSAMP_ADDRESSV] != D3DTADDRESS_BORDER);
            }
            default:
                return false;
            }
        };
        switch (tss[D3DTSS_ALPHAOP]) {
        case D3DTOP_DISABLE:
            break;
        case D3DTOP_SELECTARG1:
            current = one(tss[D3DTSS_ALPHAARG1]);
            break;
        case D3DTOP_SELECTARG2:
            current = one(tss[D3DTSS_ALPHAARG2]);
            break;
        case D3DTOP_MODULATE:
        case D3DTOP_MODULATE2X:
        case D3DTOP_MODULATE4X:
            // Scaled products of ones clamp to one.
            current = one(tss[D3DTSS_ALPHAARG1]) && one(tss[D3DTSS_ALPHAARG2]);
            break;
        default:
            current = false;
            break;
        }
    }
    return current;
}

bool Device::AlphaTestPassesAll() const
{
    return mAlphaOne && AlphaPasses(mRenderStates[D3DRS_ALPHAFUNC], 0xFF, mRenderStates[D3DRS_ALPHAREF] & 0xFF);
}

bool Device::BlendIsNoOp(bool alphaOne) const
{
    const DWORD* rs = mRenderStates;
    const bool overBlend = (rs[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA && rs[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA) ||
                           rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA;
    return alphaOne && rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD && overBlend;
}

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t* vertices, UINT stride,
                     UINT vertexCount, const void* indices, bool indices32, const BufferRanges& buffers)
{
    Primitives primitives{};
    const VertexLayout layout = DecodeFvf(mFvf);
    if (!vertices || !Expand(type, primitiveCount, &primitives) || !layout.valid || stride < layout.size ||
        (indices && vertexCount == 0)) {
        return D3DERR_INVALIDCALL;
    }
    // A lost device accepts drawing and shows nothing, as on Windows.
    if (IsLost() || primitiveCount == 0 || ChangesNothing(layout, vertices, stride, vertexCount)) {
        return D3D_OK;
    }
    // Without the depth test (no stencil test is carried out) the draw
    // needs only the colour target.
    const bool colourOnly = mRenderStates[D3DRS_ZENABLE] != D3DZB_TRUE;
    if (!BeginGl() || !BindTargets(colourOnly)) {
        return D3DERR_INVALIDCALL;
    }
    ProgramHook::Use use = ProgramHook::Use::FixedFunction;
    mAlphaOne = AlphaIsOne(layout, vertices, stride, vertexCount);
    mBlendNoOp = BlendIsNoOp(mAlphaOne);
    const int simple = mProgram ? 0 : SimpleProgram(layout);
    FlushState(layout, mProgram != nullptr, simple != 0);
    UseSimpleProgram(simple);
    if (mProgram) {
        use = mProgram->Prepare(*this, layout);
        if (use == ProgramHook::Use::Skip) {
            return D3D_OK;
        }
    }
    const bool program = use == ProgramHook::Use::Program;
    MarkTargetsDrawn();
    const void* drawnIndices =
        SetArrays(layout, vertices, stride, vertexCount, indices, indices32, primitives.count, buffers, program);
    const GLenum indexType = indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (indices && gl.DrawRangeElements) {
        // The indices lie below the vertex count the caller gave, as
        // Direct3D requires.
        gl.DrawRangeElements(primitives.mode, 0, vertexCount - 1, static_cast<GLsizei>(primitives.count), indexType,
                             drawnIndices);
    } else if (indices) {
        glDrawElements(primitives.mode, static_cast<GLsizei>(primitives.count), indexType, drawnIndices);
    } else {
        glDrawArrays(primitives.mode, 0, static_cast<GLsizei>(primitives.count));
    }
    if (program) {
        ClearProgramArrays(layout);
    }
    // About 400 bytes of binned data a primitive on the software rasterizer,
    // and each draw keeps its own copy of the state besides: a frame of many
    // small effect draws held tens of megabytes before a draw was counted.
    // Each batch also has a fixed cost on the rasterizer's threads. With
    // up to three batches held at once (two sent, one being built), 16384
    // held some 40 MB of binned work at the replays' peaks; 8192 holds about
    // 10 MiB less for a few per cent more CPU time a frame.
    constexpr UINT kBatchPrimitives = 8192;
    constexpr UINT kDrawWeight = 128;
    mBatchPrimitives += primitiveCount + kDrawWeight;
    if (mBatchPrimitives >= kBatchPrimitives) {
        SendBatch();
    }
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    Primitives primitives{};
    if (!Expand(type, primitiveCount, &primitives)) {
        return D3DERR_INVALIDCALL;
    }
    return Draw(type, primitiveCount, static_cast<const std::uint8_t*>(vertices), stride, primitives.count,
                nullptr, false);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                       UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                       const void* vertices, UINT stride)
{
    if (!indices || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    return Draw(type, primitiveCount, static_cast<const std::uint8_t*>(vertices), stride, minIndex + vertexCount,
                indices, indexFormat == D3DFMT_INDEX32);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    Primitives primitives{};
    if (!mStream || mStreamStride == 0 || !Expand(type, primitiveCount, &primitives)) {
        return D3DERR_INVALIDCALL;
    }
    const std::vector<std::uint8_t>& data = mStream->Data();
    const size_t first = mStreamOffset + static_cast<size_t>(startVertex) * mStreamStride;
    const size_t end = first + static_cast<size_t>(primitives.count) * mStreamStride;
    if (end > data.size()) {
        return D3DERR_INVALIDCALL;
    }
    BufferRanges buffers;
    buffers.vertices = &mStream->Store();
    buffers.vertexOffset = first;
    return Draw(type, primitiveCount, data.data() + first, mStreamStride, primitives.count, nullptr, false, buffers);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minIndex, UINT vertexCount,
                                     UINT startIndex, UINT primitiveCount)
{
    Primitives primitives{};
    if (!mStream || !mIndices || mStreamStride == 0 || !Expand(type, primitiveCount, &primitives)) {
        return D3DERR_INVALIDCALL;
    }
    const bool indices32 = mIndices->Format() == D3DFMT_INDEX32;
    const size_t indexBytes = indices32 ? 4 : 2;
    const std::vector<std::uint8_t>& indexData = mIndices->Data();
    if ((static_cast<size_t>(startIndex) + primitives.count) * indexBytes > indexData.size()) {
        return D3DERR_INVALIDCALL;
    }
    const std::vector<std::uint8_t>& data = mStream->Data();
    const long long first = static_cast<long long>(mStreamOffset) +
                            static_cast<long long>(baseVertexIndex) * static_cast<long long>(mStreamStride);
    const long long end = first + static_cast<long long>(minIndex + vertexCount) * mStreamStride;
    if (first < 0 || end > static_cast<long long>(data.size())) {
        return D3DERR_INVALIDCALL;
    }
    BufferRanges buffers;
    buffers.vertices = &mStream->Store();
    buffers.vertexOffset = static_cast<size_t>(first);
    buffers.indices = &mIndices->Store();
    buffers.indexOffset = static_cast<size_t>(startIndex) * indexBytes;
    return Draw(type, primitiveCount, data.data() + first, mStreamStride, minIndex + vertexCount,
                indexData.data() + buffers.indexOffset, indices32, buffers);
}

} // namespace lvd3d
