// The framework's panel: its ImGui context and backends, input, the frame it draws, and its layout
// file. The context lives while a GUI resource manager has a device attached (ImGui's Direct3D 10
// backend holds that device); its layout text is carried from one context to the next (a -watch
// reload or a device change makes a new one) and read from and written to
// $XDG_CONFIG_HOME/glowapp/panel.ini (else ~/.config/glowapp/panel.ini), never the working
// directory: ImGui's own ini file is off. The file is written at teardown only when the layout
// changed, through the atomic write of platform/win/file.
// Shown, the panel has: the frame times of the last kFrameHistory frames as a graph; the GPU time
// per pass from the device's pass timer, which runs while the panel shows (unless the benchmark
// owns it); the driver and device; the stage view (as V) and the pause (as the Pause key); and the
// effects (panel_effects.cpp). ImGui's mouse cursor changes are off, so the framework's cursor policy
// for full screen stands.
// The state is process-wide, like the GUI resource manager that owns the device objects (a
// process-lifetime object of the program); each run starts it afresh (StartPanel).
#include "platform/framework/panel.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_dx10.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/d3d10/driver_info.h"
#include "platform/framework/framework_state.h"
#include "platform/framework/panel_effects.h"
#include "platform/framework/panel_testing.h"
#include "platform/win/file.h"
#include "platform/win/text.h"

namespace framework {
namespace {

constexpr std::size_t kFrameHistory = 300;
constexpr UINT kMaxPassRows = 32;
constexpr std::size_t kMaxVariableRows = 512;
constexpr std::size_t kMaxLayoutBytes = 256 * 1024;

struct PassRow {
    char name[64];
    UINT draws;
    double ms;
};

struct PanelState {
    bool shown = false;
    ImGuiContext* context = nullptr;
    bool platformBackend = false;  // ImGui's SDL2 backend: only with the framework's window
    ID3D10Device* device = nullptr;  // the renderer backend's (it holds a reference)
    UINT attachments = 0;            // GUI resource managers attached to `device`
    UINT width = 0;                  // the back buffer's; 0 without a swap chain
    UINT height = 0;
    std::string deviceText;          // the driver and device, made at attach
    std::string layout;              // ImGui's ini text
    std::string written;             // what the file holds, as far as this process knows
    bool layoutRead = false;
    std::array<float, kFrameHistory> frameMs{};
    std::size_t frameNext = 0;
    std::size_t frameCount = 0;
    double lastFrame = 0.0;
    bool timing = false;  // the panel switched the pass timer on
    std::array<PassRow, kMaxPassRows> passes{};
    UINT passCount = 0;
    double gpuFrameMs = 0.0;
    std::vector<testing::PanelVariableRow> rows;
    ImVec2 mouse{0.0f, 0.0f};  // the last mouse event's position
    bool mouseInside = false;
    ImVec2 windowMin{0.0f, 0.0f};  // the panel window as the last frame drew it
    ImVec2 windowMax{0.0f, 0.0f};
};

PanelState& S() {
    static PanelState state;
    return state;
}

std::filesystem::path LayoutPath() {
    // XDG says a relative XDG_CONFIG_HOME is invalid and to be ignored.
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return base / "glowapp" / "panel.ini";
}

void ReadLayout() {
    PanelState& s = S();
    s.layoutRead = true;
    const std::filesystem::path path = LayoutPath();
    std::string text;
    if (path.empty() || !win::ReadRegularFile(path, kMaxLayoutBytes, text)) return;
    s.layout = text;
    s.written = text;
}

void KeepLayout() {
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    S().layout.assign(text, size);
    ImGui::GetIO().WantSaveIniSettings = false;
}

void WriteLayout() {
    PanelState& s = S();
    if (s.layout == s.written) return;
    const std::filesystem::path path = LayoutPath();
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const win::FileResult result = win::WriteFileAtomically(path, s.layout);
    if (!result) {
        std::fprintf(stderr, "panel: the layout could not be written to %s: %s\n", path.string().c_str(), win::Describe(result).c_str());
        std::fflush(stderr);
        return;
    }
    s.written = s.layout;
}

IGlowFrameInspection* Inspection(com::Ptr<IGlowFrameInspection>& holder) {
    if (S().device == nullptr ||
        FAILED(S().device->QueryInterface(IGlowFrameInspection::kIid, reinterpret_cast<void**>(holder.ReleaseAndGetAddressOf())))) {
        holder.Reset();
    }
    return holder.Get();
}

bool BenchmarkTiming() {
    const Framework* fw = CurrentFramework();
    return fw != nullptr && fw->benchmark->timing;
}

// The pass timer runs while the panel shows; the benchmark's, when it runs one, is left alone.
void SetTiming(bool on) {
    PanelState& s = S();
    if (on == s.timing || BenchmarkTiming()) return;
    com::Ptr<IGlowFrameInspection> holder;
    IGlowFrameInspection* inspection = Inspection(holder);
    if (inspection == nullptr) return;
    inspection->SetPassTiming(on ? TRUE : FALSE);
    s.timing = on;
    s.passCount = 0;
}

// Keeps the newest frame's times the device has ready; never waits.
void DrainPassTimes() {
    PanelState& s = S();
    // Each frame's times are handed out once: while the benchmark records them they are its own.
    if (!s.timing || BenchmarkTiming()) return;
    com::Ptr<IGlowFrameInspection> holder;
    IGlowFrameInspection* inspection = Inspection(holder);
    if (inspection == nullptr) return;
    std::array<GlowPassTime, kMaxPassRows> times;
    UINT64 frame = 0;
    double frameMs = 0.0;
    UINT count = 0;
    while (inspection->GetPassTimes(FALSE, &frame, &frameMs, times.data(), kMaxPassRows, &count) == S_OK) {
        s.passCount = count;
        s.gpuFrameMs = frameMs;
        for (UINT i = 0; i < count; ++i) {
            std::snprintf(s.passes[i].name, sizeof s.passes[i].name, "%s", times[i].Name != nullptr ? times[i].Name : "?");
            s.passes[i].draws = times[i].Draws;
            s.passes[i].ms = times[i].Milliseconds;
        }
    }
}

std::string DescribeDevice(ID3D10Device* device) {
    std::string text;
    switch (d3d10::GetDriverType(device)) {
        case D3D10_DRIVER_TYPE_HARDWARE: text = "HARDWARE"; break;
        case D3D10_DRIVER_TYPE_WARP: text = "WARP"; break;
        case D3D10_DRIVER_TYPE_REFERENCE: text = "REFERENCE"; break;
        default: text = "unknown driver type"; break;
    }
    com::Ptr<IDXGIDevice> dxgi;
    com::Ptr<IDXGIAdapter> adapter;
    DXGI_ADAPTER_DESC desc{};
    if (SUCCEEDED(device->QueryInterface(IDXGIDevice::kIid, reinterpret_cast<void**>(dxgi.ReleaseAndGetAddressOf()))) &&
        SUCCEEDED(dxgi->GetAdapter(adapter.ReleaseAndGetAddressOf())) && SUCCEEDED(adapter->GetDesc(&desc))) {
        desc.Description[127] = L'\0';
        text += ": " + win::ToUtf8(desc.Description);
    }
    return text;
}

bool MakeContext() {
    PanelState& s = S();
    if (s.context != nullptr) return true;
    if (!IMGUI_CHECKVERSION()) return false;
    s.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(s.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    if (!s.layoutRead) ReadLayout();
    if (!s.layout.empty()) ImGui::LoadIniSettingsFromMemory(s.layout.data(), s.layout.size());
    const Framework* fw = CurrentFramework();
    SDL_Window* window = fw != nullptr ? fw->window->window : nullptr;
    s.platformBackend = window != nullptr && ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext());
    return true;
}

void DestroyContext() {
    PanelState& s = S();
    if (s.context == nullptr) return;
    ImGui::SetCurrentContext(s.context);
    KeepLayout();
    if (s.platformBackend) ImGui_ImplSDL2_Shutdown();
    s.platformBackend = false;
    ImGui::DestroyContext(s.context);
    s.context = nullptr;
}

// --- contents ------------------------------------------------------------------------------

void FrameSection() {
    const PanelState& s = S();
    if (!ImGui::CollapsingHeader("Frame time", ImGuiTreeNodeFlags_DefaultOpen) || s.frameCount == 0) return;
    float sum = 0.0f;
    float longest = 0.0f;
    for (std::size_t i = 0; i < s.frameCount; ++i) {
        sum += s.frameMs[i];
        longest = std::max(longest, s.frameMs[i]);
    }
    const float average = sum / static_cast<float>(s.frameCount);
    ImGui::TextWrapped("%.2f ms (%.1f fps) on average, %.2f ms at most, last %zu frames", static_cast<double>(average),
                       average > 0.0f ? 1000.0 / static_cast<double>(average) : 0.0, static_cast<double>(longest), s.frameCount);
    const int offset = s.frameCount < kFrameHistory ? 0 : static_cast<int>(s.frameNext);
    ImGui::PlotLines("##frames", s.frameMs.data(), static_cast<int>(s.frameCount), offset, nullptr, 0.0f, longest * 1.1f,
                     ImVec2(ImGui::GetContentRegionAvail().x, 64.0f));
}

void GpuSection() {
    const PanelState& s = S();
    if (!ImGui::CollapsingHeader("GPU time per pass", ImGuiTreeNodeFlags_DefaultOpen)) return;
    if (BenchmarkTiming()) {
        ImGui::TextWrapped("The benchmark is timing the passes; its figures come at the end of its run.");
        return;
    }
    if (!s.timing) {
        ImGui::TextDisabled("(this device has no pass timer)");
        return;
    }
    if (s.passCount == 0) {
        ImGui::TextDisabled("(waiting for the first frame's times)");
        return;
    }
    if (ImGui::BeginTable("##passes", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("pass");
        ImGui::TableSetupColumn("draws");
        ImGui::TableSetupColumn("ms");
        ImGui::TableHeadersRow();
        for (UINT i = 0; i < s.passCount; ++i) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(s.passes[i].name);
            ImGui::TableSetColumnIndex(1);
            ImGui::Text("%u", s.passes[i].draws);
            ImGui::TableSetColumnIndex(2);
            ImGui::Text("%.3f", s.passes[i].ms);
        }
        ImGui::EndTable();
    }
    ImGui::Text("whole frame on the GPU: %.3f ms", s.gpuFrameMs);
}

void DeviceSection() {
    const PanelState& s = S();
    if (!ImGui::CollapsingHeader("Device", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ImGui::TextWrapped("%s", s.deviceText.c_str());
    ImGui::Text("back buffer %ux%u", s.width, s.height);
}

void ViewSection() {
    if (!ImGui::CollapsingHeader("Stage view and time", ImGuiTreeNodeFlags_DefaultOpen)) return;
    com::Ptr<IGlowFrameInspection> holder;
    IGlowFrameInspection* inspection = Inspection(holder);
    const UINT view = Fw().views->stageView;
    const UINT views = inspection != nullptr ? inspection->GetStageViewCount() : 1;
    // The device counts the views only once one is chosen.
    if (view == 0 && views <= 1) ImGui::TextUnformatted("Showing the frame");
    else if (view == 0) ImGui::Text("Showing the frame (%u stage views)", views - 1);
    else ImGui::Text("Stage view %u of %u: %s", view, views > 0 ? views - 1 : 0, Fw().views->last);
    if (ImGui::Button("Frame")) {
        ChooseStageView(0);
        ApplyStageView();
    }
    ImGui::SameLine();
    if (ImGui::Button("Next view (V)")) CycleStageView();
    bool paused = Fw().loop->timer.PausedFor(FrameTimer::kPauseKey);
    if (ImGui::Checkbox("Pause (Pause key)", &paused)) SetTimePaused(FrameTimer::kPauseKey, paused);
}

void Contents() {
    PanelState& s = S();
    // Below the statistics lines, down the left side, until the layout file says otherwise.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(8.0f, 40.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(std::min(480.0f, display.x * 0.6f), std::max(120.0f, display.y - 48.0f)), ImGuiCond_FirstUseEver);
    const bool open = ImGui::Begin("Panel (F1)");
    s.windowMin = ImGui::GetWindowPos();
    s.windowMax = ImVec2(s.windowMin.x + ImGui::GetWindowSize().x, s.windowMin.y + ImGui::GetWindowSize().y);
    if (open) {
        FrameSection();
        GpuSection();
        DeviceSection();
        ViewSection();
        if (ImGui::CollapsingHeader("Effects", ImGuiTreeNodeFlags_DefaultOpen)) panel::ShowEffects(s.device, s.rows);
    }
    ImGui::End();
}

}  // namespace

bool AttachPanelDevice(ID3D10Device* device) {
    PanelState& s = S();
    if (device == nullptr) return false;
    if (s.device == device) {
        ++s.attachments;
        return true;
    }
    // One device draws the panel; a manager on another device has only its own objects.
    if (s.device != nullptr || !MakeContext()) return false;
    ImGui::SetCurrentContext(s.context);
    if (!ImGui_ImplDX10_Init(device)) {
        DestroyContext();
        return false;
    }
    s.device = device;
    s.attachments = 1;
    s.deviceText = DescribeDevice(device);
    s.timing = false;
    if (s.shown) SetTiming(true);
    return true;
}

void AttachPanelSwapChain(UINT width, UINT height) {
    S().width = width;
    S().height = height;
}

void DetachPanelSwapChain() {
    S().width = 0;
    S().height = 0;
}

void DetachPanelDevice() {
    PanelState& s = S();
    if (s.attachments == 0 || --s.attachments > 0) return;
    SetTiming(false);
    ImGui::SetCurrentContext(s.context);
    ImGui_ImplDX10_Shutdown();
    s.device = nullptr;
    s.width = 0;
    s.height = 0;
    s.rows.clear();
    DestroyContext();
}

void StartPanel(bool shown) {
    PanelState& s = S();
    s.shown = shown;
    // Each run reads the layout file again at its first context.
    s.layoutRead = false;
    s.layout.clear();
    s.written.clear();
    s.frameNext = 0;
    s.frameCount = 0;
    s.lastFrame = 0.0;
    s.passCount = 0;
    s.rows.clear();
    s.rows.reserve(kMaxVariableRows);
    s.mouseInside = false;
    panel::ForgetEdits();
}

void PanelFrameStarted(double now) {
    PanelState& s = S();
    if (s.lastFrame > 0.0) {
        s.frameMs[s.frameNext] = static_cast<float>((now - s.lastFrame) * 1000.0);
        s.frameNext = (s.frameNext + 1) % kFrameHistory;
        if (s.frameCount < kFrameHistory) ++s.frameCount;
    }
    s.lastFrame = now;
    if (s.device != nullptr) panel::ReapplyEdits(s.device);
}

void TogglePanel() {
    PanelState& s = S();
    s.shown = !s.shown;
    s.windowMin = s.windowMax = ImVec2(0.0f, 0.0f);
    SetTiming(s.shown);
    // Hidden, the panel hears no more events: keys and buttons held now would stay down for it.
    if (!s.shown && s.context != nullptr) {
        ImGui::SetCurrentContext(s.context);
        ImGui::GetIO().AddFocusEvent(false);
    }
}

bool PanelTakesEvent(const SDL_Event& event) {
    PanelState& s = S();
    if (!s.shown || s.context == nullptr || !s.platformBackend) return false;
    ImGui::SetCurrentContext(s.context);
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_MOUSEMOTION) s.mouse = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        s.mouse = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
    }
    if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) s.mouseInside = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) s.mouseInside = false;
    const ImGuiIO& io = ImGui::GetIO();
    // ImGui's WantCaptureMouse is as of its last frame, too late for a pointer that jumped since
    // (a touch, a warp, a test): the event's own position decides, against the panel window as
    // last drawn; a press the panel took keeps the mouse until released, and an open popup (the
    // colour picker's) all of it.
    const bool overPanel =
        s.mouse.x >= s.windowMin.x && s.mouse.x < s.windowMax.x && s.mouse.y >= s.windowMin.y && s.mouse.y < s.windowMax.y;
    const bool dragging = io.WantCaptureMouse && ImGui::IsAnyMouseDown();
    const bool popup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: return overPanel || dragging || popup;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return io.WantCaptureKeyboard && event.key.keysym.sym != SDLK_F1;
        case SDL_TEXTINPUT: return io.WantTextInput;
        default: return false;
    }
}

void DrawPanel() {
    PanelState& s = S();
    ID3D10RenderTargetView* backBuffer = Fw().device->backBufferRTV.Get();
    if (!s.shown || s.device == nullptr || s.width == 0 || backBuffer == nullptr || Fw().device->device.Get() != s.device) return;
    ImGui::SetCurrentContext(s.context);
    DrainPassTimes();
    ImGui_ImplDX10_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (s.platformBackend) ImGui_ImplSDL2_NewFrame();
    else io.DeltaTime = 1.0f / 60.0f;
    // Where SDL keeps no mouse focus for the window (its offscreen driver), ImGui's SDL2 backend
    // finds no position; the events the pump delivered still say where the mouse is.
    if (io.MousePos.x == -FLT_MAX && s.mouseInside) io.MousePos = s.mouse;
    // The panel is drawn into the back buffer, whatever the window's size.
    io.DisplaySize = ImVec2(static_cast<float>(s.width), static_cast<float>(s.height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    ImGui::NewFrame();
    s.rows.clear();
    Contents();
    ImGui::Render();

    // The backend saves and restores every state it sets but the render targets: it draws into
    // whatever is bound. The program finds its own targets bound again afterwards.
    ID3D10RenderTargetView* saved[D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    ID3D10DepthStencilView* savedDepth = nullptr;
    s.device->OMGetRenderTargets(D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT, saved, &savedDepth);
    s.device->OMSetRenderTargets(1, &backBuffer, nullptr);
    ImGui_ImplDX10_RenderDrawData(ImGui::GetDrawData());
    s.device->OMSetRenderTargets(D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT, saved, savedDepth);
    for (ID3D10RenderTargetView* view : saved) {
        if (view != nullptr) view->Release();
    }
    if (savedDepth != nullptr) savedDepth->Release();
    if (io.WantSaveIniSettings) KeepLayout();
}

void ClosePanel() {
    PanelState& s = S();
    if (s.context != nullptr) {
        ImGui::SetCurrentContext(s.context);
        KeepLayout();
    }
    WriteLayout();
    s.shown = false;
    s.rows.clear();
}

namespace testing {

bool PanelShown() { return S().shown; }

RECT PanelBounds() {
    RECT r{};
    const PanelState& s = S();
    if (s.context == nullptr || !s.shown) return r;
    ImGui::SetCurrentContext(s.context);
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr || !data->Valid) return r;
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawVert& v : list->VtxBuffer) {
            x0 = std::min(x0, v.pos.x);
            y0 = std::min(y0, v.pos.y);
            x1 = std::max(x1, v.pos.x);
            y1 = std::max(y1, v.pos.y);
        }
    }
    if (x0 > x1) return r;
    // Pixels whose centres lie inside the vertices' extent, a pixel of margin for rounding.
    r.left = std::max(LONG{0}, static_cast<LONG>(std::floor(x0)) - 1);
    r.top = std::max(LONG{0}, static_cast<LONG>(std::floor(y0)) - 1);
    r.right = std::min(static_cast<LONG>(s.width), static_cast<LONG>(std::ceil(x1)) + 1);
    r.bottom = std::min(static_cast<LONG>(s.height), static_cast<LONG>(std::ceil(y1)) + 1);
    return r;
}

const std::vector<PanelVariableRow>& PanelVariableRows() { return S().rows; }

std::filesystem::path PanelLayoutPath() { return LayoutPath(); }

void SendMouseClick(int x, int y) {
    SDL_Window* window = Fw().window->window;
    if (window == nullptr) return;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window);
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

}  // namespace testing

}  // namespace framework
