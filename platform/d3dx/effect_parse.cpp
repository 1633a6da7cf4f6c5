// The effect text: sections introduced by "@" lines, and the uniforms of the
// GLSL in them, which become the effect's parameters.
#include "effect.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace lvfx {

namespace {

// Turns effect text into an EffectDesc, then builds from it the GLSL that each shader is compiled
// from. The parser walks the text line by line: a line starting with "@" switches section, and
// other lines go to the body that is open. Only when the whole text has been read without error
// are the stored bodies scanned for uniforms, which become the parameters. The first error stops
// the work, and its message serves as the failure flag throughout. ShaderSource runs later on the
// finished description and adds the wrapper that the scan never sees.
constexpr const char* kMagic = "LVFX";
// The error messages in Run spell out "LVFX 1", so a new version number has to be changed there as
// well.
constexpr int kVersion = 1;

// One row of the table that maps a GLSL type name to the fields of a ParamDesc.
struct TypeInfo {
    const char* name;
    BaseType type;
    int components;
    bool matrix;
};

// The complete set of uniform types accepted. A type missing here, samplerCube for instance, makes
// CollectUniforms fail rather than skip the uniform. Components count scalars, so mat3 is 3 x 3 =
// 9.
constexpr TypeInfo kTypes[] = {
    {"float", BaseType::Float, 1, false},  {"vec2", BaseType::Float, 2, false},
    {"vec3", BaseType::Float, 3, false},   {"vec4", BaseType::Float, 4, false},
    {"mat2", BaseType::Float, 4, true},    {"mat3", BaseType::Float, 9, true},
    {"mat4", BaseType::Float, 16, true},   {"int", BaseType::Int, 1, false},
    {"ivec2", BaseType::Int, 2, false},    {"ivec3", BaseType::Int, 3, false},
    {"ivec4", BaseType::Int, 4, false},    {"bool", BaseType::Bool, 1, false},
    {"sampler2D", BaseType::Sampler, 1, false},
};

// Text of nothing but white space gives an empty string. The casts matter: isspace is undefined
// for a negative char, which bytes above 0x7F can be.
std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Runs of white space count as one separator and never produce empty words, so "pass  p0 - fs"
// gives "pass", "p0", "-" and "fs".
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

// Letters, digits and underscores with no digit in front. Used for shader names and for the names
// in uniform declarations.
bool IsIdentifier(const std::string& word)
{
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) {
        return false;
    }
    for (char c : word) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// GLSL without comments, as tokens: identifiers and numbers whole, every
// other character alone.
std::vector<std::string> Tokens(const std::string& source)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i < source.size() && source[i] != '\n') {
                ++i;
            }
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const std::size_t end = source.find("*/", i + 2);
            // A comment that is never closed swallows the rest of the source.
            i = end == std::string::npos ? source.size() : end + 2;
        } else if (c == '#') {
            // Preprocessor lines declare nothing.
            while (i < source.size() && source[i] != '\n') {
                ++i;
            }
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = i;
            // A point is not part of a token, so 1.5 comes out as "1", "." and "5". The uniform
            // scan reads numbers only as array sizes, which are whole.
            while (i < source.size() && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_')) {
                ++i;
            }
            tokens.push_back(source.substr(start, i - start));
        } else {
            tokens.push_back(std::string(1, c));
            ++i;
        }
    }
    return tokens;
}

// Holds the state of one run over one text. It writes straight into the caller's EffectDesc, so
// after a failure that object contains whatever was read up to then.
class Parser {
public:
    explicit Parser(EffectDesc* out)
        : mOut(out)
    {
    }

    bool Run(const char* text, std::size_t size, std::string* error);

private:
    // Kept so that a second @common and a @pass outside a technique can be refused. Where text
    // lines go is decided by mBody, not by this.
    enum class Section {
        None,
        Common,
        Shader,
        Technique,
    };

    bool Directive(const std::string& line);
    bool AddPass(const std::vector<std::string>& words);
    int FindShader(const std::string& name, bool vertex);
    bool CollectUniforms(const std::string& source, const char* where);
    // Always returns false, so that a caller can report and leave in one statement.
    bool Fail(const std::string& message)
    {
        mError = "line " + std::to_string(mLine) + ": " + message;
        return false;
    }

    EffectDesc* mOut;
    Section mSection = Section::None;
    // The string that plain lines are appended to, or null where only blank lines and // comments
    // are allowed. It points into the EffectDesc, in the case of a shader into an element of a
    // vector, so it must not outlive the next push_back there.
    std::string* mBody = nullptr;
    // Raised before a line is examined, so the first line is number 1.
    int mLine = 0;
    // Empty means no failure so far. Later checks test it first so that the earliest reason is the
    // one reported.
    std::string mError;
};

bool Parser::Run(const char* text, std::size_t size, std::string* error)
{
    bool sawMagic = false;
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && text[end] != '\n') {
            ++end;
        }
        // A last line without a line feed is taken too: end stops at size, and pos then moves past
        // it and ends the loop.
        std::string line(text + pos, end - pos);
        pos = end + 1;
        ++mLine;
        // Text with CR LF line ends parses the same as text with LF alone.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (std::memchr(line.data(), '\0', line.size())) {
            Fail("the text holds a zero byte");
            break;
        }
        // Blank lines may come before the magic line, but nothing else, not even a comment.
        if (!sawMagic) {
            const std::vector<std::string> words = Words(line);
            if (words.empty()) {
                continue;
            }
            if (words.size() != 2 || words[0] != kMagic || words[1] != std::to_string(kVersion)) {
                Fail("not an effect file (it must begin with \"LVFX 1\")");
                break;
            }
            sawMagic = true;
            continue;
        }
        // Only an "@" in the first column counts. Such a line ends a shader body; an indented one
        // inside a body is kept as shader text.
        if (!line.empty() && line[0] == '@') {
            if (!Directive(line)) {
                break;
            }
            continue;
        }
        // Every line of a body is kept, blank ones included, so that the line numbers ShaderSource
        // gives to the compiler stay in step with the text.
        if (mBody) {
            *mBody += line;
            *mBody += '\n';
            continue;
        }
        const std::string content = Trim(line);
        if (!content.empty() && content.compare(0, 2, "//") != 0) {
            Fail("text outside a shader: " + content);
            break;
        }
    }
    // Reached with no line accepted, which covers empty text and text made up of blank lines.
    if (mError.empty() && !sawMagic) {
        Fail("not an effect file (it must begin with \"LVFX 1\")");
    }
    if (mError.empty() && mOut->techniques.empty()) {
        Fail("the effect has no technique");
    }
    for (const TechniqueDesc& technique : mOut->techniques) {
        if (mError.empty() && technique.passes.empty()) {
            Fail("technique " + technique.name + " has no pass");
        }
    }
    // Scanning waits until here because stages depend on the order of the bodies, and each body
    // has to be complete first.
    if (mError.empty()) {
        // In file order, @common among the shaders: samplers take their
        // stages in the order they are first declared.
        bool commonSeen = false;
        for (const ShaderDesc& shader : mOut->shaders) {
            if (!commonSeen && mOut->commonLine != 0 && mOut->commonLine < shader.firstLine) {
                commonSeen = true;
                if (!CollectUniforms(mOut->common, "@common")) {
                    break;
                }
            }
            if (!CollectUniforms(shader.source, shader.name.c_str())) {
                break;
            }
        }
        // Covers common text that stands below the last shader. Without a @common the string is
        // empty and yields no uniforms.
        if (mError.empty() && !commonSeen) {
            CollectUniforms(mOut->common, "@common");
        }
    }
    if (!mError.empty()) {
        *error = mError;
        return false;
    }
    return true;
}

bool Parser::Directive(const std::string& line)
{
    const std::vector<std::string> words = Words(line.substr(1));
    const std::string kind = words.empty() ? std::string() : words[0];
    // Closes the open body before anything else. This also drops the pointer into the shader
    // vector before push_back can move its elements.
    mBody = nullptr;
    if (kind == "common" && words.size() == 1) {
        // The line number catches a second @common even when the first one had no text, since
        // commonLine is at least 2 once it is set.
        if (mSection == Section::Common || !mOut->common.empty() || mOut->commonLine != 0) {
            return Fail("a second @common");
        }
        mSection = Section::Common;
        mBody = &mOut->common;
        // The body starts on the line below the directive.
        mOut->commonLine = mLine + 1;
        return true;
    }
    if ((kind == "vertex" || kind == "fragment") && words.size() == 2) {
        if (!IsIdentifier(words[1])) {
            return Fail("bad shader name " + words[1]);
        }
        // Names are unique across both kinds: a vertex and a fragment shader cannot share one.
        for (const ShaderDesc& shader : mOut->shaders) {
            if (shader.name == words[1]) {
                return Fail("a second shader named " + words[1]);
            }
        }
        ShaderDesc shader;
        shader.name = words[1];
        shader.vertex = kind == "vertex";
        shader.firstLine = mLine + 1;
        mOut->shaders.push_back(shader);
        mSection = Section::Shader;
        // Taken after push_back, from the stored element; the local copy is about to go out of
        // scope.
        mBody = &mOut->shaders.back().source;
        return true;
    }
    if (kind == "technique" && words.size() == 2) {
        for (const TechniqueDesc& technique : mOut->techniques) {
            if (technique.name == words[1]) {
                return Fail("a second technique named " + words[1]);
            }
        }
        mOut->techniques.push_back(TechniqueDesc{words[1], {}});
        mSection = Section::Technique;
        return true;
    }
    if (kind == "pass") {
        return AddPass(words);
    }
    return Fail("unknown line " + Trim(line));
}

// Gives an index, not a pointer, because the vector may still grow. The kind must match as well,
// so a fragment shader named in the vertex place is not found. Only shaders already read can be
// found, which is why a pass has to stand below its shaders.
int Parser::FindShader(const std::string& name, bool vertex)
{
    for (std::size_t i = 0; i < mOut->shaders.size(); ++i) {
        if (mOut->shaders[i].name == name && mOut->shaders[i].vertex == vertex) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Parser::AddPass(const std::vector<std::string>& words)
{
    if (mSection != Section::Technique) {
        return Fail("@pass outside a technique");
    }
    // The count includes the word "pass" itself, as in "@pass p0 vs -".
    if (words.size() != 4) {
        return Fail("@pass needs a name, a vertex shader and a fragment shader (\"-\" for none)");
    }
    PassDesc pass;
    pass.name = words[1];
    // For "-" the second half is not evaluated and the index keeps its default of -1. Otherwise
    // the assignment stores what FindShader returns, and -1 there means the name is unknown.
    if (words[2] != "-" && (pass.vertex = FindShader(words[2], true)) < 0) {
        return Fail("no vertex shader named " + words[2] + " above this line");
    }
    if (words[3] != "-" && (pass.fragment = FindShader(words[3], false)) < 0) {
        return Fail("no fragment shader named " + words[3] + " above this line");
    }
    if (pass.vertex < 0 && pass.fragment < 0) {
        return Fail("pass " + pass.name + " has no shader");
    }
    mOut->techniques.back().passes.push_back(pass);
    return true;
}

// Scans the tokens for the word "uniform" and reads each declaration up to its semicolon. Results
// add to the shared parameter list, so a uniform used by several shaders becomes one parameter.
// Errors name the body in `where` instead of a line, since tokens carry no line numbers.
bool Parser::CollectUniforms(const std::string& source, const char* where)
{
    const std::vector<std::string> tokens = Tokens(source);
    const auto bad = [&](const std::string& what) {
        mError = std::string(where) + ": " + what;
        return false;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] != "uniform") {
            continue;
        }
        std::size_t t = i + 1;
        // One precision qualifier may stand before the type; it is not recorded.
        if (t < tokens.size() && (tokens[t] == "lowp" || tokens[t] == "mediump" || tokens[t] == "highp")) {
            ++t;
        }
        const TypeInfo* type = nullptr;
        for (const TypeInfo& candidate : kTypes) {
            if (t < tokens.size() && tokens[t] == candidate.name) {
                type = &candidate;
            }
        }
        if (!type) {
            return bad("uniforms of type " + (t < tokens.size() ? tokens[t] : std::string("?")) +
                       " are not carried out");
        }
        ++t;
        // One turn for each name: "uniform vec4 a, b[3];" gives a with 1 element and b with 3,
        // both of type vec4.
        while (true) {
            if (t >= tokens.size() || !IsIdentifier(tokens[t])) {
                return bad("bad uniform declaration");
            }
            ParamDesc param;
            param.name = tokens[t++];
            param.type = type->type;
            param.components = type->components;
            param.matrix = type->matrix;
            // lv_ belongs to the names ShaderSource adds around the shader, such as lv_main and
            // lv_HalfPixel.
            if (param.name.compare(0, 3, "gl_") == 0 || param.name.compare(0, 3, "lv_") == 0) {
                return bad("uniform names beginning with gl_ or lv_ are reserved: " + param.name);
            }
            if (t < tokens.size() && tokens[t] == "[") {
                // With t at "[", the size is at t + 1 and "]" at t + 2. A size given by a macro or
                // an expression is not evaluated: it leaves elements at 0 and is refused below.
                const bool sized = t + 2 < tokens.size() && tokens[t + 2] == "]" &&
                                   !tokens[t + 1].empty() && std::isdigit(static_cast<unsigned char>(tokens[t + 1][0]));
                const long elements = sized ? std::strtol(tokens[t + 1].c_str(), nullptr, 10) : 0;
                if (elements < 1 || elements > 4096) {
                    return bad("uniform arrays need a size from 1 to 4096: " + param.name);
                }
                param.elements = static_cast<int>(elements);
                // Steps over "[", the size and "]".
                t += 3;
            }
            bool known = false;
            for (const ParamDesc& other : mOut->params) {
                if (other.name != param.name) {
                    continue;
                }
                if (other.type != param.type || other.components != param.components ||
                    other.elements != param.elements) {
                    return bad("uniform " + param.name + " is declared twice with different types");
                }
                // The first declaration stands, so a sampler repeated in another shader keeps the
                // stage it already has.
                known = true;
            }
            if (!known) {
                if (param.type == BaseType::Sampler) {
                    // The stage is the number of samplers already listed: after two samplers the
                    // next gets stage 2. Stages run from 0 to 7, so a ninth sampler fails.
                    int stage = 0;
                    for (const ParamDesc& other : mOut->params) {
                        stage += other.type == BaseType::Sampler ? 1 : 0;
                    }
                    if (param.elements != 1 || stage >= 8) {
                        return bad("at most 8 single samplers: " + param.name);
                    }
                    param.stage = stage;
                }
                mOut->params.push_back(param);
            }
            if (t < tokens.size() && tokens[t] == ",") {
                ++t;
                continue;
            }
            if (t < tokens.size() && tokens[t] == ";") {
                break;
            }
            return bad("bad uniform declaration: " + param.name);
        }
        // Leaves i on the semicolon; the loop's own step then moves past it.
        i = t;
    }
    return true;
}

} // namespace

// Any earlier content of `out` is discarded first, even when the call fails. `error` is written
// only on failure.
bool ParseEffect(const char* text, std::size_t size, EffectDesc* out, std::string* error)
{
    *out = EffectDesc{};
    if (!text) {
        *error = "no text";
        return false;
    }
    Parser parser(out);
    return parser.Run(text, size, error);
}

// Expects a shader belonging to the given effect. The version directive has to come before
// everything else in GLSL, so new text must be added after it.
std::string ShaderSource(const EffectDesc& effect, const ShaderDesc& shader)
{
    std::string source = "#version 120\n";
    if (shader.vertex) {
        // Blend weights and bone numbers of skinned vertex formats.
        source += "attribute vec4 BlendWeights;\nattribute vec4 BlendIndices;\n";
        // The wrapper at the end spells lv_HalfPixel out, so renaming the constant means changing
        // that text too. The uniform is not among the effect's parameters, because the scan reads
        // only the bodies from the file.
        source += "uniform vec2 " + std::string(kHalfPixelUniform) + ";\n";
    }
    if (!effect.common.empty()) {
        // The #line directives make compiler messages refer to the effect text instead of this
        // assembled string.
        source += "#line " + std::to_string(effect.commonLine) + "\n" + effect.common;
    }
    if (!shader.vertex) {
        // A fragment shader needs no wrapper and keeps its own main.
        source += "#line " + std::to_string(shader.firstLine) + "\n" + shader.source;
        return source;
    }
    // The shader writes Direct3D's clip space; the device's surfaces and
    // depth range want OpenGL's with the picture upside down and Direct3D's
    // pixel centres, as the fixed function gets them.
    source += "#define main lv_main\n#line " + std::to_string(shader.firstLine) + "\n" + shader.source;
    // The rename must end here, or the wrapper's main would be renamed too. The offset is
    // multiplied by w so that it is constant after the division by w. Depth goes from 0..w to
    // -w..w: z = 0 gives -w and z = w gives w. Negating y turns the picture over.
    source += "\n#undef main\n"
              "void main()\n"
              "{\n"
              "    lv_main();\n"
              "    vec4 p = gl_Position;\n"
              "    gl_Position = vec4(p.x + p.w * lv_HalfPixel.x, p.w * lv_HalfPixel.y - p.y, 2.0 * p.z - p.w, p.w);\n"
              "}\n";
    return source;
}

} // namespace lvfx
