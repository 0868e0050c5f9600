// The framework's side of stage views: -view:N and the V key choose the view, and after
// OnFrameDraw the device draws it over the back buffer and the framework captions it in the
// top-left corner with a font of its own, made at the first caption and released with the device.
// With the frame chosen (view 0) nothing here runs but one test.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/framework/framework_state.h"
#include "platform/win/text.h"

namespace framework {
namespace {

struct Caption {
    com::Ptr<ID3DX10Font> font;
    com::Ptr<ID3DX10Sprite> sprite;
    std::unique_ptr<TextHelper> text;
    char last[160] = {};
    std::wstring wide;
};
Caption g_caption;

bool MakeCaptionFont() {
    if (g_caption.text) return true;
    ID3D10Device* device = g_state.device.Get();
    if (FAILED(D3DX10CreateFontW(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, L"Arial", g_caption.font.ReleaseAndGetAddressOf())) ||
        FAILED(D3DX10CreateSprite(device, 64, g_caption.sprite.ReleaseAndGetAddressOf()))) {
        ReleaseStageViewCaption();
        return false;
    }
    g_caption.text = std::make_unique<TextHelper>(nullptr, nullptr, g_caption.font.Get(), g_caption.sprite.Get(), 15);
    return true;
}

void DrawCaption(const char* caption) {
    if (!MakeCaptionFont()) return;
    if (std::strcmp(caption, g_caption.last) != 0) {
        std::snprintf(g_caption.last, sizeof g_caption.last, "%s", caption);
        g_caption.wide = win::FromUtf8(caption);
    }
    ID3D10Device* device = g_state.device.Get();
    // The program finds the back buffer bound when its next frame starts; give it back as it was.
    com::Ptr<ID3D10RenderTargetView> savedTarget;
    com::Ptr<ID3D10DepthStencilView> savedDepth;
    device->OMGetRenderTargets(1, savedTarget.ReleaseAndGetAddressOf(), savedDepth.ReleaseAndGetAddressOf());
    D3D10_VIEWPORT savedViewport{};
    UINT viewports = 1;
    device->RSGetViewports(&viewports, &savedViewport);

    ID3D10RenderTargetView* target = g_state.backBufferRTV.Get();
    device->OMSetRenderTargets(1, &target, nullptr);
    const D3D10_VIEWPORT full{0, 0, g_state.backBufferDesc.Width, g_state.backBufferDesc.Height, 0.0f, 1.0f};
    device->RSSetViewports(1, &full);
    g_caption.text->BeginTextBatch();
    g_caption.text->SetTextInsertion(2, 0);
    g_caption.text->SetTextColour(1.0f, 1.0f, 0.0f, 1.0f);
    g_caption.text->DrawTextRow(g_caption.wide.c_str());
    g_caption.text->EndTextBatch();

    ID3D10RenderTargetView* saved = savedTarget.Get();
    device->OMSetRenderTargets(saved ? 1 : 0, &saved, savedDepth.Get());
    device->RSSetViewports(viewports, &savedViewport);
}

}  // namespace

com::Ptr<IGlowFrameInspection> DeviceInspection() {
    com::Ptr<IGlowFrameInspection> inspection;
    if (!g_state.device ||
        FAILED(g_state.device->QueryInterface(IGlowFrameInspection::kIid, reinterpret_cast<void**>(inspection.ReleaseAndGetAddressOf())))) {
        inspection.Reset();
    }
    return inspection;
}

void ApplyStageView() {
    if (com::Ptr<IGlowFrameInspection> inspection = DeviceInspection()) inspection->SetStageView(g_state.stageView);
}

void CycleStageView() {
    com::Ptr<IGlowFrameInspection> inspection = DeviceInspection();
    if (!inspection) return;
    // The count is known once a frame ran with views on; from the frame, view 1 comes next.
    const UINT next = g_state.stageView + 1;
    g_state.stageView = g_state.stageView != 0 && next >= inspection->GetStageViewCount() ? 0 : next;
    inspection->SetStageView(g_state.stageView);
}

void ShowStageView() {
    if (g_state.stageView == 0 || !g_state.backBufferRTV) return;
    com::Ptr<IGlowFrameInspection> inspection = DeviceInspection();
    if (!inspection) return;
    char caption[160];
    const HRESULT hr = inspection->ShowStageView(g_state.backBufferRTV.Get(), caption, sizeof caption);
    if (hr == S_FALSE) std::snprintf(caption, sizeof caption, "View %u is not in this frame", g_state.stageView);
    if (SUCCEEDED(hr)) DrawCaption(caption);
}

void ReleaseStageViewCaption() {
    g_caption.text.reset();
    g_caption.sprite.Reset();
    g_caption.font.Reset();
    g_caption.last[0] = '\0';
}

}  // namespace framework
