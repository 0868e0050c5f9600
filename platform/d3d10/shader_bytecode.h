// The shader "bytecode" this layer consumes: what Direct3D keeps in a compiled shader blob, in a
// form of our own. The effect compiler (platform/d3dx10) writes it; CreateVertexShader,
// CreatePixelShader and CreateInputLayout read it. A blob holds GLSL 4.50 source and the reflection
// the device needs to bind it the Direct3D way:
//  - each shader has an input and an output signature: registers (GL locations) in declaration
//    order, a matrix or an array taking one register per row or element with consecutive semantic
//    indices; SV_ values are GL built-ins and take none;
//  - an input layout binds its elements by semantic against the vertex shader's input signature;
//  - geometry and pixel shader inputs are declared at location GLOWAPP_IN_<i> (i: the input's
//    place in the signature), a macro the device defines when it links the shader to the stage
//    before it: each input gets the location of the output with its semantic name and index, so
//    stages compiled apart link as Direct3D's do, and no table is shared between shaders;
//  - constant buffer slot b<i> of stage s is GL uniform-block binding UniformBinding(s, i);
//  - each GLSL sampler2D is a combined (texture slot, sampler slot) pair at texture unit
//    TextureUnit(s, k); the device binds slot t<texture> and sampler s<sampler> to that unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace d3d10 {

enum class ShaderStage : std::uint32_t { Vertex = 0, Geometry = 1, Pixel = 2 };

constexpr std::uint32_t kNoSamplerSlot = 0xffffffffu;  // Texture.Load(): no sampler involved
constexpr std::uint32_t kMaxVertexInputRegisters = 16;
constexpr std::uint32_t kMaxVaryingRegisters = 32;

// One element of a signature: `registers` registers from `location` on, carrying semantic indices
// semanticIndex .. semanticIndex + registers - 1.
struct SignatureElement {
    std::string semanticName;  // upper-cased, as Direct3D matches semantics without case
    std::uint32_t semanticIndex = 0;
    std::uint32_t location = 0;
    std::uint32_t registers = 1;
    std::uint32_t componentCount = 4;  // 1..4, per register
    enum class Type : std::uint32_t { Float = 0, Int = 1, Uint = 2 } type = Type::Float;
    std::string glslName;  // outputs: the GLSL variable, which stream output copies from
};

struct ShaderConstantBuffer {
    std::string name;
    std::uint32_t slot = 0;  // b<slot>
    std::uint32_t size = 0;  // bytes, a multiple of 16
};

struct ShaderCombinedSampler {
    std::uint32_t unit = 0;         // TextureUnit(stage, k)
    std::uint32_t textureSlot = 0;  // t<textureSlot>
    std::uint32_t samplerSlot = kNoSamplerSlot;
    std::string textureName;  // the shader's name for the texture (what stage views show)
};

// What a geometry shader reads and writes per primitive (None for the other stages).
enum class GeometryPrimitive : std::uint32_t { None = 0, Point, Line, Triangle, LineAdjacency, TriangleAdjacency };

struct ShaderBytecode {
    ShaderStage stage = ShaderStage::Vertex;
    GeometryPrimitive geometryInput = GeometryPrimitive::None;
    GeometryPrimitive geometryOutput = GeometryPrimitive::None;  // Point, Line (strips) or Triangle (strips)
    std::string glsl;
    std::vector<SignatureElement> inputs;   // the input signature
    std::vector<SignatureElement> outputs;  // the output signature (vertex and geometry shaders)
    std::vector<ShaderConstantBuffer> constantBuffers;
    std::vector<ShaderCombinedSampler> samplers;
};

// Serialises to the blob format (magic "GLSB", version, then the fields, little-endian).
std::vector<std::uint8_t> SerializeShaderBytecode(const ShaderBytecode& bytecode);

// Parses a blob; std::nullopt for anything malformed (bad magic, truncation, counts beyond the
// blob, out-of-range slots). Never reads past `size`.
std::optional<ShaderBytecode> ParseShaderBytecode(const void* data, std::size_t size);

// The element of `signature` that holds (semanticName, semanticIndex), with the register offset
// of that index inside it; null when none does. Names compare without case.
const SignatureElement* FindSignatureElement(const std::vector<SignatureElement>& signature, std::string_view semanticName,
                                             std::uint32_t semanticIndex, std::uint32_t* registerOffset = nullptr);

// The macro a geometry or pixel shader input's location is written as.
std::string InputLocationMacro(std::size_t input);

constexpr std::uint32_t kUniformBindingsPerStage = 14;
constexpr std::uint32_t kTextureUnitsPerStage = 16;

constexpr std::uint32_t UniformBinding(ShaderStage stage, std::uint32_t slot) {
    return static_cast<std::uint32_t>(stage) * kUniformBindingsPerStage + slot;
}
// Pixel shaders' textures take the first units: programs sample mostly there, and GL drivers walk
// every unit up to the highest bound one when textures change (Mesa's no-op driver: 44
// instructions a draw with the pixel stage at units 32 and up).
constexpr std::uint32_t TextureUnit(ShaderStage stage, std::uint32_t index) {
    const std::uint32_t block = stage == ShaderStage::Pixel ? 0u : static_cast<std::uint32_t>(stage) + 1u;
    return block * kTextureUnitsPerStage + index;
}

}  // namespace d3d10
