// D3DX10CreateEffectFromFileW / FromMemory: read, preprocess, parse the effect syntax, compile each
// (entry point, profile) once or take it from the shader cache, and build the effect on the device.
// Every failure prints the compiler's or our own "file:line: text" lines to stderr and, when asked,
// returns them in a blob. GLOWAPP_TRACE_STARTUP=1 prints where an effect's creation spent its time.
// A relative file name is looked for where win::FindAsset looks (the working directory first).
// Left out: include handlers (ID3D10Include), effect pools and thread pumps (must be null).
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/d3dx10/asset_record.h"
#include "platform/d3dx10/effect/compile/shader_cache.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/d3dx10/effect/front/fx_entry_source.h"
#include "platform/d3dx10/effect/front/fx_parser.h"
#include "platform/d3dx10/effect/runtime/effect.h"
#include "platform/win/asset_lookup.h"
#include "platform/win/file.h"
#include "platform/win/text.h"

namespace d3dx10 {
namespace {

// Turns effect source text, from a file or from memory, into an effect on the device, with both
// exported entry points meeting in CreateEffect and leaving through Finish. CreateEffect fixes the
// slot numbers from the parse, CompileShaders makes or loads shaders against those slots, and
// Effect::Build consumes both. One error string travels by reference through the steps, and Finish
// reports it, copies it into the caller's blob and stores the result code. If a build that used
// cached shaders fails, everything is compiled from source and built a second time. EffectTimings
// collects the figures for the startup trace along the way.
HRESULT Finish(HRESULT hr, const std::string& errors, ID3D10Blob** ppErrors, HRESULT* pHResult) {
    ReportAssetError(errors);
    // The caller's pointer is cleared first, so it reads null when there are no messages or the
    // blob cannot be made. A failure to make the blob does not change the HRESULT returned.
    if (ppErrors != nullptr) {
        *ppErrors = nullptr;
        // The messages with their terminating zero, as the compiler's error blobs hold them.
        if (!errors.empty() && SUCCEEDED(D3D10CreateBlob(errors.size() + 1, ppErrors))) {
            std::memcpy((*ppErrors)->GetBufferPointer(), errors.c_str(), errors.size() + 1);
        }
    }
    if (pHResult != nullptr) *pHResult = hr;
    return hr;
}

using Clock = std::chrono::steady_clock;

// Moves the mark to now as it measures, so successive calls on one mark time adjoining phases
// without a gap: CreateEffect's first call gives the preprocessing time and the next the parsing
// time alone.
double MsSince(Clock::time_point& since) {
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - since).count();
    since = now;
    return ms;
}

// cacheMs covers only the shader cache; a lookup of preprocessed text counts in preprocessMs. The
// count of shaders is of distinct entry points, not of uses by passes. fromCache is more than a
// statistic: CreateEffect decides by it whether a failed build may be retried.
struct EffectTimings {
    double preprocessMs = 0, parseMs = 0, cacheMs = 0, buildMs = 0;
    CompileTimings compile;
    int shaders = 0, fromCache = 0;
};

// The effect indexes its buffer, texture and sampler lists with these slots and casts the device
// shader by stage; a cached shader is only used when both fit what is being asked for.
bool FitsEffect(const CompiledShader& shader, const std::string& profile, const ResourceSlots& slots) {
    // Whatever starts with neither "vs" nor "gs" is provisionally taken as a pixel shader; the
    // check below then insists on "ps". A profile "xx_4_0" would therefore map to Pixel and still
    // be refused, while for the other two stages the prefix test is against an empty string and
    // passes.
    const d3d10::ShaderStage stage = profile.starts_with("vs")   ? d3d10::ShaderStage::Vertex
                                     : profile.starts_with("gs") ? d3d10::ShaderStage::Geometry
                                                                 : d3d10::ShaderStage::Pixel;
    if (shader.bytecode.stage != stage || !profile.starts_with(stage == d3d10::ShaderStage::Pixel ? "ps" : "")) return false;
    for (const d3d10::ShaderConstantBuffer& cb : shader.bytecode.constantBuffers) {
        // Slots count from zero, so with two constant buffers 0 and 1 fit and 2 does not.
        if (cb.slot >= slots.cbuffers.size()) return false;
    }
    for (const d3d10::ShaderCombinedSampler& cs : shader.bytecode.samplers) {
        if (cs.textureSlot >= slots.textures.size()) return false;
        // The marker for a texture read without a sampler is no index, so it is exempt from the
        // range test; BindingsOf skips it in the same way.
        if (cs.samplerSlot != d3d10::kNoSamplerSlot && cs.samplerSlot >= slots.samplers.size()) return false;
    }
    return true;
}

// Direct3D 10's limit on constant buffers, checked on what the compiler made of them and reported
// at the variable that goes beyond it.
bool CheckLimits(const fx::ParsedEffect& parsed, const CompiledShader& shader, std::string& errors) {
    // A float4 constant takes 16 bytes. The limit and the member's end are computed in 64 bits, so
    // a huge offset plus size cannot wrap round to a small number and pass.
    constexpr std::uint64_t kBufferBytes = std::uint64_t{fx::kMaxConstantsPerBuffer} * 16;
    for (const UniformBlock& block : shader.blocks) {
        // The name serves only the message. A slot outside the parsed list is reported as
        // "$Global" instead of being used as an index.
        const std::string& cbuffer = block.slot < parsed.cbuffers.size() ? parsed.cbuffers[block.slot] : "$Global";
        for (const UniformMember& m : block.members) {
            const bool tooMany = m.elements > fx::kMaxArrayElements;
            // A member may end exactly at the buffer's last byte; only one that reaches past it
            // fails. Too many elements is an error even if the member would fit, and that message
            // takes precedence.
            if (!tooMany && std::uint64_t{m.offset} + m.size <= kBufferBytes) continue;
            fx::SourcePosition at{parsed.numerics.empty() ? std::string() : parsed.numerics[0].position.file, 0};
            for (const fx::NumericVariable& v : parsed.numerics) {
                if (v.name == m.name) at = v.position;
            }
            errors += at.file + ":" + std::to_string(at.line) + ": error: '" + m.name + "' " +
                      (tooMany ? "has " + std::to_string(m.elements) + " elements; at most " +
                                     std::to_string(fx::kMaxArrayElements) + " are possible"
                               : "lies beyond the " + std::to_string(fx::kMaxConstantsPerBuffer) +
                                     " float4 constants constant buffer '" + cbuffer + "' can hold") +
                      "\n";
            return false;
        }
    }
    return true;
}

// Compiles each (profile, entry) once however many passes use it; with a cache directory, takes
// what it can from the cache and stores what it had to compile.
bool CompileShaders(const fx::ParsedEffect& parsed, const ResourceSlots& slots, const std::string& fileName,
                    const std::optional<std::filesystem::path>& cache, UINT hlslFlags, UINT fxFlags,
                    std::vector<EffectShader>& shaders, EffectTimings& timings, std::string& errors) {
    // On a retry the caller passes the vector that the first build was given by move, so its
    // contents cannot be relied on.
    shaders.clear();
    for (const fx::TechniqueDecl& t : parsed.techniques) {
        for (const fx::PassDecl& p : t.passes) {
            for (const fx::ShaderRef* ref : {&p.vs, &p.gs, &p.ps}) {
                if (ref->profile.empty()) continue;
                bool known = false;
                // This is the same match the builder's ShaderIndex makes later, so each shader a
                // pass refers to can be found in the finished list. Changing one test without the
                // other would break that lookup.
                for (const EffectShader& s : shaders) known |= s.Is(*ref);
                if (known) continue;
                EffectShader s;
                s.profile = ref->profile;
                s.entry = ref->entry;
                s.arguments = ref->arguments;
                ++timings.shaders;
                const std::string source = fx::EntryPointSource(parsed, *ref);
                std::string key;
                if (cache) {
                    Clock::time_point start = Clock::now();
                    key = ShaderCacheKey(source, s.entry, s.profile, slots, hlslFlags, fxFlags);
                    // A loaded entry that does not fit counts as a miss and is compiled below,
                    // then stored under the same key.
                    const bool hit = LoadCachedShader(*cache, key, s.compiled) && FitsEffect(s.compiled, s.profile, slots);
                    timings.cacheMs += MsSince(start);
                    if (hit) {
                        ++timings.fromCache;
                        // A hit skips CheckLimits, because shaders are stored here only after they
                        // have passed it.
                        shaders.push_back(std::move(s));
                        continue;
                    }
                }
                // Matrices declared neither row_major nor column_major follow the compile's default.
                std::string rowMajor;
                if (hlslFlags & D3D10_SHADER_PACK_MATRIX_ROW_MAJOR) rowMajor = "#pragma pack_matrix(row_major)\n#line 1\n" + source;
                // The limits are checked only on a shader that compiled. The first failure ends
                // the whole effect, and shaders compiled before it stay in the cache if there is
                // one.
                if (!CompileShader(rowMajor.empty() ? source : rowMajor, fileName, s.entry, s.profile, slots, s.compiled, errors,
                                   &timings.compile) ||
                    !CheckLimits(parsed, s.compiled, errors)) {
                    return false;
                }
                if (cache) {
                    Clock::time_point start = Clock::now();
                    StoreCachedShader(*cache, key, s.compiled);
                    timings.cacheMs += MsSince(start);
                }
                shaders.push_back(std::move(s));
            }
        }
    }
    return true;
}

// Messages are appended to errors, and the effect pointer is set only once everything has
// succeeded, so a caller sees null after a failure past the argument check.
HRESULT CreateEffect(std::string_view source, const std::string& fileName, const std::filesystem::path& directory,
                     const D3D10_SHADER_MACRO* pDefines, ID3D10Include* pInclude, LPCSTR pProfile, UINT hlslFlags,
                     UINT fxFlags, ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool, ID3DX10ThreadPump* pPump,
                     ID3D10Effect** ppEffect, std::string& errors) {
    if (ppEffect == nullptr || pDevice == nullptr) return E_INVALIDARG;
    *ppEffect = nullptr;
    if (pInclude != nullptr || pEffectPool != nullptr || pPump != nullptr) {
        errors += fileName + ": error: include handlers, effect pools and thread pumps are not supported\n";
        return E_NOTIMPL;
    }
    // A null profile is accepted, as are the two names listed; the views compare the text, not the
    // pointers.
    if (pProfile != nullptr && std::string_view(pProfile) != "fx_4_0" && std::string_view(pProfile) != "fx_4_1") {
        errors += fileName + ": error: unsupported effect profile " + pProfile + "\n";
        return E_FAIL;
    }

    EffectTimings timings;
    Clock::time_point phase = Clock::now();
    // An empty optional turns off both the preprocess cache and the shader cache.
    const std::optional<std::filesystem::path> cache = ShaderCacheDirectory();
    std::string preprocessed;
    std::string preprocessKey;
    bool preprocessHit = false;
    if (cache) {
        preprocessKey = PreprocessCacheKey(source, fileName, directory, pDefines);
        preprocessHit = LoadCachedPreprocess(*cache, preprocessKey, preprocessed);
    }
    if (!preprocessHit) {
        std::vector<IncludedFile> includes;
        if (!PreprocessEffectSource(source, fileName, directory, pDefines, preprocessed, errors, &includes)) return E_FAIL;
        // The list of included files is stored with the text, since the key is computed before any
        // include has been read.
        if (cache) StoreCachedPreprocess(*cache, preprocessKey, preprocessed, includes);
    }
    timings.preprocessMs = MsSince(phase);
    fx::ParsedEffect parsed;
    if (!fx::ParseEffect(preprocessed, fileName, parsed, errors)) return E_FAIL;
    timings.parseMs = MsSince(phase);

    // A slot number is a position in these lists, and the builder indexes its own lists with it.
    // With textures "a" and "b", "b" is slot 1 and its view lives in m_textures[1], so the order
    // must stay that of the parse.
    ResourceSlots slots;
    slots.cbuffers = parsed.cbuffers;
    for (const auto& t : parsed.textures) slots.textures.push_back(t.name);
    for (const auto& s : parsed.samplers) slots.samplers.push_back(s.name);

    std::vector<EffectShader> shaders;
    if (!CompileShaders(parsed, slots, fileName, cache, hlslFlags, fxFlags, shaders, timings, errors)) return E_FAIL;
    // Build consumes the parse; a retry needs it again.
    const bool mayRetry = timings.fromCache > 0;
    fx::ParsedEffect retryParse;
    // The copy must be taken before the parse is moved into Build, and is made only when a cached
    // shader is in play.
    if (mayRetry) retryParse = parsed;

    // Restarts the mark, so compile and cache time, already counted separately, does not appear
    // again as build time.
    phase = Clock::now();
    Effect* effect = nullptr;
    std::string buildErrors;
    HRESULT hr = Effect::Build(pDevice, std::move(parsed), std::move(shaders), fileName, &effect, buildErrors);
    // Any build failure leads here, not just a rejected shader. With no cached shader involved,
    // compiling again would only repeat the same input, so the failure stands.
    if (FAILED(hr) && mayRetry) {
        // A cached shader the driver rejects is as good as a corrupt entry: compile from source and
        // replace it, so a bad cache never costs more than this one slower start.
        timings = EffectTimings{};
        // Passing no cache keeps the suspect entries from being read again.
        if (!CompileShaders(retryParse, slots, fileName, std::nullopt, hlslFlags, fxFlags, shaders, timings, errors)) {
            return E_FAIL;
        }
        // The cache has a value here, as a retry needs at least one hit. Storing has to come
        // before the second Build, which takes the parse and the shaders away.
        for (const EffectShader& s : shaders) {
            fx::ShaderRef ref;
            ref.entry = s.entry;
            ref.arguments = s.arguments;
            StoreCachedShader(*cache,
                              ShaderCacheKey(fx::EntryPointSource(retryParse, ref), s.entry, s.profile, slots, hlslFlags, fxFlags),
                              s.compiled);
        }
        // Messages of the first attempt are dropped, so a successful retry does not report errors.
        buildErrors.clear();
        hr = Effect::Build(pDevice, std::move(retryParse), std::move(shaders), fileName, &effect, buildErrors);
    }
    errors += buildErrors;
    timings.buildMs = MsSince(phase);
    if (FAILED(hr)) return hr;
    if (StartupTraceEnabled()) {
        std::fprintf(stderr,
                     "startup: effect %s: preprocess %.1f ms%s, parse %.1f ms, shaderc %.1f ms, SPIRV-Cross %.1f ms, "
                     "cache %.1f ms (%d of %d shaders from the cache), device objects %.1f ms\n",
                     fileName.c_str(), timings.preprocessMs, preprocessHit ? " (from the cache)" : "", timings.parseMs, timings.compile.shadercMs,
                     timings.compile.crossMs, timings.cacheMs, timings.fromCache, timings.shaders, timings.buildMs);
    }
    *ppEffect = effect;
    return S_OK;
}

}  // namespace
}  // namespace d3dx10

HRESULT D3DX10CreateEffectFromFileW(LPCWSTR pFileName, const D3D10_SHADER_MACRO* pDefines, ID3D10Include* pInclude,
                                    LPCSTR pProfile, UINT HLSLFlags, UINT FXFlags, ID3D10Device* pDevice,
                                    ID3D10EffectPool* pEffectPool,
                                    ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                    HRESULT* pHResult) {
    std::string errors;
    if (ppEffect != nullptr) *ppEffect = nullptr;
    if (pFileName == nullptr) return d3dx10::Finish(E_INVALIDARG, errors, ppErrors, pHResult);
    const win::AssetLocation asset = win::FindAsset(win::PathFromWindows(pFileName));
    const std::filesystem::path& path = asset.path;
    const std::string name = path.string();
    // Recorded before the read, so a file that cannot be opened is recorded too.
    d3dx10::RecordAssetFile(path);
    std::string text;
    const win::FileResult read = win::ReadRegularFile(path, d3dx10::kMaxEffectSourceBytes, text);
    if (!read) {
        errors = name + ": error: cannot open the effect file: " + win::Describe(read) + win::PlacesLookedAt(asset) + "\n";
        // Only a missing file gets its own code; other read failures return E_FAIL and differ in
        // the message alone.
        return d3dx10::Finish(read.status == win::FileStatus::NotFound ? D3D10_ERROR_FILE_NOT_FOUND : E_FAIL, errors,
                              ppErrors, pHResult);
    }
    // The file's own folder is the directory given to preprocessing: "fx/Glow.fx" gives "fx".
    const HRESULT hr = d3dx10::CreateEffect(text, name, path.parent_path(), pDefines, pInclude, pProfile,
                                            HLSLFlags, FXFlags, pDevice, pEffectPool, pPump, ppEffect, errors);
    return d3dx10::Finish(hr, errors, ppErrors, pHResult);
}

HRESULT D3DX10CreateEffectFromMemory(LPCVOID pData, SIZE_T DataLength, LPCSTR pSrcFileName,
                                     const D3D10_SHADER_MACRO* pDefines, ID3D10Include* pInclude, LPCSTR pProfile,
                                     UINT HLSLFlags, UINT FXFlags, ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                     ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                     HRESULT* pHResult) {
    std::string errors;
    if (ppEffect != nullptr) *ppEffect = nullptr;
    // A null pointer with length zero passes as empty source; with any other length it is refused
    // without a message.
    if (pData == nullptr && DataLength != 0) return d3dx10::Finish(E_INVALIDARG, errors, ppErrors, pHResult);
    // The name appears in messages and also supplies the directory, so the default "memory" gives
    // an empty one.
    const std::string name = pSrcFileName != nullptr ? pSrcFileName : "memory";
    // The length bounds the text, so the caller's data needs no terminating zero.
    const std::string_view source(static_cast<const char*>(pData), pData ? DataLength : 0);
    const HRESULT hr = d3dx10::CreateEffect(source, name, std::filesystem::path(name).parent_path(), pDefines, pInclude,
                                            pProfile, HLSLFlags, FXFlags, pDevice, pEffectPool, pPump, ppEffect, errors);
    return d3dx10::Finish(hr, errors, ppErrors, pHResult);
}
