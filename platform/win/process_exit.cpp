// The function main() runs after wWinMain (see process_exit.h). One slot, no list: only the
// framework owes work there.
#include "platform/win/process_exit.h"

namespace win {
namespace {
int (*g_afterWinMain)(int) = nullptr;
}  // namespace

void SetAfterWinMain(int (*fn)(int)) { g_afterWinMain = fn; }

int RunAfterWinMain(int exitCode) { return g_afterWinMain != nullptr ? g_afterWinMain(exitCode) : exitCode; }

}  // namespace win
