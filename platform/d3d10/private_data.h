// Private data (SetPrivateData / GetPrivateData of device children and DXGI objects): bytes under
// a GUID, with Direct3D's size protocol. Left out: SetPrivateDataInterface.
#pragma once

#include <vector>

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

class PrivateDataStore {
public:
    // *pDataSize in, the bytes copied out; pData null asks for the size. DXGI_ERROR_MORE_DATA (with
    // the size) when pData is too small, DXGI_ERROR_NOT_FOUND for an id never set.
    HRESULT Get(REFGUID guid, UINT* pDataSize, void* pData) const;
    // DataSize 0 removes the entry.
    HRESULT Set(REFGUID guid, UINT DataSize, const void* pData);
    // The bytes under `guid`; null when there are none.
    const std::vector<char>* Find(REFGUID guid) const;

private:
    struct Entry {
        GUID guid;
        std::vector<char> bytes;
    };
    std::vector<Entry> m_entries;
};

}  // namespace d3d10
