// The name table, made from the same X-macro list as the DXGI_FORMAT enumeration.
#include "platform/d3d10/dxgi_format_names.h"

namespace d3d10 {
namespace {

struct FormatName {
    UINT value;
    const char* name;
};
constexpr FormatName kFormatNames[] = {
#define X(name, value) {value, #name},
#include "platform/d3d10/dxgi_formats.inc"
#undef X
};

}  // namespace

const char* DxgiFormatName(DXGI_FORMAT format) {
    for (const FormatName& f : kFormatNames) {
        if (f.value == static_cast<UINT>(format)) return f.name;
    }
    return "Unknown format";
}

}  // namespace d3d10
