// ID3DXEffect: parameters by handle or name, techniques and passes, and the
// pass's GLSL program that the device draws with while the pass is active.
#include "effect.h"

#include "../d3d9/device.h"
#include "../d3d9/hooks.h"
#include "port/d3dx9tex.h"
#include "port/d3dxeffect.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lvfx {

namespace {

using lvd3d::gl;

// Setters write pending values and Commit copies them to committed, which is what Upload sends.
// Changes made during a pass therefore do not reach its draws until the next commit.
struct Param {
    ParamDesc desc;
    // 32-bit values: float bits for floats, integers for ints and bools.
    std::vector<std::uint32_t> pending;
    // Same length as pending: components times elements values, or none for a sampler. Setters
    // must therefore turn samplers away before touching index 0.
    std::vector<std::uint32_t> committed;
    // Each texture slot holds its own reference, taken and dropped through Assign, so a texture
    // stays alive while it is pending or committed.
    IDirect3DBaseTexture9* pendingTexture = nullptr;
    IDirect3DBaseTexture9* committedTexture = nullptr;
};

struct Technique {
    TechniqueDesc desc;
};

// One linked program of a pass: with the pass's vertex shader, or its
// fragment shader alone for pre-transformed vertices.
struct Program {
    // Set as soon as a build is attempted, whether or not it succeeds. Together with failed it
    // keeps a broken pass from being recompiled on each draw.
    bool built = false;
    bool failed = false;
    GLuint name = 0;
    // A location of -1 means the program has no such uniform, and Prepare then skips the viewport
    // update.
    GLint halfPixel = -1;
    std::vector<GLint> locations; // per parameter
    // Compared with mCommits. Zero never matches, because that counter starts at 1 and only grows,
    // so a fresh program gets its values before its first draw.
    std::uint64_t uploaded = 0;   // the commit last sent
};

// Copying the bytes keeps the exact bit pattern without breaking aliasing rules: 1.0f becomes
// 0x3F800000, not the integer 1.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float BitsFloat(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Returns 0 on failure, which OpenGL never hands out as a shader name. The caller owns a nonzero
// result and must delete it.
GLuint Compile(GLenum kind, const std::string& source, const std::string& what)
{
    const GLuint shader = gl.CreateShader(kind);
    const GLchar* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The zeroed buffer and the size reduced by one keep the text terminated, even when the
        // log is cut off or nothing is written.
        char log[2048] = {};
        gl.GetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        lvd3d::Message("effect shader %s does not compile: %s", what.c_str(), log);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// The expected order is Begin, BeginPass, draws, EndPass, End. BeginPass installs the object as
// the device's program hook, and Prepare then chooses, builds and updates the program for a draw.
// Handles are addresses of elements in mParams and mTechniques, so those vectors must not grow or
// be reordered after construction.
class Effect final : public ID3DXEffect, public lvd3d::ProgramHook {
public:
    Effect(IDirect3DDevice9* device, EffectDesc&& desc)
        : mDevice(device)
        , mReal(lvd3d::RealDevice(device))
        , mDesc(std::move(desc))
    {
        mDevice->AddRef();
        // The loops read mDesc because the desc argument has already been moved from.
        for (const ParamDesc& paramDesc : mDesc.params) {
            Param param;
            param.desc = paramDesc;
            // An array of three 4x4 matrices has 16 components and 3 elements, which gives 48
            // values. Samplers get an empty vector, since their value is a texture.
            const std::size_t values = static_cast<std::size_t>(paramDesc.components) * paramDesc.elements;
            param.pending.assign(paramDesc.type == BaseType::Sampler ? 0 : values, 0);
            param.committed = param.pending;
            mParams.push_back(std::move(param));
        }
        for (const TechniqueDesc& techniqueDesc : mDesc.techniques) {
            mTechniques.push_back(Technique{techniqueDesc});
            // Two slots per pass: a technique with 3 passes gets 6 empty programs, each built when
            // a draw first needs it.
            mPrograms.emplace_back(techniqueDesc.passes.size() * 2);
        }
    }

    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override
    {
        // The count is kept in a local because mRefs no longer exists once the object has deleted
        // itself.
        const long refs = --mRefs;
        if (refs == 0) {
            delete this;
        }
        return static_cast<ULONG>(refs);
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        // The caller receives its own reference and must release it.
        mDevice->AddRef();
        *device = mDevice;
        return D3D_OK;
    }

    D3DXHANDLE GetTechniqueByName(const char* name) override
    {
        Technique* technique = name ? FindTechnique(name) : nullptr;
        return technique ? HandleOf(technique) : nullptr;
    }

    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override
    {
        // Only top-level parameters can be looked up, so a non-null parent finds nothing.
        if (parent || !name) {
            return nullptr;
        }
        for (Param& param : mParams) {
            if (param.desc.name == name) {
                return HandleOf(&param);
            }
        }
        return nullptr;
    }

    // Accepts a handle or a name. A change during an active pass is refused because mActivePass
    // indexes the current technique's pass list, and the same number could be out of range in
    // another technique.
    HRESULT SetTechnique(D3DXHANDLE handle) override
    {
        Technique* technique = ResolveTechnique(handle);
        if (!technique || mActivePass >= 0) {
            return D3DERR_INVALIDCALL;
        }
        // The distance from the first element turns the pointer back into an index, which also
        // selects the row in mPrograms.
        mTechnique = static_cast<std::size_t>(technique - mTechniques.data());
        return D3D_OK;
    }

    D3DXHANDLE GetCurrentTechnique() override { return HandleOf(&mTechniques[mTechnique]); }

    HRESULT Begin(UINT* passes, DWORD flags) override
    {
        (void)flags;
        if (mBegun) {
            return D3DERR_INVALIDCALL;
        }
        mBegun = true;
        if (passes) {
            *passes = static_cast<UINT>(mTechniques[mTechnique].desc.passes.size());
        }
        return D3D_OK;
    }

    // Needs Begin first, no other pass active, and an index below the technique's pass count.
    HRESULT BeginPass(UINT pass) override
    {
        if (!mBegun || mActivePass >= 0 || pass >= mTechniques[mTechnique].desc.passes.size()) {
            return D3DERR_INVALIDCALL;
        }
        // This must be set before Commit, which binds textures to their stages only while a pass
        // is active.
        mActivePass = static_cast<int>(pass);
        Commit();
        if (mReal) {
            // From here on the device can ask Prepare for this pass's program. Without a real
            // device no hook is set, so no program gets built.
            mReal->SetProgramHook(this);
        }
        return D3D_OK;
    }

    // Makes values set since BeginPass visible to later draws. It raises mCommits, so the next
    // Prepare finds the program out of date and uploads again.
    HRESULT CommitChanges() override
    {
        Commit();
        return D3D_OK;
    }

    HRESULT EndPass() override
    {
        if (mActivePass < 0) {
            return D3DERR_INVALIDCALL;
        }
        mActivePass = -1;
        Unhook();
        return D3D_OK;
    }

    HRESULT End() override
    {
        if (!mBegun) {
            return D3DERR_INVALIDCALL;
        }
        // Closes a pass left open, so the hook does not outlive the Begin/End pair.
        if (mActivePass >= 0) {
            EndPass();
        }
        mBegun = false;
        return D3D_OK;
    }

    // Copies raw 32-bit values with no conversion, so the data must already match the parameter's
    // type. The size must be a multiple of 4 and fit the parameter; 12 bytes replace the first
    // three values and leave the rest as they were.
    HRESULT SetValue(D3DXHANDLE handle, const void* data, UINT bytes) override
    {
        Param* param = ResolveParam(handle);
        if (!param || !data || param->desc.type == BaseType::Sampler || bytes % 4 != 0 ||
            bytes / 4 > param->pending.size()) {
            return D3DERR_INVALIDCALL;
        }
        std::memcpy(param->pending.data(), data, bytes);
        return D3D_OK;
    }

    // Any nonzero BOOL is stored as 1.
    HRESULT SetBool(D3DXHANDLE handle, BOOL value) override { return SetInt(handle, value ? 1 : 0); }

    HRESULT SetInt(D3DXHANDLE handle, INT value) override
    {
        Param* param = ResolveParam(handle);
        if (!param || param->desc.type == BaseType::Sampler) {
            return D3DERR_INVALIDCALL;
        }
        // A float parameter stores the converted number: 3 is kept as the bits of 3.0f,
        // 0x40400000. Other types keep the integer itself. Only the first value changes.
        param->pending[0] = param->desc.type == BaseType::Float ? FloatBits(static_cast<float>(value))
                                                                : static_cast<std::uint32_t>(value);
        return D3D_OK;
    }

    HRESULT SetFloat(D3DXHANDLE handle, float value) override { return SetFloatArray(handle, &value, 1); }

    // Reads the pending value, so it returns what was last set even if that has not been
    // committed.
    HRESULT GetFloat(D3DXHANDLE handle, float* value) override
    {
        Param* param = ResolveParam(handle);
        if (!param || !value || param->desc.type == BaseType::Sampler) {
            return D3DERR_INVALIDCALL;
        }
        const std::uint32_t bits = param->pending[0];
        *value = param->desc.type == BaseType::Float ? BitsFloat(bits) : static_cast<float>(static_cast<INT>(bits));
        return D3D_OK;
    }

    HRESULT SetFloatArray(D3DXHANDLE handle, const float* values, UINT count) override
    {
        Param* param = ResolveParam(handle);
        if (!param || !values || param->desc.type == BaseType::Sampler || count > param->pending.size()) {
            return D3DERR_INVALIDCALL;
        }
        for (UINT i = 0; i < count; ++i) {
            switch (param->desc.type) {
            case BaseType::Float:
                param->pending[i] = FloatBits(values[i]);
                break;
            case BaseType::Int:
                // The cast drops the fraction, so 2.7 becomes 2 and -2.7 becomes -2.
                param->pending[i] = static_cast<std::uint32_t>(static_cast<INT>(values[i]));
                break;
            default:
                // Samplers were rejected above, so the remaining types are stored as 1 for any
                // nonzero number and 0 otherwise.
                param->pending[i] = values[i] != 0.0f ? 1 : 0;
                break;
            }
        }
        return D3D_OK;
    }

    HRESULT SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector) override
    {
        Param* param = ResolveParam(handle);
        if (!param || !vector || param->desc.matrix || param->desc.components > 4) {
            return D3DERR_INVALIDCALL;
        }
        const float values[4] = {vector->x, vector->y, vector->z, vector->w};
        // Only as many values as the parameter has components are passed on: a three-component
        // parameter takes x, y and z and ignores w. For an array this fills the first element.
        return SetFloatArray(handle, values, static_cast<UINT>(param->desc.components));
    }

    HRESULT SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix) override
    {
        return SetMatrixArray(handle, matrix, 1);
    }

    HRESULT SetMatrixArray(D3DXHANDLE handle, const D3DXMATRIX* matrices, UINT count) override
    {
        Param* param = ResolveParam(handle);
        if (!param || !matrices || param->desc.type != BaseType::Float || param->desc.components != 16 ||
            count > static_cast<UINT>(param->desc.elements)) {
            return D3DERR_INVALIDCALL;
        }
        for (UINT i = 0; i < count; ++i) {
            // One matrix is 16 floats, or 64 bytes, so matrix 2 starts at value 32. Elements
            // beyond count keep their earlier values.
            std::memcpy(&param->pending[16 * static_cast<std::size_t>(i)], &matrices[i].m[0][0], 64);
        }
        return D3D_OK;
    }

    HRESULT SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) override
    {
        Param* param = ResolveParam(handle);
        if (!param || param->desc.type != BaseType::Sampler) {
            return D3DERR_INVALIDCALL;
        }
        Assign(&param->pendingTexture, texture);
        return D3D_OK;
    }

    // The programs are deleted but the parameter values stay in mParams. A later draw rebuilds the
    // program it needs and uploads the committed values again.
    HRESULT OnLostDevice() override
    {
        DropPrograms();
        return D3D_OK;
    }

    HRESULT OnResetDevice() override { return D3D_OK; }

    Use Prepare(lvd3d::Device& device, const lvd3d::VertexLayout& layout) override;

private:
    // Private, so that the object is destroyed through Release. The device reference goes last
    // because unhooking and deleting programs still use the device.
    ~Effect() override
    {
        Unhook();
        DropPrograms();
        for (Param& param : mParams) {
            Assign(&param.pendingTexture, nullptr);
            Assign(&param.committedTexture, nullptr);
        }
        mDevice->Release();
    }

    template <class T>
    static D3DXHANDLE HandleOf(T* object)
    {
        return reinterpret_cast<D3DXHANDLE>(object);
    }

    // The new texture is referenced before the old one is released. If both are the same object,
    // releasing first could destroy it. Passing null just empties the slot.
    static void Assign(IDirect3DBaseTexture9** slot, IDirect3DBaseTexture9* texture)
    {
        if (texture) {
            texture->AddRef();
        }
        if (*slot) {
            (*slot)->Release();
        }
        *slot = texture;
    }

    Technique* FindTechnique(const char* name)
    {
        for (Technique& technique : mTechniques) {
            if (technique.desc.name == name) {
                return &technique;
            }
        }
        return nullptr;
    }

    // Tells handles of this effect from names, which share one pointer type. Without it, a
    // technique handle given where a parameter is expected would be read as text.
    bool IsOurs(D3DXHANDLE handle) const
    {
        for (const Param& param : mParams) {
            if (handle == reinterpret_cast<D3DXHANDLE>(&param)) {
                return true;
            }
        }
        for (const Technique& technique : mTechniques) {
            if (handle == reinterpret_cast<D3DXHANDLE>(&technique)) {
                return true;
            }
        }
        return false;
    }

    // A handle is one of ours or else a name.
    Technique* ResolveTechnique(D3DXHANDLE handle)
    {
        if (!handle) {
            return nullptr;
        }
        for (Technique& technique : mTechniques) {
            if (handle == HandleOf(&technique)) {
                return &technique;
            }
        }
        return IsOurs(handle) ? nullptr : FindTechnique(handle);
    }

    // Addresses are compared first, and only a pointer that matches no parameter or technique is
    // treated as a name. A technique's handle yields null.
    Param* ResolveParam(D3DXHANDLE handle)
    {
        if (!handle) {
            return nullptr;
        }
        for (Param& param : mParams) {
            if (handle == HandleOf(&param)) {
                return &param;
            }
        }
        if (IsOurs(handle)) {
            return nullptr;
        }
        for (Param& param : mParams) {
            if (param.desc.name == handle) {
                return &param;
            }
        }
        return nullptr;
    }

    // The parameters as they are now become the program's; inside a pass
    // the textures go to their stages at once.
    void Commit()
    {
        // The whole parameter set is copied, so one commit counter is enough to tell whether a
        // program is current.
        for (Param& param : mParams) {
            param.committed = param.pending;
            Assign(&param.committedTexture, param.pendingTexture);
        }
        ++mCommits;
        if (mActivePass < 0) {
            return;
        }
        for (const Param& param : mParams) {
            if (param.desc.type == BaseType::Sampler) {
                // A null texture is passed on too, which clears what an earlier commit bound to
                // that stage.
                mDevice->SetTexture(static_cast<DWORD>(param.desc.stage), param.committedTexture);
            }
        }
    }

    void Unhook()
    {
        // Another effect may have installed its own hook since, and that one must stay in place.
        if (mReal && mReal->GetProgramHook() == this) {
            mReal->SetProgramHook(nullptr);
        }
    }

    void DropPrograms()
    {
        for (std::vector<Program>& programs : mPrograms) {
            for (Program& program : programs) {
                if (program.name && mReal) {
                    mReal->DeleteProgram(program.name);
                }
                // Resetting the slot clears built and failed as well, so the next draw compiles
                // again, even for a pass that failed before.
                program = Program{};
            }
        }
    }

    bool Build(Program* program, const PassDesc& pass, bool withVertex);
    void Upload(Program* program);

    std::atomic<long> mRefs{1};
    IDirect3DDevice9* mDevice;
    // May be null; code that uses it checks first.
    lvd3d::Device* mReal;
    EffectDesc mDesc;
    std::vector<Param> mParams;
    std::vector<Technique> mTechniques;
    // Per technique: two programs per pass (with and without the vertex
    // shader).
    std::vector<std::vector<Program>> mPrograms;
    std::size_t mTechnique = 0;
    bool mBegun = false;
    // Index into the current technique's passes, or -1 when no pass is active.
    int mActivePass = -1;
    std::uint64_t mCommits = 1;
};

// Compiles and links one program, then looks up its uniforms. Prepare calls it only when at least
// one of the two shaders is present.
bool Effect::Build(Program* program, const PassDesc& pass, bool withVertex)
{
    program->built = true;
    const std::string& technique = mTechniques[mTechnique].desc.name;
    GLuint shaders[2] = {0, 0};
    // Slot 0 is the vertex shader and slot 1 the fragment shader; -1 leaves a stage out.
    const int indices[2] = {withVertex ? pass.vertex : -1, pass.fragment};
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        if (indices[i] < 0) {
            continue;
        }
        const ShaderDesc& shader = mDesc.shaders[static_cast<std::size_t>(indices[i])];
        shaders[i] = Compile(shader.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, ShaderSource(mDesc, shader),
                             shader.name);
        // The loop goes on after a failure, so errors in both shaders are reported in one attempt.
        ok &= shaders[i] != 0;
    }
    GLuint name = 0;
    if (ok) {
        name = gl.CreateProgram();
        for (GLuint shader : shaders) {
            if (shader) {
                gl.AttachShader(name, shader);
            }
        }
        // Attribute locations take effect at link time, so they must be bound before LinkProgram.
        gl.BindAttribLocation(name, lvd3d::kBlendWeightAttribute, "BlendWeights");
        gl.BindAttribLocation(name, lvd3d::kBlendIndexAttribute, "BlendIndices");
        gl.LinkProgram(name);
        GLint linked = GL_FALSE;
        gl.GetProgramiv(name, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            char log[2048] = {};
            gl.GetProgramInfoLog(name, sizeof(log) - 1, nullptr, log);
            lvd3d::Message("effect pass %s/%s does not link: %s", technique.c_str(), pass.name.c_str(), log);
            gl.DeleteProgram(name);
            name = 0;
        }
    }
    // A linked program no longer needs its shader objects. This also frees the one that compiled
    // when the other did not.
    for (GLuint shader : shaders) {
        if (shader) {
            gl.DeleteShader(shader);
        }
    }
    if (!name) {
        program->failed = true;
        return false;
    }
    program->name = name;
    // Uniform calls act on the current program, so it must be in use before the sampler stages are
    // set below.
    gl.UseProgram(name);
    program->halfPixel = withVertex ? gl.GetUniformLocation(name, kHalfPixelUniform) : -1;
    program->locations.resize(mParams.size());
    for (std::size_t i = 0; i < mParams.size(); ++i) {
        const ParamDesc& desc = mParams[i].desc;
        program->locations[i] = gl.GetUniformLocation(name, desc.name.c_str());
        // A sampler's stage is fixed by its description, so it is written once here and Upload can
        // skip samplers.
        if (desc.type == BaseType::Sampler && program->locations[i] >= 0) {
            const GLint stage = desc.stage;
            gl.Uniform1iv(program->locations[i], 1, &stage);
        }
    }
    program->uploaded = 0;
    return true;
}

// Sends the committed values to the program currently in use, so the caller must call UseProgram
// first.
void Effect::Upload(Program* program)
{
    for (std::size_t i = 0; i < mParams.size(); ++i) {
        const GLint location = program->locations[i];
        const Param& param = mParams[i];
        // A negative location means the linked program does not use this parameter, which is
        // normal when passes share one parameter list.
        if (location < 0 || param.desc.type == BaseType::Sampler) {
            continue;
        }
        const GLsizei count = param.desc.elements;
        if (param.desc.type != BaseType::Float) {
            // Ints and bools share this path, since OpenGL accepts integer uploads for bool
            // uniforms.
            const GLint* values = reinterpret_cast<const GLint*>(param.committed.data());
            switch (param.desc.components) {
            case 1:
                gl.Uniform1iv(location, count, values);
                break;
            case 2:
                gl.Uniform2iv(location, count, values);
                break;
            case 3:
                gl.Uniform3iv(location, count, values);
                break;
            default:
                gl.Uniform4iv(location, count, values);
                break;
            }
            continue;
        }
        const GLfloat* values = reinterpret_cast<const GLfloat*>(param.committed.data());
        if (param.desc.matrix) {
            // Direct3D's row-major memory is OpenGL's column-major layout.
            switch (param.desc.components) {
            case 4:
                gl.UniformMatrix2fv(location, count, GL_FALSE, values);
                break;
            case 9:
                gl.UniformMatrix3fv(location, count, GL_FALSE, values);
                break;
            default:
                gl.UniformMatrix4fv(location, count, GL_FALSE, values);
                break;
            }
            continue;
        }
        switch (param.desc.components) {
        case 1:
            gl.Uniform1fv(location, count, values);
            break;
        case 2:
            gl.Uniform2fv(location, count, values);
            break;
        case 3:
            gl.Uniform3fv(location, count, values);
            break;
        default:
            gl.Uniform4fv(location, count, values);
            break;
        }
    }
    // Uniform values belong to a program, so each one records its own commit. A pass's second
    // program still uploads when its turn comes.
    program->uploaded = mCommits;
}

// Decides how the next draw is made: with the pass's program, with fixed function, or not at all.
// Building waits until here because the vertex layout determines which of the two programs is
// needed.
lvd3d::ProgramHook::Use Effect::Prepare(lvd3d::Device& device, const lvd3d::VertexLayout& layout)
{
    if (mActivePass < 0) {
        return Use::FixedFunction;
    }
    if (!device.ShadersAvailable()) {
        lvd3d::MessageOnce("the OpenGL implementation has no GLSL: effects draw nothing");
        return Use::Skip;
    }
    const PassDesc& pass = mTechniques[mTechnique].desc.passes[static_cast<std::size_t>(mActivePass)];
    // Pre-transformed vertices skip the vertex shader, as Direct3D's do.
    const bool withVertex = !layout.pretransformed && pass.vertex >= 0;
    // With no shader left to run, the draw falls back to fixed function.
    if (!withVertex && pass.fragment < 0) {
        return Use::FixedFunction;
    }
    // Pass 1 uses slot 2 with its vertex shader and slot 3 without it.
    Program& program = mPrograms[mTechnique][static_cast<std::size_t>(mActivePass) * 2 + (withVertex ? 0 : 1)];
    if (!program.built) {
        Build(&program, pass, withVertex);
    }
    if (program.failed) {
        return Use::Skip;
    }
    gl.UseProgram(program.name);
    if (program.uploaded != mCommits) {
        Upload(&program);
    }
    if (program.halfPixel >= 0) {
        const D3DVIEWPORT9& viewport = device.CurrentViewport();
        // Clip space spans 2 units across the viewport, so half a pixel is 1/width: 800 by 600
        // gives 0.00125 and about 0.00167. A zero size gives 0 instead of a division by zero. This
        // is sent on each call, apart from the commit check, because the viewport can change
        // without a commit.
        const GLfloat halfPixel[2] = {viewport.Width ? 1.0f / static_cast<GLfloat>(viewport.Width) : 0.0f,
                                      viewport.Height ? 1.0f / static_cast<GLfloat>(viewport.Height) : 0.0f};
        gl.Uniform2fv(program.halfPixel, 1, halfPixel);
    }
    return Use::Program;
}

} // namespace

} // namespace lvfx

// The output pointer is cleared before the other checks, so a failed call leaves null there. On
// success the caller owns the effect's single reference and ends it with Release.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT size, ID3DXEffect** effect)
{
    if (!effect) {
        return D3DERR_INVALIDCALL;
    }
    *effect = nullptr;
    if (!device || !data) {
        return D3DERR_INVALIDCALL;
    }
    lvfx::EffectDesc desc;
    std::string error;
    if (!lvfx::ParseEffect(static_cast<const char*>(data), size, &desc, &error)) {
        lvd3d::Message("effect file: %s", error.c_str());
        return D3DXERR_INVALIDDATA;
    }
    *effect = new lvfx::Effect(device, std::move(desc));
    return D3D_OK;
}
