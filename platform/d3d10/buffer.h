// ID3D10Buffer on a GL buffer object. DYNAMIC buffers map into a CPU copy that Unmap uploads whole;
// STAGING buffers live in CPU memory only. WRITE_NO_OVERWRITE maps the same copy, so it keeps the
// old contents as it should. A STREAM_OUTPUT buffer owns the GL transform feedback object that
// captures into it and remembers whether a capture finished, which is what DrawAuto draws.
#pragma once

#include <epoxy/gl.h>

#include <vector>

#include "platform/d3d10/device_child.h"

namespace d3d10 {

class Buffer final : public DeviceChild<ID3D10Buffer> {
public:
    static HRESULT Create(Device& device, const D3D10_BUFFER_DESC& desc, const D3D10_SUBRESOURCE_DATA* initialData, Buffer** out);

    void GetType(D3D10_RESOURCE_DIMENSION* rType) override { *rType = D3D10_RESOURCE_DIMENSION_BUFFER; }
    HRESULT Map(D3D10_MAP MapType, UINT MapFlags, void** ppData) override;
    void Unmap() override;
    void GetDesc(D3D10_BUFFER_DESC* pDesc) override { *pDesc = m_desc; }

    GLuint GlName() const { return m_buffer; }
    const D3D10_BUFFER_DESC& Desc() const { return m_desc; }
    // CPU storage of STAGING buffers (empty otherwise).
    std::vector<std::uint8_t>& Staging() { return m_cpu; }
    bool IsStaging() const { return m_desc.Usage == D3D10_USAGE_STAGING; }
    // The transform feedback object of a STREAM_OUTPUT buffer (made at first use), 0 otherwise.
    GLuint Feedback();
    bool HasCapture() const { return m_hasCapture; }
    void SetHasCapture(bool captured) { m_hasCapture = captured; }

private:
    Buffer(Device& device, const D3D10_BUFFER_DESC& desc) : DeviceChild(device), m_desc(desc) {}
    ~Buffer() override;
    void LabelGl(std::string_view label) override;

    D3D10_BUFFER_DESC m_desc;
    GLuint m_buffer = 0;
    std::vector<std::uint8_t> m_cpu;  // staging storage, or the write copy of a DYNAMIC buffer
    GLuint m_feedback = 0;
    bool m_hasCapture = false;
    bool m_mapped = false;
    D3D10_MAP m_mapType = D3D10_MAP_READ;
};

}  // namespace d3d10
