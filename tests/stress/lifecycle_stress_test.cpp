// Long and hostile runs of the whole program in this process on the offscreen driver: a storm of
// resizes to odd and impossible sizes, fifty device re-creations, and a 50,000-frame soak. Each is
// checked for GL errors, references left on the device, the framework's leak box and growth of
// resident memory. Heap misuse and leaks inside the heap are scripts/sanitize's to find; there the
// resident-memory bounds are not checked, since ASan's quarantine holds freed memory on purpose.
#include <malloc.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d10/gl_debug.h"
#include "platform/framework/framework_testing.h"
#include "render/scene_resources.h"
#include "render/swap_chain_targets.h"
#include "tests/support/program_harness.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

namespace ft = framework::testing;

using testing_support::kUnderAsan;

constexpr const char* kLeakBox =
    "The Direct3D device has a non-zero reference count, meaning some objects were not released.";
constexpr const char* kAnyCallbackBox = "An error occurred";
constexpr std::int64_t kMiB = 1024 * 1024;

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Bytes the C heap holds for its callers, over every arena and including chunks it mapped on
// their own: what a leak of ours or the driver's raises, without the noise of pages first touched.
std::int64_t HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

// The device's count without changing it.
ULONG DeviceReferences() {
    ID3D10Device* device = CurrentDevice();
    if (device == nullptr) return 0;
    device->AddRef();
    return device->Release();
}

bool StartProgram(int width, int height) {
    return testing_support::StartProgram({"glowapp", "-constantframetime"}, width, height);
}

using testing_support::NextFrameIsDrawn;

UINT Width(ID3D10Texture2D* texture) {
    D3D10_TEXTURE2D_DESC d{};
    texture->GetDesc(&d);
    return d.Width;
}
UINT Height(ID3D10Texture2D* texture) {
    D3D10_TEXTURE2D_DESC d{};
    texture->GetDesc(&d);
    return d.Height;
}

class LifecycleStress : public ::testing::Test {
protected:
    void SetUp() override {
        ft::ResetFramework();
        std::filesystem::current_path(testing_support::SourceDirectory());
        m_glErrors = d3d10::GlErrorCount();
        ::testing::internal::CaptureStderr();
        m_capturing = true;
    }
    void TearDown() override {
        const std::string err = Finish();
        EXPECT_EQ(err.find(kLeakBox), std::string::npos) << err;
        EXPECT_EQ(d3d10::GlErrorCount(), m_glErrors) << err;
    }
    // Tears the framework down (its leak check included) and returns what went to stderr.
    std::string Finish() {
        ft::ResetFramework();
        if (!m_capturing) return m_err;
        m_capturing = false;
        m_err = ::testing::internal::GetCapturedStderr();
        return m_err;
    }

private:
    std::uint64_t m_glErrors = 0;
    bool m_capturing = false;
    std::string m_err;
};

struct Size {
    int width;
    int height;
};

// 300 sizes from a fixed seed: single pixels, single rows and columns, ordinary windows, the
// device's largest edge, and sizes beyond it. The last one is always a size the device can make.
std::vector<Size> StormSizes() {
    constexpr int kMax = static_cast<int>(D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION);
    std::mt19937 rng(0x5eed);
    auto upTo = [&](int n) { return 1 + static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<Size> sizes;
    for (int i = 0; i < 300; ++i) {
        switch (rng() % 8) {
            case 0: sizes.push_back({1, 1}); break;
            case 1: sizes.push_back({1, upTo(400)}); break;
            case 2: sizes.push_back({upTo(400), 1}); break;
            case 3: sizes.push_back(rng() % 2 ? Size{kMax, upTo(4)} : Size{upTo(4), kMax}); break;
            case 4: sizes.push_back(rng() % 2 ? Size{kMax + upTo(20000), upTo(64)} : Size{upTo(64), kMax + upTo(20000)}); break;
            default: sizes.push_back({upTo(256), upTo(256)}); break;
        }
    }
    sizes.back() = {97, 61};
    return sizes;
}

TEST_F(LifecycleStress, ResizeStormKeepsTheLastGoodSizeAndAFailedSizeEndsTheRunWithoutABox) {
    ASSERT_TRUE(StartProgram(64, 64));
    ASSERT_TRUE(NextFrameIsDrawn());
    const ULONG references = DeviceReferences();
    ASSERT_GT(references, 0u);

    Size good{64, 64};
    int failures = 0, frames = 0;
    bool afterFailure = false;
    for (const Size& s : StormSizes()) {
        const bool makeable = s.width <= static_cast<int>(D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION) &&
                              s.height <= static_cast<int>(D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION);
        // After a failure the program's targets are gone; a window event of the old size would
        // not be a resize at all, and the real loop would have quit before it.
        Size next = s;
        if (afterFailure && next.width == good.width && next.height == good.height) ++next.width;
        const std::string at = std::to_string(next.width) + "x" + std::to_string(next.height);
        ft::RequestResize(next.width, next.height);
        if (makeable) {
            ASSERT_FALSE(ft::QuitRequested()) << at;
            ASSERT_NE(g_pGlowTexture, nullptr) << at;
            ASSERT_EQ(ft::RunFrames(1), 1) << at;
            ++frames;
            good = next;
            afterFailure = false;
        } else {
            // A later resize failure: the program's size-dependent objects are released, the loop
            // quits, and the back buffer stays at the last size that worked.
            ++failures;
            EXPECT_TRUE(ft::QuitRequested()) << at;
            EXPECT_EQ(g_pGlowTexture, nullptr) << at;
            EXPECT_EQ(g_pSceneDSV, nullptr) << at;
            EXPECT_EQ(ft::RunFrames(1), 0) << at;
            EXPECT_EQ(QueryExitCode(), kExitDeviceResetFailed) << at;
            // The real loop ends here; to go on, drop what the quitting loop left in the queue
            // (the window system's own event for the same size) as a new run would.
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            ft::ClearQuitRequest();
            afterFailure = true;
        }
        ASSERT_EQ(CurrentBackBufferDesc()->Width, static_cast<UINT>(good.width)) << at;
        ASSERT_EQ(CurrentBackBufferDesc()->Height, static_cast<UINT>(good.height)) << at;
    }
    EXPECT_GT(failures, 20);
    EXPECT_GT(frames, 200);

    const UINT w = static_cast<UINT>(good.width), h = static_cast<UINT>(good.height);
    for (ID3D10Texture2D* target : {g_pGlowTexture, g_pBlurTexture, g_pSceneDepthTexture}) {
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(Width(target), w);
        EXPECT_EQ(Height(target), h);
    }
    com::Ptr<ID3D10Texture2D> backBuffer;
    ASSERT_EQ(CurrentSwapChain()->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf())), S_OK);
    EXPECT_EQ(Width(backBuffer.Get()), w);
    EXPECT_EQ(Height(backBuffer.Get()), h);
    backBuffer.Reset();
    D3D10_VIEWPORT viewport{};
    UINT count = 1;
    CurrentDevice()->RSGetViewports(&count, &viewport);
    EXPECT_EQ(viewport.Width, w);
    EXPECT_EQ(viewport.Height, h);
    EXPECT_EQ(DeviceReferences(), references) << "the storm left references on the device";

    const std::string err = Finish();
    EXPECT_EQ(err.find(kAnyCallbackBox), std::string::npos) << err;
}

TEST_F(LifecycleStress, FiftyDeviceChangesLeaveNoReferencesAndNoGrowth) {
    ASSERT_TRUE(StartProgram(64, 64));
    ASSERT_TRUE(NextFrameIsDrawn());
    const ULONG references = DeviceReferences();
    auto changeDevice = [&](int change) {
        ft::RequestDeviceChange();
        ASSERT_EQ(ft::RunFrames(1), 1) << "change " << change;
        ASSERT_TRUE(NextFrameIsDrawn()) << "change " << change;
        ASSERT_NE(CurrentDevice(), nullptr);
        ASSERT_EQ(DeviceReferences(), references) << "change " << change;
    };
    // Resident memory after changes 10, 50 and, when 10 to 50 grew, 90: a leak grows in every
    // stretch of forty changes, while the allocator and the driver may settle once at a higher
    // level when the machine is busy (seen with many tests at once on many cores).
    std::int64_t resident[3] = {};
    int measured = 0;
    for (int change = 1; change <= 90 && !HasFatalFailure(); ++change) {
        changeDevice(change);
        if (change == 10 || change == 50 || change == 90) resident[measured++] = ResidentBytes();
        if (change == 50 && (kUnderAsan || resident[1] - resident[0] < 4 * kMiB)) break;
    }
    EXPECT_EQ(QueryExitCode(), kExitOk);
    std::printf("resident memory after device change 10: %.1f MiB, after 50: %.1f MiB\n",
                static_cast<double>(resident[0]) / kMiB, static_cast<double>(resident[1]) / kMiB);
    if (!kUnderAsan && measured == 3) {
        std::printf("after 90: %.1f MiB\n", static_cast<double>(resident[2]) / kMiB);
        EXPECT_LT(resident[2] - resident[1], 4 * kMiB) << "memory grows with every device change";
    }
    const std::string err = Finish();
    EXPECT_EQ(err.find(kAnyCallbackBox), std::string::npos) << err;
}

// The first 5,000 frames are the warm-up: zink over lavapipe touches 1.6 MiB of pages of its own
// for the first few thousand frames at 64x64 (none after frame 4,000, measured to frame 26,000),
// where llvmpipe is settled by frame 1,000. A leak of 32 bytes a frame lifts the heap's floor by
// more than the 1 MiB allowed.
TEST_F(LifecycleStress, SoakOf50000FramesAt64x64KeepsResidentMemoryFlat) {
    ASSERT_TRUE(StartProgram(64, 64));
    ASSERT_EQ(ft::RunFrames(4999), 4999);
    ASSERT_TRUE(NextFrameIsDrawn());
    const ULONG references = DeviceReferences();
    const auto start = std::chrono::steady_clock::now();
    // Both measures are the lowest of ten samples a thousand frames apart, since each swings from
    // one thousand frames to the next (in-flight frames of the driver, the allocator's bins).
    // The heap in use is the leak check proper: a frame that keeps an allocation lifts its floor.
    // Resident memory also counts pages first touched, and on a busy machine the driver reaches its
    // deepest queue of frames late and touches more then, once (seen up to about frame 10,000), so
    // its floor is taken from frame 25,000 on: growth after that is not settling.
    std::int64_t heapEarly = INT64_MAX, heapLate = INT64_MAX;
    std::int64_t residentMiddle = INT64_MAX, residentLate = INT64_MAX;
    for (int frame = 5000; frame < 50000; frame += 1000) {
        const int frames = frame == 49000 ? 999 : 1000;  // NextFrameIsDrawn draws frame 50000
        ASSERT_EQ(ft::RunFrames(frames), frames);
        const std::int64_t heap = HeapBytesInUse(), resident = ResidentBytes();
        if (frame < 15000) heapEarly = std::min(heapEarly, heap);
        if (frame >= 25000 && frame < 35000) residentMiddle = std::min(residentMiddle, resident);
        if (frame >= 40000) {
            heapLate = std::min(heapLate, heap);
            residentLate = std::min(residentLate, resident);
        }
    }
    ASSERT_TRUE(NextFrameIsDrawn());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("soak: frames 5000 to 50000 in %.1f s (%.0f frames/s); heap in use at least %.2f MiB in frames 5000 to 15000, "
                "%.2f MiB in the last 10000; resident at least %.2f MiB in frames 25000 to 35000, %.2f MiB in the last 10000\n",
                seconds, 45000 / seconds, static_cast<double>(heapEarly) / kMiB, static_cast<double>(heapLate) / kMiB,
                static_cast<double>(residentMiddle) / kMiB, static_cast<double>(residentLate) / kMiB);
    EXPECT_EQ(DeviceReferences(), references);
    if (!kUnderAsan) {
        EXPECT_LT(std::abs(heapLate - heapEarly), kMiB) << "the heap grows with the frames";
        EXPECT_LT(std::abs(residentLate - residentMiddle), kMiB) << "resident memory grows with the frames";
    }
}

}  // namespace
