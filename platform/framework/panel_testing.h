// Hooks for tests of the panel: whether it shows, what its last frame covered, where each effect
// variable's row was and whether it was editable, the layout file's path, and a mouse click sent
// through SDL as the window system would. The program never includes this header.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/win/win32.h"

namespace framework::testing {

bool PanelShown();

// The smallest rectangle holding every pixel the last drawn panel frame covered (all its windows,
// popups included), in back-buffer pixels; empty when none was drawn.
RECT PanelBounds();

// One effect variable as the last panel frame showed it. `name` points into the effect and is
// valid until the effects change.
struct PanelVariableRow {
    const char* effectFile;
    const char* name;
    bool editable;
    RECT widget;  // the value's widget, in back-buffer pixels
};
const std::vector<PanelVariableRow>& PanelVariableRows();

// Where the layout goes: $XDG_CONFIG_HOME/glowapp/panel.ini, else ~/.config/glowapp/panel.ini;
// empty when neither names an absolute folder.
std::filesystem::path PanelLayoutPath();

// The mouse moved to (x, y) in the window and its left button pressed and released there, as SDL
// reports them; the next frame's events deliver it.
void SendMouseClick(int x, int y);

}  // namespace framework::testing
