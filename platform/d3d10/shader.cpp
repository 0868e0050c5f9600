// Shader creation: blob parsing and separable-program compilation with the driver's log on failure.
#include "platform/d3d10/shader.h"

#include <cstdio>
#include <string>

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_debug.h"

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

HRESULT CompileShaderBlob(const void* bytecode, SIZE_T length, ShaderStage stage, const char* entry, GlShaderProgram* out) {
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

    const char* source = parsed->glsl.c_str();
    const GLuint program = glCreateShaderProgramv(GlStage(stage), 1, &source);
    GLint linked = GL_FALSE;
    if (program) glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::string log;
        if (program) {
            GLint size = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
            log.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
            if (size > 0) glGetProgramInfoLog(program, size, nullptr, log.data());
            glDeleteProgram(program);
        }
        std::fprintf(stderr, "d3d10: %s: the %s shader does not compile:\n%s\n", entry, StageName(stage), log.c_str());
        return E_INVALIDARG;
    }
    out->program = program;
    return S_OK;
}

template <class Iface, ShaderStage kStage>
Shader<Iface, kStage>::~Shader() {
    if (m_program.program) {
        this->Owner().ForgetProgram(m_program.program);
        glDeleteProgram(m_program.program);
    }
}

template <class Iface, ShaderStage kStage>
void Shader<Iface, kStage>::LabelGl(std::string_view label) {
    LabelGlObject(GL_PROGRAM, m_program.program, label);
}

template class Shader<ID3D10VertexShader, ShaderStage::Vertex>;
template class Shader<ID3D10PixelShader, ShaderStage::Pixel>;
template class Shader<ID3D10GeometryShader, ShaderStage::Geometry>;

}  // namespace d3d10
