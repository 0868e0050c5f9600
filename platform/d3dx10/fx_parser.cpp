// The effect-only front end: a flat, non-recursive scan of the top-level declarations over the
// tokens of fx_tokenizer (state-block fields are fx_state_fields'). HLSL function bodies and types
// are skipped by bracket matching; only what the effect runtime needs is understood. Blanking
// (spaces, newlines kept) removes the effect syntax so the HLSL compiler's line numbers stay right.
#include "platform/d3dx10/fx_parser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include <map>

#include "platform/d3dx10/fx_state_fields.h"
#include "platform/d3dx10/fx_tokenizer.h"

namespace d3dx10::fx {
namespace {

// Parses effect text in one pass over a token list and collects what the runtime needs in a
// ParsedEffect, while blanking effect syntax in a copy that remains plain HLSL. Run tokenizes,
// lets TopLevel pick a handler by the first word of each declaration, then calls Validate for
// names that may be declared after their use. Handlers share the position m_pos and leave it just
// past what they read. Errors go through Diagnostics, and the loops stop on m_failed, so a handler
// need not report failure to Run.
class Parser : private Diagnostics {
public:
    Parser(std::string_view src, const std::string& fileName, ParsedEffect& out, std::string& errors)
        : Diagnostics(errors), m_src(src), m_out(out) {
        m_files.push_back(fileName);
    }

    bool Run() {
        // Starting from an empty result drops anything left in the caller's object.
        m_out = ParsedEffect{};
        // Same length as the source, so a token's begin and end address the same characters in
        // both.
        m_out.hlsl.assign(m_src);
        // Index 0 stands for global scope, so the first declared cbuffer is number 1.
        m_out.cbuffers.push_back("$Global");
        Tokenizer tokenizer(m_src, m_out.hlsl, m_files);
        if (!tokenizer.Run(m_tokens, m_errors)) return false;
        while (!m_failed && Peek().kind != Tok::End) TopLevel();
        // Runs last, because a pass may name a state object or function that appears further down.
        if (!m_failed) Validate();
        return !m_failed;
    }

private:
    // --- token access -------------------------------------------------------------------------
    const Token& Peek(std::size_t k = 0) const {
        // Beyond the end the last token is returned, so look-ahead needs no bounds check; m_tokens
        // must not be empty.
        const std::size_t i = m_pos + k;
        return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
    }
    const Token& Next() {
        const Token& t = Peek();
        // Stops at the last token, so m_pos stays valid however often this is called. Returned
        // references hold, as m_tokens does not change after tokenizing.
        if (m_pos + 1 < m_tokens.size()) ++m_pos;
        return t;
    }
    static bool IsPunct(const Token& t, char c) { return t.kind == Tok::Punct && t.text[0] == c; }
    static bool IsWord(const Token& t, std::string_view w) { return t.kind == Tok::Ident && t.text == w; }

    // Consumes c or reports what stands in its place; on a mismatch the position stays put.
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

    // Overwrites characters, never removes them, so the offsets of later tokens stay right. An
    // empty range does nothing.
    void Blank(std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e && i < m_out.hlsl.size(); ++i) {
            if (m_out.hlsl[i] != '\n') m_out.hlsl[i] = ' ';
        }
    }

    // At an opening bracket: moves past its partner. Only the opener's own kind is counted, which
    // is enough to skip well-formed HLSL and never loops longer than the input.
    bool SkipBalanced() {
        // Kept for the error, which points at the unmatched opener instead of the end of the text.
        const Token& open = Peek();
        // Anything but (, [ or { is taken as <, so callers check for an opening bracket first.
        const char o = open.text[0];
        const char c = o == '(' ? ')' : o == '[' ? ']' : o == '{' ? '}' : '>';
        int depth = 0;
        while (Peek().kind != Tok::End) {
            // The first round consumes the opener and makes depth 1. For ((a)b) the depth runs 1,
            // 2, 1, 0 and the position ends up after the last bracket.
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
        // After SkipBalanced the token before m_pos is the closing bracket, so its end is the end
        // of the range.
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
            // Attributes stay in the HLSL; the function itself is handled by the next call.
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
        // Typedefs, like structs, stay in the HLSL for the compiler; string variables below are
        // blanked.
        if (w == "typedef") return SkipStatement();
        if (w == "VertexShader" || w == "PixelShader" || w == "GeometryShader") return ShaderVariable();
        if (w == "string") {
            const std::size_t b = t.begin;
            SkipStatement();
            Blank(b, m_tokens[m_pos - 1].end);
            return;
        }
        // What remains is a function or variable; 0 places it in $Global.
        Declaration(0);
    }

    // Skips to the ';' that ends a statement at bracket depth 0.
    void SkipStatement() {
        while (Peek().kind != Tok::End) {
            const Token& t = Peek();
            // Bracketed parts are skipped whole, so the semicolon inside typedef struct { float a;
            // } T; does not end the statement.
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
        // A variable declared together with the struct is refused, since only ';' may follow the
        // body.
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
        // Only static matters here: it keeps a variable out of the effect's globals, while const
        // alone does not.
        bool isStatic = false;
        while (Peek().kind == Tok::Ident && IsModifier(Peek().text)) isStatic |= Next().text == "static";
        std::string_view type;
        if (!ExpectIdent(type)) return;
        if (IsPunct(Peek(), '<') && !SkipBalanced()) return;  // vector<float, 4>, Texture2D<float4>
        const Token& nameTok = Peek();
        std::string_view name;
        if (!ExpectIdent(name)) return;
        // A '(' after the name is what tells a function from a variable.
        if (IsPunct(Peek(), '(')) {
            if (cbuffer != 0) {
                Error(nameTok, "function inside a cbuffer");
                return;
            }
            Function(name);
            return;
        }
        const bool texture = IsTextureType(type);
        // One round per declarator: float a = 1, b; makes two variables of the same type.
        for (;;) {
            std::string semantic;
            while (IsPunct(Peek(), '[')) {
                if (!SkipBalanced()) return;
            }
            while (IsPunct(Peek(), ':')) {
                Next();
                std::string_view what;
                if (!ExpectIdent(what)) return;
                // Register and packoffset are read past but stay in the HLSL; any other word is
                // taken as the semantic, the last one winning.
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
                    // The size before the push is the index of the entry added next, so this line
                    // must come before the one below. globals thus keeps declaration order across
                    // kinds.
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
        // Commas inside brackets separate components, not declarators, so they end nothing while
        // depth is above 0.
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
                // Values come out flat: float2(-1, 2) yields -1 and 2, and nested braces add no
                // structure.
                values.push_back(negate ? -v : v);
            } else if (IsWord(t, "true") || IsWord(t, "TRUE")) {
                values.push_back(1);
            } else if (IsWord(t, "false") || IsWord(t, "FALSE")) {
                values.push_back(0);
            }
            // Remembers only the token just before, so the sign reaches a number that follows it
            // directly.
            negate = IsPunct(t, '-');
            Next();
        }
        Error(Peek(), "expected ';' before end of file");
        return false;
    }

    void Function(std::string_view name) {
        // Names are gathered for Validate's entry point check, and a prototype ending in ';'
        // counts as well.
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
        // Read before the name is added, so it is the new buffer's own index, 1 for the first.
        const auto index = static_cast<std::uint32_t>(m_out.cbuffers.size());
        m_out.cbuffers.emplace_back(name);
        while (IsPunct(Peek(), ':')) {
            Next();
            std::string_view what;
            if (!ExpectIdent(what)) return;
            // A register binding is accepted here and left in the HLSL, not recorded.
            if (IsPunct(Peek(), '(') && !SkipBalanced()) return;
        }
        Annotations();
        if (!Expect('{')) return;
        while (!m_failed && !IsPunct(Peek(), '}')) {
            // Without this check a missing brace would be reported by Declaration as a missing
            // name.
            if (Peek().kind == Tok::End) {
                Error(Peek(), "expected '}' before end of file");
                return;
            }
            if (IsPunct(Peek(), ';')) {
                Next();
                continue;
            }
            // Members go through the same path as globals, with the buffer index attached.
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
        // A variable cannot be defined directly as another variable, although ConstructGSWithSO
        // accepts one inside it.
        if (!ShaderExpression(ref, false)) return;
        if (!Expect(';')) return;
        Blank(b, m_tokens[m_pos - 1].end);
        // Entered only now, so a pass or later variable can use it but earlier text cannot; a
        // repeated name replaces the earlier entry.
        m_shaderVariables[std::string(name)] = ref;
    }

    // NULL | 0 | CompileShader(profile, Entry()) | a shader variable (when allowed) |
    // ConstructGSWithSO(one of those, "declaration").
    bool ShaderExpression(ShaderRef& ref, bool allowVariable) {
        if (!IsWord(Peek(), "ConstructGSWithSO")) return PlainShader(ref, allowVariable);
        // Saved because PlainShader points ref.position at the inner shader; it is put back once
        // the declaration has been read.
        const SourcePosition at = Position(Next());
        if (!Expect('(') || !PlainShader(ref, true) || !Expect(',')) return false;
        // NULL leaves the profile empty, and there is nothing to attach stream output to.
        if (ref.profile.empty()) {
            ErrorAt(at, "ConstructGSWithSO needs a shader");
            return false;
        }
        const Token& decl = Peek();
        if (decl.kind != Tok::String) {
            Error(decl, "expected the stream-output declaration before " + Describe(decl));
            return false;
        }
        Next();
        if (!StreamOutputDeclaration(decl, ref.streamOutputDecl) || !Expect(')')) return false;
        ref.streamOutput = true;
        ref.position = at;
        return true;
    }

    // "POSITION.xyzw; 1:TEXCOORD0.xy; $SKIP.xy": semantic with index, an optional contiguous
    // component mask (none: all the shader writes), an optional output slot.
    bool StreamOutputDeclaration(const Token& t, std::vector<StreamOutputElement>& out) {
        // Cuts off the quote at each end. Followed through the steps below, the entry
        // 1:TEXCOORD12.zw becomes slot 1, name TEXCOORD, index 12, start component 2 and component
        // count 2.
        std::string_view text = t.text.substr(1, t.text.size() - 2);
        while (!text.empty()) {
            const std::size_t end = std::min(text.find(';'), text.size());
            std::string_view item = text.substr(0, end);
            // Without another ';' end equals the size, and the min keeps the removal within the
            // text, so the loop ends.
            text.remove_prefix(std::min(end + 1, text.size()));
            while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) item.remove_prefix(1);
            while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) item.remove_suffix(1);
            // Empty entries, such as the one after a trailing ';', are passed over.
            if (item.empty()) continue;
            StreamOutputElement e;
            if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
                // A slot is one digit from 0 to 3, which is why the colon can only be at index 1.
                if (colon != 1 || item[0] < '0' || item[0] > '3') {
                    Error(t, "bad output slot in stream-output entry '" + std::string(item) + "'");
                    return false;
                }
                e.outputSlot = static_cast<std::uint32_t>(item[0] - '0');
                item.remove_prefix(2);
            }
            std::string_view mask;
            if (const std::size_t dot = item.find('.'); dot != std::string_view::npos) {
                mask = item.substr(dot + 1);
                item = item.substr(0, dot);
            }
            // Walks back over trailing digits: TEXCOORD12 stops at 8, leaving the name TEXCOORD
            // and the digits 12. Digits earlier in a name stay part of it.
            std::size_t digits = item.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(item[digits - 1]))) --digits;
            std::string_view name = item.substr(0, digits);
            // At most five digits keeps the index at or below 99999, so the sum below cannot
            // overflow 32 bits.
            bool nameOk = !name.empty() && item.size() - digits <= 5;
            for (char c : name) nameOk = nameOk && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$');
            if (!nameOk) {
                Error(t, "bad stream-output entry '" + std::string(item) + "'");
                return false;
            }
            for (std::size_t i = digits; i < item.size(); ++i) e.semanticIndex = e.semanticIndex * 10 + static_cast<std::uint32_t>(item[i] - '0');
            if (!mask.empty()) {
                const std::size_t first = std::string_view("xyzw").find(mask.front());
                // npos is tested before substr, which would throw on it. Mask zw starts at 2 and
                // matches; xz starts at 0 and is compared with xy, so it is refused.
                if (mask.size() > 4 || first == std::string_view::npos || std::string_view("xyzw").substr(first, mask.size()) != mask) {
                    Error(t, "stream-output mask '" + std::string(mask) + "' is not contiguous xyzw");
                    return false;
                }
                e.startComponent = static_cast<std::uint32_t>(first);
                e.componentCount = static_cast<std::uint32_t>(mask.size());
            }
            if (EqualNoCase(name, "$SKIP")) {
                // A gap has no shader output to take its width from, so without a mask it covers
                // four components. Its semanticName is left unset.
                if (e.componentCount == 0) e.componentCount = 4;
            } else {
                e.semanticName = name;
            }
            // Checked before the push, so 64 entries pass and the next one fails.
            if (out.size() >= 64) {
                Error(t, "a stream-output declaration has at most 64 entries");
                return false;
            }
            out.push_back(std::move(e));
        }
        if (out.empty()) {
            Error(t, "the stream-output declaration is empty");
            return false;
        }
        return true;
    }

    // Reads a shader without the stream-output wrapper. assigned is set even for NULL, which
    // leaves profile and entry empty, so a stage set to nothing differs from a stage not
    // mentioned.
    bool PlainShader(ShaderRef& ref, bool allowVariable) {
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
            // Closes the entry point's argument list; the ')' expected next closes CompileShader.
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
            // The copy brings the position of the variable's definition along; restoring p makes
            // later errors point at the use.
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
            // -1 tells the field callback that no index was written.
            int index = -1;
            if (IsPunct(Peek(), '[')) {
                Next();
                double v = 0;
                // The range test comes before the cast, since converting a double that int cannot
                // hold is undefined; 2.5 fails the last test.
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
            // Called only after the ';' has been read, so a field is never applied from a broken
            // assignment.
            field(fieldName, index, value, nameTok, valueTok);
        }
        // Steps over the closing brace, which the loop only looked at.
        if (!m_failed) Next();
    }

    // Fills v.numbers for 4, -1, {1, 2} or float4(0, 0, 0, 1), and v.name for a bare word such as
    // TRUE.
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
        // Looks one token ahead, because a word followed by '(' is a constructor, not a name.
        if (t.kind == Tok::Ident && !IsPunct(Peek(1), '(')) {
            v.name = t.text;
            Next();
            return true;
        }
        // The word is not kept, so a caller that needs a given count checks numbers.size(), as the
        // SetBlendState branch does.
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
            // A comma may be followed directly by the closing bracket, so {1, 2,} reads as two
            // numbers.
            if (IsPunct(Peek(), ',')) Next();
            else if (!IsPunct(Peek(), close)) {
                Error(Peek(), std::string("expected '") + close + "' before " + Describe(Peek()));
                return false;
            }
        }
        Next();
        return true;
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
            // Fields the block leaves out keep the defaults. *this serves as the Diagnostics
            // object, a conversion that works inside the class although the base is private.
            BlendDecl d{n, DefaultBlendDesc()};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                BlendField(*this, d.desc, f, i, v, at, vt);
            });
            // globals gets the index the entry below is about to take, as in Declaration.
            m_out.globals.push_back({GlobalKind::Blend, static_cast<std::uint32_t>(m_out.blendStates.size())});
            m_out.blendStates.push_back(d);
        } else if (kindTok.text == "DepthStencilState") {
            DepthStencilDecl d{n, DefaultDepthStencilDesc()};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                DepthStencilField(*this, d.desc, f, i, v, at, vt);
            });
            m_out.globals.push_back({GlobalKind::DepthStencil, static_cast<std::uint32_t>(m_out.depthStencilStates.size())});
            m_out.depthStencilStates.push_back(d);
        } else {
            // TopLevel passes only three kinds here, so this branch is RasterizerState.
            RasterizerDecl d{n, DefaultRasterizerDesc()};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                RasterizerField(*this, d.desc, f, i, v, at, vt);
            });
            m_out.globals.push_back({GlobalKind::Rasterizer, static_cast<std::uint32_t>(m_out.rasterizerStates.size())});
            m_out.rasterizerStates.push_back(d);
        }
        if (m_failed) return;
        if (IsPunct(Peek(), ';')) Next();
        // The whole object goes, name included, unlike a sampler, whose declaration the shader
        // code still needs.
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
        // Taken after the name and any register binding, so SamplerState s : register(s0) { ... };
        // reaches the compiler as a plain declaration ending in ';'.
        const std::size_t b = Peek().begin;
        Annotations();
        if (IsPunct(Peek(), '=')) {
            Next();
            // The older form = sampler_state { ... } is accepted as well as a bare block.
            if (IsWord(Peek(), "sampler_state")) Next();
        }
        if (IsPunct(Peek(), '{')) {
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                SamplerField(*this, d.desc, f, i, v, at, vt);
            });
            if (m_failed) return;
        }
        // With neither annotation nor block, the last token read ends at or before b and the range
        // is empty.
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
        // Techniques and passes may go without a name, which then stays empty.
        if (Peek().kind == Tok::Ident) name = Next().text;
        tech.name = name;
        Annotations();
        if (!Expect('{')) return;
        while (!m_failed && !IsPunct(Peek(), '}')) {
            // At the end of the text this also reports the missing brace, so the loop cannot run
            // on.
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
        // NULL sets assigned with an empty name, a pair that Declared accepts without a search.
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
        // The bound is the largest 32-bit value; testing it first keeps the cast defined.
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
            // Stream output may come straight from a vertex shader.
            const bool fits = ref.profile.empty() || (ref.profile[1] == 's' && (ref.profile[0] == expected ||
                                                                                (ref.streamOutput && ref.profile[0] == 'v')));
            // ConstructGSWithSO around vs_4_0 fits SetGeometryShader, where 'v' is let through for
            // stream output, but the same reference given to SetVertexShader is refused. An empty
            // profile fits every stage.
            if (!fits || (ref.streamOutput && expected != 'g')) {
                ErrorAt(ref.position, "profile " + ref.profile + " does not fit " + std::string(fn));
                return;
            }
        } else if (fn == "SetBlendState") {
            if (!StateName(pass.blend) || !Expect(',')) return;
            Value v;
            const Token& vt = Peek();
            if (!ReadValue(v)) return;
            // A scalar such as 1 gives one number and is refused, since the loop below reads four.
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
        // Unset and NULL references have nothing to look up.
        if (!ref.assigned || ref.name.empty()) return true;
        for (const auto& d : list) {
            if (d.name == ref.name) return true;
        }
        ErrorAt(ref.position, std::string("unknown ") + kind + " '" + ref.name + "'");
        return false;
    }

    // Stops at the first unknown name. Shader variables need no check here, since PlainShader has
    // already replaced them with their profile and entry point.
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
                    // Matches by name alone, whatever the function's signature.
                    for (const std::string& f : m_out.functions) found |= f == s->entry;
                    if (!found) {
                        ErrorAt(s->position, "entry point '" + s->entry + "' not found");
                        return;
                    }
                }
            }
        }
    }

    // A view, so the source text must outlive the parser.
    std::string_view m_src;
    ParsedEffect& m_out;
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    std::map<std::string, ShaderRef> m_shaderVariables;
};

}  // namespace

// On false, out may hold part of the result, which CreateEffect discards.
bool ParseEffect(std::string_view source, const std::string& fileName, ParsedEffect& out, std::string& errors) {
    Parser parser(source, fileName, out, errors);
    return parser.Run();
}

}  // namespace d3dx10::fx
