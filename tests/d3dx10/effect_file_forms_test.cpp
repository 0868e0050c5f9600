// Effect files as editors save them (byte-order marks, CRLF and lone-CR line ends, no final line
// end, a NUL or Ctrl-Z after the text) load and draw as the plain file does, their includes too;
// the shader models for older hardware compile as 4.0; constructs the reference compiler accepts
// draw as it would, or fail naming the construct.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/d3dx10/d3dx10.h"
#include "tests/support/effect_quad.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

// Opened in binary so that the line ends reach the caller unchanged on every platform. A file that
// cannot be opened gives an empty string, which callers check for.
std::string Fixture(const std::string& name) {
    std::ifstream in(testing_support::SourceDirectory() / "tests/d3dx10/fixtures" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces each occurrence and continues the search behind the inserted text. This is what lets
// "\n" become "\r\n" without finding the new "\n" again. The text to find must not be empty, or
// the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A way of saving a file: save takes the text with plain LF line ends and returns the bytes to
// write. The name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
struct FileForm {
    const char* name;
    std::function<std::string(const std::string&)> save;
};

// The forms start from text with LF line ends and a final one, which NoFinalLineEnd and AllAtOnce
// cut off as the last character. The NUL is built with std::string(1, '\0') because appending the
// literal "\0" would add nothing.
const FileForm kForms[] = {
    {"Plain", [](const std::string& s) { return s; }},
    {"Utf8ByteOrderMark", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }},
    {"CrLf", [](const std::string& s) { return Replace(s, "\n", "\r\n"); }},
    {"LoneCr", [](const std::string& s) { return Replace(s, "\n", "\r"); }},
    {"NoFinalLineEnd", [](const std::string& s) { return s.substr(0, s.size() - 1); }},
    {"TrailingNul", [](const std::string& s) { return s + std::string(1, '\0'); }},
    {"TrailingCtrlZ", [](const std::string& s) { return s + "\x1A"; }},
    {"AllAtOnce", [](const std::string& s) { return "\xEF\xBB\xBF" + Replace(s.substr(0, s.size() - 1), "\n", "\r\n") + "\x1A"; }},
};

class EffectFileForms : public testing::TestWithParam<FileForm> {};

// Fills the target with the technique's first pass and returns one pixel as "r g b a", so a
// mismatch prints all four channels. The comparison is exact, without a tolerance. The target must
// be larger than 4 pixels each way for pixel (4, 4) to exist.
std::string DrawnColour(ID3D10Effect* fx, const testing_support::TestDevice& t, const char* technique) {
    const float clear[4] = {0, 0, 0, 0};
    // Clearing first keeps the colour of an earlier technique on the same device from passing as
    // this one's.
    t.device->ClearRenderTargetView(t.backBufferRTV.Get(), clear);
    testing_support::DrawEffectRect(t.device.Get(), fx->GetTechniqueByName(technique)->GetPassByIndex(0), -1, -1, 1, 1);
    const testing_support::Image img = testing_support::ReadBack(t.device.Get(), t.backBuffer.Get());
    const std::uint8_t* p = img.At(4, 4);
    char text[32];
    std::snprintf(text, sizeof text, "%d %d %d %d", p[0], p[1], p[2], p[3]);
    return text;
}

TEST_P(EffectFileForms, LoadAndDrawAsThePlainFile) {
    testing_support::TestDevice t = testing_support::CreateTestDevice(8, 8);
    ASSERT_TRUE(t.device);
    const std::string main = Fixture("file_forms/main.fx"), include = Fixture("file_forms/colour.fxh");
    ASSERT_FALSE(main.empty());
    testing_support::ScratchDirectory dir;
    std::filesystem::create_directories(dir.Path() / "Assets");
    dir.WriteAsset("main.fx", GetParam().save(main));
    // The include is saved in the same form as the main file, so a form that is handled only for
    // the top-level file fails here.
    dir.WriteAsset("colour.fxh", GetParam().save(include));
    com::Ptr<ID3D10Effect> fx;
    com::Ptr<ID3D10Blob> errors;
    // No include handler is passed, so the loader has to find colour.fxh by itself.
    ASSERT_EQ(D3DX10CreateEffectFromFileW(L"Assets/main.fx", nullptr, nullptr, "fx_4_0", 0, 0, t.device.Get(), nullptr,
                                          nullptr, fx.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf(), nullptr),
              S_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // The same value is expected for every form; the plain one sets the baseline.
    EXPECT_EQ(DrawnColour(fx.Get(), t, "T"), "128 64 0 255");
}

// The last argument names each instance after its form, so a failure shows the form and not an
// index.
INSTANTIATE_TEST_SUITE_P(Saved, EffectFileForms, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<FileForm>& i) { return std::string(i.param.name); });

// Names as Windows finds them: backslashes, another case than the files', and an include inside
// an include resolved against the file that was found.
TEST(EffectFileForms, IncludesNamedAsWindowsFindsThemAreFound) {
    testing_support::TestDevice t = testing_support::CreateTestDevice(8, 8);
    ASSERT_TRUE(t.device);
    testing_support::ScratchDirectory dir;
    std::filesystem::create_directories(dir.Path() / "Assets/shaders/common");
    // The nested include goes up one folder from shaders/common and so means shaders/tone.fxh.
    // Resolved against the main file's folder, the same name would point outside Assets.
    dir.WriteAsset("shaders/common/Colours.fxh", "#include \"..\\Tone.FXH\"\nstatic const float4 kColour = kTone;\n");
    dir.WriteAsset("shaders/tone.fxh", "static const float4 kTone = float4(0, 0.5, 1, 1);\n");
    std::string main = Fixture("file_forms/main.fx");
    ASSERT_FALSE(main.empty());
    // Swaps the fixture's include for one with backslashes and different case. No colour.fxh is
    // written here, so if the fixture's line no longer matched this text, creating the effect
    // would fail.
    main = Replace(main, "#include \"colour.fxh\"", "#include \"Shaders\\Common\\colours.fxh\"");
    dir.WriteAsset("main.fx", main);
    com::Ptr<ID3D10Effect> fx;
    com::Ptr<ID3D10Blob> errors;
    ASSERT_EQ(D3DX10CreateEffectFromFileW(L"Assets/main.fx", nullptr, nullptr, "fx_4_0", 0, 0, t.device.Get(), nullptr,
                                          nullptr, fx.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf(), nullptr),
              S_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // The colour channels are half of kTone: 0.5 * 0.5 * 255 = 63.75 gives 64, and 1 * 0.5 * 255 =
    // 127.5 gives 128. They differ from the plain fixture's 128 64 0, so the value must come from
    // the nested file.
    EXPECT_EQ(DrawnColour(fx.Get(), t, "T"), "0 64 128 255");
}

TEST(EffectFileForms, TextThatIsNotUtf8OrAsciiIsRefusedSayingWhy) {
    testing_support::TestDevice t = testing_support::CreateTestDevice(8, 8);
    ASSERT_TRUE(t.device);
    struct Case {
        std::string bytes;
        const char* says;
    };
    const std::string text = "float4 PS() : SV_Target { return 1; }\n";
    std::string utf16 = "\xFF\xFE";
    // Each ASCII character followed by a zero byte is little-endian UTF-16, to go with the FF FE
    // mark. The braces matter: they make a string of these two characters, while parentheses would
    // mean a repeat count.
    for (char c : text) utf16 += std::string{c, '\0'};
    // The NUL here has text after it, unlike the one at the very end that the TrailingNul form
    // expects to load. It is joined in as a std::string because a NUL inside the literal would end
    // it early.
    const Case cases[] = {{utf16, "UTF-16"}, {"float a;\n" + std::string(1, '\0') + "float b;\n", "NUL"}};
    for (const Case& c : cases) {
        com::Ptr<ID3D10Effect> fx;
        com::Ptr<ID3D10Blob> errors;
        // The size is passed along with the pointer, so the text does not end at its first zero
        // byte.
        EXPECT_EQ(D3DX10CreateEffectFromMemory(c.bytes.data(), c.bytes.size(), "odd.fx", nullptr, nullptr, "fx_4_0", 0, 0,
                                               t.device.Get(), nullptr, nullptr, fx.ReleaseAndGetAddressOf(),
                                               errors.ReleaseAndGetAddressOf(), nullptr),
                  E_FAIL);
        // Fatal, because the next check reads the message through this pointer.
        ASSERT_TRUE(errors);
        EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find(c.says), std::string::npos)
            << static_cast<const char*>(errors->GetBufferPointer());
    }
}

TEST(EffectProfiles, Level9ProfilesCompileAsTheFourZeroModel) {
    testing_support::TestDevice t = testing_support::CreateTestDevice(8, 8);
    ASSERT_TRUE(t.device);
    std::string src = Fixture("level9.fx");
    ASSERT_FALSE(src.empty());
    com::Ptr<ID3D10Effect> fx;
    com::Ptr<ID3D10Blob> errors;
    ASSERT_EQ(D3DX10CreateEffectFromMemory(src.data(), src.size(), "level9.fx", nullptr, nullptr, "fx_4_0", 0, 0,
                                           t.device.Get(), nullptr, nullptr, fx.ReleaseAndGetAddressOf(),
                                           errors.ReleaseAndGetAddressOf(), nullptr),
              S_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // Both techniques come from the one effect and must draw the same colour.
    EXPECT_EQ(DrawnColour(fx.Get(), t, "Low"), "0 255 128 255");
    EXPECT_EQ(DrawnColour(fx.Get(), t, "High"), "0 255 128 255");

    // Level 9 has no geometry shaders, and no 9_2 shader model.
    struct Refused {
        const char* pass;
        const char* says;
    };
    // Each row is the single statement of a pass and a part of the message it must produce. The
    // second and third differ from the first in that no such profile exists at all.
    const Refused refused[] = {
        {"SetGeometryShader(CompileShader(gs_4_0_level_9_1, GS()))", "level 9 profiles have no geometry shaders"},
        {"SetPixelShader(CompileShader(ps_4_0_level_9_2, PS()))", "unsupported profile"},
        {"SetPixelShader(CompileShader(ps_4_1_level_9_1, PS()))", "unsupported profile"},
    };
    for (const Refused& r : refused) {
        // The same shaders are declared for each row and only the pass changes, so the refusal can
        // be put down to the profile it names.
        src = "float4 PS() : SV_Target { return 1; }\n"
              "struct G { float4 p : SV_Position; };\n"
              "[maxvertexcount(1)] void GS(point G i[1], inout PointStream<G> s) { s.Append(i[0]); }\n"
              "technique10 T { pass P { " + std::string(r.pass) + "; } }\n";
        fx.Reset();
        errors.Reset();
        EXPECT_EQ(D3DX10CreateEffectFromMemory(src.data(), src.size(), "p.fx", nullptr, nullptr, "fx_4_0", 0, 0,
                                               t.device.Get(), nullptr, nullptr, fx.ReleaseAndGetAddressOf(),
                                               errors.ReleaseAndGetAddressOf(), nullptr),
                  E_FAIL)
            << r.pass;
        ASSERT_TRUE(errors);
        EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find(r.says), std::string::npos)
            << static_cast<const char*>(errors->GetBufferPointer());
    }
}

// Each construct draws what the reference compiler's output would (rgba), or fails naming itself.
struct FxcConstruct {
    // The fixture's name without ".fx". It also serves as the test's name, so it is limited to
    // letters, digits and underscores.
    const char* file;
    const char* rgba;  // null: the creation fails
    // Part of the expected error text, looked for anywhere in the messages. It must be set when
    // rgba is null and is not read otherwise.
    const char* says;
};

const FxcConstruct kConstructs[] = {
    {"sampler_argument", "128 64 0 128", nullptr},
    {"struct_output", "255 128 0 255", nullptr},
    {"state_expression", "255 0 0 255", nullptr},
    {"default_argument", "128 128 128 128", nullptr},
    {"dual_source", nullptr, "dual-source blending"},
    {"compute_stage", nullptr, "SetComputeShader sets a stage of Direct3D 11 (fx_5_0)"},
    {"empty_input_struct", nullptr, "the empty struct 'GSIn' as a shader's input or output"},
    {"d3d9_sampler", nullptr, "Direct3D 9's samplers and texture intrinsics ('sampler2D')"},
};

class FxcConstructs : public testing::TestWithParam<FxcConstruct> {};

// Compiles the fixture first, then follows one of two paths: a refused construct is checked by its
// message and ends there, while an accepted one gets a texture if it wants one and is drawn.
TEST_P(FxcConstructs, DrawOrFailNamingTheConstruct) {
    const FxcConstruct& c = GetParam();
    testing_support::TestDevice t = testing_support::CreateTestDevice(8, 8);
    ASSERT_TRUE(t.device);
    const std::string src = Fixture(std::string("fxc_constructs/") + c.file + ".fx");
    ASSERT_FALSE(src.empty());
    com::Ptr<ID3D10Effect> fx;
    com::Ptr<ID3D10Blob> errors;
    const HRESULT hr = D3DX10CreateEffectFromMemory(src.data(), src.size(), c.file, nullptr, nullptr, "fx_4_0", 0, 0,
                                                    t.device.Get(), nullptr, nullptr, fx.ReleaseAndGetAddressOf(),
                                                    errors.ReleaseAndGetAddressOf(), nullptr);
    // The error blob may be absent, and an empty string then stands in so the text can be searched
    // and printed either way.
    const std::string messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    // Any failure code is accepted; the message is what ties the failure to the construct.
    if (c.rgba == nullptr) {
        EXPECT_TRUE(FAILED(hr));
        EXPECT_NE(messages.find(c.says), std::string::npos) << messages;
        return;
    }
    ASSERT_EQ(hr, S_OK) << messages;
    // One texel of (255, 128, 0, 255) for the effects that sample.
    const std::uint32_t texel = 0xFF0080FFu;
    D3D10_TEXTURE2D_DESC td{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    // The row pitch is 4 bytes, one texel. The slice pitch has no meaning for a 2D texture.
    D3D10_SUBRESOURCE_DATA init{&texel, 4, 4};
    com::Ptr<ID3D10Texture2D> texture;
    com::Ptr<ID3D10ShaderResourceView> view;
    ASSERT_EQ(t.device->CreateTexture2D(&td, &init, texture.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(t.device->CreateShaderResourceView(texture.Get(), nullptr, view.ReleaseAndGetAddressOf()), S_OK);
    // Effects without this variable return an invalid object and not null, so they skip the
    // binding and are drawn as they are. The view has to be set before the pass is applied for the
    // draw.
    if (ID3D10EffectVariable* map = fx->GetVariableByName("colourMap"); map->IsValid()) {
        ASSERT_EQ(map->AsShaderResource()->SetResource(view.Get()), S_OK);
    }
    // rgba cannot be null here, since the refused constructs have already returned. The left side
    // is a std::string, so the text is compared and not the pointers.
    EXPECT_EQ(DrawnColour(fx.Get(), t, "T"), c.rgba);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FxcConstructs, testing::ValuesIn(kConstructs),
                         [](const testing::TestParamInfo<FxcConstruct>& i) { return std::string(i.param.file); });

}  // namespace
