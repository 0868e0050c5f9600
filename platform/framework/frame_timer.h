// The framework's clock: time in seconds since start minus paused periods, or a fixed step per
// frame; the frame-rate counter; and detection of a system suspend. All take the current time as
// an argument, so they are exact to test; the framework feeds them CLOCK_MONOTONIC readings.
#pragma once

#include <cstdint>

namespace framework {

// Seconds of a monotonic clock; with CLOCK_BOOTTIME beside it to see suspends.
double MonotonicSeconds();
double BootSeconds();

class FrameTimer {
public:
    enum PauseReason : unsigned { kPauseKey = 1u, kMinimised = 2u };

    struct Tick {
        double time;
        float elapsed;
    };

    void Start(double now);
    // Paused while any reason holds; the time stands still and elapsed is 0.
    void SetPaused(PauseReason reason, bool paused, double now);
    bool Paused() const { return m_pauseReasons != 0; }
    bool PausedFor(PauseReason reason) const { return (m_pauseReasons & reason) != 0; }
    // With step > 0 every frame advances the time by exactly step seconds; 0 turns it off.
    void SetConstantStep(double step) { m_constantStep = step; }
    // The time starts again at 0 (after a system suspend); pauses stay as they are.
    void Restart(double now);
    // Once per frame.
    Tick Advance(double now);

private:
    double m_start = 0.0;
    double m_pausedTotal = 0.0;
    double m_pausedSince = 0.0;
    double m_lastTime = 0.0;
    double m_constantTime = 0.0;
    double m_constantStep = 0.0;
    unsigned m_pauseReasons = 0;
};

// "frames ÷ seconds", recomputed on the first frame more than one second after the last
// computation. Seconds spent paused (no frames run) are not counted.
class FrameRateCounter {
public:
    void Start(double now);
    // Counting begins afresh at `now` (the scene is back after the error screen, whose cheap frames
    // belong to no rate of the scene); the rate shown and any pause stay.
    void Restart(double now);
    void SetPaused(bool paused, double now);
    // Counts one frame; true when the rate was recomputed at this frame.
    bool CountFrame(double now);
    float FramesPerSecond() const { return m_fps; }
    bool HasRate() const { return m_hasRate; }

private:
    double m_lastComputed = 0.0;
    double m_pausedSince = 0.0;
    bool m_paused = false;
    std::uint64_t m_frames = 0;
    float m_fps = 0.0f;
    bool m_hasRate = false;
};

// -fpslimit: a deadline for each frame's end that advances by one period per frame, so frames
// keep a steady rate whatever each one took (a fixed sleep would add the frame's own time). A run
// that falls behind by more than a frame starts afresh from now rather than racing to catch up.
class FramePacer {
public:
    // framesPerSecond <= 0: off.
    void Start(double framesPerSecond);
    bool On() const { return m_period > 0.0; }
    // Once per frame, at its end: when the next frame is due to start (<= now: at once).
    double NextWake(double now);

private:
    double m_period = 0.0;
    double m_next = 0.0;
    bool m_started = false;
};

// Sleeps until `monotonicSeconds` on the MonotonicSeconds clock; a signal ends the sleep early.
void SleepUntil(double monotonicSeconds);

// The gap between CLOCK_BOOTTIME and CLOCK_MONOTONIC grows only while the system is suspended.
class SuspendDetector {
public:
    void Start(double monotonic, double boot) { m_gap = boot - monotonic; }
    // True once after each suspend of more than a quarter of a second.
    bool Resumed(double monotonic, double boot);

private:
    double m_gap = 0.0;
};

}  // namespace framework
