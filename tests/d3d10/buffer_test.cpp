// Buffers: description checks, DYNAMIC maps and their ring, STAGING read-back, UpdateSubresource
// and copies.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/d3d10/d3d10_test_util.h"
#include "tests/support/allocation_counter.h"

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

// One object a pixel: every draw discards and rewrites a DYNAMIC vertex buffer (the pixel's quad),
// a DYNAMIC index buffer and the DYNAMIC colour constants, as a program that streams its objects
// does. Thousands of draws a frame go round each ring many times and make it grow.
class DiscardLoop {
public:
    void Init(ID3D10Device* device) {
        m_device = device;
        m_kit.Init(device, ColorPS());
        D3D10_BUFFER_DESC vd{8 * sizeof(Vertex), D3D10_USAGE_DYNAMIC, D3D10_BIND_VERTEX_BUFFER, D3D10_CPU_ACCESS_WRITE, 0};
        ASSERT_EQ(S_OK, device->CreateBuffer(&vd, nullptr, m_vertices.ReleaseAndGetAddressOf()));
        D3D10_BUFFER_DESC id{8, D3D10_USAGE_DYNAMIC, D3D10_BIND_INDEX_BUFFER, D3D10_CPU_ACCESS_WRITE, 0};
        ASSERT_EQ(S_OK, device->CreateBuffer(&id, nullptr, m_indices.ReleaseAndGetAddressOf()));
        ID3D10Buffer* vb = m_vertices.Get();
        const UINT stride = sizeof(Vertex), offset = 0;
        device->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        device->IASetIndexBuffer(m_indices.Get(), DXGI_FORMAT_R16_UINT, 0);
    }

    // The colour object i gets in frame `frame`: distinct for each of 64 x 64 objects.
    static std::uint32_t ColourOf(UINT i, UINT frame) {
        return Pack(static_cast<std::uint8_t>((i + frame * 37) & 255), static_cast<std::uint8_t>((i >> 8) * 16 + frame), 200, 255);
    }

    // Draws object i at pixel (i % w, i / w) of a w x h target, for every pixel.
    void Draw(UINT w, UINT h, UINT frame) {
        for (UINT i = 0; i < w * h; ++i) {
            const float x0 = -1.0f + 2.0f * static_cast<float>(i % w) / static_cast<float>(w);
            const float y1 = 1.0f - 2.0f * static_cast<float>(i / w) / static_cast<float>(h);
            // The object's quad is in one half of the vertices and a whole-target quad in the other,
            // alternating, so that reading another draw's vertices or indices colours the wrong pixels.
            // (Quad() would allocate, and the loop is counted.)
            const float x1 = x0 + 2.0f / static_cast<float>(w), y0 = y1 - 2.0f / static_cast<float>(h);
            const Vertex quad[4] = {{x0, y1, 0.5f, 1, 0, 0}, {x1, y1, 0.5f, 1, 1, 0}, {x0, y0, 0.5f, 1, 0, 1}, {x1, y0, 0.5f, 1, 1, 1}};
            const Vertex whole[4] = {{-1, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 0}, {-1, -1, 0.5f, 1, 0, 1}, {1, -1, 0.5f, 1, 1, 1}};
            const UINT mine = (i % 2) * 4;
            void* p = nullptr;
            ASSERT_EQ(S_OK, m_vertices->Map(D3D10_MAP_WRITE_DISCARD, 0, &p));
            std::memcpy(static_cast<Vertex*>(p) + mine, quad, sizeof quad);
            std::memcpy(static_cast<Vertex*>(p) + (4 - mine), whole, sizeof whole);
            m_vertices->Unmap();
            ASSERT_EQ(S_OK, m_indices->Map(D3D10_MAP_WRITE_DISCARD, 0, &p));
            const std::uint16_t indices[4] = {static_cast<std::uint16_t>(mine), static_cast<std::uint16_t>(mine + 1),
                                              static_cast<std::uint16_t>(mine + 2), static_cast<std::uint16_t>(mine + 3)};
            std::memcpy(p, indices, sizeof indices);
            m_indices->Unmap();
            const std::uint32_t c = ColourOf(i, frame);
            m_kit.SetColor(0, static_cast<float>(c & 255) / 255.0f, static_cast<float>((c >> 8) & 255) / 255.0f,
                           static_cast<float>((c >> 16) & 255) / 255.0f, 1.0f);
            m_device->DrawIndexed(4, 0, 0);
        }
    }

    // How many pixels of the image differ from what frame `frame` drew; the first one in `first`.
    static UINT Wrong(const Image& image, UINT frame, std::string* first) {
        UINT wrong = 0;
        for (UINT i = 0; i < image.width * image.height; ++i) {
            const std::uint32_t got = Rgba(image, i % image.width, i / image.width);
            if (got == ColourOf(i, frame)) continue;
            if (wrong++ == 0) {
                char line[96];
                std::snprintf(line, sizeof line, "object %u: 0x%08x, not 0x%08x", i, got, ColourOf(i, frame));
                *first = line;
            }
        }
        return wrong;
    }

private:
    ID3D10Device* m_device = nullptr;
    DrawKit m_kit;
    com::Ptr<ID3D10Buffer> m_vertices;
    com::Ptr<ID3D10Buffer> m_indices;
};

// Every draw of a frame reads its own data, in the first frames (the rings grow), once the rings
// come round to slots of frames before (their fences signalled), after the swap chain's buffers
// were resized, and on a new device after the old one went away.
TEST_F(BufferTest, EveryDrawOfThousandsReadsWhatItsDiscardWrote) {
    testing_support::ExpectTestRenderer();
    const auto run = [&](const char* when, UINT w, UINT h, UINT frames) {
        SCOPED_TRACE(when);
        DiscardLoop loop;
        loop.Init(device);
        const float black[4] = {0, 0, 0, 1};
        for (UINT frame = 0; frame < frames; ++frame) {
            device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
            loop.Draw(w, h, frame);
            std::string first;
            EXPECT_EQ(0u, DiscardLoop::Wrong(Read(device, t().backBuffer.Get()), frame, &first)) << "frame " << frame << ": " << first;
            ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));
        }
    };
    run("first device", 64, 64, 5);

    device->ClearState();
    t().backBufferRTV.Reset();
    t().backBuffer.Reset();
    ASSERT_EQ(S_OK, t().swapChain->ResizeBuffers(1, 48, 40, DXGI_FORMAT_UNKNOWN, 0));
    ASSERT_EQ(S_OK, t().swapChain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(t().backBuffer.ReleaseAndGetAddressOf())));
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(t().backBuffer.Get(), nullptr, t().backBufferRTV.ReleaseAndGetAddressOf()));
    ID3D10RenderTargetView* rtv = t().backBufferRTV.Get();
    device->OMSetRenderTargets(1, &rtv, nullptr);
    const D3D10_VIEWPORT small{0, 0, 48, 40, 0, 1};
    device->RSSetViewports(1, &small);
    run("after a resize", 48, 40, 3);

    device = nullptr;
    m_t.reset();
    m_t.reset(new testing_support::TestDevice(testing_support::CreateTestDevice(64, 64)));
    ASSERT_TRUE(m_t->device);
    device = m_t->device.Get();
    run("on a new device", 64, 64, 3);
}

// Once the rings have grown to what the frames in flight need (a little over four frames: three
// in flight, the one being drawn, and the slot each buffer is in; on an asynchronous driver the
// ring doubles past that in the eighth frame), a frame of thousands of discarding draws and its
// Present allocate nothing.
TEST_F(BufferTest, AFrameOfDiscardingDrawsAllocatesNothing) {
    DiscardLoop loop;
    loop.Init(device);
    const float black[4] = {0, 0, 0, 1};
    for (UINT frame = 0; frame < 8; ++frame) {
        device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
        loop.Draw(64, 64, frame);
        ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));
    }
    std::uint64_t allocations = 0;
    {
        testing_support::AllocationCounter counter;
        for (UINT frame = 8; frame < 12; ++frame) {
            device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
            loop.Draw(64, 64, frame);
            t().swapChain->Present(0, 0);
        }
        allocations = counter.Allocations();
    }
    EXPECT_EQ(0u, allocations);
}

}  // namespace
}  // namespace d3d10_test
