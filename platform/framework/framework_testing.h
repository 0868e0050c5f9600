// Hooks for tests of the framework and the program: run a number of frames, ask for a resize or
// a device change as the window system or a removed device would, send a key through the event
// path, read the framework's settings and timer, and start over so one process can run many
// start-ups. The program never includes this header.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/framework/framework.h"

namespace framework::testing {

// Sets the process command line that StartFramework parses: the program name, then args.
void SetCommandLine(std::initializer_list<const char*> args);

// Runs up to `frames` frames of the loop (events first, as RunFrameLoop does); returns the number
// run, fewer when the loop was asked to quit or the window is minimised.
int RunFrames(int frames);

// Forgets a quit request and any -quitafterframe limit, so RunFrames can go on after wWinMain
// returned (the framework stays up until ShutdownFramework).
void ClearQuitRequest();

// Gives the window a new client size and handles it as the window system's size event would.
void RequestResize(int width, int height);

// The next frame changes the device, as a Present reporting DXGI_ERROR_DEVICE_REMOVED does.
void RequestDeviceChange();

// Queues a key press in SDL's event queue: down, `repeats` auto-repeated downs as a held key
// sends them, and up; the next frames deliver it.
void SendKey(UINT virtualKey, bool alt = false, int repeats = 0);

// Minimises or restores the window as the window system's events would.
void SetMinimised(bool minimised);

// ShutdownFramework, then SDL's video quits too: the next StartFramework starts from nothing.
void ResetFramework();

const DeviceConfig* CurrentDeviceSettings();  // null before the first device
bool QuitRequested();
bool TimePaused();
bool FullScreen();
const char* StageViewCaption();  // what the last frame drew over its stage view, "" before any
std::wstring ErrorScreenText();   // what live editing's error screen shows, "" while it is not up

}  // namespace framework::testing
