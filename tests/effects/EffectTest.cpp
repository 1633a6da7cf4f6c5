// D3DX effects: the effect text and its errors, parameters by name and
// handle, and drawing through the passes' GLSL programs read back as pixels.
#include "DeviceFixture.h"
#include "port/d3d9record.h"
#include "port/d3dx9tex.h"
#include "port/d3dxeffect.h"

#include <string>
#include <vector>

namespace lvtest {
namespace {

// Messages the device and the effect code sent during the current test. It stands at file scope
// because the callback is a plain function without an argument for the fixture. SetUp empties it,
// so a test sees no text from the one before.
std::vector<std::string> s_messages;

// The text is copied into a string, so the list does not depend on how long the caller's buffer
// lives.
void KeepMessage(const char* text)
{
    s_messages.push_back(text);
}

// Looks for the part inside each kept message, not just the last one, so further messages before
// or after the wanted one do no harm.
bool Said(const std::string& part)
{
    for (const std::string& message : s_messages) {
        if (message.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Vertices of an XYZ | DIFFUSE | TEX1 format.
struct Vertex {
    // The order must be the one Direct3D lays down for the format: position, colour, texture
    // coordinates. The draw passes sizeof(Vertex) as the stride, so an added field would have to
    // appear in the FVF too.
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

// Skinned vertices of the engine model's format (XYZB5 | LASTBETA_UBYTE4).
struct SkinVertex {
    float x, y, z;
    // XYZB5 means five blend values after the position. LASTBETA_UBYTE4 turns the fifth into four
    // byte-sized bone indices, which leaves four float weights.
    float weights[4];
    unsigned char bones[4];
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kSkinFvf = D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;
// 12 bytes of position, 16 of weights, 4 of indices, 12 of normal and 8 of texture coordinates
// make 52. Padding or a changed field would shift what the vertex program reads.
static_assert(sizeof(SkinVertex) == 52);

// The effect most tests share. A pass line gives the pass name, then the vertex and the fragment
// shader; "-" leaves the vertex side to the fixed function. Order matters here: Tinted comes first
// and so is the technique a new effect starts with, and Picture is declared before Second, which
// gives them stages 0 and 1.
const char* const kEffect = R"(LVFX 1
// Shared by every shader.
@common
uniform vec4 Tint;
uniform sampler2D Picture;
uniform sampler2D Second;

@fragment tinted
void main()
{
    gl_FragColor = texture2D(Picture, gl_TexCoord[0].st) * Tint;
}

@fragment second
void main()
{
    gl_FragColor = texture2D(Second, gl_TexCoord[0].st);
}

@vertex transform
uniform mat4 MatrixWVP;
void main()
{
    gl_Position = MatrixWVP * gl_Vertex;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
}

@fragment vertexColour
void main()
{
    gl_FragColor = gl_Color;
}

@vertex skin
uniform mat4 MatrixOffset[4];
uniform float Scale;
uniform int Flags;
uniform bool Enabled;
void main()
{
    mat4 bone = MatrixOffset[int(BlendIndices.x)] * BlendWeights.x;
    gl_Position = bone * gl_Vertex;
    gl_FrontColor = vec4(Scale, 0.0, 0.0, 1.0);
}

@technique Tinted
@pass P0 - tinted
@technique Transformed
@pass P0 transform vertexColour
@technique TwoPasses
@pass First - tinted
@pass Second - second
@technique Skinned
@pass P0 skin vertexColour
)";

// Tests build their moves on this by writing _41 and _42, where a row-vector matrix keeps its
// translation.
D3DXMATRIX Identity()
{
    D3DXMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

class EffectTest : public DeviceTest {
protected:
    void SetUp() override
    {
        s_messages.clear();
        // Installed before the device is created, so messages from the creation are kept as well.
        D3D9_SetMessageCallback(KeepMessage);
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
        // Opaque black is the background the tests compare with: a pixel that still equals
        // 0xFF000000 was not drawn on.
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
        // With lighting, depth test and culling off, a fixed-function quad shows its plain vertex
        // colour, and neither depth nor winding can hide a triangle.
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    void TearDown() override
    {
        // The effect goes before the device it was made on. A count other than 0 means somebody
        // still holds a reference. A test that releases the effect itself must set mEffect to
        // null, or it would be released twice here.
        if (mEffect) {
            EXPECT_EQ(mEffect->Release(), 0u);
        }
        // TearDown also runs when an assertion in SetUp failed, so there may be no device yet.
        if (mDevice) {
            mDevice->EndScene();
        }
        DeviceTest::TearDown();
        // Removed last, so that messages from the device's own teardown still have somewhere to
        // go.
        D3D9_SetMessageCallback(nullptr);
    }

    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. The
    // effect starts as null, so callers check the result with ASSERT_NE before using it. The
    // caller owns the one reference.
    ID3DXEffect* Make(const std::string& text, IDirect3DDevice9* device = nullptr)
    {
        ID3DXEffect* effect = nullptr;
        EXPECT_EQ(D3DXCreateEffect(device ? device : mDevice, text.data(), static_cast<UINT>(text.size()), &effect),
                  D3D_OK);
        return effect;
    }

    // Runs every pass of the technique around draw().
    template <class Draw>
    void RunPasses(ID3DXEffect* effect, const char* technique, Draw draw)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, and skips the
        // remaining EndPass and End calls.
        ASSERT_EQ(effect->SetTechnique(technique), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        for (UINT pass = 0; pass < passes; ++pass) {
            ASSERT_EQ(effect->BeginPass(pass), D3D_OK);
            // The pass number is handed over so that a test can draw each pass in a different
            // place and tell them apart in the pixels.
            draw(pass);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
    }

    // Owned by the fixture once a test stores an effect here; stays null in tests that make none.
    ID3DXEffect* mEffect = nullptr;
};

TEST_F(EffectTest, RefusesTextsThatAreNoEffects)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text breaks one rule, and the message beside it is the part that must be reported.
    // Shader names are looked up by kind: "@pass P - v" names an existing vertex shader in the
    // fragment place and is answered with "no fragment shader named v".
    const Case cases[] = {
        {"", "must begin with"},
        {"LVFX 2\n@fragment f\nvoid main(){}\n@technique T\n@pass P - f\n", "must begin with"},
        {"LVFX 1\n@fragment f\nvoid main(){}\n", "no technique"},
        {"LVFX 1\n@technique T\n", "has no pass"},
        {"LVFX 1\n@pass P - f\n", "outside a technique"},
        {"LVFX 1\n@technique T\n@pass P - missing\n", "no fragment shader named missing"},
        {"LVFX 1\n@vertex v\nvoid main(){}\n@technique T\n@pass P - v\n", "no fragment shader named v"},
        {"LVFX 1\n@fragment f\nvoid main(){}\n@technique T\n@pass P - -\n", "has no shader"},
        {"LVFX 1\n@fragment f\nvoid main(){}\n@fragment f\nvoid main(){}\n", "a second shader named f"},
        {"LVFX 1\n@shader f\n", "unknown line"},
        {"LVFX 1\nvoid main(){}\n", "text outside a shader"},
        {"LVFX 1\n@fragment f\nuniform sampler3D s;\nvoid main(){}\n@technique T\n@pass P - f\n",
         "type sampler3D"},
        {"LVFX 1\n@common\nuniform vec4 a;\n@fragment f\nuniform vec3 a;\nvoid main(){}\n@technique T\n@pass P - f\n",
         "declared twice"},
        {"LVFX 1\n@fragment f\nuniform float lv_x;\nvoid main(){}\n@technique T\n@pass P - f\n", "reserved"},
        {"LVFX 1\n@fragment f\nuniform float a[n];\nvoid main(){}\n@technique T\n@pass P - f\n", "arrays"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a message from an earlier text cannot satisfy this one.
        s_messages.clear();
        // A pointer that is neither null nor valid shows that a failed creation really writes null
        // to the output. It is never dereferenced.
        ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
        EXPECT_EQ(D3DXCreateEffect(mDevice, c.text, static_cast<UINT>(std::string(c.text).size()), &effect),
                  D3DXERR_INVALIDDATA)
            << c.text;
        EXPECT_EQ(effect, nullptr);
        EXPECT_TRUE(Said(c.message)) << c.text << "\n" << (s_messages.empty() ? "" : s_messages.back());
    }
    // A zero byte inside the text is refused, not cut short.
    const std::string withZero = std::string("LVFX 1\n@fragment f\nvoid main(){}\0\n", 34) + "@technique T\n@pass P - f\n";
    // The length 34 is given by hand because a string built from the bare literal would end at the
    // zero byte: 7 for the first line, 12 for the second, 13 for main, then the zero and the
    // newline.
    ID3DXEffect* effect = nullptr;
    EXPECT_EQ(D3DXCreateEffect(mDevice, withZero.data(), static_cast<UINT>(withZero.size()), &effect),
              D3DXERR_INVALIDDATA);
}

TEST_F(EffectTest, ParametersByNameAndHandle)
{
    mEffect = Make(kEffect);
    ASSERT_NE(mEffect, nullptr);
    // Scale is declared inside one vertex shader, not under @common, and is still found as a
    // parameter of the whole effect.
    const D3DXHANDLE scale = mEffect->GetParameterByName(nullptr, "Scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(mEffect->GetParameterByName(nullptr, "Missing"), nullptr);
    // The first argument is a parent to search in. Scale is a plain float without members, so
    // nothing is found below it.
    EXPECT_EQ(mEffect->GetParameterByName(scale, "Scale"), nullptr);

    float value = -1.0f;
    // Written by handle and read by name, then the other way round: both ways must reach the same
    // value.
    EXPECT_EQ(mEffect->SetFloat(scale, 0.25f), D3D_OK);
    EXPECT_EQ(mEffect->GetFloat("Scale", &value), D3D_OK);
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(mEffect->SetFloat("Scale", 3.0f), D3D_OK);
    EXPECT_EQ(mEffect->GetFloat(scale, &value), D3D_OK);
    EXPECT_EQ(value, 3.0f);

    // What does not fit the parameter is refused.
    const D3DXMATRIX matrices[5] = {Identity(), Identity(), Identity(), Identity(), Identity()};
    const D3DXVECTOR4 vector(1.0f, 2.0f, 3.0f, 4.0f);
    // One float more than a vec4 holds. Counted in floats, 5 is refused; counted in bytes, 16 fits
    // and 20 is refused.
    const float floats[5] = {};
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFFFFFF});
    EXPECT_EQ(mEffect->SetFloat("Missing", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetMatrixArray("MatrixOffset", matrices, 4), D3D_OK);
    EXPECT_EQ(mEffect->SetMatrixArray("MatrixOffset", matrices, 5), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetMatrix("Tint", &matrices[0]), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetVector("Tint", &vector), D3D_OK);
    EXPECT_EQ(mEffect->SetVector("MatrixWVP", &vector), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetFloatArray("Tint", floats, 5), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetValue("Tint", floats, 16), D3D_OK);
    EXPECT_EQ(mEffect->SetValue("Tint", floats, 20), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetTexture("Tint", texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetFloat("Picture", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetTexture("Picture", texture), D3D_OK);
    EXPECT_EQ(mEffect->SetInt("Flags", 7), D3D_OK);
    EXPECT_EQ(mEffect->SetBool("Enabled", TRUE), D3D_OK);
    // The value was set as an integer and is converted on reading, so 7 comes back as 7.0.
    EXPECT_EQ(mEffect->GetFloat("Flags", &value), D3D_OK);
    EXPECT_EQ(value, 7.0f);
    // A technique handle is not a parameter, nor the reverse.
    const D3DXHANDLE technique = mEffect->GetTechniqueByName("Skinned");
    ASSERT_NE(technique, nullptr);
    // Both kinds share the type D3DXHANDLE, so the compiler cannot catch a mix-up and the effect
    // has to check at run time.
    EXPECT_EQ(mEffect->SetFloat(technique, 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->SetTechnique(scale), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->GetTechniqueByName("Missing"), nullptr);
    // Null is a valid texture value and makes the parameter let go of the texture before the test
    // drops its own reference.
    EXPECT_EQ(mEffect->SetTexture("Picture", nullptr), D3D_OK);
    texture->Release();
}

TEST_F(EffectTest, TechniquesAndPassesInOrder)
{
    mEffect = Make(kEffect);
    ASSERT_NE(mEffect, nullptr);
    EXPECT_EQ(mEffect->GetCurrentTechnique(), mEffect->GetTechniqueByName("Tinted"));
    ASSERT_EQ(mEffect->SetTechnique(mEffect->GetTechniqueByName("TwoPasses")), D3D_OK);
    EXPECT_EQ(mEffect->GetCurrentTechnique(), mEffect->GetTechniqueByName("TwoPasses"));
    UINT passes = 0;
    // From here on the test walks through the allowed order: Begin, BeginPass, EndPass, End. Each
    // call out of place must fail without disturbing the state, since the valid calls that follow
    // still have to succeed.
    EXPECT_EQ(mEffect->BeginPass(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(mEffect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(mEffect->Begin(&passes, 0), D3DERR_INVALIDCALL);
    // Two passes have the numbers 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(mEffect->BeginPass(2), D3DERR_INVALIDCALL);
    // A pass may be opened without running those before it.
    ASSERT_EQ(mEffect->BeginPass(1), D3D_OK);
    EXPECT_EQ(mEffect->BeginPass(0), D3DERR_INVALIDCALL);
    // The technique is fixed while its passes run, even for a valid name.
    EXPECT_EQ(mEffect->SetTechnique("Tinted"), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->EndPass(), D3D_OK);
    EXPECT_EQ(mEffect->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(mEffect->End(), D3D_OK);
    EXPECT_EQ(mEffect->End(), D3DERR_INVALIDCALL);
}

TEST_F(EffectTest, FragmentProgramDrawsPretransformedQuadsUntilThePassEnds)
{
    mEffect = Make(kEffect);
    ASSERT_NE(mEffect, nullptr);
    // Two different texels, so that a shift by a pixel or a swapped direction would show in the
    // colours.
    IDirect3DTexture9* picture = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    const D3DXVECTOR4 tint(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(mEffect->SetTexture("Picture", picture), D3D_OK);
    ASSERT_EQ(mEffect->SetVector("Tint", &tint), D3D_OK);
    RunPasses(mEffect, "Tinted", [&](UINT) {
        // The texture's two texels 1:1 on (8, 8) and (9, 8); the quad's own
        // colour is blue, which only the fixed function would use.
        DrawQuad(7.5f, 7.5f, 2.0f, 1.0f, 0xFF0000FF);
        // A change inside the pass counts only once committed.
        const D3DXVECTOR4 half(0.5f, 0.5f, 0.5f, 1.0f);
        mEffect->SetVector("Tint", &half);
        // Drawn after SetVector but before CommitChanges, so row 10 must still have the full tint.
        DrawQuad(7.5f, 9.5f, 2.0f, 1.0f, 0xFF0000FF);
        mEffect->CommitChanges();
        // The same quad one row lower, now with the committed tint: 255 * 0.5 is about 128, which
        // gives 0xFF800000 in row 11.
        DrawQuad(7.5f, 10.5f, 2.0f, 1.0f, 0xFF0000FF);
    });
    // After the pass the fixed function draws again (stage 0 still holds
    // the picture, modulated by the vertex colour).
    mDevice->SetTexture(0, nullptr);
    DrawQuad(20.0f, 20.0f, 4.0f, 4.0f, 0xFF0000FF);
    const std::vector<Pixel> pixels = Read();
    EXPECT_TRUE(ColourNear(At(pixels, 8, 8), 0xFFFF0000, 2));
    EXPECT_TRUE(ColourNear(At(pixels, 9, 8), 0xFF00FF00, 2));
    EXPECT_TRUE(ColourNear(At(pixels, 8, 10), 0xFFFF0000, 2));
    EXPECT_TRUE(ColourNear(At(pixels, 8, 11), 0xFF800000, 2));
    EXPECT_TRUE(ColourNear(At(pixels, 22, 22), 0xFF0000FF, 2));
    // The quad ends at x = 9.5, so pixel 12 keeps the background.
    EXPECT_EQ(At(pixels, 12, 8), 0xFF000000u);
    picture->Release();
}

TEST_F(EffectTest, PassesSetTheirTexturesOnTheirStages)
{
    D3D9CallLog log;
    // The effect is made on the recording device, so the calls it makes itself land in the log,
    // while the pixels show that they reach the real device too.
    IDirect3DDevice9* recording = D3D9_CreateRecordingDevice(mDevice, &log);
    mEffect = Make(kEffect, recording);
    ASSERT_NE(mEffect, nullptr);
    IDirect3DTexture9* red = MakeTexture(1, 1, {0xFFFF0000});
    IDirect3DTexture9* green = MakeTexture(1, 1, {0xFF00FF00});
    const D3DXVECTOR4 tint(1.0f, 1.0f, 1.0f, 1.0f);
    mEffect->SetVector("Tint", &tint);
    mEffect->SetTexture("Picture", red);
    mEffect->SetTexture("Second", green);
    RunPasses(mEffect, "TwoPasses", [&](UINT pass) {
        // The passes draw side by side; on the same spot the second would cover the first.
        DrawQuad(pass == 0 ? 4.0f : 12.0f, 4.0f, 4.0f, 4.0f, 0xFFFFFFFF);
    });
    const std::vector<Pixel> pixels = Read();
    EXPECT_TRUE(ColourNear(At(pixels, 5, 5), 0xFFFF0000, 2));
    EXPECT_TRUE(ColourNear(At(pixels, 13, 5), 0xFF00FF00, 2));
    // Stage 0 and 1 in declaration order, once per pass.
    EXPECT_EQ(log.Count("SetTexture", 0), 2u);
    // Both textures are set in each pass although each shader reads just one of them: two passes
    // make two calls per stage.
    EXPECT_EQ(log.Count("SetTexture", 1), 2u);
    // The effect keeps its textures alive.
    mEffect->SetTexture("Picture", nullptr);
    mEffect->SetTexture("Second", nullptr);
    // A device stage holds a reference of its own, so the stages are emptied before the counts are
    // checked.
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTexture(1, nullptr);
    // SetTexture(nullptr) replaced only the value waiting for the next commit. The test's
    // reference is gone, and the committed one makes the count 1.
    EXPECT_EQ(red->Release(), 1u) << "the committed parameter still holds it until the next commit";
    // Drops the committed references. For red that was the last one, so its pointer must not be
    // used after this line.
    mEffect->CommitChanges();
    EXPECT_EQ(green->Release(), 0u);
    EXPECT_EQ(mEffect->Release(), 0u);
    // The effect has to go before the recording device can reach 0, so it is released here and
    // TearDown must find null.
    mEffect = nullptr;
    EXPECT_EQ(recording->Release(), 0u);
}

TEST_F(EffectTest, SamplersTakeStagesInTheOrderTheFileDeclaresThem)
{
    // The shader stands above @common, so its sampler is declared first.
    const char* const text = R"(LVFX 1
@fragment both
uniform sampler2D Early;
void main()
{
    gl_FragColor = texture2D(Early, gl_TexCoord[0].st) + texture2D(Late, gl_TexCoord[0].st);
}
@common
uniform sampler2D Late;
@technique T
@pass P0 - both
)";
    D3D9CallLog log;
    IDirect3DDevice9* recording = D3D9_CreateRecordingDevice(mDevice, &log);
    mEffect = Make(text, recording);
    ASSERT_NE(mEffect, nullptr);
    IDirect3DTexture9* red = MakeTexture(1, 1, {0xFFFF0000});
    IDirect3DTexture9* green = MakeTexture(1, 1, {0xFF00FF00});
    mEffect->SetTexture("Early", red);
    mEffect->SetTexture("Late", green);
    // The shader adds both samplers: red plus green gives yellow, 0xFFFFFF00. A sampler that read
    // an empty or doubled stage would miss one of the two.
    RunPasses(mEffect, "T", [&](UINT) { DrawQuad(4.0f, 4.0f, 4.0f, 4.0f, 0xFFFFFFFF); });
    // Each sampler reads the stage its texture went to.
    EXPECT_TRUE(ColourNear(At(Read(), 5, 5), 0xFFFFFF00, 2));
    std::vector<std::vector<std::uint64_t>> stages;
    // Keeps the arguments of each SetTexture call, stage first and texture second, in the order of
    // the calls.
    for (const D3D9Call& call : log.calls) {
        if (call.method == "SetTexture") {
            stages.push_back(call.args);
        }
    }
    const std::vector<std::vector<std::uint64_t>> expected = {
        {0, reinterpret_cast<std::uintptr_t>(red)}, {1, reinterpret_cast<std::uintptr_t>(green)}};
    // The whole list is compared, so a call too many fails just like a wrong stage or a wrong
    // order.
    EXPECT_EQ(stages, expected);
    // Releasing the effect drops its hold on both textures at once. With the stages emptied too,
    // the test's references are the last ones.
    EXPECT_EQ(mEffect->Release(), 0u);
    mEffect = nullptr;
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTexture(1, nullptr);
    EXPECT_EQ(red->Release(), 0u);
    EXPECT_EQ(green->Release(), 0u);
    EXPECT_EQ(recording->Release(), 0u);
}

TEST_F(EffectTest, VertexProgramWritesDirect3DClipSpace)
{
    mEffect = Make(kEffect);
    ASSERT_NE(mEffect, nullptr);
    // Clip space: x right and y up in -1..1, so the triangle lies in the
    // top-left quarter of the 64 x 48 target. A row-vector matrix moves it
    // right by half the width.
    D3DXMATRIX move = Identity();
    // Adds 1 to x, so the triangle's -1..0 becomes 0..1, pixels 32 to 64. The shader multiplies
    // matrix by vector, so the translation must arrive in GLSL's fourth column.
    move._41 = 1.0f;
    ASSERT_EQ(mEffect->SetMatrix("MatrixWVP", &move), D3D_OK);
    const Vertex triangle[3] = {
        {-1.0f, 1.0f, 0.5f, 0xFF00FF00, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.5f, 0xFF00FF00, 0.0f, 0.0f},
        {-1.0f, 0.0f, 0.5f, 0xFF00FF00, 0.0f, 0.0f},
    };
    RunPasses(mEffect, "Transformed", [&](UINT) {
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)), D3D_OK);
    });
    const std::vector<Pixel> pixels = Read();
    // Three probes: (33, 1) lies in the moved triangle, (1, 1) would be green if the matrix were
    // ignored, and (33, 46) if the picture stood upside down.
    EXPECT_TRUE(ColourNear(At(pixels, 33, 1), 0xFF00FF00, 2));
    EXPECT_EQ(At(pixels, 1, 1), 0xFF000000u);
    EXPECT_EQ(At(pixels, 33, 46), 0xFF000000u);
    // Pixel centres as Direct3D has them: the edge x = 0 in clip space (pixel
    // 32's left edge) leaves pixel 31 empty and covers pixel 32.
    EXPECT_EQ(At(pixels, 31, 2), 0xFF000000u);
    EXPECT_TRUE(ColourNear(At(pixels, 32, 2), 0xFF00FF00, 2));
}

TEST_F(EffectTest, SkinnedVerticesReachTheVertexProgram)
{
    mEffect = Make(kEffect);
    ASSERT_NE(mEffect, nullptr);
    // Bone 2 moves the quad from the top-left quarter to the bottom-right.
    D3DXMATRIX bones[4] = {Identity(), Identity(), Identity(), Identity()};
    // Only bone 2 moves anything; the others are identities. A wrong index would leave the quad
    // where it was, and pixel (16, 12) would show it.
    bones[2]._41 = 1.0f;
    bones[2]._42 = -1.0f;
    ASSERT_EQ(mEffect->SetMatrixArray("MatrixOffset", bones, 4), D3D_OK);
    // The shader writes Scale as its red channel, so 1.0 turns the quad red and proves that the
    // float arrived as well.
    ASSERT_EQ(mEffect->SetFloat("Scale", 1.0f), D3D_OK);
    // Each vertex gives its full weight to the first index, which is bone 2. The remaining weights
    // are 0.
    const SkinVertex quad[4] = {
        {-1.0f, 1.0f, 0.5f, {1, 0, 0, 0}, {2, 0, 0, 0}, 0, 0, 1, 0, 0},
        {0.0f, 1.0f, 0.5f, {1, 0, 0, 0}, {2, 0, 0, 0}, 0, 0, 1, 0, 0},
        {-1.0f, 0.0f, 0.5f, {1, 0, 0, 0}, {2, 0, 0, 0}, 0, 0, 1, 0, 0},
        {0.0f, 0.0f, 0.5f, {1, 0, 0, 0}, {2, 0, 0, 0}, 0, 0, 1, 0, 0},
    };
    RunPasses(mEffect, "Skinned", [&](UINT) {
        mDevice->SetFVF(kSkinFvf);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SkinVertex)), D3D_OK);
    });
    const std::vector<Pixel> pixels = Read();
    EXPECT_TRUE(ColourNear(At(pixels, 48, 36), 0xFFFF0000, 2));
    EXPECT_EQ(At(pixels, 16, 12), 0xFF000000u);
}

TEST_F(EffectTest, ShaderThatDoesNotCompileDrawsNothing)
{
    mEffect = Make("LVFX 1\n@fragment broken\nvoid main() { gl_FragColor = nonsense; }\n@technique T\n@pass P - broken\n");
    // Creation succeeds because it does not judge the GLSL itself. RunPasses then expects D3D_OK
    // from each call, so the message is the only report of the failure.
    ASSERT_NE(mEffect, nullptr);
    RunPasses(mEffect, "T", [&](UINT) { DrawQuad(0.0f, 0.0f, 8.0f, 8.0f, 0xFFFFFFFF); });
    // A fallback to the fixed function would have painted the quad white.
    EXPECT_EQ(At(Read(), 2, 2), 0xFF000000u);
    EXPECT_TRUE(Said("effect shader broken does not compile")) << (s_messages.empty() ? "" : s_messages.back());
}

TEST_F(EffectTest, ProgramsComeBackAfterADeviceReset)
{
    mEffect = Make(kEffect);
    ASSERT_NE(mEffect, nullptr);
    const D3DXVECTOR4 tint(0.0f, 0.0f, 1.0f, 1.0f);
    IDirect3DTexture9* white = MakeTexture(1, 1, {0xFFFFFFFF});
    mEffect->SetTexture("Picture", white);
    mEffect->SetVector("Tint", &tint);
    // Draws once before the reset, so that the programs have already been used when the device is
    // lost.
    RunPasses(mEffect, "Tinted", [&](UINT) { DrawQuad(0.0f, 0.0f, 8.0f, 8.0f, 0xFFFFFFFF); });
    // The scene is closed and the effect told of the loss before Reset; OnResetDevice may follow
    // only once Reset has succeeded.
    mDevice->EndScene();
    EXPECT_EQ(mEffect->OnLostDevice(), D3D_OK);
    D3DPRESENT_PARAMETERS parameters = Parameters();
    ASSERT_EQ(mDevice->Reset(&parameters), D3D_OK);
    EXPECT_EQ(mEffect->OnResetDevice(), D3D_OK);
    mDevice->BeginScene();
    // Reset puts the render states back to their defaults, which turn lighting on again.
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Texture and tint are not set again: white times the blue tint must still give blue, so the
    // parameters have to survive the reset.
    RunPasses(mEffect, "Tinted", [&](UINT) { DrawQuad(0.0f, 0.0f, 8.0f, 8.0f, 0xFFFFFFFF); });
    EXPECT_TRUE(ColourNear(At(Read(), 2, 2), 0xFF0000FF, 2));
    // The commit makes the effect give up its committed reference, and the stage is emptied,
    // before the test releases the texture.
    mEffect->SetTexture("Picture", nullptr);
    mEffect->CommitChanges();
    mDevice->SetTexture(0, nullptr);
    white->Release();
}

} // namespace
} // namespace lvtest
