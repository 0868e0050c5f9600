// The panel's effects section (panel_effects.cpp), for panel.cpp: every live effect of the device
// read through the effect reflection interfaces, and the edits made through it.
#pragma once

#include <vector>

#include "platform/d3d10/d3d10.h"
#include "platform/framework/panel_testing.h"

namespace framework::panel {

// Inside the panel's window: each effect of `device` with its techniques, passes, variables and
// textures. Appends a row per variable shown to `rows` while it has room (it never grows here).
void ShowEffects(ID3D10Device* device, std::vector<testing::PanelVariableRow>& rows);

// Gives the edits made through the panel to the effects of `device` that have the variable (same
// name, same type) when effects were made or released since the last call; cheap otherwise.
void ReapplyEdits(ID3D10Device* device);

// A new run starts without edits.
void ForgetEdits();

}  // namespace framework::panel
