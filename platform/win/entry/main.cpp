// The process entry: records the command line for GetCommandLineW and hands the arguments after
// the program name to the program's wWinMain, as Windows does, then runs what is owed after it
// before the process starts its exit-time cleanup.
#include <string>

#include "platform/win/process_exit.h"
#include "platform/win/win32.h"

int main(int argc, char** argv) {
    SetProcessCommandLine(argc, argv);
    std::wstring commandLine = GetCommandLineW();
    // Drop the program name (quoted or not) and the blank after it.
    std::size_t start = 0;
    if (!commandLine.empty() && commandLine[0] == L'"') {
        start = commandLine.find(L'"', 1);
        start = start == std::wstring::npos ? commandLine.size() : start + 1;
    } else {
        start = commandLine.find(L' ');
        if (start == std::wstring::npos) start = commandLine.size();
    }
    if (start < commandLine.size() && commandLine[start] == L' ') ++start;
    std::wstring arguments = commandLine.substr(start);
    return win::RunAfterWinMain(wWinMain(nullptr, nullptr, arguments.data(), 1));
}
