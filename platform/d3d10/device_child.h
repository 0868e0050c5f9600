// The base of every object a device creates: it keeps the device alive (a real reference, as
// Direct3D's children do), answers GetDevice with an added reference, and keeps private data. A
// name set under WKPDID_D3DDebugObjectName becomes the GL debug label of the object's GL names
// (LabelGl, which each kind with GL objects implements). Left out: SetPrivateDataInterface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d10/d3d10.h"
#include "platform/d3d10/private_data.h"

namespace d3d10 {

class Device;
ID3D10Device* AsInterface(Device& device);

template <class Iface>
class DeviceChild : public com::Object<Iface> {
public:
    explicit DeviceChild(Device& device) : m_owner(&device), m_device(AsInterface(device)) {}

    void GetDevice(ID3D10Device** ppDevice) override {
        if (ppDevice) m_device.CopyTo(ppDevice);
    }

    HRESULT GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return m_data.Get(guid, pDataSize, pData); }

    HRESULT SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override {
        const HRESULT hr = m_data.Set(guid, DataSize, pData);
        if (SUCCEEDED(hr) && guid == WKPDID_D3DDebugObjectName) {
            const std::vector<char>* name = m_data.Find(guid);
            LabelGl(name ? std::string_view(name->data(), name->size()) : std::string_view(m_defaultLabel));
        }
        return hr;
    }

    Device& Owner() const { return *m_owner; }

protected:
    // The label an object carries until the program names it; applied at once.
    void SetDefaultLabel(std::string label) {
        m_defaultLabel = std::move(label);
        LabelGl(m_defaultLabel);
    }
    virtual void LabelGl(std::string_view label) { (void)label; }

private:
    Device* m_owner;
    com::Ptr<ID3D10Device> m_device;
    PrivateDataStore m_data;
    std::string m_defaultLabel;
};

}  // namespace d3d10
