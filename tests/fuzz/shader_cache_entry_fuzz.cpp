// libFuzzer target for the shader-cache entry decoder: any bytes in a cache file must decode to a
// shader the effect code can use safely or be refused, without reading past the input. The key is
// taken from the input itself, and every input is tried a second time with a valid checksum, so
// mutations reach the fields behind the key and checksum checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx10/effect/compile/shader_cache.h"

namespace {

// The key an entry claims: magic, version, then the length-prefixed key.
std::string ClaimedKey(const std::uint8_t* data, std::size_t size) {
    if (size < 16) return {};
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(data[8 + i]) << (8 * i);
    if (n > size - 16) return {};
    return std::string(reinterpret_cast<const char*>(data) + 16, static_cast<std::size_t>(n));
}

std::uint64_t Fnv1a(const std::uint8_t* p, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

unsigned Touch(const d3dx10::CompiledShader& s) {
    // What the effect reads from a decoded entry: member extents within their blocks.
    unsigned sum = static_cast<unsigned>(s.bytecode.glsl.size());
    for (const d3dx10::UniformBlock& b : s.blocks) {
        for (const d3dx10::UniformMember& m : b.members) {
            if (std::uint64_t(m.offset) + m.size > b.size) __builtin_trap();
            sum += m.offset;
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string key = ClaimedKey(data, size);
    d3dx10::CompiledShader shader;
    unsigned sum = 0;
    if (d3dx10::DecodeShaderCacheEntry(data, size, key, shader)) sum += Touch(shader);
    if (size >= 8) {
        std::vector<std::uint8_t> signed_(data, data + size);
        const std::uint64_t h = Fnv1a(signed_.data(), size - 8);
        for (int i = 0; i < 8; ++i) signed_[size - 8 + i] = static_cast<std::uint8_t>(h >> (8 * i));
        if (d3dx10::DecodeShaderCacheEntry(signed_.data(), size, key, shader)) sum += Touch(shader);
    }
    return sum == 0xffffffffu ? 1 : 0;
}
