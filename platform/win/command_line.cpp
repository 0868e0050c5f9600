// The process command line in its Windows form, kept for GetCommandLineW.
#include <string>

#include "platform/win/text.h"
#include "platform/win/win32.h"

namespace {
std::wstring g_commandLine;

void AppendQuoted(std::wstring& out, const std::wstring& arg) {
    // The parser also splits at line breaks, so an argument holding one is quoted too.
    const bool quote = arg.empty() || arg.find_first_of(L" \t\n\r") != std::wstring::npos;
    if (quote) out += L'"';
    out += arg;
    if (quote) out += L'"';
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
