// The framework's panel: a Dear ImGui window the framework draws over the frame, after the
// program's OnFrameDraw and the stage view, before Present. F1 and -panel show it. It is drawn
// through the GUI resource manager's device objects (ImGui's Direct3D 10 backend on the layer),
// so it exists only while the program has attached one (AttachDevice) to the device; input comes
// through ImGui's SDL2 backend from the framework's event pump. Hidden, it costs the frame a few
// tests, a store of the frame time and a look at whether effects were made since the last frame.
// Internal to platform/framework; panel_testing.h has the tests' hooks.
#pragma once

#include "platform/d3d10/d3d10.h"

union SDL_Event;

namespace framework {

// gui_resources.cpp: the GUI resource manager's device objects are the panel's. True when the
// manager is attached to them: the first on a device makes them, later ones on it share them;
// false when another device has them (or they could not be made). Detach once per true.
bool AttachPanelDevice(ID3D10Device* device);
void AttachPanelSwapChain(UINT width, UINT height);
void DetachPanelSwapChain();
void DetachPanelDevice();

// frame_loop.cpp: the run starts hidden unless -panel.
void StartPanel(bool shown);
// Every frame, before OnFrameAdvance: the frame time for the graph, and the panel's edits given
// again to effects made since the last frame (a -watch reload, a device change).
void PanelFrameStarted(double now);
// After the stage view and the pause mark; nothing while hidden.
void DrawPanel();

// window.cpp: F1; and every event while shown, first: true when the panel keeps it (the mouse
// over the panel, typing into one of its fields). F1 itself always reaches the key table.
void TogglePanel();
bool PanelTakesEvent(const SDL_Event& event);

// teardown.cpp: after the device's release, before the window goes: the layout is written to
// $XDG_CONFIG_HOME/glowapp/panel.ini when the run changed it.
void ClosePanel();

}  // namespace framework
