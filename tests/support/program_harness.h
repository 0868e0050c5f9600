// The program started in this process the way its entry point starts it, with the frame loop
// left to the test (framework::testing::RunFrames): after wWinMain returns the window is hidden
// and frames are no longer drawn, so tests that run frames of their own start here.
#pragma once

#include <initializer_list>

namespace testing_support {

// Registers the program's callbacks, starts the framework with `arguments` as the command line,
// opens the window and requests the windowed device at width x height. True when the device and
// the program's objects exist.
bool StartProgram(std::initializer_list<const char*> arguments, int width, int height);

// Paints the back buffer green, runs one frame and reads the far corner back: the program's clear
// colour there proves the frame was drawn, not only presented.
bool NextFrameIsDrawn();

}  // namespace testing_support
