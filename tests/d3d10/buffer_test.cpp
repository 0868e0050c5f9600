// Buffers: description checks, DYNAMIC maps, STAGING read-back, UpdateSubresource and copies.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

class BufferTest : public DeviceTest {
protected:
    std::vector<std::uint8_t> ReadBuffer(ID3D10Buffer* buffer) {
        D3D10_BUFFER_DESC d{};
        buffer->GetDesc(&d);
        D3D10_BUFFER_DESC sd{d.ByteWidth, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ, 0};
        com::Ptr<ID3D10Buffer> staging;
        EXPECT_EQ(S_OK, device->CreateBuffer(&sd, nullptr, staging.ReleaseAndGetAddressOf()));
        device->CopyResource(staging.Get(), buffer);
        void* p = nullptr;
        EXPECT_EQ(S_OK, staging->Map(D3D10_MAP_READ, 0, &p));
        std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + d.ByteWidth);
        staging->Unmap();
        return bytes;
    }
};

TEST_F(BufferTest, DescriptionsAreChecked) {
    struct Case {
        const char* name;
        D3D10_BUFFER_DESC desc;
        bool initialData;
        HRESULT expected;
    };
    const Case cases[] = {
        {"vertex", {64, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0}, false, S_OK},
        {"dynamic constants", {64, D3D10_USAGE_DYNAMIC, D3D10_BIND_CONSTANT_BUFFER, D3D10_CPU_ACCESS_WRITE, 0}, false, S_OK},
        {"staging", {64, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ | D3D10_CPU_ACCESS_WRITE, 0}, false, S_OK},
        {"zero size", {0, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0}, false, E_INVALIDARG},
        {"constants not a multiple of 16", {20, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER, 0, 0}, false, E_INVALIDARG},
        {"constants with another bind flag", {64, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER | D3D10_BIND_VERTEX_BUFFER, 0, 0}, false, E_INVALIDARG},
        {"immutable without data", {64, D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0}, false, E_INVALIDARG},
        {"dynamic without CPU write", {64, D3D10_USAGE_DYNAMIC, D3D10_BIND_VERTEX_BUFFER, 0, 0}, false, E_INVALIDARG},
        {"default with CPU access", {64, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, D3D10_CPU_ACCESS_READ, 0}, false, E_INVALIDARG},
        {"staging with a bind flag", {64, D3D10_USAGE_STAGING, D3D10_BIND_VERTEX_BUFFER, D3D10_CPU_ACCESS_READ, 0}, false, E_INVALIDARG},
        {"render-target bind", {64, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0, 0}, false, E_INVALIDARG},
    };
    std::vector<std::uint8_t> data(64, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D10_SUBRESOURCE_DATA init{data.data(), 0, 0};
        com::Ptr<ID3D10Buffer> b;
        EXPECT_EQ(c.expected, device->CreateBuffer(&c.desc, c.initialData ? &init : nullptr, b.ReleaseAndGetAddressOf()));
        if (b) {
            D3D10_BUFFER_DESC back{};
            b->GetDesc(&back);
            EXPECT_EQ(c.desc.ByteWidth, back.ByteWidth);
            EXPECT_EQ(c.desc.Usage, back.Usage);
        }
    }
}

TEST_F(BufferTest, InitialDataUpdatesAndCopies) {
    std::vector<std::uint8_t> data(64);
    std::iota(data.begin(), data.end(), 0);
    D3D10_BUFFER_DESC d{64, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{data.data(), 0, 0};
    com::Ptr<ID3D10Buffer> a, b;
    ASSERT_EQ(S_OK, device->CreateBuffer(&d, &init, a.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreateBuffer(&d, nullptr, b.ReleaseAndGetAddressOf()));
    EXPECT_EQ(data, ReadBuffer(a.Get()));

    const std::uint8_t patch[4] = {200, 201, 202, 203};
    const D3D10_BOX box{8, 0, 0, 12, 1, 1};
    device->UpdateSubresource(a.Get(), 0, &box, patch, 0, 0);
    std::copy(patch, patch + 4, data.begin() + 8);
    device->CopyResource(b.Get(), a.Get());
    EXPECT_EQ(data, ReadBuffer(b.Get()));

    // Staging to GPU: written through a map, copied up, read back.
    D3D10_BUFFER_DESC sd{64, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_WRITE, 0};
    com::Ptr<ID3D10Buffer> upload;
    ASSERT_EQ(S_OK, device->CreateBuffer(&sd, nullptr, upload.ReleaseAndGetAddressOf()));
    void* p = nullptr;
    ASSERT_EQ(S_OK, upload->Map(D3D10_MAP_WRITE, 0, &p));
    std::memset(p, 9, 64);
    upload->Unmap();
    device->CopyResource(b.Get(), upload.Get());
    EXPECT_EQ(std::vector<std::uint8_t>(64, 9), ReadBuffer(b.Get()));
}

TEST_F(BufferTest, MapRules) {
    D3D10_BUFFER_DESC dd{16, D3D10_USAGE_DYNAMIC, D3D10_BIND_CONSTANT_BUFFER, D3D10_CPU_ACCESS_WRITE, 0};
    com::Ptr<ID3D10Buffer> dynamic;
    ASSERT_EQ(S_OK, device->CreateBuffer(&dd, nullptr, dynamic.ReleaseAndGetAddressOf()));
    void* p = nullptr;
    EXPECT_EQ(E_INVALIDARG, dynamic->Map(D3D10_MAP_READ, 0, &p));
    EXPECT_EQ(S_OK, dynamic->Map(D3D10_MAP_WRITE_DISCARD, 0, &p));
    EXPECT_EQ(E_INVALIDARG, dynamic->Map(D3D10_MAP_WRITE_DISCARD, 0, &p)) << "already mapped";
    dynamic->Unmap();

    D3D10_BUFFER_DESC sd{16, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ, 0};
    com::Ptr<ID3D10Buffer> staging;
    ASSERT_EQ(S_OK, device->CreateBuffer(&sd, nullptr, staging.ReleaseAndGetAddressOf()));
    EXPECT_EQ(E_INVALIDARG, staging->Map(D3D10_MAP_WRITE, 0, &p)) << "no CPU write access";
    EXPECT_EQ(E_INVALIDARG, staging->Map(D3D10_MAP_WRITE_DISCARD, 0, &p));

    D3D10_BUFFER_DESC gd{16, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    com::Ptr<ID3D10Buffer> gpu;
    ASSERT_EQ(S_OK, device->CreateBuffer(&gd, nullptr, gpu.ReleaseAndGetAddressOf()));
    EXPECT_EQ(E_INVALIDARG, gpu->Map(D3D10_MAP_WRITE_DISCARD, 0, &p));
}

TEST_F(BufferTest, DynamicConstantsChangeBetweenDraws) {
    DrawKit kit;
    kit.Init(device, ColorPS());
    Target other = MakeTarget(device, 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET);
    kit.SetColor(0, 1, 0, 0, 1);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    ID3D10RenderTargetView* rtv = other.rtv.Get();
    device->OMSetRenderTargets(1, &rtv, nullptr);
    kit.SetColor(0, 0, 0, 1, 1);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(Pack(255, 0, 0, 255), Rgba(Read(device, t().backBuffer.Get()), 7, 7));
    EXPECT_EQ(Pack(0, 0, 255, 255), Rgba(Read(device, other.texture.Get()), 7, 7));
}

// The sprite's pattern: every frame a DISCARD map, a different number of vertices written, then
// drawn from.
TEST_F(BufferTest, DiscardedDynamicVerticesDrawWhatWasWritten) {
    DrawKit kit;
    kit.Init(device, ColorPS());
    kit.SetColor(0, 0, 1, 0, 1);
    D3D10_BUFFER_DESC d{64 * sizeof(Vertex), D3D10_USAGE_DYNAMIC, D3D10_BIND_VERTEX_BUFFER, D3D10_CPU_ACCESS_WRITE, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(S_OK, device->CreateBuffer(&d, nullptr, vb.ReleaseAndGetAddressOf()));
    ID3D10Buffer* b = vb.Get();
    const UINT stride = sizeof(Vertex), offset = 0;
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    ID3D10RenderTargetView* rtv = t().backBufferRTV.Get();
    const float black[4] = {0, 0, 0, 1};
    // Two quads (left and right halves), then only the left one in the same place.
    const std::vector<std::vector<Vertex>> frames = {
        [] { auto v = Quad(-1, -1, 0, 1); auto r = Quad(0, -1, 1, 1); v.insert(v.end(), r.begin(), r.end()); return v; }(),
        Quad(-1, -1, 0, 1),
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        void* p = nullptr;
        ASSERT_EQ(S_OK, vb->Map(D3D10_MAP_WRITE_DISCARD, 0, &p));
        std::memcpy(p, frames[f].data(), frames[f].size() * sizeof(Vertex));
        vb->Unmap();
        device->ClearRenderTargetView(rtv, black);
        for (UINT q = 0; q < frames[f].size() / 4; ++q) device->Draw(4, q * 4);
        const Image image = Read(device, t().backBuffer.Get());
        EXPECT_EQ(Pack(0, 255, 0, 255), Rgba(image, 10, 30)) << "frame " << f;
        EXPECT_EQ(f == 0 ? Pack(0, 255, 0, 255) : Pack(0, 0, 0, 255), Rgba(image, 50, 30)) << "frame " << f;
    }
}

}  // namespace
}  // namespace d3d10_test
