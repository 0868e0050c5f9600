// shaderc's HLSL-to-SPIR-V compile in a child process. glslang dereferences null and asserts on
// some input; in the child that becomes an error line ("the HLSL compiler crashed") instead of the
// end of the program, and a compile that does not end is stopped after kCompileTimeoutSeconds. The
// child is forked on the first compile and serves every later one over a socket (a fork per compile
// would cost several milliseconds in a process the size of a GL program); after a crash or a
// timeout the next compile forks a new one. It ends when this process closes its end. Left out:
// memory limits for the child (sanitizer builds reserve terabytes of address space).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <shaderc/shaderc.hpp>

namespace d3dx10 {

constexpr int kCompileTimeoutSeconds = 120;

struct SpirvOutcome {
    bool ok = false;
    std::vector<std::uint32_t> words;
    std::string messages;  // the compiler's, or ours when the child failed ("where: error: ...")
};

// `setupOptions` makes the options of every compile: the child is forked with the first call's and
// keeps them.
using CompileOptionsSetup = void (*)(shaderc::CompileOptions&);

SpirvOutcome CompileToSpirvIsolated(shaderc::Compiler& compiler, CompileOptionsSetup setupOptions,
                                    const std::string& hlsl, shaderc_shader_kind kind, const std::string& fileName,
                                    const std::string& entry, const std::string& where);

}  // namespace d3dx10
