// The options every compile runs with, as one table that both sets them and spells them for the
// shader cache's key (ShaderCompilerIdentity), so a changed option cannot meet an entry compiled
// without it; and the process's one shaderc compiler. Internal to the effect compiler.
#pragma once

#include <shaderc/shaderc.hpp>
#include <spirv_cross/spirv_glsl.hpp>

namespace d3dx10 {

// glslang builds its built-in symbol tables once per initialised process and drops them when the
// last compiler goes away; one compiler for the process's lifetime keeps them (about 40 ms per
// effect otherwise).
shaderc::Compiler& ProcessCompiler();

// shaderc's options for preprocessing and for HLSL to SPIR-V.
void SetShadercOptions(shaderc::CompileOptions& options);

// SPIRV-Cross's options for SPIR-V to GLSL.
void SetGlslOptions(spirv_cross::CompilerGLSL::Options& options);

}  // namespace d3dx10
