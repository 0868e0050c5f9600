// The base of every object a device creates: it keeps the device alive (a real reference, as
// Direct3D's children do), answers GetDevice with an added reference, and keeps private data. A
// name set under WKPDID_D3DDebugObjectName becomes the GL debug label of the object's GL names
// (LabelGl, which each kind with GL objects implements). Left out: SetPrivateDataInterface.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d10/d3d10.h"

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

    HRESULT GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override {
        if (pDataSize == nullptr) return E_INVALIDARG;
        const Entry* e = Find(guid);
        if (e == nullptr) {
            *pDataSize = 0;
            return DXGI_ERROR_NOT_FOUND;
        }
        const UINT size = static_cast<UINT>(e->bytes.size());
        if (pData == nullptr) {
            *pDataSize = size;
            return S_OK;
        }
        if (*pDataSize < size) {
            *pDataSize = size;
            return DXGI_ERROR_MORE_DATA;
        }
        std::memcpy(pData, e->bytes.data(), size);
        *pDataSize = size;
        return S_OK;
    }

    HRESULT SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override {
        if (DataSize != 0 && pData == nullptr) return E_INVALIDARG;
        Entry* e = Find(guid);
        if (DataSize == 0) {
            if (e) {
                *e = std::move(m_data.back());
                m_data.pop_back();
            }
        } else {
            if (e == nullptr) e = &m_data.emplace_back(Entry{guid, {}});
            const auto* bytes = static_cast<const char*>(pData);
            e->bytes.assign(bytes, bytes + DataSize);
        }
        if (guid == WKPDID_D3DDebugObjectName) {
            const Entry* name = Find(guid);
            LabelGl(name ? std::string_view(name->bytes.data(), name->bytes.size()) : std::string_view(m_defaultLabel));
        }
        return S_OK;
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
    struct Entry {
        GUID guid;
        std::vector<char> bytes;
    };
    Entry* Find(REFGUID guid) {
        for (Entry& e : m_data) {
            if (e.guid == guid) return &e;
        }
        return nullptr;
    }

    Device* m_owner;
    com::Ptr<ID3D10Device> m_device;
    std::vector<Entry> m_data;
    std::string m_defaultLabel;
};

}  // namespace d3d10
