// The compiler's messages with columns where they can be known (see WithColumns in
// shader_compiler.h): glslang gives a message's line and, but for its closing "error at column N",
// no column.
#include <cctype>
#include <regex>
#include <vector>

#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/win/file.h"

namespace d3dx10 {
namespace {

// Line `number` (from 1) of a regular file; empty when there is no such line or no such file.
std::string SourceLine(const std::string& path, int number) {
    std::string text;
    if (number < 1 || !win::ReadRegularFile(path, kMaxEffectSourceBytes, text)) return {};
    std::size_t start = 0;
    for (int i = 1; i < number; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// 1-based column of the first occurrence of `token` in `line` that is not part of a longer name.
int TokenColumn(const std::string& line, const std::string& token) {
    if (token.empty()) return 0;
    const bool word = IsIdentifierChar(token.front()) && IsIdentifierChar(token.back());
    for (std::size_t at = line.find(token); at != std::string::npos; at = line.find(token, at + 1)) {
        const std::size_t end = at + token.size();
        if (!word || ((at == 0 || !IsIdentifierChar(line[at - 1])) && (end == line.size() || !IsIdentifierChar(line[end])))) {
            return static_cast<int>(at) + 1;
        }
    }
    return 0;
}

}  // namespace

std::string WithColumns(std::string_view messages) {
    static const std::regex kMessage(R"(^(.+?):(\d+): (error|warning): (.*)$)");
    static const std::regex kQuoted(R"(^'([^']+)' : (.*)$)");
    static const std::regex kParseFailed(R"(^(.+?): (.+?)\((\d+)\): error at column (\d+), .*$)");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < messages.size();) {
        std::size_t end = messages.find('\n', start);
        if (end == std::string_view::npos) end = messages.size();
        lines.emplace_back(messages.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::pair<std::string, int>> parseColumns;  // "file:line" -> column
    std::smatch m;
    for (const std::string& line : lines) {
        if (std::regex_match(line, m, kParseFailed)) parseColumns.emplace_back(m[2].str() + ":" + m[3].str(), std::stoi(m[4]));
    }
    std::string out;
    for (const std::string& line : lines) {
        int column = 0;
        if (std::regex_match(line, m, kMessage)) {
            const std::string where = m[1].str() + ":" + m[2].str();
            for (const auto& [at, c] : parseColumns) {
                if (at == where) column = c;
            }
            std::smatch q;
            const std::string text = m[4].str();
            if (column == 0 && std::regex_match(text, q, kQuoted) && q[2].str().rfind("Expected", 0) != 0) {
                column = TokenColumn(SourceLine(m[1].str(), std::stoi(m[2])), q[1].str());
            }
            if (column > 0) {
                out += where + ":" + std::to_string(column) + ": " + m[3].str() + ": " + text + "\n";
                continue;
            }
        }
        out += line + "\n";
    }
    if (!messages.empty() && messages.back() != '\n' && !out.empty()) out.pop_back();
    return out;
}

}  // namespace d3dx10
