// Where message boxes go: a real SDL box when a display is there, else one line on stderr.
#pragma once

namespace win {

// Boxes go to stderr instead of the screen (no display, the offscreen driver, "-automation" or
// "-noerrormsgboxes"). Set by the framework at start-up.
void SetMessageBoxesToStderr(bool toStderr);
bool MessageBoxesToStderr();

}  // namespace win
