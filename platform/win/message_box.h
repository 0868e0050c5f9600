// Where message boxes go: a real SDL box when a display is there, else one line on stderr, or
// a sink of the framework's that shows them in the window instead.
#pragma once

namespace win {

// Boxes go to stderr instead of the screen (no display, the offscreen driver, "-automation" or
// "-noerrormsgboxes"). Set by the framework at start-up.
void SetMessageBoxesToStderr(bool toStderr);
bool MessageBoxesToStderr();

// While a sink is set, no box opens: every message goes to stderr as above and then to the sink
// (the framework's live-editing mode shows it in the window). Null removes the sink.
using MessageSink = void (*)(const char* caption, const char* text);
void SetMessageSink(MessageSink sink);

}  // namespace win
