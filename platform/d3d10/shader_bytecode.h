// The shader "bytecode" this layer consumes: what Direct3D keeps in a compiled shader blob, in a
// form of our own. The effect compiler (platform/d3dx10) writes it; CreateVertexShader,
// CreatePixelShader and CreateInputLayout read it. A blob holds GLSL 4.50 source and the reflection
// the device needs to bind it the Direct3D way:
//  - vertex inputs are matched to input-layout elements by semantic; each input's GLSL location is
//    SemanticLocation(name, index), so any layout fits any vertex shader with the same semantics;
//  - varyings between stages use the same semantic locations (SV_ values are GL built-ins), so a
//    vertex shader and a pixel shader compiled apart link like Direct3D's do;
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
constexpr std::uint32_t kMaxSemanticLocations = 32;    // vertex inputs use the first 16

struct ShaderInput {
    std::string semanticName;  // upper-cased, as Direct3D matches semantics without case
    std::uint32_t semanticIndex = 0;
    std::uint32_t location = 0;        // SemanticLocation(semanticName, semanticIndex)
    std::uint32_t componentCount = 4;  // 1..4
    enum class Type : std::uint32_t { Float = 0, Int = 1, Uint = 2 } type = Type::Float;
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

struct ShaderBytecode {
    ShaderStage stage = ShaderStage::Vertex;
    std::string glsl;
    std::vector<ShaderInput> inputs;  // the input signature (vertex shaders)
    std::vector<ShaderConstantBuffer> constantBuffers;
    std::vector<ShaderCombinedSampler> samplers;
};

// Serialises to the blob format (magic "GLSB", version, then the fields, little-endian).
std::vector<std::uint8_t> SerializeShaderBytecode(const ShaderBytecode& bytecode);

// Parses a blob; std::nullopt for anything malformed (bad magic, truncation, counts beyond the
// blob, out-of-range slots). Never reads past `size`.
std::optional<ShaderBytecode> ParseShaderBytecode(const void* data, std::size_t size);

// The GL location of a semantic, fixed for the process: the first semantic seen gets 0, the next
// 1, and so on (case-insensitive names). Returns kMaxSemanticLocations when the table is full.
std::uint32_t SemanticLocation(std::string_view semanticName, std::uint32_t semanticIndex);

constexpr std::uint32_t kUniformBindingsPerStage = 14;
constexpr std::uint32_t kTextureUnitsPerStage = 16;

constexpr std::uint32_t UniformBinding(ShaderStage stage, std::uint32_t slot) {
    return static_cast<std::uint32_t>(stage) * kUniformBindingsPerStage + slot;
}
constexpr std::uint32_t TextureUnit(ShaderStage stage, std::uint32_t index) {
    return static_cast<std::uint32_t>(stage) * kTextureUnitsPerStage + index;
}

}  // namespace d3d10
