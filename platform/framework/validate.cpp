// -validate: the run is pinned to one frame that every machine draws alike (800 x 600 in a window,
// the statistics on, a constant frame time, the frame that the README's screenshot shows), the
// frames before it are drawn as ever, and that frame is handed to the program's frame check
// (RegisterFrameValidation) instead of OnFrameDraw. The check prints its lines; the run then
// presents the frame (so -screenshot writes what was checked) and ends with 0 or 1. What the frame
// should be is the program's to say: the framework knows nothing of the glow.
// Left out: choosing the checked frame or its size from the command line.
#include <cstdio>

#include "platform/framework/framework_state.h"
#include "platform/win/text.h"

namespace framework {
namespace {

constexpr int kValidatedFrame = 15;
constexpr double kValidateFrameStep = 0.0333;
constexpr int kValidateWidth = 800;
constexpr int kValidateHeight = 600;

// Whether the run's checked frame was drawn: a window minimised or hidden at that frame skips it,
// and a run that checked nothing must not end as if it had passed.
bool g_checked = false;

}  // namespace

void PrepareValidation(CommandLineOptions& o, std::vector<std::string>& warnings) {
    g_checked = false;
    if (!o.validate) return;
    const bool sized = (o.width && *o.width != kValidateWidth) || (o.height && *o.height != kValidateHeight);
    if (sized || o.fullScreen || o.noStats || o.benchmarkFrames || o.watch || o.view != 0 || o.quitAfterFrame ||
        o.constantFrameTime) {
        warnings.push_back("-validate draws its own frame (800 x 600, windowed, statistics on, frame 15 at 0.0333 s a frame); "
                           "-width, -height, -fullscreen, -nostats, -benchmark, -watch, -view, -quitafterframe and "
                           "-constantframetime are ignored");
    }
    o.width = kValidateWidth;
    o.height = kValidateHeight;
    o.windowed = true;
    o.fullScreen = false;
    o.noStats = false;
    o.benchmarkFrames.reset();
    o.benchmarkFile.clear();
    o.watch = false;
    o.view = 0;
    o.fpsLimit.reset();
    o.constantFrameTime = kValidateFrameStep;
    o.quitAfterFrame = kValidatedFrame;
}

bool ValidationFrameDue(std::uint64_t framesRun) {
    return Fw().startup->options.validate && framesRun + 1 == static_cast<std::uint64_t>(kValidatedFrame);
}

void DrawValidatedFrame(double time, float elapsed) {
    g_checked = true;
    const auto& check = Fw().callbacks->validateFrame;
    ID3D10Device* device = Fw().device->device.Get();
    if (check.fn == nullptr) {
        const auto& draw = Fw().callbacks->frameDraw;
        if (draw.fn) draw.fn(device, time, elapsed, draw.context);
        std::printf("validate: this program registers no frame check; nothing was compared\n");
        std::fflush(stdout);
        Fail(kExitValidationFailed, nullptr);
        return;
    }
    std::printf("validate: %s, frame %d at %.4f s, %ux%u, on %s\n", win::ToUtf8(Fw().window->title).c_str(), kValidatedFrame,
                time, Fw().device->backBufferDesc.Width, Fw().device->backBufferDesc.Height,
                win::ToUtf8(DeviceStatsText()).c_str());
    std::fflush(stdout);
    const bool passed = check.fn(device, time, elapsed, check.context);
    std::printf("validate: %s\n", passed ? "the frame matches its definition" : "the frame does NOT match its definition");
    std::fflush(stdout);
    if (!passed) Fail(kExitValidationFailed, nullptr);
}

void FinishValidation() {
    if (!Fw().startup->options.validate || g_checked || Fw().loop->exitCode != kExitOk) return;
    std::printf("validate: the checked frame was never drawn (the window was minimised or hidden then); nothing was compared\n");
    std::fflush(stdout);
    Fail(kExitValidationFailed, nullptr);
}

}  // namespace framework
