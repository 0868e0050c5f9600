// The frame of imgui_frame.h.
#include "tests/imgui/imgui_frame.h"

#include <cmath>
#include <cstdio>

namespace imgui_test {

// Builds a fixed test texture and one ImGui frame made only of constants, and measures the draw
// data that comes of it. CreateTestContext has to run before BuildFrame, which works on the
// current context and ends with Render, so the draw data can be fetched afterwards. ShapeOf then
// reduces that data to its vertex counts and whether base vertices occur.
std::vector<std::uint8_t> UserTexels() {
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(kTextureSize) * kTextureSize * 4);
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            std::uint8_t* t = &texels[(static_cast<std::size_t>(y) * kTextureSize + x) * 4];
            // Squares of 4 x 4 texels alternate: texel (4, 0) gives 1 + 0 = 1, odd, so its blue is
            // 220, while (4, 4) gives 2 and blue 40.
            const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            t[0] = static_cast<std::uint8_t>(x * 255 / (kTextureSize - 1));
            t[1] = static_cast<std::uint8_t>(y * 255 / (kTextureSize - 1));
            t[2] = dark ? 40 : 220;
            t[3] = 255;
        }
    }
    return texels;
}

// CreateContext makes the new context current only when there is none, so the settings below reach
// it if an earlier context was destroyed first. The caller destroys this one.
ImGuiContext* CreateTestContext() {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::StyleColorsDark();
    return context;
}

void BuildFrame(ImTextureID userTexture) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();

    ImGui::SetNextWindowPos(ImVec2(8, 8));
    ImGui::SetNextWindowSize(ImVec2(300, 464));
    ImGui::Begin("Widgets");
    ImGui::Text("Text %d, %.3f and a button:", 42, 3.25);
    ImGui::Button("Button");
    bool checked = true;
    ImGui::Checkbox("Checkbox", &checked);
    float value = 0.625f;
    ImGui::SliderFloat("Slider", &value, 0.0f, 1.0f);
    float colour[4] = {0.9f, 0.4f, 0.2f, 0.8f};
    ImGui::SetNextItemWidth(180);
    ImGui::ColorPicker4("Colour", colour, ImGuiColorEditFlags_AlphaBar);
    float samples[48];
    // The amplitude grows from 1 to 1 + 47 / 48, so each sample stays inside the -2 to 2 scale of
    // both plots.
    for (int i = 0; i < 48; ++i) samples[i] = std::sin(static_cast<float>(i) * 0.3f) * (1.0f + static_cast<float>(i) / 48.0f);
    ImGui::PlotLines("Lines", samples, 48, 0, nullptr, -2.0f, 2.0f, ImVec2(0, 40));
    ImGui::PlotHistogram("Histogram", samples, 48, 0, nullptr, -2.0f, 2.0f, ImVec2(0, 40));
    ImGui::Image(userTexture, ImVec2(64, 64));
    ImGui::SameLine();
    // These coordinates run past 1, so what shows there depends on the sampler's address mode.
    ImGui::Image(userTexture, ImVec2(48, 48), ImVec2(0.25f, 0.25f), ImVec2(1.75f, 1.75f), ImVec4(1, 1, 1, 0.7f),
                 ImVec4(1, 1, 0, 1));
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(316, 8));
    ImGui::SetNextWindowSize(ImVec2(316, 200));
    ImGui::Begin("Child and table");
    ImGui::BeginChild("Scrolled", ImVec2(0, 70), true);
    for (int i = 0; i < 40; ++i) ImGui::Text("Scrolled line %d", i);
    // The new scroll position takes effect when the child begins in the next frame, so a single
    // frame would show the list unscrolled.
    ImGui::SetScrollY(120.0f);
    ImGui::EndChild();
    // EndTable may be called only when BeginTable returned true, unlike End and EndChild, which
    // are due either way.
    if (ImGui::BeginTable("Table", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("Name");
        ImGui::TableSetupColumn("Value");
        ImGui::TableSetupColumn("Unit");
        ImGui::TableHeadersRow();
        for (int row = 0; row < 4; ++row) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("item %d", row);
            ImGui::TableNextColumn();
            ImGui::Text("%.2f", row * 1.5);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(row % 2 ? "ms" : "px");
        }
        ImGui::EndTable();
    }
    ImGui::End();

    // 20,000 cells of 2 x 1 pixels, four vertices each: 80,000 vertices in one draw list.
    ImGui::SetNextWindowPos(ImVec2(316, 216));
    ImGui::SetNextWindowSize(ImVec2(316, 256));
    ImGui::Begin("Many vertices", nullptr, ImGuiWindowFlags_NoScrollbar);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 20000; ++i) {
        // Cell 250 is column 50 of row 2, drawn 150 pixels right of the origin and 2 below it.
        const int x = i % 100, y = i / 100;
        const ImVec2 a(origin.x + static_cast<float>(x * 3), origin.y + static_cast<float>(y));
        const ImU32 c = IM_COL32((x * 5) & 255, (y * 3) & 255, (i * 7) & 255, 255);
        list->AddRectFilled(a, ImVec2(a.x + 2, a.y + 1), c);
    }
    ImGui::End();

    ImGui::Render();
}

DrawDataShape ShapeOf(const ImDrawData* data) {
    DrawDataShape shape;
    if (data == nullptr) return shape;
    shape.totalVertices = data->TotalVtxCount;
    shape.lists = data->CmdListsCount;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        if (list->VtxBuffer.Size > shape.largestListVertices) shape.largestListVertices = list->VtxBuffer.Size;
        // One command with an offset above 0, in whichever list, is enough to set the flag for
        // good.
        for (const ImDrawCmd& cmd : list->CmdBuffer) shape.usesVertexOffset |= cmd.VtxOffset > 0;
    }
    return shape;
}

}  // namespace imgui_test
