// Reflection of a compiled shader (SPIRV-Cross over glslang's SPIR-V) into the device's shader
// description (platform/d3d10/shader_bytecode.h): constant buffers with their members, texture and
// sampler pairs, the input and output signatures in register order, a geometry shader's
// primitives. It also sets the bindings and names the GLSL is written with. Internal to the effect
// compiler.
#pragma once

#include <cstddef>
#include <string>

#include <spirv_cross/spirv_glsl.hpp>

#include "platform/d3dx10/effect/compile/hlsl_packing.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"

namespace d3dx10 {

// Fills `out.bytecode` (but its GLSL) and `out.blocks`; a shader the device cannot bind (a resource
// without a slot, too many registers or pairs) is an error line "where: error: ...".
// `resources` are g's; `packing` gives the scalar types of blocks whose integers are read as floats.
bool Reflect(spirv_cross::CompilerGLSL& g, const spirv_cross::ShaderResources& resources, d3d10::ShaderStage stage,
             const ResourceSlots& slots, const HlslPacking& packing, CompiledShader& out, const std::string& where,
             std::string& errors);

// The inputs of geometry and pixel shaders are written with marker locations; this turns each into
// the macro the device defines when it links the stages (d3d10::InputLocationMacro).
void WriteLinkedLocations(std::string& glsl, std::size_t inputs);

}  // namespace d3dx10
