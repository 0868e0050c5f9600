// The effect-only front end: a tokenizer that keeps byte ranges and source lines, and a flat,
// non-recursive scan of the top-level declarations. HLSL function bodies and types are skipped by
// bracket matching; only what the effect runtime needs is understood. Blanking (spaces, newlines
// kept) removes the effect syntax so the HLSL compiler's line numbers stay right.
#include "platform/d3dx10/fx_parser.h"

#include <cstdint>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace d3dx10::fx {
namespace {

enum class Tok { Ident, Number, String, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint32_t file = 0;
    int line = 0;
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits the text into tokens. `#line` directives move the logical position; `#extension` lines
// (the preprocessor's own include marker) are blanked, other directives pass through.
class Tokenizer {
public:
    Tokenizer(std::string_view src, std::string& text, std::vector<std::string>& files)
        : m_src(src), m_text(text), m_files(files) {}

    bool Run(std::vector<Token>& out, std::string& errors) {
        std::size_t i = 0;
        bool lineStart = true;
        while (i < m_src.size()) {
            const char c = m_src[i];
            if (c == '\n') {
                ++m_line;
                lineStart = true;
                ++i;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++i;
                continue;
            }
            if (c == '#' && lineStart) {
                std::size_t e = i;
                while (e < m_src.size() && m_src[e] != '\n') ++e;
                Directive(i, e);
                i = e;
                continue;
            }
            lineStart = false;
            if (c == '/' && i + 1 < m_src.size() && m_src[i + 1] == '/') {
                while (i < m_src.size() && m_src[i] != '\n') ++i;
                continue;
            }
            if (c == '/' && i + 1 < m_src.size() && m_src[i + 1] == '*') {
                i += 2;
                while (i < m_src.size() && !(m_src[i] == '*' && i + 1 < m_src.size() && m_src[i + 1] == '/')) {
                    if (m_src[i] == '\n') ++m_line;
                    ++i;
                }
                if (i >= m_src.size()) {
                    errors += Where() + ": error: unterminated comment\n";
                    return false;
                }
                i += 2;
                continue;
            }
            Token t;
            t.begin = i;
            t.file = m_file;
            t.line = m_line;
            if (IsIdentStart(c)) {
                t.kind = Tok::Ident;
                while (i < m_src.size() && IsIdentChar(m_src[i])) ++i;
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && i + 1 < m_src.size() && std::isdigit(static_cast<unsigned char>(m_src[i + 1])))) {
                t.kind = Tok::Number;
                const bool hex = c == '0' && i + 1 < m_src.size() && (m_src[i + 1] == 'x' || m_src[i + 1] == 'X');
                while (i < m_src.size()) {
                    const char d = m_src[i];
                    if (IsIdentChar(d) || d == '.') {
                        ++i;
                    } else if ((d == '+' || d == '-') && !hex && (m_src[i - 1] == 'e' || m_src[i - 1] == 'E')) {
                        ++i;
                    } else {
                        break;
                    }
                }
            } else if (c == '"') {
                t.kind = Tok::String;
                ++i;
                while (i < m_src.size() && m_src[i] != '"' && m_src[i] != '\n') {
                    if (m_src[i] == '\\' && i + 1 < m_src.size() && m_src[i + 1] != '\n') ++i;
                    ++i;
                }
                if (i >= m_src.size() || m_src[i] != '"') {
                    errors += Where() + ": error: unterminated string\n";
                    return false;
                }
                ++i;
            } else {
                t.kind = Tok::Punct;
                ++i;
            }
            t.end = i;
            t.text = m_src.substr(t.begin, t.end - t.begin);
            out.push_back(t);
        }
        Token end;
        end.begin = end.end = m_src.size();
        end.file = m_file;
        end.line = m_line;
        out.push_back(end);
        return true;
    }

private:
    std::string Where() const { return m_files[m_file] + ":" + std::to_string(m_line); }

    void Directive(std::size_t b, std::size_t e) {
        std::string_view d = m_src.substr(b + 1, e - b - 1);
        std::size_t k = 0;
        while (k < d.size() && (d[k] == ' ' || d[k] == '\t')) ++k;
        std::size_t w = k;
        while (w < d.size() && IsIdentChar(d[w])) ++w;
        const std::string_view word = d.substr(k, w - k);
        if (word == "extension") {
            for (std::size_t p = b; p < e; ++p) m_text[p] = ' ';
            return;
        }
        if (word != "line") return;
        std::size_t p = w;
        while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
        long n = 0;
        std::size_t digits = 0;
        while (p < d.size() && std::isdigit(static_cast<unsigned char>(d[p])) && digits < 9) {
            n = n * 10 + (d[p] - '0');
            ++p;
            ++digits;
        }
        if (digits == 0) return;
        while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
        if (p < d.size() && d[p] == '"') {
            const std::size_t q = d.find('"', p + 1);
            if (q != std::string_view::npos) {
                const std::string name(d.substr(p + 1, q - p - 1));
                std::uint32_t idx = 0;
                while (idx < m_files.size() && m_files[idx] != name) ++idx;
                if (idx == m_files.size()) m_files.push_back(name);
                m_file = idx;
            }
        }
        // The directive names the line that follows it; the newline ending it adds one.
        m_line = static_cast<int>(n) - 1;
    }

    std::string_view m_src;
    std::string& m_text;
    std::vector<std::string>& m_files;
    std::uint32_t m_file = 0;
    int m_line = 1;
};

struct EnumName {
    const char* name;
    UINT value;
};

constexpr EnumName kBools[] = {{"TRUE", 1}, {"FALSE", 0}};
constexpr EnumName kBlends[] = {
    {"ZERO", D3D10_BLEND_ZERO}, {"ONE", D3D10_BLEND_ONE}, {"SRC_COLOR", D3D10_BLEND_SRC_COLOR},
    {"INV_SRC_COLOR", D3D10_BLEND_INV_SRC_COLOR}, {"SRC_ALPHA", D3D10_BLEND_SRC_ALPHA},
    {"INV_SRC_ALPHA", D3D10_BLEND_INV_SRC_ALPHA}, {"DEST_ALPHA", D3D10_BLEND_DEST_ALPHA},
    {"INV_DEST_ALPHA", D3D10_BLEND_INV_DEST_ALPHA}, {"DEST_COLOR", D3D10_BLEND_DEST_COLOR},
    {"INV_DEST_COLOR", D3D10_BLEND_INV_DEST_COLOR}, {"SRC_ALPHA_SAT", D3D10_BLEND_SRC_ALPHA_SAT},
    {"BLEND_FACTOR", D3D10_BLEND_BLEND_FACTOR}, {"INV_BLEND_FACTOR", D3D10_BLEND_INV_BLEND_FACTOR},
    {"SRC1_COLOR", D3D10_BLEND_SRC1_COLOR}, {"INV_SRC1_COLOR", D3D10_BLEND_INV_SRC1_COLOR},
    {"SRC1_ALPHA", D3D10_BLEND_SRC1_ALPHA}, {"INV_SRC1_ALPHA", D3D10_BLEND_INV_SRC1_ALPHA}};
constexpr EnumName kBlendOps[] = {{"ADD", D3D10_BLEND_OP_ADD}, {"SUBTRACT", D3D10_BLEND_OP_SUBTRACT},
                                  {"REV_SUBTRACT", D3D10_BLEND_OP_REV_SUBTRACT}, {"MIN", D3D10_BLEND_OP_MIN},
                                  {"MAX", D3D10_BLEND_OP_MAX}};
constexpr EnumName kComparisons[] = {
    {"NEVER", D3D10_COMPARISON_NEVER}, {"LESS", D3D10_COMPARISON_LESS}, {"EQUAL", D3D10_COMPARISON_EQUAL},
    {"LESS_EQUAL", D3D10_COMPARISON_LESS_EQUAL}, {"GREATER", D3D10_COMPARISON_GREATER},
    {"NOT_EQUAL", D3D10_COMPARISON_NOT_EQUAL}, {"GREATER_EQUAL", D3D10_COMPARISON_GREATER_EQUAL},
    {"ALWAYS", D3D10_COMPARISON_ALWAYS}};
constexpr EnumName kStencilOps[] = {
    {"KEEP", D3D10_STENCIL_OP_KEEP}, {"ZERO", D3D10_STENCIL_OP_ZERO}, {"REPLACE", D3D10_STENCIL_OP_REPLACE},
    {"INCR_SAT", D3D10_STENCIL_OP_INCR_SAT}, {"DECR_SAT", D3D10_STENCIL_OP_DECR_SAT},
    {"INVERT", D3D10_STENCIL_OP_INVERT}, {"INCR", D3D10_STENCIL_OP_INCR}, {"DECR", D3D10_STENCIL_OP_DECR}};
constexpr EnumName kDepthWrite[] = {{"ZERO", D3D10_DEPTH_WRITE_MASK_ZERO}, {"ALL", D3D10_DEPTH_WRITE_MASK_ALL}};
constexpr EnumName kFillModes[] = {{"WIREFRAME", D3D10_FILL_WIREFRAME}, {"SOLID", D3D10_FILL_SOLID}};
constexpr EnumName kCullModes[] = {{"NONE", D3D10_CULL_NONE}, {"FRONT", D3D10_CULL_FRONT}, {"BACK", D3D10_CULL_BACK}};
constexpr EnumName kAddressModes[] = {{"WRAP", D3D10_TEXTURE_ADDRESS_WRAP}, {"MIRROR", D3D10_TEXTURE_ADDRESS_MIRROR},
                                      {"CLAMP", D3D10_TEXTURE_ADDRESS_CLAMP}, {"BORDER", D3D10_TEXTURE_ADDRESS_BORDER},
                                      {"MIRROR_ONCE", D3D10_TEXTURE_ADDRESS_MIRROR_ONCE}};
constexpr EnumName kFilters[] = {
    {"MIN_MAG_MIP_POINT", D3D10_FILTER_MIN_MAG_MIP_POINT},
    {"MIN_MAG_POINT_MIP_LINEAR", D3D10_FILTER_MIN_MAG_POINT_MIP_LINEAR},
    {"MIN_POINT_MAG_LINEAR_MIP_POINT", D3D10_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT},
    {"MIN_POINT_MAG_MIP_LINEAR", D3D10_FILTER_MIN_POINT_MAG_MIP_LINEAR},
    {"MIN_LINEAR_MAG_MIP_POINT", D3D10_FILTER_MIN_LINEAR_MAG_MIP_POINT},
    {"MIN_LINEAR_MAG_POINT_MIP_LINEAR", D3D10_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR},
    {"MIN_MAG_LINEAR_MIP_POINT", D3D10_FILTER_MIN_MAG_LINEAR_MIP_POINT},
    {"MIN_MAG_MIP_LINEAR", D3D10_FILTER_MIN_MAG_MIP_LINEAR},
    {"ANISOTROPIC", D3D10_FILTER_ANISOTROPIC},
    {"COMPARISON_MIN_MAG_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_MAG_MIP_POINT},
    {"COMPARISON_MIN_MAG_POINT_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR},
    {"COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT},
    {"COMPARISON_MIN_POINT_MAG_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR},
    {"COMPARISON_MIN_LINEAR_MAG_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT},
    {"COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR},
    {"COMPARISON_MIN_MAG_LINEAR_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT},
    {"COMPARISON_MIN_MAG_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR},
    {"COMPARISON_ANISOTROPIC", D3D10_FILTER_COMPARISON_ANISOTROPIC}};

// The right-hand side of a state assignment: one name, or numbers (a literal, float4(...), {...}).
struct Value {
    std::string_view name;
    std::vector<double> numbers;
};

bool ParseNumber(std::string_view text, double& out) {
    std::string s(text);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        char* end = nullptr;
        const unsigned long long v = std::strtoull(s.c_str() + 2, &end, 16);
        while (*end == 'u' || *end == 'U' || *end == 'l' || *end == 'L') ++end;
        if (*end != '\0') return false;
        out = static_cast<double>(v);
        return true;
    }
    while (!s.empty() && std::strchr("fFhHuUlL", s.back()) != nullptr) s.pop_back();
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == '\0';
}

class Parser {
public:
    Parser(std::string_view src, const std::string& fileName, ParsedEffect& out, std::string& errors)
        : m_src(src), m_out(out), m_errors(errors) {
        m_files.push_back(fileName);
    }

    bool Run() {
        m_out = ParsedEffect{};
        m_out.hlsl.assign(m_src);
        m_out.cbuffers.push_back("$Global");
        Tokenizer tokenizer(m_src, m_out.hlsl, m_files);
        if (!tokenizer.Run(m_tokens, m_errors)) return false;
        while (!m_failed && Peek().kind != Tok::End) TopLevel();
        if (!m_failed) Validate();
        return !m_failed;
    }

private:
    // --- token access -------------------------------------------------------------------------
    const Token& Peek(std::size_t k = 0) const {
        const std::size_t i = m_pos + k;
        return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
    }
    const Token& Next() {
        const Token& t = Peek();
        if (m_pos + 1 < m_tokens.size()) ++m_pos;
        return t;
    }
    static bool IsPunct(const Token& t, char c) { return t.kind == Tok::Punct && t.text[0] == c; }
    static bool IsWord(const Token& t, std::string_view w) { return t.kind == Tok::Ident && t.text == w; }

    std::string Where(const Token& t) const { return m_files[t.file] + ":" + std::to_string(t.line); }
    SourcePosition Position(const Token& t) const { return {m_files[t.file], t.line}; }

    void Error(const Token& t, const std::string& message) {
        if (m_failed) return;
        m_failed = true;
        m_errors += Where(t) + ": error: " + message + "\n";
    }
    void ErrorAt(const SourcePosition& p, const std::string& message) {
        if (m_failed) return;
        m_failed = true;
        m_errors += p.file + ":" + std::to_string(p.line) + ": error: " + message + "\n";
    }
    std::string Describe(const Token& t) const {
        return t.kind == Tok::End ? std::string("end of file") : "'" + std::string(t.text) + "'";
    }

    bool Expect(char c) {
        if (IsPunct(Peek(), c)) {
            Next();
            return true;
        }
        Error(Peek(), std::string("expected '") + c + "' before " + Describe(Peek()));
        return false;
    }
    bool ExpectIdent(std::string_view& name) {
        if (Peek().kind == Tok::Ident) {
            name = Next().text;
            return true;
        }
        Error(Peek(), "expected a name before " + Describe(Peek()));
        return false;
    }

    void Blank(std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e && i < m_out.hlsl.size(); ++i) {
            if (m_out.hlsl[i] != '\n') m_out.hlsl[i] = ' ';
        }
    }

    // At an opening bracket: moves past its partner. Only the opener's own kind is counted, which
    // is enough to skip well-formed HLSL and never loops longer than the input.
    bool SkipBalanced() {
        const Token& open = Peek();
        const char o = open.text[0];
        const char c = o == '(' ? ')' : o == '[' ? ']' : o == '{' ? '}' : '>';
        int depth = 0;
        while (Peek().kind != Tok::End) {
            const Token& t = Next();
            if (IsPunct(t, o)) ++depth;
            if (IsPunct(t, c) && --depth == 0) return true;
        }
        Error(open, std::string("no matching '") + c + "'");
        return false;
    }

    // Skips `<...>` annotations, blanking them.
    void Annotations() {
        if (!IsPunct(Peek(), '<')) return;
        const std::size_t b = Peek().begin;
        if (SkipBalanced()) Blank(b, m_tokens[m_pos - 1].end);
    }

    // --- top level ----------------------------------------------------------------------------
    void TopLevel() {
        const Token& t = Peek();
        if (IsPunct(t, ';')) {
            Next();
            return;
        }
        if (IsPunct(t, '[')) {  // attributes before a function
            SkipBalanced();
            return;
        }
        if (t.kind != Tok::Ident) {
            Error(t, "unexpected " + Describe(t));
            return;
        }
        const std::string_view w = t.text;
        if (w == "technique10" || w == "technique" || w == "technique11") return Technique();
        if (w == "BlendState" || w == "DepthStencilState" || w == "RasterizerState") return StateObject();
        if (w == "SamplerState" || w == "SamplerComparisonState") return Sampler();
        if (w == "cbuffer" || w == "tbuffer") return ConstantBuffer();
        if (w == "struct") return Struct();
        if (w == "typedef") return SkipStatement();
        if (w == "VertexShader" || w == "PixelShader" || w == "GeometryShader") return ShaderVariable();
        if (w == "string") {
            const std::size_t b = t.begin;
            SkipStatement();
            Blank(b, m_tokens[m_pos - 1].end);
            return;
        }
        Declaration(0);
    }

    // Skips to the ';' that ends a statement at bracket depth 0.
    void SkipStatement() {
        while (Peek().kind != Tok::End) {
            const Token& t = Peek();
            if (IsPunct(t, '{') || IsPunct(t, '(') || IsPunct(t, '[')) {
                if (!SkipBalanced()) return;
                continue;
            }
            Next();
            if (IsPunct(t, ';')) return;
        }
        Error(Peek(), "expected ';' before end of file");
    }

    void Struct() {
        Next();
        std::string_view name;
        if (Peek().kind == Tok::Ident) name = Next().text;
        if (!IsPunct(Peek(), '{')) {
            Error(Peek(), "expected '{' before " + Describe(Peek()));
            return;
        }
        if (!SkipBalanced()) return;
        if (!IsPunct(Peek(), ';')) {
            Error(Peek(), "expected ';' after struct " + std::string(name));
            return;
        }
        Next();
    }

    static bool IsModifier(std::string_view w) {
        return w == "uniform" || w == "extern" || w == "shared" || w == "const" || w == "volatile" ||
               w == "row_major" || w == "column_major" || w == "precise" || w == "static" || w == "inline" ||
               w == "nointerpolation" || w == "linear" || w == "centroid" || w == "noperspective" ||
               w == "groupshared" || w == "snorm" || w == "unorm";
    }
    static bool IsTextureType(std::string_view w) {
        return w.starts_with("Texture") || w.starts_with("RWTexture") || w == "Buffer" || w == "texture";
    }

    // A function or variable declaration at global scope (cbuffer > 0: inside that cbuffer).
    void Declaration(std::uint32_t cbuffer) {
        bool isStatic = false;
        while (Peek().kind == Tok::Ident && IsModifier(Peek().text)) isStatic |= Next().text == "static";
        std::string_view type;
        if (!ExpectIdent(type)) return;
        if (IsPunct(Peek(), '<') && !SkipBalanced()) return;  // vector<float, 4>, Texture2D<float4>
        const Token& nameTok = Peek();
        std::string_view name;
        if (!ExpectIdent(name)) return;
        if (IsPunct(Peek(), '(')) {
            if (cbuffer != 0) {
                Error(nameTok, "function inside a cbuffer");
                return;
            }
            Function(name);
            return;
        }
        const bool texture = IsTextureType(type);
        for (;;) {
            std::string semantic;
            while (IsPunct(Peek(), '[')) {
                if (!SkipBalanced()) return;
            }
            while (IsPunct(Peek(), ':')) {
                Next();
                std::string_view what;
                if (!ExpectIdent(what)) return;
                if (what == "register" || what == "packoffset") {
                    if (!IsPunct(Peek(), '(')) {
                        Error(Peek(), "expected '(' after " + std::string(what));
                        return;
                    }
                    if (!SkipBalanced()) return;
                } else {
                    semantic = what;
                }
            }
            Annotations();
            NumericVariable var;
            var.name = name;
            var.semantic = semantic;
            var.cbuffer = cbuffer;
            var.position = Position(nameTok);
            if (IsPunct(Peek(), '=')) {
                const std::size_t b = Peek().begin;
                Next();
                var.hasInitialValue = true;
                if (!Initializer(var.initialValue)) return;
                // Static values are the compiler's; uniform ones become the buffer's start value.
                if (!isStatic) Blank(b, m_tokens[m_pos - 1].end);
            }
            if (!isStatic) {
                if (texture) {
                    m_out.globals.push_back({GlobalKind::Texture, static_cast<std::uint32_t>(m_out.textures.size())});
                    m_out.textures.push_back({var.name});
                } else {
                    m_out.globals.push_back({GlobalKind::Numeric, static_cast<std::uint32_t>(m_out.numerics.size())});
                    m_out.numerics.push_back(std::move(var));
                }
            }
            if (IsPunct(Peek(), ',')) {
                Next();
                if (!ExpectIdent(name)) return;
                continue;
            }
            Expect(';');
            return;
        }
    }

    // The tokens of an initialiser up to the ',' or ';' that ends it; collects its literals.
    bool Initializer(std::vector<double>& values) {
        int depth = 0;
        bool negate = false;
        while (Peek().kind != Tok::End) {
            const Token& t = Peek();
            if (depth == 0 && (IsPunct(t, ',') || IsPunct(t, ';'))) return true;
            if (IsPunct(t, '(') || IsPunct(t, '{')) ++depth;
            if ((IsPunct(t, ')') || IsPunct(t, '}')) && --depth < 0) {
                Error(t, "unbalanced " + Describe(t) + " in initialiser");
                return false;
            }
            double v = 0;
            if (t.kind == Tok::Number) {
                if (!ParseNumber(t.text, v)) {
                    Error(t, "bad number " + Describe(t));
                    return false;
                }
                values.push_back(negate ? -v : v);
            } else if (IsWord(t, "true") || IsWord(t, "TRUE")) {
                values.push_back(1);
            } else if (IsWord(t, "false") || IsWord(t, "FALSE")) {
                values.push_back(0);
            }
            negate = IsPunct(t, '-');
            Next();
        }
        Error(Peek(), "expected ';' before end of file");
        return false;
    }

    void Function(std::string_view name) {
        m_out.functions.emplace_back(name);
        if (!SkipBalanced()) return;  // parameters
        while (IsPunct(Peek(), ':')) {
            Next();
            std::string_view semantic;
            if (!ExpectIdent(semantic)) return;
        }
        if (IsPunct(Peek(), ';')) {
            Next();
            return;
        }
        if (!IsPunct(Peek(), '{')) {
            Error(Peek(), "expected '{' before " + Describe(Peek()));
            return;
        }
        SkipBalanced();
    }

    void ConstantBuffer() {
        Next();
        std::string_view name;
        if (!ExpectIdent(name)) return;
        const auto index = static_cast<std::uint32_t>(m_out.cbuffers.size());
        m_out.cbuffers.emplace_back(name);
        while (IsPunct(Peek(), ':')) {
            Next();
            std::string_view what;
            if (!ExpectIdent(what)) return;
            if (IsPunct(Peek(), '(') && !SkipBalanced()) return;
        }
        Annotations();
        if (!Expect('{')) return;
        while (!m_failed && !IsPunct(Peek(), '}')) {
            if (Peek().kind == Tok::End) {
                Error(Peek(), "expected '}' before end of file");
                return;
            }
            if (IsPunct(Peek(), ';')) {
                Next();
                continue;
            }
            Declaration(index);
        }
        Next();
        if (IsPunct(Peek(), ';')) Next();
    }

    // VertexShader vs = CompileShader(vs_4_0, VS()); remembered for SetVertexShader(vs).
    void ShaderVariable() {
        const std::size_t b = Peek().begin;
        Next();
        std::string_view name;
        if (!ExpectIdent(name)) return;
        if (!Expect('=')) return;
        ShaderRef ref;
        if (!ShaderExpression(ref, false)) return;
        if (!Expect(';')) return;
        Blank(b, m_tokens[m_pos - 1].end);
        m_shaderVariables[std::string(name)] = ref;
    }

    // NULL | 0 | CompileShader(profile, Entry()) | a shader variable (when allowed).
    bool ShaderExpression(ShaderRef& ref, bool allowVariable) {
        const Token& t = Peek();
        ref.assigned = true;
        ref.position = Position(t);
        if (IsWord(t, "NULL") || (t.kind == Tok::Number && t.text == "0")) {
            Next();
            return true;
        }
        if (IsWord(t, "CompileShader")) {
            Next();
            std::string_view profile, entry;
            if (!Expect('(') || !ExpectIdent(profile) || !Expect(',') || !ExpectIdent(entry) || !Expect('(')) return false;
            if (!IsPunct(Peek(), ')')) {
                Error(Peek(), "entry point " + std::string(entry) + " with arguments is not supported");
                return false;
            }
            Next();
            if (!Expect(')')) return false;
            ref.profile = profile;
            ref.entry = entry;
            return true;
        }
        if (allowVariable && t.kind == Tok::Ident) {
            auto it = m_shaderVariables.find(std::string(t.text));
            if (it == m_shaderVariables.end()) {
                Error(t, "unknown shader " + Describe(t));
                return false;
            }
            Next();
            const SourcePosition p = ref.position;
            ref = it->second;
            ref.position = p;
            return true;
        }
        Error(t, "expected a shader before " + Describe(t));
        return false;
    }

    // --- state blocks -------------------------------------------------------------------------
    // name [index] = value; ... up to the closing '}'. Calls field(name, index, value, token).
    template <class Field>
    void StateBlock(Field&& field) {
        if (!Expect('{')) return;
        while (!m_failed && !IsPunct(Peek(), '}')) {
            if (IsPunct(Peek(), ';')) {
                Next();
                continue;
            }
            const Token& nameTok = Peek();
            std::string_view fieldName;
            if (!ExpectIdent(fieldName)) return;
            int index = -1;
            if (IsPunct(Peek(), '[')) {
                Next();
                double v = 0;
                if (Peek().kind != Tok::Number || !ParseNumber(Peek().text, v) || v < 0 || v > 1e6 || v != static_cast<int>(v)) {
                    Error(Peek(), "expected an index before " + Describe(Peek()));
                    return;
                }
                index = static_cast<int>(v);
                Next();
                if (!Expect(']')) return;
            }
            if (!Expect('=')) return;
            Value value;
            const Token& valueTok = Peek();
            if (!ReadValue(value)) return;
            if (!Expect(';')) return;
            field(fieldName, index, value, nameTok, valueTok);
        }
        if (!m_failed) Next();
    }

    bool ReadValue(Value& v) {
        bool negate = false;
        if (IsPunct(Peek(), '-')) {
            negate = true;
            Next();
        }
        const Token& t = Peek();
        if (t.kind == Tok::Number) {
            double d = 0;
            if (!ParseNumber(t.text, d)) {
                Error(t, "bad number " + Describe(t));
                return false;
            }
            v.numbers.push_back(negate ? -d : d);
            Next();
            return true;
        }
        if (t.kind == Tok::Ident && !IsPunct(Peek(1), '(')) {
            v.name = t.text;
            Next();
            return true;
        }
        if (t.kind == Tok::Ident) Next();  // float4( ... )
        if (!IsPunct(Peek(), '(') && !IsPunct(Peek(), '{')) {
            Error(Peek(), "expected a value before " + Describe(Peek()));
            return false;
        }
        const char close = IsPunct(Next(), '(') ? ')' : '}';
        while (!IsPunct(Peek(), close)) {
            bool neg = false;
            if (IsPunct(Peek(), '-')) {
                neg = true;
                Next();
            }
            double d = 0;
            if (Peek().kind != Tok::Number || !ParseNumber(Peek().text, d)) {
                Error(Peek(), "expected a number before " + Describe(Peek()));
                return false;
            }
            v.numbers.push_back(neg ? -d : d);
            Next();
            if (IsPunct(Peek(), ',')) Next();
            else if (!IsPunct(Peek(), close)) {
                Error(Peek(), std::string("expected '") + close + "' before " + Describe(Peek()));
                return false;
            }
        }
        Next();
        return true;
    }

    template <std::size_t N>
    bool Enum(const EnumName (&table)[N], const Value& v, const Token& at, UINT& out) {
        if (!v.name.empty()) {
            for (const EnumName& e : table) {
                if (EqualNoCase(v.name, e.name)) {
                    out = e.value;
                    return true;
                }
            }
        } else if (v.numbers.size() == 1 && v.numbers[0] >= 0 && v.numbers[0] <= 0xffffffffu) {
            out = static_cast<UINT>(v.numbers[0]);
            return true;
        }
        Error(at, "bad value " + Describe(at));
        return false;
    }
    bool Number(const Value& v, const Token& at, double& out) {
        if (v.numbers.size() == 1) {
            out = v.numbers[0];
            return true;
        }
        UINT b = 0;
        if (!v.name.empty() && Enum(kBools, v, at, b)) {
            out = b;
            return true;
        }
        Error(at, "expected a number, not " + Describe(at));
        return false;
    }
    bool Index(int index, int count, const Token& at, std::string_view field) {
        if (index < count) return true;
        Error(at, "index " + std::to_string(index) + " of " + std::string(field) + " is out of range (0.." +
                      std::to_string(count - 1) + ")");
        return false;
    }
    bool NoIndex(int index, const Token& at, std::string_view field) {
        if (index < 0) return true;
        Error(at, std::string(field) + " takes no index");
        return false;
    }
    void UnknownField(const Token& at, std::string_view kind) {
        Error(at, "unknown " + std::string(kind) + " field " + Describe(at));
    }

    template <class T, std::size_t N>
    bool SetEnum(T& field, const EnumName (&table)[N], const Value& v, const Token& at) {
        UINT u = 0;
        if (!Enum(table, v, at, u)) return false;
        field = static_cast<T>(u);
        return true;
    }

    void BlendField(D3D10_BLEND_DESC& d, std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
        UINT u = 0;
        if (EqualNoCase(f, "AlphaToCoverageEnable")) {
            if (NoIndex(i, at, f) && Enum(kBools, v, vt, u)) d.AlphaToCoverageEnable = u != 0;
        } else if (EqualNoCase(f, "BlendEnable")) {
            if (i < 0) i = 0;
            if (Index(i, 8, at, f) && Enum(kBools, v, vt, u)) d.BlendEnable[i] = u != 0;
        } else if (EqualNoCase(f, "RenderTargetWriteMask")) {
            if (i < 0) i = 0;
            if (Index(i, 8, at, f) && Enum(kBools, v, vt, u)) {
                if (u > 15) Error(vt, "write mask " + Describe(vt) + " beyond 0x0F");
                d.RenderTargetWriteMask[i] = static_cast<UINT8>(u);
            }
        } else if (EqualNoCase(f, "SrcBlend")) {
            if (NoIndex(i, at, f)) SetEnum(d.SrcBlend, kBlends, v, vt);
        } else if (EqualNoCase(f, "DestBlend")) {
            if (NoIndex(i, at, f)) SetEnum(d.DestBlend, kBlends, v, vt);
        } else if (EqualNoCase(f, "BlendOp")) {
            if (NoIndex(i, at, f)) SetEnum(d.BlendOp, kBlendOps, v, vt);
        } else if (EqualNoCase(f, "SrcBlendAlpha")) {
            if (NoIndex(i, at, f)) SetEnum(d.SrcBlendAlpha, kBlends, v, vt);
        } else if (EqualNoCase(f, "DestBlendAlpha")) {
            if (NoIndex(i, at, f)) SetEnum(d.DestBlendAlpha, kBlends, v, vt);
        } else if (EqualNoCase(f, "BlendOpAlpha")) {
            if (NoIndex(i, at, f)) SetEnum(d.BlendOpAlpha, kBlendOps, v, vt);
        } else {
            UnknownField(at, "BlendState");
        }
    }

    void DepthStencilField(D3D10_DEPTH_STENCIL_DESC& d, std::string_view f, int i, const Value& v, const Token& at,
                           const Token& vt) {
        if (!NoIndex(i, at, f)) return;
        UINT u = 0;
        struct FaceField {
            const char* name;
            D3D10_DEPTH_STENCILOP_DESC* face;
        };
        if (EqualNoCase(f, "DepthEnable")) {
            if (Enum(kBools, v, vt, u)) d.DepthEnable = u != 0;
        } else if (EqualNoCase(f, "DepthWriteMask")) {
            SetEnum(d.DepthWriteMask, kDepthWrite, v, vt);
        } else if (EqualNoCase(f, "DepthFunc")) {
            SetEnum(d.DepthFunc, kComparisons, v, vt);
        } else if (EqualNoCase(f, "StencilEnable")) {
            if (Enum(kBools, v, vt, u)) d.StencilEnable = u != 0;
        } else if (EqualNoCase(f, "StencilReadMask")) {
            if (Enum(kBools, v, vt, u)) d.StencilReadMask = static_cast<UINT8>(u);
        } else if (EqualNoCase(f, "StencilWriteMask")) {
            if (Enum(kBools, v, vt, u)) d.StencilWriteMask = static_cast<UINT8>(u);
        } else {
            for (const FaceField& ff : {FaceField{"FrontFace", &d.FrontFace}, FaceField{"BackFace", &d.BackFace}}) {
                const std::size_t n = std::strlen(ff.name);
                if (f.size() <= n || !EqualNoCase(f.substr(0, n), ff.name)) continue;
                const std::string_view rest = f.substr(n);
                if (EqualNoCase(rest, "StencilFail")) return (void)SetEnum(ff.face->StencilFailOp, kStencilOps, v, vt);
                if (EqualNoCase(rest, "StencilDepthFail")) return (void)SetEnum(ff.face->StencilDepthFailOp, kStencilOps, v, vt);
                if (EqualNoCase(rest, "StencilPass")) return (void)SetEnum(ff.face->StencilPassOp, kStencilOps, v, vt);
                if (EqualNoCase(rest, "StencilFunc")) return (void)SetEnum(ff.face->StencilFunc, kComparisons, v, vt);
            }
            UnknownField(at, "DepthStencilState");
        }
    }

    void RasterizerField(D3D10_RASTERIZER_DESC& d, std::string_view f, int i, const Value& v, const Token& at,
                         const Token& vt) {
        if (!NoIndex(i, at, f)) return;
        UINT u = 0;
        double n = 0;
        auto flag = [&](BOOL& out) {
            if (Enum(kBools, v, vt, u)) out = u != 0;
        };
        if (EqualNoCase(f, "FillMode")) SetEnum(d.FillMode, kFillModes, v, vt);
        else if (EqualNoCase(f, "CullMode")) SetEnum(d.CullMode, kCullModes, v, vt);
        else if (EqualNoCase(f, "FrontCounterClockwise")) flag(d.FrontCounterClockwise);
        else if (EqualNoCase(f, "DepthBias")) {
            if (Number(v, vt, n)) {
                if (!(n >= INT32_MIN && n <= INT32_MAX)) {
                    Error(vt, "DepthBias is out of range");
                    return;
                }
                d.DepthBias = static_cast<INT>(n);
            }
        } else if (EqualNoCase(f, "DepthBiasClamp")) {
            if (Number(v, vt, n)) d.DepthBiasClamp = static_cast<FLOAT>(n);
        } else if (EqualNoCase(f, "SlopeScaledDepthBias")) {
            if (Number(v, vt, n)) d.SlopeScaledDepthBias = static_cast<FLOAT>(n);
        } else if (EqualNoCase(f, "DepthClipEnable")) flag(d.DepthClipEnable);
        else if (EqualNoCase(f, "ScissorEnable")) flag(d.ScissorEnable);
        else if (EqualNoCase(f, "MultisampleEnable")) flag(d.MultisampleEnable);
        else if (EqualNoCase(f, "AntialiasedLineEnable")) flag(d.AntialiasedLineEnable);
        else UnknownField(at, "RasterizerState");
    }

    void SamplerField(D3D10_SAMPLER_DESC& d, std::string_view f, int i, const Value& v, const Token& at,
                      const Token& vt) {
        if (!NoIndex(i, at, f)) return;
        double n = 0;
        if (EqualNoCase(f, "Filter")) SetEnum(d.Filter, kFilters, v, vt);
        else if (EqualNoCase(f, "AddressU")) SetEnum(d.AddressU, kAddressModes, v, vt);
        else if (EqualNoCase(f, "AddressV")) SetEnum(d.AddressV, kAddressModes, v, vt);
        else if (EqualNoCase(f, "AddressW")) SetEnum(d.AddressW, kAddressModes, v, vt);
        else if (EqualNoCase(f, "MipLODBias")) {
            if (Number(v, vt, n)) d.MipLODBias = static_cast<FLOAT>(n);
        } else if (EqualNoCase(f, "MaxAnisotropy")) {
            if (Number(v, vt, n)) {
                if (!(n >= 0 && n <= 16)) {
                    Error(vt, "MaxAnisotropy must be 0..16");
                    return;
                }
                d.MaxAnisotropy = static_cast<UINT>(n);
            }
        } else if (EqualNoCase(f, "ComparisonFunc")) SetEnum(d.ComparisonFunc, kComparisons, v, vt);
        else if (EqualNoCase(f, "BorderColor")) {
            if (v.numbers.size() != 4) {
                Error(vt, "BorderColor takes four numbers");
                return;
            }
            for (int k = 0; k < 4; ++k) d.BorderColor[k] = static_cast<FLOAT>(v.numbers[k]);
        } else if (EqualNoCase(f, "MinLOD")) {
            if (Number(v, vt, n)) d.MinLOD = static_cast<FLOAT>(n);
        } else if (EqualNoCase(f, "MaxLOD")) {
            if (Number(v, vt, n)) d.MaxLOD = static_cast<FLOAT>(n);
        } else if (EqualNoCase(f, "Texture")) {
            // The effect-9 style texture link; Direct3D 10 pairs textures and samplers in the shader.
        } else {
            UnknownField(at, "SamplerState");
        }
    }

    void StateObject() {
        const Token& kindTok = Next();
        const std::size_t b = kindTok.begin;
        std::string_view name;
        if (!ExpectIdent(name)) return;
        if (IsPunct(Peek(), '[')) {
            Error(Peek(), "arrays of state objects are not supported");
            return;
        }
        Annotations();
        const std::string n(name);
        if (kindTok.text == "BlendState") {
            BlendDecl d{n, DefaultBlendDesc()};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                BlendField(d.desc, f, i, v, at, vt);
            });
            m_out.globals.push_back({GlobalKind::Blend, static_cast<std::uint32_t>(m_out.blendStates.size())});
            m_out.blendStates.push_back(d);
        } else if (kindTok.text == "DepthStencilState") {
            DepthStencilDecl d{n, DefaultDepthStencilDesc()};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                DepthStencilField(d.desc, f, i, v, at, vt);
            });
            m_out.globals.push_back({GlobalKind::DepthStencil, static_cast<std::uint32_t>(m_out.depthStencilStates.size())});
            m_out.depthStencilStates.push_back(d);
        } else {
            RasterizerDecl d{n, DefaultRasterizerDesc()};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                RasterizerField(d.desc, f, i, v, at, vt);
            });
            m_out.globals.push_back({GlobalKind::Rasterizer, static_cast<std::uint32_t>(m_out.rasterizerStates.size())});
            m_out.rasterizerStates.push_back(d);
        }
        if (m_failed) return;
        if (IsPunct(Peek(), ';')) Next();
        Blank(b, m_tokens[m_pos - 1].end);
    }

    void Sampler() {
        Next();
        std::string_view name;
        if (!ExpectIdent(name)) return;
        if (IsPunct(Peek(), '[')) {
            Error(Peek(), "arrays of samplers are not supported");
            return;
        }
        while (IsPunct(Peek(), ':')) {
            Next();
            std::string_view what;
            if (!ExpectIdent(what)) return;
            if (IsPunct(Peek(), '(') && !SkipBalanced()) return;
        }
        SamplerDecl d{std::string(name), DefaultSamplerDesc()};
        const std::size_t b = Peek().begin;
        Annotations();
        if (IsPunct(Peek(), '=')) {
            Next();
            if (IsWord(Peek(), "sampler_state")) Next();
        }
        if (IsPunct(Peek(), '{')) {
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                SamplerField(d.desc, f, i, v, at, vt);
            });
            if (m_failed) return;
        }
        Blank(b, m_tokens[m_pos - 1].end > b ? m_tokens[m_pos - 1].end : b);
        if (!Expect(';')) return;
        m_out.globals.push_back({GlobalKind::Sampler, static_cast<std::uint32_t>(m_out.samplers.size())});
        m_out.samplers.push_back(d);
    }

    // --- techniques ---------------------------------------------------------------------------
    void Technique() {
        const std::size_t b = Next().begin;
        TechniqueDecl tech;
        std::string_view name;
        if (Peek().kind == Tok::Ident) name = Next().text;
        tech.name = name;
        Annotations();
        if (!Expect('{')) return;
        while (!m_failed && !IsPunct(Peek(), '}')) {
            if (!IsWord(Peek(), "pass")) {
                Error(Peek(), "expected 'pass' before " + Describe(Peek()));
                return;
            }
            Next();
            PassDecl pass;
            if (Peek().kind == Tok::Ident) pass.name = Next().text;
            Annotations();
            if (!Expect('{')) return;
            while (!m_failed && !IsPunct(Peek(), '}')) PassAssignment(pass);
            if (m_failed) return;
            Next();
            tech.passes.push_back(std::move(pass));
        }
        if (m_failed) return;
        Next();
        if (IsPunct(Peek(), ';')) Next();
        Blank(b, m_tokens[m_pos - 1].end);
        m_out.techniques.push_back(std::move(tech));
    }

    bool StateName(StateRef& ref) {
        const Token& t = Peek();
        ref.assigned = true;
        ref.position = Position(t);
        if (IsWord(t, "NULL") || (t.kind == Tok::Number && t.text == "0")) {
            Next();
            return true;
        }
        std::string_view name;
        if (!ExpectIdent(name)) return false;
        ref.name = name;
        return true;
    }

    bool UintArgument(std::uint32_t& out) {
        double v = 0;
        if (Peek().kind != Tok::Number || !ParseNumber(Peek().text, v) || v < 0 || v > 4294967295.0) {
            Error(Peek(), "expected an unsigned number before " + Describe(Peek()));
            return false;
        }
        out = static_cast<std::uint32_t>(v);
        Next();
        return true;
    }

    void PassAssignment(PassDecl& pass) {
        if (IsPunct(Peek(), ';')) {
            Next();
            return;
        }
        const Token& call = Peek();
        std::string_view fn;
        if (!ExpectIdent(fn) || !Expect('(')) return;
        if (fn == "SetVertexShader" || fn == "SetPixelShader" || fn == "SetGeometryShader") {
            ShaderRef& ref = fn == "SetVertexShader" ? pass.vs : fn == "SetPixelShader" ? pass.ps : pass.gs;
            if (!ShaderExpression(ref, true)) return;
            const char expected = fn == "SetVertexShader" ? 'v' : fn == "SetPixelShader" ? 'p' : 'g';
            if (!ref.profile.empty() && (ref.profile[0] != expected || ref.profile[1] != 's')) {
                ErrorAt(ref.position, "profile " + ref.profile + " does not fit " + std::string(fn));
                return;
            }
        } else if (fn == "SetBlendState") {
            if (!StateName(pass.blend) || !Expect(',')) return;
            Value v;
            const Token& vt = Peek();
            if (!ReadValue(v)) return;
            if (v.numbers.size() != 4) {
                Error(vt, "the blend factor takes four numbers");
                return;
            }
            for (int k = 0; k < 4; ++k) pass.blendFactor[k] = static_cast<float>(v.numbers[k]);
            if (!Expect(',') || !UintArgument(pass.sampleMask)) return;
        } else if (fn == "SetDepthStencilState") {
            if (!StateName(pass.depthStencil) || !Expect(',') || !UintArgument(pass.stencilRef)) return;
        } else if (fn == "SetRasterizerState") {
            if (!StateName(pass.rasterizer)) return;
        } else {
            Error(call, "unknown pass assignment " + Describe(call));
            return;
        }
        if (!Expect(')')) return;
        Expect(';');
    }

    // --- cross checks -------------------------------------------------------------------------
    template <class List>
    bool Declared(const List& list, const StateRef& ref, const char* kind) {
        if (!ref.assigned || ref.name.empty()) return true;
        for (const auto& d : list) {
            if (d.name == ref.name) return true;
        }
        ErrorAt(ref.position, std::string("unknown ") + kind + " '" + ref.name + "'");
        return false;
    }

    void Validate() {
        for (const TechniqueDecl& t : m_out.techniques) {
            for (const PassDecl& p : t.passes) {
                if (!Declared(m_out.blendStates, p.blend, "BlendState") ||
                    !Declared(m_out.depthStencilStates, p.depthStencil, "DepthStencilState") ||
                    !Declared(m_out.rasterizerStates, p.rasterizer, "RasterizerState"))
                    return;
                for (const ShaderRef* s : {&p.vs, &p.gs, &p.ps}) {
                    if (s->entry.empty()) continue;
                    bool found = false;
                    for (const std::string& f : m_out.functions) found |= f == s->entry;
                    if (!found) {
                        ErrorAt(s->position, "entry point '" + s->entry + "' not found");
                        return;
                    }
                }
            }
        }
    }

    std::string_view m_src;
    ParsedEffect& m_out;
    std::string& m_errors;
    std::vector<std::string> m_files;
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    bool m_failed = false;
    std::map<std::string, ShaderRef> m_shaderVariables;
};

}  // namespace

D3D10_BLEND_DESC DefaultBlendDesc() {
    D3D10_BLEND_DESC d{};
    d.SrcBlend = D3D10_BLEND_ONE;
    d.DestBlend = D3D10_BLEND_ZERO;
    d.BlendOp = D3D10_BLEND_OP_ADD;
    d.SrcBlendAlpha = D3D10_BLEND_ONE;
    d.DestBlendAlpha = D3D10_BLEND_ZERO;
    d.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    for (UINT8& m : d.RenderTargetWriteMask) m = D3D10_COLOR_WRITE_ENABLE_ALL;
    return d;
}

D3D10_DEPTH_STENCIL_DESC DefaultDepthStencilDesc() {
    D3D10_DEPTH_STENCIL_DESC d{};
    d.DepthEnable = TRUE;
    d.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
    d.DepthFunc = D3D10_COMPARISON_LESS;
    d.StencilReadMask = D3D10_DEFAULT_STENCIL_READ_MASK;
    d.StencilWriteMask = D3D10_DEFAULT_STENCIL_WRITE_MASK;
    d.FrontFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS};
    d.BackFace = d.FrontFace;
    return d;
}

D3D10_RASTERIZER_DESC DefaultRasterizerDesc() {
    D3D10_RASTERIZER_DESC d{};
    d.FillMode = D3D10_FILL_SOLID;
    d.CullMode = D3D10_CULL_BACK;
    d.DepthClipEnable = TRUE;
    return d;
}

D3D10_SAMPLER_DESC DefaultSamplerDesc() {
    D3D10_SAMPLER_DESC d{};
    d.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
    d.AddressU = d.AddressV = d.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
    d.MaxAnisotropy = 16;
    d.ComparisonFunc = D3D10_COMPARISON_NEVER;
    d.MinLOD = -D3D10_FLOAT32_MAX;
    d.MaxLOD = D3D10_FLOAT32_MAX;
    return d;
}

bool ParseEffect(std::string_view source, const std::string& fileName, ParsedEffect& out, std::string& errors) {
    Parser parser(source, fileName, out, errors);
    return parser.Run();
}

}  // namespace d3dx10::fx
