// StartFramework and the framework-wide pieces around it: the framework object's life, the
// command line applied at start (the output files checked before anything runs), where error
// messages go, the full-screen cursor policy and the exit code.
#include <SDL2/SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "platform/framework/framework_state.h"
#include "platform/framework/version.h"
#include "platform/win/environment.h"
#include "platform/win/file.h"
#include "platform/win/message_box.h"
#include "platform/win/process_exit.h"
#include "platform/win/text.h"

namespace framework {

class StartupOwner {
public:
    static StartupPart& Get() { return Fw().startup.m_part; }
};

namespace {
StartupPart& Own() { return StartupOwner::Get(); }

std::unique_ptr<Framework> g_framework;

// Outside the framework object: a process registers its exit handler once, however often tests
// start over.
bool g_exitHandlerRegistered = false;
pid_t g_exitHandlerOwner = 0;

// exit() from elsewhere than the end of wWinMain. Not in a child forked from this process (the
// HLSL compiler's): its copy of the window, the GL context and the X connection are the parent's,
// and a teardown there would destroy the parent's window. Not from inside a window-system
// request that is exiting either (see SetExitingFromWindowSystem).
void ShutdownAtExit() {
    if (::getpid() != g_exitHandlerOwner || ExitingFromWindowSystem()) return;
    ShutdownFramework();
}

// A failure of the run itself says more than a screenshot that could not follow it.
int FinishAfterWinMain(int exitCode) {
    const int signo = PendingSignal();
    const int teardown = ShutdownFramework();
    if (signo != 0) GuardProcessExit(signo);
    return exitCode == kExitOk || exitCode == kExitReferenceDevice ? (teardown != kExitOk ? teardown : exitCode)
                                                                  : exitCode;
}
// Why a checked output target cannot be written, in the words of its folder where the fault is
// the folder's.
std::string DescribeTarget(const win::FileResult& r) {
    if (r.error == ENOENT) return "its folder does not exist";
    if (r.error == ENOTDIR) return "its folder is not a directory";
    if (r.status == win::FileStatus::AccessDenied || (r.status == win::FileStatus::Failed && r.error == EROFS)) {
        return "its folder takes no new files (" + win::Describe(r) + ")";
    }
    return win::Describe(r);
}

// An output that cannot be written is found before the session it would record, not after it.
// Returns false, with one line on stderr, for the first target that fails.
bool CheckOutputTarget(const char* switchName, const std::wstring& file, const char* extension) {
    if (file.empty()) return true;
    const std::filesystem::path path = win::PathFromWindows(file);
    std::string reason;
    if (extension != nullptr) {
        std::string actual = path.extension().string();
        std::string kind = extension + 1;
        for (char& c : actual) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (actual != extension) reason = "it would hold " + kind + " bytes, so its name must end in " + extension;
    }
    if (reason.empty()) {
        if (const win::FileResult r = win::CheckWritableTarget(path); !r) reason = DescribeTarget(r);
    }
    if (reason.empty()) return true;
    std::fprintf(stderr, "%s: %s cannot be written: %s\n", switchName, path.string().c_str(), reason.c_str());
    return false;
}
}  // namespace

Framework* g_currentFramework = nullptr;

Framework& MakeFramework() {
    g_framework = std::make_unique<Framework>();
    g_currentFramework = g_framework.get();
    return *g_framework;
}

void DestroyFramework() {
    g_currentFramework = nullptr;  // first: while it goes, it is no longer current
    g_framework.reset();
}

void RegisterExitHandlerOnce() {
    // The teardown proper runs as soon as wWinMain returns: GL drivers register exit-time
    // cleanup of their own when they load, after this handler, so atexit would run ours after
    // theirs (zink then reads back black frames, crashes or hangs). The atexit handler stays
    // for a process that leaves through exit() without returning from wWinMain; after the
    // teardown it finds nothing to do.
    win::SetAfterWinMain(FinishAfterWinMain);
    if (g_exitHandlerRegistered) return;
    g_exitHandlerRegistered = true;
    g_exitHandlerOwner = ::getpid();
    std::atexit(ShutdownAtExit);
}

bool WriteToStdout(const std::string& text) {
    // A stream error stays set, so an earlier lost write counts as well.
    errno = 0;
    const bool ok = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok && errno == 0) errno = EIO;
    return ok;
}

void ReportError(const WCHAR* text, std::string_view cause) {
    const WCHAR* caption = Fw().window->title.empty() ? L"Error" : Fw().window->title.c_str();
    if (!Own().showMsgBoxes) {
        std::fprintf(stderr, "%s: %s\n", win::ToUtf8(caption).c_str(), win::ToUtf8(text).c_str());
        std::fflush(stderr);
        return;
    }
    std::wstring box = text;
    if (!cause.empty()) box += L"\n\n" + win::FromUtf8(cause);
    MessageBoxW(reinterpret_cast<HWND>(Fw().window->window), box.c_str(), caption, MB_OK | MB_ICONERROR);
}

}  // namespace framework

using framework::Fw;
using framework::Own;

HRESULT StartFramework(bool bParseCommandLine, bool bShowMsgBoxOnError, const WCHAR* strExtraCommandLineParams,
                       bool bThreadSafe) {
    if (Own().started) return S_OK;
    Own().started = true;
    // A run sees the environment it was started in, whatever earlier runs of the process saw.
    win::ReadEnvironment();
    Own().showMsgBoxes = bShowMsgBoxOnError;
    Own().threadSafe = bThreadSafe;
    framework::InstallSignalHandlers();

    std::vector<std::string> warnings;
    if (bParseCommandLine) {
        const WCHAR* line = GetCommandLineW();
        framework::ParseCommandLine(line ? line : L"", true, &Own().options, &warnings);
    }
    if (strExtraCommandLineParams != nullptr) {
        framework::ParseCommandLine(strExtraCommandLineParams, false, &Own().options, &warnings);
    }
    framework::PrepareValidation(Own().options, warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "command line: %s\n", w.c_str());
    bool outputsWritable = true;
    if (!Own().options.help && !Own().options.version) {
        outputsWritable = framework::CheckOutputTarget("-screenshot", Own().options.screenshot, ".png") &&
                          framework::CheckOutputTarget("-benchmarkfile", Own().options.benchmarkFile, nullptr);
    }
    if (!outputsWritable) {
        // Nothing runs, so there is nothing for the other outputs to hold either.
        Own().options.screenshot.clear();
        Own().options.benchmarkFile.clear();
        Own().options.benchmarkFrames.reset();
    }

    const framework::CommandLineOptions& o = Own().options;
    // A check that runs unattended, in a terminal or a CI job, must not wait on a box.
    if (o.automation || o.noErrorMsgBoxes || o.doctor || o.validate) win::SetMessageBoxesToStderr(true);
    if (o.watch) framework::StartLiveEditing();
    framework::StartStatistics(!o.noStats);
    framework::ChooseStageView(o.view);
    framework::StartLoop(o);

    framework::RegisterExitHandlerOnce();

    if (o.help || o.version) {
        // Nothing else runs: the window, the device and the loop return at once, with exit code 0
        // when the text reached stdout.
        const char* which = o.help ? "-help" : "-version";
        const std::string text = (o.help ? framework::HelpText() : std::string()) +
                                 (o.version ? framework::VersionText() : std::string());
        if (!framework::WriteToStdout(text)) {
            std::fprintf(stderr, "%s: the text could not be written: %s\n", which, std::strerror(errno));
            framework::Fail(kExitOutputFailed, nullptr);
        }
        framework::RequestQuit();
    }
    if (!outputsWritable) framework::Fail(kExitOutputFailed, nullptr);
    framework::EndIfSignalled();
    return S_OK;
}

void SetFullScreenCursor(bool bShowCursorWhenFullScreen, bool bClipCursorWhenFullScreen) {
    Own().showCursorWhenFullScreen = bShowCursorWhenFullScreen;
    Own().clipCursorWhenFullScreen = bClipCursorWhenFullScreen;
}

int QueryExitCode() {
    if (Fw().loop->exitCode == kExitOk && Fw().device->usedReferenceDevice) return kExitReferenceDevice;
    return Fw().loop->exitCode;
}
