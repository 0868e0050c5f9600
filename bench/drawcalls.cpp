// The draw-call benchmark: a Direct3D 10 program written as one for Windows is, against the
// layer's public headers only (<windows.h>, <d3d10.h>, <d3dcompiler.h>), with SDL for the window a
// Windows program would make with CreateWindow. Each frame draws -draws:N objects into the 256x256
// back buffer: one quad (4 vertices, 6 16-bit indices, one input layout), one vertex and one pixel
// shader, one DYNAMIC 80-byte constant buffer rewritten with Map(WRITE_DISCARD) before every draw
// (a float4x4 for the vertex shader, a float4 colour for the pixel shader, bound to slot 0 of
// both), eight 64x64 RGBA8 textures of which the bound one changes before every 8th draw, two blend
// states (opaque, alpha) changed before every 32nd draw, DrawIndexed(6, 0, 0); Present(0, 0)
// ends the frame. bench/drawcalls_gl.cpp is the same scene on OpenGL 4.5.
//
//   drawcalls [-draws:N] [-frames:F] [-warmup:W]
//
// Prints draws=N frames=F cpu_us_per_draw=X cpu_us_per_frame=Y for the frames after the warm-up.
#include <SDL2/SDL.h>
#include <d3d10.h>
#include <d3dcompiler.h>
#include <windows.h>

#include <array>

#include "drawcalls_scene.h"

namespace {

// One source serves both stages, since Compile is called once with VS and once with PS as the
// entry. The cbuffer must match ObjectConstants byte for byte: 64 bytes of matrix, then 16 of
// colour. With row_major and the vector on the left of mul, the fourth row is the translation. For
// a single object the scale is 0.9 and the translation 0, so corner (-1, 1) lands at (-0.9, 0.9).
const char kShaders[] = R"(
cbuffer Object : register(b0) {
    row_major float4x4 transform;
    float4 colour;
};
Texture2D tex : register(t0);
SamplerState linearClamp : register(s0);

struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut VS(float2 position : POSITION, float2 uv : TEXCOORD0) {
    VertexOut o;
    o.position = mul(float4(position, 0.0, 1.0), transform);
    o.uv = uv;
    return o;
}

float4 PS(VertexOut i) : SV_Target {
    return tex.Sample(linearClamp, i.uv) * colour;
}
)";

template <class T>
void SafeRelease(T*& p) {
    // Null is accepted, so a pointer that was never filled can be passed. The parameter is a
    // reference, so the caller's own variable is cleared and a second call does nothing.
    if (p) p->Release();
    p = nullptr;
}

// Returns a blob whose single reference belongs to the caller. A shader that does not compile ends
// the process, so callers use the result without a null test.
ID3D10Blob* Compile(const char* entry, const char* target) {
    ID3D10Blob* code = nullptr;
    ID3D10Blob* errors = nullptr;
    // The array's size counts the terminating zero, which is not part of the source, hence the -
    // 1.
    const HRESULT hr = D3DCompile(kShaders, sizeof kShaders - 1, "drawcalls.hlsl", nullptr, nullptr, entry, target, 0, 0, &code, &errors);
    if (FAILED(hr)) {
        // A failure may come without a message blob, so the text falls back to a fixed string.
        std::fprintf(stderr, "drawcalls: %s does not compile: %s\n", entry,
                     errors ? static_cast<const char*>(errors->GetBufferPointer()) : "(no messages)");
        std::exit(1);
    }
    // A successful compile can still hand back warnings in this blob, so it is released here too.
    SafeRelease(errors);
    return code;
}

// Ends the process with code 1 and releases nothing. The other exit codes are 2 for SDL, 3 for the
// window and 4 for references left over at the end.
void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        std::fprintf(stderr, "drawcalls: %s failed: 0x%08x\n", what, static_cast<unsigned>(hr));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace drawcalls;
    const Options opt = ParseOptions(argc, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "drawcalls: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* window = SDL_CreateWindow("drawcalls", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kTargetSize, kTargetSize,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::fprintf(stderr, "drawcalls: %s\n", SDL_GetError());
        return 3;
    }

    // Fields not set below stay zero, which gives sample quality 0, the discard swap effect and no
    // flags.
    DXGI_SWAP_CHAIN_DESC sd;
    ZeroMemory(&sd, sizeof sd);
    sd.BufferDesc.Width = kTargetSize;
    sd.BufferDesc.Height = kTargetSize;
    sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.SampleDesc.Count = 1;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = 1;
    // The window handle given to the swap chain is the SDL window pointer itself, so the window
    // has to outlive the swap chain.
    sd.OutputWindow = reinterpret_cast<HWND>(window);
    sd.Windowed = TRUE;
    IDXGISwapChain* swapChain = nullptr;
    ID3D10Device* device = nullptr;
    // The driver types are tried in order of speed: hardware, then WARP, then the reference
    // rasteriser. Each later call runs only if the one before failed, and Check sees the result of
    // the last one tried.
    HRESULT hr = D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &sd, &swapChain, &device);
    if (FAILED(hr)) hr = D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &sd, &swapChain, &device);
    if (FAILED(hr)) hr = D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_REFERENCE, nullptr, 0, D3D10_SDK_VERSION, &sd, &swapChain, &device);
    Check(hr, "D3D10CreateDeviceAndSwapChain");

    ID3D10Texture2D* backBuffer = nullptr;
    Check(swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)), "GetBuffer");
    ID3D10RenderTargetView* target = nullptr;
    Check(device->CreateRenderTargetView(backBuffer, nullptr, &target), "CreateRenderTargetView");
    // The view keeps its own reference to the buffer, so the one from GetBuffer can go at once.
    SafeRelease(backBuffer);

    ID3D10Blob* vsCode = Compile("VS", "vs_4_0");
    ID3D10Blob* psCode = Compile("PS", "ps_4_0");
    ID3D10VertexShader* vs = nullptr;
    ID3D10PixelShader* ps = nullptr;
    Check(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &vs), "CreateVertexShader");
    Check(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), &ps), "CreatePixelShader");
    // Each vertex is 16 bytes: two floats of position, then two of uv starting at byte 8. The
    // stride bound before the loop has to agree.
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    ID3D10InputLayout* layout = nullptr;
    // The layout is matched against the input signature in the compiled vertex shader, so vsCode
    // may be released only after this call.
    Check(device->CreateInputLayout(elements, 2, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &layout), "CreateInputLayout");
    SafeRelease(vsCode);
    SafeRelease(psCode);

    D3D10_BUFFER_DESC bd;
    ZeroMemory(&bd, sizeof bd);
    // Immutable buffers must get their contents at creation. The descriptor is then reused, with
    // only the size and the bind flag changed for the indices.
    bd.Usage = D3D10_USAGE_IMMUTABLE;
    bd.ByteWidth = sizeof kQuadVertices;
    bd.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    D3D10_SUBRESOURCE_DATA init;
    ZeroMemory(&init, sizeof init);
    init.pSysMem = kQuadVertices;
    ID3D10Buffer* vertices = nullptr;
    Check(device->CreateBuffer(&bd, &init, &vertices), "CreateBuffer (vertices)");
    bd.ByteWidth = sizeof kQuadIndices;
    bd.BindFlags = D3D10_BIND_INDEX_BUFFER;
    init.pSysMem = kQuadIndices;
    ID3D10Buffer* indices = nullptr;
    Check(device->CreateBuffer(&bd, &init, &indices), "CreateBuffer (indices)");
    // Map with WRITE_DISCARD needs a dynamic buffer with CPU write access. A constant buffer's
    // size must be a multiple of 16, and 80 is 5 x 16. There is no initial data because each draw
    // writes the buffer first.
    bd.Usage = D3D10_USAGE_DYNAMIC;
    bd.ByteWidth = sizeof(ObjectConstants);
    bd.BindFlags = D3D10_BIND_CONSTANT_BUFFER;
    bd.CPUAccessFlags = D3D10_CPU_ACCESS_WRITE;
    ID3D10Buffer* constants = nullptr;
    Check(device->CreateBuffer(&bd, nullptr, &constants), "CreateBuffer (constants)");

    std::array<ID3D10ShaderResourceView*, kTextures> textures{};
    for (int t = 0; t < kTextures; ++t) {
        const std::vector<std::uint8_t> texels = MakeTexels(t);
        D3D10_TEXTURE2D_DESC td;
        ZeroMemory(&td, sizeof td);
        td.Width = kTextureSize;
        td.Height = kTextureSize;
        td.MipLevels = 1;
        td.ArraySize = 1;
        td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        td.SampleDesc.Count = 1;
        td.Usage = D3D10_USAGE_IMMUTABLE;
        td.BindFlags = D3D10_BIND_SHADER_RESOURCE;
        D3D10_SUBRESOURCE_DATA texInit;
        ZeroMemory(&texInit, sizeof texInit);
        texInit.pSysMem = texels.data();
        // Bytes from one row to the next: 64 texels of 4 bytes, so 256.
        texInit.SysMemPitch = kTextureSize * 4;
        ID3D10Texture2D* texture = nullptr;
        Check(device->CreateTexture2D(&td, &texInit, &texture), "CreateTexture2D");
        Check(device->CreateShaderResourceView(texture, nullptr, &textures[static_cast<size_t>(t)]), "CreateShaderResourceView");
        SafeRelease(texture);
    }

    D3D10_SAMPLER_DESC sampd;
    ZeroMemory(&sampd, sizeof sampd);
    sampd.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
    sampd.AddressU = sampd.AddressV = sampd.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
    sampd.MaxLOD = D3D10_FLOAT32_MAX;
    ID3D10SamplerState* sampler = nullptr;
    Check(device->CreateSamplerState(&sampd, &sampler), "CreateSamplerState");

    std::array<ID3D10BlendState*, 2> blends{};
    D3D10_BLEND_DESC blendd;
    ZeroMemory(&blendd, sizeof blendd);
    blendd.SrcBlend = blendd.SrcBlendAlpha = D3D10_BLEND_ONE;
    blendd.DestBlend = blendd.DestBlendAlpha = D3D10_BLEND_ZERO;
    blendd.BlendOp = blendd.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    // The zeroed descriptor would mask out every channel, and nothing would be drawn.
    for (UINT8& mask : blendd.RenderTargetWriteMask) mask = D3D10_COLOR_WRITE_ENABLE_ALL;
    Check(device->CreateBlendState(&blendd, &blends[0]), "CreateBlendState (opaque)");
    // The second state starts from the opaque one and changes only the colour factors. Texture
    // alpha is 1 and object alpha 0.75, so a pixel becomes 0.75 of the source plus 0.25 of what is
    // there. Alpha itself is still replaced.
    blendd.BlendEnable[0] = TRUE;
    blendd.SrcBlend = D3D10_BLEND_SRC_ALPHA;
    blendd.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
    Check(device->CreateBlendState(&blendd, &blends[1]), "CreateBlendState (alpha)");

    const std::vector<ObjectConstants> objects = MakeObjects(opt.draws);

    // All state from here to the loop is set once and holds for every frame; the loop rebinds only
    // the texture and the blend state. There is no depth buffer, so later objects cover earlier
    // ones.
    device->OMSetRenderTargets(1, &target, nullptr);
    D3D10_VIEWPORT viewport = {0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f};
    device->RSSetViewports(1, &viewport);
    device->IASetInputLayout(layout);
    const UINT stride = 16, offset = 0;
    device->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    device->IASetIndexBuffer(indices, DXGI_FORMAT_R16_UINT, 0);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device->VSSetShader(vs);
    device->PSSetShader(ps);
    device->VSSetConstantBuffers(0, 1, &constants);
    device->PSSetConstantBuffers(0, 1, &constants);
    device->PSSetSamplers(0, 1, &sampler);
    const float clear[4] = {0, 0, 0, 1};

    double start = 0;
    // The frame loop is a function of its own, so a profile can count it apart from start-up and
    // shutdown (bench/drawcalls_profile).
    const auto runFrames = [&]() __attribute__((noinline)) {
        // With the defaults this is 10 warm-up frames and 2000 measured ones, since 2000000 / 1000
        // draws is 2000.
        for (int frame = 0; frame < opt.warmup + opt.frames; ++frame) {
            // The clock starts at the top of the first measured frame. With -warmup:0 that is
            // frame 0, and there is always at least one measured frame, so start is always set.
            if (frame == opt.warmup) start = CpuMicroseconds();
            device->ClearRenderTargetView(target, clear);
            for (int i = 0; i < opt.draws; ++i) {
                // Draw 0 binds texture 0, draw 8 texture 1, and draw 64 texture 0 again. Draw 0
                // always binds, so no frame depends on what the previous one left bound.
                if (i % kTextureEvery == 0) device->PSSetShaderResources(0, 1, &textures[static_cast<size_t>((i / kTextureEvery) % kTextures)]);
                // Draws 0 to 31 are opaque, 32 to 63 blended, and so on; 1000 draws make 32 calls.
                if (i % kBlendEvery == 0) device->OMSetBlendState(blends[static_cast<size_t>((i / kBlendEvery) % 2)], nullptr, 0xffffffffu);
                void* data = nullptr;
                // Discarding gives the buffer fresh contents while earlier draws keep the values
                // they were issued with. The old bytes are undefined afterwards, so all 80 are
                // written.
                if (SUCCEEDED(constants->Map(D3D10_MAP_WRITE_DISCARD, 0, &data))) {
                    std::memcpy(data, &objects[static_cast<size_t>(i)], sizeof(ObjectConstants));
                    // The buffer must be unmapped before the draw reads it.
                    constants->Unmap();
                }
                device->DrawIndexed(6, 0, 0);
            }
            Check(swapChain->Present(0, 0), "Present");
        }
    };
    runFrames();
    PrintSummary(opt, CpuMicroseconds() - start);

    // Unbinds everything first, so that the device's own bindings do not keep objects alive past
    // the releases below.
    device->ClearState();
    for (ID3D10BlendState*& b : blends) SafeRelease(b);
    for (ID3D10ShaderResourceView*& t : textures) SafeRelease(t);
    SafeRelease(sampler);
    SafeRelease(constants);
    SafeRelease(indices);
    SafeRelease(vertices);
    SafeRelease(layout);
    SafeRelease(ps);
    SafeRelease(vs);
    SafeRelease(target);
    SafeRelease(swapChain);
    // The device goes last because Release returns the count still held. Anything but zero means
    // an object above was not let go, and the program then exits with 4 after its summary is
    // already printed.
    const ULONG left = device->Release();
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (left != 0) {
        std::fprintf(stderr, "drawcalls: the device still has %lu references at exit\n", static_cast<unsigned long>(left));
        return 4;
    }
    return 0;
}
