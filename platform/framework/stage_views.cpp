// The framework's side of stage views: -view:N and the V key choose the view, and after
// OnFrameDraw the device draws it over the back buffer and the framework captions it in the
// top-left corner ("View N of M: pass · variable") with a font of its own, made at the first caption and
// released with the device; a view the frame lacks is said below the statistics lines, and once on stderr.
// The same font writes "paused" below the statistics lines while the pause key holds the time.
// With the frame chosen (view 0) and the time running, nothing here runs but one test.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/framework/framework_state.h"
#include "platform/win/text.h"

namespace framework {

class StageViewsOwner {
public:
    static StageViewsPart& Get() { return Fw().views.m_part; }
};

namespace {
StageViewsPart& Own() { return StageViewsOwner::Get(); }

bool MakeCaptionFont() {
    if (Own().text) return true;
    ID3D10Device* device = Fw().device->device.Get();
    if (FAILED(D3DX10CreateFontW(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, L"Arial", Own().font.ReleaseAndGetAddressOf())) ||
        FAILED(D3DX10CreateSprite(device, 64, Own().sprite.ReleaseAndGetAddressOf()))) {
        ReleaseStageViewCaption();
        return false;
    }
    Own().text = std::make_unique<TextHelper>(nullptr, nullptr, Own().font.Get(), Own().sprite.Get(), 15);
    return true;
}

void DrawOverlayRow(const WCHAR* text, int row);

// The overlay's rows are 15 pixels: row 2 is the first below the program's two statistics lines.
constexpr int kRowHeight = 15;

void DrawCaption(const char* caption, int row) {
    if (!MakeCaptionFont()) return;
    if (std::strcmp(caption, Own().last) != 0) {
        std::snprintf(Own().last, sizeof Own().last, "%s", caption);
        Own().wide = win::FromUtf8(caption);
    }
    DrawOverlayRow(Own().wide.c_str(), row);
}

void DrawOverlayRow(const WCHAR* text, int row) {
    ID3D10Device* device = Fw().device->device.Get();
    // The program finds the back buffer bound when its next frame starts; give it back as it was.
    com::Ptr<ID3D10RenderTargetView> savedTarget;
    com::Ptr<ID3D10DepthStencilView> savedDepth;
    device->OMGetRenderTargets(1, savedTarget.ReleaseAndGetAddressOf(), savedDepth.ReleaseAndGetAddressOf());
    D3D10_VIEWPORT savedViewport{};
    UINT viewports = 1;
    device->RSGetViewports(&viewports, &savedViewport);

    ID3D10RenderTargetView* target = Fw().device->backBufferRTV.Get();
    device->OMSetRenderTargets(1, &target, nullptr);
    const D3D10_VIEWPORT full{0, 0, Fw().device->backBufferDesc.Width, Fw().device->backBufferDesc.Height, 0.0f, 1.0f};
    device->RSSetViewports(1, &full);
    Own().text->BeginTextBatch();
    Own().text->SetTextInsertion(2, row * kRowHeight);
    Own().text->SetTextColour(1.0f, 1.0f, 0.0f, 1.0f);
    Own().text->DrawTextRow(text);
    Own().text->EndTextBatch();

    ID3D10RenderTargetView* saved = savedTarget.Get();
    device->OMSetRenderTargets(saved ? 1 : 0, &saved, savedDepth.Get());
    device->RSSetViewports(viewports, &savedViewport);
}

}  // namespace

com::Ptr<IGlowFrameInspection> DeviceInspection() {
    com::Ptr<IGlowFrameInspection> inspection;
    if (!Fw().device->device ||
        FAILED(Fw().device->device->QueryInterface(IGlowFrameInspection::kIid, reinterpret_cast<void**>(inspection.ReleaseAndGetAddressOf())))) {
        inspection.Reset();
    }
    return inspection;
}

void ChooseStageView(UINT view) {
    Own().stageView = view;
    Own().framesWithoutView = 0;
}

void ApplyStageView() {
    if (com::Ptr<IGlowFrameInspection> inspection = DeviceInspection()) inspection->SetStageView(Own().stageView);
}

void CycleStageView() {
    com::Ptr<IGlowFrameInspection> inspection = DeviceInspection();
    if (!inspection) return;
    // The count is known once a frame ran with views on; from the frame, view 1 comes next.
    const UINT next = Own().stageView + 1;
    Own().stageView = Own().stageView != 0 && next >= inspection->GetStageViewCount() ? 0 : next;
    inspection->SetStageView(Own().stageView);
}

void ShowStageView() {
    if (Own().stageView == 0 || !Fw().device->backBufferRTV) return;
    com::Ptr<IGlowFrameInspection> inspection = DeviceInspection();
    if (!inspection) return;
    char caption[160];
    const HRESULT hr = inspection->ShowStageView(Fw().device->backBufferRTV.Get(), caption, sizeof caption);
    if (hr == S_FALSE) {
        std::snprintf(caption, sizeof caption, "View %u is not in this frame", Own().stageView);
        // Said once on stderr, as the command line's other complaints are, for whoever reads the log;
        // at the second frame, when the device has counted a whole frame's views.
        if (++Own().framesWithoutView == 2) {
            std::fprintf(stderr, "command line: -view:%u: %s (it has views 1 to %u)\n", Own().stageView, caption,
                         inspection->GetStageViewCount() - 1);
        }
    }
    if (hr == S_OK) Own().framesWithoutView = 0;
    if (SUCCEEDED(hr)) DrawCaption(caption, hr == S_FALSE ? 2 : 0);
}

namespace testing {
const char* StageViewCaption() { return Own().last; }
}  // namespace testing

void ShowPausedMark() {
    if (!Fw().device->backBufferRTV || !MakeCaptionFont()) return;
    // Below the statistics lines, and below a missing view's line when there is one.
    DrawOverlayRow(L"paused", Own().stageView != 0 && Own().framesWithoutView > 0 ? 3 : 2);
}

void ReleaseStageViewCaption() {
    Own().text.reset();
    Own().sprite.Reset();
    Own().font.Reset();
    Own().last[0] = '\0';
}

}  // namespace framework
