// HLSL to the device's shader blob: preprocessing (shaderc, with #include relative to the including
// file), compilation of one entry point per profile (shaderc's HLSL front end with semantics kept),
// reflection and cross-compilation to GLSL 4.50 (SPIRV-Cross) with the binding conventions of
// platform/d3d10/shader_bytecode.h: the input and output signatures in register order, and for
// geometry shaders their primitives. Stream output is declared when the device creates the
// geometry shader, not here. Left out: tessellation and compute profiles, structured buffers.
// Beside it: shader_includes.cpp (preprocessing, includes and their bounds), shader_reflection,
// shader_messages.cpp (columns), shader_cross_compile.cpp (CompileShader), compiler_options
// (the option table and the cache identity).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d10/shader_bytecode.h"
#include "platform/d3dx10/d3dx10.h"

namespace d3dx10 {

// Names by slot: cbuffers[0] is "$Global" (b0), explicit cbuffers follow; textures are t-slots,
// samplers s-slots, in declaration order over the whole effect.
struct ResourceSlots {
    std::vector<std::string> cbuffers;
    std::vector<std::string> textures;
    std::vector<std::string> samplers;
};

enum class ScalarType : std::uint32_t { Float, Int, Uint, Bool, Other };

// One member of a uniform block as the compiler packed it. rows x cols are HLSL's (a float4 is
// 1 x 4, a float4x3 is 4 x 3); element (r, c) of element e lies at
// offset + e*arrayStride + (rowMajor ? r*matrixStride + c*4 : c*matrixStride + r*4).
struct UniformMember {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;      // bytes from offset to the end of the last element
    std::uint32_t elements = 0;  // 0: not an array
    std::uint32_t arrayStride = 0;
    std::uint32_t rows = 1;
    std::uint32_t cols = 1;
    bool matrix = false;
    bool rowMajor = false;  // in HLSL terms: rows are contiguous
    std::uint32_t matrixStride = 0;
    ScalarType type = ScalarType::Float;
};

struct UniformBlock {
    std::uint32_t slot = 0;
    std::uint32_t size = 0;  // a multiple of 16; sizes and counts beyond 32 bits read as 0xFFFFFFF0
    std::vector<UniformMember> members;
};

struct CompiledShader {
    d3d10::ShaderBytecode bytecode;
    std::vector<std::uint8_t> blob;   // SerializeShaderBytecode(bytecode)
    std::vector<UniformBlock> blocks;  // the blocks this shader reads
};

// Where a compile spent its time (shaderc's HLSL front end and SPIR-V back end, then SPIRV-Cross).
struct CompileTimings {
    double shadercMs = 0;
    double crossMs = 0;
};

// What the compiler versions and the options CompileShader always uses come to, for cache keys.
std::string ShaderCompilerIdentity();

// Bounds on what preprocessing one effect may take in: the main file and every file it includes
// together, the number of #include directives served, and their nesting.
constexpr std::size_t kMaxEffectSourceBytes = 16u << 20;
constexpr std::size_t kMaxIncludes = 256;
constexpr std::size_t kMaxIncludeDepth = 32;
// What the macros may expand to, in tokens: a large effect is tens of thousands; glslang spends
// about a second per million.
constexpr std::uint64_t kMaxExpandedTokens = 1u << 20;

// A file as editors save it, as the text the compiler reads: a UTF-8 byte-order mark dropped, CRLF
// and lone CR line ends made LF, a trailing run of NUL and Ctrl-Z bytes dropped, a final line end
// added. UTF-16 and a NUL before the end are refused, `why` saying so.
bool SourceAsText(std::string_view bytes, std::string& text, std::string& why);

// Runs the preprocessor. `directory` resolves #include "x" for the main file; nested includes
// resolve against their own file. pDefines: a null-terminated list, may be null. `includes`, when
// given, receives every file an #include opened, with its contents.
struct IncludedFile {
    std::string path;
    std::string content;
};
bool PreprocessEffectSource(std::string_view source, const std::string& fileName, const std::filesystem::path& directory,
                            const D3D10_SHADER_MACRO* pDefines, std::string& out, std::string& errors,
                            std::vector<IncludedFile>* includes = nullptr);

// glslang gives the line of a message and, apart from its closing "error at column N, HLSL parsing
// failed", not the column. "file:line: kind:" becomes "file:line:column: kind:" where the column can
// be known: the closing message's column for the messages of its line, else the first whole-word
// occurrence, on that line of the file, of the token the message quotes (not for "Expected", which
// quotes what is missing). Other lines pass unchanged.
std::string WithColumns(std::string_view messages);

// Compiles `entry` of `hlsl` with `profile` (vs_4_0, ps_4_0, gs_4_0 and their 4_1/5_0 forms; vs_ and
// ps_4_0_level_9_1 and _9_3 as 4_0).
// Errors are the compiler's "file:line: error: text" lines.
bool CompileShader(const std::string& hlsl, const std::string& fileName, const std::string& entry,
                   const std::string& profile, const ResourceSlots& slots, CompiledShader& out, std::string& errors,
                   CompileTimings* timings = nullptr);

}  // namespace d3dx10
