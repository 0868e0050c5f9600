// libFuzzer target for the effect-only front end: any text must parse or fail with a message,
// never crash, hang or read out of bounds, and success must leave the HLSL, and the source cut for
// every entry point a pass names, with the input's line count. The preprocessor and the HLSL
// compiler are not fuzzed here (they are glslang's).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/d3dx10/effect/front/fx_entry_source.h"
#include "platform/d3dx10/effect/front/fx_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    d3dx10::fx::ParsedEffect fx;
    std::string errors;
    if (!d3dx10::fx::ParseEffect(text, "fuzz.fx", fx, errors)) {
        if (errors.empty()) std::abort();  // a failure always says why
        return 0;
    }
    const auto lines = std::count(text.begin(), text.end(), '\n');
    if (fx.hlsl.size() != text.size() || std::count(fx.hlsl.begin(), fx.hlsl.end(), '\n') != lines) std::abort();
    for (const auto& t : fx.techniques) {
        for (const auto& p : t.passes) {
            for (const auto* ref : {&p.vs, &p.gs, &p.ps}) {
                if (ref->entry.empty()) continue;
                const std::string source = d3dx10::fx::EntryPointSource(fx, *ref);
                if (std::count(source.begin(), source.end(), '\n') != lines) std::abort();
            }
        }
    }
    return 0;
}
