// The frame check behind -validate, run in-process through the real framework with faults
// planted in the frame's depth-stencil states by the test alone (the program has no switch for
// them): the composite with its stencil test off, and a torus pass that marks nothing. Each must
// fail exactly the checks that see it, and the program's own frame must pass every one.
#include "render/frame_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/shell.h"
#include "platform/framework/framework_testing.h"
#include "render/swap_chain_targets.h"
#include "tests/support/test_device.h"

namespace {

enum class Fault { None, CompositeWithoutStencilTest, TorusMarksNoStencil };

Fault g_fault = Fault::None;
std::vector<FrameCheckResult> g_results;

// The state `state` stands for, made again with its stencil test off.
void WithoutStencil(ID3D10Device* device, ID3D10DepthStencilState*& state) {
    D3D10_DEPTH_STENCIL_DESC desc{};
    state->GetDesc(&desc);
    desc.StencilEnable = FALSE;
    state->Release();
    state = nullptr;
    ASSERT_EQ(device->CreateDepthStencilState(&desc, &state), S_OK);
}

HRESULT ResizedWithFault(ID3D10Device* device, IDXGISwapChain* swapChain, const DXGI_SURFACE_DESC* desc, void* context) {
    const HRESULT hr = OnSwapChainResized(device, swapChain, desc, context);
    if (FAILED(hr)) return hr;
    if (g_fault == Fault::CompositeWithoutStencilTest) WithoutStencil(device, g_pOutsideStencilState);
    if (g_fault == Fault::TorusMarksNoStencil) WithoutStencil(device, g_pMarkStencilState);
    return S_OK;
}

bool RecordCheck(ID3D10Device* device, double time, float elapsed, void*) {
    testing_support::ExpectTestRenderer();
    g_results = CheckFrame(device, time, elapsed);
    return std::all_of(g_results.begin(), g_results.end(), [](const FrameCheckResult& r) { return r.passed; });
}

// The program's start as wWinMain makes it, with -validate, the fault's resize callback and a
// check that keeps its results; the exit code.
int RunValidation(Fault fault) {
    g_fault = fault;
    g_results.clear();
    RegisterCallbacks();
    RegisterSwapChainResized(ResizedWithFault, nullptr);
    RegisterFrameValidation(RecordCheck, nullptr);
    framework::testing::SetCommandLine({"glowapp", "-validate"});
    StartFramework(true, true, nullptr, false);
    OpenMainWindow(L"Halvenmere", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    RequestDevice(true, 800, 600);
    RunFrameLoop(nullptr);
    const int exitCode = QueryExitCode();
    framework::testing::ResetFramework();
    return exitCode;
}

std::set<std::string> Failed() {
    std::set<std::string> names;
    for (const FrameCheckResult& r : g_results) {
        if (!r.passed) names.insert(r.name);
    }
    return names;
}

std::string Report() {
    std::string text;
    for (const FrameCheckResult& r : g_results) text += (r.passed ? "pass " : "FAIL ") + r.name + ": " + r.measured + " (limit " + r.limit + ")\n";
    return text;
}

}  // namespace

TEST(FrameCheck, ThePlantedFaultsFailTheChecksThatSeeThemAndTheFrameItselfPasses) {
    const struct {
        const char* what;
        Fault fault;
        int exitCode;
        std::set<std::string> failed;
    } cases[] = {
        {"the program's frame", Fault::None, 0, {}},
        {"the composite without its stencil test", Fault::CompositeWithoutStencilTest, kExitValidationFailed,
         {"composite: the torus untouched where the stencil is set"}},
        // No stencil, so nothing for the glow to come from in the CPU's definition, while the GPU's
        // glow still follows the torus; and no silhouette to find untouched, which checks nothing.
        {"a torus pass that marks no stencil", Fault::TorusMarksNoStencil, kExitValidationFailed,
         {"stencil: the torus's silhouette", "glow source: GlowColour where the stencil is set", "blur: horizontal",
          "blur: vertical (the glow)", "composite: glow added where the stencil is 0",
          "composite: the torus untouched where the stencil is set"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int exitCode = RunValidation(c.fault);
        ASSERT_GE(g_results.size(), 10u) << "the check did not run";
        EXPECT_EQ(exitCode, c.exitCode) << Report();
        EXPECT_EQ(Failed(), c.failed) << Report();
    }
}
