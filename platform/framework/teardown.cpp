// ShutdownFramework: the screenshot asked for on the command line, then OnSwapChainReleasing and
// OnDeviceDestroyed as owed, the device's release and reference-count check, the window and SDL's
// video. Runs from atexit after wWinMain has returned, or from tests; afterwards the framework is
// as it was before StartFramework, registrations included.
#include <cstdio>
#include <utility>

#include "platform/framework/framework_state.h"
#include "platform/win/message_box.h"
#include "platform/win/text.h"

using framework::g_state;

void ShutdownFramework() {
    if (!g_state.started && g_state.window == nullptr && !g_state.device) return;

    const std::wstring& shot = g_state.options.screenshot;
    if (!shot.empty()) {
        if (g_state.device && g_state.swapChain && g_state.framesPresented > 0) {
            const HRESULT hr = framework::WriteScreenshot(g_state.device.Get(), g_state.swapChain.Get(), shot);
            if (FAILED(hr)) {
                std::fprintf(stderr, "-screenshot: %s could not be written (0x%08x)\n", win::ToUtf8(shot).c_str(),
                             static_cast<unsigned>(hr));
            }
        } else {
            std::fprintf(stderr, "-screenshot: no frame was presented; %s was not written\n", win::ToUtf8(shot).c_str());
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
}
