// Constant buffers laid out as HLSL packs them, and GLSL that reads those bytes. glslang's HLSL
// offsets round arrays, matrices and structs up to whole registers and keep a float2's 8-byte
// alignment, so the offsets are computed here and written over its decorations. GLSL's std140 with
// explicit offsets expresses most blocks (float4s, matrices, scalars); a block it cannot (a float3
// after a float, a float after an array's last element) is read as an array of vec4 registers,
// which has HLSL's 16-byte register stride, each member a swizzle of its register. Internal to the
// effect compiler.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <spirv_cross/spirv_glsl.hpp>

namespace d3dx10 {

// packoffset(cN.x) of the members that carry one, by name, in bytes.
using PackOffsets = std::map<std::string, std::uint32_t, std::less<>>;
PackOffsets FindPackOffsets(std::string_view hlsl);

struct HlslPacking {
    std::vector<spirv_cross::VariableID> registerArrays;  // blocks std140 cannot express
    std::vector<spirv_cross::VariableID> mixedScalars;    // of those, blocks that also hold integers
    // The scalar types of those blocks' members, by block name, from before they were read as floats.
    std::map<std::string, std::vector<spirv_cross::SPIRType::BaseType>> integerMembers;
};

// Writes HLSL's offsets and array strides over every uniform block's (and nested struct's)
// decorations and says which blocks need the register-array form.
HlslPacking PackAsHlsl(spirv_cross::Compiler& g, const spirv_cross::ShaderResources& resources,
                       const PackOffsets& packOffsets);

// Bytes a member takes from its offset to the end of its last element, as HLSL counts them (an
// array's last element and a matrix's last register are not padded).
std::uint32_t HlslMemberSize(const spirv_cross::Compiler& g, const spirv_cross::SPIRType& structType, std::uint32_t index);

// The register array is one type, vec4; integer members of such a block are declared float in
// `words` and every read of one is bitcast back. A read of a whole struct or array that holds
// integers cannot be written that way and is an error.
bool ReadIntegersThroughFloats(std::vector<std::uint32_t>& words, std::uint32_t variable, std::string& error);

// SPIRV-Cross writes a register array as a plain uniform; this makes each one a std140 block at the
// binding its variable was given, so constant buffers still bind as uniform buffers.
bool DeclareRegisterArraysAsBlocks(const spirv_cross::CompilerGLSL& g, const HlslPacking& packing, std::string& glsl,
                                   std::string& error);

}  // namespace d3dx10
