// ShutdownFramework: the screenshot asked for on the command line, then OnSwapChainReleasing and
// OnDeviceDestroyed as owed, the device's release and reference-count check, the panel's layout
// file, the window and SDL's video. Runs right after wWinMain has returned (atexit is the fallback), or from tests;
// afterwards the framework is as it was before StartFramework, registrations included: the
// framework object is destroyed whole, and the next use makes a fresh one.
#include <cstdio>
#include <string>
#include <utility>

#include "platform/framework/framework_state.h"
#include "platform/framework/panel.h"
#include "platform/win/message_box.h"
#include "platform/win/text.h"

using framework::Fw;

int ShutdownFramework() {
    // Registrations made before StartFramework stay for it.
    const framework::Framework* current = framework::CurrentFramework();
    if (current == nullptr ||
        (!current->startup->started && current->window->window == nullptr && !current->device->device)) {
        return kExitOk;
    }

    int exitCode = kExitOk;
    const std::wstring& shot = Fw().startup->options.screenshot;
    if (!shot.empty()) {
        if (Fw().device->device && Fw().device->swapChain && Fw().loop->framesPresented > 0) {
            std::string reason;
            if (FAILED(framework::WriteScreenshot(Fw().device->device.Get(), Fw().device->swapChain.Get(), shot, &reason))) {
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
    framework::ClosePanel();
    framework::DestroyMainWindow();

    // Every part goes with the object, those of files with resets of their own included.
    framework::DestroyFramework();
    win::SetMessageBoxesToStderr(false);
    win::SetMessageSink(nullptr);
    framework::RestoreSignalHandlers();
    framework::SetEndingCaption(L"");
    return exitCode;
}
