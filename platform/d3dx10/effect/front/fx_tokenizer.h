// Tokens of preprocessed effect text, and the messages that name their file and line. The
// tokenizer keeps each token's byte range so the parser can blank effect syntax in place; it knows
// no HLSL keywords and does not interpret directives other than `#line` and `#extension`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx10/effect/front/fx_parser.h"

namespace d3dx10::fx {

enum class Tok { Ident, Number, String, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint32_t file = 0;
    int line = 0;
};

bool EqualNoCase(std::string_view a, std::string_view b);
// A literal as HLSL writes it: decimal, hex, exponent, and the f/h/u/l suffixes.
bool ParseNumber(std::string_view text, double& out);

// Splits the text into tokens. `#line` directives move the logical position; `#extension` lines
// (the preprocessor's own include marker) are blanked, other directives pass through.
class Tokenizer {
public:
    Tokenizer(std::string_view src, std::string& text, std::vector<std::string>& files)
        : m_src(src), m_text(text), m_files(files) {}

    bool Run(std::vector<Token>& out, std::string& errors);

private:
    std::string Where() const { return m_files[m_file] + ":" + std::to_string(m_line); }

    void Directive(std::size_t b, std::size_t e);

    std::string_view m_src;
    std::string& m_text;
    std::vector<std::string>& m_files;
    std::uint32_t m_file = 0;
    int m_line = 1;
};

// Effect errors as "file:line: error: text". Only the first is kept: later ones would follow
// from it.
class Diagnostics {
public:
    explicit Diagnostics(std::string& errors) : m_errors(errors) {}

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
    static std::string Describe(const Token& t);

protected:
    std::string& m_errors;
    std::vector<std::string> m_files;
    bool m_failed = false;
};

}  // namespace d3dx10::fx
