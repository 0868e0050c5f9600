// ID3DX10Mesh and ID3DX10MeshBuffer: vertex data laid out by a declaration (one CPU buffer per
// input slot), 16- or 32-bit indices, a per-face attribute buffer and an attribute table, device
// buffers made by CommitToDevice and drawn range by range with DrawSubset.
// Left out: optimisation, adjacency, intersection, cloning, and drawing without an attribute table.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx10/d3dx10.h"

namespace {

constexpr UINT kMaxSlots = D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT;

// A result of 0 means the format is not supported; Init relies on that to refuse the declaration,
// so a new format must be added here before a mesh can use it.
UINT VertexFormatBytes(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R32G32B32A32_FLOAT:
        case DXGI_FORMAT_R32G32B32A32_UINT:
        case DXGI_FORMAT_R32G32B32A32_SINT: return 16;
        case DXGI_FORMAT_R32G32B32_FLOAT:
        case DXGI_FORMAT_R32G32B32_UINT:
        case DXGI_FORMAT_R32G32B32_SINT: return 12;
        case DXGI_FORMAT_R32G32_FLOAT:
        case DXGI_FORMAT_R32G32_UINT:
        case DXGI_FORMAT_R32G32_SINT:
        case DXGI_FORMAT_R16G16B16A16_FLOAT:
        case DXGI_FORMAT_R16G16B16A16_UNORM:
        case DXGI_FORMAT_R16G16B16A16_SNORM: return 8;
        case DXGI_FORMAT_R32_FLOAT:
        case DXGI_FORMAT_R32_UINT:
        case DXGI_FORMAT_R32_SINT:
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_SNORM:
        case DXGI_FORMAT_R8G8B8A8_UINT:
        case DXGI_FORMAT_B8G8R8A8_UNORM:
        case DXGI_FORMAT_R16G16_FLOAT:
        case DXGI_FORMAT_R16G16_UNORM:
        case DXGI_FORMAT_R10G10B10A2_UNORM: return 4;
        default: return 0;
    }
}

// CPU-side storage whose size is fixed at construction. The vector is never resized, so a pointer
// obtained from Map or Data stays good for as long as the buffer object lives.
class MeshBuffer final : public com::Object<ID3DX10MeshBuffer> {
public:
    explicit MeshBuffer(std::size_t size) : m_data(size) {}
    // Gives out the storage itself with no copy or lock, so Unmap has nothing to write back.
    // Writes made through the pointer land in the bytes that CommitToDevice later uploads.
    HRESULT Map(void** ppData, SIZE_T* pSize) override {
        if (ppData == nullptr) return E_POINTER;
        *ppData = m_data.data();
        if (pSize) *pSize = m_data.size();
        return S_OK;
    }
    HRESULT Unmap() override { return S_OK; }
    SIZE_T GetSize() override { return m_data.size(); }
    std::uint8_t* Data() { return m_data.data(); }

private:
    std::vector<std::uint8_t> m_data;
};

// Adds a reference for the receiver, who must release it. The buffer can therefore outlive the
// mesh that created it.
void HandOut(const com::Ptr<MeshBuffer>& buffer, ID3DX10MeshBuffer** out) {
    ID3DX10MeshBuffer* p = buffer.Get();
    p->AddRef();
    *out = p;
}

class Mesh final : public com::Object<ID3DX10Mesh> {
public:
    // Runs once on a fresh Mesh, since it appends to the member vectors. A failure part way leaves
    // the object half filled, and D3DX10CreateMesh then drops it.
    HRESULT Init(ID3D10Device* device, const D3D10_INPUT_ELEMENT_DESC* decl, UINT declCount, UINT vertexCount,
                 UINT faceCount, UINT options) {
        m_device = device;
        m_vertexCount = vertexCount;
        m_faceCount = faceCount;
        m_options = options;
        m_names.reserve(declCount);
        // Next free byte in each slot, used to place appended elements. In one slot, a three-float
        // element at 0 followed by an appended two-float element gives offsets 0 and 12 and a
        // stride of 20.
        UINT running[kMaxSlots] = {};
        for (UINT i = 0; i < declCount; ++i) {
            D3D10_INPUT_ELEMENT_DESC e = decl[i];
            const UINT bytes = VertexFormatBytes(e.Format);
            // The slot has to be checked before the lines below use it to index the fixed-size
            // arrays.
            if (e.SemanticName == nullptr || bytes == 0 || e.InputSlot >= kMaxSlots) return E_INVALIDARG;
            if (e.AlignedByteOffset == D3D10_APPEND_ALIGNED_ELEMENT) e.AlignedByteOffset = running[e.InputSlot];
            running[e.InputSlot] = e.AlignedByteOffset + bytes;
            // Explicit offsets may come in any order, so the stride is the furthest end seen, not
            // the last one. With 8 bytes at offset 12 and then 12 bytes at offset 0, running ends
            // at 12 but the stride stays 20.
            m_strides[e.InputSlot] = std::max(m_strides[e.InputSlot], e.AlignedByteOffset + bytes);
            // Highest slot used plus one, so gaps count too: a declaration using slots 0 and 2
            // gives 3, and slot 1 keeps stride 0 and an empty buffer.
            m_slotCount = std::max(m_slotCount, e.InputSlot + 1);
            m_names.emplace_back(e.SemanticName);
            m_decl.push_back(e);
        }
        // Points the descriptions at the mesh's own copies, so the caller's strings need not
        // outlive this call. It waits until all names are stored because a growing vector could
        // move the strings; m_names must not change afterwards.
        for (UINT i = 0; i < declCount; ++i) m_decl[i].SemanticName = m_names[i].c_str();
        for (UINT s = 0; s < m_slotCount; ++s) {
            m_vertices.push_back(com::Ptr<MeshBuffer>::Adopt(new MeshBuffer(std::size_t(m_strides[s]) * vertexCount)));
        }
        // The buffers start zeroed, so until data is set every index is 0 and every face has
        // attribute 0.
        m_indices = com::Ptr<MeshBuffer>::Adopt(new MeshBuffer(std::size_t(faceCount) * 3 * IndexBytes()));
        m_attributes = com::Ptr<MeshBuffer>::Adopt(new MeshBuffer(std::size_t(faceCount) * sizeof(UINT)));
        return S_OK;
    }

    UINT GetFaceCount() override { return m_faceCount; }
    UINT GetVertexCount() override { return m_vertexCount; }
    UINT GetVertexBufferCount() override { return m_slotCount; }
    UINT GetFlags() override { return m_options; }

    // The array is lent, not copied: it belongs to the mesh and must not be used after the mesh is
    // gone. Either argument may be null.
    HRESULT GetVertexDescription(const D3D10_INPUT_ELEMENT_DESC** ppDesc, UINT* pDeclCount) override {
        if (ppDesc) *ppDesc = m_decl.data();
        if (pDeclCount) *pDeclCount = static_cast<UINT>(m_decl.size());
        return S_OK;
    }

    // Always copies the whole slot, so pData must hold stride times vertex count bytes. Device
    // buffers keep their old contents until the next CommitToDevice.
    HRESULT SetVertexData(UINT iBuffer, const void* pData) override {
        if (iBuffer >= m_slotCount || pData == nullptr) return E_INVALIDARG;
        std::memcpy(m_vertices[iBuffer]->Data(), pData, m_vertices[iBuffer]->GetSize());
        return S_OK;
    }
    HRESULT GetVertexBuffer(UINT iBuffer, ID3DX10MeshBuffer** ppVertexBuffer) override {
        if (ppVertexBuffer == nullptr) return E_POINTER;
        if (iBuffer >= m_slotCount) return E_INVALIDARG;
        HandOut(m_vertices[iBuffer], ppVertexBuffer);
        return S_OK;
    }

    // cIndices beyond the mesh's faces is refused; fewer leaves the rest as it was.
    HRESULT SetIndexData(const void* pData, UINT cIndices) override {
        if (pData == nullptr || std::uint64_t(cIndices) > std::uint64_t(m_faceCount) * 3) return E_INVALIDARG;
        // The source must have the mesh's own index width, 2 or 4 bytes; nothing is converted.
        std::memcpy(m_indices->Data(), pData, std::size_t(cIndices) * IndexBytes());
        return S_OK;
    }
    HRESULT GetIndexBuffer(ID3DX10MeshBuffer** ppIndexBuffer) override {
        if (ppIndexBuffer == nullptr) return E_POINTER;
        HandOut(m_indices, ppIndexBuffer);
        return S_OK;
    }

    // Expects one UINT per face. DrawSubset goes by the attribute table alone, so changing these
    // values does not change what is drawn.
    HRESULT SetAttributeData(const UINT* pData) override {
        if (pData == nullptr) return E_INVALIDARG;
        std::memcpy(m_attributes->Data(), pData, m_attributes->GetSize());
        return S_OK;
    }
    HRESULT GetAttributeBuffer(ID3DX10MeshBuffer** ppAttributeBuffer) override {
        if (ppAttributeBuffer == nullptr) return E_POINTER;
        HandOut(m_attributes, ppAttributeBuffer);
        return S_OK;
    }

    // Checks every range before storing any, so a refused table leaves the previous one in place.
    // A null pointer with size 0 clears the table.
    HRESULT SetAttributeTable(const D3DX10_ATTRIBUTE_RANGE* pAttribTable, UINT cAttribTableSize) override {
        if (pAttribTable == nullptr && cAttribTableSize != 0) return E_INVALIDARG;
        for (UINT i = 0; i < cAttribTableSize; ++i) {
            const D3DX10_ATTRIBUTE_RANGE& r = pAttribTable[i];
            // The sums are made in 64 bits because a start of 0xFFFFFFFF plus a count of 2 would
            // wrap to 1 in 32 bits and pass. A range may end exactly at the mesh's count.
            if (std::uint64_t(r.FaceStart) + r.FaceCount > m_faceCount ||
                std::uint64_t(r.VertexStart) + r.VertexCount > m_vertexCount) {
                return E_INVALIDARG;
            }
        }
        m_table.assign(pAttribTable, pAttribTable + cAttribTableSize);
        return S_OK;
    }
    // The size is the caller's capacity on entry and the full table size on return, which can
    // exceed what was copied: room for 2 of 5 ranges copies 2 and reports 5. Pass a null table to
    // ask for the size first.
    HRESULT GetAttributeTable(D3DX10_ATTRIBUTE_RANGE* pAttribTable, UINT* pAttribTableSize) override {
        if (pAttribTableSize == nullptr) return E_POINTER;
        if (pAttribTable) {
            const UINT n = std::min<UINT>(*pAttribTableSize, static_cast<UINT>(m_table.size()));
            std::copy_n(m_table.begin(), n, pAttribTable);
        }
        *pAttribTableSize = static_cast<UINT>(m_table.size());
        return S_OK;
    }

    // Builds the new buffers in locals and moves them into the mesh only once all have succeeded,
    // so a failure leaves the earlier set drawable. The buffers are immutable, so later CPU-side
    // edits need another commit.
    HRESULT CommitToDevice() override {
        com::Ptr<ID3D10Buffer> vertexBuffers[kMaxSlots];
        for (UINT s = 0; s < m_slotCount; ++s) {
            // Direct3D 10 does not create zero-byte buffers, so an empty slot is left null.
            if (m_strides[s] == 0 || m_vertexCount == 0) continue;
            const D3D10_BUFFER_DESC desc{static_cast<UINT>(m_vertices[s]->GetSize()), D3D10_USAGE_IMMUTABLE,
                                         D3D10_BIND_VERTEX_BUFFER, 0, 0};
            const D3D10_SUBRESOURCE_DATA data{m_vertices[s]->Data(), 0, 0};
            const HRESULT hr = m_device->CreateBuffer(&desc, &data, vertexBuffers[s].ReleaseAndGetAddressOf());
            if (FAILED(hr)) return hr;
            SetDebugObjectName(vertexBuffers[s].Get(), "Mesh vertices");
        }
        com::Ptr<ID3D10Buffer> indexBuffer;
        if (m_faceCount != 0) {
            const D3D10_BUFFER_DESC desc{static_cast<UINT>(m_indices->GetSize()), D3D10_USAGE_IMMUTABLE,
                                         D3D10_BIND_INDEX_BUFFER, 0, 0};
            const D3D10_SUBRESOURCE_DATA data{m_indices->Data(), 0, 0};
            const HRESULT hr = m_device->CreateBuffer(&desc, &data, indexBuffer.ReleaseAndGetAddressOf());
            if (FAILED(hr)) return hr;
            SetDebugObjectName(indexBuffer.Get(), "Mesh indices");
        }
        // Covers all slots and refreshes the raw pointers together with their owners, so none is
        // left pointing at a released buffer.
        for (UINT s = 0; s < kMaxSlots; ++s) {
            m_deviceVertices[s] = std::move(vertexBuffers[s]);
            m_rawVertices[s] = m_deviceVertices[s].Get();
        }
        m_deviceIndices = std::move(indexBuffer);
        return S_OK;
    }

    HRESULT DrawSubset(UINT AttribId) override {
        // The index buffer doubles as the sign that a commit has happened. A mesh without faces
        // never gets one and so always ends here.
        if (!m_deviceIndices) return D3DERR_INVALIDCALL;
        // Several ranges may share an id and each gets its own draw; an id with no range draws
        // nothing and still succeeds. Shaders and input layout are not set here, so the caller
        // binds them first.
        for (const D3DX10_ATTRIBUTE_RANGE& r : m_table) {
            if (r.AttribId != AttribId) continue;
            static constexpr UINT kOffsets[kMaxSlots] = {};
            m_device->IASetVertexBuffers(0, m_slotCount, m_rawVertices, m_strides, kOffsets);
            m_device->IASetIndexBuffer(m_deviceIndices.Get(), IndexFormat(), 0);
            m_device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            // Faces become indices at three each: FaceStart 10 and FaceCount 4 draw 12 indices
            // from index 30. The base vertex is 0, so indices count from the start of the vertex
            // buffers, not from the range's VertexStart.
            m_device->DrawIndexed(r.FaceCount * 3, r.FaceStart * 3, 0);
        }
        return S_OK;
    }

    HRESULT GetDeviceVertexBuffer(UINT iBuffer, ID3D10Buffer** ppVertexBuffer) override {
        if (ppVertexBuffer == nullptr) return E_POINTER;
        *ppVertexBuffer = nullptr;
        if (iBuffer >= m_slotCount) return E_INVALIDARG;
        // Null before the first commit, and also after it for a slot that had no bytes to upload.
        if (!m_deviceVertices[iBuffer]) return D3DERR_INVALIDCALL;
        m_deviceVertices[iBuffer].CopyTo(ppVertexBuffer);
        return S_OK;
    }
    HRESULT GetDeviceIndexBuffer(ID3D10Buffer** ppIndexBuffer) override {
        if (ppIndexBuffer == nullptr) return E_POINTER;
        *ppIndexBuffer = nullptr;
        if (!m_deviceIndices) return D3DERR_INVALIDCALL;
        m_deviceIndices.CopyTo(ppIndexBuffer);
        return S_OK;
    }

private:
    // Must agree with IndexFormat: this sets the size of the stored indices, the other tells the
    // device how to read them.
    UINT IndexBytes() const { return (m_options & D3DX10_MESH_32_BIT) ? 4 : 2; }
    DXGI_FORMAT IndexFormat() const {
        return (m_options & D3DX10_MESH_32_BIT) ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT;
    }

    com::Ptr<ID3D10Device> m_device;
    UINT m_vertexCount = 0;
    UINT m_faceCount = 0;
    UINT m_options = 0;
    UINT m_slotCount = 0;
    UINT m_strides[kMaxSlots] = {};
    // Owns the text that the SemanticName pointers in m_decl refer to.
    std::vector<std::string> m_names;
    std::vector<D3D10_INPUT_ELEMENT_DESC> m_decl;
    std::vector<com::Ptr<MeshBuffer>> m_vertices;
    com::Ptr<MeshBuffer> m_indices;
    com::Ptr<MeshBuffer> m_attributes;
    std::vector<D3DX10_ATTRIBUTE_RANGE> m_table;
    com::Ptr<ID3D10Buffer> m_deviceVertices[kMaxSlots];
    ID3D10Buffer* m_rawVertices[kMaxSlots] = {};  // the same buffers, as IASetVertexBuffers takes them
    com::Ptr<ID3D10Buffer> m_deviceIndices;
};

}  // namespace

HRESULT D3DX10CreateMesh(ID3D10Device* pDevice, const D3D10_INPUT_ELEMENT_DESC* pDeclaration, UINT DeclCount,
                         LPCSTR pPositionSemantic, UINT VertexCount, UINT FaceCount, UINT Options,
                         ID3DX10Mesh** ppMesh) {
    if (ppMesh == nullptr) return E_POINTER;
    *ppMesh = nullptr;
    if (pDevice == nullptr || pDeclaration == nullptr || DeclCount == 0) return E_INVALIDARG;
    // 16-bit indices cannot name more vertices than this.
    if (!(Options & D3DX10_MESH_32_BIT) && VertexCount > 0x10000u) return E_INVALIDARG;
    // Counts 4 bytes per index whatever the real width, which allows at most 178,956,970 faces.
    // That keeps the index buffer's size and the FaceCount * 3 products within a UINT.
    if (std::uint64_t(FaceCount) * 3 * 4 > 0x7fffffffu) return E_INVALIDARG;
    (void)pPositionSemantic;  // only intersection and optimisation need it
    auto mesh = com::Ptr<Mesh>::Adopt(new Mesh());
    const HRESULT hr = mesh->Init(pDevice, pDeclaration, DeclCount, VertexCount, FaceCount, Options);
    // Leaving here releases the half-built mesh, and the caller's pointer is still null. On
    // success Detach passes the reference to the caller instead.
    if (FAILED(hr)) return hr;
    *ppMesh = mesh.Detach();
    return S_OK;
}
