// Vertex, pixel and geometry shaders from shader blobs (shader_bytecode.h): each takes a separable
// GL program for its GLSL from the device's program cache (program_cache.h) at creation and keeps
// the reflection the device binds by. Geometry and pixel shaders link to the stage before them by signature: their inputs are placed where the
// producer writes the same semantic name and index, with one program per placement, made at the
// first draw that needs it and kept. A geometry shader can stream out (transform feedback through
// GLSL xfb qualifiers); one made from a vertex shader blob streams that vertex shader's outputs and
// runs in place of the bound vertex shader, as no geometry stage is needed for it. An input may
// read fewer components than its producer writes, and registers the producer writes as one matrix
// or several vectors in either form. Left out: an input whose producer writes its semantic with
// another scalar type (it gets a location nothing writes, so it reads undefined values),
// appending to a stream-output buffer across bindings.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/program_cache.h"
#include "platform/d3d10/shader_bytecode.h"

namespace d3d10 {

// The GL side of a compiled shader, shared by the stage classes.
class GlShaderProgram {
public:
    GlShaderProgram() = default;
    GlShaderProgram(GlShaderProgram&&) noexcept;
    GlShaderProgram& operator=(GlShaderProgram&&) noexcept;
    ~GlShaderProgram();

    // Parses the blob, checks its stage and compiles it; E_INVALIDARG (and the GL log on stderr)
    // when any of that fails. `entry` names the Direct3D call for the message. With stream output
    // the blob may hold a vertex shader (`stage` is then still Geometry).
    // Programs come from `programs` and go back to it.
    HRESULT Create(ProgramCache& programs, const void* bytecode, SIZE_T length, ShaderStage stage, const char* entry,
                   const D3D10_SO_DECLARATION_ENTRY* so = nullptr, UINT soEntries = 0, UINT soStride = 0);

    // The program for inputs fed by `producer` (null: the inputs' own registers). Compiles a new
    // placement once and keeps it; 0 when that compile fails.
    GLuint ProgramFor(const GlShaderProgram* producer);
    GLuint Program() const { return m_program; }
    // The debug label of every program this object made and makes (a program shared with another
    // shader of the same GLSL carries the label given last).
    void SetLabel(std::string_view label);
    // Every program this object holds.
    template <class F>
    void ForEachProgram(F&& f) const {
        if (m_program) f(m_program);
        for (GLuint p : m_placements) f(p);
    }

    const std::vector<ShaderConstantBuffer>& ConstantBuffers() const { return m_constantBuffers; }
    const std::vector<ShaderCombinedSampler>& Samplers() const { return m_samplers; }
    const std::vector<SignatureElement>& Inputs() const { return m_inputs; }
    const std::vector<SignatureElement>& Outputs() const { return m_outputs; }
    GeometryPrimitive GeometryInput() const { return m_geometryInput; }
    GeometryPrimitive GeometryOutput() const { return m_geometryOutput; }
    bool StreamsOut() const { return m_streamOut; }
    // Stream output from a vertex shader blob: the program belongs in the vertex stage.
    bool RunsAsVertexShader() const { return m_vertexStage; }
    // Bytes per vertex written to each stream-output slot (0: the slot is not written).
    const std::array<UINT, D3D10_SO_BUFFER_SLOT_COUNT>& StreamStrides() const { return m_streamStrides; }

private:
    struct Variant {
        std::uint64_t producer = 0;
        std::array<std::uint8_t, kMaxVaryingRegisters> locations{};
        GLuint program = 0;
    };
    HRESULT AddStreamOutput(const D3D10_SO_DECLARATION_ENTRY* so, UINT entries, UINT stride, const char* entry);
    GLuint Compile(const std::array<std::uint8_t, kMaxVaryingRegisters>& locations, const char* entry) const;
    void Release();

    ProgramCache* m_programs = nullptr;
    GLuint m_program = 0;
    std::uint64_t m_serial = 0;  // tells producers apart without comparing signatures at each draw
    ShaderStage m_stage = ShaderStage::Vertex;
    bool m_vertexStage = false;
    bool m_streamOut = false;
    GeometryPrimitive m_geometryInput = GeometryPrimitive::None;
    GeometryPrimitive m_geometryOutput = GeometryPrimitive::None;
    std::string m_header;  // the #version line
    std::string m_body;    // the rest, stream-output capture included
    std::vector<SignatureElement> m_inputs;
    std::vector<SignatureElement> m_outputs;
    std::uint32_t m_writtenLocations = 0;  // output locations, one bit each, captures included
    std::array<std::uint8_t, kMaxVaryingRegisters> m_ownLocations{};
    std::array<UINT, D3D10_SO_BUFFER_SLOT_COUNT> m_streamStrides{};
    std::vector<ShaderConstantBuffer> m_constantBuffers;
    std::vector<ShaderCombinedSampler> m_samplers;
    std::vector<Variant> m_variants;   // one per producer seen
    std::vector<GLuint> m_placements;  // the programs besides m_program, each once
    std::string m_label;
};

template <class Iface, ShaderStage kStage>
class Shader final : public DeviceChild<Iface> {
public:
    static HRESULT Create(Device& device, const void* bytecode, SIZE_T length, const char* entry, Shader** out,
                          const D3D10_SO_DECLARATION_ENTRY* so = nullptr, UINT soEntries = 0, UINT soStride = 0);

    GlShaderProgram& Gl() { return m_program; }
    const GlShaderProgram& Gl() const { return m_program; }

private:
    Shader(Device& device, GlShaderProgram program) : DeviceChild<Iface>(device), m_program(std::move(program)) {
        this->SetDefaultLabel(kStage == ShaderStage::Vertex ? "VertexShader" : kStage == ShaderStage::Pixel ? "PixelShader" : "GeometryShader");
    }
    ~Shader() override = default;
    void LabelGl(std::string_view label) override;

    GlShaderProgram m_program;
};

using VertexShader = Shader<ID3D10VertexShader, ShaderStage::Vertex>;
using PixelShader = Shader<ID3D10PixelShader, ShaderStage::Pixel>;
using GeometryShader = Shader<ID3D10GeometryShader, ShaderStage::Geometry>;

}  // namespace d3d10
