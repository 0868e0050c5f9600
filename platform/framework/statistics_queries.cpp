// The framework's statistics queries over its stored texts. Each returns at once; FrameStatsText
// formats the stored pattern into a fixed buffer and allocates nothing.
#include "platform/framework/framework_state.h"

using framework::g_state;

bool VsyncDisabled() { return !g_state.haveSettings || g_state.settings.d3d10.SyncInterval == 0; }

const WCHAR* FrameStatsText(bool bIncludeFPS) { return g_state.stats.FrameLine(bIncludeFPS); }

const WCHAR* DeviceStatsText() { return g_state.stats.deviceLine; }
