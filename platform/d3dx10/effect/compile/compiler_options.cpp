// The compile options as one table per compiler: each row's value is what the setter applies and
// what the key prints, so the cache key follows every change to a row. The compiler versions join
// them in ShaderCompilerIdentity, since shaderc has no release number of its own at run time (the
// SPIR-V version it targets and the glslang it is built with stand in).
#include "platform/d3dx10/effect/compile/compiler_options.h"

#include <glslang/build_info.h>
#include <spirv_cross/spirv_cross_c.h>

#include <string>

#include "platform/d3dx10/effect/compile/shader_compiler.h"

namespace d3dx10 {
namespace {

// `value` is the whole of what the row sets: the setter reads nothing else.
template <class Options>
struct OptionRow {
    const char* name;
    int value;
    void (*set)(Options&, int value);
};

using Shaderc = shaderc::CompileOptions;
constexpr OptionRow<Shaderc> kShadercOptions[] = {
    {"source-language", shaderc_source_language_hlsl,
     [](Shaderc& o, int v) { o.SetSourceLanguage(static_cast<shaderc_source_language>(v)); }},
    {"hlsl-functionality1", 1, [](Shaderc& o, int v) { o.SetHlslFunctionality1(v != 0); }},
    {"auto-bind-uniforms", 1, [](Shaderc& o, int v) { o.SetAutoBindUniforms(v != 0); }},
    {"auto-map-locations", 1, [](Shaderc& o, int v) { o.SetAutoMapLocations(v != 0); }},
    {"hlsl-offsets", 1, [](Shaderc& o, int v) { o.SetHlslOffsets(v != 0); }},
    // Version 0: the environment's default (OpenGL 4.5).
    {"target-env", shaderc_target_env_opengl,
     [](Shaderc& o, int v) { o.SetTargetEnvironment(static_cast<shaderc_target_env>(v), 0); }},
    {"optimization-level", shaderc_optimization_level_zero,
     [](Shaderc& o, int v) { o.SetOptimizationLevel(static_cast<shaderc_optimization_level>(v)); }},
};

using Glsl = spirv_cross::CompilerGLSL::Options;
constexpr OptionRow<Glsl> kGlslOptions[] = {
    {"glsl-version", 450, [](Glsl& o, int v) { o.version = static_cast<std::uint32_t>(v); }},
    {"glsl-es", 0, [](Glsl& o, int v) { o.es = v != 0; }},
    {"separate-shader-objects", 1, [](Glsl& o, int v) { o.separate_shader_objects = v != 0; }},
};

template <class Options, std::size_t N>
void Apply(const OptionRow<Options> (&rows)[N], Options& options) {
    for (const OptionRow<Options>& row : rows) row.set(options, row.value);
}

template <class Options, std::size_t N>
std::string Spelled(const OptionRow<Options> (&rows)[N]) {
    std::string text;
    for (const OptionRow<Options>& row : rows) text += std::string(" ") + row.name + "=" + std::to_string(row.value);
    return text;
}

}  // namespace

shaderc::Compiler& ProcessCompiler() {
    // Never destroyed: tearing glslang down at exit buys nothing.
    static shaderc::Compiler* compiler = new shaderc::Compiler;
    return *compiler;
}

void SetShadercOptions(shaderc::CompileOptions& options) { Apply(kShadercOptions, options); }

void SetGlslOptions(spirv_cross::CompilerGLSL::Options& options) { Apply(kGlslOptions, options); }

std::string ShaderCompilerIdentity() {
    unsigned spv = 0, spvRevision = 0;
    shaderc_get_spv_version(&spv, &spvRevision);
    return "shaderc spv " + std::to_string(spv) + "." + std::to_string(spvRevision) + "; glslang " +
           std::to_string(GLSLANG_VERSION_MAJOR) + "." + std::to_string(GLSLANG_VERSION_MINOR) + "." +
           std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR + "; SPIRV-Cross C API " +
           std::to_string(SPVC_C_API_VERSION_MAJOR) + "." + std::to_string(SPVC_C_API_VERSION_MINOR) + "." +
           std::to_string(SPVC_C_API_VERSION_PATCH) + "; shaderc" + Spelled(kShadercOptions) + "; SPIRV-Cross" +
           Spelled(kGlslOptions);
}

}  // namespace d3dx10
