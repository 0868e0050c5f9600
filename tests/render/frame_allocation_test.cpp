// Frames allocate nothing once the program is warm: the scene, the blur, the composite, the overlay
// with its statistics texts and the once-a-second frame-rate update.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/framework/framework_testing.h"
#include "tests/support/allocation_counter.h"

namespace {

TEST(FrameAllocations, TwoHundredWarmFramesAllocateNothing) {
    framework::testing::SetCommandLine({"glowapp", "-quitafterframe:60", "-width:96", "-height:64"});
    std::wstring none;
    ASSERT_EQ(wWinMain(nullptr, nullptr, none.data(), 1), 0);
    framework::testing::ClearQuitRequest();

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
    framework::testing::ResetFramework();

    EXPECT_EQ(frames, 200);
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
