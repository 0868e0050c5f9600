// The effect-only front end: a flat scan of the top-level declarations over the tokens of
// fx_tokenizer (state-block fields are fx_state_fields'). HLSL function bodies, types, annotations
// and initialisers are skipped by counting brackets, not by recursion; the one recursion, a shader
// expression inside ConstructGSWithSO, has a depth limit. Only what the effect runtime needs is
// understood. Blanking
// (spaces, newlines kept) removes the effect syntax so the HLSL compiler's line numbers stay right.
#include "platform/d3dx10/effect/front/fx_parser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/d3d10/default_states.h"
#include "platform/d3dx10/effect/front/fx_entry_source.h"
#include "platform/d3dx10/effect/front/fx_state_fields.h"
#include "platform/d3dx10/effect/front/fx_tokenizer.h"

namespace d3dx10::fx {
namespace {

// Turns an effect's text into a ParsedEffect with one forward pass over its tokens. Run tokenizes,
// rewrites legacy spellings, reads one top-level declaration at a time and checks the references
// between them last. The readers share the cursor m_pos and collect the current declaration in
// m_decl, which RecordDecl closes and stores. Values meant for the effect runtime go into the
// lists of m_out, while the same text is blanked in m_out.hlsl at unchanged offsets, so token
// positions stay usable throughout. After an error the readers return early and the loops stop on
// m_failed.
class Parser : private Diagnostics {
public:
    Parser(std::string_view src, const std::string& fileName, ParsedEffect& out, std::string& errors)
        : Diagnostics(errors), m_src(src), m_out(out) {
        m_files.push_back(fileName);
    }

    bool Run() {
        // Starts from an empty result, so an object that was used before keeps none of its old
        // declarations.
        m_out = ParsedEffect{};
        m_out.hlsl.assign(m_src);
        // Index 0 is the buffer of loose globals and must exist before parsing starts:
        // Declaration(0) refers to it, and the first cbuffer of the file then gets index 1.
        m_out.cbuffers.push_back("$Global");
        Tokenizer tokenizer(m_src, m_out.hlsl, m_files);
        if (!tokenizer.Run(m_tokens, m_errors)) return false;
        LegacySpellings();
        // The token where the current declaration starts. It stays put over attributes, so for
        // `[maxvertexcount(3)] void GS(...)` TopLevel runs twice but one declaration is recorded,
        // starting at the '['.
        std::size_t first = m_pos;
        while (!m_failed && Peek().kind != Tok::End) {
            // Has to be read before TopLevel, which moves the cursor past the bracket.
            const bool attribute = IsPunct(Peek(), '[');
            TopLevel();
            if (attribute || m_failed) continue;  // attributes belong to the declaration they precede
            RecordDecl(first);
            first = m_pos;
        }
        // Runs after the whole file has been read, so a technique may name a state object or
        // function that is declared below it. Shader variables are different: they are looked up
        // while reading and must come first.
        if (!m_failed) Validate();
        return !m_failed;
    }

private:
    // --- token access -------------------------------------------------------------------------
    const Token& Peek(std::size_t k = 0) const {
        // Looking ahead past the end gives the last token again, so callers can peek any distance
        // without a range check. This needs a token list that is not empty.
        const std::size_t i = m_pos + k;
        return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
    }
    const Token& Next() {
        const Token& t = Peek();
        // The cursor stops on the last token, so calling Next at the end returns that token again.
        // The returned reference stays valid while the cursor moves on, because no tokens are
        // added or removed after tokenizing; many readers keep one for a later error message.
        if (m_pos + 1 < m_tokens.size()) ++m_pos;
        return t;
    }
    static bool IsPunct(const Token& t, char c) { return t.kind == Tok::Punct && t.text[0] == c; }
    static bool IsWord(const Token& t, std::string_view w) { return t.kind == Tok::Ident && t.text == w; }

    bool Expect(char c) {
        if (IsPunct(Peek(), c)) {
            Next();
            return true;
        }
        // The offending token is not consumed, so the cursor still stands on it when the caller
        // returns.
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

    // Overwrites bytes [b, e) of the output text only. The length never changes, so the byte
    // offsets held by tokens, edits and declarations remain right; m_src keeps the original text
    // for later copies.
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
        // Any opener other than the first three is paired with '>', so the caller must already
        // stand on one of the four brackets.
        const char c = o == '(' ? ')' : o == '[' ? ']' : o == '{' ? '}' : '>';
        int depth = 0;
        while (Peek().kind != Tok::End) {
            const Token& t = Next();
            // The first round consumes the opener itself and makes the depth 1. For `{ a[0]; { }
            // }` the depth goes 1, 2, 1, 0 and the square brackets are ignored.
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
        // After a successful skip the token before the cursor is the closing '>', so its end is
        // the end of the range to blank. Without a '<' at the cursor the method does nothing,
        // which lets callers use it wherever an annotation is optional.
        if (SkipBalanced()) Blank(b, m_tokens[m_pos - 1].end);
    }

    // --- legacy spellings --------------------------------------------------------------------
    // fxc takes these without its strictness flag; glslang does not. The same-length ones are
    // rewritten in place, the others become edits applied when an entry point's source is cut.
    void LegacySpellings() {
        static constexpr struct {
            const char* legacy;
            const char* hlsl;
        } kTypes[] = {{"Matrix", "matrix"},        {"Vector", "vector"},       {"texture", "Texture2D"},
                      {"texture1D", "Texture1D"},  {"texture2D", "Texture2D"}, {"texture3D", "Texture3D"},
                      {"textureCUBE", "TextureCube"}};
        // Runs over all tokens before any declaration is read and changes only the output text,
        // not the tokens. The readers therefore still see the legacy words and must accept them,
        // as IsTextureType and IsModifier do. Walking in token order also leaves the edits sorted
        // by begin, which the binary search in AppendEdited depends on.
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            Token& t = m_tokens[i];
            if (t.kind != Tok::Ident) continue;
            // Without an effect pool a shared variable or buffer is an ordinary one; the word is
            // the effect's, not HLSL's.
            if (t.text == "shared") Blank(t.begin, t.end);
            // C's spelling of uint (Texture2D<unsigned int>).
            if (t.text == "unsigned" && i + 1 < m_tokens.size() && m_tokens[i + 1].kind == Tok::Ident &&
                m_tokens[i + 1].text == "int") {
                // One edit covers both words and whatever stands between them. It cannot be done
                // in place, since the replacement is shorter and would shift every later offset.
                m_out.edits.push_back({t.begin, m_tokens[i + 1].end, "uint"});
            }
            for (const auto& k : kTypes) {
                if (t.text != k.legacy) continue;
                const std::string_view hlsl = k.hlsl;
                // `textureCUBE` and `TextureCube` both have 11 characters and can be overwritten
                // where they stand. `texture` has 7 and `Texture2D` has 9, so that one waits as an
                // edit until the source is cut.
                if (hlsl.size() == t.text.size()) {
                    m_out.hlsl.replace(t.begin, hlsl.size(), hlsl);
                } else {
                    m_out.edits.push_back({t.begin, t.end, std::string(hlsl)});
                }
            }
            // [MaxVertexCount(3)], [Unroll]: an attribute opens a declaration or a statement, where
            // an index never stands (a second attribute right after a first stays as written: after
            // ']' it could be m[0][Index]). glslang knows its attributes in lower case only.
            const bool attribute = i > 0 && IsPunct(m_tokens[i - 1], '[') &&
                                   (i == 1 || IsPunct(m_tokens[i - 2], ';') || IsPunct(m_tokens[i - 2], '{') ||
                                    IsPunct(m_tokens[i - 2], '}'));
            // Only the name right after the '[' is lowered: `[MaxVertexCount(N)]` becomes
            // `[maxvertexcount(N)]`, and the argument N keeps its case because it may name a
            // constant.
            if (attribute) {
                for (std::size_t k = t.begin; k < t.end; ++k) {
                    m_out.hlsl[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_out.hlsl[k])));
                }
            }
        }
    }

    // Closes the top-level declaration that began at token `first`: its byte range, and the names it
    // uses, for cutting a source per entry point.
    void RecordDecl(std::size_t first) {
        // Takes over what the readers gathered and leaves a fresh m_decl, so names, parameters and
        // flags do not leak into the next declaration.
        TopLevelDecl d = std::move(m_decl);
        m_decl = TopLevelDecl{};
        if (m_pos == first) return;
        // The range is made of whole tokens. Text between two declarations, such as comments,
        // belongs to neither and is copied unchanged by EntryPointSource.
        d.begin = m_tokens[first].begin;
        d.end = m_tokens[m_pos - 1].end;
        for (std::size_t i = first; i < m_pos; ++i) {
            // Every identifier counts as a use, including keywords, locals and the declaration's
            // own name. Words that no declaration declares are simply not found when
            // EntryPointSource follows the uses.
            if (m_tokens[i].kind == Tok::Ident) d.uses.emplace_back(m_tokens[i].text);
        }
        // Sorting first is what lets unique drop all repeats, since it only removes equal
        // neighbours.
        std::sort(d.uses.begin(), d.uses.end());
        d.uses.erase(std::unique(d.uses.begin(), d.uses.end()), d.uses.end());
        m_out.decls.push_back(std::move(d));
    }

    // --- top level ----------------------------------------------------------------------------
    void TopLevel() {
        const Token& t = Peek();
        if (IsPunct(t, ';')) {
            Next();
            return;
        }
        if (IsPunct(t, '[')) {  // attributes before a function
            // Leaves the cursor after the ']' so the next call reads the function, or another
            // attribute, while Run keeps the start of the range.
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
        // `sampler` is the legacy spelling of SamplerState.
        if (w == "SamplerState" || w == "SamplerComparisonState" || w == "sampler") return Sampler();
        if (w == "cbuffer" || w == "tbuffer") return ConstantBuffer();
        if (w == "typedef") return Typedef();
        if (w == "VertexShader" || w == "PixelShader" || w == "GeometryShader") return ShaderVariable();
        // A string variable has no use in the shader code, so the whole statement is blanked and
        // nothing is stored for it.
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
            // Whole bracket groups are passed over, so in `typedef struct { float a; } S;` the ';'
            // after `a` does not end the statement.
            if (IsPunct(t, '{') || IsPunct(t, '(') || IsPunct(t, '[')) {
                if (!SkipBalanced()) return;
                continue;
            }
            Next();
            if (IsPunct(t, ';')) return;
        }
        Error(Peek(), "expected ';' before end of file");
    }

    void Typedef() {
        std::string_view last;
        const std::size_t b = m_pos;
        SkipStatement();
        for (std::size_t i = b; i < m_pos; ++i) {
            // The last identifier before the ';' is taken as the declared name: `typedef float4
            // Color;` gives Color. A function that uses Color then pulls the typedef into its
            // source.
            if (m_tokens[i].kind == Tok::Ident) last = m_tokens[i].text;
        }
        if (!last.empty()) m_decl.declares.emplace_back(last);
    }

    // `struct [Name] { ... }`; a declarator list may follow, as in `struct S { float4 a; } arr[2];`.
    bool StructType() {
        Next();
        // The name is declared even when variables follow the body, so a function that uses only
        // the type still keeps this declaration.
        if (Peek().kind == Tok::Ident) m_decl.declares.emplace_back(Next().text);
        if (!IsPunct(Peek(), '{')) {
            Error(Peek(), "expected '{' before " + Describe(Peek()));
            return false;
        }
        return SkipBalanced();
    }

    // A literal array size must be one Direct3D 10 can hold: the compiler would take -1 as 4294967295
    // and the effect would make a variable for each element.
    bool ArraySize(std::uint64_t& elements) {
        const Token& open = Peek();
        Next();
        // The minus sign is a token of its own, so it is remembered here and put back in front of
        // the number in the error message.
        bool negative = false;
        if (IsPunct(Peek(), '-')) {
            negative = true;
            Next();
        }
        double v = 0;
        if (Peek().kind == Tok::Number && IsPunct(Peek(1), ']') && ParseNumber(Peek().text, v)) {
            // The range is tested first, so the cast that checks for a whole number only sees
            // values within the limit. A size of 2.5 casts to 2, differs from itself and is
            // refused.
            if (negative || v < 1 || v > kMaxArrayElements || v != static_cast<double>(static_cast<std::uint64_t>(v))) {
                Error(Peek(), "array size " + std::string(negative ? "-" : "") + std::string(Peek().text) +
                                  " must be 1.." + std::to_string(kMaxArrayElements) +
                                  " (Direct3D 10 holds 4096 float4 constants in a constant buffer)");
                return false;
            }
            // `elements` starts at 1 for each declarator and is multiplied by each literal
            // dimension: for `a[4][8]` it becomes 4 and then 32. The limit therefore holds for the
            // whole array and not just for one dimension.
            elements *= static_cast<std::uint64_t>(v);
            if (elements > kMaxArrayElements) {
                Error(open, "array of " + std::to_string(elements) + " elements; at most " +
                                std::to_string(kMaxArrayElements) + " are possible");
                return false;
            }
            // Consumes the number and then the ']', which the condition above has already seen.
            Next();
            Next();
            return true;
        }
        // An expression: its value is the compiler's; the reflected layout is checked after the
        // compile.
        while (!IsPunct(Peek(), ']')) {
            if (Peek().kind == Tok::End) {
                Error(open, "no matching ']'");
                return false;
            }
            // Inner brackets are skipped as a whole, so in `a[sizes[0]]` the first ']' does not
            // end the size. A size given as an expression leaves `elements` as it was.
            if (IsPunct(Peek(), '(') || IsPunct(Peek(), '[')) {
                if (!SkipBalanced()) return false;
            } else {
                Next();
            }
        }
        Next();
        return true;
    }

    // These words are passed over in front of a type. Only `static` changes how a global is
    // treated, and only `uniform` how a parameter is.
    static bool IsModifier(std::string_view w) {
        return w == "uniform" || w == "extern" || w == "shared" || w == "const" || w == "volatile" ||
               w == "row_major" || w == "column_major" || w == "precise" || w == "static" || w == "inline" ||
               w == "nointerpolation" || w == "linear" || w == "centroid" || w == "noperspective" ||
               w == "groupshared" || w == "snorm" || w == "unorm";
    }
    static bool IsTextureType(std::string_view w) {
        // The prefix test takes in the array, multisample and cube forms, such as Texture2DArray,
        // without naming each one.
        return w.starts_with("Texture") || w.starts_with("RWTexture") || w == "Buffer" || w == "texture" ||
               w == "texture1D" || w == "texture2D" || w == "texture3D" || w == "textureCUBE";
    }

    // A function or variable declaration at global scope (cbuffer > 0: inside that cbuffer).
    void Declaration(std::uint32_t cbuffer) {
        // A static global lives in the shader alone, so it gets no entry among the effect's
        // variables and keeps its initialiser in the HLSL.
        bool isStatic = false;
        while (Peek().kind == Tok::Ident && IsModifier(Peek().text)) isStatic |= Next().text == "static";
        // TopLevel sees only the first word, so a buffer behind a modifier arrives here and is
        // handed on. Inside a buffer the test is off, because buffers do not nest.
        if (cbuffer == 0 && (IsWord(Peek(), "cbuffer") || IsWord(Peek(), "tbuffer"))) return ConstantBuffer();  // shared cbuffer
        std::string_view type;
        if (IsWord(Peek(), "struct")) {
            type = Peek().text;
            if (!StructType()) return;
            // A plain `struct S { ... };` ends here with only the type name declared. Otherwise
            // the struct is the type of the declarators that follow.
            if (IsPunct(Peek(), ';')) {
                Next();
                return;
            }
        } else {
            if (!ExpectIdent(type)) return;
            if (IsPunct(Peek(), '<') && !SkipBalanced()) return;  // vector<float, 4>, Texture2D<float4>
        }
        const Token& nameTok = Peek();
        std::string_view name;
        if (!ExpectIdent(name)) return;
        if (IsPunct(Peek(), '(')) {
            // A '(' after the name is what tells a function from a variable, so this is also the
            // place where a function in a buffer is noticed.
            if (cbuffer != 0) {
                Error(nameTok, "function inside a cbuffer");
                return;
            }
            Function(name);
            return;
        }
        const bool texture = IsTextureType(type);
        // One round for each declarator. In `float a = 1, b[2];` both share the type, the static
        // flag and the buffer, while semantic, array size and initial value start afresh.
        for (;;) {
            m_decl.declares.emplace_back(name);
            std::string semantic;
            std::uint64_t elements = 1;
            while (IsPunct(Peek(), '[')) {
                if (!ArraySize(elements)) return;
            }
            // Several clauses may follow one another. register and packoffset stay in the text for
            // the HLSL compiler; any other word is the semantic, and the last one given wins.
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
                // The blanked range starts at the '=' and ends before the ',' or ';', because
                // Initializer does not consume its terminator. `float a = 1;` becomes `float a
                // ;`, which is still a valid declaration.
                const std::size_t b = Peek().begin;
                Next();
                var.hasInitialValue = true;
                if (!Initializer(var.initialValue)) return;
                // Static values are the compiler's; uniform ones become the buffer's start value.
                if (!isStatic) Blank(b, m_tokens[m_pos - 1].end);
            }
            if (!isStatic) {
                // Declarations with a non-static numeric variable are kept for each entry point,
                // so the global buffer has the same members in every shader. Textures are kept
                // only when an entry point reaches them.
                m_decl.always |= !texture;
                if (texture) {
                    // The index is the size of the list before the push, so it is the place the
                    // new element is about to take. `globals` thus keeps the file's order across
                    // all kinds, and each entry points into the list of its own kind.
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
            // A ',' ends the initialiser only outside brackets, so `{ 1, 2 }, b` stops after the
            // '}'. The terminator is left for Declaration, which decides whether another name
            // follows.
            if (depth == 0 && (IsPunct(t, ',') || IsPunct(t, ';'))) return true;
            if (IsPunct(t, '(') || IsPunct(t, '{')) ++depth;
            // A closer that would take the depth below zero has no opener inside this initialiser
            // and is an error.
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
                // Values are stored flat, whatever the nesting: `{ {1, 2}, {3, -4} }` gives 1, 2,
                // 3, -4. Other identifiers, such as the type in `float4(...)`, add nothing.
                values.push_back(negate ? -v : v);
            } else if (IsWord(t, "true") || IsWord(t, "TRUE")) {
                values.push_back(1);
            } else if (IsWord(t, "false") || IsWord(t, "FALSE")) {
                values.push_back(0);
            }
            // The sign holds only for the token right after it. In `{ -1, 2 }` the minus negates
            // the 1, and the 1 and the comma then clear the flag before the 2.
            negate = IsPunct(t, '-');
            Next();
        }
        Error(Peek(), "expected ';' before end of file");
        return false;
    }

    void Function(std::string_view name) {
        // Prototypes are listed here too, since Validate only asks whether a name exists before it
        // looks for a body.
        m_out.functions.emplace_back(name);
        m_decl.declares.emplace_back(name);
        // The positions of '(' and ')' mark the text BindArguments replaces when an entry point
        // has uniform parameters to bind, so both must point at the brackets themselves.
        m_decl.paramsOpen = Peek().begin;
        if (!Parameters()) return;
        m_decl.paramsClose = m_tokens[m_pos - 1].begin;
        while (IsPunct(Peek(), ':')) {
            Next();
            std::string_view semantic;
            if (!ExpectIdent(semantic)) return;
        }
        // A prototype keeps its declared name, so it is carried along with the definition, but it
        // stays unmarked as a function and EntryFunction passes over it.
        if (IsPunct(Peek(), ';')) {
            Next();
            m_decl.params.clear();
            return;
        }
        if (!IsPunct(Peek(), '{')) {
            Error(Peek(), "expected '{' before " + Describe(Peek()));
            return;
        }
        // Set only once a body is found. EntryFunction relies on this to return a declaration
        // whose bodyOpen is valid, as the bound constants are inserted right behind that brace.
        m_decl.function = true;
        m_decl.bodyOpen = Peek().begin;
        SkipBalanced();
    }

    static bool IsParameterModifier(std::string_view w) {
        return w == "uniform" || w == "in" || w == "out" || w == "inout" || w == "const" || w == "point" ||
               w == "line" || w == "triangle" || w == "lineadj" || w == "triangleadj" || IsModifier(w);
    }

    // The parameter list at '(': each parameter's text, and for uniform ones the declaration that
    // binds an entry point's argument in its place.
    bool Parameters() {
        return CommaList(/*angleBrackets=*/true, [&](std::size_t first, std::size_t end, const Token&) {
            // An empty list still yields one entry with no tokens, which is not a parameter.
            if (end > first) Parameter(first, end);
            return true;
        });
    }

    // The list at '(' up to its matching ')': `item` gets the tokens [first, end) of each entry
    // between commas outside any nested bracket, and the ',' or ')' that ends it. Angle brackets
    // nest only where they are template brackets (declarations), not comparisons (arguments).
    template <class Item>
    bool CommaList(bool angleBrackets, Item&& item) {
        const Token& open = Next();
        // With angle brackets, the comma in `Texture2D<float, 4> t` stays inside one parameter.
        // Without them, `a < b, 2` is two arguments, because the '<' there is a comparison that
        // nothing closes.
        const auto opens = [&](const Token& t) {
            return IsPunct(t, '(') || IsPunct(t, '[') || IsPunct(t, '{') || (angleBrackets && IsPunct(t, '<'));
        };
        const auto closes = [&](const Token& t) {
            return IsPunct(t, ')') || IsPunct(t, ']') || IsPunct(t, '}') || (angleBrackets && IsPunct(t, '>'));
        };
        int depth = 0;
        std::size_t first = m_pos;
        for (;;) {
            const Token& t = Peek();
            if (t.kind == Tok::End) {
                Error(open, "no matching ')'");
                return false;
            }
            if (depth == 0 && (IsPunct(t, ',') || IsPunct(t, ')'))) {
                // Called before the delimiter is consumed, so m_pos is the exclusive end of the
                // entry. A false result stops the list at once; the callback is expected to have
                // reported the error.
                if (!item(first, m_pos, t)) return false;
                Next();
                if (IsPunct(t, ')')) return true;
                first = m_pos;
                continue;
            }
            if (opens(t)) ++depth;
            // A closer without an opener leaves the depth at 0, so the next ',' or ')' is still
            // recognised.
            if (closes(t) && depth > 0) --depth;
            Next();
        }
    }

    void Parameter(std::size_t first, std::size_t end) {
        FunctionParam p;
        // The range includes the modifiers, because a parameter that is not uniform is copied back
        // with them. `declaration` leaves them out, because a uniform one is written again as a
        // const.
        p.begin = m_tokens[first].begin;
        p.end = m_tokens[end - 1].end;
        std::size_t i = first;
        while (i < end && m_tokens[i].kind == Tok::Ident && IsParameterModifier(m_tokens[i].text)) {
            p.isUniform |= m_tokens[i].text == "uniform";
            ++i;
        }
        // The declaration runs to the semantic or the default value.
        std::size_t stop = i;
        while (stop < end && !IsPunct(m_tokens[stop], ':') && !IsPunct(m_tokens[stop], '=')) ++stop;
        // For `uniform int n = 4` the declaration is `int n` and the default value `4`, which
        // BindArguments joins to ` const int n = 4;`. An unnamed or empty remainder leaves the
        // declaration empty.
        if (stop > i) p.declaration = std::string(m_src.substr(m_tokens[i].begin, m_tokens[stop - 1].end - m_tokens[i].begin));
        if (stop < end && IsPunct(m_tokens[stop], '=') && stop + 1 < end) {
            // The default value runs to a ':' or to the end of the parameter, so a semantic
            // written after it is not taken into the value.
            std::size_t valueEnd = stop + 1;
            while (valueEnd < end && !IsPunct(m_tokens[valueEnd], ':')) ++valueEnd;
            p.defaultValue = std::string(m_src.substr(m_tokens[stop + 1].begin, m_tokens[valueEnd - 1].end - m_tokens[stop + 1].begin));
        }
        // These texts are inserted at the top of the function body. A line break in them would
        // shift the line numbers of everything below.
        for (std::string* text : {&p.declaration, &p.defaultValue}) {
            for (char& c : *text) {
                if (c == '\n' || c == '\r') c = ' ';
            }
        }
        m_decl.params.push_back(std::move(p));
    }

    void ConstantBuffer() {
        Next();
        std::string_view name;
        if (!ExpectIdent(name)) return;
        // Taken before the name is added, so it is the index of this buffer; each member records
        // it as its `cbuffer`.
        const auto index = static_cast<std::uint32_t>(m_out.cbuffers.size());
        m_out.cbuffers.emplace_back(name);
        // Buffers are kept for all entry points, used or not, which keeps their members and order
        // the same in each compiled shader.
        m_decl.always = true;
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
            // Members go through the same reader as globals and add their names to the same
            // m_decl, so the buffer with all its members is one recorded declaration.
            Declaration(index);
        }
        Next();
        // The ';' after a buffer is optional, and taking it here keeps it inside the recorded
        // range.
        if (IsPunct(Peek(), ';')) Next();
    }

    // VertexShader vs = CompileShader(vs_4_0, VS()); remembered for SetVertexShader(vs).
    void ShaderVariable() {
        const std::size_t b = Peek().begin;
        const std::string_view kind = Next().text;
        std::string_view name;
        if (!ExpectIdent(name)) return;
        if (IsPunct(Peek(), '[')) {
            Error(Peek(), "arrays of shaders are not supported");
            return;
        }
        if (!Expect('=')) return;
        ShaderRef ref;
        // The profile is checked against the declared type here, and again for the stage where the
        // variable is used.
        if (!ShaderExpression(ref) || !FitsStage(ref, kind)) return;
        if (!Expect(';')) return;
        Blank(b, m_tokens[m_pos - 1].end);
        // Defining the same name again replaces the earlier shader for later uses. Passes that
        // were already read hold their own copy and do not change.
        m_shaderVariables[std::string(name)] = ref;
    }

    // `stage` is how the stage is named: VertexShader, SetPixelShader, GeometryShader, ...
    bool FitsStage(const ShaderRef& ref, std::string_view stage) {
        // No profile means NULL or 0, which unbinds a stage and so fits any of them.
        if (ref.profile.empty()) return true;
        const char expected = stage.find("Vertex") != std::string_view::npos  ? 'v'
                              : stage.find("Pixel") != std::string_view::npos ? 'p'
                                                                              : 'g';
        // A vertex shader with stream output stands in the geometry stage, passing vertices through;
        // stream output stands nowhere else.
        const bool fits = ref.profile.size() > 2 && ref.profile[1] == 's' && (!ref.streamOutput || expected == 'g') &&
                          (ref.profile[0] == expected || (ref.streamOutput && ref.profile[0] == 'v'));
        if (!fits) ErrorAt(ref.position, "profile " + ref.profile + " does not fit " + std::string(stage));
        return fits;
    }

    // NULL | 0 | CompileShader(profile, Entry(args)) | compile profile Entry(args) | a shader
    // variable | ConstructGSWithSO(one of these, "declaration"). The one recursion of the parser,
    // held to kMaxShaderExpressionDepth so a deep nest is an error, not the end of the stack.
    bool ShaderExpression(ShaderRef& ref, std::size_t depth = 0) {
        const Token& t = Peek();
        if (depth > kMaxShaderExpressionDepth) {
            Error(t, "ConstructGSWithSO nested more than " + std::to_string(kMaxShaderExpressionDepth) + " deep");
            return false;
        }
        ref = ShaderRef{};  // a later assignment of the stage replaces an earlier one whole
        // Set for NULL as well, so a stage that is explicitly cleared can be told from one the
        // pass does not mention.
        ref.assigned = true;
        ref.position = Position(t);
        if (IsWord(t, "NULL") || (t.kind == Tok::Number && t.text == "0")) {
            Next();
            return true;
        }
        if (IsWord(t, "CompileShader") || IsWord(t, "compile")) {
            // Decides between the two spellings: CompileShader needs its brackets and the comma
            // after the profile, while `compile vs_4_0 VS()` has neither.
            const bool call = IsWord(Next(), "CompileShader");
            std::string_view profile, entry;
            if (call && !Expect('(')) return false;
            if (!ExpectIdent(profile) || (call && !Expect(',')) || !ExpectIdent(entry)) return false;
            ref.profile = profile;
            ref.entry = entry;
            if (!Arguments(ref.arguments)) return false;
            return !call || Expect(')');
        }
        if (IsWord(t, "ConstructGSWithSO")) {
            Next();
            if (!Expect('(')) return false;
            // The inner call resets `ref` along with its position. The outer one is saved and
            // restored so that errors point at ConstructGSWithSO.
            const SourcePosition at = ref.position;
            if (!ShaderExpression(ref, depth + 1) || !Expect(',')) return false;
            ref.position = at;
            // The inner expression may be NULL, which is valid for a stage but gives nothing to
            // stream out from.
            if (ref.profile.empty()) {
                ErrorAt(at, "ConstructGSWithSO needs a shader");
                return false;
            }
            if (Peek().kind != Tok::String) {
                Error(Peek(), "expected a stream-output declaration before " + Describe(Peek()));
                return false;
            }
            const Token& decl = Next();
            ref.streamOutput = true;
            if (!StreamOutputDeclaration(decl, ref.streamOutputDecl)) return false;
            if (IsPunct(Peek(), ',')) {
                Error(Peek(), "ConstructGSWithSO with more than one stream is fx_5_0's and not supported");
                return false;
            }
            return Expect(')');
        }
        if (t.kind == Tok::Ident) {
            // Only variables read so far are known, so a shader variable must be defined above the
            // pass or expression that uses it.
            auto it = m_shaderVariables.find(std::string(t.text));
            if (it == m_shaderVariables.end()) {
                Error(t, "unknown shader " + Describe(t));
                return false;
            }
            Next();
            // The copied shader carries the place of its definition. The place of use is kept
            // instead, so a stage mismatch is reported at the line that caused it.
            const SourcePosition p = ref.position;
            ref = it->second;
            ref.position = p;
            return true;
        }
        Error(t, "expected a shader before " + Describe(t));
        return false;
    }

    // An entry point's argument list at '(': each argument's text, bound later to the function's
    // uniform parameters in order.
    bool Arguments(std::vector<std::string>& out) {
        // Expect is called here only to report the missing '(' and return false.
        if (!IsPunct(Peek(), '(')) return Expect('(');
        return CommaList(/*angleBrackets=*/false, [&](std::size_t first, std::size_t end, const Token& t) {
            // No tokens are allowed only in an empty list `()`. In `PS(1,)` the ')' arrives with
            // one argument already stored, and in `PS(,1)` the ',' ends an empty entry; both are
            // errors.
            if (end == first && !(IsPunct(t, ')') && out.empty())) {
                Error(t, "expected an argument before " + Describe(t));
                return false;
            }
            if (end > first) {
                const std::size_t b = m_tokens[first].begin;
                // The argument is kept as source text and not evaluated, so it may be any HLSL
                // expression, and EntryPointSource can scan it for the globals it names.
                out.emplace_back(m_src.substr(b, m_tokens[end - 1].end - b));
            }
            return true;
        });
    }

    // "POSITION.xyzw; 1:TEXCOORD0.xy; $SKIP.xy": semantic with index, an optional contiguous
    // component mask (none: all the shader writes), an optional output slot.
    bool StreamOutputDeclaration(const Token& t, std::vector<StreamOutputElement>& out) {
        // The token's text includes its quotes, which are cut off here.
        std::string_view text = t.text.substr(1, t.text.size() - 2);
        while (!text.empty()) {
            // For the last entry find returns npos, and min turns that into the end of the text.
            // The second min keeps the removal within the text when no ';' follows.
            const std::size_t end = std::min(text.find(';'), text.size());
            std::string_view item = text.substr(0, end);
            text.remove_prefix(std::min(end + 1, text.size()));
            while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) item.remove_prefix(1);
            while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) item.remove_suffix(1);
            if (item.empty()) continue;
            StreamOutputElement e;
            if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
                // The slot is exactly one digit from 0 to 3 directly before the colon, so
                // `12:POSITION` and `4:POSITION` are both refused.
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
            // Trailing digits form the semantic index: TEXCOORD12 splits into TEXCOORD and 12, and
            // POSITION has index 0 if StreamOutputElement starts at 0. This runs after slot and
            // mask are cut off, as either would hide the digits.
            std::size_t digits = item.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(item[digits - 1]))) --digits;
            std::string_view name = item.substr(0, digits);
            // At most five digits keeps the index at or below 99999, so the sum built from them
            // cannot overflow 32 bits.
            bool nameOk = !name.empty() && item.size() - digits <= 5;
            for (char c : name) nameOk = nameOk && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$');
            if (!nameOk) {
                Error(t, "bad stream-output entry '" + std::string(item) + "'");
                return false;
            }
            for (std::size_t i = digits; i < item.size(); ++i) e.semanticIndex = e.semanticIndex * 10 + static_cast<std::uint32_t>(item[i] - '0');
            if (!mask.empty()) {
                // Finds the first letter in `xyzw` and compares the same number of letters from
                // there. `yz` starts at 1 and matches; `xz` is compared with `xy` and fails, and
                // `zwx` is compared with the two letters left and fails.
                const std::size_t first = std::string_view("xyzw").find(mask.front());
                if (mask.size() > 4 || first == std::string_view::npos || std::string_view("xyzw").substr(first, mask.size()) != mask) {
                    Error(t, "stream-output mask '" + std::string(mask) + "' is not contiguous xyzw");
                    return false;
                }
                e.startComponent = static_cast<std::uint32_t>(first);
                e.componentCount = static_cast<std::uint32_t>(mask.size());
            }
            // A skip entry keeps its semantic name empty, which marks it as a gap. Since no shader
            // output can supply its width, a missing mask means four components.
            if (EqualNoCase(name, "$SKIP")) {
                if (e.componentCount == 0) e.componentCount = 4;
            } else {
                e.semanticName = name;
            }
            if (out.size() >= 64) {
                Error(t, "a stream-output declaration has at most 64 entries");
                return false;
            }
            out.push_back(std::move(e));
        }
        // Blank entries are passed over above, so text such as "; ;" is only found to be empty
        // here.
        if (out.empty()) {
            Error(t, "the stream-output declaration is empty");
            return false;
        }
        return true;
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
            // -1 tells the field reader that no index was written, which differs from an explicit
            // [0].
            int index = -1;
            if (IsPunct(Peek(), '[')) {
                Next();
                double v = 0;
                // The upper bound is tested before the cast, so the conversion to int stays in
                // range; a fraction such as 1.5 fails the last comparison.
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
            // Called only after the ';' was found, so a field is applied only from a complete
            // assignment. Both tokens go along so an error can point at the name or at the value.
            field(fieldName, index, value, nameTok, valueTok);
        }
        if (!m_failed) Next();
    }

    // A state's value may be a constant expression, as macros build masks:
    // StencilReadMask = ((1 << 0) << 3) | 4;. Evaluated as the compiler would: shifts and bit
    // operators on integers, the rest on numbers. False, with the position unchanged, when the
    // tokens up to ';' are not one.
    bool ConstantExpression(double& out) {
        // Precedence climbing: `unary` reads an operand and `binary` joins operands while the
        // operator is tight enough. Failure is not reported but recorded in `ok`, because
        // ReadValue then tries the same tokens as a name or a list. For ((1 << 0) << 3) | 4 the
        // steps are 1, 8 and 12.
        const std::size_t start = m_pos;
        bool ok = true;
        std::size_t depth = 0;
        // Declared ahead of `unary` because the two call each other: a bracket inside an operand
        // starts a whole new expression.
        std::function<double(int)> binary;
        // Integers for the bit operators, held inside int64's range (a cast beyond it is undefined).
        auto integer = [](double x) -> std::int64_t {
            if (std::isnan(x)) return 0;
            // The limits lie slightly inside the range of int64, so a double near the edge cannot
            // round to a value the cast does not hold.
            return x >= 9.2e18 ? INT64_MAX : x <= -9.2e18 ? INT64_MIN : static_cast<std::int64_t>(x);
        };
        std::function<double()> unary = [&]() -> double {
            if (!ok) return 0;
            const bool prefix = IsPunct(Peek(), '-') || IsPunct(Peek(), '+') || IsPunct(Peek(), '~');
            // Counts the signs and brackets open at the same time. Each of them recurses, so the
            // limit keeps a long run of '(' or '-' from using up the stack.
            if ((prefix || IsPunct(Peek(), '(')) && ++depth > 64) {
                ok = false;
                return 0;
            }
            if (prefix) {
                const char op = Next().text[0];
                const double x = unary();
                --depth;
                // Only '~' goes through an integer: ~7 is -8, while -0.5 keeps its fraction.
                return op == '-' ? -x : op == '+' ? x : static_cast<double>(~integer(x));
            }
            if (IsPunct(Peek(), '(')) {
                Next();
                const double x = binary(0);
                --depth;
                ok = ok && IsPunct(Peek(), ')');
                if (ok) Next();
                return x;
            }
            double d = 0;
            // Operands are number literals only. A word such as TRUE fails here and is read as a
            // name by ReadValue.
            if (Peek().kind != Tok::Number || !ParseNumber(Peek().text, d)) {
                ok = false;
                return 0;
            }
            Next();
            return d;
        };
        // C's levels, loosest first: | ^ & << >> + - * / %.
        auto level = [&](int& width) -> int {
            const Token& t = Peek();
            width = 1;
            if (t.kind != Tok::Punct) return -1;
            switch (t.text[0]) {
                case '|': return 0;
                case '^': return 1;
                case '&': return 2;
                case '<':
                case '>':
                    width = 2;
                    // A shift arrives as two one-character tokens and counts only when they touch;
                    // a single '<' is no operator here and ends the expression.
                    return IsPunct(Peek(1), t.text[0]) && Peek(1).begin == t.end ? 3 : -1;
                case '+': case '-': return 4;
                case '*': case '/': case '%': return 5;
                default: return -1;
            }
        };
        binary = [&](int minLevel) -> double {
            double x = unary();
            for (;;) {
                int width = 1;
                const int l = level(width);
                // An operator looser than `minLevel` is left for the caller. In 1 | 2 << 3 the
                // right side of '|' is read from level 1 up, takes 2 << 3 as 16, and the result is
                // 17.
                if (!ok || l < minLevel || l < 0) return x;
                const char op = Peek().text[0];
                for (int k = 0; k < width; ++k) Next();
                // Asking for one level more than the operator's own makes equal operators group to
                // the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
                const double y = binary(l + 1);
                const std::int64_t a = integer(x), b = integer(y);
                switch (op) {
                    case '|': x = static_cast<double>(a | b); break;
                    case '^': x = static_cast<double>(a ^ b); break;
                    case '&': x = static_cast<double>(a & b); break;
                    case '<':
                        // The shift is done on the unsigned form, so a negative left operand or a
                        // bit moved into the sign is well defined. Counts outside 0..62 give 0.
                        x = b >= 0 && b < 63 ? static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << b)) : 0;
                        break;
                    case '>': x = b >= 0 && b < 63 ? static_cast<double>(a >> b) : 0; break;
                    case '+': x += y; break;
                    case '-': x -= y; break;
                    case '*': x *= y; break;
                    // Division works on doubles, so 7 / 2 is 3.5, and dividing by zero gives 0.
                    case '/': x = y != 0 ? x / y : 0; break;
                    // Besides zero, the one pair whose quotient does not fit int64 is excluded;
                    // both cases give 0.
                    default: x = b != 0 && !(a == INT64_MIN && b == -1) ? static_cast<double>(a % b) : 0; break;
                }
            }
        };
        const double value = binary(0);
        // The ';' is required so that a mere prefix is not accepted. `(1, 2, 3, 4)` fails at its
        // first comma, the cursor goes back to the '(' and ReadValue reads it as a list.
        if (!ok || !IsPunct(Peek(), ';') || std::isnan(value)) {
            m_pos = start;
            return false;
        }
        out = value;
        return true;
    }

    bool ReadValue(Value& v) {
        // Tried first because it gives up without an error or a moved cursor. A number followed by
        // ',' or ')', as in a call's arguments, is not an expression by its rule and is read by
        // the code below.
        if (double d = 0; ConstantExpression(d)) {
            v.numbers.push_back(d);
            return true;
        }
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
        // A word followed by '(' is a constructor such as float4(...), not a name.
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
        // Remembers which bracket opened the list, so `{ 1, 2 )` is an error.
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
            // A comma may stand directly before the closing bracket, and an empty list gives no
            // numbers; a caller that needs a fixed count checks it, as BlendFactor does.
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
            // The description starts from the device's defaults and the block overwrites single
            // fields, so a state that is not mentioned keeps its default.
            BlendDecl d{n, d3d10::kDefaultBlendDesc};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                BlendField(*this, d.desc, f, i, v, at, vt);
            });
            m_out.globals.push_back({GlobalKind::Blend, static_cast<std::uint32_t>(m_out.blendStates.size())});
            m_out.blendStates.push_back(d);
        } else if (kindTok.text == "DepthStencilState") {
            DepthStencilDecl d{n, d3d10::kDefaultDepthStencilDesc};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                DepthStencilField(*this, d.desc, f, i, v, at, vt);
            });
            m_out.globals.push_back({GlobalKind::DepthStencil, static_cast<std::uint32_t>(m_out.depthStencilStates.size())});
            m_out.depthStencilStates.push_back(d);
        } else {
            RasterizerDecl d{n, d3d10::kDefaultRasterizerDesc};
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                RasterizerField(*this, d.desc, f, i, v, at, vt);
            });
            m_out.globals.push_back({GlobalKind::Rasterizer, static_cast<std::uint32_t>(m_out.rasterizerStates.size())});
            m_out.rasterizerStates.push_back(d);
        }
        // A failed block may still have added its entry above; Run then returns false, so the
        // result as a whole is rejected.
        if (m_failed) return;
        if (IsPunct(Peek(), ';')) Next();
        // The whole object is blanked, and its name is not declared for the HLSL side, because
        // only passes refer to it.
        Blank(b, m_tokens[m_pos - 1].end);
    }

    void Sampler() {
        Next();
        std::string_view name;
        if (!ExpectIdent(name)) return;
        // Unlike the other state objects, a sampler is also used by shader code, so its
        // declaration stays in the HLSL and can be reached by name.
        m_decl.declares.emplace_back(name);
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
        SamplerDecl d{std::string(name), d3d10::kDefaultSamplerDesc};
        // Taken after the name and any register clause, so those stay in the text and only
        // annotation and state block are blanked: `SamplerState s { ... };` becomes `SamplerState
        // s ;` with spaces between.
        const std::size_t b = Peek().begin;
        Annotations();
        if (IsPunct(Peek(), '=')) {
            Next();
            if (IsWord(Peek(), "sampler_state")) Next();
        }
        if (IsPunct(Peek(), '{')) {
            StateBlock([&](std::string_view f, int i, const Value& v, const Token& at, const Token& vt) {
                SamplerField(*this, d.desc, f, i, v, at, vt);
            });
            if (m_failed) return;
        }
        // For a plain `SamplerState s;` nothing was read since `b`, so the previous token ends at
        // or before it; the range is then made empty.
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
        // The name is optional and stays empty when left out; the same holds for a pass.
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
        // Blanked only after the whole block was read, as shader expressions and passes mean
        // nothing to the HLSL compiler.
        Blank(b, m_tokens[m_pos - 1].end);
        m_out.techniques.push_back(std::move(tech));
    }

    bool StateName(StateRef& ref) {
        const Token& t = Peek();
        ref.assigned = true;
        ref.position = Position(t);
        // NULL or 0 leaves the name empty but `assigned` set, which Declared accepts without a
        // lookup.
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
        // The bounds are checked on the double, so the cast is in range; a mask of 0xffffffff is
        // exactly the largest value allowed.
        if (Peek().kind != Tok::Number || !ParseNumber(Peek().text, v) || v < 0 || v > 4294967295.0) {
            Error(Peek(), "expected an unsigned number before " + Describe(Peek()));
            return false;
        }
        out = static_cast<std::uint32_t>(v);
        Next();
        return true;
    }

    bool BlendFactor(PassDecl& pass) {
        Value v;
        const Token& vt = Peek();
        if (!ReadValue(v)) return false;
        // ReadValue also accepts single numbers and names, so the count is what enforces
        // `float4(...)` or a braced list of four.
        if (v.numbers.size() != 4) {
            Error(vt, "the blend factor takes four numbers");
            return false;
        }
        for (int k = 0; k < 4; ++k) pass.blendFactor[k] = static_cast<float>(v.numbers[k]);
        return true;
    }

    // SetVertexShader(...); SetBlendState(B, factor, mask); ... or the assignment form
    // VertexShader = ...; BlendState = B; AB_BlendFactor = ...; DS_StencilRef = 1; ...
    void PassAssignment(PassDecl& pass) {
        if (IsPunct(Peek(), ';')) {
            Next();
            return;
        }
        // Kept until the end of the method, so an unknown or unsupported call is reported at its
        // name.
        const Token& call = Peek();
        std::string_view fn;
        if (!ExpectIdent(fn)) return;
        if (IsPunct(Peek(), '=')) {
            Next();
            if (!StateAssignment(pass, call)) return;
            Expect(';');
            return;
        }
        if (!Expect('(')) return;
        if (fn == "SetVertexShader" || fn == "SetPixelShader" || fn == "SetGeometryShader") {
            // Refers straight into the pass, so the expression is stored as it is read. Setting
            // the same stage twice leaves the later shader.
            ShaderRef& ref = fn == "SetVertexShader" ? pass.vs : fn == "SetPixelShader" ? pass.ps : pass.gs;
            if (!ShaderExpression(ref) || !FitsStage(ref, fn)) return;
        } else if (fn == "SetBlendState") {
            // The arguments are read in the order of the call, and the short-circuit stops at the
            // first that fails, so one mistake gives one message.
            if (!StateName(pass.blend) || !Expect(',') || !BlendFactor(pass)) return;
            if (!Expect(',') || !UintArgument(pass.sampleMask)) return;
        } else if (fn == "SetDepthStencilState") {
            if (!StateName(pass.depthStencil) || !Expect(',') || !UintArgument(pass.stencilRef)) return;
        } else if (fn == "SetRasterizerState") {
            if (!StateName(pass.rasterizer)) return;
        } else if (fn == "SetHullShader" || fn == "SetDomainShader" || fn == "SetComputeShader") {
            Error(call, std::string(fn) + " sets a stage of Direct3D 11 (fx_5_0), which Direct3D 10 does not have");
            return;
        } else {
            Error(call, "unknown pass assignment " + Describe(call));
            return;
        }
        if (!Expect(')')) return;
        Expect(';');
    }

    bool StateAssignment(PassDecl& pass, const Token& field) {
        const std::string_view f = field.text;
        if (EqualNoCase(f, "VertexShader") || EqualNoCase(f, "PixelShader") || EqualNoCase(f, "GeometryShader")) {
            ShaderRef& ref = EqualNoCase(f, "VertexShader") ? pass.vs : EqualNoCase(f, "PixelShader") ? pass.ps : pass.gs;
            // The stage is passed in its fixed spelling and not as written. Field names match in
            // any case here, but FitsStage searches with case, and `vertexshader` would be taken
            // for the geometry stage.
            return ShaderExpression(ref) && FitsStage(ref, EqualNoCase(f, "VertexShader")  ? "VertexShader"
                                                           : EqualNoCase(f, "PixelShader") ? "PixelShader"
                                                                                           : "GeometryShader");
        }
        if (EqualNoCase(f, "BlendState")) return StateName(pass.blend);
        if (EqualNoCase(f, "DepthStencilState")) return StateName(pass.depthStencil);
        if (EqualNoCase(f, "RasterizerState")) return StateName(pass.rasterizer);
        if (EqualNoCase(f, "AB_BlendFactor")) return BlendFactor(pass);
        if (EqualNoCase(f, "AB_SampleMask")) return UintArgument(pass.sampleMask);
        if (EqualNoCase(f, "DS_StencilRef")) return UintArgument(pass.stencilRef);
        Error(field, "unknown pass assignment " + Describe(field));
        return false;
    }

    // --- cross checks -------------------------------------------------------------------------
    template <class List>
    bool Declared(const List& list, const StateRef& ref, const char* kind) {
        // An unassigned state and an explicit NULL have nothing to look up.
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
                    // Skips stages that are unset or NULL. Only shaders used by a pass are
                    // checked, so a shader variable that no pass uses may name a missing function.
                    if (s->entry.empty()) continue;
                    bool found = false;
                    for (const std::string& f : m_out.functions) found |= f == s->entry;
                    if (!found) {
                        ErrorAt(s->position, "entry point '" + s->entry + "' not found");
                        return;
                    }
                    // Null when the name has a prototype but no body. The parameter counts then
                    // stay 0, and any argument is an error.
                    const TopLevelDecl* f = EntryFunction(m_out, s->entry);
                    // Trailing uniform parameters with a default value may go without an argument.
                    std::size_t uniforms = 0, required = 0;
                    if (f != nullptr) {
                        for (const FunctionParam& param : f->params) {
                            if (!param.isUniform) continue;
                            ++uniforms;
                            // Records the position of the last uniform parameter without a
                            // default. For (uniform int a, uniform int b = 2) uniforms is 2 and
                            // required is 1, so one or two arguments pass. Arguments bind in
                            // order, so a default in front of a required parameter does not lower
                            // the minimum.
                            if (param.defaultValue.empty()) required = uniforms;
                        }
                    }
                    if (s->arguments.size() > uniforms || s->arguments.size() < required) {
                        ErrorAt(s->position, "entry point '" + s->entry + "' has " + std::to_string(uniforms) +
                                                 " uniform parameters and is given " +
                                                 std::to_string(s->arguments.size()) + " arguments");
                        return;
                    }
                }
            }
        }
    }

    // A view, so the source text must outlive the parser. It is never blanked, which is why
    // declarations and arguments are copied from here and not from m_out.hlsl.
    std::string_view m_src;
    ParsedEffect& m_out;
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    // Filled by ShaderVariable and read by ShaderExpression while parsing; the variables are not
    // part of the result, as each use copies the shader.
    std::map<std::string, ShaderRef> m_shaderVariables;
    TopLevelDecl m_decl;  // the declaration TopLevel is reading
};

}  // namespace

// Returns false after an error, with the message in `errors`; `out` may then be partly filled and
// is not a complete effect.
bool ParseEffect(std::string_view source, const std::string& fileName, ParsedEffect& out, std::string& errors) {
    Parser parser(source, fileName, out, errors);
    return parser.Run();
}

}  // namespace d3dx10::fx
