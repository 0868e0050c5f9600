// The work a process owes once wWinMain has returned: main() runs it before it returns, while
// every library the process loaded (the GL driver among them) is still whole. Its exit-time
// cleanup runs later, from atexit, so nothing that touches those libraries may wait for it.
#pragma once

namespace win {

// Sets the one function RunAfterWinMain calls; a later call replaces it.
void SetAfterWinMain(void (*fn)());

// Called by main() as soon as wWinMain has returned; does nothing when no function is set.
void RunAfterWinMain();

}  // namespace win
