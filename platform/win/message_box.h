// Where message boxes go: a real SDL box when a display is there, else one line on stderr, or
// a sink of the framework's that shows them in the window instead.
#pragma once

#include <cstddef>
#include <string>

namespace win {

// Boxes go to stderr instead of the screen (no display, the offscreen driver, "-automation" or
// "-noerrormsgboxes"). Set by the framework at start-up.
void SetMessageBoxesToStderr(bool toStderr);
bool MessageBoxesToStderr();

// While a sink is set, no box opens: every message goes to stderr as above and then to the sink
// (the framework's live-editing mode shows it in the window). Null removes the sink.
using MessageSink = void (*)(const char* caption, const char* text);
void SetMessageSink(MessageSink sink);

// The text as a box shows it: WrapText counted in characters, breaking at blanks and after commas
// (a list of paths). Windows wraps a box's text to a width it picks; SDL's X11 box does not wrap at
// all, so a line of long paths would make a box wider than the screen.
std::string WrapBoxText(const std::string& text, std::size_t columns = 96);

}  // namespace win
