// The framework's clock with a hand-driven "now": pauses, constant steps, restarts after a
// suspend, and the frame-rate counter's once-a-second rule.
#include "platform/framework/frame_timer.h"

#include <gtest/gtest.h>

namespace framework {
namespace {

TEST(FrameTimer, TimeIsSecondsSinceStartMinusPausedPeriods) {
    FrameTimer t;
    t.Start(100.0);
    FrameTimer::Tick k = t.Advance(100.5);
    EXPECT_DOUBLE_EQ(k.time, 0.5);
    EXPECT_FLOAT_EQ(k.elapsed, 0.5f);

    t.SetPaused(FrameTimer::kPauseKey, true, 101.0);
    k = t.Advance(102.0);  // paused: the time holds at the moment of the pause
    EXPECT_DOUBLE_EQ(k.time, 1.0);
    EXPECT_FLOAT_EQ(k.elapsed, 0.5f);
    k = t.Advance(103.0);
    EXPECT_DOUBLE_EQ(k.time, 1.0);
    EXPECT_EQ(k.elapsed, 0.0f);

    t.SetPaused(FrameTimer::kPauseKey, false, 104.0);  // three seconds paused
    k = t.Advance(104.25);
    EXPECT_DOUBLE_EQ(k.time, 1.25);
    EXPECT_FLOAT_EQ(k.elapsed, 0.25f);
}

TEST(FrameTimer, TwoPauseReasonsMustBothEnd) {
    FrameTimer t;
    t.Start(0.0);
    t.SetPaused(FrameTimer::kPauseKey, true, 1.0);
    t.SetPaused(FrameTimer::kMinimised, true, 2.0);
    t.SetPaused(FrameTimer::kPauseKey, false, 3.0);
    EXPECT_TRUE(t.Paused());
    EXPECT_DOUBLE_EQ(t.Advance(4.0).time, 1.0);
    t.SetPaused(FrameTimer::kMinimised, false, 5.0);
    EXPECT_FALSE(t.Paused());
    EXPECT_DOUBLE_EQ(t.Advance(6.0).time, 2.0);
}

TEST(FrameTimer, ConstantStepAdvancesPerFrameAndStopsWhilePaused) {
    FrameTimer t;
    t.Start(0.0);
    t.SetConstantStep(0.0333);
    double expected = 0.0;
    for (int i = 0; i < 3; ++i) {
        expected += 0.0333;
        const FrameTimer::Tick k = t.Advance(1000.0 * i);  // wall-clock time does not matter
        EXPECT_DOUBLE_EQ(k.time, expected);
        EXPECT_FLOAT_EQ(k.elapsed, 0.0333f);
    }
    t.SetPaused(FrameTimer::kPauseKey, true, 5.0);
    const FrameTimer::Tick k = t.Advance(6.0);
    EXPECT_DOUBLE_EQ(k.time, expected);
    EXPECT_EQ(k.elapsed, 0.0f);
}

TEST(FrameTimer, RestartBeginsAtZeroAndElapsedIsNeverNegative) {
    FrameTimer t;
    t.Start(0.0);
    EXPECT_DOUBLE_EQ(t.Advance(50.0).time, 50.0);
    t.Restart(60.0);
    const FrameTimer::Tick k = t.Advance(60.0);
    EXPECT_DOUBLE_EQ(k.time, 0.0);
    EXPECT_EQ(k.elapsed, 0.0f);
    // A reading earlier than the last one (clocks read out of order) gives 0, not a negative step.
    t.Advance(61.0);
    EXPECT_GE(t.Advance(60.5).elapsed, 0.0f);
}

TEST(FrameRateCounter, RecomputesOnTheFirstFrameAfterMoreThanOneSecond) {
    FrameRateCounter c;
    c.Start(10.0);
    EXPECT_FALSE(c.HasRate());
    for (int i = 1; i <= 9; ++i) EXPECT_FALSE(c.CountFrame(10.0 + 0.1 * i));  // up to 10.9
    EXPECT_FALSE(c.CountFrame(11.0));   // exactly one second: not more
    EXPECT_TRUE(c.CountFrame(11.25));   // frame 11, 1.25 s
    EXPECT_FLOAT_EQ(c.FramesPerSecond(), 11.0f / 1.25f);
    // The count restarts: two frames in the next 1.5 seconds.
    EXPECT_FALSE(c.CountFrame(12.0));
    EXPECT_TRUE(c.CountFrame(12.75));
    EXPECT_FLOAT_EQ(c.FramesPerSecond(), 2.0f / 1.5f);
    EXPECT_FALSE(c.CountFrame(13.0));
    EXPECT_FLOAT_EQ(c.FramesPerSecond(), 2.0f / 1.5f);  // holds between computations
}

TEST(FrameRateCounter, APausedPeriodCountsNeitherFramesNorSeconds) {
    FrameRateCounter c;
    c.Start(0.0);
    for (int i = 1; i <= 5; ++i) c.CountFrame(0.1 * i);  // 5 frames in 0.5 s
    c.SetPaused(true, 0.5);
    c.SetPaused(true, 3.0);  // a second reason to pause changes nothing
    c.SetPaused(false, 10.5);
    EXPECT_FALSE(c.CountFrame(10.9));   // 0.9 s counted so far
    EXPECT_TRUE(c.CountFrame(11.1));    // 7 frames in 1.1 s, not in 11.1 s
    EXPECT_NEAR(c.FramesPerSecond(), 7.0f / 1.1f, 0.01f);
    // Restarting forgets a pause that was still open.
    c.SetPaused(true, 12.0);
    c.Start(20.0);
    c.SetPaused(false, 30.0);
    EXPECT_TRUE(c.CountFrame(21.5));
    EXPECT_NEAR(c.FramesPerSecond(), 1.0f / 1.5f, 0.01f);
}

// The scene back after the error screen: its first rate counts only frames after the restart,
// over the time since it, while the rate shown until then stays; a pause open at the restart
// still counts no seconds.
TEST(FrameRateCounter, ARestartCountsNoFrameOrSecondFromBeforeIt) {
    FrameRateCounter c;
    c.Start(0.0);
    for (int i = 1; i <= 30; ++i) c.CountFrame(i / 25.0);  // the scene: 25 fps, computed at 1.04 s
    ASSERT_NEAR(c.FramesPerSecond(), 25.0f, 0.01f);
    for (int i = 1; i <= 400; ++i) c.CountFrame(1.2 + i / 500.0);  // the error screen: 500 fps
    c.Restart(2.0);
    EXPECT_NEAR(c.FramesPerSecond(), 25.0f, 0.01f) << "the last rate is shown until the next";
    for (int i = 1; i <= 25; ++i) EXPECT_FALSE(c.CountFrame(2.0 + i / 25.0 - 0.001)) << i;
    EXPECT_TRUE(c.CountFrame(3.04));  // 26 frames in 1.04 s
    EXPECT_NEAR(c.FramesPerSecond(), 25.0f, 0.01f) << "error-screen frames or seconds were counted";

    c.SetPaused(true, 4.0);
    c.Restart(5.0);
    c.SetPaused(false, 9.0);
    EXPECT_TRUE(c.CountFrame(10.5));
    EXPECT_NEAR(c.FramesPerSecond(), 1.0f / 1.5f, 0.01f) << "the paused seconds after the restart were counted";
}

TEST(SuspendDetector, SeesTheBootClockRunAheadOnly) {
    SuspendDetector d;
    d.Start(100.0, 500.0);
    EXPECT_FALSE(d.Resumed(101.0, 501.0));  // both clocks ran together
    EXPECT_TRUE(d.Resumed(102.0, 612.0));   // 109 s slept
    EXPECT_FALSE(d.Resumed(103.0, 613.0));  // once per suspend
    EXPECT_FALSE(d.Resumed(104.0, 614.1));  // jitter below a quarter second
}

// At 10 frames per second: frames that take any time up to a period start on a 0.1 s grid (not
// 0.1 s after each one ended); a frame late by less than a period is caught up; one late by more
// starts a fresh grid.
TEST(FramePacer, KeepsASteadyGridAndStartsAfreshWhenFarBehind) {
    FramePacer p;
    p.Start(10.0);
    ASSERT_TRUE(p.On());
    const struct {
        double frameEnd;
        double wake;
    } frames[] = {
        {5.00, 5.10},  // the first frame sets the grid
        {5.13, 5.20},  // a 30 ms frame: sleep 70 ms, not 100 ms
        {5.29, 5.30},
        {5.45, 5.40},  // a 160 ms frame: the next one is due already and starts at once
        {5.46, 5.50},  // and the grid holds
        {5.75, 5.75},  // 150 ms behind 5.60: a fresh grid from now, no burst of frames
        {5.80, 5.85},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frameEnd);
        EXPECT_NEAR(p.NextWake(f.frameEnd), f.wake, 1e-9);
    }
    // Started again, the first frame sets a new grid.
    p.Start(1000.0);
    EXPECT_NEAR(p.NextWake(9.0), 9.001, 1e-9);
    FramePacer off;
    off.Start(0.0);
    EXPECT_FALSE(off.On());
    EXPECT_EQ(off.NextWake(3.0), 3.0);
}

TEST(Clocks, MonotonicAndBootClocksAdvance) {
    const double m = MonotonicSeconds();
    const double b = BootSeconds();
    EXPECT_GT(m, 0.0);
    EXPECT_GE(b, m - 1e-3);
}

}  // namespace
}  // namespace framework
