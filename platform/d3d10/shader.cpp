// Shader creation: blob parsing, separable programs from the device's program cache with the
// driver's log on failure, the input placements of signature linking, and the stream-output
// capture written into the GLSL.
#include "platform/d3d10/shader.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_debug.h"

namespace d3d10 {
namespace {

// Builds GL programs from shader blobs and links stages by signature. Create parses and checks the
// blob, splits its GLSL after the #version line, weaves in stream-output capture if asked, and
// compiles with the shader's own input locations. ProgramFor later picks or compiles a variant
// whose inputs sit where a given producer writes them, using the producer's serial as the lookup
// key. The GLSL text is shared by all variants; only the location macros placed between header and
// body change. Programs are acquired from the ProgramCache and handed back in Release.
const char* StageName(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return "vertex";
        case ShaderStage::Geometry: return "geometry";
        case ShaderStage::Pixel: return "pixel";
    }
    return "?";
}

GLenum GlStage(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return GL_VERTEX_SHADER;
        case ShaderStage::Geometry: return GL_GEOMETRY_SHADER;
        case ShaderStage::Pixel: return GL_FRAGMENT_SHADER;
    }
    return GL_VERTEX_SHADER;
}

// The bit mask of a run of locations: 2 registers at location 3 give 0b11 shifted by 3, or
// 0b11000. The 64-bit shift keeps a run of 32 registers defined, which a 32-bit shift would not.
std::uint32_t RegisterBits(std::uint32_t location, std::uint32_t registers) {
    const std::uint64_t bits = ((std::uint64_t{1} << registers) - 1) << location;
    return static_cast<std::uint32_t>(bits);
}

// The highest run of `registers` locations none of `used` covers, or -1.
int FreeLocation(std::uint32_t used, std::uint32_t registers) {
    // The first start tried is the last one where the whole run still fits below
    // kMaxVaryingRegisters.
    for (int l = static_cast<int>(kMaxVaryingRegisters - registers); l >= 0; --l) {
        if ((used & RegisterBits(static_cast<std::uint32_t>(l), registers)) == 0) return l;
    }
    return -1;
}

// Int with 3 components gives ivec3, Uint with 1 gives uint: GLSL has no one-component vector
// type.
std::string GlslType(SignatureElement::Type type, std::uint32_t components) {
    const char* scalar = type == SignatureElement::Type::Int ? "int" : type == SignatureElement::Type::Uint ? "uint" : "float";
    if (components == 1) return scalar;
    const char* prefix = type == SignatureElement::Type::Int ? "ivec" : type == SignatureElement::Type::Uint ? "uvec" : "vec";
    return prefix + std::to_string(components);
}

// Starts at 1 so that 0 stays the value of a program not yet created. The atomic increment keeps
// serials distinct when shaders are created on several threads.
std::atomic<std::uint64_t> g_nextSerial{1};

}  // namespace

// The member initialisers run first, so the Release inside the assignment sees a null cache and no
// programs.
GlShaderProgram::GlShaderProgram(GlShaderProgram&& other) noexcept { *this = std::move(other); }

GlShaderProgram& GlShaderProgram::operator=(GlShaderProgram&& other) noexcept {
    if (this != &other) {
        Release();
        m_programs = other.m_programs;
        m_program = other.m_program;
        m_serial = other.m_serial;
        m_stage = other.m_stage;
        m_vertexStage = other.m_vertexStage;
        m_streamOut = other.m_streamOut;
        m_geometryInput = other.m_geometryInput;
        m_geometryOutput = other.m_geometryOutput;
        m_header = std::move(other.m_header);
        m_body = std::move(other.m_body);
        m_inputs = std::move(other.m_inputs);
        m_outputs = std::move(other.m_outputs);
        m_writtenLocations = other.m_writtenLocations;
        m_ownLocations = other.m_ownLocations;
        m_streamStrides = other.m_streamStrides;
        m_constantBuffers = std::move(other.m_constantBuffers);
        m_samplers = std::move(other.m_samplers);
        m_variants = std::move(other.m_variants);
        m_placements = std::move(other.m_placements);
        m_label = std::move(other.m_label);
        // The source must give up its program names, or its destructor would hand the same ones
        // back to the cache a second time.
        other.m_program = 0;
        other.m_variants.clear();
        other.m_placements.clear();
    }
    return *this;
}

GlShaderProgram::~GlShaderProgram() { Release(); }

// Variants hold copies of names already in m_program or m_placements, so walking those two returns
// each acquired program once. The label goes along so the cache can tell which user is leaving.
void GlShaderProgram::Release() {
    if (m_programs != nullptr) ForEachProgram([this](GLuint p) { m_programs->Release(p, m_label); });
    m_program = 0;
    m_variants.clear();
    m_placements.clear();
}

// For geometry and pixel shaders, input i gets a line such as "#define GLOWAPP_IN_0 5", which the
// GLSL uses as its location. The lines go after the header because #version must come before
// everything else in a GLSL source. The result is 0 on failure, with the log on stderr.
GLuint GlShaderProgram::Compile(const std::array<std::uint8_t, kMaxVaryingRegisters>& locations, const char* entry) const {
    std::string defines;
    if (!m_vertexStage && m_stage != ShaderStage::Vertex) {
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            defines += "#define " + InputLocationMacro(i) + " " + std::to_string(locations[i]) + "\n";
        }
    }
    std::string log;
    const GLuint program =
        m_programs->Acquire(GlStage(m_vertexStage ? ShaderStage::Vertex : m_stage), m_header + defines + m_body, &log);
    if (program == 0) {
        std::fprintf(stderr, "d3d10: %s: the %s shader does not compile:\n%s\n", entry, StageName(m_stage), log.c_str());
    }
    return program;
}

HRESULT GlShaderProgram::Create(ProgramCache& programs, const void* bytecode, SIZE_T length, ShaderStage stage,
                                const char* entry, const D3D10_SO_DECLARATION_ENTRY* so, UINT soEntries, UINT soStride) {
    if (bytecode == nullptr || length == 0) return E_INVALIDARG;
    m_programs = &programs;
    std::optional<ShaderBytecode> parsed = ParseShaderBytecode(bytecode, length);
    if (!parsed) {
        std::fprintf(stderr, "d3d10: %s: the shader blob is malformed\n", entry);
        return E_INVALIDARG;
    }
    // The one stage mismatch allowed: a vertex shader blob given to geometry shader creation
    // together with a stream-output declaration. m_stage then stays Vertex and m_vertexStage is
    // set.
    const bool vertexStreamOut = so != nullptr && stage == ShaderStage::Geometry && parsed->stage == ShaderStage::Vertex;
    if (parsed->stage != stage && !vertexStreamOut) {
        std::fprintf(stderr, "d3d10: %s: the blob holds a %s shader\n", entry, StageName(parsed->stage));
        return E_INVALIDARG;
    }
    const std::size_t versionEnd = parsed->glsl.find('\n');
    if (!parsed->glsl.starts_with("#version") || versionEnd == std::string::npos) {
        std::fprintf(stderr, "d3d10: %s: the shader's GLSL does not start with #version\n", entry);
        return E_INVALIDARG;
    }
    // The parser allows more signature entries than this. The location arrays are indexed by input
    // number and have kMaxVaryingRegisters elements, so a longer list would run past them.
    if (parsed->inputs.size() > kMaxVaryingRegisters) return E_INVALIDARG;
    m_serial = g_nextSerial++;
    m_stage = parsed->stage;
    m_vertexStage = vertexStreamOut;
    m_geometryInput = parsed->geometryInput;
    m_geometryOutput = parsed->geometryOutput;
    m_header = parsed->glsl.substr(0, versionEnd + 1);
    m_body = parsed->glsl.substr(versionEnd + 1);
    m_inputs = std::move(parsed->inputs);
    m_outputs = std::move(parsed->outputs);
    m_constantBuffers = std::move(parsed->constantBuffers);
    m_samplers = std::move(parsed->samplers);
    for (std::size_t i = 0; i < m_inputs.size(); ++i) m_ownLocations[i] = static_cast<std::uint8_t>(m_inputs[i].location);
    // Must be complete before AddStreamOutput, which looks for free locations in this mask.
    for (const SignatureElement& o : m_outputs) m_writtenLocations |= RegisterBits(o.location, o.registers);
    // Stream output rewrites m_body, so it has to come before the compile.
    if (so != nullptr) {
        const HRESULT hr = AddStreamOutput(so, soEntries, soStride, entry);
        if (FAILED(hr)) return hr;
    }
    m_program = Compile(m_ownLocations, entry);
    return m_program ? S_OK : E_INVALIDARG;
}

// Generates GLSL that copies each declared output into a variable of its own, named glowapp_so_
// and the entry number, with xfb qualifiers giving its buffer and byte offset. The original
// outputs stay as they are, so the next stage still links to them. Failures may leave
// m_writtenLocations partly updated, but Create then returns before compiling.
HRESULT GlShaderProgram::AddStreamOutput(const D3D10_SO_DECLARATION_ENTRY* so, UINT entries, UINT stride, const char* entry) {
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "d3d10: %s: %s\n", entry, why.c_str());
        return E_INVALIDARG;
    };
    if (entries == 0 || entries > 64) return fail("a stream-output declaration has 1 to 64 entries");
    const std::size_t mainAt = m_body.find("\nvoid main()");
    if (mainAt == std::string::npos) return fail("the shader has no main()");

    std::array<UINT, D3D10_SO_BUFFER_SLOT_COUNT> offsets{};
    std::string declarations, copies;
    for (UINT i = 0; i < entries; ++i) {
        const D3D10_SO_DECLARATION_ENTRY& e = so[i];
        if (e.OutputSlot >= D3D10_SO_BUFFER_SLOT_COUNT || e.ComponentCount < 1 || e.StartComponent + e.ComponentCount > 4) {
            return fail("stream-output entry " + std::to_string(i) + " has a bad slot or component range");
        }
        // Offsets run separately for each slot, 4 bytes a component: after a 4-component entry,
        // the next one in that slot starts at 16, and if it has 2 components the total becomes 24.
        // The sum is advanced before the gap test so that gaps take up room too.
        const UINT offset = offsets[e.OutputSlot];
        offsets[e.OutputSlot] += 4u * e.ComponentCount;
        if (e.SemanticName == nullptr) continue;  // a gap: the bytes are left as they were

        std::string source;
        SignatureElement::Type type = SignatureElement::Type::Float;
        std::uint32_t components = 4;
        std::uint32_t reg = 0;
        // Position is matched before the signature is searched and is read from the built-in, as 4
        // floats.
        if (strcasecmp(e.SemanticName, "SV_POSITION") == 0 && e.SemanticIndex == 0) {
            source = "gl_Position";
        } else if (const SignatureElement* out = FindSignatureElement(m_outputs, e.SemanticName, e.SemanticIndex, &reg)) {
            // An element spanning several registers is an array in GLSL, indexed by register:
            // semantic index 2 of a 4-register element starting at index 0 reads name[2].
            source = out->registers > 1 ? out->glslName + "[" + std::to_string(reg) + "]" : out->glslName;
            type = out->type;
            components = out->componentCount;
            if (out->glslName.empty()) return fail(std::string("the output ") + e.SemanticName + " has no GLSL name");
        } else {
            return fail(std::string("the shader writes no ") + e.SemanticName + std::to_string(e.SemanticIndex) + " to stream out");
        }
        if (e.StartComponent + e.ComponentCount > components) {
            return fail(std::string("stream output reads past the components of ") + e.SemanticName);
        }
        // Start 1 with count 2 takes "yz". A scalar source needs no swizzle, as the check above
        // leaves only its single component.
        if (components > 1) source += "." + std::string("xyzw").substr(e.StartComponent, e.ComponentCount);
        // Each capture occupies a location of its own. Marking it as written keeps later captures
        // off it, and also keeps ProgramFor from placing an unmatched input there when this shader
        // is the producer.
        const int location = FreeLocation(m_writtenLocations, 1);
        if (location < 0) return fail("no output location is left for stream output");
        m_writtenLocations |= RegisterBits(static_cast<std::uint32_t>(location), 1);
        const std::string name = "glowapp_so_" + std::to_string(i);
        declarations += "layout(location = " + std::to_string(location) + ", xfb_buffer = " + std::to_string(e.OutputSlot) +
                        ", xfb_offset = " + std::to_string(offset) + ") out " + GlslType(type, e.ComponentCount) + " " + name + ";\n";
        copies += "    " + name + " = " + source + ";\n";
    }
    bool multiple = false;
    for (UINT slot = 1; slot < D3D10_SO_BUFFER_SLOT_COUNT; ++slot) multiple = multiple || offsets[slot] != 0;
    if (stride != 0) {
        // The stride names the one buffer's vertex size; with several buffers each is packed.
        if (multiple || stride < offsets[0] || stride % 4 != 0) return fail("the stream-output stride does not fit the declaration");
        // A stride larger than the packed size leaves padding: 24 bytes of entries with a stride
        // of 32 skip 8 bytes after each vertex. With a stride of 0 the packed size stands.
        offsets[0] = stride;
    }
    for (UINT slot = 0; slot < D3D10_SO_BUFFER_SLOT_COUNT; ++slot) {
        m_streamStrides[slot] = offsets[slot];
        if (offsets[slot] != 0) {
            declarations += "layout(xfb_buffer = " + std::to_string(slot) + ", xfb_stride = " + std::to_string(offsets[slot]) + ") out;\n";
        }
    }
    std::string capture = declarations + "void glowapp_capture()\n{\n" + copies + "}\n";
    if (m_vertexStage) {
        // The vertex shader's main runs first and the copies after it, once per vertex.
        capture += "#define main glowapp_stream_main\n";
        // Inserting after the newline puts the #define directly ahead of the shader's main, which
        // is thereby renamed. The text added at the end undoes the macro and supplies the real
        // main.
        m_body.insert(mainAt + 1, capture);
        m_body += "\n#undef main\nvoid main()\n{\n    glowapp_stream_main();\n    glowapp_capture();\n}\n";
    } else {
        // Every vertex the geometry shader emits is captured as it is emitted.
        capture += "void glowapp_emit()\n{\n    glowapp_capture();\n    EmitVertex();\n}\n#define EmitVertex() glowapp_emit()\n";
        // glowapp_emit stands before the #define, so its own EmitVertex is the built-in; calls in
        // the text that follows go through the macro. The copies have to precede the built-in,
        // which leaves output variables undefined afterwards.
        m_body.insert(mainAt + 1, capture);
    }
    m_streamOut = true;
    return S_OK;
}

// Works in two passes: inputs that match the producer take its locations, then the rest are moved
// to free ones. The resulting placement is looked up among the known programs before anything is
// compiled.
GLuint GlShaderProgram::ProgramFor(const GlShaderProgram* producer) {
    if (producer == nullptr || m_inputs.empty()) return m_program;
    // A variant is stored even when its compile failed, so a broken pairing returns 0 at once on
    // later draws instead of compiling again.
    for (const Variant& v : m_variants) {
        if (v.producer == producer->m_serial) return v.program;
    }
    // An input takes the producer's locations where the producer writes each of its registers (its
    // semantic indices) at consecutive locations with the same scalar type: a matrix written whole
    // may be read row by row and the other way round, and a vector written wider is read in part,
    // as Direct3D links registers and masks (llvmpipe and zink read the location's leading
    // components). The others get locations the producer does not write, where GL reads undefined
    // values without a link error.
    std::array<std::uint8_t, kMaxVaryingRegisters> locations{};
    // Starting from all locations the producer writes also covers the matched inputs, since theirs
    // lie within that mask.
    std::uint32_t used = producer->m_writtenLocations;
    std::array<bool, kMaxVaryingRegisters> placed{};
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        const SignatureElement& in = m_inputs[i];
        std::uint32_t first = 0;
        bool fits = true;
        // For a 2-register input at index 0, producer vectors with indices 0 and 1 at locations 4
        // and 5 fit, with first being 4. If the second were at 7, it would fail the test against 4
        // + 1 and the whole input would go to the second pass.
        for (std::uint32_t r = 0; r < in.registers && fits; ++r) {
            std::uint32_t reg = 0;
            const SignatureElement* out = FindSignatureElement(producer->m_outputs, in.semanticName, in.semanticIndex + r, &reg);
            fits = out != nullptr && out->componentCount >= in.componentCount && out->type == in.type;
            // The producer may have no such semantic; leaving here avoids reading through a null
            // pointer.
            if (!fits) break;
            const std::uint32_t location = out->location + reg;
            if (r == 0) first = location;
            fits = location == first + r;
        }
        if (fits) {
            locations[i] = static_cast<std::uint8_t>(first);
            placed[i] = true;
        }
    }
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        if (placed[i]) continue;
        // The producer's mask includes its stream-output captures, so a full mask is possible.
        // Each run taken is added to used so that two unmatched inputs never share a location.
        const int l = FreeLocation(used, m_inputs[i].registers);
        if (l < 0) return 0;
        used |= RegisterBits(static_cast<std::uint32_t>(l), m_inputs[i].registers);
        locations[i] = static_cast<std::uint8_t>(l);
    }
    Variant v;
    v.producer = producer->m_serial;
    v.locations = locations;
    // Comparing whole arrays works because elements past the input count are 0 in both.
    if (locations == m_ownLocations) {
        v.program = m_program;
    } else {
        // Different producers often lead to the same placement; they then share one program and
        // differ only in their variant entry.
        for (const Variant& known : m_variants) {
            if (known.locations == locations) v.program = known.program;
        }
        if (v.program == 0) {
            v.program = Compile(locations, "linking stages");
            if (v.program != 0) {
                // Recorded only when newly acquired. Adding reused names here would make Release
                // hand them back more than once.
                m_placements.push_back(v.program);
                // The program was compiled after SetLabel may have run, so it is given the current
                // label here; the empty old label says it had none from this shader.
                m_programs->Relabel(v.program, {}, m_label);
            }
        }
    }
    m_variants.push_back(v);
    return v.program;
}

template <class Iface, ShaderStage kStage>
HRESULT Shader<Iface, kStage>::Create(Device& device, const void* bytecode, SIZE_T length, const char* entry, Shader** out,
                                      const D3D10_SO_DECLARATION_ENTRY* so, UINT soEntries, UINT soStride) {
    GlShaderProgram program;
    // On failure the local program's destructor returns whatever was acquired, and *out is left
    // untouched. On success ownership moves into the new object.
    const HRESULT hr = program.Create(device.Programs(), bytecode, length, kStage, entry, so, soEntries, soStride);
    if (FAILED(hr)) return hr;
    *out = new Shader(device, std::move(program));
    return S_OK;
}

void GlShaderProgram::SetLabel(std::string_view label) {
    // Programs are shared by GLSL text: the cache labels each with all its users' names.
    if (m_programs != nullptr) ForEachProgram([&](GLuint p) { m_programs->Relabel(p, m_label, label); });
    // Stored after the relabelling, which needs the old label to replace. Programs compiled later
    // and Release use the stored one.
    m_label = label;
}

template <class Iface, ShaderStage kStage>
void Shader<Iface, kStage>::LabelGl(std::string_view label) {
    m_program.SetLabel(label);
}

// The member templates are defined in this source file, so the three kinds must be instantiated
// here for other sources to link against them.
template class Shader<ID3D10VertexShader, ShaderStage::Vertex>;
template class Shader<ID3D10PixelShader, ShaderStage::Pixel>;
template class Shader<ID3D10GeometryShader, ShaderStage::Geometry>;

}  // namespace d3d10
