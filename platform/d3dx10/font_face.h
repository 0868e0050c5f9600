// The face fontconfig gives for a family, weight and slant: what ID3DX10Font opens, and what
// -doctor reports for the statistics font.
#pragma once

#include <string>

namespace d3dx10 {

// The file and face index of the best scalable match ("Arial" finds a metric-compatible family
// such as Liberation Sans); false when fontconfig has none.
bool FindFontFace(const std::string& family, bool bold, bool italic, std::string* path, int* index);

}  // namespace d3dx10
