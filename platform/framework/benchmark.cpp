// The benchmark recorder, its summary line and CSV, and the framework's benchmark run. The clock is
// read once per frame after Present, so a frame's time is the whole loop's (events, advance, draw,
// present and its wait for the frame three presents back), the same quantity as a frame rate. The
// timed window runs from an idle GPU to an idle GPU (an event query waited on after the last
// untimed and the last timed frame), so it holds exactly the timed frames' GPU work, whatever the
// driver still had queued. The GPU time per pass comes from the device's pass timer: switched on
// at the run's first frame, drained after every frame without waiting, and waited for only at the
// end, for the last few frames. GLOWAPP_GPU_TIMING=0 leaves it off (to measure what the queries
// cost). Left out: a cool-down between runs.
#include "platform/framework/benchmark.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/framework/framework_state.h"
#include "platform/win/environment.h"
#include "platform/win/file.h"
#include "platform/win/text.h"

namespace framework {

class BenchmarkOwner {
public:
    static BenchmarkPart& Get() { return Fw().benchmark.m_part; }
};

namespace {
BenchmarkPart& Own() { return BenchmarkOwner::Get(); }

// By rank, as the summary's percentiles: sorted[min(n - 1, floor(p * n))]; 0 for no values.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return values[std::min(n - 1, static_cast<std::size_t>(p * static_cast<double>(n)))];
}

}  // namespace

void BenchmarkRecorder::Start(int frames, int warmUp) {
    m_frames = frames > 0 ? frames : 0;
    // A frame time needs a start: the first frame ended only starts the clock.
    m_warmUp = warmUp > 1 ? warmUp : 1;
    m_ended = 0;
    m_recorded = 0;
    m_last = 0.0;
    m_ms.assign(static_cast<std::size_t>(m_frames), 0.0);
}

bool BenchmarkRecorder::FrameEnded(double now) {
    if (!Active() || Done()) return false;
    // The end of the last warm-up frame starts the first timed one.
    if (m_ended++ >= m_warmUp) m_ms[static_cast<std::size_t>(m_recorded++)] = (now - m_last) * 1000.0;
    m_last = now;
    return Done();
}

bool BenchmarkRecorder::NextEndIsAWindowEdge() const {
    if (!Active() || Done()) return false;
    return m_ended == m_warmUp - 1 || (m_ended >= m_warmUp && m_recorded == m_frames - 1);
}

BenchmarkSummary BenchmarkRecorder::Summarise() const {
    BenchmarkSummary s;
    s.frames = m_recorded;
    if (m_recorded == 0) return s;
    const std::vector<double> times(m_ms.begin(), m_ms.begin() + m_recorded);
    double totalMs = 0.0;
    for (double ms : times) totalMs += ms;
    s.seconds = totalMs / 1000.0;
    s.fps = s.seconds > 0.0 ? static_cast<double>(m_recorded) / s.seconds : 0.0;
    s.p50Ms = Percentile(times, 0.50);
    s.p95Ms = Percentile(times, 0.95);
    s.p99Ms = Percentile(times, 0.99);
    s.maxMs = *std::max_element(times.begin(), times.end());
    return s;
}

std::string QuoteBenchmarkValue(std::string_view value) {
    if (!value.empty() && value.find_first_of(" \t\"\\=") == std::string_view::npos) return std::string(value);
    std::string quoted = "\"";
    for (char ch : value) {
        if (ch == '"' || ch == '\\') quoted += '\\';
        quoted += ch;
    }
    return quoted + "\"";
}

std::string FormatBenchmarkSummary(const BenchmarkSummary& s, const BenchmarkContext* context) {
    char line[256];
    std::snprintf(line, sizeof line, "frames=%d seconds=%.3f fps=%.2f p50_ms=%.3f p95_ms=%.3f p99_ms=%.3f max_ms=%.3f",
                  s.frames, s.seconds, s.fps, s.p50Ms, s.p95Ms, s.p99Ms, s.maxMs);
    std::string text = line;
    if (context != nullptr) {
        // Always quoted: a renderer's name has spaces more often than not, and readers need one form.
        std::string renderer = QuoteBenchmarkValue(context->renderer);
        if (renderer.front() != '"') renderer = "\"" + renderer + "\"";
        text += " renderer=" + renderer + " size=" + std::to_string(context->width) + "x" + std::to_string(context->height);
    }
    return text;
}

void GpuPassRecorder::Start(int frames, int warmUp) {
    m_frames = frames > 0 ? frames : 0;
    m_warmUp = warmUp > 1 ? warmUp : 1;
    m_recorded = 0;
    m_passes.clear();
    m_passes.reserve(kMaxPasses);
    m_frameMs.assign(static_cast<std::size_t>(m_frames), 0.0);
    m_seen.assign(static_cast<std::size_t>(m_frames), false);
}

void GpuPassRecorder::Record(std::uint64_t frame, double frameMs, const GlowPassTime* times, UINT count) {
    if (frame < static_cast<std::uint64_t>(m_warmUp)) {
        // Names seen in the warm-up get their room now, so timed frames allocate nothing.
        for (UINT i = 0; i < count; ++i) {
            const bool known = std::any_of(m_passes.begin(), m_passes.end(), [&](const Pass& p) { return p.name == times[i].Name; });
            if (!known && m_passes.size() < kMaxPasses) m_passes.push_back({times[i].Name, 0, std::vector<double>(m_seen.size(), 0.0)});
        }
        return;
    }
    const std::uint64_t index = frame - static_cast<std::uint64_t>(m_warmUp);
    if (index >= m_seen.size() || m_seen[index]) return;
    m_seen[index] = true;
    // Frames come oldest first; the draw counts are the first timed frame's.
    const bool first = m_recorded++ == 0;
    m_frameMs[index] = frameMs;
    for (UINT i = 0; i < count; ++i) {
        auto it = std::find_if(m_passes.begin(), m_passes.end(), [&](const Pass& p) { return p.name == times[i].Name; });
        if (it == m_passes.end()) {
            if (m_passes.size() == kMaxPasses) continue;
            m_passes.push_back({times[i].Name, 0, std::vector<double>(m_seen.size(), 0.0)});
            it = m_passes.end() - 1;
        }
        it->ms[index] += times[i].Milliseconds;
        if (first) it->draws += times[i].Draws;
    }
}

std::string GpuPassRecorder::FormatLines() const {
    if (m_recorded == 0) return {};
    const auto timed = [&](const std::vector<double>& perFrame) {
        std::vector<double> values;
        for (std::size_t i = 0; i < m_seen.size(); ++i) {
            if (m_seen[i]) values.push_back(perFrame[i]);
        }
        return values;
    };
    std::string text;
    char line[256];
    for (const Pass& p : m_passes) {
        const std::vector<double> ms = timed(p.ms);
        std::snprintf(line, sizeof line, "pass=%s draws=%u gpu_p50_ms=%.3f gpu_p95_ms=%.3f\n", QuoteBenchmarkValue(p.name).c_str(), p.draws, Percentile(ms, 0.50),
                      Percentile(ms, 0.95));
        text += line;
    }
    std::snprintf(line, sizeof line, "gpu_frame_p50_ms=%.3f\n", Percentile(timed(m_frameMs), 0.50));
    text += line;
    return text;
}

std::string FormatBenchmarkCsv(const BenchmarkContext& c, const BenchmarkRecorder& recorder, const GpuPassRecorder& passes) {
    std::string text;
    text += "# renderer: " + c.renderer + "\n";
    text += "# back buffer: " + std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.format + "\n";
    text += "# command line: " + c.commandLine + "\n";
    text += "# " + FormatBenchmarkSummary(recorder.Summarise(), &c) + "\n";
    const std::string passLines = passes.FormatLines();
    for (std::size_t at = 0; at < passLines.size();) {
        const std::size_t end = passLines.find('\n', at);
        text += "# " + passLines.substr(at, end - at + 1);
        at = end + 1;
    }
    const bool gpu = passes.Recorded() > 0;
    text += gpu ? "frame,ms,gpu_ms" : "frame,ms";
    if (gpu) {
        // A name with a comma or a quote is quoted, the CSV way.
        for (const GpuPassRecorder::Pass& p : passes.Passes()) {
            std::string quoted;
            for (char ch : p.name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            text += p.name.find_first_of(",\"") == std::string::npos ? "," + p.name : ",\"" + quoted + "\"";
        }
    }
    text += "\n";
    char cell[64];
    for (int i = 0; i < recorder.Recorded(); ++i) {
        const auto f = static_cast<std::size_t>(i);
        std::snprintf(cell, sizeof cell, "%d,%.4f", i, recorder.FrameMs()[f]);
        text += cell;
        if (gpu && f < passes.FrameMs().size()) {
            std::snprintf(cell, sizeof cell, ",%.4f", passes.FrameMs()[f]);
            text += cell;
            for (const GpuPassRecorder::Pass& p : passes.Passes()) {
                std::snprintf(cell, sizeof cell, ",%.4f", p.ms[f]);
                text += cell;
            }
        }
        text += "\n";
    }
    return text;
}

namespace {

// Takes every frame's times the device has ready (all of them with wait).
void DrainPassTimes(bool wait) {
    if (!Own().timing) return;
    const com::Ptr<IGlowFrameInspection> inspection = DeviceInspection();
    if (!inspection) return;
    std::array<GlowPassTime, GpuPassRecorder::kMaxPasses> times;
    UINT64 frame = 0;
    double frameMs = 0.0;
    UINT count = 0;
    while (inspection->GetPassTimes(wait ? TRUE : FALSE, &frame, &frameMs, times.data(), static_cast<UINT>(times.size()), &count) == S_OK) {
        Own().passes.Record(frame, frameMs, times.data(), count);
    }
}

void StopPassTiming() {
    if (!Own().timing) return;
    if (const com::Ptr<IGlowFrameInspection> inspection = DeviceInspection()) inspection->SetPassTiming(FALSE);
    Own().timing = false;
}

std::string RendererName() {
    com::Ptr<IDXGIDevice> dxgiDevice;
    com::Ptr<IDXGIAdapter> adapter;
    DXGI_ADAPTER_DESC desc{};
    if (!Fw().device->device ||
        FAILED(Fw().device->device->QueryInterface(IDXGIDevice::kIid, reinterpret_cast<void**>(dxgiDevice.ReleaseAndGetAddressOf()))) ||
        FAILED(dxgiDevice->GetAdapter(adapter.ReleaseAndGetAddressOf())) || FAILED(adapter->GetDesc(&desc))) {
        return "unknown";
    }
    desc.Description[127] = L'\0';
    return win::ToUtf8(desc.Description);
}

// Returns once the GPU has finished every command sent so far. Twice a run, so the query is made
// where it is used and holds the device no longer than that.
void WaitForGpu() {
    com::Ptr<ID3D10Query> query;
    const D3D10_QUERY_DESC desc{D3D10_QUERY_EVENT, 0};
    if (!Fw().device->device || FAILED(Fw().device->device->CreateQuery(&desc, query.ReleaseAndGetAddressOf()))) return;
    query->End();
    BOOL done = FALSE;
    while (query->GetData(&done, sizeof done, 0) == S_FALSE) std::this_thread::yield();
}

void Finish() {
    DrainPassTimes(true);
    StopPassTiming();
    BenchmarkContext c;
    c.renderer = RendererName();
    c.width = Fw().device->backBufferDesc.Width;
    c.height = Fw().device->backBufferDesc.Height;
    if (!WriteToStdout(FormatBenchmarkSummary(Own().recorder.Summarise(), &c) + "\n" + Own().passes.FormatLines())) {
        std::fprintf(stderr, "-benchmark: the summary could not be written: %s\n", std::strerror(errno));
        Fail(kExitOutputFailed, nullptr);
    }

    const std::wstring& file = Fw().startup->options.benchmarkFile;
    if (!file.empty()) {
        c.format = DxgiFormatName(Fw().device->backBufferDesc.Format);
        const WCHAR* line = GetCommandLineW();
        c.commandLine = line ? win::ToUtf8(line) : std::string();
        const std::filesystem::path path = win::PathFromWindows(file);
        if (const win::FileResult r = win::WriteFileAtomically(path, FormatBenchmarkCsv(c, Own().recorder, Own().passes)); !r) {
            std::fprintf(stderr, "-benchmarkfile: %s could not be written: %s\n", path.string().c_str(),
                         win::Describe(r).c_str());
            Fail(kExitOutputFailed, nullptr);
        }
    }
    RequestQuit();
}

}  // namespace

void BenchmarkFrameStarted(std::uint64_t framesRunBefore) {
    // The first frame of a framework run (the framework object starts over at every shut-down).
    if (framesRunBefore != 0) return;
    const int frames = Fw().startup->options.benchmarkFrames.value_or(0);
    Own().recorder.Start(frames);
    Own().passes.Start(frames);
    StopPassTiming();
    if (frames == 0 || !win::GetEnvironment().gpuTiming) return;
    if (const com::Ptr<IGlowFrameInspection> inspection = DeviceInspection()) {
        inspection->SetPassTiming(TRUE);
        Own().timing = true;
    }
}

void BenchmarkFrameEnded() {
    if (!Own().recorder.Active()) return;
    DrainPassTimes(false);
    if (Own().recorder.NextEndIsAWindowEdge()) WaitForGpu();
    if (Own().recorder.FrameEnded(MonotonicSeconds())) Finish();
}

void BenchmarkLoopEnded() {
    if (!Own().recorder.Active() || Own().recorder.Done()) return;
    std::fprintf(stderr, "-benchmark: the loop ended after %d of %d timed frames; no figures\n", Own().recorder.Recorded(),
                 Own().recorder.Frames());
    Own().recorder.Start(0);
    Own().passes.Start(0);
    StopPassTiming();
}

}  // namespace framework
