// -watch under many saves, through the real program: a burst of saves faster than the quiet
// period settles into few reloads that end on the last text, and 200 saves in a row, one in ten
// broken, leave the heap flat, resident memory settled and no reference on the device at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/framework/framework.h"
#include "tests/e2e/live_program.h"

namespace {

// Under AddressSanitizer the program's resident memory moves by megabytes with its quarantine and
// its heap is ASan's own; LeakSanitizer checks the leaks there instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif

constexpr std::int64_t kMiB = 1024 * 1024;

const std::vector<e2e::EnvChange> kOffscreen{{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}};
// Small frames: these tests are about the reloads, not the rasteriser.
const std::vector<std::string> kSmall{"-width:160", "-height:120"};

bool OnZink() {
    const char* renderer = std::getenv("GLOWAPP_TEST_RENDERER");
    return renderer != nullptr && std::strcmp(renderer, "zink") == 0;
}

TEST(LiveEditingStress, ABurstOfSavesSettlesIntoFewReloadsEndingOnTheLast) {
    e2e::LiveProgram p;
    const std::string original = p.Original("Corvane.hlsl");
    const std::string red = e2e::RedTorus(original);
    p.Start(kOffscreen, kSmall);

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

    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
}

TEST(LiveEditingStress, TwoHundredSavesLeaveMemoryFlatAndNoReference) {
    e2e::LiveProgram p;
    const std::string original = p.Original("Corvane.hlsl");
    const std::string red = e2e::RedTorus(original);
    const std::string broken = e2e::BrokenSemicolon(original);
    // With the screenshot rewritten at every reload, the read-back of the back buffer is part of
    // what is measured. Not on zink: there (Mesa 22.3) a read-back after each reload makes the driver
    // keep about 44 KiB a reload until the context goes (2 MiB blocks it took while textures were
    // uploaded), though the GL objects alive stay the same; with no read-back its heap is as flat
    // as llvmpipe's.
    e2e::StartOptions options;
    options.screenshot = !OnZink();
    options.heapProbe = !kUnderAsan;
    p.Start(kOffscreen, kSmall, options);

    // Memory at saves 20, 110 and 200, each the lowest over the ten saves before it (it swings with
    // the reload in flight). The heap in use is what a leak raises: it must stay within 1 MiB from
    // save 20 to save 200 (a leak of 6 KiB a save fails). Resident memory also counts pages the
    // driver first touches late, which on zink go on filling for a hundred saves or so (3 to 10 MiB,
    // later under load), then stay; it may rise by less than 8 MiB in the second stretch.
    std::int64_t heap[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
    std::int64_t resident[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
    e2e::Reload last{};
    for (int save = 1; save <= 200 && !HasFatalFailure(); ++save) {
        const bool bad = save % 10 == 0;
        p.Write("Corvane.hlsl", bad ? broken : (save % 2 ? red : original));
        last = p.WaitForReload(last.number, !bad);
        ASSERT_GT(last.number, 0) << "save " << save << "\n" << p.Out() << p.Err();
        if (save % 90 > 10 && save % 90 <= 20) {
            const int point = save / 90;
            resident[point] = std::min(resident[point], p.ResidentKiB() * 1024);
            if (options.heapProbe) {
                const std::int64_t inUse = p.HeapInUseBytes();
                ASSERT_GT(inUse, 0) << "the heap probe did not answer at save " << save;
                heap[point] = std::min(heap[point], inUse);
            }
        }
    }
    std::printf("resident memory after save 20: %.1f MiB, 110: %.1f MiB, 200: %.1f MiB\n", resident[0] / double(kMiB),
                resident[1] / double(kMiB), resident[2] / double(kMiB));
    if (options.heapProbe) {
        std::printf("heap in use after save 20: %.2f MiB, 110: %.2f MiB, 200: %.2f MiB\n", heap[0] / double(kMiB),
                    heap[1] / double(kMiB), heap[2] / double(kMiB));
        EXPECT_LT(heap[2] - heap[0], kMiB) << "the heap grows with the saves";
        EXPECT_LT(resident[2] - resident[1], 8 * kMiB) << "resident memory grows with the saves";
    }

    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
    EXPECT_EQ(r.err.find("non-zero reference count"), std::string::npos) << r.err;
}

}  // namespace
