// D3DX10CreateEffectFromFileW / FromMemory: read, preprocess, parse the effect syntax, compile each
// (entry point, profile) once, and build the effect on the device. Every failure prints the
// compiler's or our own "file:line: text" lines to stderr and, when asked, returns them in a blob.
// Left out: include handlers (ID3D10Include), effect pools and thread pumps (must be null).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/d3dx10/effect.h"
#include "platform/d3dx10/fx_parser.h"
#include "platform/d3dx10/shader_compiler.h"
#include "platform/win/text.h"

namespace d3dx10 {
namespace {

// Two exported entry points turn a file or a memory block into source text, a display name and a
// directory, and hand these to CreateEffect. There the text passes through the preprocessor, the
// parser, the shader compiler and Effect::Build, each stage using the previous one's result and
// ending the run on failure. One errors string, owned by the entry point, collects messages along
// the way. Every return of an entry point goes through Finish, which reports that string and
// passes the result code on.
class Blob final : public com::Object<ID3D10Blob> {
public:
    explicit Blob(std::string text) : m_data(std::move(text)) {}
    LPVOID GetBufferPointer() override { return m_data.data(); }
    // std::string keeps a zero after its last character, so counting it stays within the buffer:
    // four characters of text give a size of 5.
    SIZE_T GetBufferSize() override { return m_data.size() + 1; }  // with the terminating zero

private:
    std::string m_data;
};

// Prints and returns text whatever hr says, so messages gathered during a successful run also
// reach the caller. With no text *ppErrors is set to null; otherwise the caller owns the new blob.
HRESULT Finish(HRESULT hr, const std::string& errors, ID3D10Blob** ppErrors, HRESULT* pHResult) {
    if (!errors.empty()) {
        std::fputs(errors.c_str(), stderr);
        if (errors.back() != '\n') std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    if (ppErrors != nullptr) *ppErrors = errors.empty() ? nullptr : new Blob(errors);
    if (pHResult != nullptr) *pHResult = hr;
    return hr;
}

HRESULT CreateEffect(std::string_view source, const std::string& fileName, const std::filesystem::path& directory,
                     const D3D10_SHADER_MACRO* pDefines, ID3D10Include* pInclude, LPCSTR pProfile,
                     ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool, ID3DX10ThreadPump* pPump,
                     ID3D10Effect** ppEffect, std::string& errors) {
    if (ppEffect == nullptr || pDevice == nullptr) return E_INVALIDARG;
    *ppEffect = nullptr;
    if (pInclude != nullptr || pEffectPool != nullptr || pPump != nullptr) {
        errors += fileName + ": error: include handlers, effect pools and thread pumps are not supported\n";
        return E_NOTIMPL;
    }
    // A null profile is accepted; wrapping in string_view makes the comparison go by characters,
    // not by pointer.
    if (pProfile != nullptr && std::string_view(pProfile) != "fx_4_0" && std::string_view(pProfile) != "fx_4_1") {
        errors += fileName + ": error: unsupported effect profile " + pProfile + "\n";
        return E_FAIL;
    }

    std::string preprocessed;
    if (!PreprocessEffectSource(source, fileName, directory, pDefines, preprocessed, errors)) return E_FAIL;
    fx::ParsedEffect parsed;
    if (!fx::ParseEffect(preprocessed, fileName, parsed, errors)) return E_FAIL;

    ResourceSlots slots;
    // Names are copied here because parsed is moved into Effect::Build below. Index 0 of cbuffers
    // is "$Global", put there by the parser.
    slots.cbuffers = parsed.cbuffers;
    for (const auto& t : parsed.textures) slots.textures.push_back(t.name);
    for (const auto& s : parsed.samplers) slots.samplers.push_back(s.name);

    // Each (profile, entry) compiles once however many passes use it.
    std::vector<EffectShader> shaders;
    for (const fx::TechniqueDecl& t : parsed.techniques) {
        for (const fx::PassDecl& p : t.passes) {
            for (const fx::ShaderRef* ref : {&p.vs, &p.gs, &p.ps}) {
                // An empty profile means the pass sets no shader, or NULL, for that stage.
                if (ref->profile.empty()) continue;
                bool known = false;
                // Passes that name (vs_4_0, VS) twice and (ps_4_0, PS) once leave two entries in
                // shaders.
                for (const EffectShader& s : shaders) known |= s.profile == ref->profile && s.entry == ref->entry;
                if (known) continue;
                EffectShader s;
                s.profile = ref->profile;
                s.entry = ref->entry;
                if (!CompileShader(parsed.hlsl, fileName, s.entry, s.profile, slots, s.compiled, errors)) return E_FAIL;
                shaders.push_back(std::move(s));
            }
        }
    }

    Effect* effect = nullptr;
    // Takes over parsed and shaders, so neither can be used afterwards. *ppEffect stays null if
    // this fails.
    const HRESULT hr = Effect::Build(pDevice, std::move(parsed), std::move(shaders), fileName, &effect, errors);
    if (FAILED(hr)) return hr;
    *ppEffect = effect;
    return S_OK;
}

}  // namespace
}  // namespace d3dx10

HRESULT D3DX10CreateEffectFromFileW(LPCWSTR pFileName, const D3D10_SHADER_MACRO* pDefines, ID3D10Include* pInclude,
                                    LPCSTR pProfile, UINT, UINT, ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                    ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                    HRESULT* pHResult) {
    std::string errors;
    // Cleared before any check, so the early returns below leave null too.
    if (ppEffect != nullptr) *ppEffect = nullptr;
    if (pFileName == nullptr) return d3dx10::Finish(E_INVALIDARG, errors, ppErrors, pHResult);
    const std::filesystem::path path = win::PathFromWindows(pFileName);
    const std::string name = path.string();
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // On Linux a directory can be opened as a stream, hence the extra test; the error_code
    // overload reports trouble without throwing.
    if (!in || std::filesystem::is_directory(path, ec)) {
        errors = name + ": error: cannot open the effect file\n";
        return d3dx10::Finish(D3D10_ERROR_FILE_NOT_FOUND, errors, ppErrors, pHResult);
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The temporary from text.str() lives until the call returns, which is as long as the
    // string_view parameter needs it.
    const HRESULT hr = d3dx10::CreateEffect(text.str(), name, path.parent_path(), pDefines, pInclude, pProfile, pDevice,
                                            pEffectPool, pPump, ppEffect, errors);
    return d3dx10::Finish(hr, errors, ppErrors, pHResult);
}

HRESULT D3DX10CreateEffectFromMemory(LPCVOID pData, SIZE_T DataLength, LPCSTR pSrcFileName,
                                     const D3D10_SHADER_MACRO* pDefines, ID3D10Include* pInclude, LPCSTR pProfile,
                                     UINT, UINT, ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                     ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                     HRESULT* pHResult) {
    std::string errors;
    if (ppEffect != nullptr) *ppEffect = nullptr;
    // Null with length 0 is let through and becomes an empty source; null with a length is
    // refused.
    if (pData == nullptr && DataLength != 0) return d3dx10::Finish(E_INVALIDARG, errors, ppErrors, pHResult);
    const std::string name = pSrcFileName != nullptr ? pSrcFileName : "memory";
    // The length decides here: the data needs no terminating zero.
    const std::string_view source(static_cast<const char*>(pData), pData ? DataLength : 0);
    const HRESULT hr = d3dx10::CreateEffect(source, name, std::filesystem::path(name).parent_path(), pDefines, pInclude, pProfile,
                                            pDevice, pEffectPool, pPump, ppEffect, errors);
    return d3dx10::Finish(hr, errors, ppErrors, pHResult);
}
