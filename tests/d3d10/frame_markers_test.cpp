// Frame markers as the pass timer sees them: where a pass group ends (the next pass, a clear of a
// target it does not draw to, Present), clears outside a pass as a group of their own, events holding the passes inside them, the draws counted
// in each group, GL's debug-group stack back at its floor after every frame, and results that
// come only once a frame is a few frames old unless the caller waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d10/glow_extensions.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

class FrameMarkersTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(S_OK, device->QueryInterface(IGlowFrameMarkers::kIid, reinterpret_cast<void**>(markers.ReleaseAndGetAddressOf())));
        ASSERT_EQ(S_OK, device->QueryInterface(IGlowFrameInspection::kIid, reinterpret_cast<void**>(inspection.ReleaseAndGetAddressOf())));
        kit.Init(device, ColorPS());
        a = MakeTarget(device, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET);
        b = MakeTarget(device, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET);
        ID3D10RenderTargetView* rtv = a.rtv.Get();
        device->OMSetRenderTargets(1, &rtv, nullptr);
        const D3D10_VIEWPORT vp{0, 0, 16, 16, 0.0f, 1.0f};
        device->RSSetViewports(1, &vp);
    }
    void TearDown() override {
        if (inspection) inspection->SetPassTiming(FALSE);
        DeviceTest::TearDown();
    }
    void DrawOnce() { kit.Draw(device, Quad(-1, -1, 1, 1)); }
    // Groups of the next frame whose times are ready, as "name draws".
    std::vector<std::string> Groups(BOOL wait, HRESULT expected = S_OK, UINT64 frame = 0) {
        GlowPassTime times[16];
        UINT64 got = 99;
        double frameMs = -1.0;
        UINT count = 0;
        EXPECT_EQ(expected, inspection->GetPassTimes(wait, &got, &frameMs, times, 16, &count));
        std::vector<std::string> groups;
        if (expected != S_OK) return groups;
        EXPECT_EQ(frame, got);
        EXPECT_GE(frameMs, 0.0);
        for (UINT i = 0; i < count; ++i) {
            EXPECT_GE(times[i].Milliseconds, 0.0);
            EXPECT_LE(times[i].Milliseconds, frameMs + 1e-6) << times[i].Name;
            groups.push_back(std::string(times[i].Name) + " " + std::to_string(times[i].Draws));
        }
        return groups;
    }
    static GLint DebugGroupDepth() {
        GLint depth = 0;
        glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
        return depth;
    }

    com::Ptr<IGlowFrameMarkers> markers;
    com::Ptr<IGlowFrameInspection> inspection;
    DrawKit kit;
    Target a, b;
};

TEST_F(FrameMarkersTest, PassGroupsEndAtTheNextPassAClearOfAnotherTargetAndPresent) {
    static constexpr float kColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    inspection->SetPassTiming(TRUE);
    EXPECT_TRUE(markers->GetStatus());
    const bool groupsPushed = d3d10::GlDebugWanted();

    markers->BeginPass("A");
    DrawOnce();
    device->ClearRenderTargetView(b.rtv.Get(), kColour);  // not A's target: A ends, "Clear" begins
    device->ClearRenderTargetView(a.rtv.Get(), kColour);  // clears stay in "Clear"
    DrawOnce();                                          // ends "Clear" and is in no group
    markers->BeginPass("B");
    DrawOnce();
    device->ClearRenderTargetView(a.rtv.Get(), kColour);  // B's own target: B goes on
    DrawOnce();
    markers->BeginEvent("Event");
    markers->BeginPass("Inner");  // timed with the event that holds it
    DrawOnce();
    if (groupsPushed) {
        EXPECT_EQ(DebugGroupDepth(), 3) << "the floor, the event and the pass";
    }
    markers->EndEvent();
    markers->BeginPass("C");
    DrawOnce();
    ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));  // ends C, then times its own blit
    if (groupsPushed) {
        EXPECT_EQ(DebugGroupDepth(), 1) << "a group was left open";
    }

    EXPECT_EQ(Groups(TRUE), (std::vector<std::string>{"A 1", "Clear 0", "B 2", "Event 1", "C 1", "Present 0"}));
    Groups(TRUE, S_FALSE);  // handed out once
}

TEST_F(FrameMarkersTest, TimesComeAFewFramesLateWithoutWaitingAndNotAtAllWhenOff) {
    Groups(TRUE, S_FALSE);  // timing off: nothing, even when waiting
    inspection->SetPassTiming(TRUE);
    markers->BeginPass("A");
    DrawOnce();
    ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));
    Groups(FALSE, S_FALSE);  // one frame old: not read yet
    for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));
    EXPECT_EQ(Groups(FALSE), (std::vector<std::string>{"A 1", "Present 0"}));
    EXPECT_EQ(Groups(TRUE, S_OK, 1), (std::vector<std::string>{"Present 0"}));
    inspection->SetPassTiming(FALSE);
    Groups(TRUE, S_FALSE);  // switching off drops what was in flight
}

// Groups that follow each other with nothing in between share their boundaries, so their times
// tile the frame: they add up to the frame's time, each a real interval inside it. A frame with a
// draw outside any group leaves a gap instead. Many draws make the intervals long enough to tell.
TEST_F(FrameMarkersTest, BackToBackGroupsAddUpToTheFrame) {
    inspection->SetPassTiming(TRUE);
    for (const bool gap : {false, true}) {
        SCOPED_TRACE(gap ? "a draw between the groups" : "back to back");
        for (const char* name : {"A", "B", "C"}) {
            markers->BeginPass(name);
            for (int i = 0; i < 20; ++i) DrawOnce();
            if (gap && name[0] == 'B') {
                // A clear of a target B does not draw to ends B in a group of its own; the draw
                // after it is in no group.
                const float black[4] = {0, 0, 0, 1};
                device->ClearRenderTargetView(b.rtv.Get(), black);
                DrawOnce();
            }
        }
        ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));
        UINT64 frame = 0;
        double frameMs = 0.0;
        GlowPassTime times[8];
        UINT count = 0;
        ASSERT_EQ(S_OK, inspection->GetPassTimes(TRUE, &frame, &frameMs, times, 8, &count));
        ASSERT_EQ(gap ? 5u : 4u, count);  // A, B, (Clear,) C, Present
        double sum = 0.0;
        for (UINT i = 0; i < count; ++i) sum += times[i].Milliseconds;
        EXPECT_GT(frameMs, 0.0);
        if (gap) {
            EXPECT_LE(sum, frameMs + 1e-9);
        } else {
            EXPECT_NEAR(frameMs, sum, 1e-9) << "the groups' boundaries are the same stamps";
        }
    }
}

}  // namespace
}  // namespace d3d10_test
