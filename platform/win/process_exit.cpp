// The function main() runs after wWinMain (see process_exit.h). One slot, no list: only the
// framework owes work there.
#include "platform/win/process_exit.h"

namespace win {
namespace {
void (*g_afterWinMain)() = nullptr;
}  // namespace

void SetAfterWinMain(void (*fn)()) { g_afterWinMain = fn; }

void RunAfterWinMain() {
    if (g_afterWinMain != nullptr) g_afterWinMain();
}

}  // namespace win
