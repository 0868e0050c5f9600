// D3D10CreateBlob: the blob every compiler output and message list of the layer is handed out in.
#include <exception>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace {

class Blob final : public com::Object<ID3D10Blob> {
public:
    explicit Blob(SIZE_T size) : m_bytes(size, 0) {}
    LPVOID GetBufferPointer() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    SIZE_T GetBufferSize() override { return m_bytes.size(); }

private:
    std::vector<unsigned char> m_bytes;
};

}  // namespace

HRESULT D3D10CreateBlob(SIZE_T NumBytes, LPD3D10BLOB* ppBuffer) {
    if (ppBuffer == nullptr) return E_INVALIDARG;
    *ppBuffer = nullptr;
    try {
        *ppBuffer = new Blob(NumBytes);
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
