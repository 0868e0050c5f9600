// Serialisation of the shader blob and signature lookups.
#include "platform/d3d10/shader_bytecode.h"

#include <strings.h>

#include <cstring>

namespace d3d10 {
namespace {

// Packs a compiled shader into a flat byte blob and reads it back with checks on each number that
// is later used as an index or enum. Writer and Reader share one encoding, 32-bit numbers and
// length-prefixed strings. Fields carry no tags, so writing and parsing must visit them in the
// same order. Parsing gives nothing at the first bad field, never a partial result.
// FindSignatureElement serves the linking of stages and stream output by looking up semantics in
// the parsed signatures.
constexpr std::uint32_t kMagic = 0x42534c47u;  // "GLSB"
// The parser accepts this exact value only. A change to the field order or set needs a new number,
// or older blobs would be read with their fields shifted.
constexpr std::uint32_t kVersion = 3;
constexpr std::uint32_t kMaxEntries = 256;
constexpr std::uint32_t kMaxSlot = 128;

class Writer {
public:
    // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Str(const std::string& s) {
        U32(static_cast<std::uint32_t>(s.size()));
        m_out.insert(m_out.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t> Take() { return std::move(m_out); }

private:
    std::vector<std::uint8_t> m_out;
};

class Reader {
public:
    Reader(const void* data, std::size_t size) : m_p(static_cast<const std::uint8_t*>(data)), m_left(size) {}

    bool U32(std::uint32_t& v) {
        if (m_left < 4) return false;
        v = 0;
        // The cast comes before the shift because a byte promotes to signed int, where shifting a
        // high byte by 24 could overflow.
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_p[i]) << (8 * i);
        m_p += 4;
        m_left -= 4;
        return true;
    }
    bool Str(std::string& s) {
        std::uint32_t n = 0;
        // The length is compared with what is left after its own four bytes were consumed, so a
        // string can never reach past the end of the blob.
        if (!U32(n) || n > m_left) return false;
        s.assign(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        m_left -= n;
        return true;
    }
    // Callers resize a vector to this count before reading the entries; the limit keeps a corrupt
    // number from causing a huge allocation.
    bool Count(std::uint32_t& n) { return U32(n) && n <= kMaxEntries; }
    bool AtEnd() const { return m_left == 0; }

private:
    const std::uint8_t* m_p;
    std::size_t m_left;
};

// Field order must match ReadSignature.
void WriteSignature(Writer& w, const std::vector<SignatureElement>& signature) {
    w.U32(static_cast<std::uint32_t>(signature.size()));
    for (const SignatureElement& e : signature) {
        w.Str(e.semanticName);
        w.U32(e.semanticIndex);
        w.U32(e.location);
        w.U32(e.registers);
        w.U32(e.componentCount);
        w.U32(static_cast<std::uint32_t>(e.type));
        w.Str(e.glslName);
    }
}

bool ReadSignature(Reader& r, std::vector<SignatureElement>& signature) {
    std::uint32_t n = 0;
    if (!r.Count(n)) return false;
    signature.resize(n);
    for (SignatureElement& e : signature) {
        std::uint32_t type = 0;
        if (!r.Str(e.semanticName) || !r.U32(e.semanticIndex) || !r.U32(e.location) || !r.U32(e.registers) ||
            !r.U32(e.componentCount) || !r.U32(type) || !r.Str(e.glslName)) {
            return false;
        }
        // Locations past the varying registers cannot be linked; the device indexes tables by them.
        if (e.registers < 1 || e.location >= kMaxVaryingRegisters || e.registers > kMaxVaryingRegisters - e.location ||
            e.componentCount < 1 || e.componentCount > 4 || type > 2 || e.semanticIndex > 0xffffu) {
            // The register count is compared with the room left above the location instead of
            // adding the two, as a huge count could wrap the sum. The location is tested first, so
            // the subtraction cannot wrap either.
            return false;
        }
        e.type = static_cast<SignatureElement::Type>(type);
    }
    return true;
}

}  // namespace

// ParseShaderBytecode reads in this same order; a field added here has to be added there at the
// same place.
std::vector<std::uint8_t> SerializeShaderBytecode(const ShaderBytecode& b) {
    Writer w;
    w.U32(kMagic);
    w.U32(kVersion);
    w.U32(static_cast<std::uint32_t>(b.stage));
    w.U32(static_cast<std::uint32_t>(b.geometryInput));
    w.U32(static_cast<std::uint32_t>(b.geometryOutput));
    w.Str(b.glsl);
    WriteSignature(w, b.inputs);
    WriteSignature(w, b.outputs);
    w.U32(static_cast<std::uint32_t>(b.constantBuffers.size()));
    for (const ShaderConstantBuffer& cb : b.constantBuffers) {
        w.Str(cb.name);
        w.U32(cb.slot);
        w.U32(cb.size);
    }
    w.U32(static_cast<std::uint32_t>(b.samplers.size()));
    for (const ShaderCombinedSampler& s : b.samplers) {
        w.U32(s.unit);
        w.U32(s.textureSlot);
        w.U32(s.samplerSlot);
        w.Str(s.textureName);
    }
    return w.Take();
}

std::optional<ShaderBytecode> ParseShaderBytecode(const void* data, std::size_t size) {
    if (data == nullptr) return std::nullopt;
    Reader r(data, size);
    ShaderBytecode b;
    std::uint32_t magic = 0, version = 0, stage = 0, n = 0;
    if (!r.U32(magic) || magic != kMagic || !r.U32(version) || version != kVersion) return std::nullopt;
    if (!r.U32(stage) || stage > static_cast<std::uint32_t>(ShaderStage::Pixel)) return std::nullopt;
    b.stage = static_cast<ShaderStage>(stage);
    std::uint32_t in = 0, out = 0;
    constexpr auto kLast = static_cast<std::uint32_t>(GeometryPrimitive::TriangleAdjacency);
    // Both values are range-checked before the casts below, so the enums hold only named
    // primitives. Adjacency types are accepted as input but not as output.
    if (!r.U32(in) || !r.U32(out) || in > kLast || out > static_cast<std::uint32_t>(GeometryPrimitive::Triangle)) return std::nullopt;
    // A geometry shader says both; the other stages neither.
    if ((b.stage == ShaderStage::Geometry) != (in != 0) || (in != 0) != (out != 0)) return std::nullopt;
    b.geometryInput = static_cast<GeometryPrimitive>(in);
    b.geometryOutput = static_cast<GeometryPrimitive>(out);
    if (!r.Str(b.glsl)) return std::nullopt;

    if (!ReadSignature(r, b.inputs) || !ReadSignature(r, b.outputs)) return std::nullopt;

    if (!r.Count(n)) return std::nullopt;
    b.constantBuffers.resize(n);
    for (ShaderConstantBuffer& cb : b.constantBuffers) {
        if (!r.Str(cb.name) || !r.U32(cb.slot) || !r.U32(cb.size)) return std::nullopt;
        if (cb.slot >= kUniformBindingsPerStage || cb.size > 65536) return std::nullopt;
    }

    if (!r.Count(n)) return std::nullopt;
    b.samplers.resize(n);
    for (ShaderCombinedSampler& s : b.samplers) {
        if (!r.U32(s.unit) || !r.U32(s.textureSlot) || !r.U32(s.samplerSlot) || !r.Str(s.textureName)) return std::nullopt;
        if (s.unit >= 3 * kTextureUnitsPerStage || s.textureSlot >= kMaxSlot) return std::nullopt;
        // kNoSamplerSlot marks an entry without a sampler and is exempt from the limit of 16 slots
        // Direct3D 10 gives each stage.
        if (s.samplerSlot != kNoSamplerSlot && s.samplerSlot >= 16) return std::nullopt;
    }
    // Bytes left over mean the blob does not have the expected layout, so it is refused even
    // though every field parsed.
    if (!r.AtEnd()) return std::nullopt;
    return b;
}

const SignatureElement* FindSignatureElement(const std::vector<SignatureElement>& signature, std::string_view semanticName,
                                             std::uint32_t semanticIndex, std::uint32_t* registerOffset) {
    for (const SignatureElement& e : signature) {
        // An element covers consecutive semantic indices, one a register: index 2 with 3 registers
        // covers 2 to 4. Asking for 4 gives offset 2, while 5 gives 3 and is skipped. The first
        // test keeps the unsigned subtraction from wrapping.
        if (semanticIndex < e.semanticIndex || semanticIndex - e.semanticIndex >= e.registers) continue;
        // Lengths are compared first because a string_view need not end in a null character, and
        // so that a name does not match a longer one it begins.
        if (e.semanticName.size() != semanticName.size() ||
            strncasecmp(e.semanticName.data(), semanticName.data(), semanticName.size()) != 0) {
            continue;
        }
        // Written only on a match; callers must not rely on the offset when the result is null.
        if (registerOffset != nullptr) *registerOffset = semanticIndex - e.semanticIndex;
        return &e;
    }
    return nullptr;
}

// The number is the input's position in the signature, not its semantic index.
// GlShaderProgram::Compile defines these names, so the GLSL must use the same spelling and
// numbering.
std::string InputLocationMacro(std::size_t input) { return "GLOWAPP_IN_" + std::to_string(input); }

}  // namespace d3d10
