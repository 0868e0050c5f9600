// ID3DX10Sprite: batches textured, colour-modulated quads into DYNAMIC vertex buffers of doubling
// sizes up to cDeviceBufferSize sprites (each flush fills the smallest that holds it) and draws them sorted by texture, one draw per texture run. Corners are
// transformed on the CPU (world, view, projection) and the clip-space y is negated, so sprite space
// has y growing downward: under an orthographic projection with bottom = top-of-viewport the
// sprite's (0,0) corner is the top-left on screen, as screen-space text expects. The device state
// the sprite changes is saved before each flush and put back after it. Blend state is the caller's.
// Left out: depth sorting, D3DX10_SPRITE_SAVE_STATE (state is always saved), texture arrays.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/d3dx10/d3dx10.h"

namespace {

// The vertex shader only passes values through, since DrawQueued has already computed clip-space
// positions on the CPU. The pass sets no blend state, which leaves the caller's in force, and no
// rasterizer or depth state, which DrawQueued sets itself.
const char kSpriteEffect[] = R"(
Texture2D g_texture;
SamplerState g_sampler
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct SpriteVertex
{
    float4 position : POSITION;
    float2 texcoord : TEXCOORD0;
    float4 colour : COLOR0;
};

struct SpritePixel
{
    float4 position : SV_POSITION;
    float2 texcoord : TEXCOORD0;
    float4 colour : COLOR0;
};

SpritePixel SpriteVS(SpriteVertex input)
{
    SpritePixel output;
    output.position = input.position;
    output.texcoord = input.texcoord;
    output.colour = input.colour;
    return output;
}

float4 SpritePS(SpritePixel input) : SV_TARGET
{
    return g_texture.Sample(g_sampler, input.texcoord) * input.colour;
}

technique10 Sprite
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, SpriteVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, SpritePS()));
    }
}
)";

// Ten floats, 40 bytes without padding. The order must match both kLayout in Init and SpriteVertex
// in the effect.
struct Vertex {
    float x, y, z, w;
    float u, v;
    float r, g, b, a;
};
// Two triangles without an index buffer, so a sprite takes 6 * 40 = 240 bytes.
constexpr UINT kVerticesPerSprite = 6;
constexpr UINT kStride = sizeof(Vertex);

// Everything a flush changes, fetched with Get calls and handed back with Set calls.
struct SavedState {
    // Only slot 0 of each binding is kept, since the sprite effect uses one texture and one
    // sampler. An effect that binds further slots needs them added to both Capture and Restore.
    com::Ptr<ID3D10InputLayout> layout;
    com::Ptr<ID3D10Buffer> vertexBuffer;
    UINT stride = 0;
    UINT offset = 0;
    D3D10_PRIMITIVE_TOPOLOGY topology = D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED;
    com::Ptr<ID3D10VertexShader> vs;
    com::Ptr<ID3D10GeometryShader> gs;
    com::Ptr<ID3D10PixelShader> ps;
    com::Ptr<ID3D10Buffer> vsConstants;
    com::Ptr<ID3D10Buffer> psConstants;
    com::Ptr<ID3D10ShaderResourceView> psResource;
    com::Ptr<ID3D10SamplerState> psSampler;
    com::Ptr<ID3D10RasterizerState> rasterizer;
    com::Ptr<ID3D10DepthStencilState> depthStencil;
    UINT stencilRef = 0;

    // The device's Get calls add a reference to what they return, so the saved objects stay alive
    // until Restore even if the caller lets go of them meanwhile.
    void Capture(ID3D10Device* d) {
        d->IAGetInputLayout(layout.ReleaseAndGetAddressOf());
        d->IAGetVertexBuffers(0, 1, vertexBuffer.ReleaseAndGetAddressOf(), &stride, &offset);
        d->IAGetPrimitiveTopology(&topology);
        d->VSGetShader(vs.ReleaseAndGetAddressOf());
        d->GSGetShader(gs.ReleaseAndGetAddressOf());
        d->PSGetShader(ps.ReleaseAndGetAddressOf());
        d->VSGetConstantBuffers(0, 1, vsConstants.ReleaseAndGetAddressOf());
        d->PSGetConstantBuffers(0, 1, psConstants.ReleaseAndGetAddressOf());
        d->PSGetShaderResources(0, 1, psResource.ReleaseAndGetAddressOf());
        d->PSGetSamplers(0, 1, psSampler.ReleaseAndGetAddressOf());
        d->RSGetState(rasterizer.ReleaseAndGetAddressOf());
        d->OMGetDepthStencilState(depthStencil.ReleaseAndGetAddressOf(), &stencilRef);
    }

    // Null pointers are set back like any others, which unbinds what was unbound before. The final
    // assignment drops the references, so the sprite doesn't keep the caller's objects alive
    // between flushes.
    void Restore(ID3D10Device* d) {
        d->IASetInputLayout(layout.Get());
        ID3D10Buffer* vb = vertexBuffer.Get();
        d->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        d->IASetPrimitiveTopology(topology);
        d->VSSetShader(vs.Get());
        d->GSSetShader(gs.Get());
        d->PSSetShader(ps.Get());
        ID3D10Buffer* vsc = vsConstants.Get();
        d->VSSetConstantBuffers(0, 1, &vsc);
        ID3D10Buffer* psc = psConstants.Get();
        d->PSSetConstantBuffers(0, 1, &psc);
        ID3D10ShaderResourceView* srv = psResource.Get();
        d->PSSetShaderResources(0, 1, &srv);
        ID3D10SamplerState* sampler = psSampler.Get();
        d->PSSetSamplers(0, 1, &sampler);
        d->RSSetState(rasterizer.Get());
        d->OMSetDepthStencilState(depthStencil.Get(), stencilRef);
        *this = SavedState{};
    }
};

// Multiplies the row vector (x, y, 0, 1) by m; z is 0, so the third row drops out. With _11 = 2
// and _41 = 5, the corner x = 1, y = 0 gets out[0] = 2 + 5 = 7. The w is kept for the GPU to
// divide by.
void Corner(const D3DXMATRIX& m, float x, float y, float out[4]) {
    out[0] = x * m._11 + y * m._21 + m._41;
    out[1] = x * m._12 + y * m._22 + m._42;
    out[2] = x * m._13 + y * m._23 + m._43;
    out[3] = x * m._14 + y * m._24 + m._44;
}

// There are two ways in. Begin, DrawSpritesBuffered and End collect sprites in a queue, and
// DrawSpritesImmediate takes the caller's array directly; both end in DrawQueued. An immediate
// draw doesn't flush the queue, so it comes out ahead of sprites still waiting there. Init must
// have succeeded before other calls.
class Sprite final : public com::Object<ID3DX10Sprite> {
public:
    // Expects a capacity from 1 to 4096, which D3DX10CreateSprite ensures. After a failure the
    // object is incomplete and is to be released.
    HRESULT Init(ID3D10Device* device, UINT capacity) {
        m_device = device;
        m_capacity = capacity;
        D3DXMatrixIdentity(&m_view);
        D3DXMatrixIdentity(&m_projection);
        D3DXMatrixIdentity(&m_viewProjection);
        m_queue.reset(new D3DX10_SPRITE[capacity]);
        m_order.reset(new UINT[capacity]);

        // The size leaves out the literal's terminating zero.
        HRESULT hr = D3DX10CreateEffectFromMemory(kSpriteEffect, sizeof(kSpriteEffect) - 1, "<sprite>", nullptr,
                                                  nullptr, "fx_4_0", 0, 0, device, nullptr, nullptr,
                                                  m_effect.ReleaseAndGetAddressOf(), nullptr, nullptr);
        if (FAILED(hr)) return Fail("the sprite effect does not compile", hr);
        // The pass and the variable belong to the effect and are not reference counted, so these
        // raw pointers are valid as long as m_effect is held.
        m_pass = m_effect->GetTechniqueByName("Sprite")->GetPassByIndex(0);
        m_textureVar = m_effect->GetVariableByName("g_texture")->AsShaderResource();
        D3D10_PASS_DESC pass{};
        if (FAILED(hr = m_pass->GetDesc(&pass))) return Fail("the sprite effect has no pass", hr);

        // The byte offsets follow Vertex: the position takes 16 bytes from 0, the texture
        // coordinates 8 bytes from 16, and the colour starts at 24.
        static const D3D10_INPUT_ELEMENT_DESC kLayout[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D10_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 24, D3D10_INPUT_PER_VERTEX_DATA, 0},
        };
        hr = device->CreateInputLayout(kLayout, 3, pass.pIAInputSignature, pass.IAInputSignatureSize,
                                       m_layout.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return Fail("cannot create the input layout", hr);

        // Every discard of a DYNAMIC buffer takes a fresh slot of its whole size in the device's
        // ring, and a line of text is a few dozen sprites in a buffer sized for thousands: a
        // ladder of sizes keeps each slot within twice what the flush needs.
        m_bufferCount = 0;
        // The last step is cut to the capacity itself: 100 gives buffers for 32, 64 and 100
        // sprites, and 20 gives a single one for 20.
        for (UINT sprites = std::min(kSmallestBuffer, capacity);; sprites = std::min(sprites * 2, capacity)) {
            const D3D10_BUFFER_DESC vb{sprites * kVerticesPerSprite * kStride, D3D10_USAGE_DYNAMIC,
                                       D3D10_BIND_VERTEX_BUFFER, D3D10_CPU_ACCESS_WRITE, 0};
            if (FAILED(hr = device->CreateBuffer(&vb, nullptr, m_vertexBuffers[m_bufferCount].ReleaseAndGetAddressOf()))) {
                return Fail("cannot create the vertex buffer", hr);
            }
            SetDebugObjectName(m_vertexBuffers[m_bufferCount].Get(), "Sprite vertices");
            // The sizes ascend and the last equals the capacity. DrawQueued relies on this, as its
            // search for a buffer has no other end condition.
            m_bufferSprites[m_bufferCount++] = sprites;
            if (sprites == capacity) break;
        }

        // Sprites without a texture show their colour: a white texel stands in.
        const std::uint32_t white = 0xffffffffu;
        // Sampling white returns 1 in each channel, so the pixel shader's product is just the
        // sprite's colour. The view created below keeps the texture alive after the local pointer
        // is gone.
        const D3D10_TEXTURE2D_DESC td{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE,
                                      D3D10_BIND_SHADER_RESOURCE, 0, 0};
        const D3D10_SUBRESOURCE_DATA init{&white, 4, 4};
        com::Ptr<ID3D10Texture2D> whiteTexture;
        if (FAILED(hr = device->CreateTexture2D(&td, &init, whiteTexture.ReleaseAndGetAddressOf()))) {
            return Fail("cannot create the white texture", hr);
        }
        SetDebugObjectName(whiteTexture.Get(), "Sprite white texel");
        if (FAILED(hr = device->CreateShaderResourceView(whiteTexture.Get(), nullptr, m_white.ReleaseAndGetAddressOf()))) {
            return Fail("cannot create the white texture's view", hr);
        }

        // Negating y in DrawQueued reverses the winding, and so does a world matrix that mirrors;
        // without culling such sprites still show. The zeroed rest leaves the scissor test off, so
        // the caller's scissor rectangles don't cut sprites.
        D3D10_RASTERIZER_DESC rs{};
        rs.FillMode = D3D10_FILL_SOLID;
        rs.CullMode = D3D10_CULL_NONE;
        rs.DepthClipEnable = TRUE;
        if (FAILED(hr = device->CreateRasterizerState(&rs, m_rasterizer.ReleaseAndGetAddressOf()))) {
            return Fail("cannot create the rasterizer state", hr);
        }
        // Depth is neither tested nor written, so later sprites cover earlier ones whatever their
        // z.
        D3D10_DEPTH_STENCIL_DESC ds{};
        ds.DepthEnable = FALSE;
        ds.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ZERO;
        ds.DepthFunc = D3D10_COMPARISON_ALWAYS;
        ds.StencilEnable = FALSE;
        ds.StencilReadMask = 0xff;
        ds.StencilWriteMask = 0xff;
        // The stencil test is off, but zero is not a valid operation or comparison, so the fields
        // still need real values.
        ds.FrontFace = ds.BackFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP,
                                      D3D10_COMPARISON_ALWAYS};
        if (FAILED(hr = device->CreateDepthStencilState(&ds, m_depthStencil.ReleaseAndGetAddressOf()))) {
            return Fail("cannot create the depth-stencil state", hr);
        }
        return S_OK;
    }

    // Batches don't nest: a second Begin fails and leaves the open batch as it was. The flags hold
    // for each flush until End, including the ones made when the queue fills up.
    HRESULT Begin(UINT flags) override {
        if (m_inBatch) return D3DERR_INVALIDCALL;
        m_inBatch = true;
        m_flags = flags;
        m_count = 0;
        return S_OK;
    }

    // Sprites are copied, so the caller may reuse the array at once. The texture pointers are
    // copied without a reference, so the textures must live until the flush that draws them.
    HRESULT DrawSpritesBuffered(D3DX10_SPRITE* pSprites, UINT cSprites) override {
        if (!m_inBatch) return D3DERR_INVALIDCALL;
        if (pSprites == nullptr && cSprites != 0) return E_INVALIDARG;
        for (UINT i = 0; i < cSprites; ++i) {
            // The queue is flushed only when another sprite needs room. With a capacity of 4096, a
            // call with 5000 sprites draws 4096 and leaves 904 queued. If that flush fails, the
            // remaining sprites are not queued.
            if (m_count == m_capacity) {
                const HRESULT hr = Flush();
                if (FAILED(hr)) return hr;
            }
            m_queue[m_count++] = pSprites[i];
        }
        return S_OK;
    }

    // The batch stays open afterwards. The queue is emptied even if drawing failed, so those
    // sprites are dropped and not tried again.
    HRESULT Flush() override {
        if (!m_inBatch) return D3DERR_INVALIDCALL;
        const HRESULT hr = DrawQueued(m_queue.get(), m_count, sizeof(D3DX10_SPRITE), m_flags);
        m_count = 0;
        return hr;
    }

    // Needs no Begin. cbSprite is the distance in bytes between sprites, so the caller can pass
    // larger records that start with a D3DX10_SPRITE; 0 means tightly packed.
    HRESULT DrawSpritesImmediate(D3DX10_SPRITE* pSprites, UINT cSprites, UINT cbSprite, UINT flags) override {
        if (pSprites == nullptr && cSprites != 0) return E_INVALIDARG;
        if (cbSprite == 0) cbSprite = sizeof(D3DX10_SPRITE);
        if (cbSprite < sizeof(D3DX10_SPRITE)) return E_INVALIDARG;
        // The vertex buffer holds m_capacity sprites; larger requests go through in pieces.
        auto* bytes = reinterpret_cast<std::uint8_t*>(pSprites);
        while (cSprites > 0) {
            // Each piece is sorted on its own, so a texture that occurs in two pieces is drawn in
            // both. A failure leaves earlier pieces drawn.
            const UINT n = std::min(cSprites, m_capacity);
            const HRESULT hr = DrawQueued(reinterpret_cast<D3DX10_SPRITE*>(bytes), n, cbSprite, flags);
            if (FAILED(hr)) return hr;
            // Widened before multiplying so that the byte distance can't wrap in 32 bits.
            bytes += std::size_t(n) * cbSprite;
            cSprites -= n;
        }
        return S_OK;
    }

    HRESULT End() override {
        if (!m_inBatch) return D3DERR_INVALIDCALL;
        // Runs before the flag is cleared, because Flush refuses to work outside a batch. The
        // batch is closed even when the flush fails, so Begin can be called again.
        const HRESULT hr = Flush();
        m_inBatch = false;
        return hr;
    }

    HRESULT GetViewTransform(D3DXMATRIX* p) override { return Get(m_view, p); }
    // Sprites are transformed when they are flushed, not when they are queued. A new matrix
    // therefore also moves sprites already waiting; call Flush first to draw them with the old
    // one.
    HRESULT SetViewTransform(D3DXMATRIX* p) override { return Set(&m_view, p); }
    HRESULT GetProjectionTransform(D3DXMATRIX* p) override { return Get(m_projection, p); }
    HRESULT SetProjectionTransform(D3DXMATRIX* p) override { return Set(&m_projection, p); }

    HRESULT GetDevice(ID3D10Device** ppDevice) override {
        if (ppDevice == nullptr) return E_POINTER;
        m_device.CopyTo(ppDevice);
        return S_OK;
    }

private:
    static HRESULT Get(const D3DXMATRIX& m, D3DXMATRIX* out) {
        if (out == nullptr) return E_POINTER;
        *out = m;
        return S_OK;
    }
    HRESULT Set(D3DXMATRIX* m, const D3DXMATRIX* in) {
        if (in == nullptr) return E_POINTER;
        *m = *in;
        // The product is kept up to date here, so DrawQueued does one matrix multiplication per
        // sprite instead of two.
        D3DXMatrixMultiply(&m_viewProjection, &m_view, &m_projection);
        return S_OK;
    }

    // Hands the code back unchanged, so Init can log and return in one statement.
    static HRESULT Fail(const char* what, HRESULT hr) {
        std::fprintf(stderr, "D3DX10CreateSprite: %s (0x%08x)\n", what, static_cast<unsigned>(hr));
        return hr;
    }

    // Takes a byte address because immediate sprites may lie further apart than
    // sizeof(D3DX10_SPRITE). A null result is valid and means an untextured sprite.
    static ID3D10ShaderResourceView* TextureOf(const std::uint8_t* sprite) {
        return reinterpret_cast<const D3DX10_SPRITE*>(sprite)->pTexture;
    }

    // Writes the sprites into the vertex buffer in texture order and draws each run of one texture.
    HRESULT DrawQueued(D3DX10_SPRITE* sprites, UINT count, UINT cbSprite, UINT flags) {
        // An empty flush returns before it maps a buffer or touches device state. Otherwise count
        // must not exceed m_capacity, the length of m_order and of the largest buffer.
        if (count == 0) return S_OK;
        const auto* base = reinterpret_cast<const std::uint8_t*>(sprites);
        // Sorting moves indices and leaves the sprites in place, so the caller's array is not
        // changed and large records are not copied.
        for (UINT i = 0; i < count; ++i) m_order[i] = i;
        // With textures A, B, A and A sorting first, the order becomes 0, 2, 1 and two draws do
        // instead of three. Without the flag, only neighbours that share a texture are merged.
        if (flags & D3DX10_SPRITE_SORT_TEXTURE) {
            // Ties keep their submission order, so sprites of one texture overlap as queued.
            std::sort(m_order.get(), m_order.get() + count, [&](UINT a, UINT b) {
                const auto ta = TextureOf(base + std::size_t(a) * cbSprite);
                const auto tb = TextureOf(base + std::size_t(b) * cbSprite);
                // std::less gives a total order for unrelated pointers, which a plain < doesn't
                // guarantee. The index decides ties because std::sort is not stable.
                return ta != tb ? std::less<>()(ta, tb) : a < b;
            });
        }

        // Finds the smallest buffer that fits: 40 sprites skip the one for 32 and take the one for
        // 64.
        UINT which = 0;
        while (m_bufferSprites[which] < count) ++which;
        ID3D10Buffer* vb = m_vertexBuffers[which].Get();
        void* mapped = nullptr;
        // Discarding gives fresh memory, so vertices of earlier draws that the GPU may still be
        // reading are not overwritten. A failure here returns before any state has been changed.
        HRESULT hr = vb->Map(D3D10_MAP_WRITE_DISCARD, 0, &mapped);
        if (FAILED(hr)) return hr;
        auto* v = static_cast<Vertex*>(mapped);
        for (UINT k = 0; k < count; ++k) {
            const D3DX10_SPRITE& s = *reinterpret_cast<const D3DX10_SPRITE*>(base + std::size_t(m_order[k]) * cbSprite);
            D3DXMATRIX wvp;
            // Vectors are rows in this convention, so the world matrix comes first and the view
            // and projection after it.
            D3DXMatrixMultiply(&wvp, &s.matWorld, &m_viewProjection);
            // A sprite is the unit square; its world matrix supplies size and position.
            const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            // The corners are built in local memory because the mapped buffer is only for writing.
            // They go out as triangles 0, 1, 2 and 2, 1, 3, which share the diagonal from corner 1
            // to corner 2.
            Vertex q[4];
            for (int c = 0; c < 4; ++c) {
                float p[4];
                Corner(wvp, corners[c][0], corners[c][1], p);
                // Texture coordinates run from TexCoord to TexCoord + TexSize: with TexCoord.x =
                // 0.25 and TexSize.x = 0.5, the left corners get u = 0.25 and the right ones 0.75.
                q[c] = {p[0], -p[1], p[2], p[3],
                        s.TexCoord.x + corners[c][0] * s.TexSize.x, s.TexCoord.y + corners[c][1] * s.TexSize.y,
                        s.ColorModulate.r, s.ColorModulate.g, s.ColorModulate.b, s.ColorModulate.a};
            }
            *v++ = q[0], *v++ = q[1], *v++ = q[2];
            *v++ = q[2], *v++ = q[1], *v++ = q[3];
        }
        // The buffer must be unmapped before the draws below can read from it.
        vb->Unmap();

        // Must come before the first Set call. From here on the function has no early return, so
        // Restore is reached each time.
        m_saved.Capture(m_device.Get());
        m_device->IASetInputLayout(m_layout.Get());
        const UINT stride = kStride, offset = 0;
        m_device->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        m_device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        UINT start = 0;
        // Each pass handles one run of equal textures. For textures A, A, B it calls Draw(12, 0)
        // and then Draw(6, 12), both from the same vertex buffer.
        while (start < count) {
            ID3D10ShaderResourceView* texture = TextureOf(base + std::size_t(m_order[start]) * cbSprite);
            UINT end = start + 1;
            while (end < count && TextureOf(base + std::size_t(m_order[end]) * cbSprite) == texture) ++end;
            m_textureVar->SetResource(texture ? texture : m_white.Get());
            // Apply passes the variable's current texture to the device, so it has to follow
            // SetResource and be repeated for each run.
            m_pass->Apply(0);
            m_device->RSSetState(m_rasterizer.Get());
            m_device->OMSetDepthStencilState(m_depthStencil.Get(), 0);
            m_device->Draw((end - start) * kVerticesPerSprite, start * kVerticesPerSprite);
            start = end;
        }
        // The effect variable would otherwise keep the last texture alive.
        m_textureVar->SetResource(nullptr);
        m_saved.Restore(m_device.Get());
        return S_OK;
    }

    com::Ptr<ID3D10Device> m_device;
    com::Ptr<ID3D10Effect> m_effect;
    // Both pointers below are owned by m_effect and are not released here.
    ID3D10EffectPass* m_pass = nullptr;
    ID3D10EffectShaderResourceVariable* m_textureVar = nullptr;
    com::Ptr<ID3D10InputLayout> m_layout;
    static constexpr UINT kSmallestBuffer = 32;       // sprites
    static constexpr std::size_t kMaxBuffers = 16;   // 32 doubled up to the 4096 allowed, with room
    // Filled from index 0 in ascending size; the full 4096 sprites use 8 entries, from 32 to 4096.
    com::Ptr<ID3D10Buffer> m_vertexBuffers[kMaxBuffers];
    UINT m_bufferSprites[kMaxBuffers] = {};
    UINT m_bufferCount = 0;
    com::Ptr<ID3D10ShaderResourceView> m_white;
    com::Ptr<ID3D10RasterizerState> m_rasterizer;
    com::Ptr<ID3D10DepthStencilState> m_depthStencil;
    D3DXMATRIX m_view{};
    D3DXMATRIX m_projection{};
    // Always m_view times m_projection; Set recomputes it, so the two matrices must not be written
    // past it.
    D3DXMATRIX m_viewProjection{};
    std::unique_ptr<D3DX10_SPRITE[]> m_queue;
    // Scratch space for DrawQueued, rewritten on each call, so buffered and immediate draws can
    // share it.
    std::unique_ptr<UINT[]> m_order;
    UINT m_capacity = 0;
    UINT m_count = 0;
    UINT m_flags = 0;
    bool m_inBatch = false;
    // Holds references only while DrawQueued is running.
    SavedState m_saved;
};

}  // namespace

// Sets *ppSprite to null before the other checks, so the caller never sees a stale pointer after a
// failure.
HRESULT D3DX10CreateSprite(ID3D10Device* pDevice, UINT cDeviceBufferSize, ID3DX10Sprite** ppSprite) {
    if (ppSprite == nullptr) return E_POINTER;
    *ppSprite = nullptr;
    if (pDevice == nullptr) return E_INVALIDARG;
    // D3DX's limit; 0 asks for its default size.
    if (cDeviceBufferSize == 0) cDeviceBufferSize = 4096;
    if (cDeviceBufferSize > 4096) return E_INVALIDARG;
    // The smart pointer takes over the new object's first reference. If Init fails, it releases
    // the half-built sprite; on success Detach hands that reference to the caller.
    auto sprite = com::Ptr<Sprite>::Adopt(new Sprite());
    const HRESULT hr = sprite->Init(pDevice, cDeviceBufferSize);
    if (FAILED(hr)) return hr;
    *ppSprite = sprite.Detach();
    return S_OK;
}
