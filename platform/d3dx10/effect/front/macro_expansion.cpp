// The expansion bound: a tokenizer for preprocessor lines, a table of the macros defined so far,
// and sizes computed by substitution of sizes, not of text (a parameter used twice adds its
// argument's size twice). Sizes saturate instead of overflowing.
#include "platform/d3dx10/effect/front/macro_expansion.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace d3dx10 {
namespace {

// Estimates how many tokens preprocessed text grows to. ScanText cleans a text, splits it into
// lines and sends each either to Directive, which updates the macro table or walks an include, or
// into a run of tokens that Expand turns into a size added to the shared total. Expand calls
// ObjectSize and CallSize, which recurse into it for macro bodies and remember the results. Those
// memories hold for one value of the generation counter, which each #define and #undef advances.
// Caller defines must therefore be in place before Scan, and the counters carry over from one Scan
// to the next.
constexpr std::uint64_t kSaturated = std::uint64_t(1) << 62;
constexpr int kMaxIncludeDepth = 32;

// Both operands must already be at most kSaturated: two values of 2^62 add to 2^63, which still
// fits in 64 bits, and are then clamped back to 2^62.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, kSaturated); }

// The text is an owned copy because macro bodies stay in the table after the cleaned text they
// were cut from is gone.
struct Token {
    std::string text;
    bool ident = false;
    int param = -1;  // in a function-like macro's body: which parameter it names
};

// The cast to unsigned char is required: the ctype functions are undefined for negative values,
// which a plain char can hold for non-ASCII bytes.
bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Appends to `out` without clearing it, which lets ScanText gather several lines into one run.
// Whitespace only separates tokens and is never counted.
void Tokenize(std::string_view s, std::vector<Token>& out) {
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (IdentStart(c)) {
            std::size_t j = i + 1;
            while (j < s.size() && IdentChar(s[j])) ++j;
            out.push_back({std::string(s.substr(i, j - i)), true});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number swallows letters, underscores and dots, so "1.5f" is one token, but a sign
            // ends it: "1e+5" gives "1e", "+" and "5", which counts higher rather than lower.
            std::size_t j = i + 1;
            while (j < s.size() && (IdentChar(s[j]) || s[j] == '.')) ++j;
            out.push_back({std::string(s.substr(i, j - i)), false});
            i = j;
        } else if (c == '"' || c == '\'') {
            // A quoted literal is one token, so parentheses, commas and names inside it neither
            // split arguments nor expand. A backslash skips the character after it, which keeps an
            // escaped quote from ending the literal.
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != c) j += s[j] == '\\' ? 2 : 1;
            // With no closing quote, or a backslash as the last character, j can pass the end; the
            // clamp makes the token run to the end of the text.
            j = std::min(j + 1, s.size());
            out.push_back({std::string(s.substr(i, j - i)), false});
            i = j;
        } else {
            // Operators are taken one character at a time, so "&&" counts as two tokens.
            out.push_back({std::string(1, c), false});
            ++i;
        }
    }
}

// Comments become a blank and backslash-newlines vanish, so every remaining line is one logical
// line of the preprocessor.
std::string Clean(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
            // Steps onto the newline, and the loop's own increment then steps past it, so neither
            // character is copied.
            ++i;
        } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            // The newline that ended the comment is put back because it also ends the logical
            // line; without it a following directive would be joined to this one.
            if (i < s.size()) out += '\n';
        } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            std::size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos) end = s.size();
            for (std::size_t k = i; k < end; ++k) {
                if (s[k] == '\n') out += '\n';
            }
            out += ' ';
            // Lands on the closing slash, which the loop's increment then skips.
            i = std::min(end + 1, s.size());
        } else {
            out += s[i];
        }
    }
    return out;
}

// One table entry. An object-like macro remembers a single size, a function-like one a size per
// combination of argument sizes, and both use `generation` to tell whether that memory is current.
struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
    bool active = false;  // being expanded: a macro never expands inside itself
    // Zero means never computed: the state's counter starts at 1, so a fresh macro is always
    // stale.
    std::uint64_t generation = 0;
    std::uint64_t size = 0;  // an object-like macro's, valid for `generation`
    std::uint64_t depthGeneration = 0;
    std::size_t depth = 0;  // its body's expression depth with the macros it names, valid for depthGeneration
    std::map<std::vector<std::uint64_t>, std::uint64_t> calls;  // a function-like one's, by argument sizes
};

// A view into a token vector that must not change while it is being expanded. It lets Expand size
// an argument as a slice of its caller's tokens without copying them.
struct Span {
    const Token* begin;
    const Token* end;
};

}  // namespace

struct MacroExpansionBound::State {
    std::uint64_t maxTokens;
    std::size_t maxIncludes;
    std::size_t includes = 0;
    Loader loader;
    std::unordered_map<std::string, Macro> macros;
    // Sizes depend on every macro they mention; any definition makes them stale.
    std::uint64_t generation = 1;
    std::uint64_t total = 0;
    // Counts the Expand calls now on the stack, for macro bodies and arguments alike, and returns
    // to 0 after each run.
    int nesting = 0;
    bool nestedTooDeep = false;  // in the run being sized
    bool tooDeep = false;        // a nest passed kMaxMacroNesting; where the first one began:
    std::filesystem::path deepFile;
    std::size_t deepLine = 0;
    // Each size includes what the file's own includes added, so one lookup stands for the whole
    // subtree.
    std::map<std::filesystem::path, std::uint64_t> fileSizes;
    // The files on the current include chain, used to stop cycles.
    std::set<std::filesystem::path> scanning;

    // A redefinition replaces the entry whole, together with its remembered sizes, while the new
    // generation makes the sizes of the other macros stale.
    void Define(const std::string& name, Macro m) {
        ++generation;
        macros[name] = std::move(m);
    }

    // Returns the size of a token sequence after expansion. `args` holds the argument sizes when
    // the sequence is a function-like macro's body, or part of one, and is null otherwise. Past
    // the nesting limit it answers kSaturated, which ends the loops of the callers that add it.
    std::uint64_t Expand(Span seq, const std::vector<std::uint64_t>* args) {
        if (++nesting > static_cast<int>(MacroExpansionBound::kMaxMacroNesting)) {
            --nesting;
            nestedTooDeep = true;
            return kSaturated;
        }
        std::uint64_t sum = 0;
        for (const Token* t = seq.begin; t < seq.end && sum < kSaturated; ++t) {
            if (args != nullptr && t->param >= 0) {
                // A parameter costs what its argument expands to; one that the call left out costs
                // nothing.
                sum = Add(sum, static_cast<std::size_t>(t->param) < args->size() ? (*args)[t->param] : 0);
                continue;
            }
            auto it = t->ident ? macros.find(t->text) : macros.end();
            // Plain tokens count one, and so does a macro's name inside its own expansion, which
            // is what makes recursive definitions terminate.
            if (it == macros.end() || it->second.active) {
                sum = Add(sum, 1);
                continue;
            }
            Macro& m = it->second;
            if (!m.function) {
                sum = Add(sum, ObjectSize(m));
                continue;
            }
            if (t + 1 >= seq.end || t[1].text != "(") {
                sum = Add(sum, 1);  // a function-like name without arguments stays as it is
                continue;
            }
            std::vector<std::uint64_t> sizes;
            const Token* argStart = t + 2;
            // Only commas at depth 1 separate arguments: F(x, (a,b)) has two, since the inner
            // comma is seen at depth 2.
            int depth = 1;
            const Token* p = t + 2;
            for (; p < seq.end; ++p) {
                if (p->text == "(") ++depth;
                if (p->text == ")" && --depth == 0) break;
                if (p->text == "," && depth == 1) {
                    // Arguments are sized before CallSize marks the macro active, so a macro may
                    // appear in its own argument. With D(x) defined as "x x", D(D(a)) sizes the
                    // inner call to 2 and the outer one to 4. Passing `args` on resolves
                    // parameters of the enclosing body used inside the argument.
                    sizes.push_back(Expand({argStart, p}, args));
                    argStart = p + 1;
                }
            }
            // The last argument has no comma after it. F() gives one argument of size 0, and an
            // unclosed call takes everything up to the end of the sequence.
            sizes.push_back(Expand({argStart, std::min(p, seq.end)}, args));
            sum = Add(sum, CallSize(m, std::move(sizes)));
            // Leaves t on the closing parenthesis for the loop to step over, or on the last token
            // if the call never closed.
            t = std::min(p, seq.end - 1);
        }
        --nesting;
        return sum;
    }

    // With A defined as "x x" and B as "A A", B walks A's body once, reuses the 2 for the second A
    // and gets 4. A chain of such doublings therefore costs one walk per body.
    std::uint64_t ObjectSize(Macro& m) {
        if (m.generation == generation) return m.size;
        m.active = true;
        const std::uint64_t size = Expand({m.body.data(), m.body.data() + m.body.size()}, nullptr);
        m.active = false;
        m.size = size;
        m.generation = generation;
        return size;
    }

    // The result depends only on the argument sizes, not their text, so F(a) and F(b) share one
    // entry.
    std::uint64_t CallSize(Macro& m, std::vector<std::uint64_t> args) {
        if (m.generation != generation) {
            m.calls.clear();
            m.generation = generation;
        }
        if (auto it = m.calls.find(args); it != m.calls.end()) return it->second;
        m.active = true;
        const std::uint64_t size = Expand({m.body.data(), m.body.data() + m.body.size()}, &args);
        m.active = false;
        // The arguments are moved into the key only now, because Expand was reading them through a
        // pointer.
        m.calls.emplace(std::move(args), size);
        return size;
    }

    // How deep an #if expression nests with the macros it names taken in: glslang evaluates one
    // recursively, a level per parenthesis and per unary operator. Arguments of function-like
    // macros count where they are written; memoised like the sizes.
    std::size_t ExpressionDepth(const std::vector<Token>& tokens, std::size_t level = 0) {
        // Bounds this function's own recursion through chains of macros; the value returned is one
        // more than the limit, so the caller's comparison fails.
        if (level > MacroExpansionBound::kMaxMacroNesting) return MacroExpansionBound::kMaxMacroNesting + 1;
        // Unary operators stay pending over the parentheses they open and end at their operand.
        std::size_t parens = 0, unary = 0, deepest = 0;
        for (const Token& t : tokens) {
            if (t.text == "!" || t.text == "~" || t.text == "-" || t.text == "+") {
                deepest = std::max(deepest, parens + ++unary);
                continue;
            }
            if (t.text == "(") {
                deepest = std::max(deepest, ++parens + unary);
                continue;
            }
            std::size_t inner = 0;
            if (auto it = t.ident ? macros.find(t.text) : macros.end(); it != macros.end() && !it->second.active) {
                Macro& m = it->second;
                if (m.depthGeneration != generation) {
                    m.active = true;
                    m.depth = ExpressionDepth(m.body, level + 1);
                    m.active = false;
                    m.depthGeneration = generation;
                }
                inner = m.depth;
            }
            // A macro's depth is added to what is open around it: if M is "((1))", its depth is 2
            // and "!(M)" reaches 1 + 1 + 2 = 4.
            deepest = std::max(deepest, parens + unary + inner);
            // The check keeps an unmatched closing parenthesis from wrapping the unsigned count.
            if (t.text == ")" && parens > 0) --parens;
            unary = 0;
        }
        return deepest;
    }

    void TooDeep(const std::filesystem::path& file, std::size_t line) {
        if (tooDeep) return;
        tooDeep = true;
        deepFile = file;
        deepLine = line;
    }

    // Takes the line after its '#', so blanks between the '#' and the word are accepted. Words not
    // handled below have no effect on the estimate.
    void Directive(std::string_view line, const std::filesystem::path& file, std::size_t lineNumber,
                   const std::filesystem::path& directory, int depth) {
        std::size_t i = 0;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::size_t j = i;
        while (j < line.size() && IdentChar(line[j])) ++j;
        const std::string_view word = line.substr(i, j - i);
        std::string_view rest = line.substr(j);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
        if (word == "define") {
            std::size_t n = 0;
            while (n < rest.size() && IdentChar(rest[n])) ++n;
            if (n == 0) return;
            const std::string name(rest.substr(0, n));
            rest.remove_prefix(n);
            Macro m;
            // The rest is not trimmed after the name, because only a parenthesis touching it
            // starts a parameter list: "F(x) x" is function-like, while "F (x)" is an object whose
            // body is "(x)".
            if (!rest.empty() && rest.front() == '(') {
                m.function = true;
                const std::size_t close = rest.find(')');
                std::vector<Token> params;
                Tokenize(rest.substr(1, close == std::string_view::npos ? rest.size() - 1 : close - 1), params);
                for (const Token& p : params) {
                    if (p.ident) m.params.push_back(p.text);
                    if (p.text == ".") {
                        // An ellipsis arrives as three "." tokens; the check on the last name adds
                        // the parameter once.
                        if (m.params.empty() || m.params.back() != "__VA_ARGS__") m.params.push_back("__VA_ARGS__");
                    }
                }
                rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
            }
            Tokenize(rest, m.body);
            // Parameters are resolved to indexes once, here. With F(a, b) defined as "b a b" the
            // body holds 1, 0, 1, so F(x y, z), whose sizes are 2 and 1, costs 1 + 2 + 1 = 4.
            for (Token& t : m.body) {
                const auto p = std::find(m.params.begin(), m.params.end(), t.text);
                if (t.ident && p != m.params.end()) t.param = static_cast<int>(p - m.params.begin());
            }
            Define(name, std::move(m));
        } else if (word == "if" || word == "elif") {
            std::vector<Token> expression;
            Tokenize(rest, expression);
            if (ExpressionDepth(expression) > MacroExpansionBound::kMaxMacroNesting) TooDeep(file, lineNumber);
        } else if (word == "undef") {
            std::size_t n = 0;
            while (n < rest.size() && IdentChar(rest[n])) ++n;
            // Sizes that counted the removed macro's expansion are stale now, since its name is a
            // plain token again.
            ++generation;
            macros.erase(std::string(rest.substr(0, n)));
        } else if (word == "include" && rest.size() >= 2 && (rest.front() == '"' || rest.front() == '<')) {
            const std::size_t close = rest.find(rest.front() == '"' ? '"' : '>', 1);
            if (close == std::string_view::npos || depth >= kMaxIncludeDepth) return;
            // Distinct paths can grow with every level (a/x.h, a/b/x.h, ...), so the cache of
            // sizes alone does not keep the walk small.
            if (includes++ >= maxIncludes) return;
            // Normalising makes "a/../x.h" and "x.h" the same key in both the size cache and the
            // cycle check.
            const std::filesystem::path path = (directory / rest.substr(1, close - 1)).lexically_normal();
            if (auto known = fileSizes.find(path); known != fileSizes.end()) {
                total = Add(total, known->second);
                return;
            }
            const std::string* text = nullptr;
            // A file that includes itself is the includer's to stop; here it counts once.
            if (scanning.count(path) != 0 || !loader(path, text)) return;
            scanning.insert(path);
            // The file's size is the growth of the total during its walk, which takes in
            // everything it includes.
            const std::uint64_t before = total;
            ScanText(*text, path, path.parent_path(), depth + 1);
            scanning.erase(path);
            fileSizes[path] = total - before;
        }
    }

    // `file` is empty for the caller's own text.
    void ScanText(std::string_view text, const std::filesystem::path& file, const std::filesystem::path& directory, int depth) {
        // The text is copied before anything else is loaded, so the loader's string is not read
        // again during nested includes.
        const std::string cleaned = Clean(text);
        // Text lines are sized in runs that end where no parenthesis is open, so a call may span
        // lines and the tokens held stay few.
        std::vector<Token> run;
        int open = 0;
        std::size_t lineNumber = 1, runLine = 1;  // Clean keeps every newline
        const auto flush = [&] {
            // The flag belongs to one run, so it is cleared before sizing and a deep nest is
            // reported at the line where that run started.
            nestedTooDeep = false;
            total = Add(total, Expand({run.data(), run.data() + run.size()}, nullptr));
            if (nestedTooDeep) TooDeep(file, runLine);
            run.clear();
            open = 0;
        };
        std::size_t at = 0;
        // The walk stops at every include level once the total passes the bound, so a huge
        // expansion is not followed further.
        while (at < cleaned.size() && total <= maxTokens) {
            if (run.empty()) runLine = lineNumber;
            std::size_t end = cleaned.find('\n', at);
            if (end == std::string::npos) end = cleaned.size();
            const std::string_view line(cleaned.data() + at, end - at);
            const std::size_t first = line.find_first_not_of(" \t\r\f\v");
            if (first != std::string_view::npos && line[first] == '#') {
                // Pending text must be sized before the directive runs, because it was written
                // under the macros as they stand now. This holds even if a parenthesis is still
                // open.
                flush();
                Directive(line.substr(first + 1), file, lineNumber, directory, depth);
            } else {
                const std::size_t from = run.size();
                Tokenize(line, run);
                for (std::size_t k = from; k < run.size(); ++k) open += run[k].text == "(" ? 1 : run[k].text == ")" ? -1 : 0;
                // "F(a," leaves one parenthesis open and is kept; "b)" on the next line closes it
                // and both are sized as one call. A stray closing parenthesis makes the count
                // negative, which also ends the run.
                if (open <= 0) flush();
            }
            at = end + 1;
            ++lineNumber;
        }
        // Sizes a run whose parenthesis never closed; an empty run adds 0.
        flush();
    }
};

MacroExpansionBound::MacroExpansionBound(std::uint64_t maxTokens, std::size_t maxIncludes, Loader loader)
    : m_state(std::make_unique<State>()) {
    m_state->maxTokens = maxTokens;
    m_state->maxIncludes = maxIncludes;
    m_state->loader = std::move(loader);
}

// Defined here because the unique_ptr needs the complete State to delete it.
MacroExpansionBound::~MacroExpansionBound() = default;

// The macro is always object-like, and an empty value gives it an empty body, which expands to
// size 0.
void MacroExpansionBound::Define(std::string_view name, std::string_view value) {
    Macro m;
    Tokenize(value, m.body);
    m_state->Define(std::string(name), std::move(m));
}

bool MacroExpansionBound::Scan(std::string_view text, const std::filesystem::path& directory) {
    m_state->ScanText(text, {}, directory, 0);
    // A total equal to the bound still passes.
    return m_state->total <= m_state->maxTokens && !m_state->tooDeep;
}

// Leaves both outputs untouched when it returns false.
bool MacroExpansionBound::NestedTooDeeply(std::filesystem::path& file, std::size_t& line) const {
    if (!m_state->tooDeep) return false;
    file = m_state->deepFile;
    line = m_state->deepLine;
    return true;
}

// After a Scan that passed the bound this is the total where the walk stopped, not the full
// expanded size.
std::uint64_t MacroExpansionBound::Tokens() const { return m_state->total; }

}  // namespace d3dx10
