// Cold creation time of effects: each file given is created with the shader cache off, R times
// (default 9), on an offscreen llvmpipe device; prints the median per file and their mean, the
// "average effect". The first creation in the process also pays glslang's one-time set-up, so it is
// printed apart and left out of the medians.
//   build/effect_create_bench [-r R] FILE...     (from the repository root, SDL_VIDEODRIVER=offscreen)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3dx10/d3dx10.h"
#include "platform/win/text.h"
#include "tests/support/test_device.h"

namespace {

double CreateOnce(ID3D10Device* device, const std::wstring& path, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    com::Ptr<ID3D10Effect> fx;
    const HRESULT hr = D3DX10CreateEffectFromFileW(path.c_str(), nullptr, nullptr, "fx_4_0", 0, 0, device, nullptr,
                                                   nullptr, fx.ReleaseAndGetAddressOf(), nullptr, nullptr);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ok = SUCCEEDED(hr);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("GLOWAPP_SHADER_CACHE", "0", 1);
    int repeats = 9;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-r" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: effect_create_bench [-r R] FILE...\n");
        return 2;
    }
    testing_support::TestDevice t = testing_support::CreateTestDevice(64, 64);
    if (!t.device) return 3;
    bool ok = false;
    const double first = CreateOnce(t.device.Get(), win::FromUtf8(files[0]), ok);
    std::printf("first creation in the process (%s): %.1f ms\n", files[0].c_str(), first);
    double sum = 0;
    int counted = 0;
    for (const std::string& f : files) {
        const std::wstring path = win::FromUtf8(f);
        std::vector<double> times;
        for (int r = 0; r < repeats; ++r) {
            times.push_back(CreateOnce(t.device.Get(), path, ok));
            if (!ok) break;
        }
        if (!ok) {
            std::printf("%-48s failed\n", f.c_str());
            continue;
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("%-48s %7.1f ms (median of %d, min %.1f)\n", f.c_str(), median, repeats, times.front());
        sum += median;
        ++counted;
    }
    if (counted > 0) std::printf("average effect: %.1f ms over %d files\n", sum / counted, counted);
    return 0;
}
