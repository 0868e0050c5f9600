// Serialisation of the shader blob and the process-wide semantic-to-location table.
#include "platform/d3d10/shader_bytecode.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace d3d10 {
namespace {

constexpr std::uint32_t kMagic = 0x42534c47u;  // "GLSB"
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kMaxEntries = 256;
constexpr std::uint32_t kMaxSlot = 128;

class Writer {
public:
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
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_p[i]) << (8 * i);
        m_p += 4;
        m_left -= 4;
        return true;
    }
    bool Str(std::string& s) {
        std::uint32_t n = 0;
        if (!U32(n) || n > m_left) return false;
        s.assign(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        m_left -= n;
        return true;
    }
    bool Count(std::uint32_t& n) { return U32(n) && n <= kMaxEntries; }
    bool AtEnd() const { return m_left == 0; }

private:
    const std::uint8_t* m_p;
    std::size_t m_left;
};

}  // namespace

std::vector<std::uint8_t> SerializeShaderBytecode(const ShaderBytecode& b) {
    Writer w;
    w.U32(kMagic);
    w.U32(kVersion);
    w.U32(static_cast<std::uint32_t>(b.stage));
    w.Str(b.glsl);
    w.U32(static_cast<std::uint32_t>(b.inputs.size()));
    for (const ShaderInput& in : b.inputs) {
        w.Str(in.semanticName);
        w.U32(in.semanticIndex);
        w.U32(in.location);
        w.U32(in.componentCount);
        w.U32(static_cast<std::uint32_t>(in.type));
    }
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
    if (!r.Str(b.glsl)) return std::nullopt;

    if (!r.Count(n)) return std::nullopt;
    b.inputs.resize(n);
    for (ShaderInput& in : b.inputs) {
        std::uint32_t type = 0;
        if (!r.Str(in.semanticName) || !r.U32(in.semanticIndex) || !r.U32(in.location) ||
            !r.U32(in.componentCount) || !r.U32(type))
            return std::nullopt;
        if (in.location >= kMaxSemanticLocations || in.componentCount < 1 || in.componentCount > 4 || type > 2)
            return std::nullopt;
        in.type = static_cast<ShaderInput::Type>(type);
    }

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
        if (s.samplerSlot != kNoSamplerSlot && s.samplerSlot >= 16) return std::nullopt;
    }
    if (!r.AtEnd()) return std::nullopt;
    return b;
}

std::uint32_t SemanticLocation(std::string_view semanticName, std::uint32_t semanticIndex) {
    struct Entry {
        std::string name;
        std::uint32_t index;
    };
    static std::vector<Entry> table;
    std::string upper(semanticName);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].index == semanticIndex && table[i].name == upper) return static_cast<std::uint32_t>(i);
    }
    if (table.size() >= kMaxSemanticLocations) return kMaxSemanticLocations;
    table.push_back({std::move(upper), semanticIndex});
    return static_cast<std::uint32_t>(table.size() - 1);
}

}  // namespace d3d10
