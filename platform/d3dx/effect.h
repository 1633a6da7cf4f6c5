// Effect files: the parsed form of our effect text (see platform/README.md)
// and the GLSL each shader is compiled from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lvfx {

enum class BaseType {
    Float,
    Int,
    Bool,
    Sampler,
};

// A uniform declared in the file: a parameter of the effect.
struct ParamDesc {
    std::string name;
    BaseType type = BaseType::Float;
    // Per element: float 1, vec3 3, mat3 9, mat4 16, sampler 1.
    int components = 1;
    // Matrices go to the program as matrices.
    bool matrix = false;
    // 1 unless declared as an array.
    int elements = 1;
    // Samplers: the texture stage, in the order samplers are declared.
    int stage = -1;
};

struct ShaderDesc {
    std::string name;
    bool vertex = false;
    std::string source;
    int firstLine = 0;
};

struct PassDesc {
    std::string name;
    int vertex = -1; // index into shaders, or -1
    int fragment = -1;
};

struct TechniqueDesc {
    std::string name;
    std::vector<PassDesc> passes;
};

struct EffectDesc {
    std::string common;
    int commonLine = 0;
    std::vector<ShaderDesc> shaders;
    std::vector<TechniqueDesc> techniques;
    std::vector<ParamDesc> params;
};

// False with the reason (and its line) in `error`.
bool ParseEffect(const char* text, std::size_t size, EffectDesc* out, std::string* error);

// The complete GLSL of a shader: the version line, what the device needs
// around it, the common text and the shader's own.
std::string ShaderSource(const EffectDesc& effect, const ShaderDesc& shader);

// The uniform of a vertex shader that carries Direct3D's half-pixel offset.
constexpr const char* kHalfPixelUniform = "lv_HalfPixel";

} // namespace lvfx
