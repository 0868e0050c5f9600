// The out-parameter convention of every Create* of the device: a null out-pointer validates only
// (S_FALSE when the arguments pass, their error when not) and leaves nothing alive; a failure with
// an out-pointer leaves it null.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Checks the device's creation methods against one table, calling each with good and bad
// arguments, both with and without an out-pointer. The table's lambdas hide the differing
// signatures behind one call, and the descriptions and resources they use are locals of the test,
// captured by reference. Reference counts taken before the calls are compared afterwards to show
// whether an object was left alive. The validate-only calls must run before the real creation,
// because the final release also tests that they left no cached state behind.
ULONG References(IUnknown* object) {
    // COM has no plain getter for the count, but Release returns the count after its decrement, so
    // this pair reports it unchanged.
    object->AddRef();
    return object->Release();
}

class CreateOutParamTest : public DeviceTest {};

TEST_F(CreateOutParamTest, ANullOutPointerValidatesOnlyAndCreatesNothing) {
    const auto vs = PassThroughVS();
    const auto ps = ColorPS();
    // Carries both bind flags so that it is the valid resource for the shader-resource and the
    // render-target view.
    Target texture = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    Target depth = MakeTarget(device, 8, 8, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    // Without bind flags this texture supports no view, which makes it the invalid argument in the
    // three view cases.
    Target plain = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
    ASSERT_TRUE(texture.texture && depth.texture && plain.texture);
    const char garbage[16] = "not a shader";
    // POSITION takes four floats, so TEXCOORD starts at byte 16. The invalid layout call passes a
    // count of 1, which leaves the vertex shader's TEXCOORD input without an element.
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    // Captures both components of TEXCOORD0 into slot 0, matching the vec2 that the pass-through
    // vertex shader outputs.
    const D3D10_SO_DECLARATION_ENTRY so{"TEXCOORD", 0, 0, 2, 0};
    D3D10_BLEND_DESC blend{};
    blend.SrcBlend = blend.SrcBlendAlpha = D3D10_BLEND_SRC_ALPHA;
    blend.DestBlend = blend.DestBlendAlpha = D3D10_BLEND_INV_SRC_ALPHA;
    blend.BlendOp = blend.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    blend.BlendEnable[0] = TRUE;
    blend.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    D3D10_BLEND_DESC badBlend = blend;
    // The enumeration starts at 1, so 0 is not an operation. Like the other bad descriptions, this
    // one differs from its valid twin in one field, so a refusal can only come from that field.
    badBlend.BlendOp = static_cast<D3D10_BLEND_OP>(0);
    D3D10_DEPTH_STENCIL_DESC ds{};
    ds.DepthEnable = TRUE;
    ds.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
    ds.DepthFunc = D3D10_COMPARISON_GREATER;
    ds.FrontFace = ds.BackFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS};
    D3D10_DEPTH_STENCIL_DESC badDs = ds;
    badDs.DepthFunc = static_cast<D3D10_COMPARISON_FUNC>(0);
    // The state descriptions here must not match a state already alive on this device: a shared
    // object would still have a reference after the release at the end of the loop.
    D3D10_RASTERIZER_DESC rs{};
    rs.FillMode = D3D10_FILL_WIREFRAME;
    rs.CullMode = D3D10_CULL_FRONT;
    D3D10_RASTERIZER_DESC badRs = rs;
    badRs.FillMode = static_cast<D3D10_FILL_MODE>(0);
    D3D10_SAMPLER_DESC sampler{};
    sampler.Filter = D3D10_FILTER_MIN_MAG_MIP_POINT;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D10_TEXTURE_ADDRESS_WRAP;
    sampler.MaxAnisotropy = 1;
    sampler.ComparisonFunc = D3D10_COMPARISON_NEVER;
    sampler.MaxLOD = 3.0f;
    D3D10_SAMPLER_DESC badSampler = sampler;
    badSampler.AddressU = static_cast<D3D10_TEXTURE_ADDRESS_MODE>(0);
    const D3D10_BUFFER_DESC buffer{64, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    const D3D10_BUFFER_DESC badBuffer{0, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    const D3D10_TEXTURE2D_DESC tex{8, 8, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    D3D10_TEXTURE2D_DESC badTex = tex;
    badTex.Width = 0;
    // Has no invalid twin, as the bad query call passes a null description instead.
    const D3D10_QUERY_DESC event{D3D10_QUERY_EVENT, 0};

    // call(valid, out): the Create* with valid or invalid arguments; `bad` is what the invalid
    // call answers.
    struct Case {
        const char* name;
        // The flag selects valid or invalid arguments, and the out-pointer is passed on to the
        // device, null included.
        std::function<HRESULT(bool, void**)> call;
        HRESULT bad;
    };
    ID3D10Device* d = device;
    // A void** cannot be static_cast to a pointer to an interface pointer, but a void* can, so the
    // lambdas go through this step. Null stays null, which the validate-only calls depend on.
    const auto as = [](void** out) { return reinterpret_cast<void*>(out); };
    const Case cases[] = {
        {"CreateBuffer", [&](bool ok, void** out) { return d->CreateBuffer(ok ? &buffer : &badBuffer, nullptr, static_cast<ID3D10Buffer**>(as(out))); },
         E_INVALIDARG},
        {"CreateTexture2D", [&](bool ok, void** out) { return d->CreateTexture2D(ok ? &tex : &badTex, nullptr, static_cast<ID3D10Texture2D**>(as(out))); },
         E_INVALIDARG},
        {"CreateShaderResourceView",
         [&](bool ok, void** out) {
             return d->CreateShaderResourceView(ok ? texture.texture.Get() : plain.texture.Get(), nullptr, static_cast<ID3D10ShaderResourceView**>(as(out)));
         },
         E_INVALIDARG},
        {"CreateRenderTargetView",
         [&](bool ok, void** out) {
             return d->CreateRenderTargetView(ok ? texture.texture.Get() : plain.texture.Get(), nullptr, static_cast<ID3D10RenderTargetView**>(as(out)));
         },
         E_INVALIDARG},
        {"CreateDepthStencilView",
         [&](bool ok, void** out) {
             // The view takes its format from the texture because the description is null, so the
             // valid case needs the depth-format texture.
             return d->CreateDepthStencilView(ok ? depth.texture.Get() : plain.texture.Get(), nullptr, static_cast<ID3D10DepthStencilView**>(as(out)));
         },
         E_INVALIDARG},
        {"CreateInputLayout",
         [&](bool ok, void** out) { return d->CreateInputLayout(elements, ok ? 2 : 1, vs.data(), vs.size(), static_cast<ID3D10InputLayout**>(as(out))); },
         E_INVALIDARG},
        {"CreateVertexShader",
         [&](bool ok, void** out) {
             return ok ? d->CreateVertexShader(vs.data(), vs.size(), static_cast<ID3D10VertexShader**>(as(out)))
                       : d->CreateVertexShader(garbage, sizeof garbage, static_cast<ID3D10VertexShader**>(as(out)));
         },
         E_INVALIDARG},
        {"CreateGeometryShaderWithStreamOutput",
         [&](bool ok, void** out) {
             // A vertex shader blob is valid here: stream output then captures the vertex shader's
             // results with no geometry stage. The invalid call keeps the same declaration but
             // hands over a pixel shader blob.
             return ok ? d->CreateGeometryShaderWithStreamOutput(vs.data(), vs.size(), &so, 1, 0, static_cast<ID3D10GeometryShader**>(as(out)))
                       : d->CreateGeometryShaderWithStreamOutput(ps.data(), ps.size(), &so, 1, 0, static_cast<ID3D10GeometryShader**>(as(out)));
         },
         E_INVALIDARG},
        {"CreatePixelShader",
         [&](bool ok, void** out) {
             return ok ? d->CreatePixelShader(ps.data(), ps.size(), static_cast<ID3D10PixelShader**>(as(out)))
                       : d->CreatePixelShader(garbage, sizeof garbage, static_cast<ID3D10PixelShader**>(as(out)));
         },
         E_INVALIDARG},
        {"CreateBlendState", [&](bool ok, void** out) { return d->CreateBlendState(ok ? &blend : &badBlend, static_cast<ID3D10BlendState**>(as(out))); },
         E_INVALIDARG},
        {"CreateDepthStencilState",
         [&](bool ok, void** out) { return d->CreateDepthStencilState(ok ? &ds : &badDs, static_cast<ID3D10DepthStencilState**>(as(out))); },
         E_INVALIDARG},
        {"CreateRasterizerState",
         [&](bool ok, void** out) { return d->CreateRasterizerState(ok ? &rs : &badRs, static_cast<ID3D10RasterizerState**>(as(out))); },
         E_INVALIDARG},
        {"CreateSamplerState",
         [&](bool ok, void** out) { return d->CreateSamplerState(ok ? &sampler : &badSampler, static_cast<ID3D10SamplerState**>(as(out))); },
         E_INVALIDARG},
        {"CreateQuery", [&](bool ok, void** out) { return d->CreateQuery(ok ? &event : nullptr, static_cast<ID3D10Query**>(as(out))); }, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case, so the comparisons below cover only this case's calls.
        const ULONG deviceRefs = References(device);
        const ULONG textureRefs = References(texture.texture.Get());
        EXPECT_EQ(S_FALSE, c.call(true, nullptr)) << "valid arguments, validated only";
        EXPECT_EQ(c.bad, c.call(false, nullptr)) << "invalid arguments, validated only";
        // A live device child holds a reference to its device, so a leaked object would show up as
        // a higher count.
        EXPECT_EQ(deviceRefs, References(device)) << "a validate-only call left an object alive";
        // A view also holds its resource, so this catches a leaked view of the texture; for the
        // other cases the count simply must not move.
        EXPECT_EQ(textureRefs, References(texture.texture.Get())) << "a validate-only view kept its resource";

        // Pointing the variable at itself gives it a value that is certainly not null, so finding
        // null afterwards proves that the failed call wrote it.
        void* sentinel = &sentinel;
        EXPECT_EQ(c.bad, c.call(false, &sentinel));
        EXPECT_EQ(nullptr, sentinel) << "a failed Create leaves its out-pointer null";
        void* made = nullptr;
        // Stops the test on failure, since the release below needs a real object.
        ASSERT_EQ(S_OK, c.call(true, &made));
        ASSERT_NE(nullptr, made);
        // The first real object of its description: a deduplicated state the validation had
        // left in its cache would come back with a second reference.
        EXPECT_EQ(0u, static_cast<IUnknown*>(made)->Release());
        // The created object's own reference to the device must be gone too, once it has been
        // released.
        EXPECT_EQ(deviceRefs, References(device));
    }
}

}  // namespace
}  // namespace d3d10_test
