// HLSL -> SPIR-V (shaderc, HLSL front end, semantics kept, HLSL packing) -> GLSL 4.50 and the
// reflection of platform/d3d10/shader_bytecode.h (SPIRV-Cross). Exceptions from SPIRV-Cross stop
// here and become an error line.
#include "platform/d3dx10/shader_compiler.h"

#include <glslang/build_info.h>
#include <shaderc/shaderc.hpp>
#include <spirv_cross/spirv_cross_c.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "platform/d3dx10/asset_record.h"

namespace d3dx10 {
namespace {

// shaderc hands back the include result by pointer; the strings must live until ReleaseInclude.
struct IncludeData {
    // These pointers refer to the two strings below, so the object stays at one heap address and
    // its strings are not touched after GetInclude has filled this in.
    shaderc_include_result result{};
    std::string name;
    std::string content;
};

// Resolves #include against real files for the preprocessor. An include in the main source is
// looked up in the given directory, and one inside an included file is looked up next to that
// file. The list of opened files belongs to the caller, may be null and must outlive the includer.
class FileIncluder final : public shaderc::CompileOptions::IncluderInterface {
public:
    FileIncluder(std::string mainFile, std::filesystem::path directory, std::vector<IncludedFile>* opened)
        : m_mainFile(std::move(mainFile)), m_directory(std::move(directory)), m_opened(opened) {}

    // With main file "a.fx" and directory "fx", a request for "common/light.fxh" opens
    // "fx/common/light.fxh". That path is returned as the source name and comes back as the
    // requester of nested includes, so "util.fxh" inside it opens "fx/common/util.fxh".
    shaderc_include_result* GetInclude(const char* requested, shaderc_include_type, const char* requester,
                                       size_t depth) override {
        // Ownership passes to shaderc with the returned pointer. ReleaseInclude gets the object
        // back through user_data and deletes it.
        auto* data = new IncludeData;
        std::filesystem::path base =
            m_mainFile == requester ? m_directory : std::filesystem::path(requester).parent_path();
        std::filesystem::path path = base / requested;
        RecordAssetFile(path);
        std::ifstream in(path, std::ios::binary);
        // This bound ends a file that includes itself without a guard. Here, as when the file
        // can't be opened, the name stays empty: shaderc reads an empty source name as failure and
        // takes the content as the error text.
        if (depth > 32) {
            data->content = "includes nested too deeply";
        } else if (!in) {
            data->content = "cannot open include file '" + std::string(requested) + "'";
        } else {
            std::ostringstream ss;
            ss << in.rdbuf();
            data->content = ss.str();
            data->name = path.lexically_normal().string();
            // Failed includes are not listed, and a file that is included twice is listed twice.
            if (m_opened != nullptr) m_opened->push_back({data->name, data->content});
        }
        // The pointers are taken only now, once both strings have their final value; an earlier
        // c_str() could dangle after the assignments above.
        data->result.source_name = data->name.c_str();
        data->result.source_name_length = data->name.size();
        data->result.content = data->content.c_str();
        data->result.content_length = data->content.size();
        data->result.user_data = data;
        return &data->result;
    }

    void ReleaseInclude(shaderc_include_result* result) override { delete static_cast<IncludeData*>(result->user_data); }

private:
    std::string m_mainFile;
    std::filesystem::path m_directory;
    std::vector<IncludedFile>* m_opened;
};

// glslang builds its built-in symbol tables once per initialised process and drops them when the
// last compiler goes away; one compiler for the process's lifetime keeps them (about 40 ms per
// effect otherwise). Never destroyed: tearing glslang down at exit buys nothing.
shaderc::Compiler& ProcessCompiler() {
    // A function-local static is initialised once even if two threads make the first call
    // together.
    static shaderc::Compiler* compiler = new shaderc::Compiler;
    return *compiler;
}

// Shared by preprocessing and compiling so that both see the source under the same rules.
// Functionality1 makes glslang write the HLSL semantics into the SPIR-V, and Reflect rejects
// inputs that have none. The automatic bindings and locations are placeholders that Reflect
// replaces. Reflect also looks resources up by name, so a change here must keep names in the
// module.
void CommonOptions(shaderc::CompileOptions& o) {
    o.SetSourceLanguage(shaderc_source_language_hlsl);
    o.SetHlslFunctionality1(true);
    o.SetAutoBindUniforms(true);
    o.SetAutoMapLocations(true);
    o.SetHlslOffsets(true);
    o.SetTargetEnvironment(shaderc_target_env_opengl, 0);
    o.SetOptimizationLevel(shaderc_optimization_level_zero);
}

// "TEXCOORD12" -> ("TEXCOORD", 12); upper-cased as Direct3D compares semantics without case.
void SplitSemantic(const std::string& semantic, std::string& name, std::uint32_t& index) {
    // Walks back over the trailing digits, so digits inside the name stay in it. A semantic
    // without digits gets index 0: "SV_Target" gives ("SV_TARGET", 0). An empty semantic gives an
    // empty name, which callers use to detect a missing one.
    std::size_t end = semantic.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1]))) --end;
    name = semantic.substr(0, end);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    index = 0;
    // At most six digits are read, so the index can't exceed 999999 and can't overflow 32 bits.
    for (std::size_t i = end; i < semantic.size() && i < end + 6; ++i) index = index * 10 + (semantic[i] - '0');
}

// The position in the list is the slot number; the first match wins, and -1 means the name is not
// listed.
int SlotOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// Only the base type counts here, so a float, a float4 and a float4x4 all give Float; the shape is
// recorded separately in UniformMember.
ScalarType ScalarOf(const spirv_cross::SPIRType& t) {
    switch (t.basetype) {
        case spirv_cross::SPIRType::Float: return ScalarType::Float;
        case spirv_cross::SPIRType::Int: return ScalarType::Int;
        case spirv_cross::SPIRType::UInt: return ScalarType::Uint;
        case spirv_cross::SPIRType::Boolean: return ScalarType::Bool;
        default: return ScalarType::Other;
    }
}

// Replaces the compiler's provisional bindings and locations with the ones the runtime expects and
// records the same numbers in `out`. It edits decorations and names inside `g`, so it has to run
// before g.compile() writes the GLSL. On failure it has added an error line and may leave `out`
// partly filled.
bool Reflect(spirv_cross::CompilerGLSL& g, d3d10::ShaderStage stage, const ResourceSlots& slots, CompiledShader& out,
             const std::string& where, std::string& errors) {
    const spirv_cross::ShaderResources res = g.get_shader_resources();

    for (const spirv_cross::Resource& ub : res.uniform_buffers) {
        // The block's type name is tried first and the variable's name second, because either one
        // may be the name listed in slots.cbuffers.
        std::string name = g.get_name(ub.base_type_id);
        if (SlotOf(slots.cbuffers, name) < 0) name = ub.name;
        const int slot = SlotOf(slots.cbuffers, name);
        if (slot < 0 || slot >= static_cast<int>(d3d10::kUniformBindingsPerStage)) {
            errors += where + ": error: constant buffer '" + name + "' has no slot\n";
            return false;
        }
        // OpenGL has no descriptor sets, only one flat range of bindings, so the stage and slot
        // are folded into a single binding number.
        g.unset_decoration(ub.id, spv::DecorationDescriptorSet);
        g.set_decoration(ub.id, spv::DecorationBinding, d3d10::UniformBinding(stage, static_cast<std::uint32_t>(slot)));
        const spirv_cross::SPIRType& type = g.get_type(ub.base_type_id);
        UniformBlock block;
        block.slot = static_cast<std::uint32_t>(slot);
        // Rounds the size up to whole 16-byte registers: 20 bytes give (20 + 15) & ~15 = 32, while
        // 32 stays 32.
        block.size = (static_cast<std::uint32_t>(g.get_declared_struct_size(type)) + 15u) & ~15u;
        for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
            const spirv_cross::SPIRType& mt = g.get_type(type.member_types[i]);
            UniformMember m;
            m.name = g.get_member_name(ub.base_type_id, i);
            m.offset = g.type_struct_member_offset(type, i);
            m.size = static_cast<std::uint32_t>(g.get_declared_struct_member_size(type, i));
            m.type = ScalarOf(mt);
            // elements and arrayStride are written for arrays only; other members keep the
            // defaults of UniformMember.
            if (!mt.array.empty()) {
                m.elements = mt.array[0];
                m.arrayStride = g.type_struct_member_array_stride(type, i);
            }
            if (mt.columns > 1) {
                // glslang turns HLSL rows into SPIR-V columns; its RowMajor is HLSL's column_major.
                m.matrix = true;
                // Rows and columns are swapped back here. An HLSL float4x3 arrives as 4 SPIR-V
                // columns of 3 components, so columns gives rows = 4 and vecsize gives cols = 3.
                // For the same reason the layout flag below is the negation of the SPIR-V
                // decoration.
                m.rows = mt.columns;
                m.cols = mt.vecsize;
                m.matrixStride = g.type_struct_member_matrix_stride(type, i);
                m.rowMajor = !g.has_member_decoration(ub.base_type_id, i, spv::DecorationRowMajor);
            } else {
                m.rows = 1;
                m.cols = mt.vecsize;
            }
            block.members.push_back(std::move(m));
        }
        // The bytecode keeps just the name, slot and size of the buffer, while the full member
        // layout goes to out.blocks. Both lists grow together, so equal indices describe the same
        // buffer.
        out.bytecode.constantBuffers.push_back({name, block.slot, block.size});
        out.blocks.push_back(std::move(block));
    }

    // HLSL keeps textures and samplers apart, but OpenGL GLSL samples through combined objects. A
    // texel load uses no sampler, so SPIRV-Cross needs a dummy one to pair with it, and it must
    // exist before the pairs are built.
    const spirv_cross::VariableID dummy = g.build_dummy_sampler_for_combined_images();
    g.build_combined_image_samplers();
    std::uint32_t k = 0;
    // Each pair takes its own texture unit. One texture read through two samplers therefore uses
    // two units and gets two entries in bytecode.samplers with the same texture slot.
    for (const spirv_cross::CombinedImageSampler& cs : g.get_combined_image_samplers()) {
        const std::string image = g.get_name(cs.image_id);
        const int t = SlotOf(slots.textures, image);
        if (t < 0) {
            errors += where + ": error: texture '" + image + "' has no slot\n";
            return false;
        }
        // Stays at this marker when the pair uses the dummy sampler, which tells the reader of the
        // bytecode that the shader names no sampler for the texture.
        std::uint32_t s = d3d10::kNoSamplerSlot;
        if (cs.sampler_id != dummy) {
            const std::string sampler = g.get_name(cs.sampler_id);
            const int si = SlotOf(slots.samplers, sampler);
            if (si < 0 || si >= 16) {
                errors += where + ": error: sampler '" + sampler + "' has no slot\n";
                return false;
            }
            s = static_cast<std::uint32_t>(si);
        }
        // Checked before k is advanced, so TextureUnit is never asked for an index outside the
        // stage's own range.
        if (k >= d3d10::kTextureUnitsPerStage) {
            errors += where + ": error: more than 16 texture and sampler pairs\n";
            return false;
        }
        const std::uint32_t unit = d3d10::TextureUnit(stage, k++);
        g.set_decoration(cs.combined_id, spv::DecorationBinding, unit);
        // The GLSL name is built from both parts, such as "g_texture_g_sampler", or
        // "g_texture_load" for a pair without a sampler.
        g.set_name(cs.combined_id, image + "_" + (s == d3d10::kNoSamplerSlot ? std::string("load") : g.get_name(cs.sampler_id)));
        out.bytecode.samplers.push_back({unit, static_cast<std::uint32_t>(t), s});
    }

    // Values that SPIR-V marks as built-in are listed apart from stage_inputs by SPIRV-Cross, so
    // the loop sees the inputs that need a location.
    for (const spirv_cross::Resource& in : res.stage_inputs) {
        const std::string semantic = g.get_decoration_string(in.id, spv::DecorationUserSemantic);
        std::string name;
        std::uint32_t index = 0;
        SplitSemantic(semantic, name, index);
        if (name.empty()) {
            errors += where + ": error: input '" + in.name + "' has no semantic\n";
            return false;
        }
        // The location comes from the semantic and not from the order of declaration. A stage's
        // outputs below go through the same function, so TEXCOORD0 written by one shader meets
        // TEXCOORD0 read by the next although the two are compiled separately.
        const std::uint32_t location = d3d10::SemanticLocation(name, index);
        if (location >= d3d10::kMaxSemanticLocations) {
            errors += where + ": error: too many distinct semantics\n";
            return false;
        }
        out.semantics.push_back({name, index, location});
        g.set_decoration(in.id, spv::DecorationLocation, location);
        // Only the vertex stage is fed from vertex buffers, so only its inputs are described for
        // matching with an input layout. Types other than Int and Uint are recorded as Float.
        if (stage == d3d10::ShaderStage::Vertex) {
            const spirv_cross::SPIRType& t = g.get_type(in.type_id);
            d3d10::ShaderInput si;
            si.semanticName = name;
            si.semanticIndex = index;
            si.location = location;
            si.componentCount = t.vecsize;
            si.type = t.basetype == spirv_cross::SPIRType::Int    ? d3d10::ShaderInput::Type::Int
                      : t.basetype == spirv_cross::SPIRType::UInt ? d3d10::ShaderInput::Type::Uint
                                                                   : d3d10::ShaderInput::Type::Float;
            out.bytecode.inputs.push_back(si);
        }
    }

    for (const spirv_cross::Resource& o : res.stage_outputs) {
        const std::string semantic = g.get_decoration_string(o.id, spv::DecorationUserSemantic);
        std::string name;
        std::uint32_t index = 0;
        SplitSemantic(semantic, name, index);
        std::uint32_t location = 0;
        if (stage == d3d10::ShaderStage::Pixel) {
            // SplitSemantic has already upper-cased the name, so "SV_Target2" passes and gives
            // location 2, the render target index. Other names are refused, as is an index of 8 or
            // more.
            if (name != "SV_TARGET" || index >= D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT) {
                errors += where + ": error: pixel output '" + semantic + "' is not SV_Target0..7\n";
                return false;
            }
            location = index;
        } else {
            if (name.empty()) {
                errors += where + ": error: output '" + o.name + "' has no semantic\n";
                return false;
            }
            location = d3d10::SemanticLocation(name, index);
            if (location >= d3d10::kMaxSemanticLocations) {
                errors += where + ": error: too many distinct semantics\n";
                return false;
            }
            // Inputs and outputs share this list, so a semantic that a shader both reads and
            // writes appears in it twice.
            out.semantics.push_back({name, index, location});
        }
        g.set_decoration(o.id, spv::DecorationLocation, location);
    }
    return true;
}

// Line `number` (from 1) of a regular file; empty when there is no such line.
std::string SourceLine(const std::string& path, int number) {
    std::error_code ec;
    // Passing the error code keeps the file test from throwing. Source names that are not files on
    // disk, such as "<sprite>", end here with an empty line.
    if (number < 1 || !std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (int i = 0; i < number; ++i) {
        if (!std::getline(in, line)) return {};
    }
    return line;
}

// The cast matters because isalnum is undefined for negative values, which bytes above 127 have
// where char is signed.
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// 1-based column of the first occurrence of `token` in `line` that is not part of a longer name.
int TokenColumn(const std::string& line, const std::string& token) {
    // 0 means no column, both here and when nothing matches; WithColumns then leaves the message
    // as it was.
    if (token.empty()) return 0;
    // Word boundaries are only required if the token itself begins and ends like a name; an
    // operator such as "=" matches anywhere. In "uv2 = uv;" the token "uv" is skipped at offset 0,
    // because "2" follows it, and found at offset 6, which gives column 7.
    const bool word = IsIdentifierChar(token.front()) && IsIdentifierChar(token.back());
    for (std::size_t at = line.find(token); at != std::string::npos; at = line.find(token, at + 1)) {
        const std::size_t end = at + token.size();
        if (!word || ((at == 0 || !IsIdentifierChar(line[at - 1])) && (end == line.size() || !IsIdentifierChar(line[end])))) {
            return static_cast<int>(at) + 1;
        }
    }
    return 0;
}

}  // namespace

// Turns "a.fx:12: error: 'foo' : undeclared identifier" into "a.fx:12:9: error: ..." when foo
// starts in column 9 of that line. The column comes from a parse failure reported for the same
// place, or else from searching the source line for the quoted token. Lines with no known column
// pass through unchanged.
std::string WithColumns(std::string_view messages) {
    static const std::regex kMessage(R"(^(.+?):(\d+): (error|warning): (.*)$)");
    static const std::regex kQuoted(R"(^'([^']+)' : (.*)$)");
    static const std::regex kParseFailed(R"(^(.+?): (.+?)\((\d+)\): error at column (\d+), .*$)");
    std::vector<std::string> lines;
    // Splits at newlines and keeps empty lines in the middle; a final newline doesn't add an empty
    // line at the end.
    for (std::size_t start = 0; start < messages.size();) {
        std::size_t end = messages.find('\n', start);
        if (end == std::string_view::npos) end = messages.size();
        lines.emplace_back(messages.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::pair<std::string, int>> parseColumns;  // "file:line" -> column
    std::smatch m;
    // All parse columns are collected in a first pass, so it doesn't matter whether the line
    // carrying a column comes before or after the message it belongs to.
    for (const std::string& line : lines) {
        if (std::regex_match(line, m, kParseFailed)) parseColumns.emplace_back(m[2].str() + ":" + m[3].str(), std::stoi(m[4]));
    }
    std::string out;
    for (const std::string& line : lines) {
        int column = 0;
        if (std::regex_match(line, m, kMessage)) {
            const std::string where = m[1].str() + ":" + m[2].str();
            // The search runs to the end, so the last column reported for a place wins.
            for (const auto& [at, c] : parseColumns) {
                if (at == where) column = c;
            }
            std::smatch q;
            const std::string text = m[4].str();
            // In a message such as "';' : Expected" the quoted token is the one that was wanted,
            // so finding it in the line would point to the wrong place.
            if (column == 0 && std::regex_match(text, q, kQuoted) && q[2].str().rfind("Expected", 0) != 0) {
                column = TokenColumn(SourceLine(m[1].str(), std::stoi(m[2])), q[1].str());
            }
            if (column > 0) {
                out += where + ":" + std::to_string(column) + ": " + m[3].str() + ": " + text + "\n";
                continue;
            }
        }
        out += line + "\n";
    }
    // Every line was written with a newline, so the last one is dropped if the input had none:
    // "a\nb" comes back as "a\nb".
    if (!messages.empty() && messages.back() != '\n' && !out.empty()) out.pop_back();
    return out;
}

// Expands macros and includes and leaves HLSL text that CompileShader can take. `out` is written
// only on success and messages are appended to `errors`. `includes` may be null, and it can
// already hold files when preprocessing fails later.
bool PreprocessEffectSource(std::string_view source, const std::string& fileName, const std::filesystem::path& directory,
                            const D3D10_SHADER_MACRO* pDefines, std::string& out, std::string& errors,
                            std::vector<IncludedFile>* includes) {
    shaderc::Compiler& compiler = ProcessCompiler();
    shaderc::CompileOptions options;
    CommonOptions(options);
    // The macro array ends at the first entry with a null Name. A macro without a definition
    // becomes "1", so it also works in #if.
    for (const D3D10_SHADER_MACRO* m = pDefines; m != nullptr && m->Name != nullptr; ++m) {
        options.AddMacroDefinition(m->Name, m->Definition ? m->Definition : "1");
    }
    // The includer must get the same fileName as PreprocessGlsl below. It recognises the main
    // source by that name, and otherwise top-level includes would not be looked up in `directory`.
    options.SetIncluder(std::make_unique<FileIncluder>(fileName, directory, includes));
    const shaderc::PreprocessedSourceCompilationResult r =
        compiler.PreprocessGlsl(source.data(), source.size(), shaderc_vertex_shader, fileName.c_str(), options);
    if (r.GetCompilationStatus() != shaderc_compilation_status_success) {
        errors += WithColumns(r.GetErrorMessage());
        return false;
    }
    out.assign(r.begin(), r.end());
    return true;
}

// Compiles one entry point in three steps: HLSL to SPIR-V, reflection with renumbering, then GLSL
// and the serialised blob. Messages are appended to `errors`, and `timings` may be null.
bool CompileShader(const std::string& hlsl, const std::string& fileName, const std::string& entry,
                   const std::string& profile, const ResourceSlots& slots, CompiledShader& out, std::string& errors,
                   CompileTimings* timings) {
    using Clock = std::chrono::steady_clock;
    const std::string where = fileName + ": " + entry + " (" + profile + ")";
    shaderc_shader_kind kind;
    d3d10::ShaderStage stage;
    // For "ps_4_0" this is "4_0". The length is tested first because substr(3) throws on a string
    // shorter than three characters.
    const std::string version = profile.size() == 6 ? profile.substr(3) : "";
    if (profile.size() != 6 || profile[2] != '_' || (version != "4_0" && version != "4_1" && version != "5_0")) {
        errors += where + ": error: unsupported profile\n";
        return false;
    }
    // The comparison is case-sensitive and knows three stages, so "VS_4_0" and "hs_5_0" both end
    // as unsupported.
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

    shaderc::Compiler& compiler = ProcessCompiler();
    // No includer is set here, so the source must arrive with its includes already expanded.
    shaderc::CompileOptions options;
    CommonOptions(options);
    const Clock::time_point start = Clock::now();
    const shaderc::SpvCompilationResult r =
        compiler.CompileGlslToSpv(hlsl.data(), hlsl.size(), kind, fileName.c_str(), entry.c_str(), options);
    const Clock::time_point compiled = Clock::now();
    // Times are added up, so one CompileTimings can total many shaders. The compile time counts
    // even if the compilation failed, while crossMs is only added for a shader that gets through
    // to the end.
    if (timings != nullptr) timings->shadercMs += std::chrono::duration<double, std::milli>(compiled - start).count();
    if (r.GetCompilationStatus() != shaderc_compilation_status_success) {
        errors += WithColumns(r.GetErrorMessage());
        // Makes sure that a failure leaves at least one line in `errors`.
        if (r.GetErrorMessage().empty()) errors += where + ": error: compilation failed\n";
        return false;
    }

    // Up to here `out` is untouched, so a bad profile or an HLSL error leaves the caller's old
    // value. A later failure leaves a fresh object that may hold part of the reflection but has no
    // blob.
    out = CompiledShader{};
    out.bytecode.stage = stage;
    try {
        spirv_cross::CompilerGLSL g(std::vector<std::uint32_t>(r.begin(), r.end()));
        // Reflect has already written its own error line when it returns false.
        if (!Reflect(g, stage, slots, out, where, errors)) return false;
        spirv_cross::CompilerGLSL::Options glsl;
        glsl.version = 450;
        glsl.es = false;
        // Stages are linked as separate programs, so their interfaces match by the locations that
        // Reflect assigned.
        glsl.separate_shader_objects = true;
        g.set_common_options(glsl);
        out.bytecode.glsl = g.compile();
    } catch (const std::exception& e) {
        errors += where + ": error: " + e.what() + "\n";
        return false;
    }
    // Comes last because it packs the GLSL together with the reflection gathered above.
    out.blob = d3d10::SerializeShaderBytecode(out.bytecode);
    if (timings != nullptr) timings->crossMs += std::chrono::duration<double, std::milli>(Clock::now() - compiled).count();
    return true;
}

std::string ShaderCompilerIdentity() {
    // shaderc has no release number of its own at run time; the SPIR-V version it targets and the
    // glslang it is built with stand in. The option list names what CommonOptions and the GLSL
    // options set, so changing them here changes every key.
    unsigned spv = 0, spvRevision = 0;
    shaderc_get_spv_version(&spv, &spvRevision);
    // The option text is written by hand and not derived from the settings, so an edit to
    // CommonOptions or to the GLSL options must be repeated here. The glslang and SPIRV-Cross
    // numbers are macros fixed at build time.
    return "shaderc spv " + std::to_string(spv) + "." + std::to_string(spvRevision) + "; glslang " +
           std::to_string(GLSLANG_VERSION_MAJOR) + "." + std::to_string(GLSLANG_VERSION_MINOR) + "." +
           std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR + "; SPIRV-Cross C API " +
           std::to_string(SPVC_C_API_VERSION_MAJOR) + "." + std::to_string(SPVC_C_API_VERSION_MINOR) + "." +
           std::to_string(SPVC_C_API_VERSION_PATCH) +
           "; options hlsl functionality1 auto-bind auto-map hlsl-offsets opengl O0; glsl 450 core separate";
}

}  // namespace d3dx10
