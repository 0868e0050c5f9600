// Shader creation: blob parsing and the separable program from the device's program cache, with the
// driver's log on failure.
#include "platform/d3d10/shader.h"

#include <cstdio>
#include <string>

#include "platform/d3d10/device.h"

namespace d3d10 {
namespace {

const char* StageName(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return "vertex";
        case ShaderStage::Geometry: return "geometry";
        case ShaderStage::Pixel: return "pixel";
    }
    return "?";
}

GLenum GlStage(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return GL_VERTEX_SHADER;
        case ShaderStage::Geometry: return GL_GEOMETRY_SHADER;
        case ShaderStage::Pixel: return GL_FRAGMENT_SHADER;
    }
    return GL_VERTEX_SHADER;
}

}  // namespace

HRESULT CompileShaderBlob(Device& device, const void* bytecode, SIZE_T length, ShaderStage stage, const char* entry,
                          GlShaderProgram* out) {
    if (bytecode == nullptr || length == 0) return E_INVALIDARG;
    std::optional<ShaderBytecode> parsed = ParseShaderBytecode(bytecode, length);
    if (!parsed) {
        std::fprintf(stderr, "d3d10: %s: the shader blob is malformed\n", entry);
        return E_INVALIDARG;
    }
    if (parsed->stage != stage) {
        std::fprintf(stderr, "d3d10: %s: the blob holds a %s shader\n", entry, StageName(parsed->stage));
        return E_INVALIDARG;
    }
    out->constantBuffers = std::move(parsed->constantBuffers);
    out->samplers = std::move(parsed->samplers);
    // Geometry shaders are never run, so they are not compiled either.
    if (stage == ShaderStage::Geometry) return S_OK;

    std::string log;
    const GLuint program = device.Programs().Acquire(GlStage(stage), parsed->glsl, &log);
    if (program == 0) {
        std::fprintf(stderr, "d3d10: %s: the %s shader does not compile:\n%s\n", entry, StageName(stage), log.c_str());
        return E_INVALIDARG;
    }
    out->program = program;
    return S_OK;
}

template <class Iface, ShaderStage kStage>
Shader<Iface, kStage>::~Shader() {
    if (m_program.program) this->Owner().Programs().Release(m_program.program, this->Owner().Gl());
}

template class Shader<ID3D10VertexShader, ShaderStage::Vertex>;
template class Shader<ID3D10PixelShader, ShaderStage::Pixel>;
template class Shader<ID3D10GeometryShader, ShaderStage::Geometry>;

}  // namespace d3d10
