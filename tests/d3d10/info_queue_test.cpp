// The debug device: each misuse of the draw and bind paths, done on a debug device, is reported
// with its message ID through ID3D10InfoQueue, once, and the draw is skipped or the binding
// refused (read back); a device
// without the flag has no queue; GetMessage's two-call size protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/d3d10/d3d10_test_util.h"
#include "platform/win/environment.h"

namespace d3d10_test {
namespace {

using testing_support::CreateTestDevice;
using testing_support::TestDevice;

// Misuses the API on purpose on debug devices and checks what the message queue, the bindings and
// the back buffer show afterwards. In the table test each case gets its own Bench, whose Init
// makes a valid draw possible; the case then breaks one thing, twice, and StoredMessages collects
// the result for comparison with the expected IDs. A fresh device per case is essential, because a
// misuse is reported once per device and an earlier case would silence a later one. The other
// tests cover which devices offer a queue, how it shares the device's reference count, and the
// exact size and text of a message.
com::Ptr<ID3D10InfoQueue> QueueOf(ID3D10Device* device) {
    com::Ptr<ID3D10InfoQueue> queue;
    device->QueryInterface(IID_ID3D10InfoQueue, reinterpret_cast<void**>(queue.ReleaseAndGetAddressOf()));
    return queue;
}

// Holds its own copy of the text, because the description read from a message is only usable while
// the buffer passed to GetMessage exists, and that buffer lasts for one loop pass in
// StoredMessages.
struct Stored {
    D3D10_MESSAGE_ID id;
    D3D10_MESSAGE_CATEGORY category;
    D3D10_MESSAGE_SEVERITY severity;
    std::string text;
};

// Reads each message with two calls: the first passes no buffer and gets the size in bytes, the
// second fills a buffer of that size. The messages come out in index order, which the table test
// relies on when it compares ID lists.
std::vector<Stored> StoredMessages(ID3D10InfoQueue* queue) {
    std::vector<Stored> out;
    for (UINT64 i = 0; i < queue->GetNumStoredMessages(); ++i) {
        SIZE_T length = 0;
        EXPECT_EQ(S_OK, queue->GetMessage(i, nullptr, &length));
        // Whole 64-bit words give the message struct the alignment it needs, and the size is
        // rounded up so that nothing is cut off: 61 bytes become (61 + 7) / 8 = 8 words, or 64
        // bytes.
        std::vector<std::uint64_t> storage((length + 7) / 8);
        auto* m = reinterpret_cast<D3D10_MESSAGE*>(storage.data());
        EXPECT_EQ(S_OK, queue->GetMessage(i, m, &length));
        // The byte length includes the terminating zero, which the string must not contain, so one
        // is taken off. This needs a length of at least 1.
        out.push_back({m->ID, m->Category, m->Severity, std::string(m->pDescription, m->DescriptionByteLength - 1)});
    }
    return out;
}

// COM has no call that reads a count, so this takes a reference and returns what Release reports.
// With 3 references the count goes to 4 and back, and the result is 3.
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// A vertex shader that reads POSITION only and writes TEXCOORD0 = 0.
std::vector<std::uint8_t> PositionOnlyVS() {
    // The blob serves only as the signature for CreateInputLayout. A layout with POSITION alone is
    // valid against it, which makes it possible to create one that does not suit the kit's vertex
    // shader.
    const std::string glsl = "#version 450\n"
                             "layout(location = 0) in vec4 pos;\n"
                             "layout(location = 0) out vec2 vUv;\n"
                             "out gl_PerVertex { vec4 gl_Position; };\n"
                             "void main() { gl_Position = pos; vUv = vec2(0.0); }\n";
    return Blob(d3d10::ShaderStage::Vertex, glsl, {Element("POSITION", 0, 0, 4)}, {}, {}, {Element("TEXCOORD", 0, 0, 2, 1, "vUv")});
}

// A geometry shader that takes triangles and passes them on.
std::vector<std::uint8_t> TriangleGS() {
    d3d10::ShaderBytecode b;
    b.stage = d3d10::ShaderStage::Geometry;
    // The primitive is stated twice, here as data beside the shader and in the GLSL as
    // layout(triangles). The two have to agree, so change them together.
    b.geometryInput = d3d10::GeometryPrimitive::Triangle;
    b.geometryOutput = d3d10::GeometryPrimitive::Triangle;
    b.glsl = "#version 450\n"
             "layout(triangles) in;\n"
             "layout(triangle_strip, max_vertices = 3) out;\n"
             "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n"
             "out gl_PerVertex { vec4 gl_Position; };\n"
             "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } EndPrimitive(); }\n";
    return d3d10::SerializeShaderBytecode(b);
}

// One debug device per case, a red full-screen quad ready to draw over a black back buffer.
struct Bench {
    // Declared first and therefore destroyed last, after the kit and the buffers that were created
    // from this device.
    TestDevice t = CreateTestDevice(16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_CREATE_DEVICE_DEBUG);
    DrawKit kit;
    com::Ptr<ID3D10Buffer> vertices;
    com::Ptr<ID3D10Buffer> indices;

    // Kept apart from construction because ASSERT returns from the function it is in, which a
    // constructor does not allow.
    void Init() {
        ID3D10Device* d = t.device.Get();
        kit.Init(d, ColorPS());
        kit.SetColor(0, 1, 0, 0, 1);
        const std::vector<Vertex> quad = Quad(-1, -1, 1, 1);
        D3D10_BUFFER_DESC vd{static_cast<UINT>(quad.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
        D3D10_SUBRESOURCE_DATA vinit{quad.data(), 0, 0};
        ASSERT_EQ(S_OK, d->CreateBuffer(&vd, &vinit, vertices.ReleaseAndGetAddressOf()));
        // The index buffer is created but deliberately left unbound: the case that calls
        // DrawIndexed without an index buffer depends on that, and the index format case binds it
        // itself.
        const std::uint16_t strip[4] = {0, 1, 2, 3};
        D3D10_BUFFER_DESC id{sizeof(strip), D3D10_USAGE_IMMUTABLE, D3D10_BIND_INDEX_BUFFER, 0, 0};
        D3D10_SUBRESOURCE_DATA iinit{strip, 0, 0};
        ASSERT_EQ(S_OK, d->CreateBuffer(&id, &iinit, indices.ReleaseAndGetAddressOf()));
        ID3D10Buffer* vb = vertices.Get();
        const UINT stride = sizeof(Vertex), offset = 0;
        d->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        const float black[4] = {0, 0, 0, 1};
        // Black has a red channel of 0, so a draw that was skipped can be told from one that
        // painted the red quad.
        d->ClearRenderTargetView(t.backBufferRTV.Get(), black);
    }
    // One pixel is enough, since the quad covers the whole 16 by 16 target: the centre reads 255
    // in red if any draw reached it and 0 if only the clear did.
    bool DrewRed() {
        const Image image = Read(t.device.Get(), t.backBuffer.Get());
        return image.At(8, 8)[0] == 255;
    }
};

struct MisuseCase {
    const char* name;
    std::function<void(Bench&)> misuse;  // sets the misuse up and draws
    // The complete list in the order of storing. Whole vectors are compared, so an extra message,
    // a missing one or a different order fails the case.
    std::vector<D3D10_MESSAGE_ID> expected;
    bool drawn;  // the misuse leaves the draw itself valid
};

TEST(InfoQueueTest, EachMisuseIsReportedWithItsIdAndItsDrawSkipped) {
    // The case lambdas capture this by reference, which holds because they run inside this test
    // while it is still in scope.
    const auto draw = [](Bench& b) { b.t.device->Draw(4, 0); };
    const MisuseCase cases[] = {
        {"no vertex shader", [&](Bench& b) { b.t.device->VSSetShader(nullptr); draw(b); },
         {D3D10_MESSAGE_ID_DEVICE_DRAW_VERTEX_SHADER_NOT_SET}, false},
        {"topology undefined",
         [&](Bench& b) { b.t.device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED); draw(b); },
         {D3D10_MESSAGE_ID_DEVICE_IASETPRIMITIVETOPOLOGY_TOPOLOGY_UNDEFINED, D3D10_MESSAGE_ID_DEVICE_DRAW_INVALID_PRIMITIVETOPOLOGY}, false},
        {"topology not one",
         [&](Bench& b) { b.t.device->IASetPrimitiveTopology(static_cast<D3D10_PRIMITIVE_TOPOLOGY>(99)); draw(b); },
         {D3D10_MESSAGE_ID_DEVICE_IASETPRIMITIVETOPOLOGY_TOPOLOGY_UNRECOGNIZED, D3D10_MESSAGE_ID_DEVICE_DRAW_INVALID_PRIMITIVETOPOLOGY}, false},
        {"no input layout", [&](Bench& b) { b.t.device->IASetInputLayout(nullptr); draw(b); },
         {D3D10_MESSAGE_ID_DEVICE_DRAW_INPUTLAYOUT_NOT_SET}, false},
        {"input layout without TEXCOORD0",
         [&](Bench& b) {
             const auto vs = PositionOnlyVS();
             const D3D10_INPUT_ELEMENT_DESC position{"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0};
             com::Ptr<ID3D10InputLayout> layout;
             // Creation succeeds because the layout is checked against the smaller shader passed
             // here. The mismatch only comes up at the draw, where the layout meets the vertex
             // shader that is really bound.
             ASSERT_EQ(S_OK, b.t.device->CreateInputLayout(&position, 1, vs.data(), vs.size(), layout.ReleaseAndGetAddressOf()));
             b.t.device->IASetInputLayout(layout.Get());  // the kit's vertex shader reads TEXCOORD0 too
             draw(b);
         },
         {D3D10_MESSAGE_ID_DEVICE_SHADER_LINKAGE_SEMANTICNAME_NOT_FOUND}, false},
        {"DrawIndexed without an index buffer", [&](Bench& b) { b.t.device->DrawIndexed(4, 0, 0); },
         {D3D10_MESSAGE_ID_DEVICE_DRAW_INDEX_BUFFER_NOT_SET}, false},
        {"index format R8_UINT",
         [&](Bench& b) {
             // The refused format leaves no index buffer bound, so the DrawIndexed that follows
             // adds a second message. That is why this case expects two IDs.
             b.t.device->IASetIndexBuffer(b.indices.Get(), DXGI_FORMAT_R8_UINT, 0);
             b.t.device->DrawIndexed(4, 0, 0);
         },
         {D3D10_MESSAGE_ID_DEVICE_IASETINDEXBUFFER_FORMAT_INVALID, D3D10_MESSAGE_ID_DEVICE_DRAW_INDEX_BUFFER_NOT_SET}, false},
        {"geometry shader of triangles fed points",
         [&](Bench& b) {
             const auto gs = TriangleGS();
             com::Ptr<ID3D10GeometryShader> shader;
             ASSERT_EQ(S_OK, b.t.device->CreateGeometryShader(gs.data(), gs.size(), shader.ReleaseAndGetAddressOf()));
             b.t.device->GSSetShader(shader.Get());
             // Points are a valid topology by themselves; they only clash with the bound geometry
             // shader, so the mismatch is the one message expected.
             b.t.device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_POINTLIST);
             draw(b);
         },
         {D3D10_MESSAGE_ID_DEVICE_DRAW_GS_INPUT_PRIMITIVE_MISMATCH}, false},
        {"DrawAuto with no vertex buffer",
         [&](Bench& b) {
             ID3D10Buffer* none = nullptr;
             const UINT zero = 0;
             // A count of 1 with a null entry empties slot 0, which Init had filled with the quad.
             b.t.device->IASetVertexBuffers(0, 1, &none, &zero, &zero);
             b.t.device->DrawAuto();
         },
         {D3D10_MESSAGE_ID_DEVICE_DRAW_VERTEX_BUFFER_NOT_SET}, false},
        // The slot stays empty; the draw itself is valid and still renders.
        {"a vertex buffer as stream-output target",
         [&](Bench& b) {
             // This buffer was created with the vertex buffer flag alone, so it does not qualify
             // as a stream-output target.
             ID3D10Buffer* target = b.vertices.Get();
             const UINT offset = 0;
             b.t.device->SOSetTargets(1, &target, &offset);
             com::Ptr<ID3D10Buffer> bound;
             b.t.device->SOGetTargets(1, bound.ReleaseAndGetAddressOf(), nullptr);
             EXPECT_FALSE(bound);
             draw(b);
         },
         {D3D10_MESSAGE_ID_SOSETTARGETS_INVALIDBUFFER}, true},
        // Input and output hazards: Direct3D binds null instead and its debug layer warns.
        {"a render target as pixel-shader resource",
         [&](Bench& b) {
             // The texture carries both bind flags, so each view is valid by itself and only
             // having both bound at once is wrong.
             Target extra = MakeTarget(b.t.device.Get(), 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
             // The back buffer stays in slot 0 so that the red quad remains visible to DrewRed.
             // The extra target sits in slot 1 only to be bound for output.
             ID3D10RenderTargetView* targets[2] = {b.t.backBufferRTV.Get(), extra.rtv.Get()};
             b.t.device->OMSetRenderTargets(2, targets, nullptr);
             ID3D10ShaderResourceView* view = extra.srv.Get();
             b.t.device->PSSetShaderResources(0, 1, &view);
             com::Ptr<ID3D10ShaderResourceView> bound;
             b.t.device->PSGetShaderResources(0, 1, bound.ReleaseAndGetAddressOf());
             EXPECT_FALSE(bound);
             draw(b);
         },
         {D3D10_MESSAGE_ID_DEVICE_PSSETSHADERRESOURCES_HAZARD}, true},
        {"a render target as vertex-shader resource",
         [&](Bench& b) {
             Target extra = MakeTarget(b.t.device.Get(), 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
             ID3D10RenderTargetView* targets[2] = {b.t.backBufferRTV.Get(), extra.rtv.Get()};
             b.t.device->OMSetRenderTargets(2, targets, nullptr);
             ID3D10ShaderResourceView* view = extra.srv.Get();
             // The vertex stage has its own message ID, so it needs a case separate from the pixel
             // shader's even though the conflict is the same.
             b.t.device->VSSetShaderResources(2, 1, &view);
             draw(b);
         },
         {D3D10_MESSAGE_ID_DEVICE_VSSETSHADERRESOURCES_HAZARD}, true},
        {"a shader resource made a render target",
         [&](Bench& b) {
             Target extra = MakeTarget(b.t.device.Get(), 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
             ID3D10ShaderResourceView* view = extra.srv.Get();
             b.t.device->PSSetShaderResources(1, 1, &view);
             ID3D10RenderTargetView* targets[2] = {b.t.backBufferRTV.Get(), extra.rtv.Get()};
             // The reverse order of the cases above: the view is bound first and is valid until
             // its texture becomes a target here. The output binding wins and pixel-shader slot 1
             // is emptied, as the read-back confirms.
             b.t.device->OMSetRenderTargets(2, targets, nullptr);
             com::Ptr<ID3D10ShaderResourceView> bound;
             b.t.device->PSGetShaderResources(1, 1, bound.ReleaseAndGetAddressOf());
             EXPECT_FALSE(bound);
             draw(b);
         },
         {D3D10_MESSAGE_ID_DEVICE_OMSETRENDERTARGETS_HAZARD}, true},
        {"a stream-output target as vertex buffer",
         [&](Bench& b) {
             D3D10_BUFFER_DESC bd{256, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER | D3D10_BIND_STREAM_OUTPUT, 0, 0};
             com::Ptr<ID3D10Buffer> stream;
             // No initial data is needed, because this case never draws. Its drawn flag is false
             // simply because the back buffer keeps the black of the clear.
             ASSERT_EQ(S_OK, b.t.device->CreateBuffer(&bd, nullptr, stream.ReleaseAndGetAddressOf()));
             ID3D10Buffer* buffer = stream.Get();
             const UINT stride = sizeof(Vertex), offset = 0;
             b.t.device->SOSetTargets(1, &buffer, &offset);
             b.t.device->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
             // Empties the stream-output slots so that the repeated run starts with none bound.
             b.t.device->SOSetTargets(0, nullptr, nullptr);
         },
         {D3D10_MESSAGE_ID_DEVICE_IASETVERTEXBUFFERS_HAZARD}, false},
        {"a vertex buffer made a stream-output target",
         [&](Bench& b) {
             // The buffer holds the real quad, so a draw that still read it after it became a
             // target would paint red and fail the case. Its usage is DEFAULT because an immutable
             // buffer could not be written by stream output.
             const std::vector<Vertex> quad = Quad(-1, -1, 1, 1);
             D3D10_BUFFER_DESC bd{static_cast<UINT>(quad.size() * sizeof(Vertex)), D3D10_USAGE_DEFAULT,
                                  D3D10_BIND_VERTEX_BUFFER | D3D10_BIND_STREAM_OUTPUT, 0, 0};
             D3D10_SUBRESOURCE_DATA init{quad.data(), 0, 0};
             com::Ptr<ID3D10Buffer> both;
             ASSERT_EQ(S_OK, b.t.device->CreateBuffer(&bd, &init, both.ReleaseAndGetAddressOf()));
             ID3D10Buffer* buffer = both.Get();
             const UINT stride = sizeof(Vertex), offset = 0;
             b.t.device->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
             b.t.device->SOSetTargets(1, &buffer, &offset);  // empties vertex-buffer slot 0: nothing to draw
             draw(b);
             b.t.device->SOSetTargets(0, nullptr, nullptr);
         },
         {D3D10_MESSAGE_ID_DEVICE_SOSETTARGETS_HAZARD}, false},
    };
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The error count is not tied to one device, so it is compared with its value before the
        // case rather than with 0.
        const std::uint64_t errorsBefore = d3d10::GlErrorCount();
        Bench b;
        ASSERT_TRUE(b.t.device);
        b.Init();
        com::Ptr<ID3D10InfoQueue> queue = QueueOf(b.t.device.Get());
        ASSERT_TRUE(queue);
        // Proves that the messages read later come from the misuse and not from Init.
        ASSERT_EQ(0u, queue->GetNumStoredMessages()) << "the valid set-up reported something";
        c.misuse(b);
        c.misuse(b);  // the same misuse again: the same message, not stored twice
        const std::vector<Stored> stored = StoredMessages(queue.Get());
        std::vector<D3D10_MESSAGE_ID> ids;
        for (const Stored& s : stored) ids.push_back(s.id);
        EXPECT_EQ(c.expected, ids);
        for (const Stored& s : stored) EXPECT_FALSE(s.text.empty());
        // Checked after both runs, so a draw that got through in either of them would show.
        EXPECT_EQ(c.drawn, b.DrewRed());
        EXPECT_EQ(errorsBefore, d3d10::GlErrorCount());
    }
}

TEST(InfoQueueTest, OnlyADebugDeviceHasAQueueAndItSharesTheDevicesCount) {
    struct Case {
        const char* name;
        UINT flags;
        const char* env;  // GLOWAPP_D3D10_DEBUG, or null for unset
        bool queue;
    };
    const Case cases[] = {
        {"no flag", 0, nullptr, false},
        {"the debug flag", D3D10_CREATE_DEVICE_DEBUG, nullptr, true},
        {"the environment", 0, "1", true},
        {"the environment switched off", 0, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the variable is set, then read by ReadEnvironment, and only then is
        // the device created. It is removed and read again before the first ASSERT, so a failing
        // row cannot leave debugging switched on for other tests.
        if (c.env) setenv("GLOWAPP_D3D10_DEBUG", c.env, 1);
        win::ReadEnvironment();
        TestDevice t = CreateTestDevice(16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, c.flags);
        unsetenv("GLOWAPP_D3D10_DEBUG");
        win::ReadEnvironment();
        ASSERT_TRUE(t.device);
        const ULONG before = References(t.device.Get());
        // A pointer that is neither null nor usable shows whether a failed query really writes
        // null to its output.
        ID3D10InfoQueue* queue = reinterpret_cast<ID3D10InfoQueue*>(0x1);
        const HRESULT hr = t.device->QueryInterface(IID_ID3D10InfoQueue, reinterpret_cast<void**>(&queue));
        if (!c.queue) {
            EXPECT_EQ(E_NOINTERFACE, hr);
            EXPECT_EQ(nullptr, queue);
            // A refused query must not leave a reference behind on the device.
            EXPECT_EQ(before, References(t.device.Get()));
            continue;
        }
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(before + 1, References(t.device.Get())) << "the queue's reference is the device's";
        ID3D10Device* back = nullptr;
        // The queue leads back to the very same device pointer. This takes one more reference,
        // which has to be released before the final count is compared.
        ASSERT_EQ(S_OK, queue->QueryInterface(ID3D10Device::kIid, reinterpret_cast<void**>(&back)));
        EXPECT_EQ(t.device.Get(), back);
        back->Release();
        // Releasing the queue returns the device's own count: if it was 3 before the query, it was
        // 4 while the queue was held and is 3 again here.
        EXPECT_EQ(before, queue->Release());
    }
}

TEST(InfoQueueTest, MessagesAreReadWithTheTwoCallProtocolAndPrintedOnce) {
    Bench b;
    ASSERT_TRUE(b.t.device);
    b.Init();
    com::Ptr<ID3D10InfoQueue> queue = QueueOf(b.t.device.Get());
    ASSERT_TRUE(queue);
    b.t.device->VSSetShader(nullptr);
    ::testing::internal::CaptureStderr();
    // Three identical misuses must give one line on stderr and one stored message.
    for (int i = 0; i < 3; ++i) b.t.device->Draw(4, 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    EXPECT_NE(std::string::npos, err.find("#341 DEVICE_DRAW_VERTEX_SHADER_NOT_SET")) << err;

    ASSERT_EQ(1u, queue->GetNumStoredMessages());
    SIZE_T length = 0;
    ASSERT_EQ(S_OK, queue->GetMessage(0, nullptr, &length));
    ASSERT_GT(length, sizeof(D3D10_MESSAGE));
    // Always enough room, at the price of a spare word at times: 80 bytes give 11 words, or 88
    // bytes.
    std::vector<std::uint64_t> storage(length / 8 + 1);
    auto* m = reinterpret_cast<D3D10_MESSAGE*>(storage.data());
    // One byte short is the closest size that must be refused. It has its own variable so that
    // length still holds the full size for the next call.
    SIZE_T tooSmall = length - 1;
    EXPECT_EQ(DXGI_ERROR_MORE_DATA, queue->GetMessage(0, m, &tooSmall));
    ASSERT_EQ(S_OK, queue->GetMessage(0, m, &length));
    EXPECT_EQ(D3D10_MESSAGE_ID_DEVICE_DRAW_VERTEX_SHADER_NOT_SET, m->ID);
    EXPECT_EQ(D3D10_MESSAGE_CATEGORY_EXECUTION, m->Category);
    EXPECT_EQ(D3D10_MESSAGE_SEVERITY_ERROR, m->Severity);
    EXPECT_EQ(std::strlen(m->pDescription) + 1, m->DescriptionByteLength);
    // The size is exact: the struct followed by the text with its terminating zero, so a text of
    // 39 characters adds 40 bytes.
    EXPECT_EQ(sizeof(D3D10_MESSAGE) + m->DescriptionByteLength, length);
    EXPECT_EQ(0, std::strncmp(m->pDescription, "Draw: ", 6)) << m->pDescription;
    EXPECT_NE(std::string::npos, err.find(m->pDescription)) << "stderr carries the stored sentence";
    // With one message stored, index 1 is the first one out of range. The next line uses a valid
    // index, so there the missing length pointer alone causes the error.
    EXPECT_EQ(E_INVALIDARG, queue->GetMessage(1, nullptr, &length));
    EXPECT_EQ(E_INVALIDARG, queue->GetMessage(0, nullptr, nullptr));

    queue->ClearStoredMessages();
    EXPECT_EQ(0u, queue->GetNumStoredMessages());
    // Clearing removes the stored messages but not the device's record of what it has reported, so
    // the same misuse stays silent.
    b.t.device->Draw(4, 0);
    EXPECT_EQ(0u, queue->GetNumStoredMessages()) << "a misuse is reported once per device";
    EXPECT_EQ(E_NOTIMPL, queue->SetBreakOnSeverity(D3D10_MESSAGE_SEVERITY_ERROR, TRUE));
}

}  // namespace
}  // namespace d3d10_test
