// ID3D10Query: the event query, a GL fence placed at End and polled by GetData. Begin is ignored
// for events, as Direct3D ignores it. Left out: occlusion, timestamp, pipeline and stream-output
// statistics and predicates (CreateQuery refuses them).
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d10/device_child.h"

namespace d3d10 {

class Query final : public DeviceChild<ID3D10Query> {
public:
    static HRESULT Create(Device& device, const D3D10_QUERY_DESC& desc, Query** out);

    void Begin() override {}
    void End() override;
    HRESULT GetData(void* pData, UINT DataSize, UINT GetDataFlags) override;
    UINT GetDataSize() override { return sizeof(BOOL); }
    void GetDesc(D3D10_QUERY_DESC* pDesc) override { *pDesc = m_desc; }

private:
    Query(Device& device, const D3D10_QUERY_DESC& desc) : DeviceChild(device), m_desc(desc) {}
    void FinalRelease() override;

    D3D10_QUERY_DESC m_desc;
    GLsync m_fence = nullptr;  // null before the first End
};

}  // namespace d3d10
