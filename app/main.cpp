// The entry point: hands every callback to the framework, opens the "Halvenmere" window with a
// windowed 800 x 600 device and runs the frame loop.
#include "app/shell.h"

int wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    RegisterCallbacks();

    // Failures here are reported by the framework itself (box and exit code).
    StartFramework(true, true, nullptr, false);
    SetFullScreenCursor(true, true);
    OpenMainWindow(L"Halvenmere", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    RequestDevice(true, 800, 600);
    RunFrameLoop(nullptr);

    return QueryExitCode();
}
