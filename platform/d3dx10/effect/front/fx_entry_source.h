// The source one entry point is compiled from: only the top-level declarations its call graph
// reaches (functions, types, globals, by name), every global of a constant buffer, and the values
// of its uniform arguments with the globals they name (a sampler passed to a SamplerState
// parameter). Compiling each entry point from the whole effect would let one shader's
// code reach the compiler with another's (two geometry shaders with different stream types crash
// glslang). Names are matched without scopes, so a local that shares a global's name keeps the
// global: more is kept than needed, never less.
#pragma once

#include <string>

#include "platform/d3dx10/effect/front/fx_parser.h"

namespace d3dx10::fx {

// The function with a body that `name` names (the last one when overloads exist), or null.
const TopLevelDecl* EntryFunction(const ParsedEffect& fx, const std::string& name);

// fx.hlsl with what `ref` does not need blanked (line breaks and directives kept, so the compiler's
// line numbers are the file's), the effect's legacy spellings rewritten, and the uniform parameters
// of the entry point replaced by constants of the arguments.
std::string EntryPointSource(const ParsedEffect& fx, const ShaderRef& ref);

}  // namespace d3dx10::fx
