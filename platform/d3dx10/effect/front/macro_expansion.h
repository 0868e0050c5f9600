// A bound on what preprocessing an effect expands to, computed before glslang runs: glslang limits
// include depth but not the size of the text a macro expands to, so a macro that doubles at each of
// 30 levels runs for minutes and takes gigabytes. This walks the sources the way the preprocessor
// reads them (#define, #undef and #include in order, each distinct file once, its size counted at
// every inclusion) and adds up, in tokens, what every line of text expands to, memoising each
// macro's size so the walk stays linear in the sources (times the depth calls nest in each other's
// arguments, at most kMaxMacroNesting).
// Left out: conditionals (every branch counts, which only over-estimates), macros that form a
// function-like call out of tokens from outside their body, and token pasting (both estimated as
// plain substitution).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace d3dx10 {

class MacroExpansionBound {
public:
    // How deep macro calls may nest in each other's arguments, and #if expressions (with the macros
    // they name) in parentheses and unary operators, far past any real effect: this walk recurses
    // once per level of the first, glslang's preprocessor (which runs in this process) once per
    // level of the second.
    static constexpr std::size_t kMaxMacroNesting = 512;

    // Gives the text of an #include as the preprocessor would open it, or false.
    using Loader = std::function<bool(const std::filesystem::path& path, const std::string*& text)>;

    // Past `maxIncludes` #include directives the walk takes no more: the preprocessor refuses them
    // (it counts at least as many, since it also walks a file again at each inclusion).
    MacroExpansionBound(std::uint64_t maxTokens, std::size_t maxIncludes, Loader loader);
    ~MacroExpansionBound();

    // A define from the caller, as "-D name=value" would give it.
    void Define(std::string_view name, std::string_view value);

    // Walks `text` (a file in `directory`, whose includes resolve against it) and what it includes.
    // False once the expanded size passes the bound, or a nest passes kMaxMacroNesting.
    bool Scan(std::string_view text, const std::filesystem::path& directory);

    // Whether a nest passed kMaxMacroNesting, and where the first such line began (`file` empty: the
    // text given to Scan).
    bool NestedTooDeeply(std::filesystem::path& file, std::size_t& line) const;

    std::uint64_t Tokens() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace d3dx10
