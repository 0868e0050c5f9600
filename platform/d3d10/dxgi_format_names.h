// DXGI formats as text, for debug labels and the statistics line: the names of the one format list
// (dxgi_formats.inc). GL-free, so callers that only need a name take no GL headers.
#pragma once

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

// The format's name without the DXGI_FORMAT_ prefix ("R8G8B8A8_UNORM_SRGB"); "Unknown format" for a
// value outside the list.
const char* DxgiFormatName(DXGI_FORMAT format);

}  // namespace d3d10
