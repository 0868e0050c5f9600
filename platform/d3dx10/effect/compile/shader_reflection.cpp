// Reflection into the device's shader description, with the binding conventions of
// platform/d3d10/shader_bytecode.h. Left out: structured buffers, tessellation and compute stages.
#include "platform/d3dx10/effect/compile/shader_reflection.h"

#include "platform/d3dx10/effect/compile/hlsl_packing.h"

#include <algorithm>
#include <cctype>

namespace d3dx10 {
namespace {

// "TEXCOORD12" -> ("TEXCOORD", 12); upper-cased as Direct3D compares semantics without case.
void SplitSemantic(const std::string& semantic, std::string& name, std::uint32_t& index) {
    // Only trailing digits are cut, so digits inside a name stay in it: "UV2MAP1" gives "UV2MAP"
    // and 1. Without trailing digits `end` stays at the full length and the index is 0, which
    // makes "COLOR" and "COLOR0" the same element.
    std::size_t end = semantic.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1]))) --end;
    name = semantic.substr(0, end);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    index = 0;
    // At most six digits are read, so the index stays at or below 999999 and cannot wrap.
    for (std::size_t i = end; i < semantic.size() && i < end + 6; ++i) index = index * 10 + (semantic[i] - '0');
}

// Far past any real location, so the marker cannot be mistaken for one.
constexpr std::uint32_t kLinkedLocationMarker = 7000;

// The place in the list is the slot number. Names compare exactly, case included, and the first
// match wins; -1 means the effect declares no such name, and callers test for it before casting to
// unsigned.
int SlotOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// Base types without a counterpart here, structs among them, become Other instead of failing the
// compile.
ScalarType ScalarOf(spirv_cross::SPIRType::BaseType t) {
    switch (t) {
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
    std::uint32_t n = t.columns > 1 ? t.columns : 1;
    // A dimension of 0 is an unsized array and counts as one, since multiplying by it would make
    // the register count 0. A float4x4 takes 4; a geometry shader's float4 over a triangle's 3
    // vertices takes 1, because its only dimension is skipped.
    for (std::size_t i = perVertexArray ? 1 : 0; i < t.array.size(); ++i) n *= t.array[i] == 0 ? 1 : t.array[i];
    return n;
}

// Whatever is neither Int nor UInt is reported as Float, so there is no failing case.
d3d10::SignatureElement::Type SignatureTypeOf(const spirv_cross::SPIRType& t) {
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
    // `semantic` stays as written in the source, index included, and `location` is the register
    // read before any marker overwrites the decoration.
    struct Var {
        spirv_cross::ID id;
        std::string semantic;
        std::uint32_t location;
    };
    std::vector<Var> list;
    for (const spirv_cross::Resource& v : vars) {
        // System values that SPIR-V carries as built-ins take no register, so they get neither a
        // signature element nor a number in the marker sequence.
        if (g.has_decoration(v.id, spv::DecorationBuiltIn)) continue;
        const std::string semantic = g.get_decoration_string(v.id, spv::DecorationUserSemantic);
        if (semantic.empty()) {
            errors += where + ": error: " + (inputs ? "input '" : "output '") + v.name + "' has no semantic\n";
            return false;
        }
        // SPIRV-Cross returns 0 for a decoration that is not set, so without this test such a
        // variable would pass for one in register 0.
        if (!g.has_decoration(v.id, spv::DecorationLocation)) {
            errors += where + ": error: '" + v.name + "' has no register\n";
            return false;
        }
        list.push_back({v.id, semantic, g.get_decoration(v.id, spv::DecorationLocation)});
    }
    // The position after this sort numbers the output names, the location markers and the
    // signature elements alike, so the three agree only while each entry of the list yields
    // exactly one element.
    std::sort(list.begin(), list.end(), [](const Var& a, const Var& b) { return a.location < b.location; });
    const std::uint32_t limit = inputs && stage == d3d10::ShaderStage::Vertex ? d3d10::kMaxVertexInputRegisters : d3d10::kMaxVaryingRegisters;
    const bool linked = inputs && stage != d3d10::ShaderStage::Vertex;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Var& v = list[i];
        const spirv_cross::SPIRType& type = g.get_type_from_variable(v.id);
        d3d10::SignatureElement e;
        SplitSemantic(v.semantic, e.semanticName, e.semanticIndex);
        std::uint32_t first = v.location;
        // The lowest register among the variables sharing this semantic is where their array
        // begins. For TEXCOORD2 on a three-element float4 array in registers 4, 5 and 6, `first`
        // is 4, and the variable in register 5 gets index 2 + (5 - 4) = 3.
        for (const Var& other : list) {
            if (other.semantic == v.semantic) first = std::min(first, other.location);
        }
        e.semanticIndex += v.location - first;
        e.location = v.location;
        e.registers = RegistersOf(type, inputs && stage == d3d10::ShaderStage::Geometry);
        e.componentCount = type.vecsize;
        e.type = SignatureTypeOf(type);
        // The location is tested first so that the subtraction cannot wrap below zero. With a
        // limit of 16, location 14 leaves room for 2 registers, so a float3x3, which takes 3, is
        // refused.
        if (e.location >= limit || e.registers > limit - e.location) {
            errors += where + ": error: " + (inputs ? "inputs" : "outputs") + " take more than " + std::to_string(limit) + " registers\n";
            return false;
        }
        // The name goes both into the signature and into the module, so the GLSL compiled
        // afterwards declares the output under the name the signature reports.
        if (!inputs) {
            e.glslName = "glowapp_out_" + std::to_string(i);
            g.set_name(v.id, e.glslName);
        }
        // The signature element already holds the real register; only the module gets the marker.
        // `i` is also the element's index in the signature, which is how WriteLinkedLocations
        // finds the macro for it.
        if (linked) g.set_decoration(v.id, spv::DecorationLocation, kLinkedLocationMarker + static_cast<std::uint32_t>(i));
        signature.push_back(std::move(e));
    }
    return true;
}

// Both primitives come from the execution modes in the SPIR-V module, not from the source text.
// Strips are recorded by their basic primitive: a line strip as Line, a triangle strip as
// Triangle. `out` is written only once both are known.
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

}  // namespace

// Writes each marker location as the macro the device defines at link time.
void WriteLinkedLocations(std::string& glsl, std::size_t inputs) {
    // `inputs` must be the size of the input signature, as markers run from 0 in its order.
    // CompileShader passes 0 for vertex shaders, whose locations are real and stay as they are.
    for (std::size_t i = 0; i < inputs; ++i) {
        const std::string marker = "location = " + std::to_string(kLinkedLocationMarker + i);
        for (std::size_t at = glsl.find(marker); at != std::string::npos; at = glsl.find(marker, at + 1)) {
            const std::size_t end = at + marker.size();
            // A digit after the match means a longer number: the marker 7000 must not match the
            // start of 70001.
            if (end < glsl.size() && std::isdigit(static_cast<unsigned char>(glsl[end]))) continue;
            glsl.replace(at, marker.size(), "location = " + d3d10::InputLocationMacro(i));
        }
    }
}

// Besides filling `out`, this changes the module: bindings, names and locations set here show up
// in the GLSL, so it has to run before g.compile(), and after PackAsHlsl, whose result it reads.
// On failure both `out` and the module may be partly filled, and the caller must drop them.
bool Reflect(spirv_cross::CompilerGLSL& g, const spirv_cross::ShaderResources& res, d3d10::ShaderStage stage,
             const ResourceSlots& slots, const HlslPacking& packing, CompiledShader& out, const std::string& where,
             std::string& errors) {

    for (const spirv_cross::Resource& ub : res.uniform_buffers) {
        std::string name = g.get_name(ub.base_type_id);
        // The block's type name is tried first and the resource's own name second; the error below
        // and the shader description use whichever was settled on.
        if (SlotOf(slots.cbuffers, name) < 0) name = ub.name;
        const int slot = SlotOf(slots.cbuffers, name);
        if (slot < 0 || slot >= static_cast<int>(d3d10::kUniformBindingsPerStage)) {
            errors += where + ": error: constant buffer '" + name + "' has no slot\n";
            return false;
        }
        g.unset_decoration(ub.id, spv::DecorationDescriptorSet);
        g.set_decoration(ub.id, spv::DecorationBinding, d3d10::UniformBinding(stage, static_cast<std::uint32_t>(slot)));
        const spirv_cross::SPIRType& type = g.get_type(ub.base_type_id);
        UniformBlock block;
        block.slot = static_cast<std::uint32_t>(slot);
        // Rounded up to whole 16-byte registers in 64 bits, so the addition cannot wrap: 20 bytes
        // become (20 + 15) & ~15 = 32. The ceiling in Saturated is itself a multiple of 16.
        block.size = Saturated((std::uint64_t{g.get_declared_struct_size(type)} + 15u) & ~std::uint64_t{15});
        const auto integers = packing.integerMembers.find(g.get_name(ub.base_type_id));
        for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
            const spirv_cross::SPIRType& mt = g.get_type(type.member_types[i]);
            UniformMember m;
            m.name = g.get_member_name(ub.base_type_id, i);
            m.offset = g.type_struct_member_offset(type, i);
            m.size = HlslMemberSize(g, type, i);
            // Where ReadIntegersThroughFloats has rewritten a block, the module declares its
            // integers as floats. The types noted before the rewrite take precedence, or the
            // effect would see such a member as Float.
            const bool retyped = integers != packing.integerMembers.end() && i < integers->second.size();
            m.type = ScalarOf(retyped ? integers->second[i] : mt.basetype);
            if (!mt.array.empty()) {
                m.elements = mt.array[0];
                m.arrayStride = g.type_struct_member_array_stride(type, i);
            }
            if (mt.columns > 1) {
                // glslang turns HLSL rows into SPIR-V columns; its RowMajor is HLSL's column_major.
                m.matrix = true;
                // A float4x3 arrives as 4 columns of 3 components and is recorded as 4 rows by 3
                // columns. A float4 has one column and takes the other branch as 1 x 4.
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
        out.bytecode.constantBuffers.push_back({name, block.slot, block.size});
        out.blocks.push_back(std::move(block));
    }

    // GLSL samples through combined objects, while a Load uses a texture without a sampler.
    // SPIRV-Cross needs this dummy made before the pairs are built, so that such a texture has
    // something to pair with.
    const spirv_cross::VariableID dummy = g.build_dummy_sampler_for_combined_images();
    g.build_combined_image_samplers();
    std::uint32_t k = 0;
    for (const spirv_cross::CombinedImageSampler& cs : g.get_combined_image_samplers()) {
        const std::string image = g.get_name(cs.image_id);
        const int t = SlotOf(slots.textures, image);
        if (t < 0) {
            errors += where + ": error: texture '" + image + "' has no slot\n";
            return false;
        }
        std::uint32_t s = d3d10::kNoSamplerSlot;
        // A pair with the dummy keeps kNoSamplerSlot, so no sampler name is looked up for it.
        if (cs.sampler_id != dummy) {
            const std::string sampler = g.get_name(cs.sampler_id);
            const int si = SlotOf(slots.samplers, sampler);
            if (si < 0 || si >= 16) {
                errors += where + ": error: sampler '" + sampler + "' has no slot\n";
                return false;
            }
            s = static_cast<std::uint32_t>(si);
        }
        // Units are counted per pair, not per texture: one texture used with two samplers takes
        // two units, and both entries name the same texture slot.
        if (k >= d3d10::kTextureUnitsPerStage) {
            errors += where + ": error: more than 16 texture and sampler pairs\n";
            return false;
        }
        const std::uint32_t unit = d3d10::TextureUnit(stage, k++);
        g.set_decoration(cs.combined_id, spv::DecorationBinding, unit);
        g.set_name(cs.combined_id, image + "_" + (s == d3d10::kNoSamplerSlot ? std::string("load") : g.get_name(cs.sampler_id)));
        out.bytecode.samplers.push_back({unit, static_cast<std::uint32_t>(t), s, image});
    }

    if (stage == d3d10::ShaderStage::Geometry && !ReflectGeometry(g, out, where, errors)) return false;
    if (!ReflectSignature(g, res.stage_inputs, stage, true, out.bytecode.inputs, where, errors)) return false;
    if (stage == d3d10::ShaderStage::Pixel) {
        for (const spirv_cross::Resource& o : res.stage_outputs) {
            std::string name;
            std::uint32_t index = 0;
            SplitSemantic(g.get_decoration_string(o.id, spv::DecorationUserSemantic), name, index);
            // SplitSemantic has upper-cased the name, so any spelling of SV_Target matches, and
            // one without a number is target 0. An output without a semantic has an empty name and
            // is refused here.
            if (name != "SV_TARGET" || index >= D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT) {
                errors += where + ": error: pixel output '" + o.name + "' is not SV_Target0..7\n";
                return false;
            }
            // The render target index becomes the location whatever the declaration order:
            // SV_Target2 goes to location 2. Pixel outputs are not entered in the output
            // signature.
            g.set_decoration(o.id, spv::DecorationLocation, index);
        }
    } else if (!ReflectSignature(g, res.stage_outputs, stage, false, out.bytecode.outputs, where, errors)) {
        return false;
    }
    return true;
}

}  // namespace d3dx10
