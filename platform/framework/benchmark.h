// Benchmark mode (-benchmark:N, -benchmarkfile:FILE.csv): warm-up frames, then N timed frames of the
// ordinary frame loop, a one-line summary and an optional CSV of every frame time. The recorder takes
// the clock as an argument so it is exact to test; the storage for the frame times is made once, when
// N is known, so timed frames allocate nothing. Left out: timing by duration instead of a frame count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace framework {

constexpr int kBenchmarkWarmUpFrames = 60;
constexpr int kDefaultBenchmarkFrames = 600;  // -benchmarkfile without -benchmark:N

struct BenchmarkSummary {
    int frames = 0;
    double seconds = 0.0;
    double fps = 0.0;
    double p50Ms = 0.0;
    double p95Ms = 0.0;
    double p99Ms = 0.0;
    double maxMs = 0.0;
};

class BenchmarkRecorder {
public:
    // Forgets any earlier run and makes room for `frames` timed frames after `warmUp` untimed ones
    // (at least one: the end of the last untimed frame starts the clock).
    void Start(int frames, int warmUp = kBenchmarkWarmUpFrames);
    bool Active() const { return m_frames > 0; }
    // Once per frame, with the clock read when the frame has been presented. True at the frame
    // that completes the timed run (and only then).
    bool FrameEnded(double now);
    // True when the frame that ends next is the last untimed or the last timed one: the edges of
    // the timed window, where the GPU must have finished before the clock is read.
    bool NextEndIsAWindowEdge() const;
    bool Done() const { return Active() && m_recorded == m_frames; }
    int Recorded() const { return m_recorded; }
    int Frames() const { return m_frames; }
    // Milliseconds of each timed frame, in order; valid for Recorded() entries.
    const std::vector<double>& FrameMs() const { return m_ms; }
    // Percentiles by rank over the recorded frames: sorted[min(n - 1, floor(p * n))].
    BenchmarkSummary Summarise() const;

private:
    std::vector<double> m_ms;
    int m_frames = 0;
    int m_warmUp = 0;
    int m_ended = 0;     // frames ended since Start, warm-up included
    int m_recorded = 0;
    double m_last = 0.0;
};

// "frames=N seconds=S fps=F p50_ms=A p95_ms=B p99_ms=C max_ms=D"
std::string FormatBenchmarkSummary(const BenchmarkSummary& summary);

// What the CSV's header names besides the summary.
struct BenchmarkContext {
    std::string renderer;      // the GL renderer, as the adapter describes it
    unsigned width = 0;        // back buffer
    unsigned height = 0;
    std::string format;        // DXGI format name without its prefix
    std::string commandLine;
};

// "# " header lines (renderer, back buffer, command line, summary), then "frame,ms" and one row a
// timed frame, numbered from 0.
std::string FormatBenchmarkCsv(const BenchmarkContext& context, const BenchmarkRecorder& recorder);

// The framework's side (frame_loop.cpp): starts a run from the command-line options at the first
// frame, records every frame after it (reading the clock after Present, and at the window's two
// edges after waiting for the GPU), and on completion prints the summary, writes the CSV and ends
// the loop with exit code 0.
void BenchmarkFrameStarted(std::uint64_t framesRunBefore);
void BenchmarkFrameEnded();
// After the loop: a run that was cut short says so on stderr.
void BenchmarkLoopEnded();

}  // namespace framework
