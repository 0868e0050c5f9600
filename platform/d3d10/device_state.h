// The pipeline state a device has bound, as Direct3D sees it. Every binding is a reference, so an
// object the program released while bound stays valid until it is unbound. ClearState resets this
// to a value-initialised PipelineState.
#pragma once

#include <array>

#include "platform/d3d10/blend_state.h"
#include "platform/d3d10/buffer.h"
#include "platform/d3d10/depth_stencil_state.h"
#include "platform/d3d10/depth_stencil_view.h"
#include "platform/d3d10/input_layout.h"
#include "platform/d3d10/rasterizer_state.h"
#include "platform/d3d10/render_target_view.h"
#include "platform/d3d10/sampler_state.h"
#include "platform/d3d10/shader.h"
#include "platform/d3d10/shader_resource_view.h"

namespace d3d10 {

struct StageBindings {
    std::array<com::Ptr<Buffer>, D3D10_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT> constantBuffers;
    std::array<com::Ptr<ShaderResourceView>, D3D10_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT> resources;
    std::array<com::Ptr<SamplerState>, D3D10_COMMONSHADER_SAMPLER_SLOT_COUNT> samplers;
    UINT resourceEnd = 0;  // one past the highest slot that may hold a view
};

struct VertexBufferBinding {
    com::Ptr<Buffer> buffer;
    UINT stride = 0;
    UINT offset = 0;
};

struct StreamOutputBinding {
    com::Ptr<Buffer> buffer;
    UINT offset = 0;
};

struct PipelineState {
    com::Ptr<InputLayout> inputLayout;
    std::array<VertexBufferBinding, D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> vertexBuffers;
    com::Ptr<Buffer> indexBuffer;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset = 0;
    D3D10_PRIMITIVE_TOPOLOGY topology = D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED;

    com::Ptr<VertexShader> vertexShader;
    com::Ptr<GeometryShader> geometryShader;
    com::Ptr<PixelShader> pixelShader;
    StageBindings stages[3];  // indexed by ShaderStage: vertex, geometry, pixel

    std::array<StreamOutputBinding, D3D10_SO_BUFFER_SLOT_COUNT> streamOutput;

    std::array<com::Ptr<RenderTargetView>, D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT> renderTargets;
    com::Ptr<DepthStencilView> depthStencil;
    com::Ptr<BlendState> blendState;
    float blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UINT sampleMask = 0xffffffffu;
    com::Ptr<DepthStencilState> depthStencilState;
    UINT stencilRef = 0;

    com::Ptr<RasterizerState> rasterizerState;
    std::array<D3D10_VIEWPORT, D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE> viewports{};
    UINT viewportCount = 0;
    std::array<D3D10_RECT, D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE> scissors{};
    UINT scissorCount = 0;
};

}  // namespace d3d10
