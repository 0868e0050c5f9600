// One Dear ImGui frame for the backend tests: text, widgets, a colour picker, plots, a scrolled
// child window, a table, a user texture, and a window whose draw list passes 65,536 vertices (so a
// backend with 16-bit indices draws it with base vertices), over several draw lists. The same
// calls on every run give the same draw lists, whatever backend renders them.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace imgui_test {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The user texture: kTextureSize x kTextureSize RGBA8, a gradient with a checker over it.
constexpr int kTextureSize = 32;
// Frames run before the one that is drawn, so windows, the table and the scrolling settle.
constexpr int kSettleFrames = 3;

std::vector<std::uint8_t> UserTexels();

// A context for the tests: no ini file, fixed display size and time step.
ImGuiContext* CreateTestContext();

// ImGui::NewFrame, the frame's windows, ImGui::Render (the backend's NewFrame comes before).
void BuildFrame(ImTextureID userTexture);

// Runs kSettleFrames + 1 frames with the backend's NewFrame before each; the last one's draw data.
template <class BackendNewFrame>
ImDrawData* RunFrames(BackendNewFrame&& backendNewFrame, ImTextureID userTexture) {
    for (int i = 0; i <= kSettleFrames; ++i) {
        backendNewFrame();
        BuildFrame(userTexture);
    }
    return ImGui::GetDrawData();
}

// What the draw data holds beyond 16-bit indices: the largest vertex count of one draw list, and
// whether a command starts past vertex 0 of its list.
struct DrawDataShape {
    int totalVertices = 0;
    int lists = 0;
    int largestListVertices = 0;
    bool usesVertexOffset = false;
};
DrawDataShape ShapeOf(const ImDrawData* data);

}  // namespace imgui_test
