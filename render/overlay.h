// The two statistics lines in magenta at the top left of the back buffer.
#pragma once

void RenderOverlay();
