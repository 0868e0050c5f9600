// Benchmark mode (-benchmark:N, -benchmarkfile:FILE.csv): warm-up frames, then N timed frames of the
// ordinary frame loop, a one-line summary and an optional CSV of every frame time. The recorder takes
// the clock as an argument so it is exact to test; the storage for the frame times is made once, when
// N is known, so timed frames allocate nothing. In a run the device also times every pass group on
// the GPU (timer queries read back a few frames late); GpuPassRecorder keeps those times per pass
// name. Left out: timing by duration instead of a frame count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d10/d3d10.h"
#include "platform/d3d10/glow_extensions.h"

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

struct BenchmarkContext;

// "frames=N seconds=S fps=F p50_ms=A p95_ms=B p99_ms=C max_ms=D", then with a context
// ` renderer="NAME" size=WxH`: what ran, so lines from different machines and sizes stay apart.
std::string FormatBenchmarkSummary(const BenchmarkSummary& summary, const BenchmarkContext* context = nullptr);

// A value of a key=value line as a reader splitting at spaces can take it back: as it is when it
// has no space, quote, backslash or '=' and is not empty, else in double quotes with '"' and '\'
// escaped by a backslash ("Statistics text" keeps its space inside one field).
std::string QuoteBenchmarkValue(std::string_view value);

// GPU times of the timed frames, per pass name in the order the names first ran. A name that runs
// twice in a frame (one effect pass applied twice) counts as one pass with the sum of the times and
// draws. Room for a frame's times is made when a name is first seen (in the warm-up, normally).
class GpuPassRecorder {
public:
    struct Pass {
        std::string name;
        UINT draws = 0;          // in the first timed frame that ran it
        std::vector<double> ms;  // per timed frame; 0 where the pass did not run
    };
    static constexpr std::size_t kMaxPasses = 32;

    void Start(int frames, int warmUp = kBenchmarkWarmUpFrames);
    // One frame's times; `frame` counts from 0 at the first frame of the run, warm-up included.
    void Record(std::uint64_t frame, double frameMs, const GlowPassTime* times, UINT count);
    int Recorded() const { return m_recorded; }
    const std::vector<Pass>& Passes() const { return m_passes; }
    const std::vector<double>& FrameMs() const { return m_frameMs; }
    // One "pass=NAME draws=N gpu_p50_ms=A gpu_p95_ms=B" line a pass (NAME as QuoteBenchmarkValue
    // gives it), then "gpu_frame_p50_ms=F";
    // empty when no frame was recorded.
    std::string FormatLines() const;

private:
    std::vector<Pass> m_passes;
    std::vector<double> m_frameMs;
    std::vector<bool> m_seen;  // a timed frame's times arrived
    int m_frames = 0;
    int m_warmUp = 0;
    int m_recorded = 0;
};

// What the CSV's header names besides the summary.
struct BenchmarkContext {
    std::string renderer;      // the GL renderer, as the adapter describes it
    unsigned width = 0;        // back buffer
    unsigned height = 0;
    std::string format;        // DXGI format name without its prefix
    std::string commandLine;
};

// "# " header lines (renderer, back buffer, command line, the summary with its context, and the
// pass lines), then "frame,ms"
// and one row a timed frame, numbered from 0. With GPU times the header goes on with ",gpu_ms" and
// one column a pass name, and each row with the frame's GPU milliseconds and each pass's.
std::string FormatBenchmarkCsv(const BenchmarkContext& context, const BenchmarkRecorder& recorder,
                               const GpuPassRecorder& passes = GpuPassRecorder{});

// The framework's side (frame_loop.cpp): starts a run from the command-line options at the first
// frame, records every frame after it (reading the clock after Present, and at the window's two
// edges after waiting for the GPU), and on completion prints the summary, writes the CSV and ends
// the loop with exit code 0.
void BenchmarkFrameStarted(std::uint64_t framesRunBefore);
void BenchmarkFrameEnded();
// After the loop: a run that was cut short says so on stderr.
void BenchmarkLoopEnded();

}  // namespace framework
