// The base of every object a device creates: it keeps the device alive (a real reference, as
// Direct3D's children do) and answers GetDevice with an added reference.
#pragma once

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

    Device& Owner() const { return *m_owner; }

private:
    Device* m_owner;
    com::Ptr<ID3D10Device> m_device;
};

}  // namespace d3d10
