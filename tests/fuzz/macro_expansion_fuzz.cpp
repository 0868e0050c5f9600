// libFuzzer target for the preprocessing bound: any text, with every #include served the input
// again, must come to a size or to "too large" within the input's bounds and in time linear in
// it (libFuzzer's -timeout catches a walk that is not).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3dx10/effect/front/macro_expansion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    d3dx10::MacroExpansionBound bound(1u << 20, 256, [&](const std::filesystem::path&, const std::string*& included) {
        included = &text;
        return true;
    });
    bound.Define("FROM_THE_CALLER", "a b(c)");
    const bool within = bound.Scan(text, "fuzz");
    return within && bound.Tokens() == 0xffffffffu ? 1 : 0;
}
