// The statistics overlay: frame statistics on line 1, device statistics on line 2, both in one
// sprite batch drawn over the finished frame.
#include "render/overlay.h"

#include "render/scene_resources.h"

void RenderOverlay() {
    g_pOverlayText->BeginTextBatch();
    g_pOverlayText->SetTextInsertion(2, 0);
    g_pOverlayText->SetTextColour(1.0f, 0.0f, 1.0f, 1.0f);
    g_pOverlayText->DrawTextRow(FrameStatsText(VsyncDisabled()));
    g_pOverlayText->DrawTextRow(DeviceStatsText());
    g_pOverlayText->EndTextBatch();
}
