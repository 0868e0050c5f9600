// The process command line in its Windows form, kept for GetCommandLineW.
#include <string>

#include "platform/win/text.h"
#include "platform/win/win32.h"

namespace {
std::wstring g_commandLine;

// Quotes an argument so that Windows' splitting rules give it back unchanged: quotes are
// escaped with a backslash, and backslashes are doubled where they come before a quote.
void AppendQuoted(std::wstring& out, const std::wstring& arg) {
    // The parser also splits at line breaks, so an argument holding one is quoted too.
    const bool quote = arg.empty() || arg.find_first_of(L" \t\n\r\"") != std::wstring::npos;
    if (!quote) {
        out += arg;
        return;
    }
    out += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
}
}  // namespace

LPWSTR GetCommandLineW() { return g_commandLine.data(); }

void SetProcessCommandLine(int argc, const char* const* argv) {
    g_commandLine.clear();
    for (int i = 0; i < argc; ++i) {
        if (i > 0) g_commandLine += L' ';
        AppendQuoted(g_commandLine, win::FromUtf8(argv[i] ? argv[i] : ""));
    }
}
