// A disk cache of compiled shaders, so a warm start skips shaderc and SPIRV-Cross: one file per
// (HLSL as the compiler sees it, entry point, profile, slots, flags, compiler versions, our format
// version) under $XDG_CACHE_HOME/glowapp/shaders (or ~/.cache/glowapp/shaders). Entries are never
// trusted: each carries a magic, a version, its full key and a checksum, is bounds-checked and
// validated field by field; anything wrong is a miss and the entry is rewritten. The GLSL still goes
// through the driver's compile. GLOWAPP_SHADER_CACHE=0 turns the cache off. Left out: eviction and
// size limits (entries are a few kilobytes and keyed by content), GL program binaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx10/effect/compile/shader_compiler.h"

namespace d3dx10 {

// The full key: every input that changes the compiled result, in one byte string.
std::string ShaderCacheKey(const std::string& hlsl, const std::string& entry, const std::string& profile,
                           const ResourceSlots& slots, std::uint32_t hlslFlags, std::uint32_t fxFlags);

// The cache directory from the environment, created (0700) on first use; std::nullopt when the cache
// is turned off or there is no place for it, and, with one line on stderr, when it or a folder
// between it and XDG_CACHE_HOME is not the user's own (another owner than the user or root, or
// writable by group or others), since whoever can write there picks the shaders that run. A
// directory that cannot be written still comes back: stores into it fail quietly.
std::optional<std::filesystem::path> ShaderCacheDirectory();
// The same, saying where the folder is (when there is a place for it) and why it is not used.
std::optional<std::filesystem::path> ShaderCacheDirectory(std::filesystem::path* folder, std::string* whyNot);

// The file an entry for `key` lives in.
std::filesystem::path ShaderCacheFile(const std::filesystem::path& directory, const std::string& key);

// An entry as stored: magic "GLSC", version, key, shader blob, uniform blocks, checksum.
std::vector<std::uint8_t> EncodeShaderCacheEntry(const std::string& key, const CompiledShader& shader);

// Parses an entry; false for anything malformed or for another key. Never reads past `size`.
bool DecodeShaderCacheEntry(const void* data, std::size_t size, const std::string& key, CompiledShader& out);

bool LoadCachedShader(const std::filesystem::path& directory, const std::string& key, CompiledShader& out);

// Writes to a temporary file and renames it over the entry; failures are ignored.
void StoreCachedShader(const std::filesystem::path& directory, const std::string& key, const CompiledShader& shader);

// The preprocessed text of an effect, cached too so a warm start never starts glslang: keyed by
// the source, its name and directory and the defines; valid only while every file it included
// still has the contents it had (each is re-read and compared by size and hash).
std::string PreprocessCacheKey(std::string_view source, const std::string& fileName,
                               const std::filesystem::path& directory, const D3D10_SHADER_MACRO* pDefines);
bool LoadCachedPreprocess(const std::filesystem::path& directory, const std::string& key, std::string& text);
void StoreCachedPreprocess(const std::filesystem::path& directory, const std::string& key, const std::string& text,
                           const std::vector<IncludedFile>& includes);

// GLOWAPP_TRACE_STARTUP=1: phase timings of start-up go to stderr.
bool StartupTraceEnabled();

}  // namespace d3dx10
