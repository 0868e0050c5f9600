// -watch under many saves, through the real program: a burst of saves faster than the quiet
// period settles into few reloads that end on the last text, and 200 saves in a row, one in ten
// broken, leave resident memory flat and no reference on the device at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/framework/framework.h"
#include "tests/e2e/live_program.h"

namespace {

// Under AddressSanitizer the program's resident memory moves by megabytes with its quarantine;
// LeakSanitizer checks the leaks there instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif

const std::vector<e2e::EnvChange> kOffscreen{{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}};

TEST(LiveEditingStress, TwoHundredSavesLeaveMemoryFlatAndNoReference) {
    e2e::LiveProgram p;
    const std::string original = p.Original("Corvane.hlsl");
    const std::string red = e2e::RedTorus(original);
    const std::string broken = e2e::BrokenSemicolon(original);
    // Small frames: the test is about the reloads, not the rasteriser.
    p.Start(kOffscreen, {"-width:160", "-height:120"});

    // A burst well inside the quiet period: the saves merge, and the frame shows the last one.
    for (int i = 0; i < 20; ++i) {
        p.Write("Corvane.hlsl", i % 2 ? original : red);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    e2e::Reload last = p.WaitForReload(0, true);
    ASSERT_GT(last.number, 0) << p.Out() << p.Err();
    // A part of the burst seen late reloads once more; the burst is over when reports stop.
    for (e2e::Reload settled{}; settled.number != last.number;) {
        settled = last;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        last = p.Latest();
    }
    EXPECT_LT(last.number, 10) << "a burst of saves was taken as many";
    // Saves seen half-way may each have reloaded; the newest report must be the last text.
    testing_support::PngFile shot = p.Screenshot();
    ASSERT_EQ(shot.width, 160u);
    EXPECT_FALSE(e2e::IsRed(shot.At(80, 30))) << "the burst did not end on its last save";
    EXPECT_FALSE(e2e::IsClearBlue(shot.At(80, 30))) << "no torus";

    // Resident memory at saves 20, 110 and 200, each the lowest over the ten saves before it (it
    // swings with the reload in flight): a leak grows in every stretch of ninety saves, while the
    // allocator and the driver (zink's caches more than llvmpipe's) settle early.
    std::int64_t resident[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
    for (int save = 1; save <= 200 && !HasFatalFailure(); ++save) {
        const bool bad = save % 10 == 0;
        p.Write("Corvane.hlsl", bad ? broken : (save % 2 ? red : original));
        last = p.WaitForReload(last.number, !bad);
        ASSERT_GT(last.number, 0) << "save " << save << "\n" << p.Out() << p.Err();
        if (save % 90 > 10 && save % 90 <= 20) resident[save / 90] = std::min(resident[save / 90], p.ResidentKiB());
    }
    std::printf("resident memory after save 20: %.1f MiB, 110: %.1f MiB, 200: %.1f MiB\n", resident[0] / 1024.0,
                resident[1] / 1024.0, resident[2] / 1024.0);
    const std::int64_t first = resident[1] - resident[0];
    const std::int64_t second = resident[2] - resident[1];
    if (!kUnderAsan) {
        EXPECT_TRUE(second < 4 * 1024 || 2 * second < first) << "memory grows with the saves";
    }

    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
    EXPECT_EQ(r.err.find("non-zero reference count"), std::string::npos) << r.err;
}

}  // namespace
