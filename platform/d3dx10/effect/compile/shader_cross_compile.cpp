// One entry point from HLSL to the device's shader blob: HLSL -> SPIR-V (shaderc, HLSL front end,
// semantics kept, HLSL packing; glslang runs in a child process, isolated_compile.h), reflection
// (shader_reflection.h), SPIR-V -> GLSL 4.50 (SPIRV-Cross, whose exceptions stop here). Either way
// a failure is an error line.
#include <chrono>
#include <exception>

#include "platform/d3dx10/effect/compile/compiler_options.h"
#include "platform/d3dx10/effect/compile/isolated_compile.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/d3dx10/effect/compile/shader_reflection.h"

namespace d3dx10 {

bool CompileShader(const std::string& hlsl, const std::string& fileName, const std::string& entry,
                   const std::string& profile, const ResourceSlots& slots, CompiledShader& out, std::string& errors,
                   CompileTimings* timings) {
    using Clock = std::chrono::steady_clock;
    const std::string where = fileName + ": " + entry + " (" + profile + ")";
    shaderc_shader_kind kind;
    d3d10::ShaderStage stage;
    const std::string version = profile.size() == 6 ? profile.substr(3) : "";
    if (profile.size() != 6 || profile[2] != '_' || (version != "4_0" && version != "4_1" && version != "5_0")) {
        errors += where + ": error: unsupported profile\n";
        return false;
    }
    if (profile.starts_with("vs")) {
        kind = shaderc_vertex_shader;
        stage = d3d10::ShaderStage::Vertex;
    } else if (profile.starts_with("ps")) {
        kind = shaderc_fragment_shader;
        stage = d3d10::ShaderStage::Pixel;
    } else if (profile.starts_with("gs")) {
        kind = shaderc_geometry_shader;
        stage = d3d10::ShaderStage::Geometry;
    } else {
        errors += where + ": error: unsupported profile\n";
        return false;
    }

    const Clock::time_point start = Clock::now();
    const SpirvOutcome r = CompileToSpirvIsolated(ProcessCompiler(), SetShadercOptions, hlsl, kind, fileName, entry, where);
    const Clock::time_point compiled = Clock::now();
    if (timings != nullptr) timings->shadercMs += std::chrono::duration<double, std::milli>(compiled - start).count();
    if (!r.ok) {
        errors += WithColumns(r.messages);
        if (r.messages.empty()) errors += where + ": error: compilation failed\n";
        return false;
    }

    out = CompiledShader{};
    out.bytecode.stage = stage;
    try {
        spirv_cross::CompilerGLSL g(r.words);
        if (!Reflect(g, stage, slots, out, where, errors)) return false;
        spirv_cross::CompilerGLSL::Options glsl;
        SetGlslOptions(glsl);
        g.set_common_options(glsl);
        out.bytecode.glsl = g.compile();
        WriteLinkedLocations(out.bytecode.glsl, stage == d3d10::ShaderStage::Vertex ? 0 : out.bytecode.inputs.size());
    } catch (const std::exception& e) {
        errors += where + ": error: " + e.what() + "\n";
        return false;
    }
    out.blob = d3d10::SerializeShaderBytecode(out.bytecode);
    if (timings != nullptr) timings->crossMs += std::chrono::duration<double, std::milli>(Clock::now() - compiled).count();
    return true;
}

}  // namespace d3dx10
