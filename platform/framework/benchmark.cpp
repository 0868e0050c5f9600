// The benchmark recorder, its summary line and CSV, and the framework's benchmark run. The clock is
// read once per frame after Present, so a frame's time is the whole loop's (events, advance, draw,
// present and its wait for the frame three presents back), the same quantity as a frame rate. The
// timed window runs from an idle GPU to an idle GPU (an event query waited on after the last
// untimed and the last timed frame), so it holds exactly the timed frames' GPU work, whatever the
// driver still had queued. Left out: GPU timing per pass, and a cool-down between runs.
#include "platform/framework/benchmark.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/framework/framework_state.h"
#include "platform/win/file.h"
#include "platform/win/text.h"

namespace framework {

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
    std::vector<double> sorted(m_ms.begin(), m_ms.begin() + m_recorded);
    double totalMs = 0.0;
    for (double ms : sorted) totalMs += ms;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const auto rank = [&](double p) { return sorted[std::min(n - 1, static_cast<std::size_t>(p * static_cast<double>(n)))]; };
    s.seconds = totalMs / 1000.0;
    s.fps = s.seconds > 0.0 ? static_cast<double>(m_recorded) / s.seconds : 0.0;
    s.p50Ms = rank(0.50);
    s.p95Ms = rank(0.95);
    s.p99Ms = rank(0.99);
    s.maxMs = sorted.back();
    return s;
}

std::string FormatBenchmarkSummary(const BenchmarkSummary& s) {
    char line[256];
    std::snprintf(line, sizeof line, "frames=%d seconds=%.3f fps=%.2f p50_ms=%.3f p95_ms=%.3f p99_ms=%.3f max_ms=%.3f",
                  s.frames, s.seconds, s.fps, s.p50Ms, s.p95Ms, s.p99Ms, s.maxMs);
    return line;
}

std::string FormatBenchmarkCsv(const BenchmarkContext& c, const BenchmarkRecorder& recorder) {
    std::string text;
    text += "# renderer: " + c.renderer + "\n";
    text += "# back buffer: " + std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.format + "\n";
    text += "# command line: " + c.commandLine + "\n";
    text += "# " + FormatBenchmarkSummary(recorder.Summarise()) + "\n";
    text += "frame,ms\n";
    char row[64];
    for (int i = 0; i < recorder.Recorded(); ++i) {
        std::snprintf(row, sizeof row, "%d,%.4f\n", i, recorder.FrameMs()[static_cast<std::size_t>(i)]);
        text += row;
    }
    return text;
}

namespace {

BenchmarkRecorder g_recorder;

std::string RendererName() {
    com::Ptr<IDXGIDevice> dxgiDevice;
    com::Ptr<IDXGIAdapter> adapter;
    DXGI_ADAPTER_DESC desc{};
    if (!g_state.device ||
        FAILED(g_state.device->QueryInterface(IDXGIDevice::kIid, reinterpret_cast<void**>(dxgiDevice.ReleaseAndGetAddressOf()))) ||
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
    if (!g_state.device || FAILED(g_state.device->CreateQuery(&desc, query.ReleaseAndGetAddressOf()))) return;
    query->End();
    BOOL done = FALSE;
    while (query->GetData(&done, sizeof done, 0) == S_FALSE) std::this_thread::yield();
}

void Finish() {
    if (!WriteToStdout(FormatBenchmarkSummary(g_recorder.Summarise()) + "\n")) {
        std::fprintf(stderr, "-benchmark: the summary could not be written: %s\n", std::strerror(errno));
        Fail(kExitOutputFailed, nullptr);
    }

    const std::wstring& file = g_state.options.benchmarkFile;
    if (!file.empty()) {
        BenchmarkContext c;
        c.renderer = RendererName();
        c.width = g_state.backBufferDesc.Width;
        c.height = g_state.backBufferDesc.Height;
        c.format = DxgiFormatName(g_state.backBufferDesc.Format);
        const WCHAR* line = GetCommandLineW();
        c.commandLine = line ? win::ToUtf8(line) : std::string();
        const std::filesystem::path path = win::PathFromWindows(file);
        if (const win::FileResult r = win::WriteFileAtomically(path, FormatBenchmarkCsv(c, g_recorder)); !r) {
            std::fprintf(stderr, "-benchmarkfile: %s could not be written: %s\n", path.string().c_str(),
                         win::Describe(r).c_str());
            Fail(kExitOutputFailed, nullptr);
        }
    }
    g_state.quit = true;
}

}  // namespace

void BenchmarkFrameStarted(std::uint64_t framesRunBefore) {
    // The first frame of a framework run (the state record starts over at every shut-down).
    if (framesRunBefore != 0) return;
    g_recorder.Start(g_state.options.benchmarkFrames.value_or(0));
}

void BenchmarkFrameEnded() {
    if (!g_recorder.Active()) return;
    if (g_recorder.NextEndIsAWindowEdge()) WaitForGpu();
    if (g_recorder.FrameEnded(MonotonicSeconds())) Finish();
}

void BenchmarkLoopEnded() {
    if (!g_recorder.Active() || g_recorder.Done()) return;
    std::fprintf(stderr, "-benchmark: the loop ended after %d of %d timed frames; no figures\n", g_recorder.Recorded(),
                 g_recorder.Frames());
    g_recorder.Start(0);
}

}  // namespace framework
