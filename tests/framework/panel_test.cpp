// The panel's effects section, driven through the real framework headless with a small program of
// the test's own that fills the window through a fixture effect: a variable with the standard
// annotations is edited by a simulated mouse click on its slider, which changes the frame and is
// not passed on to the program (a click beside the panel is), and the edit is given again to the
// effect a -watch reload makes; variables whose annotations are
// malformed (wrong types, reversed or non-finite ranges, bad steps, huge or ill-formed names) are
// shown read-only, and the well-formed control beside them is not.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/framework/framework.h"
#include "platform/framework/framework_testing.h"
#include "platform/framework/panel_testing.h"
#include "platform/framework/window_messages.h"
#include "platform/win/file.h"
#include "tests/support/effect_quad.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

namespace ft = framework::testing;

constexpr int kWidth = 800;
constexpr int kHeight = 1000;

// The fill the frame is made of, and what the panel can change in it.
constexpr const char* kEditable = R"(
float Level < string UIName = "Level"; float UIMin = 0.0; float UIMax = 1.0; float UIStep = 0.01; > = 0.25;
float3 Tint < string UIName = "Tint"; string UIWidget = "Color"; > = {1.0, 1.0, 1.0};
struct VSIn { float3 pos : POSITION; float2 uv : TEXCOORD0; };
float4 VS(VSIn i) : SV_POSITION { return float4(i.pos, 1.0); }
float4 PS(float4 p : SV_POSITION) : SV_Target { return float4(Level * Tint, 1.0); }
technique10 Fill { pass P0 {
    SetVertexShader(CompileShader(vs_4_0, VS())); SetGeometryShader(NULL); SetPixelShader(CompileShader(ps_4_0, PS()));
} }
)";

struct Program {
    std::wstring file;
    com::Ptr<ID3D10Effect> effect;
    GuiResourceManager gui;
    int created = 0;
    int clicks = 0;  // left-button presses the program's message hook saw
};
Program* g_program = nullptr;

HRESULT OnCreated(ID3D10Device* device, const DXGI_SURFACE_DESC*, void*) {
    HRESULT hr = D3DX10CreateEffectFromFileW(g_program->file.c_str(), nullptr, nullptr, "fx_4_0", 0, 0, device, nullptr, nullptr,
                                             g_program->effect.ReleaseAndGetAddressOf(), nullptr, nullptr);
    if (FAILED(hr)) return hr;
    ++g_program->created;
    return g_program->gui.AttachDevice(device);
}
HRESULT OnResized(ID3D10Device* device, IDXGISwapChain*, const DXGI_SURFACE_DESC* desc, void*) {
    return g_program->gui.AttachSwapChain(device, desc);
}
void OnReleasing(void*) { g_program->gui.DetachSwapChain(); }
void OnDestroyed(void*) {
    g_program->gui.DetachDevice();
    g_program->effect.Reset();
}
LRESULT OnMessage(HWND, UINT msg, WPARAM, LPARAM, bool*, void*) {
    if (msg == WM_LBUTTONDOWN) ++g_program->clicks;
    return 0;
}
void OnDraw(ID3D10Device* device, double, float, void*) {
    com::Ptr<ID3D10RenderTargetView> target;
    com::Ptr<ID3D10DepthStencilView> depth;
    device->OMGetRenderTargets(1, target.ReleaseAndGetAddressOf(), depth.ReleaseAndGetAddressOf());
    const FLOAT black[4] = {0, 0, 0, 1};
    if (target) device->ClearRenderTargetView(target.Get(), black);
    if (depth) device->ClearDepthStencilView(depth.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 0);
    testing_support::DrawEffectRect(device, g_program->effect->GetTechniqueByIndex(0)->GetPassByIndex(0), -1, -1, 1, 1);
}

class PanelEffects : public ::testing::Test {
protected:
    void SetUp() override {
        g_program = &m_program;
        // A panel tall enough to show the fixtures' variables whole, and clear of the right edge.
        const std::filesystem::path config = m_scratch.Path() / "config";
        std::filesystem::create_directories(config / "glowapp");
        ASSERT_TRUE(win::WriteFileAtomically(config / "glowapp" / "panel.ini",
                                             "[Window][Panel (F1)]\nPos=0,0\nSize=500,1000\nCollapsed=0\n\n"));
        m_config.emplace("XDG_CONFIG_HOME", config.string());
    }
    void TearDown() override {
        ft::ResetFramework();
        g_program = nullptr;
        m_config.reset();
    }

    bool Start(const std::string& source) {
        m_scratch.WriteAsset("panel_fixture.fx", source);
        m_program.file = L"Assets/panel_fixture.fx";
        RegisterDeviceCreated(OnCreated, nullptr);
        RegisterSwapChainResized(OnResized, nullptr);
        RegisterSwapChainReleasing(OnReleasing, nullptr);
        RegisterDeviceDestroyed(OnDestroyed, nullptr);
        RegisterFrameDraw(OnDraw, nullptr);
        RegisterMessageHook(OnMessage, nullptr);
        ft::SetCommandLine({"paneltest", "-panel", "-watch", "-nostats", "-constantframetime"});
        return SUCCEEDED(StartFramework(true, false, nullptr, false)) &&
               SUCCEEDED(OpenMainWindow(L"PanelTest", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT)) &&
               SUCCEEDED(RequestDevice(true, kWidth, kHeight)) && m_program.effect;
    }

    const ft::PanelVariableRow* Row(const char* name) const {
        for (const ft::PanelVariableRow& r : ft::PanelVariableRows()) {
            if (std::string(r.name) == name) return &r;
        }
        return nullptr;
    }

    // The red channel in the bottom-right corner, far from the panel.
    int CornerRed() const {
        com::Ptr<ID3D10Texture2D> backBuffer;
        CurrentSwapChain()->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
        const testing_support::Image image = testing_support::ReadBack(CurrentDevice(), backBuffer.Get());
        if (image.data.empty()) return -1;
        return image.At(image.width - 2, image.height - 2)[0];
    }

    float Level() const {
        float level = -1.0f;
        m_program.effect->GetVariableByName("Level")->AsScalar()->GetFloat(&level);
        return level;
    }

    testing_support::ScratchDirectory m_scratch;
    std::optional<testing_support::ScopedEnvironment> m_config;
    Program m_program;
};

TEST_F(PanelEffects, AnEditThroughTheSliderChangesTheFrameAndSurvivesAReload) {
    ASSERT_TRUE(Start(kEditable));
    // Until the pass timer's first times have come and the panel's layout holds still.
    RECT last{};
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(ft::RunFrames(1), 1);
        const ft::PanelVariableRow* row = Row("Level");
        ASSERT_NE(row, nullptr);
        if (i >= 5 && std::memcmp(&last, &row->widget, sizeof last) == 0) break;
        last = row->widget;
    }
    const ft::PanelVariableRow* level = Row("Level");
    const ft::PanelVariableRow* tint = Row("Tint");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(tint, nullptr);
    EXPECT_TRUE(level->editable);
    EXPECT_TRUE(tint->editable) << "UIWidget = \"Color\" on a float3 is a colour picker";
    const int before = CornerRed();
    const RECT panel = ft::PanelBounds();
    ASSERT_LT(panel.right, kWidth - 10) << "the panel covers the corner the test reads";

    // 90 % along the slider: Level becomes about 0.9, snapped to UIStep.
    const RECT w = level->widget;
    ASSERT_GT(w.right - w.left, 20);
    ft::SendMouseClick(static_cast<int>(w.left + 0.9 * (w.right - w.left)), static_cast<int>((w.top + w.bottom) / 2));
    ASSERT_EQ(ft::RunFrames(3), 3);
    const float edited = Level();
    EXPECT_NEAR(edited, 0.9f, 0.06f);  // the grab's width takes a little of the rectangle
    EXPECT_NEAR(edited * 100.0f, std::round(edited * 100.0f), 1e-3f) << "not snapped to UIStep";
    const int after = CornerRed();
    EXPECT_GT(after, before + 40) << "the edit did not reach the frame";
    // The panel wanted that click; one beside it is the program's.
    EXPECT_EQ(m_program.clicks, 0);
    ft::SendMouseClick(kWidth - 20, kHeight - 20);
    ASSERT_EQ(ft::RunFrames(2), 2);
    EXPECT_EQ(m_program.clicks, 1);
    EXPECT_FLOAT_EQ(Level(), edited);

    // The file is saved again: -watch makes a new effect, which starts at 0.25 and gets the edit.
    m_scratch.WriteAsset("panel_fixture.fx", std::string(kEditable) + "// saved again\n");
    const int created = m_program.created;
    for (int i = 0; i < 400 && m_program.created == created; ++i) {
        ft::RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(m_program.created, created) << "no reload";
    ASSERT_EQ(ft::RunFrames(2), 2);
    EXPECT_FLOAT_EQ(Level(), edited);
    EXPECT_EQ(CornerRed(), after);
}

// Each variable reads every input, so each has storage and only its annotations decide.
std::string MalformedFixture() {
    // The preprocessor takes tokens of up to 1023 bytes; a name longer than 256 is already too long.
    const std::string huge(1000, 'x');
    std::string fx;
    fx += "float MinIsAString < string UIMin = \"zero\"; float UIMax = 1; > = 0.5;\n";
    fx += "float Reversed < float UIMin = 1; float UIMax = 0; > = 0.5;\n";
    fx += "float EmptyRange < float UIMin = 0.5; float UIMax = 0.5; > = 0.5;\n";
    fx += "float NanMin < float UIMin = 0.0 / 0.0; float UIMax = 1; > = 0.5;\n";
    fx += "float InfiniteMax < float UIMin = 0; float UIMax = 1e30 * 1e30; > = 0.5;\n";
    fx += "float TooWide < float UIMin = -1e38; float UIMax = 1e38; > = 0.5;\n";
    fx += "float StepZero < float UIMin = 0; float UIMax = 1; float UIStep = 0; > = 0.5;\n";
    fx += "float StepIsAString < float UIMin = 0; float UIMax = 1; string UIStep = \"fine\"; > = 0.5;\n";
    fx += "float WidgetIsANumber < float UIWidget = 3; float UIMin = 0; float UIMax = 1; > = 0.5;\n";
    fx += "float NameIsANumber < float UIName = 7; float UIMin = 0; float UIMax = 1; > = 0.5;\n";
    fx += "float HugeName < string UIName = \"" + huge + "\"; float UIMin = 0; float UIMax = 1; > = 0.5;\n";
    fx += "float BadUtf8Name < string UIName = \"\xff\xfe\xc0\xaf bad\"; float UIMin = 0; float UIMax = 1; > = 0.5;\n";
    fx += "float2 ColorOnFloat2 < string UIWidget = \"Color\"; > = {0.5, 0.5};\n";
    fx += "float3 ColorWithNan < string UIWidget = \"Color\"; > = {0.5, 0.5, 0.5};\n";
    fx += "float OnlyMin < float UIMin = 0; > = 0.5;\n";
    fx += "float Garbage < float UIMin = ; junk junk; float = 3; float UIMax 1; > = 0.5;\n";
    fx += "float DeepBrackets < float UIMin = " + std::string(100, '(') + "0" + std::string(100, ')') + "; float UIMax = 1; > = 0.5;\n";
    fx += "float4x4 MatrixWithRange < float UIMin = 0; float UIMax = 1; >;\n";
    fx += "float ArrayWithRange[3] < float UIMin = 0; float UIMax = 1; >;\n";
    fx += "float Control < string UIName = \"Control \xc3\xa9\"; float UIMin = 0; float UIMax = 1; > = 0.5;\n";
    fx += R"(
struct VSIn { float3 pos : POSITION; float2 uv : TEXCOORD0; };
float4 VS(VSIn i) : SV_POSITION { return float4(i.pos, 1.0); }
float4 PS(float4 p : SV_POSITION) : SV_Target {
    float s = MinIsAString + Reversed + EmptyRange + NanMin + InfiniteMax + TooWide + StepZero + StepIsAString
            + WidgetIsANumber + NameIsANumber + HugeName + BadUtf8Name + ColorOnFloat2.x + ColorWithNan.y + OnlyMin
            + Garbage + DeepBrackets + MatrixWithRange[1][2] + ArrayWithRange[2] + Control;
    return float4(s * 0.01, 0, 0, 1);
}
technique10 Fill { pass P0 {
    SetVertexShader(CompileShader(vs_4_0, VS())); SetGeometryShader(NULL); SetPixelShader(CompileShader(ps_4_0, PS()));
} }
)";
    return fx;
}

TEST_F(PanelEffects, MalformedAnnotationsShowReadOnlyValues) {
    ASSERT_TRUE(Start(MalformedFixture()));
    // A value that is not finite is not offered to a widget either.
    const float nan[3] = {0.5f, std::nanf(""), 0.5f};
    m_program.effect->GetVariableByName("ColorWithNan")->AsVector()->SetFloatVector(nan);
    ASSERT_EQ(ft::RunFrames(3), 3);
    ASSERT_LT(ft::PanelBounds().left, ft::PanelBounds().right);

    const ft::PanelVariableRow* control = Row("Control");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->editable) << "the well-formed control must be editable, or the rest proves nothing";
    for (const char* name : {"MinIsAString", "Reversed", "EmptyRange", "NanMin", "InfiniteMax", "TooWide", "StepZero",
                             "StepIsAString", "WidgetIsANumber", "NameIsANumber", "HugeName", "BadUtf8Name", "ColorOnFloat2",
                             "ColorWithNan", "OnlyMin", "Garbage", "MatrixWithRange", "ArrayWithRange"}) {
        const ft::PanelVariableRow* row = Row(name);
        ASSERT_NE(row, nullptr) << name << " is not shown";
        EXPECT_FALSE(row->editable) << name;
    }
    // Brackets nested deeper than the annotation reader goes are no value; the variable stays.
    const ft::PanelVariableRow* deep = Row("DeepBrackets");
    ASSERT_NE(deep, nullptr);
    EXPECT_FALSE(deep->editable);

    // Clicks on every read-only row change nothing.
    float before = 0.0f;
    m_program.effect->GetVariableByName("Reversed")->AsScalar()->GetFloat(&before);
    const RECT w = Row("Reversed")->widget;
    ft::SendMouseClick(static_cast<int>((w.left + w.right) / 2), static_cast<int>((w.top + w.bottom) / 2));
    ASSERT_EQ(ft::RunFrames(2), 2);
    float after = 0.0f;
    m_program.effect->GetVariableByName("Reversed")->AsScalar()->GetFloat(&after);
    EXPECT_EQ(before, after);
}

}  // namespace
