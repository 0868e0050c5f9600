// The work a process owes once wWinMain has returned: main() runs it before it returns, while
// every library the process loaded (the GL driver among them) is still whole. Its exit-time
// cleanup runs later, from atexit, so nothing that touches those libraries may wait for it.
#pragma once

namespace win {

// Sets the one function RunAfterWinMain calls; a later call replaces it. It gets wWinMain's exit
// code and returns the process's (work done after wWinMain can fail too).
void SetAfterWinMain(int (*fn)(int exitCode));

// Called by main() as soon as wWinMain has returned; returns exitCode when no function is set.
int RunAfterWinMain(int exitCode);

}  // namespace win
