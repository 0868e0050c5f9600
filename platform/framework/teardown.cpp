// ShutdownFramework: the screenshot asked for on the command line, then OnSwapChainReleasing and
// OnDeviceDestroyed as owed, the device's release and reference-count check, the window and SDL's
// video. Runs right after wWinMain has returned (atexit is the fallback), or from tests;
// afterwards the framework is as it was before StartFramework, registrations included.
#include <cstdio>
#include <string>
#include <utility>

#include "platform/framework/framework_state.h"
#include "platform/win/message_box.h"
#include "platform/win/text.h"

using framework::g_state;

int ShutdownFramework() {
    if (!g_state.started && g_state.window == nullptr && !g_state.device) return kExitOk;

    int exitCode = kExitOk;
    const std::wstring& shot = g_state.options.screenshot;
    if (!shot.empty()) {
        if (g_state.device && g_state.swapChain && g_state.framesPresented > 0) {
            std::string reason;
            if (FAILED(framework::WriteScreenshot(g_state.device.Get(), g_state.swapChain.Get(), shot, &reason))) {
                std::fprintf(stderr, "-screenshot: %s could not be written: %s\n",
                             win::PathFromWindows(shot).string().c_str(), reason.c_str());
                exitCode = kExitOutputFailed;
            }
        } else {
            std::fprintf(stderr, "-screenshot: no frame was presented; %s was not written\n",
                         win::PathFromWindows(shot).string().c_str());
            exitCode = kExitOutputFailed;
        }
    }

    framework::ReleaseDevice();
    framework::DestroyMainWindow();

    // Swapped with a fresh record rather than assigned from a temporary, which GCC 12 at -O3
    // falsely warns about (a string of the temporary "may be used uninitialized").
    framework::State fresh;
    std::swap(g_state, fresh);
    win::SetMessageBoxesToStderr(false);
    win::SetMessageSink(nullptr);
    framework::RestoreSignalHandlers();
    framework::SetEndingCaption(L"");
    return exitCode;
}
