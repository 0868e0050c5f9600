// SIGTERM, SIGINT and SIGHUP end a run the way closing the window does, at any moment, start-up
// included: the handler only records the signal; the start-up phases and the frame loop look at
// the record and end the run with exit code 128 + the signal's number, and the ordinary teardown
// after wWinMain does the rest (the screenshot, the callbacks, the device's release). A second
// signal while that runs takes the signal's default action, so a stuck teardown can still be
// ended. The handlers are the framework's from StartFramework to the end of the teardown, and the
// process's earlier ones come back after it. SDL's own handlers, which would turn the signal into a quit event only the frame loop
// reads, are switched off. Left out: SIGQUIT, which keeps its default (a core dump, for debugging).
#include <SDL2/SDL.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <string>

#include "platform/framework/framework_state.h"
#include "platform/win/text.h"

namespace framework {
namespace {

volatile std::sig_atomic_t g_signal = 0;
int g_handled = 0;  // the signal the run was already ended for
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[std::size(kEndingSignals)];
bool g_installed = false;

extern "C" void OnEndingSignal(int signo) {
    if (g_signal != 0) {
        std::signal(signo, SIG_DFL);
        std::raise(signo);
        return;
    }
    g_signal = signo;
}

}  // namespace

void InstallSignalHandlers() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (g_installed) return;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &action, &g_previous[i]);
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
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    }
    g_installed = false;
    g_signal = 0;
    g_handled = 0;
}

}  // namespace framework
