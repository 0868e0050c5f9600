// Benchmark mode: its two switches (good and bad values, what they imply for the animation clock),
// the recorder's warm-up, timing and percentiles on a hand-fed clock, the GPU pass recorder on
// hand-fed times, and a short real run of the framework's loop on the offscreen driver (summary and
// pass lines on stdout, CSV header and rows, exit 0).
#include "platform/framework/benchmark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framework/command_line.h"
#include "platform/framework/framework.h"
#include "platform/framework/framework_testing.h"
#include "platform/win/environment.h"

namespace framework {
namespace {

CommandLineOptions Parse(const wchar_t* line, std::vector<std::string>* warnings) {
    CommandLineOptions o;
    ParseCommandLine(line, false, &o, warnings);
    return o;
}

TEST(BenchmarkSwitches, ValuesAndTheConstantFrameTimeTheyImply) {
    const struct {
        const wchar_t* line;
        std::optional<int> frames;
        const wchar_t* file;
        std::optional<double> step;
        size_t warnings;
    } cases[] = {
        {L"-benchmark:5", 5, L"", kDefaultConstantFrameTime, 0},
        {L"/BENCHMARK:300 -constantframetime:0.01", 300, L"", 0.01, 0},
        {L"-constantframetime:0.02 -benchmark:7", 7, L"", 0.02, 0},
        {L"-benchmarkfile:out\\frames.csv", kDefaultBenchmarkFrames, L"out\\frames.csv", kDefaultConstantFrameTime, 0},
        {L"-benchmarkfile:f.csv -benchmark:9", 9, L"f.csv", kDefaultConstantFrameTime, 0},
        {L"-benchmark:0", std::nullopt, L"", std::nullopt, 1},
        {L"-benchmark:-3", std::nullopt, L"", std::nullopt, 1},
        {L"-benchmark:12x", std::nullopt, L"", std::nullopt, 1},
        {L"-benchmark", std::nullopt, L"", std::nullopt, 1},
        {L"-benchmarkfile:", std::nullopt, L"", std::nullopt, 1},
        {L"-benchmarks:5", std::nullopt, L"", std::nullopt, 1},  // unknown: ignored, with a line
        {L"-quitafterframe:10", std::nullopt, L"", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        const CommandLineOptions o = Parse(c.line, &warnings);
        EXPECT_EQ(o.benchmarkFrames, c.frames) << c.line;
        EXPECT_EQ(o.benchmarkFile, c.file) << c.line;
        EXPECT_EQ(o.constantFrameTime, c.step) << c.line;
        EXPECT_EQ(warnings.size(), c.warnings) << c.line;
    }
    EXPECT_NE(HelpText().find("-benchmark:N"), std::string::npos);
    EXPECT_NE(HelpText().find("-benchmarkfile:FILE.csv"), std::string::npos);
}

TEST(BenchmarkRecorder, WarmUpIsUntimedAndPercentilesAreByRank) {
    BenchmarkRecorder r;
    r.Start(4, 2);
    const std::vector<double>* storage = &r.FrameMs();
    const double* data = r.FrameMs().data();
    // Two warm-up frames; the second one's end starts the clock. Frames then take 10, 40, 20, 30 ms.
    const double ends[] = {0.5, 1.0, 1.010, 1.050, 1.070, 1.100};
    std::vector<bool> done;
    std::vector<bool> edges;
    for (double t : ends) {
        edges.push_back(r.NextEndIsAWindowEdge());
        done.push_back(r.FrameEnded(t));
    }
    EXPECT_EQ(done, (std::vector<bool>{false, false, false, false, false, true}));
    // The GPU is waited for where the clock starts and where it stops, nowhere else.
    EXPECT_EQ(edges, (std::vector<bool>{false, true, false, false, false, true}));
    EXPECT_FALSE(r.NextEndIsAWindowEdge()) << "after the run";
    EXPECT_FALSE(r.FrameEnded(2.0)) << "frames after the run are not recorded";
    // Recording wrote into the storage made at Start.
    EXPECT_EQ(&r.FrameMs(), storage);
    EXPECT_EQ(r.FrameMs().data(), data);
    ASSERT_EQ(r.Recorded(), 4);
    EXPECT_NEAR(r.FrameMs()[1], 40.0, 1e-6);

    const BenchmarkSummary s = r.Summarise();
    EXPECT_EQ(s.frames, 4);
    EXPECT_NEAR(s.seconds, 0.100, 1e-9);
    EXPECT_NEAR(s.fps, 40.0, 1e-6);
    EXPECT_NEAR(s.p50Ms, 30.0, 1e-6);  // sorted 10 20 30 40: rank floor(0.5 * 4) = 2
    EXPECT_NEAR(s.p95Ms, 40.0, 1e-6);
    EXPECT_NEAR(s.p99Ms, 40.0, 1e-6);
    EXPECT_NEAR(s.maxMs, 40.0, 1e-6);
    EXPECT_EQ(FormatBenchmarkSummary(s),
              "frames=4 seconds=0.100 fps=40.00 p50_ms=30.000 p95_ms=40.000 p99_ms=40.000 max_ms=40.000");
    BenchmarkContext what;
    what.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    what.width = 800;
    what.height = 600;
    EXPECT_EQ(FormatBenchmarkSummary(s, &what),
              "frames=4 seconds=0.100 fps=40.00 p50_ms=30.000 p95_ms=40.000 p99_ms=40.000 max_ms=40.000"
              " renderer=\"llvmpipe (LLVM 15.0.6, 256 bits)\" size=800x600");
    what.renderer = "zink";
    EXPECT_NE(FormatBenchmarkSummary(s, &what).find(" renderer=\"zink\" size="), std::string::npos) << "one form for every name";

    // A new start forgets the old run.
    r.Start(2, 0);
    EXPECT_EQ(r.Recorded(), 0);
    EXPECT_FALSE(r.Done());
    // The first frame only starts the clock, even without warm-up.
    EXPECT_FALSE(r.FrameEnded(7.0));
    EXPECT_EQ(r.Recorded(), 0);
}

// Values a reader splitting at spaces and at the first '=' takes back whole.
TEST(BenchmarkLines, ValuesWithSpacesQuotesOrEqualsAreQuoted) {
    struct Case {
        const char* value;
        const char* written;
    };
    const Case cases[] = {
        {"FullScreenBlur/P0", "FullScreenBlur/P0"},
        {"Statistics text", "\"Statistics text\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"k=v", "\"k=v\""},
        {"tab\there", "\"tab\there\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteBenchmarkValue(c.value), c.written) << c.value;

    GpuPassRecorder r;
    r.Start(1, 1);
    const GlowPassTime times[] = {{"Statistics text", 1, 1.0}, {"Scene, lit", 2, 2.0}};
    r.Record(0, 5.0, times, 2);
    r.Record(1, 5.0, times, 2);
    const std::string lines = r.FormatLines();
    EXPECT_EQ(lines.rfind("pass=\"Statistics text\" draws=1 gpu_p50_ms=1.000 ", 0), 0u) << lines;
    EXPECT_NE(lines.find("\npass=\"Scene, lit\" draws=2 "), std::string::npos) << lines;
    BenchmarkRecorder frameTimes;
    frameTimes.Start(1, 1);
    for (double t : {0.0, 0.005}) frameTimes.FrameEnded(t);
    const std::string csv = FormatBenchmarkCsv(BenchmarkContext{}, frameTimes, r);
    EXPECT_NE(csv.find("\n# pass=\"Statistics text\" draws=1 "), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nframe,ms,gpu_ms,Statistics text,\"Scene, lit\"\n"), std::string::npos) << csv;
}

// The framework's loop for real at 64x48: 60 warm-up frames and 5 timed ones of a draw that clears.
// Hand-fed GPU times: a name applied twice in a frame is one pass with the summed time and draws,
// names keep the order they first ran in, warm-up frames only make room, frames outside the run or
// given twice are ignored, and the percentiles are by rank over the timed frames.
TEST(GpuPassRecorder, SumsRepeatedNamesKeepsFrameOrderAndSkipsWarmUp) {
    GpuPassRecorder r;
    r.Start(3, 2);
    const GlowPassTime warm[] = {{"Scene", 1, 9.0}, {"Blur", 1, 9.0}};
    r.Record(0, 99.0, warm, 2);
    r.Record(1, 99.0, warm, 2);
    EXPECT_EQ(r.Recorded(), 0);
    ASSERT_EQ(r.Passes().size(), 2u);
    const double* storage = r.Passes()[0].ms.data();

    const GlowPassTime frames[3][4] = {
        {{"Scene", 1, 1.0}, {"Blur", 1, 4.0}, {"Blur", 1, 5.0}, {"Present", 0, 0.5}},
        {{"Scene", 1, 2.0}, {"Blur", 1, 6.0}, {"Blur", 1, 6.0}, {"Present", 0, 0.5}},
        {{"Scene", 1, 3.0}, {"Blur", 1, 2.0}, {"Blur", 1, 2.0}, {"Present", 0, 1.5}},
    };
    r.Record(2, 11.0, frames[0], 4);
    r.Record(2, 50.0, frames[1], 4);  // the same frame again: ignored
    r.Record(3, 15.0, frames[1], 4);
    r.Record(4, 9.0, frames[2], 4);
    r.Record(5, 70.0, frames[1], 4);  // after the run
    EXPECT_EQ(r.Recorded(), 3);
    EXPECT_EQ(r.Passes()[0].ms.data(), storage) << "a name seen in the warm-up was given its room there";
    EXPECT_EQ(r.FormatLines(),
              "pass=Scene draws=1 gpu_p50_ms=2.000 gpu_p95_ms=3.000\n"
              "pass=Blur draws=2 gpu_p50_ms=9.000 gpu_p95_ms=12.000\n"
              "pass=Present draws=0 gpu_p50_ms=0.500 gpu_p95_ms=1.500\n"
              "gpu_frame_p50_ms=11.000\n");
    BenchmarkRecorder frameTimes;
    frameTimes.Start(3, 1);
    for (double t : {0.0, 0.010, 0.020, 0.030}) frameTimes.FrameEnded(t);
    const std::string csv = FormatBenchmarkCsv(BenchmarkContext{}, frameTimes, r);
    EXPECT_NE(csv.find("frame,ms,gpu_ms,Scene,Blur,Present\n0,10.0000,11.0000,1.0000,9.0000,0.5000\n"), std::string::npos) << csv;
    EXPECT_EQ(GpuPassRecorder{}.FormatLines(), "");
}

void ClearDraw(ID3D10Device* device, double, float, void*) {
    com::Ptr<ID3D10RenderTargetView> rtv;
    device->OMGetRenderTargets(1, rtv.ReleaseAndGetAddressOf(), nullptr);
    const FLOAT colour[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    if (rtv) device->ClearRenderTargetView(rtv.Get(), colour);
}
std::vector<double> g_times;
void RecordTime(double time, float, void*) { g_times.push_back(time); }

class BenchmarkRun : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetFramework();
        g_times.clear();
        g_times.reserve(128);
        RegisterFrameDraw(ClearDraw, nullptr);
        RegisterFrameAdvance(RecordTime, nullptr);
        m_csv = std::filesystem::temp_directory_path() / ("glowapp_benchmark_" + std::to_string(::getpid()) + ".csv");
        std::filesystem::remove(m_csv);
    }
    void TearDown() override {
        testing::ResetFramework();
        std::filesystem::remove(m_csv);
    }
    // Runs the program's start-up and loop; returns what it printed on stdout.
    std::string Run(std::initializer_list<const char*> args) {
        testing::SetCommandLine(args);
        ::testing::internal::CaptureStdout();
        StartFramework(true, true, nullptr, false);
        OpenMainWindow(L"Benchmark", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
        RequestDevice(true, 64, 48);
        RunFrameLoop(nullptr);
        return ::testing::internal::GetCapturedStdout();
    }
    std::filesystem::path m_csv;
};

TEST_F(BenchmarkRun, PrintsTheSummaryWritesTheCsvAndExitsWithZero) {
    const std::string csvArg = "-benchmarkfile:" + m_csv.string();
    const std::string out = Run({"glowapp", "-benchmark:5", csvArg.c_str(), "-nostats"});
    EXPECT_EQ(QueryExitCode(), kExitOk);

    // The summary, then the GPU time of the two groups this loop has: its clear and Present.
    const std::regex summary(
        R"(frames=5 seconds=[0-9]+\.[0-9]{3} fps=[0-9]+\.[0-9]{2} p50_ms=([0-9.]+) p95_ms=([0-9.]+) p99_ms=([0-9.]+) max_ms=([0-9.]+))"
        R"( renderer="[^"\\]+" size=64x48\n)"
        R"(pass=Clear draws=0 gpu_p50_ms=[0-9.]+ gpu_p95_ms=[0-9.]+\n)"
        R"(pass=Present draws=0 gpu_p50_ms=[0-9.]+ gpu_p95_ms=[0-9.]+\ngpu_frame_p50_ms=[0-9.]+\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out, m, summary)) << out;
    const std::string summaryLine = out.substr(0, out.find('\n'));
    EXPECT_LE(std::stod(m[1]), std::stod(m[2]));
    EXPECT_LE(std::stod(m[2]), std::stod(m[3]));
    EXPECT_LE(std::stod(m[3]), std::stod(m[4]));

    // Warm-up and timed frames, no more; the animation clock steps by the constant frame time.
    ASSERT_EQ(g_times.size(), static_cast<size_t>(kBenchmarkWarmUpFrames + 5));
    EXPECT_NEAR(g_times[0], kDefaultConstantFrameTime, 1e-12);
    EXPECT_NEAR(g_times.back(), kDefaultConstantFrameTime * static_cast<double>(g_times.size()), 1e-9);

    std::ifstream f(m_csv);
    ASSERT_TRUE(f.good()) << m_csv;
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u + 5u);
    EXPECT_EQ(lines[0].rfind("# renderer: ", 0), 0u);
    EXPECT_GT(lines[0].size(), std::string("# renderer: ").size());
    EXPECT_EQ(lines[1], "# back buffer: 64x48 R8G8B8A8_UNORM_SRGB");
    EXPECT_EQ(lines[2], "# command line: glowapp -benchmark:5 " + csvArg + " -nostats");
    EXPECT_EQ(lines[3], "# " + summaryLine);
    EXPECT_EQ(lines[4].rfind("# pass=Clear draws=0 ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("# pass=Present draws=0 ", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6].rfind("# gpu_frame_p50_ms=", 0), 0u) << lines[6];
    EXPECT_EQ(lines[7], "frame,ms,gpu_ms,Clear,Present");
    double total = 0.0;
    for (int i = 0; i < 5; ++i) {
        const std::string& row = lines[static_cast<size_t>(8 + i)];
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 4) << row;
        ASSERT_EQ(row.rfind(std::to_string(i) + ",", 0), 0u) << row;
        const double ms = std::stod(row.substr(row.find(',') + 1));
        EXPECT_GT(ms, 0.0) << row;
        total += ms;
    }
    EXPECT_NEAR(total / 1000.0, std::stod(out.substr(out.find("seconds=") + 8)), 0.002);
}

// Each start-up reads the environment again: GLOWAPP_GPU_TIMING=0 set between two runs of one
// process leaves the pass times out of the second run, and unset again they come back.
TEST_F(BenchmarkRun, EachRunSeesTheGpuTimingSwitchItWasStartedWith) {
    const char* saved = std::getenv("GLOWAPP_GPU_TIMING");
    const std::string restore = saved ? saved : "";
    for (const char* value : {"0", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(value ? value : "unset");
        if (value) setenv("GLOWAPP_GPU_TIMING", value, 1);
        else unsetenv("GLOWAPP_GPU_TIMING");
        SetUp();
        const std::string out = Run({"glowapp", "-benchmark:3", "-nostats"});
        EXPECT_EQ(out.rfind("frames=3 ", 0), 0u) << out;
        EXPECT_EQ(out.find("pass=") != std::string::npos, value == nullptr) << out;
    }
    if (saved) setenv("GLOWAPP_GPU_TIMING", restore.c_str(), 1);
    testing::ResetFramework();
    win::ReadEnvironment();
}

TEST_F(BenchmarkRun, ALoopCutShortPrintsNoFigures) {
    const std::string out = Run({"glowapp", "-benchmark:50", "-quitafterframe:10"});
    EXPECT_EQ(out, "");
    EXPECT_EQ(g_times.size(), 10u);
}

}  // namespace
}  // namespace framework
