// Shaders from blobs: failures (malformed blob, wrong stage, GLSL that does not compile) and
// constant buffers and textures reaching the right slots of each stage.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Shaders are built here from GLSL text plus tables that tie its bindings to Direct3D registers
// and semantics, and the tests check what the device makes of them. The GLSL numbers come from
// UniformBinding and TextureUnit, and the tables must name the same ones or a resource never
// reaches the shader. Drawing tests put a different value in each slot that should be read and
// decoys in slots that should not, so a single back buffer pixel tells which resources arrived.
// The stream output tests at the end check return codes, bindings and reference counts and draw
// nothing.
class ShaderTest : public DeviceTest {};

// A 16-byte constant buffer holding one float4.
com::Ptr<ID3D10Buffer> Constant(ID3D10Device* device, float r, float g, float b, float a) {
    const float data[4] = {r, g, b, a};
    // Direct3D 10 wants constant buffer sizes in multiples of 16 bytes; one float4 is the smallest
    // that fits.
    D3D10_BUFFER_DESC d{16, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{data, 0, 0};
    com::Ptr<ID3D10Buffer> buffer;
    EXPECT_EQ(S_OK, device->CreateBuffer(&d, &init, buffer.ReleaseAndGetAddressOf()));
    return buffer;
}


TEST_F(ShaderTest, BadBlobsFailWithInvalidArg) {
    // Both blobs are valid for their own stage. Feeding each to the other stage's create call
    // leaves the stage as the only thing wrong.
    const auto vs = PassThroughVS();
    const auto ps = ColorPS();
    // The container is well formed and the stage is right; only the call to an undeclared function
    // is wrong, so the failure has to come from compiling the GLSL.
    const auto broken = Blob(d3d10::ShaderStage::Pixel, "#version 450\nvoid main() { undefined_thing(); }\n");
    com::Ptr<ID3D10VertexShader> v;
    com::Ptr<ID3D10PixelShader> p;
    EXPECT_EQ(E_INVALIDARG, device->CreateVertexShader(ps.data(), ps.size(), v.ReleaseAndGetAddressOf())) << "a pixel blob";
    EXPECT_EQ(E_INVALIDARG, device->CreatePixelShader(vs.data(), vs.size(), p.ReleaseAndGetAddressOf())) << "a vertex blob";
    EXPECT_EQ(E_INVALIDARG, device->CreatePixelShader(ps.data(), 7, p.ReleaseAndGetAddressOf())) << "truncated";
    EXPECT_EQ(E_INVALIDARG, device->CreatePixelShader(broken.data(), broken.size(), p.ReleaseAndGetAddressOf())) << "GLSL error";
    EXPECT_FALSE(p);
    // The bytes that failed when cut to 7 succeed at full length, which pins that failure on the
    // size. It also shows that the earlier failures leave the device able to create shaders.
    EXPECT_EQ(S_OK, device->CreatePixelShader(ps.data(), ps.size(), p.ReleaseAndGetAddressOf()));
}

TEST_F(ShaderTest, ConstantBuffersAndTexturesBindPerStageAndSlot) {
    // The vertex stage reads its colour from b2 and a texture t3 / s1; the pixel stage adds b0.
    const std::string vsGlsl = "#version 450\n"
                               "layout(location = 0) in vec4 pos;\n"
                               "layout(std140, binding = " + std::to_string(d3d10::UniformBinding(d3d10::ShaderStage::Vertex, 2)) +
                               ") uniform V { vec4 vcolor; };\n"
                               "layout(binding = " + std::to_string(d3d10::TextureUnit(d3d10::ShaderStage::Vertex, 0)) +
                               ") uniform sampler2D vtex;\n"
                               "layout(location = 0) out vec4 c;\n"
                               "out gl_PerVertex { vec4 gl_Position; };\n"
                               "void main() { gl_Position = pos; c = vcolor + textureLod(vtex, vec2(0.5), 0.0); }\n";
    // The tables carry the register numbers: block V is fed from b2 with 16 bytes, and the sampler
    // reads t3 with s1. The GLSL texture unit is numbered separately, as sampler 0 of the stage,
    // so unit and register differ on purpose.
    const auto vs = Blob(d3d10::ShaderStage::Vertex, vsGlsl, {Element("POSITION", 0, 0, 4)}, {{"V", 2, 16}},
                         {{d3d10::TextureUnit(d3d10::ShaderStage::Vertex, 0), 3, 1}}, {Element("COLOR", 0, 0, 4)});
    // GLOWAPP_IN_0 is not defined in this source. It stands where the location of input 0 goes, so
    // the location can follow whatever the previous stage writes.
    const std::string psGlsl = "#version 450\n"
                               "layout(location = GLOWAPP_IN_0) in vec4 c;\n"
                               "layout(std140, binding = " + std::to_string(d3d10::UniformBinding(d3d10::ShaderStage::Pixel, 0)) +
                               ") uniform P { vec4 pcolor; };\n"
                               "layout(location = 0) out vec4 o;\n"
                               "void main() { o = c + pcolor; }\n";
    const auto ps = Blob(d3d10::ShaderStage::Pixel, psGlsl, {Element("COLOR", 0, 0, 4)}, {{"P", 0, 16}});
    com::Ptr<ID3D10VertexShader> v;
    com::Ptr<ID3D10PixelShader> p;
    ASSERT_EQ(S_OK, device->CreateVertexShader(vs.data(), vs.size(), v.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreatePixelShader(ps.data(), ps.size(), p.ReleaseAndGetAddressOf()));

    // Each source owns one channel: the vertex buffer gives red 0.25, the pixel buffer blue 0.5
    // and the texture green 128. The decoy is 1 in all three, so reading it anywhere pushes a
    // channel to 255.
    com::Ptr<ID3D10Buffer> vcb = Constant(device, 0.25f, 0, 0, 0), pcb = Constant(device, 0, 0, 0.5f, 0),
                           decoy = Constant(device, 1, 1, 1, 0);
    ID3D10Buffer* decoys[3] = {decoy.Get(), decoy.Get(), vcb.Get()};
    device->VSSetConstantBuffers(0, 3, decoys);  // only b2 is read by the vertex stage
    ID3D10Buffer* pb = pcb.Get();
    device->PSSetConstantBuffers(0, 1, &pb);
    ID3D10Buffer* pdecoy = decoy.Get();
    // The decoy sits in b2 of the pixel stage, the same register the vertex stage reads. If the
    // stages shared slots, it would replace the vertex colour.
    device->PSSetConstantBuffers(2, 1, &pdecoy);

    const std::uint8_t green[4] = {0, 128, 0, 255};
    D3D10_TEXTURE2D_DESC td{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    D3D10_SUBRESOURCE_DATA tinit{green, 4, 0};
    com::Ptr<ID3D10Texture2D> tex;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, &tinit, tex.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10ShaderResourceView> srv;
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(tex.Get(), nullptr, srv.ReleaseAndGetAddressOf()));
    ID3D10ShaderResourceView* view = srv.Get();
    // Nothing is bound to s1 of the vertex stage, so the read goes through the default sampler.
    // With a 1 x 1 texture the filter does not affect the result.
    device->VSSetShaderResources(3, 1, &view);

    // Only the position is declared, four floats at offset 0. The stride set below is the whole
    // Vertex, so the input assembler steps over the remaining fields.
    const D3D10_INPUT_ELEMENT_DESC el{"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0};
    com::Ptr<ID3D10InputLayout> layout;
    // The layout is created against the vertex blob because its elements are matched with that
    // shader's input signature.
    ASSERT_EQ(S_OK, device->CreateInputLayout(&el, 1, vs.data(), vs.size(), layout.ReleaseAndGetAddressOf()));
    device->IASetInputLayout(layout.Get());
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->VSSetShader(v.Get());
    device->PSSetShader(p.Get());
    const std::vector<Vertex> q = Quad(-1, -1, 1, 1);
    D3D10_BUFFER_DESC bd{static_cast<UINT>(q.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{q.data(), 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()));
    ID3D10Buffer* b = vb.Get();
    const UINT stride = sizeof(Vertex), offset = 0;
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    device->Draw(4, 0);
    const Image image = Read(device, t().backBuffer.Get());
    // 0.25 * 255 = 63.75 and 0.5 * 255 = 127.5. The tolerance of 1 allows for either rounding.
    EXPECT_NEAR(64, image.At(9, 9)[0], 1);
    EXPECT_NEAR(128, image.At(9, 9)[1], 1);
    EXPECT_NEAR(128, image.At(9, 9)[2], 1);

    // Swapping the buffer in b2 between draws takes effect.
    ID3D10Buffer* swapped[1] = {pcb.Get()};
    // Only slot 2 changes, and nothing else is bound again before the draw. The new buffer has no
    // red, so red falls from 64 to 0; a stale binding would keep it at 64.
    device->VSSetConstantBuffers(2, 1, swapped);
    device->Draw(4, 0);
    EXPECT_NEAR(0, Read(device, t().backBuffer.Get()).At(9, 9)[0], 1);

    ID3D10Buffer* got[3] = {};
    device->VSGetConstantBuffers(0, 3, got);
    EXPECT_EQ(decoy.Get(), got[0]);
    EXPECT_EQ(pcb.Get(), got[2]);
    // VSGetConstantBuffers adds a reference to each buffer it returns. All three slots are filled,
    // b1 still with the decoy, so no null check is needed.
    for (ID3D10Buffer* g : got) g->Release();
}

TEST_F(ShaderTest, UnboundConstantBuffersAndTexturesReadZeros) {
    DrawKit kit;
    kit.Init(device, ColorPS());
    device->PSSetConstantBuffers(0, 1, nullptr);
    // The grey clear makes sure the zeros read back come from the draw and not from an untouched
    // target.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), grey);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(0u, Rgba(Read(device, t().backBuffer.Get()), 30, 30));

    kit.Init(device, TexturePS());
    kit.Draw(device, Quad(-1, -1, 1, 1));
    // Red is the low byte of a packed pixel, so the mask keeps the three colour channels and
    // leaves alpha, the top byte, out of the comparison.
    EXPECT_EQ(0u, Rgba(Read(device, t().backBuffer.Get()), 30, 30) & 0xffffffu) << "colour channels of a missing texture";
}

// A geometry shader turning each triangle into itself, coloured from GS cbuffer b1 plus texture t2
// (sampler s1), with its COLOR output at `location`.
std::vector<std::uint8_t> TriangleGS(std::uint32_t location = 0) {
    // The uv term is multiplied by 0.0: it uses the vertex shader's output without changing the
    // colour. The colour is then just tint plus texel, which a test can predict.
    const std::string glsl = "#version 450\nlayout(triangles) in;\nlayout(max_vertices = 3, triangle_strip) out;\n"
                             "in gl_PerVertex { vec4 gl_Position; } gl_in[];\nout gl_PerVertex { vec4 gl_Position; };\n"
                             "layout(location = GLOWAPP_IN_0) in vec2 uv[3];\n"
                             "layout(std140, binding = " + std::to_string(d3d10::UniformBinding(d3d10::ShaderStage::Geometry, 1)) +
                             ") uniform G { vec4 tint; };\n"
                             "layout(binding = " + std::to_string(d3d10::TextureUnit(d3d10::ShaderStage::Geometry, 0)) +
                             ") uniform sampler2D gtex;\n"
                             "layout(location = " + std::to_string(location) + ") out vec4 col;\n"
                             "void main()\n{\n    for (int i = 0; i < 3; ++i) {\n"
                             "        gl_Position = gl_in[i].gl_Position;\n"
                             "        col = tint + textureLod(gtex, vec2(0.5), 0.0) + vec4(uv[i] * 0.0, 0, 0);\n"
                             "        EmitVertex();\n    }\n}\n";
    d3d10::ShaderBytecode b;
    b.stage = d3d10::ShaderStage::Geometry;
    // The primitive types repeat what the GLSL layout qualifiers say. Change both together, as a
    // draw whose topology does not match the input type is dropped.
    b.geometryInput = d3d10::GeometryPrimitive::Triangle;
    b.geometryOutput = d3d10::GeometryPrimitive::Triangle;
    b.glsl = glsl;
    b.inputs = {Element("TEXCOORD", 0, 0, 2)};
    // The location here has to equal the one written into the GLSL above, and "col" has to be the
    // name of that output variable.
    b.outputs = {Element("COLOR", 0, location, 4, 1, "col")};
    b.constantBuffers = {{"G", 1, 16}};
    b.samplers = {{d3d10::TextureUnit(d3d10::ShaderStage::Geometry, 0), 2, 1}};  // t2 with s1
    return d3d10::SerializeShaderBytecode(b);
}

// Writes the interpolated COLOR0.
std::vector<std::uint8_t> ColorInputPS() {
    const std::string glsl = "#version 450\nlayout(location = GLOWAPP_IN_0) in vec4 c;\nlayout(location = 0) out vec4 o;\n"
                             "void main() { o = c; }\n";
    // COLOR0 is listed at location 0 even when the geometry shader writes it at 5. Only the
    // semantic name and index match, and that is what the link has to go by.
    return Blob(d3d10::ShaderStage::Pixel, glsl, {Element("COLOR", 0, 0, 4)});
}

TEST_F(ShaderTest, GeometryShaderRunsWithItsOwnResourcesAndLinksByLocationOfTheSemantic) {
    // The pixel shader reads COLOR0 wherever the stage before writes it: the geometry shader at
    // location 5 here, where the vertex shader has nothing.
    const auto gsBlob = TriangleGS(5), psBlob = ColorInputPS();
    com::Ptr<ID3D10GeometryShader> gs;
    ASSERT_EQ(S_OK, device->CreateGeometryShader(gsBlob.data(), gsBlob.size(), gs.ReleaseAndGetAddressOf()));
    DrawKit kit;
    kit.Init(device, psBlob);
    // The tint is green and the decoy red. The geometry shader reads b1, so any red in the result
    // means a wrong slot or a wrong stage was used.
    com::Ptr<ID3D10Buffer> tint = Constant(device, 0, 1, 0, 1), decoy = Constant(device, 1, 0, 0, 1);
    ID3D10Buffer* slots[2] = {decoy.Get(), tint.Get()};
    device->GSSetConstantBuffers(0, 2, slots);
    // The decoy goes into b1 of the vertex and pixel stages after the geometry stage was set.
    // Slots shared between stages would now hold red, and both the getter below and the draw would
    // show it.
    device->VSSetConstantBuffers(1, 1, &slots[0]);
    device->PSSetConstantBuffers(1, 1, &slots[0]);
    com::Ptr<ID3D10Buffer> got;
    device->GSGetConstantBuffers(1, 1, got.ReleaseAndGetAddressOf());
    EXPECT_EQ(got.Get(), tint.Get());
    // Blue comes from t2 of the geometry stage only.
    const std::uint8_t blue[4] = {0, 0, 255, 0};
    D3D10_TEXTURE2D_DESC td{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    D3D10_SUBRESOURCE_DATA tinit{blue, 4, 0};
    com::Ptr<ID3D10Texture2D> tex;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, &tinit, tex.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10ShaderResourceView> srv;
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(tex.Get(), nullptr, srv.ReleaseAndGetAddressOf()));
    ID3D10ShaderResourceView* view = srv.Get();
    device->GSSetShaderResources(2, 1, &view);
    D3D10_SAMPLER_DESC sd{D3D10_FILTER_MIN_MAG_MIP_POINT, D3D10_TEXTURE_ADDRESS_CLAMP, D3D10_TEXTURE_ADDRESS_CLAMP,
                          D3D10_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D10_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D10_FLOAT32_MAX};
    com::Ptr<ID3D10SamplerState> sampler;
    ASSERT_EQ(S_OK, device->CreateSamplerState(&sd, sampler.ReleaseAndGetAddressOf()));
    ID3D10SamplerState* ss = sampler.Get();
    device->GSSetSamplers(1, 1, &ss);
    // The getters return an added reference, which these smart pointers own and release at the end
    // of the test.
    com::Ptr<ID3D10ShaderResourceView> gotView;
    com::Ptr<ID3D10SamplerState> gotSampler;
    device->GSGetShaderResources(2, 1, gotView.ReleaseAndGetAddressOf());
    device->GSGetSamplers(1, 1, gotSampler.ReleaseAndGetAddressOf());
    EXPECT_EQ(gotView.Get(), srv.Get());
    EXPECT_EQ(gotSampler.Get(), sampler.Get());

    device->GSSetShader(gs.Get());
    kit.Draw(device, Quad(-1, -1, 1, 1));
    // Tint (0, 1, 0, 1) plus texel (0, 0, 1, 0) gives opaque cyan. Without the texture it would be
    // green.
    EXPECT_EQ(Pack(0, 255, 255, 255), Rgba(Read(device, t().backBuffer.Get()), 30, 30));

    // A topology the geometry shader does not take draws nothing, and GL sees no such draw.
    const float black[4] = {0, 0, 0, 0};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_POINTLIST);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(0u, Rgba(Read(device, t().backBuffer.Get()), 30, 30));

    // Without it the pixel shader reads the vertex shader's outputs, where COLOR0 is missing:
    // the draw still happens (Direct3D leaves the value undefined) and GL reports nothing.
    device->GSSetShader(nullptr);
    // The strip topology has to come back before the next draw, since Draw keeps the topology that
    // is set and would otherwise submit points. No pixel is checked afterwards because the colour
    // is undefined.
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    kit.Draw(device, Quad(-1, -1, 1, 1));
}

TEST_F(ShaderTest, WithoutAPixelShaderOnlyDepthIsWritten) {
    DrawKit kit;
    kit.Init(device, ColorPS());
    kit.SetColor(0, 1, 0, 0, 1);
    // The depth buffer has the size of the back buffer, as views bound together must match.
    Target depth = MakeTarget(device, 64, 64, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    ID3D10RenderTargetView* rtv = t().backBufferRTV.Get();
    device->OMSetRenderTargets(1, &rtv, depth.dsv.Get());
    const float black[4] = {0, 0, 0, 0};
    device->ClearRenderTargetView(rtv, black);
    // Depth starts at 1.0, the far end, so under the default less-than test a quad at 0.2 or 0.5
    // passes wherever nothing was drawn before.
    device->ClearDepthStencilView(depth.dsv.Get(), D3D10_CLEAR_DEPTH, 1.0f, 0);

    // The left half in front, drawn with no pixel shader: depth only.
    device->PSSetShader(nullptr);
    kit.Draw(device, Quad(-1, -1, 0, 1, 0.2f));
    EXPECT_EQ(0u, Rgba(Read(device, t().backBuffer.Get()), 10, 30)) << "no colour without a pixel shader";
    // Without depth either, nothing at all is written (the draw stops before rasterisation).
    D3D10_DEPTH_STENCIL_DESC off{};
    off.DepthFunc = D3D10_COMPARISON_LESS;
    off.StencilReadMask = off.StencilWriteMask = 0xff;
    off.FrontFace = off.BackFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS};
    com::Ptr<ID3D10DepthStencilState> noDepth;
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&off, noDepth.ReleaseAndGetAddressOf()));
    device->OMSetDepthStencilState(noDepth.Get(), 0);
    // The right half is drawn at 0.2, nearer than the final quad at 0.5. Had this draw written
    // depth, the red would be missing there.
    kit.Draw(device, Quad(0, -1, 1, 1, 0.2f));
    // A null state brings back the default, with depth testing and writing on, which the final
    // quad needs.
    device->OMSetDepthStencilState(nullptr, 0);
    const float blue[4] = {0, 0, 1, 1};
    // OpenGL's rasterizer discard suppresses clears as well as draws, so a discard left on by the
    // previous draw would lose this one. Only colour is cleared; the depth written by the first
    // quad must survive.
    device->ClearRenderTargetView(rtv, blue);
    EXPECT_EQ(Pack(0, 0, 255, 255), Rgba(Read(device, t().backBuffer.Get()), 50, 30)) << "a clear after a discarded draw";

    // A quad behind over the whole target shows where depth was written.
    device->PSSetShader(kit.ps.Get());
    // At 0.5 the quad fails against the 0.2 stored on the left, which stays blue, and passes
    // against 1.0 on the right, which turns red.
    kit.Draw(device, Quad(-1, -1, 1, 1, 0.5f));
    const Image img = Read(device, t().backBuffer.Get());
    EXPECT_EQ(Pack(0, 0, 255, 255), Rgba(img, 10, 30)) << "hidden by the depth-only draw";
    EXPECT_EQ(Pack(255, 0, 0, 255), Rgba(img, 50, 30)) << "the draw without depth wrote none";
}

TEST_F(ShaderTest, StreamOutputDeclarationsAreCheckedAgainstTheOutputs) {
    const auto gs = TriangleGS();
    const auto vs = PassThroughVS();
    struct Bad {
        const char* what;
        D3D10_SO_DECLARATION_ENTRY entry;
        UINT stride;
    };
    // The entry fields are semantic name, index, first component, component count and output slot.
    // Slots run from 0 to 3, so 4 is the first bad one. Four components take 16 bytes, which a
    // stride of 12 cannot hold.
    const Bad bad[] = {{"semantic not written", {"NORMAL", 0, 0, 3, 0}, 0},
                       {"slot out of range", {"COLOR", 0, 0, 4, 4}, 0},
                       {"stride below the vertex", {"COLOR", 0, 0, 4, 0}, 12}};
    com::Ptr<ID3D10GeometryShader> g;
    for (const Bad& b : bad) {
        EXPECT_EQ(E_INVALIDARG, device->CreateGeometryShaderWithStreamOutput(gs.data(), gs.size(), &b.entry, 1, b.stride,
                                                                             g.ReleaseAndGetAddressOf()))
            << b.what;
        EXPECT_FALSE(g);
    }
    // An entry with a null name leaves a gap. The vertex is 4 + 1 + 2 = 7 components, or 28 bytes,
    // so the stride of 32 leaves 4 bytes unused at the end. COLOR starts at its second component,
    // so only green and blue are written.
    const D3D10_SO_DECLARATION_ENTRY good[] = {{"SV_POSITION", 0, 0, 4, 0}, {nullptr, 0, 0, 1, 0}, {"COLOR", 0, 1, 2, 0}};
    EXPECT_EQ(S_OK, device->CreateGeometryShaderWithStreamOutput(gs.data(), gs.size(), good, 3, 32, g.ReleaseAndGetAddressOf()));
    // The semantic is in lower case on purpose: Direct3D compares semantic names without regard to
    // case.
    const D3D10_SO_DECLARATION_ENTRY texcoord{"texcoord", 0, 0, 2, 0};
    EXPECT_EQ(S_OK, device->CreateGeometryShaderWithStreamOutput(vs.data(), vs.size(), &texcoord, 1, 0, g.ReleaseAndGetAddressOf()))
        << "a vertex shader streams out as it is";
    // Starting at component 1 and taking 2 would need three components, one more than the output
    // has.
    const D3D10_SO_DECLARATION_ENTRY past{"TEXCOORD", 0, 1, 2, 0};
    EXPECT_EQ(E_INVALIDARG, device->CreateGeometryShaderWithStreamOutput(vs.data(), vs.size(), &past, 1, 0, g.ReleaseAndGetAddressOf()))
        << "past the two components of TEXCOORD0";
    const auto ps = ColorPS();
    EXPECT_EQ(E_INVALIDARG, device->CreateGeometryShaderWithStreamOutput(ps.data(), ps.size(), &texcoord, 1, 0, g.ReleaseAndGetAddressOf()));
}

TEST_F(ShaderTest, StreamOutputTargetsAreOutputsAndHeldByTheDevice) {
    D3D10_BUFFER_DESC d{256, D3D10_USAGE_DEFAULT, D3D10_BIND_STREAM_OUTPUT | D3D10_BIND_VERTEX_BUFFER, 0, 0};
    com::Ptr<ID3D10Buffer> so;
    ASSERT_EQ(S_OK, device->CreateBuffer(&d, nullptr, so.ReleaseAndGetAddressOf()));
    D3D10_BUFFER_DESC dynamicDesc{256, D3D10_USAGE_DYNAMIC, D3D10_BIND_STREAM_OUTPUT, D3D10_CPU_ACCESS_WRITE, 0};
    com::Ptr<ID3D10Buffer> rejected;
    EXPECT_EQ(E_INVALIDARG, device->CreateBuffer(&dynamicDesc, nullptr, rejected.ReleaseAndGetAddressOf())) << "the GPU writes it";

    ID3D10Buffer* b = so.Get();
    // The output offset of 64 differs from the input offset of 0, so the offset returned by
    // SOGetTargets below can only have come from SOSetTargets.
    const UINT stride = 16, offset = 0, soOffset = 64;
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    device->SOSetTargets(1, &b, &soOffset);
    com::Ptr<ID3D10Buffer> input;
    device->IAGetVertexBuffers(0, 1, input.ReleaseAndGetAddressOf(), nullptr, nullptr);
    EXPECT_FALSE(input) << "binding for output unbinds the input";
    // This is the reverse order: the buffer is already an output when it is bound as input. The
    // output binding wins and the input slot stays empty.
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    device->IAGetVertexBuffers(0, 1, input.ReleaseAndGetAddressOf(), nullptr, nullptr);
    EXPECT_FALSE(input) << "an output is not bound as input";

    // Release returns the count that remains, so an AddRef and Release pair reads it without
    // changing it. The two references are the test's own pointer and the stream output slot; the
    // input slot holds none.
    so->AddRef();
    EXPECT_EQ(so->Release(), 2u) << "the device holds a bound target";
    com::Ptr<ID3D10Buffer> got[2];
    // The offsets start at 7 so that the checks show both entries were written, including the 0
    // for the empty second slot.
    UINT offsets[2] = {7, 7};
    ID3D10Buffer* raw[2] = {nullptr, nullptr};
    device->SOGetTargets(2, raw, offsets);
    // SOGetTargets has already added the reference, so Adopt takes it over without adding another.
    // An extra one would break the final count of 1.
    got[0] = com::Ptr<ID3D10Buffer>::Adopt(raw[0]);
    got[1] = com::Ptr<ID3D10Buffer>::Adopt(raw[1]);
    EXPECT_EQ(got[0].Get(), so.Get());
    EXPECT_FALSE(got[1]);
    EXPECT_EQ(offsets[0], 64u);
    EXPECT_EQ(offsets[1], 0u);
    // A count of 0 unbinds every target, which drops the device's reference.
    device->SOSetTargets(0, nullptr, nullptr);
    // The pointer fetched above still holds a reference and has to go before the count is read, or
    // the result would be 2.
    got[0].Reset();
    so->AddRef();
    EXPECT_EQ(so->Release(), 1u);
}

}  // namespace
}  // namespace d3d10_test
