// StartFramework and the framework-wide pieces around it: the state record, the command line
// applied at start, where error messages go, the full-screen cursor policy and the exit code.
#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/framework/framework_state.h"
#include "platform/win/message_box.h"
#include "platform/win/process_exit.h"
#include "platform/win/text.h"

namespace framework {

State g_state;

namespace {
// Outside State: a process registers its exit handler once, however often tests start over.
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
}  // namespace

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

void ReportError(const WCHAR* text) {
    const WCHAR* caption = g_state.title.empty() ? L"Error" : g_state.title.c_str();
    if (!g_state.showMsgBoxes) {
        std::fprintf(stderr, "%s: %s\n", win::ToUtf8(caption).c_str(), win::ToUtf8(text).c_str());
        std::fflush(stderr);
        return;
    }
    MessageBoxW(reinterpret_cast<HWND>(g_state.window), text, caption, MB_OK | MB_ICONERROR);
}

void Fail(int exitCode, const WCHAR* text) {
    if (g_state.exitCode == kExitOk) g_state.exitCode = exitCode;
    if (text != nullptr) ReportError(text);
    g_state.quit = true;
}

}  // namespace framework

using framework::g_state;

HRESULT StartFramework(bool bParseCommandLine, bool bShowMsgBoxOnError, const WCHAR* strExtraCommandLineParams,
                       bool bThreadSafeDXUT) {
    if (g_state.started) return S_OK;
    g_state.started = true;
    g_state.showMsgBoxes = bShowMsgBoxOnError;
    g_state.threadSafe = bThreadSafeDXUT;
    framework::InstallSignalHandlers();

    std::vector<std::string> warnings;
    if (bParseCommandLine) {
        const WCHAR* line = GetCommandLineW();
        framework::ParseCommandLine(line ? line : L"", true, &g_state.options, &warnings);
    }
    if (strExtraCommandLineParams != nullptr) {
        framework::ParseCommandLine(strExtraCommandLineParams, false, &g_state.options, &warnings);
    }
    for (const std::string& w : warnings) std::fprintf(stderr, "command line: %s\n", w.c_str());

    const framework::CommandLineOptions& o = g_state.options;
    if (o.automation || o.noErrorMsgBoxes) win::SetMessageBoxesToStderr(true);
    if (o.watch) framework::StartLiveEditing();
    g_state.stats.enabled = !o.noStats;
    g_state.stageView = o.view;

    const double now = framework::MonotonicSeconds();
    g_state.timer.Start(now);
    g_state.timer.SetConstantStep(o.constantFrameTime.value_or(0.0));
    g_state.frameRate.Start(now);
    g_state.suspend.Start(now, framework::BootSeconds());

    framework::RegisterExitHandlerOnce();

    if (o.help) {
        // Nothing else runs: the window, the device and the loop return at once, with exit code 0
        // when the text reached stdout.
        if (!framework::WriteToStdout(framework::HelpText())) {
            std::fprintf(stderr, "-help: the text could not be written: %s\n", std::strerror(errno));
            framework::Fail(kExitOutputFailed, nullptr);
        }
        g_state.quit = true;
    }
    framework::EndIfSignalled();
    return S_OK;
}

void SetFullScreenCursor(bool bShowCursorWhenFullScreen, bool bClipCursorWhenFullScreen) {
    g_state.showCursorWhenFullScreen = bShowCursorWhenFullScreen;
    g_state.clipCursorWhenFullScreen = bClipCursorWhenFullScreen;
}

int QueryExitCode() {
    if (g_state.exitCode == kExitOk && g_state.usedReferenceDevice) return kExitReferenceDevice;
    return g_state.exitCode;
}
