// Frames allocate nothing once the program is warm: the scene, the blur, the composite, the overlay
// with its statistics texts and the once-a-second frame-rate update; and the same with a stage view
// on (the copy of the first image a pass reads, of the last, and its caption); on a debug device;
// and with the framework's panel shown and hidden again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "platform/framework/framework_testing.h"
#include "platform/framework/panel_testing.h"
#include "platform/framework/window_messages.h"
#include "platform/win/environment.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/program_harness.h"
#include "tests/support/scratch_dir.h"

namespace {

void ExpectWarmFramesAllocateNothing(const char* view, bool panelShownFirst = false) {
    // The panel keeps its layout in the config folder: this run's goes to a folder of its own, not
    // to the user's when the test runs outside ctest.
    const std::filesystem::path config = std::filesystem::temp_directory_path() / ("glowapp-allocation-config-" + std::to_string(::getpid()));
    const testing_support::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.string());
    struct RemoveAtEnd {
        std::filesystem::path path;
        ~RemoveAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeConfig{config};
    ASSERT_TRUE(panelShownFirst ? testing_support::StartProgram({"glowapp", view, "-panel"}, 96, 64)
                                : testing_support::StartProgram({"glowapp", view}, 96, 64));
    if (panelShownFirst) {
        ASSERT_TRUE(framework::testing::PanelShown());
        // Shown for a while (its context, device objects and pass timer made), then hidden: the
        // hidden panel costs nothing.
        ASSERT_EQ(framework::testing::RunFrames(10), 10);
        framework::testing::SendKey(VK_F1);
    }
    ASSERT_EQ(framework::testing::RunFrames(60), 60);
    EXPECT_FALSE(framework::testing::PanelShown());

    {
        // The counter itself must see an allocation, or a zero below would prove nothing.
        testing_support::AllocationCounter probe;
        void* volatile p = ::operator new(16);
        ::operator delete(p);
        ASSERT_EQ(probe.Allocations(), 1u);
    }

    testing_support::AllocationCounter counter;
    const int frames = framework::testing::RunFrames(200);
    const auto allocations = counter.Allocations();
    const bool drawing = testing_support::NextFrameIsDrawn();
    framework::testing::ResetFramework();

    EXPECT_EQ(frames, 200);
    EXPECT_TRUE(drawing) << "the counted frames must be drawn frames";
    EXPECT_EQ(allocations, 0u);
}

class FrameAllocations : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameAllocations, TwoHundredWarmFramesAllocateNothing) { ExpectWarmFramesAllocateNothing(GetParam()); }

// The debug device's checks run in the same frames and allocate nothing either.
TEST(FrameAllocationsOnADebugDevice, TwoHundredWarmFramesAllocateNothing) {
    setenv("GLOWAPP_D3D10_DEBUG", "1", 1);
    win::ReadEnvironment();
    ExpectWarmFramesAllocateNothing("-view:0");
    unsetenv("GLOWAPP_D3D10_DEBUG");
    win::ReadEnvironment();
}

TEST(FrameAllocationsWithThePanelHidden, TwoHundredWarmFramesAllocateNothing) {
    ExpectWarmFramesAllocateNothing("-view:0", true);
}

INSTANTIATE_TEST_SUITE_P(Views, FrameAllocations, ::testing::Values("-view:0", "-view:1", "-view:3"));

}  // namespace
