// Device creation and destruction of the renderer's objects against the asset files present:
// which failures show the effect box, what is returned, and that nothing keeps the device alive.
#include "render/scene_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/message_box.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::ScratchDirectory;

// Creates and destroys the renderer's device objects on a 64x64 test device, with a scratch
// directory deciding which asset files exist. Each test fills the directory first and then calls
// Create, which keeps the result code and whatever reached stderr. The outcome is judged from that
// code, the number of message boxes in the text, the renderer's global pointers and the device's
// reference count. The count is compared with a baseline taken before creation, so a single
// forgotten reference fails the test.
const char kEffectBox[] =
    "Error: The FX file cannot be located.  Please run this executable from the directory that contains the FX file.";
// An effect that is there but does not compile: the file's name, then the compiler's first line.
const char kCompileBox[] = " could not be compiled: ";

// COM offers no plain getter for the count, so it is raised and lowered again: a count of 3 goes
// to 4, and Release returns 3.
ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

void ExpectAllDeviceObjectsReleased() {
    EXPECT_EQ(g_pOverlayFont, nullptr);
    EXPECT_EQ(g_pOverlaySprite, nullptr);
    EXPECT_EQ(g_pOverlayText, nullptr);
    EXPECT_EQ(g_pSceneEffect, nullptr);
    EXPECT_EQ(g_pBlurEffect, nullptr);
    EXPECT_EQ(g_pSceneLayout, nullptr);
    EXPECT_EQ(g_pQuadLayout, nullptr);
    EXPECT_EQ(g_pQuadVertexBuffer, nullptr);
    EXPECT_EQ(g_pSeafloorView, nullptr);
    EXPECT_EQ(g_pTorusMesh, nullptr);
}

class SceneResources : public ::testing::Test {
protected:
    // Boxes must go to stderr before anything is created, because Create finds them only in the
    // captured text. The fatal check on the device keeps RefCount from dereferencing null.
    void SetUp() override {
        win::SetMessageBoxesToStderr(true);
        m_device = testing_support::CreateTestDevice(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
        ASSERT_TRUE(m_device.device);
        m_baseline = RefCount(m_device.device.Get());
    }

    // Runs OnDeviceCreated and returns its result; stderr lands in m_stderr.
    HRESULT Create() {
        const DXGI_SURFACE_DESC desc{64, 64, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, {1, 0}};
        ::testing::internal::CaptureStderr();
        const HRESULT hr = OnDeviceCreated(m_device.device.Get(), &desc, nullptr);
        // Fetching the text also ends the capture, so each Create replaces the text of the one
        // before.
        m_stderr = ::testing::internal::GetCapturedStderr();
        return hr;
    }

    testing_support::TestDevice m_device;
    ULONG m_baseline = 0;
    std::string m_stderr;
};

struct AssetCase {
    const char* name;
    std::vector<std::string> copied;              // taken from the repository's Assets
    std::vector<std::pair<std::string, std::string>> written;  // name, contents
    // Compared by address, not by content: a case must name kEffectBox or kCompileBox itself, as
    // an equal literal would match neither. Null means that neither box may appear.
    const char* box;  // the one box owed, or none
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.name; }

class SceneResourceFailures : public SceneResources, public ::testing::WithParamInterface<AssetCase> {};

TEST_P(SceneResourceFailures, ReportOnceReturnTheFailureAndLeaveNothingBehind) {
    const AssetCase& c = GetParam();
    ScratchDirectory dir;
    for (const std::string& name : c.copied) dir.CopyAsset(name);
    for (const auto& [name, bytes] : c.written) dir.WriteAsset(name, bytes);

    EXPECT_TRUE(FAILED(Create()));
    // Both texts are counted in every case, so a wrong box fails as well as a repeated one. For
    // SceneEffectDoesNotCompile the effect box must appear 0 times and the compile box once.
    for (const char* box : {kEffectBox, kCompileBox}) {
        EXPECT_EQ(Count(m_stderr, box), c.box == box ? 1 : 0) << box << "\n" << m_stderr;
    }
    // OnDeviceDestroyed is not called here: the failing creation has to undo its own partial work.
    ExpectAllDeviceObjectsReleased();
    EXPECT_EQ(RefCount(m_device.device.Get()), m_baseline) << "objects of the failed creation still hold the device";
}

// Missing() is declared nowhere, so compilation fails although the file is present.
const std::string kNotAnEffect = "technique10 Render { pass P0 { SetVertexShader(CompileShader(vs_4_0, Missing())); } }";
// This one compiles, but its only technique is RenderOutlined, so the failure comes after
// compilation and owes no box.
const std::string kNoRenderTechnique = R"(
matrix World; matrix View; matrix Projection; Texture2D txDiffuse;
float4 VS(float3 p : POSITION, float2 t : TEXCOORD0) : SV_POSITION { return mul(float4(p, 1), World); }
float4 PS() : SV_Target { return 1; }
technique10 RenderOutlined { pass P0 { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)";

// Apart from the first, each case spoils one asset and keeps the other two real, which ties the
// failure to that file. The truncated texture holds 8 + 60 = 68 bytes, short of the 128 that magic
// and header take. Its length 8 is explicit because a plain C string would end at the first zero
// byte.
INSTANTIATE_TEST_SUITE_P(
    Assets, SceneResourceFailures,
    ::testing::Values(AssetCase{"NoAssetsAtAll", {}, {}, kEffectBox},
                      AssetCase{"BlurEffectMissing", {"Corvane.hlsl", "seafloor.dds"}, {}, kEffectBox},
                      AssetCase{"SceneEffectDoesNotCompile", {"Blur.hlsl", "seafloor.dds"}, {{"Corvane.hlsl", kNotAnEffect}}, kCompileBox},
                      // An empty effect compiles (to nothing); the missing technique then fails the layout.
                      AssetCase{"SceneEffectEmpty", {"Blur.hlsl", "seafloor.dds"}, {{"Corvane.hlsl", ""}}, nullptr},
                      AssetCase{"BlurEffectTruncated", {"Corvane.hlsl", "seafloor.dds"}, {{"Blur.hlsl", "float4 g_avSampleOffsets[15"}}, kCompileBox},
                      AssetCase{"SceneEffectWithoutRenderTechnique", {"Blur.hlsl", "seafloor.dds"}, {{"Corvane.hlsl", kNoRenderTechnique}}, nullptr},
                      AssetCase{"TextureMissing", {"Corvane.hlsl", "Blur.hlsl"}, {}, nullptr},
                      AssetCase{"TextureEmpty", {"Corvane.hlsl", "Blur.hlsl"}, {{"seafloor.dds", ""}}, nullptr},
                      AssetCase{"TextureNotADds", {"Corvane.hlsl", "Blur.hlsl"}, {{"seafloor.dds", std::string(4096, '\x5a')}}, nullptr},
                      AssetCase{"TextureTruncated", {"Corvane.hlsl", "Blur.hlsl"},
                                {{"seafloor.dds", std::string("DDS \x7c\0\0\0", 8) + std::string(60, '\0')}}, nullptr}),
    [](const ::testing::TestParamInfo<AssetCase>& info) { return std::string(info.param.name); });

TEST_F(SceneResources, CreatesEverythingFromTheRealAssetsAndReleasesItAll) {
    ScratchDirectory dir;
    for (const char* name : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) dir.CopyAsset(name);

    ASSERT_EQ(Create(), S_OK) << m_stderr;
    EXPECT_EQ(Count(m_stderr, kEffectBox), 0);
    ASSERT_NE(g_pTorusMesh, nullptr);
    // A torus grid closes in both directions, giving one quad, or two triangles, per vertex: 2 *
    // 2500 = 5000.
    EXPECT_EQ(g_pTorusMesh->GetVertexCount(), 2500u);
    EXPECT_EQ(g_pTorusMesh->GetFaceCount(), 5000u);
    // Effect lookups by name return an object even when nothing matches, so IsValid is the
    // meaningful test, not a null check.
    EXPECT_TRUE(g_pRenderTech->IsValid());
    EXPECT_TRUE(g_pOutlinedTech->IsValid());
    EXPECT_TRUE(g_pBlurTech->IsValid());
    EXPECT_TRUE(g_pSampleOffsetsVar->IsValid());
    EXPECT_TRUE(g_pSampleWeightsVar->IsValid());
    EXPECT_NE(g_pOverlayText, nullptr);

    // The world starts as the identity, the view looks from (0, 3, -50) towards +Z.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(g_WorldMatrix.m[r][c], r == c ? 1.0f : 0.0f);
    // An eye at z = -50 becomes a translation of about +50; the tolerance leaves room for a slight
    // tilt of the view. _33 above 0.99 keeps the view direction within about 8 degrees of +Z.
    EXPECT_NEAR(g_ViewMatrix._43, 50.0f, 0.2f);
    EXPECT_GT(g_ViewMatrix._33, 0.99f);

    OnDeviceDestroyed(nullptr);
    ExpectAllDeviceObjectsReleased();
    OnDeviceDestroyed(nullptr);  // a second time releases nothing and does not fail
    EXPECT_EQ(RefCount(m_device.device.Get()), m_baseline);
}

}  // namespace
