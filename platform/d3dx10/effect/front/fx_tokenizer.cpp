// Splitting effect text into tokens, and the literal parser the state blocks share.
#include "platform/d3dx10/effect/front/fx_tokenizer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace d3dx10::fx {
namespace {

// Cuts the source into tokens in one forward pass, keeping for each its byte range and the file
// and line it belongs to. Run skips blanks and comments and hands a `#` that opens a line to
// Directive, which changes the current file and line or blanks text in m_text. Positions in m_src
// and m_text must therefore correspond byte for byte. The token list ends with a closing token at
// the end of the source when Run succeeds; an unterminated comment or string stops it early with
// false. ParseNumber later turns the text of a number token into its value.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Lengths are compared first, so a prefix does not match a longer name. The casts to unsigned char
// are required: passing a negative char to tolower is undefined.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::string Diagnostics::Describe(const Token& t) {
    if (t.kind == Tok::End) return "end of file";
    std::string s = "'";
    s.append(t.text);
    s += '\'';
    return s;
}

// Accepts one whole literal with its HLSL suffixes and no sign of its own in the tokens Run makes.
// The copy gives the C functions the terminating zero that a view lacks. Use `out` only when the
// result is true, since a failed decimal parse has already written to it.
bool ParseNumber(std::string_view text, double& out) {
    std::string s(text);
    // Hexadecimal has to be handled before suffixes are stripped, because F is a digit here: 0x1F
    // must give 31, not lose its last digit.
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
    // Anything left over means a malformed literal: 1.5f has lost its suffix and passes, while
    // 12abc stops at the a and fails.
    return *end == '\0';
}

bool Tokenizer::Run(std::vector<Token>& out, std::string& errors) {
    std::size_t i = 0;
    // Stays true across leading blanks, so an indented directive still counts, and turns false at
    // the first other character, a comment included.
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
            // Stops on the newline and does not skip it, so that the branch above counts it after
            // Directive has set the line.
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
            // In a hexadecimal literal e is a digit, not an exponent: 0x1e-3 splits into 0x1e, -
            // and 3, whereas 1e-3 remains one token.
            const bool hex = c == '0' && i + 1 < m_src.size() && (m_src[i + 1] == 'x' || m_src[i + 1] == 'X');
            while (i < m_src.size()) {
                const char d = m_src[i];
                // Takes letters freely, so suffixes stay attached and a malformed literal becomes
                // one token for ParseNumber to refuse.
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
                // Skips the escaped character so that \" does not end the string. A newline is not
                // skipped, because strings may not span lines.
                if (m_src[i] == '\\' && i + 1 < m_src.size() && m_src[i + 1] != '\n') ++i;
                ++i;
            }
            if (i >= m_src.size() || m_src[i] != '"') {
                errors += Where() + ": error: unterminated string\n";
                return false;
            }
            ++i;
        } else {
            // Every operator character is a token of its own, so == arrives as two.
            t.kind = Tok::Punct;
            ++i;
        }
        t.end = i;
        t.text = m_src.substr(t.begin, t.end - t.begin);
        out.push_back(t);
    }
    Token end;
    // An empty range at the end gives errors about missing text a position to point to.
    end.begin = end.end = m_src.size();
    end.file = m_file;
    end.line = m_line;
    out.push_back(end);
    return true;
}

void Tokenizer::Directive(std::size_t b, std::size_t e) {
    std::string_view d = m_src.substr(b + 1, e - b - 1);
    std::size_t k = 0;
    while (k < d.size() && (d[k] == ' ' || d[k] == '\t')) ++k;
    std::size_t w = k;
    while (w < d.size() && IsIdentChar(d[w])) ++w;
    const std::string_view word = d.substr(k, w - k);
    if (word == "extension") {
        // Overwrites with spaces instead of erasing, which keeps every later offset and line
        // number valid.
        for (std::size_t p = b; p < e; ++p) m_text[p] = ' ';
        return;
    }
    if (word != "line") return;
    std::size_t p = w;
    while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
    long n = 0;
    std::size_t digits = 0;
    // Nine digits at most keep n below one billion, which fits even a 32-bit long.
    while (p < d.size() && std::isdigit(static_cast<unsigned char>(d[p])) && digits < 9) {
        n = n * 10 + (d[p] - '0');
        ++p;
        ++digits;
    }
    if (digits == 0) return;
    while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
    if (p < d.size() && d[p] == '"') {
        const std::size_t q = d.find('"', p + 1);
        // Without a closing quote the name is ignored and the current file stays, but the line
        // number still takes effect.
        if (q != std::string_view::npos) {
            const std::string name(d.substr(p + 1, q - p - 1));
            // Each distinct name is stored once, and tokens carry its index instead of a copy of
            // the string.
            std::uint32_t idx = 0;
            while (idx < m_files.size() && m_files[idx] != name) ++idx;
            if (idx == m_files.size()) m_files.push_back(name);
            m_file = idx;
        }
    }
    // The directive names the line that follows it; the newline ending it adds one.
    m_line = static_cast<int>(n) - 1;
}

}  // namespace d3dx10::fx
