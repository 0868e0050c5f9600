// libFuzzer target for the framework's command-line parser: any command line, given as UTF-8 (so
// the conversion to wide text is fuzzed too) or as raw wide characters, must parse without a crash,
// hang or out-of-bounds read, the same way twice, and every option it keeps must lie in its
// switch's range. Starting the framework with the options is not fuzzed here.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/command_line.h"
#include "platform/win/text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Same(const framework::CommandLineOptions& a, const framework::CommandLineOptions& b) {
    return a.forceApi == b.forceApi && a.adapter == b.adapter && a.output == b.output && a.windowed == b.windowed &&
           a.fullScreen == b.fullScreen && a.forceDriverType == b.forceDriverType && a.forceVsync == b.forceVsync &&
           a.width == b.width && a.height == b.height && a.startX == b.startX && a.startY == b.startY &&
           a.constantFrameTime == b.constantFrameTime && a.quitAfterFrame == b.quitAfterFrame &&
           a.noErrorMsgBoxes == b.noErrorMsgBoxes && a.noStats == b.noStats && a.automation == b.automation &&
           a.screenshot == b.screenshot && a.help == b.help && a.benchmarkFrames == b.benchmarkFrames &&
           a.benchmarkFile == b.benchmarkFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the form: even bytes UTF-8 as argv arrives, odd bytes wide characters
    // as a caller of ParseCommandLine could pass them (surrogates and values beyond U+10FFFF too).
    const bool skipProgramName = (data[0] & 2) != 0;
    std::wstring line;
    if ((data[0] & 1) == 0) {
        line = win::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } else {
        const std::size_t count = (size - 1) / sizeof(wchar_t);
        line.resize(count);
        if (count != 0) std::memcpy(line.data(), data + 1, count * sizeof(wchar_t));
    }

    framework::CommandLineOptions options;
    std::vector<std::string> warnings;
    framework::ParseCommandLine(line, skipProgramName, &options, &warnings);

    for (const std::string& w : warnings) Check(!w.empty());
    if (options.forceApi) Check(*options.forceApi == 10);
    if (options.width) Check(*options.width >= 1);
    if (options.height) Check(*options.height >= 1);
    if (options.quitAfterFrame) Check(*options.quitAfterFrame >= 1);
    if (options.benchmarkFrames) Check(*options.benchmarkFrames >= 1);
    if (options.constantFrameTime) Check(std::isfinite(*options.constantFrameTime) && *options.constantFrameTime > 0.0);
    Check(!(options.windowed && options.fullScreen));

    framework::CommandLineOptions again;
    std::vector<std::string> warningsAgain;
    framework::ParseCommandLine(line, skipProgramName, &again, &warningsAgain);
    Check(Same(options, again) && warnings == warningsAgain);
    // A null warning list is allowed and must not change what is parsed.
    framework::CommandLineOptions quiet;
    framework::ParseCommandLine(line, skipProgramName, &quiet, nullptr);
    Check(Same(options, quiet));
    return 0;
}
