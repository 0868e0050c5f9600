// The framework's clock, frame-rate counter, frame pacer and suspend detector. Left out: high-resolution
// timer selection (CLOCK_MONOTONIC is exact enough for frame times).
#include "platform/framework/frame_timer.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace framework {
namespace {
double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
}  // namespace

double MonotonicSeconds() { return Seconds(CLOCK_MONOTONIC); }
double BootSeconds() { return Seconds(CLOCK_BOOTTIME); }

void SleepUntil(double monotonicSeconds) {
    if (!(monotonicSeconds > 0.0)) return;
    timespec until{};
    until.tv_sec = static_cast<time_t>(std::floor(monotonicSeconds));
    until.tv_nsec = static_cast<long>((monotonicSeconds - std::floor(monotonicSeconds)) * 1e9);
    if (until.tv_nsec >= 1000000000L) until.tv_nsec = 999999999L;
    // An absolute deadline: a signal returns EINTR at once, and the loop's signal check ends the
    // run; a later call would sleep to the same instant.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

void FramePacer::Start(double framesPerSecond) {
    m_period = framesPerSecond > 0.0 ? 1.0 / framesPerSecond : 0.0;
    m_next = 0.0;
    m_started = false;
}

double FramePacer::NextWake(double now) {
    if (!On()) return now;
    if (!m_started) {
        m_started = true;
        m_next = now + m_period;
        return m_next;
    }
    m_next += m_period;
    // More than a frame late (a slow frame, a pause in a debugger): the frames after it keep the
    // rate from now on instead of running unpaced until the lost time is made up.
    if (m_next < now - m_period) m_next = now;
    return m_next;
}

void FrameTimer::Start(double now) {
    m_start = now;
    m_pausedTotal = 0.0;
    m_pausedSince = now;
    m_lastTime = 0.0;
    m_constantTime = 0.0;
    m_pauseReasons = 0;
}

void FrameTimer::SetPaused(PauseReason reason, bool paused, double now) {
    const bool wasPaused = Paused();
    if (paused) {
        m_pauseReasons |= reason;
    } else {
        m_pauseReasons &= ~static_cast<unsigned>(reason);
    }
    if (!wasPaused && Paused()) m_pausedSince = now;
    if (wasPaused && !Paused()) m_pausedTotal += now - m_pausedSince;
}

void FrameTimer::Restart(double now) {
    m_start = now;
    m_pausedTotal = 0.0;
    m_pausedSince = now;
    m_lastTime = 0.0;
    m_constantTime = 0.0;
}

FrameTimer::Tick FrameTimer::Advance(double now) {
    double time;
    if (m_constantStep > 0.0) {
        if (!Paused()) m_constantTime += m_constantStep;
        time = m_constantTime;
    } else {
        const double pausedNow = Paused() ? now - m_pausedSince : 0.0;
        time = now - m_start - m_pausedTotal - pausedNow;
    }
    // A clock read out of order, or a restart, must not give a negative step to the program.
    double elapsed = time - m_lastTime;
    if (elapsed < 0.0) elapsed = 0.0;
    if (time < m_lastTime) time = m_lastTime;
    m_lastTime = time;
    return {time, static_cast<float>(elapsed)};
}

void FrameRateCounter::Start(double now) {
    m_lastComputed = now;
    m_frames = 0;
    m_fps = 0.0f;
    m_hasRate = false;
    m_paused = false;
}

void FrameRateCounter::Restart(double now) {
    m_lastComputed = now;
    m_pausedSince = now;
    m_frames = 0;
}

void FrameRateCounter::SetPaused(bool paused, double now) {
    if (paused == m_paused) return;
    m_paused = paused;
    if (paused) {
        m_pausedSince = now;
    } else {
        // The measured period resumes where it stopped, as if the pause had not happened.
        m_lastComputed += now - m_pausedSince;
    }
}

bool FrameRateCounter::CountFrame(double now) {
    ++m_frames;
    const double seconds = now - m_lastComputed;
    if (seconds <= 1.0) return false;
    m_fps = static_cast<float>(static_cast<double>(m_frames) / seconds);
    m_hasRate = true;
    m_lastComputed = now;
    m_frames = 0;
    return true;
}

bool SuspendDetector::Resumed(double monotonic, double boot) {
    const double gap = boot - monotonic;
    const bool resumed = gap - m_gap > 0.25;
    m_gap = gap;
    return resumed;
}

}  // namespace framework
