// D3DCompile over the effect compiler: the source goes through the effects' preprocessing (and its
// bounds) and their front end (so one entry point is compiled from the declarations it reaches),
// resources get Direct3D's slots (register() first, then the lowest free ones), and the compile
// itself is CompileShader, isolated in the compile server, with the shader cache in front of it.
// The compiler's "file:line[:column]: error: text" lines become "file(line,col): error X####: text".
#include "platform/d3dx10/d3dcompiler.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <exception>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/d3dx10/effect/compile/shader_cache.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/d3dx10/effect/front/fx_entry_source.h"
#include "platform/d3dx10/effect/front/fx_parser.h"
#include "platform/d3dx10/effect/front/fx_tokenizer.h"

namespace d3dx10 {
namespace {

// The compiler's message numbers for what glslang's words say; anything else is reported as a
// syntax error (X3000), the number the compiler gives to what it cannot parse.
struct MessageCode {
    const char* words;
    const char* code;
};
constexpr MessageCode kMessageCodes[] = {
    {"undeclared identifier", "X3004"},
    {"unknown variable", "X3004"},
    {"is not convertible", "X3017"},
    {"redefinition", "X3003"},
    {"cannot convert", "X3017"},
    {"no matching overloaded function", "X3013"},
    {"entrypoint not found", "X3501"},
    {"wrong number of", "X3013"},
    {"l-value", "X3025"},
};

const char* CodeOf(std::string_view message) {
    for (const MessageCode& m : kMessageCodes) {
        if (message.find(m.words) != std::string_view::npos) return m.code;
    }
    return "X3000";
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Line `number` (from 1) of `text`; empty when there is none.
std::string_view LineOf(std::string_view text, int number) {
    std::size_t start = 0;
    for (int i = 1; i < number; ++i) {
        start = text.find('\n', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// 1-based column of `token` as a whole word in `line`; 0 when it is not there.
int WordColumn(std::string_view line, std::string_view token) {
    if (token.empty()) return 0;
    const bool word = IsIdentifierChar(token.front()) && IsIdentifierChar(token.back());
    for (std::size_t at = line.find(token); at != std::string_view::npos; at = line.find(token, at + 1)) {
        const std::size_t end = at + token.size();
        if (!word || ((at == 0 || !IsIdentifierChar(line[at - 1])) && (end == line.size() || !IsIdentifierChar(line[end])))) {
            return static_cast<int>(at) + 1;
        }
    }
    return 0;
}

// The messages of the effect compiler as the compiler writes them. Errors only: glslang's
// warnings and its closing summary have no counterpart there. A line without a position (the
// compile server's own, "where: error: text") is placed at (1,1) of the source; a position
// without a column takes the first whole-word occurrence of the token the message quotes on that
// line of the source when it is the source in memory, else 1.
std::string FormatMessages(std::string_view messages, const std::string& fileName, std::string_view source) {
    static const std::regex kPositioned(R"(^(.+?):(\d+)(?::(\d+))?: error: (.*)$)");
    static const std::regex kUnpositioned(R"(^.*?: error: (.*)$)");
    static const std::regex kQuoted(R"(^'([^']+)' : .*$)");
    std::string out;
    std::smatch m;
    for (std::size_t start = 0; start < messages.size();) {
        std::size_t end = messages.find('\n', start);
        if (end == std::string_view::npos) end = messages.size();
        const std::string line(messages.substr(start, end - start));
        start = end + 1;
        std::string file = fileName;
        int row = 1;
        int column = 0;
        std::string text;
        if (std::regex_match(line, m, kPositioned)) {
            file = m[1].str();
            row = static_cast<int>(std::min<long>(std::strtol(m[2].str().c_str(), nullptr, 10), 1 << 30));
            if (m[3].matched) column = static_cast<int>(std::min<long>(std::strtol(m[3].str().c_str(), nullptr, 10), 1 << 30));
            text = m[4].str();
            std::smatch q;
            if (column == 0 && file == fileName && std::regex_match(text, q, kQuoted)) {
                column = WordColumn(LineOf(source, row), q[1].str());
            }
        } else if (std::regex_match(line, m, kUnpositioned)) {
            text = m[1].str();
        } else {
            continue;
        }
        out += file + "(" + std::to_string(row) + "," + std::to_string(column > 0 ? column : 1) + "): error " + CodeOf(text) +
               ": " + text + "\n";
    }
    return out;
}

// The register() each declaration names: the declared name before the ':' (past any array
// brackets) -> the register's class letter and number. Packing offsets (c-registers, packoffset)
// are the compiler's business.
struct Register {
    char kind;
    std::uint32_t index;
};

std::map<std::string, Register, std::less<>> ExplicitRegisters(const std::vector<fx::Token>& tokens) {
    std::map<std::string, Register, std::less<>> out;
    for (std::size_t i = 1; i + 2 < tokens.size(); ++i) {
        const fx::Token& t = tokens[i];
        if (t.kind != fx::Tok::Ident || t.text != "register") continue;
        if (tokens[i - 1].kind != fx::Tok::Punct || tokens[i - 1].text != ":") continue;
        if (tokens[i + 1].kind != fx::Tok::Punct || tokens[i + 1].text != "(") continue;
        const fx::Token& r = tokens[i + 2];
        if (r.kind != fx::Tok::Ident || r.text.size() < 2) continue;
        const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(r.text[0])));
        if (kind != 'b' && kind != 't' && kind != 's') continue;
        std::uint32_t index = 0;
        bool digits = r.text.size() <= 4;
        for (std::size_t k = 1; k < r.text.size() && digits; ++k) {
            digits = std::isdigit(static_cast<unsigned char>(r.text[k])) != 0;
            index = index * 10 + static_cast<std::uint32_t>(r.text[k] - '0');
        }
        if (!digits) continue;
        // Back over `[...]` to the declared name.
        std::size_t n = i - 1;
        int depth = 0;
        while (n > 0) {
            --n;
            const fx::Token& b = tokens[n];
            if (b.kind == fx::Tok::Punct && b.text == "]") ++depth;
            else if (b.kind == fx::Tok::Punct && b.text == "[") --depth;
            else if (depth == 0) break;
        }
        if (tokens[n].kind == fx::Tok::Ident) out.emplace(std::string(tokens[n].text), Register{kind, index});
    }
    return out;
}

// Slots for `names` (in declaration order): register() first, then the lowest free slot. An
// empty name marks a slot nothing takes. False, with the message, when two names want one slot or
// a slot is beyond `count`.
bool AssignSlots(const std::vector<std::string>& names, char kind, std::uint32_t count,
                 const std::map<std::string, Register, std::less<>>& registers, std::vector<std::string>& slots,
                 std::string& message) {
    slots.clear();
    std::vector<const std::string*> rest;
    for (const std::string& name : names) {
        const auto r = registers.find(name);
        if (r == registers.end() || r->second.kind != kind) {
            rest.push_back(&name);
            continue;
        }
        if (r->second.index >= count) {
            message = "'" + name + "': register " + kind + std::to_string(r->second.index) + " is beyond the last (" + kind +
                      std::to_string(count - 1) + ")";
            return false;
        }
        if (slots.size() <= r->second.index) slots.resize(r->second.index + 1);
        if (!slots[r->second.index].empty()) {
            message = "overlapping register semantics not yet implemented '" + std::string(1, kind) +
                      std::to_string(r->second.index) + "' ('" + slots[r->second.index] + "' and '" + name + "')";
            return false;
        }
        slots[r->second.index] = name;
    }
    std::size_t next = 0;
    for (const std::string* name : rest) {
        while (next < slots.size() && !slots[next].empty()) ++next;
        if (next >= count) {
            message = "more than " + std::to_string(count) + " " + kind + "-registers are needed";
            return false;
        }
        if (next >= slots.size()) slots.resize(next + 1);
        slots[next++] = *name;
    }
    return true;
}

// Direct3D 10's limit on a constant buffer, on what the compiler made of it.
bool WithinBufferLimits(const CompiledShader& shader, std::string& message) {
    constexpr std::uint64_t kBufferBytes = std::uint64_t{fx::kMaxConstantsPerBuffer} * 16;
    for (const UniformBlock& block : shader.blocks) {
        for (const UniformMember& m : block.members) {
            if (m.elements <= fx::kMaxArrayElements && std::uint64_t{m.offset} + m.size <= kBufferBytes) continue;
            message = "'" + m.name + "': constant buffer b" + std::to_string(block.slot) + " holds at most " +
                      std::to_string(fx::kMaxConstantsPerBuffer) + " float4 constants";
            return false;
        }
    }
    return true;
}

d3d10::ShaderStage StageOfProfile(const std::string& profile) {
    return profile.starts_with("vs")   ? d3d10::ShaderStage::Vertex
           : profile.starts_with("gs") ? d3d10::ShaderStage::Geometry
                                       : d3d10::ShaderStage::Pixel;
}

HRESULT BlobOf(const void* data, std::size_t size, ID3DBlob** out) {
    HRESULT hr = D3D10CreateBlob(size, out);
    if (SUCCEEDED(hr) && size > 0) std::memcpy((*out)->GetBufferPointer(), data, size);
    return hr;
}

// Compiles, appending the compiler's own messages ("file:line: error: text") to `errors`.
bool Compile(std::string_view source, const std::string& fileName, const D3D_SHADER_MACRO* pDefines, const std::string& entry,
             const std::string& profile, UINT flags, CompiledShader& out, std::string& errors) {
    if (source.size() > kMaxEffectSourceBytes) {
        errors += fileName + ":1: error: the source is larger than " + std::to_string(kMaxEffectSourceBytes) + " bytes\n";
        return false;
    }
    std::string preprocessed;
    if (!PreprocessEffectSource(source, fileName, std::filesystem::path(fileName).parent_path(), pDefines, preprocessed, errors)) {
        return false;
    }
    fx::ParsedEffect parsed;
    if (!fx::ParseEffect(preprocessed, fileName, parsed, errors)) return false;
    if (fx::EntryFunction(parsed, entry) == nullptr) {
        errors += fileName + ":1: error: '" + entry + "': entrypoint not found\n";
        return false;
    }
    fx::ShaderRef ref;
    ref.assigned = true;
    ref.profile = profile;
    ref.entry = entry;
    std::string hlsl = fx::EntryPointSource(parsed, ref);
    // The packing flags are the pragma's default for the whole source; the #line keeps the
    // compiler's line numbers the source's.
    if ((flags & D3DCOMPILE_PACK_MATRIX_ROW_MAJOR) != 0) {
        hlsl.insert(0, "#pragma pack_matrix(row_major)\n#line 1\n");
    } else if ((flags & D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR) != 0) {
        hlsl.insert(0, "#pragma pack_matrix(column_major)\n#line 1\n");
    }

    std::vector<fx::Token> tokens;
    std::string scratch = preprocessed;
    std::vector<std::string> files{fileName};
    std::string ignored;
    fx::Tokenizer(preprocessed, scratch, files).Run(tokens, ignored);
    const auto registers = ExplicitRegisters(tokens);

    // What the entry point reaches: every identifier of its source, counted. A texture or sampler
    // it does not reach was blanked from that source; a constant buffer is always kept whole, so
    // it is read when one of its members occurs more often than the buffer's own text names it.
    std::unordered_map<std::string_view, std::uint32_t> uses, declared;
    std::vector<fx::Token> entryTokens;
    std::string entryScratch = hlsl;
    fx::Tokenizer(hlsl, entryScratch, files).Run(entryTokens, ignored);
    for (const fx::Token& t : entryTokens) {
        if (t.kind == fx::Tok::Ident) ++uses[t.text];
    }
    std::size_t d = 0;
    for (const fx::Token& t : tokens) {
        while (d < parsed.decls.size() && parsed.decls[d].end <= t.begin) ++d;
        if (t.kind == fx::Tok::Ident && d < parsed.decls.size() && parsed.decls[d].always && parsed.decls[d].begin <= t.begin) {
            ++declared[t.text];
        }
    }
    const auto reached = [&](const std::string& name) {
        const auto u = uses.find(name);
        const auto n = declared.find(name);
        return u != uses.end() && u->second > (n == declared.end() ? 0 : n->second);
    };
    // Read buffers take the lowest free slots. The compiler leaves the others out of the code, so
    // the slots listed for them after the read ones are never bound.
    std::vector<bool> read(parsed.cbuffers.size(), false), present(parsed.cbuffers.size(), false);
    for (const fx::NumericVariable& v : parsed.numerics) {
        if (v.cbuffer >= parsed.cbuffers.size()) continue;
        present[v.cbuffer] = true;
        if (reached(v.name)) read[v.cbuffer] = true;
    }
    std::vector<std::string> cbuffers;
    for (const bool pass : {true, false}) {
        for (std::size_t i = 0; i < parsed.cbuffers.size(); ++i) {
            if (i == 0 && !present[0]) continue;  // no globals: no $Globals
            if (read[i] == pass) cbuffers.push_back(parsed.cbuffers[i]);
        }
    }
    std::vector<std::string> textures, samplers;
    for (const fx::TextureDecl& t : parsed.textures) {
        if (uses.count(t.name) != 0) textures.push_back(t.name);
    }
    for (const fx::SamplerDecl& s : parsed.samplers) {
        if (uses.count(s.name) != 0) samplers.push_back(s.name);
    }
    ResourceSlots slots;
    std::string message;
    if (!AssignSlots(cbuffers, 'b', D3D10_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT, registers, slots.cbuffers, message) ||
        !AssignSlots(textures, 't', D3D10_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT, registers, slots.textures, message) ||
        !AssignSlots(samplers, 's', D3D10_COMMONSHADER_SAMPLER_SLOT_COUNT, registers, slots.samplers, message)) {
        errors += fileName + ":1: error: " + message + "\n";
        return false;
    }

    const std::optional<std::filesystem::path> cache = ShaderCacheDirectory();
    std::string key;
    if (cache) {
        key = ShaderCacheKey(hlsl, entry, profile, slots, 0, 0);
        if (LoadCachedShader(*cache, key, out) && out.bytecode.stage == StageOfProfile(profile)) return true;
    }
    if (!CompileShader(hlsl, fileName, entry, profile, slots, out, errors)) return false;
    if (!WithinBufferLimits(out, message)) {
        errors += fileName + ":1: error: " + message + "\n";
        return false;
    }
    if (cache) StoreCachedShader(*cache, key, out);
    return true;
}

}  // namespace
}  // namespace d3dx10

HRESULT D3DCompile(LPCVOID pSrcData, SIZE_T SrcDataSize, LPCSTR pSourceName, const D3D_SHADER_MACRO* pDefines,
                   ID3DInclude* pInclude, LPCSTR pEntrypoint, LPCSTR pTarget, UINT Flags1, UINT Flags2, ID3DBlob** ppCode,
                   ID3DBlob** ppErrorMsgs) {
    (void)Flags2;
    if (ppCode != nullptr) *ppCode = nullptr;
    if (ppErrorMsgs != nullptr) *ppErrorMsgs = nullptr;
    if ((pSrcData == nullptr && SrcDataSize != 0) || pEntrypoint == nullptr || pTarget == nullptr || ppCode == nullptr) {
        return E_INVALIDARG;
    }
    if (pInclude != nullptr && pInclude != D3D_COMPILE_STANDARD_FILE_INCLUDE) return E_NOTIMPL;
    const std::string fileName = pSourceName != nullptr ? pSourceName : "memory";
    const std::string_view source(static_cast<const char*>(pSrcData), pSrcData != nullptr ? SrcDataSize : 0);
    d3dx10::CompiledShader compiled;
    std::string errors;
    bool ok = false;
    try {
        ok = d3dx10::Compile(source, fileName, pDefines, pEntrypoint, pTarget, Flags1, compiled, errors);
    } catch (const std::exception& e) {
        errors += fileName + ":1: error: " + e.what() + "\n";
    }
    if (!ok) {
        if (ppErrorMsgs != nullptr) {
            std::string text = d3dx10::FormatMessages(errors, fileName, source);
            if (text.empty()) text = fileName + "(1,1): error X3000: compilation failed\n";
            d3dx10::BlobOf(text.c_str(), text.size() + 1, ppErrorMsgs);
        }
        return E_FAIL;
    }
    return d3dx10::BlobOf(compiled.blob.data(), compiled.blob.size(), ppCode);
}

HRESULT D3DCreateBlob(SIZE_T Size, ID3DBlob** ppBlob) { return D3D10CreateBlob(Size, ppBlob); }
