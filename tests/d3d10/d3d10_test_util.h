// Helpers for the device tests: shader blobs built from hand-written GLSL, a vertex-buffer
// shortcut, a pixel accessor, and the GL error count check.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d10/d3d10.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/shader_bytecode.h"
#include "tests/support/test_device.h"

namespace d3d10_test {

using testing_support::Image;

inline std::vector<std::uint8_t> Blob(d3d10::ShaderStage stage, const std::string& glsl, std::vector<d3d10::SignatureElement> inputs = {},
                                      std::vector<d3d10::ShaderConstantBuffer> cbs = {}, std::vector<d3d10::ShaderCombinedSampler> samplers = {},
                                      std::vector<d3d10::SignatureElement> outputs = {}) {
    d3d10::ShaderBytecode b;
    b.stage = stage;
    b.glsl = glsl;
    b.inputs = std::move(inputs);
    b.outputs = std::move(outputs);
    b.constantBuffers = std::move(cbs);
    b.samplers = std::move(samplers);
    return d3d10::SerializeShaderBytecode(b);
}

// A signature element: `registers` registers from `location` on.
inline d3d10::SignatureElement Element(const char* name, std::uint32_t index, std::uint32_t location, std::uint32_t components,
                                       std::uint32_t registers = 1, const char* glslName = "") {
    d3d10::SignatureElement e;
    e.semanticName = name;
    e.semanticIndex = index;
    e.location = location;
    e.componentCount = components;
    e.registers = registers;
    e.glslName = glslName;
    return e;
}

// A vertex shader that passes POSITION (float4, clip space) through and TEXCOORD0 on.
inline std::vector<std::uint8_t> PassThroughVS() {
    const std::string glsl = "#version 450\n"
                             "layout(location = 0) in vec4 pos;\n"
                             "layout(location = 1) in vec2 uv;\n"
                             "layout(location = 0) out vec2 vUv;\n"
                             "out gl_PerVertex { vec4 gl_Position; };\n"
                             "void main() { gl_Position = pos; vUv = uv; }\n";
    return Blob(d3d10::ShaderStage::Vertex, glsl, {Element("POSITION", 0, 0, 4), Element("TEXCOORD", 0, 1, 2)}, {}, {},
                {Element("TEXCOORD", 0, 0, 2, 1, "vUv")});
}

// A pixel shader writing a constant colour from cbuffer b0 to every target it names.
inline std::vector<std::uint8_t> ColorPS(int targets = 1) {
    std::string glsl = "#version 450\nlayout(std140, binding = " + std::to_string(d3d10::UniformBinding(d3d10::ShaderStage::Pixel, 0)) +
                       ") uniform C { vec4 color[8]; };\n";
    for (int i = 0; i < targets; ++i) glsl += "layout(location = " + std::to_string(i) + ") out vec4 o" + std::to_string(i) + ";\n";
    glsl += "void main() {\n";
    for (int i = 0; i < targets; ++i) glsl += "  o" + std::to_string(i) + " = color[" + std::to_string(i) + "];\n";
    glsl += "}\n";
    return Blob(d3d10::ShaderStage::Pixel, glsl, {}, {{"C", 0, 128}});
}

// A pixel shader that writes the interpolated TEXCOORD0 as red and green.
inline std::vector<std::uint8_t> TexcoordPS() {
    const std::string glsl = "#version 450\n"
                             "layout(location = GLOWAPP_IN_0) in vec2 vUv;\n"
                             "layout(location = 0) out vec4 o;\n"
                             "void main() { o = vec4(vUv, 0.0, 1.0); }\n";
    return Blob(d3d10::ShaderStage::Pixel, glsl, {Element("TEXCOORD", 0, 0, 2)});
}

// A pixel shader that samples t0 with s0 at the interpolated TEXCOORD0.
inline std::vector<std::uint8_t> TexturePS() {
    const std::string glsl = "#version 450\n"
                             "layout(location = GLOWAPP_IN_0) in vec2 vUv;\n"
                             "layout(binding = " + std::to_string(d3d10::TextureUnit(d3d10::ShaderStage::Pixel, 0)) +
                             ") uniform sampler2D tex;\n"
                             "layout(location = 0) out vec4 o;\n"
                             "void main() { o = texture(tex, vUv); }\n";
    return Blob(d3d10::ShaderStage::Pixel, glsl, {Element("TEXCOORD", 0, 0, 2)}, {}, {{d3d10::TextureUnit(d3d10::ShaderStage::Pixel, 0), 0, 0}});
}

struct Vertex {
    float x, y, z, w;
    float u, v;
};

// Quad covering [x0,x1] x [y0,y1] in clip space (y up), as a clockwise strip, at depth z.
inline std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z = 0.5f) {
    return {{x0, y1, z, 1, 0, 0}, {x1, y1, z, 1, 1, 0}, {x0, y0, z, 1, 0, 1}, {x1, y0, z, 1, 1, 1}};
}

// The pieces most drawing tests share: pass-through VS, a layout for Vertex, a PS.
struct DrawKit {
    com::Ptr<ID3D10VertexShader> vs;
    com::Ptr<ID3D10PixelShader> ps;
    com::Ptr<ID3D10InputLayout> layout;
    com::Ptr<ID3D10Buffer> colors;  // PS cbuffer b0: vec4 color[8]

    void Init(ID3D10Device* device, const std::vector<std::uint8_t>& psBlob) {
        const auto vsBlob = PassThroughVS();
        ASSERT_EQ(S_OK, device->CreateVertexShader(vsBlob.data(), vsBlob.size(), vs.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, device->CreatePixelShader(psBlob.data(), psBlob.size(), ps.ReleaseAndGetAddressOf()));
        const D3D10_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D10_INPUT_PER_VERTEX_DATA, 0},
        };
        ASSERT_EQ(S_OK, device->CreateInputLayout(elements, 2, vsBlob.data(), vsBlob.size(), layout.ReleaseAndGetAddressOf()));
        D3D10_BUFFER_DESC bd{128, D3D10_USAGE_DYNAMIC, D3D10_BIND_CONSTANT_BUFFER, D3D10_CPU_ACCESS_WRITE, 0};
        ASSERT_EQ(S_OK, device->CreateBuffer(&bd, nullptr, colors.ReleaseAndGetAddressOf()));
        device->VSSetShader(vs.Get());
        device->PSSetShader(ps.Get());
        device->IASetInputLayout(layout.Get());
        device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        ID3D10Buffer* cb = colors.Get();
        device->PSSetConstantBuffers(0, 1, &cb);
    }

    void SetColor(int target, float r, float g, float b, float a) {
        void* p = nullptr;
        ASSERT_EQ(S_OK, colors->Map(D3D10_MAP_WRITE_DISCARD, 0, &p));
        const float c[4] = {r, g, b, a};
        std::memcpy(m_colors + target * 4, c, sizeof(c));
        std::memcpy(p, m_colors, sizeof(m_colors));
        colors->Unmap();
    }

    // Uploads the vertices into a fresh buffer and draws them with the bound topology.
    void Draw(ID3D10Device* device, const std::vector<Vertex>& vertices) {
        D3D10_BUFFER_DESC bd{static_cast<UINT>(vertices.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
        D3D10_SUBRESOURCE_DATA init{vertices.data(), 0, 0};
        com::Ptr<ID3D10Buffer> vb;
        ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()));
        ID3D10Buffer* b = vb.Get();
        const UINT stride = sizeof(Vertex), offset = 0;
        device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
        device->Draw(static_cast<UINT>(vertices.size()), 0);
    }

private:
    float m_colors[32] = {};
};

// Creates a texture with the given bind flags and its views.
struct Target {
    com::Ptr<ID3D10Texture2D> texture;
    com::Ptr<ID3D10RenderTargetView> rtv;
    com::Ptr<ID3D10ShaderResourceView> srv;
    com::Ptr<ID3D10DepthStencilView> dsv;
};

inline Target MakeTarget(ID3D10Device* device, UINT w, UINT h, DXGI_FORMAT format, UINT bind) {
    Target t;
    D3D10_TEXTURE2D_DESC d{w, h, 1, 1, format, {1, 0}, D3D10_USAGE_DEFAULT, bind, 0, 0};
    EXPECT_EQ(S_OK, device->CreateTexture2D(&d, nullptr, t.texture.ReleaseAndGetAddressOf()));
    if (!t.texture) return t;
    if (bind & D3D10_BIND_RENDER_TARGET) {
        EXPECT_EQ(S_OK, device->CreateRenderTargetView(t.texture.Get(), nullptr, t.rtv.ReleaseAndGetAddressOf()));
    }
    if (bind & D3D10_BIND_SHADER_RESOURCE) {
        EXPECT_EQ(S_OK, device->CreateShaderResourceView(t.texture.Get(), nullptr, t.srv.ReleaseAndGetAddressOf()));
    }
    if (bind & D3D10_BIND_DEPTH_STENCIL) {
        EXPECT_EQ(S_OK, device->CreateDepthStencilView(t.texture.Get(), nullptr, t.dsv.ReleaseAndGetAddressOf()));
    }
    return t;
}

inline Image Read(ID3D10Device* device, ID3D10Texture2D* texture) { return testing_support::ReadBack(device, texture); }

// Packs bytes as they lie in memory (R first) into one little-endian word.
constexpr std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return r | (g << 8) | (b << 16) | (static_cast<std::uint32_t>(a) << 24);
}

inline std::uint32_t Rgba(const Image& image, UINT x, UINT y) {
    std::uint32_t v;
    std::memcpy(&v, image.At(x, y), 4);
    return v;
}

// Every device test ends with no GL error reported during it.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_errorsBefore = d3d10::GlErrorCount();
        // Built in place: TestDevice's defaulted move copies the window handle, so destroying a
        // moved-from temporary would destroy the window (and unbind the context).
        m_t.reset(new testing_support::TestDevice(testing_support::CreateTestDevice(64, 64)));
        ASSERT_TRUE(m_t->device);
        device = m_t->device.Get();
    }
    void TearDown() override { EXPECT_EQ(m_errorsBefore, d3d10::GlErrorCount()) << "GL errors were reported (see stderr)"; }

    std::unique_ptr<testing_support::TestDevice> m_t;
    testing_support::TestDevice& t() { return *m_t; }
    ID3D10Device* device = nullptr;

private:
    std::uint64_t m_errorsBefore = 0;
};

}  // namespace d3d10_test
