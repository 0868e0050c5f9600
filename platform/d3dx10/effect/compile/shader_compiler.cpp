// HLSL -> SPIR-V (shaderc, HLSL front end, semantics kept, HLSL packing) -> GLSL 4.50 and the
// reflection of platform/d3d10/shader_bytecode.h (SPIRV-Cross). glslang runs in a child process
// (isolated_compile.h); exceptions from SPIRV-Cross stop here. Either way a failure is an error line.
#include "platform/d3dx10/effect/compile/shader_compiler.h"

#include <glslang/build_info.h>
#include <shaderc/shaderc.hpp>
#include <spirv_cross/spirv_cross_c.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <regex>

#include "platform/d3dx10/asset_record.h"
#include "platform/d3dx10/effect/front/macro_expansion.h"
#include "platform/win/file.h"

#include "platform/d3dx10/effect/compile/isolated_compile.h"

namespace d3dx10 {
namespace {

// shaderc hands back the include result by pointer; the strings must live until ReleaseInclude.
struct IncludeData {
    // Its source_name and content pointers point into the two strings below, so this object has to
    // stay alive and unmoved for as long as glslang holds the result.
    shaderc_include_result result{};
    std::string name;
    std::string content;
};

using SourceFiles = std::map<std::filesystem::path, std::string>;

// Load returns this text and FirstIncludeLimitLineOnly searches the compiler's messages for the
// same text, so both go through this function (and TooManyIncludes) and cannot drift apart.
std::string NestedTooDeeply() { return "includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep"; }
std::string TooManyIncludes() { return "more than " + std::to_string(kMaxIncludes) + " #include directives"; }

// glslang goes on after a refused #include and reports every later one of the same tree, so a
// header that includes itself gives hundreds of lines; the first of them says it all.
std::string FirstIncludeLimitLineOnly(const std::string& messages) {
    std::string out;
    bool limitSeen = false;
    for (std::size_t at = 0; at < messages.size();) {
        std::size_t end = messages.find('\n', at);
        // The end lies one past the newline, so a copied line keeps its terminator; a last line
        // without one simply runs to the end of the text.
        end = end == std::string::npos ? messages.size() : end + 1;
        const std::string_view line(messages.data() + at, end - at);
        const bool limit = line.find(NestedTooDeeply()) != std::string_view::npos ||
                           line.find(TooManyIncludes()) != std::string_view::npos;
        // Both limits share one flag: after a line about nesting, a later line about the number of
        // directives is dropped as well. Lines that mention neither limit pass through unchanged
        // and in order.
        if (!limit || !limitSeen) out += line;
        limitSeen |= limit;
        at = end;
    }
    return out;
}

// Every #include is served through here, so the whole effect's sources are bounded in number and
// size however the files include each other (a header that includes itself twice doubles at each
// of the 32 levels glslang allows).
class FileIncluder final : public shaderc::CompileOptions::IncluderInterface {
public:
    // The main source's size opens the byte budget, so it counts along with its includes. `read`
    // is dereferenced for each include that passes the limits and must not be null; `opened` may
    // be null when nobody wants the list of served files. Both are borrowed and must outlive the
    // includer.
    FileIncluder(std::string mainFile, std::filesystem::path directory, std::size_t mainBytes, const SourceFiles* read,
                 std::vector<IncludedFile>* opened)
        : m_mainFile(std::move(mainFile)),
          m_directory(std::move(directory)),
          m_bytes(mainBytes),
          m_read(read),
          m_opened(opened) {}

    // Resolves the request against the folder of the file that contains the directive. This works
    // because the name handed back is the full path, which arrives as `requester` for nested
    // includes. With the main file in "fx", "a/b.fxh" becomes "fx/a/b.fxh", and a "../c.fxh"
    // inside that becomes "fx/c.fxh". The include type is ignored, so quoted and angle-bracket
    // forms resolve alike.
    shaderc_include_result* GetInclude(const char* requested, shaderc_include_type, const char* requester,
                                       size_t depth) override {
        auto* data = new IncludeData;
        std::filesystem::path base =
            m_mainFile == requester ? m_directory : std::filesystem::path(requester).parent_path();
        std::filesystem::path path = (base / requested).lexically_normal();
        // Recorded before the load, so a path that turns out to be missing or refused is recorded
        // too.
        RecordAssetFile(path);
        std::string content;
        const std::string error = Load(path, requested, depth, content);
        if (!error.empty()) {
            data->content = error;  // an include result without a name is glslang's error form
        } else {
            // Only served text is charged, and again at each inclusion, since glslang gets the
            // text once more each time.
            m_bytes += content.size();
            data->content = std::move(content);
            data->name = path.string();
            if (m_opened != nullptr) m_opened->push_back({data->name, data->content});
        }
        // The pointers are taken only now that both strings hold their final contents; a later
        // assignment or move could leave them dangling. Through user_data, ReleaseInclude finds
        // the whole object again and deletes it.
        data->result.source_name = data->name.c_str();
        data->result.source_name_length = data->name.size();
        data->result.content = data->content.c_str();
        data->result.content_length = data->content.size();
        data->result.user_data = data;
        return &data->result;
    }

    void ReleaseInclude(shaderc_include_result* result) override { delete static_cast<IncludeData*>(result->user_data); }

private:
    // Returns an empty string on success and the error text otherwise. The limits come before any
    // lookup, so a refused directive costs no file access, and one refused for its depth is not
    // added to the count.
    std::string Load(const std::filesystem::path& path, const char* requested, size_t depth, std::string& content) {
        if (depth > kMaxIncludeDepth) return NestedTooDeeply();
        if (++m_includes > kMaxIncludes) return TooManyIncludes();
        const std::string tooLarge =
            "the effect's sources with their includes exceed " + std::to_string(kMaxEffectSourceBytes >> 20) + " MiB";
        // The subtraction cannot wrap: PreprocessEffectSource refuses a main source above the
        // limit, and each served file was checked against what remained, so m_bytes never exceeds
        // kMaxEffectSourceBytes. With 3 bytes left, a file of 3 still fits and one of 4 is
        // refused.
        if (const auto known = m_read->find(path); known != m_read->end()) {
            if (known->second.size() > kMaxEffectSourceBytes - m_bytes) return tooLarge;
            content = known->second;
            return {};
        }
        // Reached for a path that the macro bound did not read; the file then comes from disk
        // under the same remaining budget.
        const win::FileResult read = win::ReadRegularFile(path, kMaxEffectSourceBytes - m_bytes, content);
        if (read.status == win::FileStatus::TooLarge) return tooLarge;
        if (!read) return "cannot open include file '" + std::string(requested) + "': " + win::Describe(read);
        return {};
    }

    std::string m_mainFile;
    std::filesystem::path m_directory;
    std::size_t m_bytes;
    std::size_t m_includes = 0;
    const SourceFiles* m_read;
    std::vector<IncludedFile>* m_opened;
};

// glslang builds its built-in symbol tables once per initialised process and drops them when the
// last compiler goes away; one compiler for the process's lifetime keeps them (about 40 ms per
// effect otherwise). Never destroyed: tearing glslang down at exit buys nothing.
shaderc::Compiler& ProcessCompiler() {
    static shaderc::Compiler* compiler = new shaderc::Compiler;
    return *compiler;
}

// Used for preprocessing and handed to the isolated compile, so both steps see the same settings.
// ShaderCompilerIdentity spells these options out by hand, so an edit here needs one there.
void CommonOptions(shaderc::CompileOptions& o) {
    o.SetSourceLanguage(shaderc_source_language_hlsl);
    // Keeps the HLSL semantics in the SPIR-V as decorations; ReflectSignature and the pixel output
    // check read them and report an error when they are absent.
    o.SetHlslFunctionality1(true);
    o.SetAutoBindUniforms(true);
    // Gives inputs and outputs the locations that ReflectSignature takes as register numbers; a
    // variable without one is an error there.
    o.SetAutoMapLocations(true);
    o.SetHlslOffsets(true);
    o.SetTargetEnvironment(shaderc_target_env_opengl, 0);
    o.SetOptimizationLevel(shaderc_optimization_level_zero);
}

// "TEXCOORD12" -> ("TEXCOORD", 12); upper-cased as Direct3D compares semantics without case.
void SplitSemantic(const std::string& semantic, std::string& name, std::uint32_t& index) {
    // Walks back over the trailing digits only, so digits inside the name stay in it. A semantic
    // without a number, such as "POSITION", gets index 0.
    std::size_t end = semantic.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1]))) --end;
    name = semantic.substr(0, end);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    index = 0;
    // At most six digits are read, which keeps the index at 999999 or below and so clear of
    // overflow; further digits are ignored.
    for (std::size_t i = end; i < semantic.size() && i < end + 6; ++i) index = index * 10 + (semantic[i] - '0');
}

// Far past any real location, so the marker cannot be mistaken for one.
constexpr std::uint32_t kLinkedLocationMarker = 7000;

// The position in the list is the slot number. If a name occurs twice, the first one counts; -1
// means the name is not listed, and callers turn that into an error or try another name.
int SlotOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

ScalarType ScalarOf(const spirv_cross::SPIRType& t) {
    switch (t.basetype) {
        case spirv_cross::SPIRType::Float: return ScalarType::Float;
        case spirv_cross::SPIRType::Int: return ScalarType::Int;
        case spirv_cross::SPIRType::UInt: return ScalarType::Uint;
        case spirv_cross::SPIRType::Boolean: return ScalarType::Bool;
        default: return ScalarType::Other;
    }
}

// Sizes as the reflection gives them, held below 2^32 so that an absurd declaration (an array of
// 4294967295) stays absurd instead of wrapping to something small.
std::uint32_t Saturated(std::uint64_t v) { return v > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<std::uint32_t>(v); }

// Registers one input or output takes: a row per matrix row (SPIR-V column), one per array
// element. A geometry shader's inputs are arrays over the primitive's vertices, which take none.
std::uint32_t RegistersOf(const spirv_cross::SPIRType& t, bool perVertexArray) {
    // A 4x4 matrix in an array of 3 takes 4 * 3 = 12 registers; a scalar or vector takes 1. An
    // array size of 0, which is how SPIRV-Cross shows an unsized array, counts as 1 so that the
    // product does not collapse to zero.
    std::uint32_t n = t.columns > 1 ? t.columns : 1;
    for (std::size_t i = perVertexArray ? 1 : 0; i < t.array.size(); ++i) n *= t.array[i] == 0 ? 1 : t.array[i];
    return n;
}

d3d10::SignatureElement::Type SignatureTypeOf(const spirv_cross::SPIRType& t) {
    // Any base type other than signed or unsigned int is reported as Float.
    return t.basetype == spirv_cross::SPIRType::Int    ? d3d10::SignatureElement::Type::Int
           : t.basetype == spirv_cross::SPIRType::UInt ? d3d10::SignatureElement::Type::Uint
                                                        : d3d10::SignatureElement::Type::Float;
}

// The signature in register order. glslang maps locations in declaration order, a register per
// matrix row or array element, and splits an array into one variable per element that all carry
// the array's semantic; the element's place in the array gives its semantic index. Inputs of
// geometry and pixel shaders get GLSL locations the device chooses when it links them
// (InputLocationMacro); the GLSL is written with a marker location that becomes the macro.
bool ReflectSignature(spirv_cross::CompilerGLSL& g, const spirv_cross::SmallVector<spirv_cross::Resource>& vars,
                      d3d10::ShaderStage stage, bool inputs, std::vector<d3d10::SignatureElement>& signature,
                      const std::string& where, std::string& errors) {
    // The variables are gathered in full before any is processed, because both the register order
    // and the array index below depend on the whole list.
    struct Var {
        spirv_cross::ID id;
        std::string semantic;
        std::uint32_t location;
    };
    std::vector<Var> list;
    for (const spirv_cross::Resource& v : vars) {
        // Built-ins are left out of the signature, so they need neither a semantic nor a location.
        if (g.has_decoration(v.id, spv::DecorationBuiltIn)) continue;
        const std::string semantic = g.get_decoration_string(v.id, spv::DecorationUserSemantic);
        if (semantic.empty()) {
            errors += where + ": error: " + (inputs ? "input '" : "output '") + v.name + "' has no semantic\n";
            return false;
        }
        if (!g.has_decoration(v.id, spv::DecorationLocation)) {
            errors += where + ": error: '" + v.name + "' has no register\n";
            return false;
        }
        list.push_back({v.id, semantic, g.get_decoration(v.id, spv::DecorationLocation)});
    }
    // From here on the position in this list matters: it numbers the output names and the marker
    // locations, and WriteLinkedLocations counts through the inputs in the same order.
    std::sort(list.begin(), list.end(), [](const Var& a, const Var& b) { return a.location < b.location; });
    const std::uint32_t limit = inputs && stage == d3d10::ShaderStage::Vertex ? d3d10::kMaxVertexInputRegisters : d3d10::kMaxVaryingRegisters;
    // Vertex inputs keep the locations glslang gave them; inputs of the later stages get markers
    // instead.
    const bool linked = inputs && stage != d3d10::ShaderStage::Vertex;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Var& v = list[i];
        const spirv_cross::SPIRType& type = g.get_type_from_variable(v.id);
        d3d10::SignatureElement e;
        SplitSemantic(v.semantic, e.semanticName, e.semanticIndex);
        // The lowest location with the same semantic is where the array starts, and the distance
        // from it is added to the index. Three float4 elements that all carry TEXCOORD2 at
        // locations 4, 5 and 6 become TEXCOORD 2, 3 and 4. Elements that are 4x4 matrices lie four
        // locations apart, so their indices also step by four.
        std::uint32_t first = v.location;
        for (const Var& other : list) {
            if (other.semantic == v.semantic) first = std::min(first, other.location);
        }
        e.semanticIndex += v.location - first;
        e.location = v.location;
        e.registers = RegistersOf(type, inputs && stage == d3d10::ShaderStage::Geometry);
        e.componentCount = type.vecsize;
        e.type = SignatureTypeOf(type);
        // The location is tested first, so limit - e.location cannot wrap; comparing against that
        // remainder also avoids an overflow in location + registers. With a limit of 16, location
        // 14 leaves room for 2 registers.
        if (e.location >= limit || e.registers > limit - e.location) {
            errors += where + ": error: " + (inputs ? "inputs" : "outputs") + " take more than " + std::to_string(limit) + " registers\n";
            return false;
        }
        if (!inputs) {
            e.glslName = "glowapp_out_" + std::to_string(i);
            g.set_name(v.id, e.glslName);
        }
        // Overwrites the location in the SPIR-V only after e.location has stored the real
        // register; the other variables are unaffected because their locations were copied into
        // the list earlier.
        if (linked) g.set_decoration(v.id, spv::DecorationLocation, kLinkedLocationMarker + static_cast<std::uint32_t>(i));
        signature.push_back(std::move(e));
    }
    return true;
}

// Translates the geometry shader's execution modes into the input primitive and the output kind.
// Line strips and triangle strips are recorded as Line and Triangle. `out` is written only when
// both were found.
bool ReflectGeometry(spirv_cross::CompilerGLSL& g, CompiledShader& out, const std::string& where, std::string& errors) {
    const spirv_cross::Bitset& modes = g.get_execution_mode_bitset();
    using P = d3d10::GeometryPrimitive;
    P in = modes.get(spv::ExecutionModeInputPoints)                ? P::Point
           : modes.get(spv::ExecutionModeInputLines)               ? P::Line
           : modes.get(spv::ExecutionModeInputLinesAdjacency)      ? P::LineAdjacency
           : modes.get(spv::ExecutionModeInputTrianglesAdjacency)  ? P::TriangleAdjacency
           : modes.get(spv::ExecutionModeTriangles)                ? P::Triangle
                                                                   : P::None;
    P outPrimitive = modes.get(spv::ExecutionModeOutputPoints)          ? P::Point
                     : modes.get(spv::ExecutionModeOutputLineStrip)     ? P::Line
                     : modes.get(spv::ExecutionModeOutputTriangleStrip) ? P::Triangle
                                                                        : P::None;
    if (in == P::None || outPrimitive == P::None) {
        errors += where + ": error: the geometry shader names no input primitive or output stream\n";
        return false;
    }
    out.bytecode.geometryInput = in;
    out.bytecode.geometryOutput = outPrimitive;
    return true;
}

// Writes each marker location as the macro the device defines at link time.
void WriteLinkedLocations(std::string& glsl, std::size_t inputs) {
    // Relies on SPIRV-Cross printing layouts as "location = N". For input 1 the text "location =
    // 7001" becomes "location = " followed by InputLocationMacro(1). A count of zero leaves the
    // GLSL untouched.
    for (std::size_t i = 0; i < inputs; ++i) {
        const std::string marker = "location = " + std::to_string(kLinkedLocationMarker + i);
        for (std::size_t at = glsl.find(marker); at != std::string::npos; at = glsl.find(marker, at + 1)) {
            const std::size_t end = at + marker.size();
            // A digit after the match means a longer number: the marker 7001 must not match the
            // front of 70010.
            if (end < glsl.size() && std::isdigit(static_cast<unsigned char>(glsl[end]))) continue;
            glsl.replace(at, marker.size(), "location = " + d3d10::InputLocationMacro(i));
        }
    }
}

// Fills the reflection and, on the same pass, rewrites bindings, locations and names inside `g`.
// It therefore has to run before g.compile(), which prints those changes into the GLSL. Any
// failure appends one line to `errors` and leaves `out` partly filled.
bool Reflect(spirv_cross::CompilerGLSL& g, d3d10::ShaderStage stage, const ResourceSlots& slots, CompiledShader& out,
             const std::string& where, std::string& errors) {
    const spirv_cross::ShaderResources res = g.get_shader_resources();

    for (const spirv_cross::Resource& ub : res.uniform_buffers) {
        // The block's type name is tried first and the resource's own name second; if neither is
        // listed in the slots, the error shows the second.
        std::string name = g.get_name(ub.base_type_id);
        if (SlotOf(slots.cbuffers, name) < 0) name = ub.name;
        const int slot = SlotOf(slots.cbuffers, name);
        if (slot < 0 || slot >= static_cast<int>(d3d10::kUniformBindingsPerStage)) {
            errors += where + ": error: constant buffer '" + name + "' has no slot\n";
            return false;
        }
        // OpenGL has bindings but no descriptor sets, so the set is dropped and the binding is
        // computed from the stage and the slot.
        g.unset_decoration(ub.id, spv::DecorationDescriptorSet);
        g.set_decoration(ub.id, spv::DecorationBinding, d3d10::UniformBinding(stage, static_cast<std::uint32_t>(slot)));
        const spirv_cross::SPIRType& type = g.get_type(ub.base_type_id);
        UniformBlock block;
        block.slot = static_cast<std::uint32_t>(slot);
        // Rounds up to whole 16-byte registers: a struct of 20 bytes gives (20 + 15) & ~15 = 32.
        // The sum is done in 64 bits so that a huge size cannot wrap before Saturated caps it.
        block.size = Saturated((std::uint64_t{g.get_declared_struct_size(type)} + 15u) & ~std::uint64_t{15});
        for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
            const spirv_cross::SPIRType& mt = g.get_type(type.member_types[i]);
            UniformMember m;
            m.name = g.get_member_name(ub.base_type_id, i);
            m.offset = g.type_struct_member_offset(type, i);
            m.size = Saturated(g.get_declared_struct_member_size(type, i));
            m.type = ScalarOf(mt);
            if (!mt.array.empty()) {
                m.elements = mt.array[0];
                m.arrayStride = g.type_struct_member_array_stride(type, i);
            }
            if (mt.columns > 1) {
                // glslang turns HLSL rows into SPIR-V columns; its RowMajor is HLSL's column_major.
                m.matrix = true;
                // The dimensions are swapped back to HLSL's view: a float4x3 arrives as 4 columns
                // of 3 components and is stored as 4 rows and 3 columns. For the same reason
                // rowMajor is the negation of the SPIR-V decoration, so a column_major matrix ends
                // up with rowMajor false.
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
        // Each buffer is recorded twice, at the same index in both lists if they start out equal:
        // a short entry in the bytecode with name, slot and size, and the full member layout in
        // out.blocks.
        out.bytecode.constantBuffers.push_back({name, block.slot, block.size});
        out.blocks.push_back(std::move(block));
    }

    const spirv_cross::VariableID dummy = g.build_dummy_sampler_for_combined_images();
    g.build_combined_image_samplers();
    // Units are handed out per pair, not per texture: one texture used with two samplers takes two
    // units, and the limit below counts pairs.
    std::uint32_t k = 0;
    for (const spirv_cross::CombinedImageSampler& cs : g.get_combined_image_samplers()) {
        const std::string image = g.get_name(cs.image_id);
        const int t = SlotOf(slots.textures, image);
        if (t < 0) {
            errors += where + ": error: texture '" + image + "' has no slot\n";
            return false;
        }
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
        if (k >= d3d10::kTextureUnitsPerStage) {
            errors += where + ": error: more than 16 texture and sampler pairs\n";
            return false;
        }
        const std::uint32_t unit = d3d10::TextureUnit(stage, k++);
        g.set_decoration(cs.combined_id, spv::DecorationBinding, unit);
        // A pair is named after its texture and sampler, or with the suffix "load" when there is
        // no sampler: a texture "gMap" read by Load becomes "gMap_load".
        g.set_name(cs.combined_id, image + "_" + (s == d3d10::kNoSamplerSlot ? std::string("load") : g.get_name(cs.sampler_id)));
        out.bytecode.samplers.push_back({unit, static_cast<std::uint32_t>(t), s, image});
    }

    if (stage == d3d10::ShaderStage::Geometry && !ReflectGeometry(g, out, where, errors)) return false;
    if (!ReflectSignature(g, res.stage_inputs, stage, true, out.bytecode.inputs, where, errors)) return false;
    if (stage == d3d10::ShaderStage::Pixel) {
        // Pixel outputs are matched to render targets by semantic, so they get no signature
        // elements and bytecode.outputs is not filled. Plain SV_Target means index 0; an output
        // without a semantic yields an empty name and ends in the error below.
        for (const spirv_cross::Resource& o : res.stage_outputs) {
            std::string name;
            std::uint32_t index = 0;
            SplitSemantic(g.get_decoration_string(o.id, spv::DecorationUserSemantic), name, index);
            if (name != "SV_TARGET" || index >= D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT) {
                errors += where + ": error: pixel output '" + o.name + "' is not SV_Target0..7\n";
                return false;
            }
            // The render target index replaces the location from declaration order, so a shader
            // that writes only SV_Target2 really writes to target 2.
            g.set_decoration(o.id, spv::DecorationLocation, index);
        }
    } else if (!ReflectSignature(g, res.stage_outputs, stage, false, out.bytecode.outputs, where, errors)) {
        return false;
    }
    return true;
}

// Line `number` (from 1) of a regular file; empty when there is no such line or no such file.
std::string SourceLine(const std::string& path, int number) {
    std::string text;
    if (number < 1 || !win::ReadRegularFile(path, kMaxEffectSourceBytes, text)) return {};
    std::size_t start = 0;
    for (int i = 1; i < number; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// 1-based column of the first occurrence of `token` in `line` that is not part of a longer name.
int TokenColumn(const std::string& line, const std::string& token) {
    if (token.empty()) return 0;
    // Whole-name matching applies only when the token begins and ends like a name; an operator
    // such as "+" matches anywhere. In "color = col;" the token "col" skips the start of "color"
    // and gives column 9. A result of 0 means not found.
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

// Adds a column to "file:line: error: text" messages, in two passes because the line that knows
// the column may come after the message it belongs to. A parse failure naming a.fx(12) at column 5
// turns "a.fx:12: error: text" into "a.fx:12:5: error: text". Lines that match no pattern, or for
// which no column is found, stay as they are.
std::string WithColumns(std::string_view messages) {
    static const std::regex kMessage(R"(^(.+?):(\d+): (error|warning): (.*)$)");
    static const std::regex kQuoted(R"(^'([^']+)' : (.*)$)");
    static const std::regex kParseFailed(R"(^(.+?): (.+?)\((\d+)\): error at column (\d+), .*$)");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < messages.size();) {
        std::size_t end = messages.find('\n', start);
        if (end == std::string_view::npos) end = messages.size();
        lines.emplace_back(messages.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::pair<std::string, int>> parseColumns;  // "file:line" -> column
    std::smatch m;
    for (const std::string& line : lines) {
        if (std::regex_match(line, m, kParseFailed)) parseColumns.emplace_back(m[2].str() + ":" + m[3].str(), std::stoi(m[4]));
    }
    std::string out;
    for (const std::string& line : lines) {
        int column = 0;
        if (std::regex_match(line, m, kMessage)) {
            const std::string where = m[1].str() + ":" + m[2].str();
            // If several parse failures name the same place, the last one decides the column.
            for (const auto& [at, c] : parseColumns) {
                if (at == where) column = c;
            }
            std::smatch q;
            const std::string text = m[4].str();
            // Only without a reported column is the quoted token searched for in the source line,
            // read again from disk; this finds its first occurrence there. Messages whose text
            // goes on with "Expected" are exempt from the search.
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
    // The loop ends each line with a newline, so one is taken off again when the input did not end
    // in one.
    if (!messages.empty() && messages.back() != '\n' && !out.empty()) out.pop_back();
    return out;
}

bool PreprocessEffectSource(std::string_view source, const std::string& fileName, const std::filesystem::path& directory,
                            const D3D10_SHADER_MACRO* pDefines, std::string& out, std::string& errors,
                            std::vector<IncludedFile>* includes) {
    shaderc::Compiler& compiler = ProcessCompiler();
    shaderc::CompileOptions options;
    CommonOptions(options);
    // The list ends at the first null Name, and a null Definition stands for "1". The loop that
    // feeds the macro bound must apply the same rules, or the bound would measure another
    // expansion than glslang performs.
    for (const D3D10_SHADER_MACRO* m = pDefines; m != nullptr && m->Name != nullptr; ++m) {
        options.AddMacroDefinition(m->Name, m->Definition ? m->Definition : "1");
    }
    // Has to precede the reads below: the budgets there are computed as kMaxEffectSourceBytes -
    // readBytes, which would wrap for a larger source.
    if (source.size() > kMaxEffectSourceBytes) {
        errors += fileName + ": error: the effect source exceeds " + std::to_string(kMaxEffectSourceBytes >> 20) + " MiB\n";
        return false;
    }
    // The bound reads every include once; the includer serves the same bytes, so what was measured
    // is what glslang sees.
    SourceFiles read;
    std::size_t readBytes = source.size();
    MacroExpansionBound bound(kMaxExpandedTokens, kMaxIncludes, [&](const std::filesystem::path& path, const std::string*& text) {
        std::string content;
        if (!win::ReadRegularFile(path, kMaxEffectSourceBytes - readBytes, content)) return false;
        readBytes += content.size();
        // The bound gets a pointer into the map. Nodes of a std::map do not move when others are
        // added, so earlier pointers stay valid while more files are read.
        text = &read.emplace(path, std::move(content)).first->second;
        return true;
    });
    for (const D3D10_SHADER_MACRO* m = pDefines; m != nullptr && m->Name != nullptr; ++m) {
        bound.Define(m->Name, m->Definition ? m->Definition : "1");
    }
    // Runs before glslang sees the text, so an effect whose macros grow beyond the limit is turned
    // away without being expanded there.
    if (!bound.Scan(source, directory)) {
        errors += fileName + ": error: the macros expand to more than " + std::to_string(kMaxExpandedTokens) +
                  " tokens\n";
        return false;
    }
    options.SetIncluder(std::make_unique<FileIncluder>(fileName, directory, source.size(), &read, includes));
    const shaderc::PreprocessedSourceCompilationResult r =
        compiler.PreprocessGlsl(source.data(), source.size(), shaderc_vertex_shader, fileName.c_str(), options);
    if (r.GetCompilationStatus() != shaderc_compilation_status_success) {
        // Repeated include-limit lines are removed first, so that columns are worked out only for
        // the lines that remain.
        errors += WithColumns(FirstIncludeLimitLineOnly(r.GetErrorMessage()));
        return false;
    }
    out.assign(r.begin(), r.end());
    return true;
}

bool CompileShader(const std::string& hlsl, const std::string& fileName, const std::string& entry,
                   const std::string& profile, const ResourceSlots& slots, CompiledShader& out, std::string& errors,
                   CompileTimings* timings) {
    using Clock = std::chrono::steady_clock;
    const std::string where = fileName + ": " + entry + " (" + profile + ")";
    shaderc_shader_kind kind;
    d3d10::ShaderStage stage;
    // The length is checked before substr and before profile[2] is read, so a short string is
    // refused rather than read out of range. "ps_4_0" has 6 characters and gives version "4_0".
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
    const SpirvOutcome r = CompileToSpirvIsolated(ProcessCompiler(), CommonOptions, hlsl, kind, fileName, entry, where);
    const Clock::time_point compiled = Clock::now();
    // Times are added to what is already there, so one CompileTimings can sum up many shaders. The
    // shaderc part counts failed compiles too; the SPIRV-Cross part is added only on success.
    if (timings != nullptr) timings->shadercMs += std::chrono::duration<double, std::milli>(compiled - start).count();
    if (!r.ok) {
        errors += WithColumns(r.messages);
        if (r.messages.empty()) errors += where + ": error: compilation failed\n";
        return false;
    }

    // Cleared only once SPIR-V exists, so a failed compile leaves the caller's `out` as it was; a
    // failure after this point leaves it incomplete. Its contents count only when the function
    // returns true.
    out = CompiledShader{};
    out.bytecode.stage = stage;
    try {
        spirv_cross::CompilerGLSL g(r.words);
        if (!Reflect(g, stage, slots, out, where, errors)) return false;
        spirv_cross::CompilerGLSL::Options glsl;
        glsl.version = 450;
        glsl.es = false;
        glsl.separate_shader_objects = true;
        g.set_common_options(glsl);
        out.bytecode.glsl = g.compile();
        // Vertex inputs were given no markers, hence the count of 0.
        WriteLinkedLocations(out.bytecode.glsl, stage == d3d10::ShaderStage::Vertex ? 0 : out.bytecode.inputs.size());
    } catch (const std::exception& e) {
        errors += where + ": error: " + e.what() + "\n";
        return false;
    }
    // Serialised last, since the blob must contain the GLSL with the location macros already
    // written in.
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
    // The SPIR-V version is asked of the library at run time, while the glslang and SPIRV-Cross
    // numbers are macros fixed when this code is built.
    return "shaderc spv " + std::to_string(spv) + "." + std::to_string(spvRevision) + "; glslang " +
           std::to_string(GLSLANG_VERSION_MAJOR) + "." + std::to_string(GLSLANG_VERSION_MINOR) + "." +
           std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR + "; SPIRV-Cross C API " +
           std::to_string(SPVC_C_API_VERSION_MAJOR) + "." + std::to_string(SPVC_C_API_VERSION_MINOR) + "." +
           std::to_string(SPVC_C_API_VERSION_PATCH) +
           "; options hlsl functionality1 auto-bind auto-map hlsl-offsets opengl O0; glsl 450 core separate";
}

}  // namespace d3dx10
