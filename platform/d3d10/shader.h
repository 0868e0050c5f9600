// Vertex, pixel and geometry shaders from shader blobs (shader_bytecode.h): each takes a separable
// GL program for its GLSL from the device's program cache at creation and keeps the reflection the
// device binds by. Geometry shaders are accepted and ignored: nothing here draws with one.
#pragma once

#include <epoxy/gl.h>

#include <vector>

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/shader_bytecode.h"

namespace d3d10 {

// The GL side of a compiled shader, shared by the stage classes.
struct GlShaderProgram {
    GLuint program = 0;
    std::vector<ShaderConstantBuffer> constantBuffers;
    std::vector<ShaderCombinedSampler> samplers;
};

// Parses the blob, checks its stage and compiles it; E_INVALIDARG (and the GL log on stderr)
// when any of that fails. `entry` names the Direct3D call for the message.
HRESULT CompileShaderBlob(Device& device, const void* bytecode, SIZE_T length, ShaderStage stage, const char* entry,
                          GlShaderProgram* out);

template <class Iface, ShaderStage kStage>
class Shader final : public DeviceChild<Iface> {
public:
    static HRESULT Create(Device& device, const void* bytecode, SIZE_T length, const char* entry, Shader** out) {
        GlShaderProgram program;
        const HRESULT hr = CompileShaderBlob(device, bytecode, length, kStage, entry, &program);
        if (FAILED(hr)) return hr;
        *out = new Shader(device, std::move(program));
        return S_OK;
    }

    const GlShaderProgram& Gl() const { return m_program; }

private:
    Shader(Device& device, GlShaderProgram program) : DeviceChild<Iface>(device), m_program(std::move(program)) {}
    ~Shader() override;

    GlShaderProgram m_program;
};

using VertexShader = Shader<ID3D10VertexShader, ShaderStage::Vertex>;
using PixelShader = Shader<ID3D10PixelShader, ShaderStage::Pixel>;
using GeometryShader = Shader<ID3D10GeometryShader, ShaderStage::Geometry>;

}  // namespace d3d10
