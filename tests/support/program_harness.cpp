// Starting the program without its frame loop, and proving that a frame was drawn.
#include "tests/support/program_harness.h"

#include "app/shell.h"
#include "platform/framework/framework_testing.h"
#include "tests/support/test_device.h"

namespace testing_support {

// Brings the program up in a fixed order (callbacks, command line, framework, window, device) and
// stops with false at the first step that fails. NextFrameIsDrawn then works on the current device
// and swap chain, so it needs a successful start.
bool StartProgram(std::initializer_list<const char*> arguments, int width, int height) {
    RegisterCallbacks();
    framework::testing::SetCommandLine(arguments);
    if (FAILED(StartFramework(true, true, nullptr, false))) return false;
    if (FAILED(OpenMainWindow(L"Halvenmere", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT))) return false;
    // Success of the request alone is not enough: the exit code must still be kExitOk and a device
    // must be current.
    const bool started = SUCCEEDED(RequestDevice(true, width, height)) && QueryExitCode() == kExitOk && CurrentDevice() != nullptr;
    if (started) ExpectTestRenderer();
    return started;
}

bool NextFrameIsDrawn() {
    com::Ptr<ID3D10Texture2D> backBuffer;
    CurrentSwapChain()->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10RenderTargetView> rtv;
    CurrentDevice()->CreateRenderTargetView(backBuffer.Get(), nullptr, rtv.ReleaseAndGetAddressOf());
    const FLOAT green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    CurrentDevice()->ClearRenderTargetView(rtv.Get(), green);
    rtv.Reset();
    if (framework::testing::RunFrames(1) != 1) return false;
    const Image image = ReadBack(CurrentDevice(), backBuffer.Get());
    if (image.data.empty()) return false;
    const std::uint8_t* corner = image.At(image.width - 1, image.height - 1);
    // Untouched green would read 0, 255, 0 here; only 0, 0, 255 counts as the frame's own clear.
    return corner[0] == 0 && corner[1] == 0 && corner[2] == 255;
}

}  // namespace testing_support
