// One entry point from HLSL to the device's shader blob: HLSL -> SPIR-V (shaderc, HLSL front end,
// semantics kept; glslang runs in a child process, isolated_compile.h), the constant buffers laid
// out as HLSL packs them (hlsl_packing.h), reflection (shader_reflection.h), SPIR-V -> GLSL 4.50
// (SPIRV-Cross, whose exceptions stop here). Either way a failure is an error line.
#include <cctype>
#include <chrono>
#include <exception>
#include <optional>

#include "platform/d3dx10/effect/compile/compiler_options.h"
#include "platform/d3dx10/effect/compile/hlsl_packing.h"
#include "platform/d3dx10/effect/compile/isolated_compile.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/d3dx10/effect/compile/shader_reflection.h"

namespace d3dx10 {
namespace {

// glslang takes Direct3D 9's combined samplers and their intrinsics and then writes SPIR-V that
// shaderc's legalization rejects with a message about image types and no line; the first such
// name in the source tells the user what to change.
std::string LegacySamplerName(const std::string& hlsl) {
    static constexpr std::string_view kNames[] = {"sampler1D", "sampler2D", "sampler3D", "samplerCUBE",
                                                  "tex1D",     "tex2D",     "tex3D",     "texCUBE"};
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::string_view name : kNames) {
        for (std::size_t at = hlsl.find(name); at != std::string::npos; at = hlsl.find(name, at + 1)) {
            if (at > 0 && word(hlsl[at - 1])) continue;
            std::size_t end = at + name.size();
            while (end < hlsl.size() && word(hlsl[end])) ++end;
            // tex2Dlod, tex2Dbias, tex2Dgrad, tex2Dproj too; not a name that merely starts alike.
            const std::string_view suffix = std::string_view(hlsl).substr(at + name.size(), end - at - name.size());
            if (suffix.empty() ||
                (name.starts_with("tex") && (suffix == "lod" || suffix == "bias" || suffix == "grad" || suffix == "proj"))) {
                return hlsl.substr(at, end - at);
            }
        }
    }
    return {};
}

// An empty struct as a shader's input or output (struct GS_IN {}; for a geometry shader that reads
// nothing) gets a variable that glslang leaves out of the entry point's interface, which
// legalization rejects without a line; the struct's name is the cause.
std::string EmptyStructName(const std::string& hlsl) {
    for (std::size_t at = hlsl.find("struct"); at != std::string::npos; at = hlsl.find("struct", at + 6)) {
        std::size_t p = at + 6;
        auto skip = [&] {
            while (p < hlsl.size() && std::isspace(static_cast<unsigned char>(hlsl[p]))) ++p;
        };
        skip();
        const std::size_t name = p;
        while (p < hlsl.size() && (std::isalnum(static_cast<unsigned char>(hlsl[p])) || hlsl[p] == '_')) ++p;
        if (p == name) continue;
        const std::size_t nameEnd = p;
        skip();
        if (p >= hlsl.size() || hlsl[p] != '{') continue;
        ++p;
        skip();
        if (p < hlsl.size() && hlsl[p] == '}') return hlsl.substr(name, nameEnd - name);
    }
    return {};
}

}  // namespace

bool CompileShader(const std::string& hlsl, const std::string& fileName, const std::string& entry,
                   const std::string& profile, const ResourceSlots& slots, CompiledShader& out, std::string& errors,
                   CompileTimings* timings) {
    using Clock = std::chrono::steady_clock;
    const std::string where = fileName + ": " + entry + " (" + profile + ")";
    shaderc_shader_kind kind;
    d3d10::ShaderStage stage;
    // vs_4_0_level_9_1 and _9_3 (and their ps_ forms) are the 4.0 model for older hardware: their
    // extra limits are for the compiler to enforce, and Direct3D 10 hardware runs what passes them.
    const bool level9 = profile.size() == 16 && (profile.ends_with("_4_0_level_9_1") || profile.ends_with("_4_0_level_9_3"));
    const std::string version = profile.size() == 6 ? profile.substr(3) : level9 ? "4_0" : "";
    if ((profile.size() != 6 && !level9) || profile[2] != '_' || (version != "4_0" && version != "4_1" && version != "5_0")) {
        errors += where + ": error: unsupported profile\n";
        return false;
    }
    if (level9 && !profile.starts_with("vs") && !profile.starts_with("ps")) {
        errors += where + ": error: level 9 profiles have no geometry shaders\n";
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
        if (const std::string legacy = LegacySamplerName(hlsl);
            !legacy.empty() && r.messages.find("failed to optimize") != std::string::npos) {
            errors += where + ": error: Direct3D 9's samplers and texture intrinsics ('" + legacy +
                      "') are not supported: declare a Texture2D and a SamplerState and call Sample\n";
        }
        if (const std::string empty = EmptyStructName(hlsl);
            !empty.empty() && r.messages.find("is not listed as an interface") != std::string::npos) {
            errors += where + ": error: the empty struct '" + empty + "' as a shader's input or output is not supported\n";
        }
        return false;
    }

    out = CompiledShader{};
    out.bytecode.stage = stage;
    try {
        std::optional<spirv_cross::CompilerGLSL> g(std::in_place, r.words);
        const PackOffsets packOffsets = FindPackOffsets(hlsl);
        // Walking the module for its resources is a large part of the cross-compile: done once.
        spirv_cross::ShaderResources resources = g->get_shader_resources();
        HlslPacking packing = PackAsHlsl(*g, resources, packOffsets);
        if (!packing.mixedScalars.empty()) {
            std::vector<std::uint32_t> words = r.words;
            std::string why;
            for (spirv_cross::VariableID id : packing.mixedScalars) {
                if (!ReadIntegersThroughFloats(words, id, why)) {
                    errors += where + ": error: constant buffer '" + g->get_name(g->get_type_from_variable(id).self) +
                              "' is packed as HLSL packs it, but " + why + "\n";
                    return false;
                }
            }
            g.emplace(words);
            std::map<std::string, std::vector<spirv_cross::SPIRType::BaseType>> integers = std::move(packing.integerMembers);
            resources = g->get_shader_resources();
            packing = PackAsHlsl(*g, resources, packOffsets);
            packing.integerMembers = std::move(integers);
        }
        for (spirv_cross::VariableID id : packing.registerArrays) g->flatten_buffer_block(id);
        if (!Reflect(*g, resources, stage, slots, packing, out, where, errors)) return false;
        spirv_cross::CompilerGLSL::Options glsl;
        SetGlslOptions(glsl);
        g->set_common_options(glsl);
        out.bytecode.glsl = g->compile();
        std::string why;
        if (!DeclareRegisterArraysAsBlocks(*g, packing, out.bytecode.glsl, why)) {
            errors += where + ": error: " + why + "\n";
            return false;
        }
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
