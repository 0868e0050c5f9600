// The package's Direct3D 10 backend backs up every piece of device state it changes through the
// layer's Get calls and restores it afterwards: so the layer's Gets must give back what was set
// (an added reference for each interface, null for an empty slot, the values untouched) and its
// Sets must take it back exactly. Checked on what the device then draws and on what it reports.
#include <d3d10.h>
#include <d3dcompiler.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_dx10.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/imgui/imgui_frame.h"
#include "tests/support/test_device.h"

namespace {

// Runs the ImGui backend in the middle of another program's rendering and checks that the device
// comes out unchanged. Scene creates and binds the state once; its Draw sets none, so a second
// Draw shows whatever the backend left bound. Take records the bindings through the Get calls
// before and after RenderImGui, and ExpectSameState compares the two records. RenderImGui leaves
// its own panel target bound, so the caller has to put the earlier targets back before it
// compares. A second test does the same from a cleared device, without drawing a scene.
constexpr UINT kSlots = 2;  // the backend touches slot 0; slot 1 must stay as it is
constexpr UINT kRectSlots = D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;

// Everything the backend saves, plus what it must not touch (slot 1 of each kind, the targets).
struct Snapshot {
    // Each pointer here owns the reference its Get call added. While a snapshot lives, its objects
    // cannot be freed and their addresses reused, so comparing addresses compares identities.
    com::Ptr<ID3D10RasterizerState> rasterizer;
    com::Ptr<ID3D10BlendState> blend;
    FLOAT blendFactor[4] = {};
    UINT sampleMask = 0;
    com::Ptr<ID3D10DepthStencilState> depthStencil;
    UINT stencilRef = 0;
    std::array<com::Ptr<ID3D10ShaderResourceView>, kSlots> psResources;
    std::array<com::Ptr<ID3D10SamplerState>, kSlots> psSamplers;
    std::array<com::Ptr<ID3D10Buffer>, kSlots> vsConstants;
    com::Ptr<ID3D10VertexShader> vs;
    com::Ptr<ID3D10GeometryShader> gs;
    com::Ptr<ID3D10PixelShader> ps;
    D3D10_PRIMITIVE_TOPOLOGY topology = D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED;
    com::Ptr<ID3D10Buffer> indexBuffer;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset = 0;
    std::array<com::Ptr<ID3D10Buffer>, kSlots> vertexBuffers;
    UINT strides[kSlots] = {};
    UINT offsets[kSlots] = {};
    com::Ptr<ID3D10InputLayout> layout;
    // The count comes from a query of its own, while the array below is filled by asking for every
    // slot; the two therefore need not describe the same number of viewports. The scissor pair
    // works alike.
    UINT viewportCount = 0;
    D3D10_VIEWPORT viewports[kRectSlots] = {};
    UINT scissorCount = 0;
    D3D10_RECT scissors[kRectSlots] = {};
    com::Ptr<ID3D10RenderTargetView> target;
    com::Ptr<ID3D10DepthStencilView> depthTarget;
};

// The raw pointers already carry the reference that the Get call added, so Attach takes it over
// without adding another. N is deduced from both arrays, so a size mismatch does not compile.
template <class T, std::size_t N>
void Adopt(std::array<com::Ptr<T>, N>& out, T* const (&raw)[N]) {
    for (std::size_t i = 0; i < N; ++i) out[i].Attach(raw[i]);
}

Snapshot Take(ID3D10Device* d) {
    Snapshot s;
    d->RSGetState(s.rasterizer.ReleaseAndGetAddressOf());
    d->OMGetBlendState(s.blend.ReleaseAndGetAddressOf(), s.blendFactor, &s.sampleMask);
    d->OMGetDepthStencilState(s.depthStencil.ReleaseAndGetAddressOf(), &s.stencilRef);
    ID3D10ShaderResourceView* resources[kSlots];
    d->PSGetShaderResources(0, kSlots, resources);
    Adopt(s.psResources, resources);
    ID3D10SamplerState* samplers[kSlots];
    d->PSGetSamplers(0, kSlots, samplers);
    Adopt(s.psSamplers, samplers);
    ID3D10Buffer* constants[kSlots];
    d->VSGetConstantBuffers(0, kSlots, constants);
    Adopt(s.vsConstants, constants);
    d->VSGetShader(s.vs.ReleaseAndGetAddressOf());
    d->GSGetShader(s.gs.ReleaseAndGetAddressOf());
    d->PSGetShader(s.ps.ReleaseAndGetAddressOf());
    d->IAGetPrimitiveTopology(&s.topology);
    d->IAGetIndexBuffer(s.indexBuffer.ReleaseAndGetAddressOf(), &s.indexFormat, &s.indexOffset);
    ID3D10Buffer* vertexBuffers[kSlots];
    d->IAGetVertexBuffers(0, kSlots, vertexBuffers, s.strides, s.offsets);
    Adopt(s.vertexBuffers, vertexBuffers);
    d->IAGetInputLayout(s.layout.ReleaseAndGetAddressOf());
    // With a null array the call reports only how many viewports are bound.
    d->RSGetViewports(&s.viewportCount, nullptr);
    // The capacity goes in by address and the call may overwrite it, which is why it is set again
    // before the scissor query.
    UINT all = kRectSlots;
    d->RSGetViewports(&all, s.viewports);
    d->RSGetScissorRects(&s.scissorCount, nullptr);
    all = kRectSlots;
    d->RSGetScissorRects(&all, s.scissors);
    d->OMGetRenderTargets(1, s.target.ReleaseAndGetAddressOf(), s.depthTarget.ReleaseAndGetAddressOf());
    return s;
}

// Every interface of the snapshot, for reference counts.
std::vector<IUnknown*> Interfaces(const Snapshot& s) {
    // These are borrowed pointers, valid only while the snapshot lives. Empty slots stay in as
    // nulls, so an entry has the same position for every snapshot: 10 single objects, then 4 for
    // each of the 2 slots, 18 in all.
    std::vector<IUnknown*> out{s.rasterizer.Get(), s.blend.Get(), s.depthStencil.Get(), s.vs.Get(), s.gs.Get(), s.ps.Get(),
                               s.indexBuffer.Get(), s.layout.Get(), s.target.Get(), s.depthTarget.Get()};
    for (UINT i = 0; i < kSlots; ++i) {
        out.insert(out.end(), {s.psResources[i].Get(), s.psSamplers[i].Get(), s.vsConstants[i].Get(), s.vertexBuffers[i].Get()});
    }
    return out;
}

// Release returns the count that is left, so the pair reads it without changing it: from 3, AddRef
// makes 4 and Release returns 3. The snapshot's own reference is part of the number.
ULONG RefCount(IUnknown* p) {
    if (p == nullptr) return 0;
    p->AddRef();
    return p->Release();
}

// The order is that of Interfaces, so two results can be compared entry by entry. An object bound
// in two slots appears twice with the same count.
std::vector<ULONG> RefCounts(const Snapshot& s) {
    std::vector<ULONG> counts;
    for (IUnknown* p : Interfaces(s)) counts.push_back(RefCount(p));
    return counts;
}

// After the backend has run, the device is as it was, but for the viewport and scissor counts: it
// reads all 16 (the unbound ones as zeros, as Direct3D gives them) and sets all 16 back.
void ExpectSameState(const Snapshot& before, const Snapshot& after) {
    EXPECT_EQ(before.rasterizer.Get(), after.rasterizer.Get());
    EXPECT_EQ(before.blend.Get(), after.blend.Get());
    // This compares bytes, so it is stricter than comparing floats: 0.0 and -0.0 would count as
    // different.
    EXPECT_EQ(0, std::memcmp(before.blendFactor, after.blendFactor, sizeof(before.blendFactor)));
    EXPECT_EQ(before.sampleMask, after.sampleMask);
    EXPECT_EQ(before.depthStencil.Get(), after.depthStencil.Get());
    EXPECT_EQ(before.stencilRef, after.stencilRef);
    for (UINT i = 0; i < kSlots; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        EXPECT_EQ(before.psResources[i].Get(), after.psResources[i].Get());
        EXPECT_EQ(before.psSamplers[i].Get(), after.psSamplers[i].Get());
        EXPECT_EQ(before.vsConstants[i].Get(), after.vsConstants[i].Get());
        EXPECT_EQ(before.vertexBuffers[i].Get(), after.vertexBuffers[i].Get());
        EXPECT_EQ(before.strides[i], after.strides[i]);
        EXPECT_EQ(before.offsets[i], after.offsets[i]);
    }
    EXPECT_EQ(before.vs.Get(), after.vs.Get());
    EXPECT_EQ(before.gs.Get(), after.gs.Get());
    EXPECT_EQ(before.ps.Get(), after.ps.Get());
    EXPECT_EQ(before.topology, after.topology);
    EXPECT_EQ(before.indexBuffer.Get(), after.indexBuffer.Get());
    EXPECT_EQ(before.indexFormat, after.indexFormat);
    EXPECT_EQ(before.indexOffset, after.indexOffset);
    EXPECT_EQ(before.layout.Get(), after.layout.Get());
    // The expected count is the constant and not the earlier count, because the backend sets every
    // slot when it restores.
    EXPECT_EQ(kRectSlots, after.viewportCount);
    EXPECT_EQ(kRectSlots, after.scissorCount);
    // All the slots are compared, so those that were unbound before must still read as zeros.
    EXPECT_EQ(0, std::memcmp(before.viewports, after.viewports, sizeof(before.viewports)));
    EXPECT_EQ(0, std::memcmp(before.scissors, after.scissors, sizeof(before.scissors)));
    EXPECT_EQ(before.target.Get(), after.target.Get());
    EXPECT_EQ(before.depthTarget.Get(), after.depthTarget.Get());
}

// ASSERT macros cannot be used in a function that returns a value, so a failure is only recorded
// here and the caller has to check the blob before using it. The error blob can be null, hence the
// test before its text is read.
com::Ptr<ID3DBlob> Compile(const char* source, const char* entry, const char* target) {
    com::Ptr<ID3DBlob> code, errors;
    const HRESULT hr = D3DCompile(source, std::strlen(source), "scene.hlsl", nullptr, nullptr, entry, target, 0, 0,
                                  code.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf());
    EXPECT_EQ(S_OK, hr) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    return code;
}

// Each stage leaves a mark on the picture. The vertex shader moves the quad by shift, the geometry
// shader swaps u and v, and the pixel shader multiplies by tint, so a lost shader or constant
// buffer changes pixels. The fixed depth 0.5 passes against a depth buffer cleared to 1.
constexpr char kScene[] = R"(
cbuffer Scene : register(b0) { float4 tint; float2 shift; };
struct VsIn { float2 pos : POSITION; float2 uv : TEXCOORD0; };
struct VsOut { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; };
VsOut VS(VsIn i) { VsOut o; o.pos = float4(i.pos + shift, 0.5, 1); o.uv = i.uv; return o; }
[maxvertexcount(3)] void GS(triangle VsOut i[3], inout TriangleStream<VsOut> s) {
    for (int k = 0; k < 3; ++k) { VsOut v = i[k]; v.uv = v.uv.yx; s.Append(v); }
}
Texture2D tex : register(t0);
SamplerState smp : register(s0);
float4 PS(VsOut i) : SV_Target { return tex.Sample(smp, i.uv) * tint; }
)";

constexpr UINT kSize = 64;

// A device with a scene whose every piece of state shows in the frame: a strip drawn from an
// offset into 32-bit indices and a vertex buffer with an odd stride and offset, through a geometry
// shader, a tinted texture, blending by the blend factor, a stencil test that only the right
// reference passes, a viewport and a scissor rectangle that cut the quad.
struct Scene {
    testing_support::TestDevice t;
    com::Ptr<ID3D10Texture2D> depth;
    com::Ptr<ID3D10DepthStencilView> depthView;
    std::vector<com::Ptr<IUnknown>> keep;  // the objects only the device's bindings would hold

    // Takes over the creation reference and hands the pointer back for binding. An object may pass
    // through only once, as a second call would release the same reference twice; that is why vb
    // is wrapped once below and then used bare.
    template <class T>
    T* Keep(T* object) {
        keep.push_back(com::Ptr<IUnknown>::Adopt(object));
        return object;
    }

    // A failed ASSERT returns from Build alone and leaves the scene half built, so the caller has
    // to check for a fatal failure before drawing.
    void Build() {
        t = testing_support::CreateTestDevice(kSize, kSize);
        ASSERT_TRUE(t.device);
        ID3D10Device* d = t.device.Get();
        D3D10_TEXTURE2D_DESC dd{kSize, kSize, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_DEPTH_STENCIL, 0, 0};
        ASSERT_EQ(S_OK, d->CreateTexture2D(&dd, nullptr, depth.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, d->CreateDepthStencilView(depth.Get(), nullptr, depthView.ReleaseAndGetAddressOf()));

        const com::Ptr<ID3DBlob> vsCode = Compile(kScene, "VS", "vs_4_0");
        const com::Ptr<ID3DBlob> gsCode = Compile(kScene, "GS", "gs_4_0");
        const com::Ptr<ID3DBlob> psCode = Compile(kScene, "PS", "ps_4_0");
        ASSERT_TRUE(vsCode && gsCode && psCode);
        ID3D10VertexShader* vs = nullptr;
        ID3D10GeometryShader* gs = nullptr;
        ID3D10PixelShader* ps = nullptr;
        ASSERT_EQ(S_OK, d->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &vs));
        ASSERT_EQ(S_OK, d->CreateGeometryShader(gsCode->GetBufferPointer(), gsCode->GetBufferSize(), &gs));
        ASSERT_EQ(S_OK, d->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), &ps));
        d->VSSetShader(Keep(vs));
        d->GSSetShader(Keep(gs));
        d->PSSetShader(Keep(ps));

        const D3D10_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D10_INPUT_PER_VERTEX_DATA, 0},
        };
        ID3D10InputLayout* layout = nullptr;
        // The layout is checked against the input signature in the vertex shader's bytecode, so it
        // needs that blob and not the geometry or pixel one.
        ASSERT_EQ(S_OK, d->CreateInputLayout(elements, 2, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &layout));
        d->IASetInputLayout(Keep(layout));

        // Six floats a vertex; the first vertex and the first index are skipped by the offsets.
        const float vertices[] = {9, 9, 9, 9, 0, 0,  -0.8f, 0.8f, 0, 0, 0, 0,  0.8f, 0.8f, 1, 0, 0, 0,
                                  -0.8f, -0.8f, 0, 1, 0, 0,  0.8f, -0.8f, 1, 1, 0, 0};
        // The two 7s must never be drawn. The buffer offset of 4 bytes skips the first and the
        // draw's start index 1 the second, which leaves 1, 2, 3, 4; the base vertex -1 makes them
        // 0 to 3, counted from the vertex after the 24 skipped bytes.
        const UINT indices[] = {7, 7, 1, 2, 3, 4};
        ID3D10Buffer* vb = MakeBuffer(d, vertices, sizeof(vertices), D3D10_BIND_VERTEX_BUFFER);
        ID3D10Buffer* ib = MakeBuffer(d, indices, sizeof(indices), D3D10_BIND_INDEX_BUFFER);
        // The first four floats are tint and the next two shift. The last two fill the buffer up
        // to 32 bytes, since a constant buffer's size must be a multiple of 16.
        const float constants[8] = {1.0f, 0.8f, 0.6f, 1.0f, 0.05f, -0.05f, 0, 0};
        ID3D10Buffer* cb = MakeBuffer(d, constants, sizeof(constants), D3D10_BIND_CONSTANT_BUFFER);
        ID3D10Buffer* other = MakeBuffer(d, constants, sizeof(constants), D3D10_BIND_CONSTANT_BUFFER);
        // Slot 1 holds the same buffer with another stride and offset. The layout reads only slot
        // 0, so a change to slot 1 shows in the snapshot and not in the picture.
        ID3D10Buffer* vertexBuffers[] = {Keep(vb), vb};
        const UINT strides[] = {24, 12};
        const UINT offsets[] = {24, 4};
        d->IASetVertexBuffers(0, 2, vertexBuffers, strides, offsets);
        d->IASetIndexBuffer(Keep(ib), DXGI_FORMAT_R32_UINT, 4);
        d->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        ID3D10Buffer* constantBuffers[] = {Keep(cb), Keep(other)};
        d->VSSetConstantBuffers(0, 2, constantBuffers);
        // The pixel shader reads tint from the same buffer, so it is bound to this stage as well.
        d->PSSetConstantBuffers(0, 1, constantBuffers);

        std::vector<std::uint32_t> texels(16 * 16);
        // The OR keeps alpha at 255 even where the product runs into the top byte: 255 * 0x010203
        // is 0x010100fd, which becomes 0xff0100fd. Texel 1 has red 3, green 2 and blue 1.
        for (UINT i = 0; i < texels.size(); ++i) texels[i] = 0xff000000u | (i * 0x010203u);
        D3D10_TEXTURE2D_DESC td{16, 16, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
        const D3D10_SUBRESOURCE_DATA initial{texels.data(), 16 * 4, 0};
        ID3D10Texture2D* texture = nullptr;
        ASSERT_EQ(S_OK, d->CreateTexture2D(&td, &initial, &texture));
        Keep(texture);
        ID3D10ShaderResourceView* view = nullptr;
        ID3D10ShaderResourceView* otherView = nullptr;
        ASSERT_EQ(S_OK, d->CreateShaderResourceView(texture, nullptr, &view));
        // A second view of the same texture gives slot 1 an object of its own, so the two slots
        // can be told apart.
        D3D10_SHADER_RESOURCE_VIEW_DESC vd{};
        vd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        vd.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
        vd.Texture2D.MipLevels = 1;
        ASSERT_EQ(S_OK, d->CreateShaderResourceView(texture, &vd, &otherView));
        ID3D10ShaderResourceView* views[] = {Keep(view), Keep(otherView)};
        d->PSSetShaderResources(0, 2, views);

        D3D10_SAMPLER_DESC sd{};
        sd.Filter = D3D10_FILTER_MIN_MAG_MIP_POINT;
        sd.AddressU = sd.AddressV = sd.AddressW = D3D10_TEXTURE_ADDRESS_MIRROR;
        // Zero is not a valid comparison function, so the zeroed description needs a value here
        // although the filter makes no comparison.
        sd.ComparisonFunc = D3D10_COMPARISON_NEVER;
        sd.MaxLOD = D3D10_FLOAT32_MAX;
        ID3D10SamplerState* point = nullptr;
        ASSERT_EQ(S_OK, d->CreateSamplerState(&sd, &point));
        sd.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
        ID3D10SamplerState* linear = nullptr;
        ASSERT_EQ(S_OK, d->CreateSamplerState(&sd, &linear));
        ID3D10SamplerState* samplers[] = {Keep(point), Keep(linear)};
        d->PSSetSamplers(0, 2, samplers);

        D3D10_BLEND_DESC bd{};
        bd.BlendEnable[0] = TRUE;
        // The colour is source * factor + target * (1 - factor). With the red factor 0.25, a
        // source of 1 over the cleared 0.2 gives 0.25 + 0.15 = 0.4, so a lost factor changes the
        // picture.
        bd.SrcBlend = D3D10_BLEND_BLEND_FACTOR;
        bd.DestBlend = D3D10_BLEND_INV_BLEND_FACTOR;
        bd.BlendOp = D3D10_BLEND_OP_ADD;
        bd.SrcBlendAlpha = D3D10_BLEND_ONE;
        bd.DestBlendAlpha = D3D10_BLEND_ZERO;
        bd.BlendOpAlpha = D3D10_BLEND_OP_ADD;
        // Alpha is left out of the mask, so the target keeps the alpha it was cleared to.
        bd.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_RED | D3D10_COLOR_WRITE_ENABLE_GREEN | D3D10_COLOR_WRITE_ENABLE_BLUE;
        ID3D10BlendState* blend = nullptr;
        ASSERT_EQ(S_OK, d->CreateBlendState(&bd, &blend));
        const FLOAT factor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        // Bit 0 of the mask is set, so the single-sample target is drawn. The other bits differ
        // from the default of all ones, so a reset mask shows in the snapshot.
        d->OMSetBlendState(Keep(blend), factor, 0x00ff00ffu);

        D3D10_DEPTH_STENCIL_DESC dsd{};
        dsd.DepthEnable = TRUE;
        dsd.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
        dsd.DepthFunc = D3D10_COMPARISON_LESS_EQUAL;
        dsd.StencilEnable = TRUE;
        dsd.StencilReadMask = 0xff;
        dsd.StencilWriteMask = 0xff;
        // The test passes where the stored value equals the reference, and a passing pixel then
        // raises it by one: 3 becomes 4. Drawing again without clearing the stencil would fail
        // there.
        dsd.FrontFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_INCR, D3D10_COMPARISON_EQUAL};
        dsd.BackFace = dsd.FrontFace;
        ID3D10DepthStencilState* depthStencil = nullptr;
        ASSERT_EQ(S_OK, d->CreateDepthStencilState(&dsd, &depthStencil));
        d->OMSetDepthStencilState(Keep(depthStencil), 3);

        D3D10_RASTERIZER_DESC rd{};
        rd.FillMode = D3D10_FILL_SOLID;
        rd.CullMode = D3D10_CULL_NONE;
        rd.DepthClipEnable = TRUE;
        rd.ScissorEnable = TRUE;
        ID3D10RasterizerState* rasterizer = nullptr;
        ASSERT_EQ(S_OK, d->CreateRasterizerState(&rd, &rasterizer));
        d->RSSetState(Keep(rasterizer));
        // The quad covers about x 10.5 to 52.1 and y 12.3 to 52.3 in viewport 0, and scissor 0
        // cuts it at x = 50. No shader selects viewport 1 or scissor 1, so only the snapshots can
        // see a change to them.
        const D3D10_VIEWPORT viewports[] = {{4, 6, 52, 50, 0.0f, 1.0f}, {0, 0, 8, 8, 0.25f, 0.5f}};
        d->RSSetViewports(2, viewports);
        const D3D10_RECT scissors[] = {{2, 10, 50, 60}, {1, 2, 3, 4}};
        d->RSSetScissorRects(2, scissors);
        BindTargets();
    }

    // The caller owns the returned reference and passes it to Keep. An immutable buffer gets its
    // contents at creation and cannot be written later, so the scene's data stays the same between
    // draws.
    static ID3D10Buffer* MakeBuffer(ID3D10Device* d, const void* data, UINT size, UINT bind) {
        const D3D10_BUFFER_DESC desc{size, D3D10_USAGE_IMMUTABLE, bind, 0, 0};
        const D3D10_SUBRESOURCE_DATA initial{data, 0, 0};
        ID3D10Buffer* buffer = nullptr;
        EXPECT_EQ(S_OK, d->CreateBuffer(&desc, &initial, &buffer));
        return buffer;
    }

    void BindTargets() {
        ID3D10RenderTargetView* rtv = t.backBufferRTV.Get();
        t.device->OMSetRenderTargets(1, &rtv, depthView.Get());
    }

    // Sets no pipeline state on purpose; it relies on what is bound at the time of the call.
    testing_support::Image Draw() {
        const FLOAT clear[4] = {0.2f, 0.1f, 0.3f, 1.0f};
        t.device->ClearRenderTargetView(t.backBufferRTV.Get(), clear);
        // The stencil is cleared to the reference value 3, without which the test would reject the
        // quad. Clearing on each call also undoes the increments of the draw before.
        t.device->ClearDepthStencilView(depthView.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 3);
        t.device->DrawIndexed(4, 1, -1);
        return testing_support::ReadBack(t.device.Get(), t.backBuffer.Get());
    }
};

// ImGui's frame on its own target, as a program draws a panel: the backend's render, between
// binding that target and binding the scene's again.
void RenderImGui(ID3D10Device* d, ID3D10RenderTargetView* panelTarget) {
    // This binding is the test's own change and not the backend's, so the backend restores nothing
    // here and the caller must bind its targets again.
    d->OMSetRenderTargets(1, &panelTarget, nullptr);
    ImGuiContext* imgui = imgui_test::CreateTestContext();
    ASSERT_TRUE(ImGui_ImplDX10_Init(d));
    // The panel's pixels are not compared, so a null user texture will do. The draw data stays
    // valid until the next ImGui frame begins, which allows rendering it twice.
    ImDrawData* data = imgui_test::RunFrames([] { ImGui_ImplDX10_NewFrame(); }, nullptr);
    ImGui_ImplDX10_RenderDrawData(data);
    // Twice: the second frame reuses the buffers and objects the first one made.
    ImGui_ImplDX10_RenderDrawData(data);
    // Shutdown has to come before the context is destroyed, because the backend finds its data
    // through the current context.
    ImGui_ImplDX10_Shutdown();
    ImGui::DestroyContext(imgui);
}

// The texture goes out through the parameter and the view is returned. The size is ImGui's display
// size, so the whole frame fits on it.
com::Ptr<ID3D10RenderTargetView> PanelTarget(ID3D10Device* d, com::Ptr<ID3D10Texture2D>& texture) {
    D3D10_TEXTURE2D_DESC desc{imgui_test::kWidth, imgui_test::kHeight, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                              D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0, 0};
    com::Ptr<ID3D10RenderTargetView> view;
    EXPECT_EQ(S_OK, d->CreateTexture2D(&desc, nullptr, texture.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, d->CreateRenderTargetView(texture.Get(), nullptr, view.ReleaseAndGetAddressOf()));
    return view;
}

TEST(ImGuiStateRestore, TheFrameAfterTheBackendEqualsTheFrameBeforeItBitForBit) {
    Scene scene;
    scene.Build();
    // An ASSERT that fails inside Build does not end this test, so it is checked here before the
    // device is used.
    ASSERT_FALSE(HasFatalFailure());
    ID3D10Device* d = scene.t.device.Get();
    const testing_support::Image before = scene.Draw();
    // The scene is there to be lost: a quad covering part of the target, not a cleared target.
    std::size_t changed = 0;
    // Pixel (0, 0) lies outside viewport 0, which starts at (4, 6), so it holds the clear colour.
    // Each pixel of four bytes that differs from it counts as drawn.
    for (std::size_t p = 0; p < before.data.size(); p += 4) changed += std::memcmp(&before.data[p], before.At(0, 0), 4) != 0;
    // The quad fills about 40 x 40 = 1,600 of the 4,096 pixels, between the limits of 1,024 and
    // 3,072.
    EXPECT_GT(changed, kSize * kSize / 4);
    EXPECT_LT(changed, kSize * kSize * 3 / 4);

    const Snapshot set = Take(d);
    // The counts are taken while set holds its references and compared while it still does, so its
    // own share cancels out.
    const std::vector<ULONG> counts = RefCounts(set);
    com::Ptr<ID3D10Texture2D> panel;
    const com::Ptr<ID3D10RenderTargetView> panelView = PanelTarget(d, panel);
    RenderImGui(d, panelView.Get());
    scene.BindTargets();
    // Every reference the backend's Gets handed out it gave back, and no more.
    EXPECT_EQ(counts, RefCounts(set));
    // The second snapshot comes after the count check, as its references would raise the counts.
    ExpectSameState(set, Take(d));

    const testing_support::Image after = scene.Draw();
    // Comparing to a bool keeps a failure from printing both images byte by byte.
    EXPECT_TRUE(before.data == after.data) << "the frame drawn after the backend differs from the one before it";
    if (HasFailure()) {
        testing_support::WritePng(before, "build/imgui_state_before.png");
        testing_support::WritePng(after, "build/imgui_state_after.png");
    }
}

// On a cleared device every Get gives null or zero, and the backend puts that back.
TEST(ImGuiStateRestore, AClearedDeviceStaysClearedAndItsGetsGiveNulls) {
    testing_support::TestDevice t = testing_support::CreateTestDevice(kSize, kSize);
    ASSERT_TRUE(t.device);
    ID3D10Device* d = t.device.Get();
    d->ClearState();
    const Snapshot cleared = Take(d);
    for (IUnknown* p : Interfaces(cleared)) EXPECT_EQ(nullptr, p);
    EXPECT_EQ(0u, cleared.viewportCount);
    EXPECT_EQ(0u, cleared.scissorCount);
    // The sample mask is the exception among the defaults: all bits are set, since a zero mask
    // would let no sample be written.
    EXPECT_EQ(0xffffffffu, cleared.sampleMask);
    EXPECT_EQ(D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED, cleared.topology);
    com::Ptr<ID3D10Texture2D> panel;
    const com::Ptr<ID3D10RenderTargetView> panelView = PanelTarget(d, panel);
    RenderImGui(d, panelView.Get());
    // RenderImGui left the panel bound, while the cleared snapshot holds no target, so it is
    // unbound before the comparison.
    d->OMSetRenderTargets(0, nullptr, nullptr);
    ExpectSameState(cleared, Take(d));
}

}  // namespace
