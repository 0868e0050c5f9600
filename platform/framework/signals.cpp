// SIGTERM, SIGINT and SIGHUP end a run the way closing the window does, at any moment, start-up
// included: the handler only records the signal; the start-up phases and the frame loop look at
// the record and end the run with exit code 128 + the signal's number, and the ordinary teardown
// after wWinMain does the rest (the screenshot, the callbacks, the device's release). A second
// signal while that runs takes the signal's default action, so a stuck teardown can still be
// ended; and the first one starts a watchdog (alarm) that ends the process with 128 + N, and a
// line saying so, if the process is still there kTeardownSeconds later, whatever it is stuck in
// (start-up, a driver call, the teardown, the exit-time cleanup). The handlers are the framework's from StartFramework to the end of the teardown, and the
// process's earlier ones come back after it. SDL's own handlers, which would turn the signal into a quit event only the frame loop
// reads, are switched off. Left out: SIGQUIT, which keeps its default (a core dump, for debugging).
#include <SDL2/SDL.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <iterator>

#include <string>

#include "platform/framework/framework_state.h"
#include "platform/win/file.h"
#include "platform/win/text.h"

namespace framework {
namespace {

volatile std::sig_atomic_t g_signal = 0;
int g_handled = 0;  // the signal the run was already ended for
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[std::size(kEndingSignals)];
struct sigaction g_previousAlarm;
bool g_installed = false;

// "Title: ", kept where a signal handler can read it without allocating (see SetEndingCaption).
char g_caption[256] = {};
std::size_t g_captionLength = 0;

// write(2) only: these run in signal handlers (and with Xlib or a driver mid-call).
void WriteAll(const char* text, std::size_t length) { win::WriteAll(STDERR_FILENO, {text, length}); }
void WriteText(const char* text) { WriteAll(text, std::strlen(text)); }

volatile std::sig_atomic_t g_overdue = 0;
std::timespec g_signalTime{};  // when the first signal came (CLOCK_MONOTONIC)

// stderr can block as well (a full pipe nobody reads): a second alarm, delivered into this
// handler (SA_NODEFER), ends the process without the line.
extern "C" void OnTeardownOverdue(int) {
    const int signo = g_signal;
    if (g_overdue != 0) ::_exit(kExitSignalBase + signo);
    g_overdue = 1;
    ::alarm(1);
    const char* name = signo == SIGTERM ? "Terminated" : signo == SIGINT ? "Interrupt" : signo == SIGHUP ? "Hangup" : "";
    char number[4] = {static_cast<char>('0' + signo / 10 % 10), static_cast<char>('0' + signo % 10), 0, 0};
    WriteAll(g_caption, g_captionLength);
    WriteText("the teardown did not finish within ");
    static_assert(kTeardownSeconds > 0 && kTeardownSeconds < 10, "written as one digit");
    const char seconds[] = {static_cast<char>('0' + kTeardownSeconds % 10), 0};
    WriteText(seconds);
    WriteText(" s of signal ");
    WriteText(number[0] == '0' ? number + 1 : number);
    WriteText(" (");
    WriteText(name);
    WriteText("); ending the process\n");
    ::_exit(kExitSignalBase + signo);
}

void InstallWatchdog(struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = OnTeardownOverdue;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(SIGALRM, &action, previous);
}

// The process the handlers were installed in: a child forked from it (the HLSL compiler's) inherits
// them, and there the signal is its parent's business (the child ends when its socket closes).
pid_t g_owner = 0;

extern "C" void OnEndingSignal(int signo) {
    if (::getpid() != g_owner) return;
    if (g_signal != 0) {
        std::signal(signo, SIG_DFL);
        std::raise(signo);
        return;
    }
    g_signal = signo;
    clock_gettime(CLOCK_MONOTONIC, &g_signalTime);
    ::alarm(kTeardownSeconds);
}

}  // namespace

void SetEndingCaption(const std::wstring& title) {
    const std::string caption = title.empty() ? std::string() : win::ToUtf8(title) + ": ";
    // Cleared first, so a handler that runs meanwhile writes no caption rather than half of one.
    g_captionLength = 0;
    const std::size_t length = std::min(caption.size(), sizeof g_caption);
    std::memcpy(g_caption, caption.data(), length);
    g_captionLength = length;
}

void WriteEndingLine(const char* text) {
    WriteAll(g_caption, g_captionLength);
    WriteText(text);
    WriteText("\n");
}

int PendingSignal() { return g_signal; }

void GuardProcessExit(int signo) {
    // The teardown is done; what is left is the exit-time cleanup of the libraries, which may
    // hang as well; the watchdog gets what is left of its time from the signal.
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long spent = static_cast<long>(now.tv_sec - g_signalTime.tv_sec);
    g_signal = signo;
    g_overdue = 0;
    InstallWatchdog(nullptr);
    ::alarm(spent < static_cast<long>(kTeardownSeconds) ? kTeardownSeconds - static_cast<unsigned>(spent) : 1u);
}

void InstallSignalHandlers() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (g_installed) return;
    g_owner = ::getpid();
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &action, &g_previous[i]);
    // The watchdog's handler, in place before any signal can arm it.
    InstallWatchdog(&g_previousAlarm);
    g_installed = true;
}

bool EndIfSignalled() {
    const int signo = g_signal;
    if (signo == 0) return false;
    if (g_handled != signo) {
        g_handled = signo;
        const std::string caption = Fw().window->title.empty() ? std::string() : win::ToUtf8(Fw().window->title) + ": ";
        std::fprintf(stderr, "%sended by signal %d (%s)\n", caption.c_str(), signo, strsignal(signo));
        std::fflush(stderr);
        Fail(kExitSignalBase + signo, nullptr);
    }
    return true;
}

void RestoreSignalHandlers() {
    if (g_installed) {
        // The restored handlers end the process at once on the next signal; the watchdog of a
        // signal already taken is re-armed by GuardProcessExit when the process is on its way out.
        ::alarm(0);
        g_overdue = 0;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
        sigaction(SIGALRM, &g_previousAlarm, nullptr);
    }
    g_installed = false;
    g_signal = 0;
    g_handled = 0;
}

}  // namespace framework
