// The private-data store.
#include "platform/d3d10/private_data.h"

#include <algorithm>
#include <cstring>

namespace d3d10 {

HRESULT PrivateDataStore::Get(REFGUID guid, UINT* pDataSize, void* pData) const {
    if (pDataSize == nullptr) return E_INVALIDARG;
    const auto e = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& x) { return x.guid == guid; });
    if (e == m_entries.end()) {
        *pDataSize = 0;
        return DXGI_ERROR_NOT_FOUND;
    }
    const UINT size = static_cast<UINT>(e->bytes.size());
    if (pData != nullptr) {
        // Nothing is copied in part: 16 stored bytes and room for 8 leave pData untouched and
        // report 16.
        if (*pDataSize < size) {
            *pDataSize = size;
            return DXGI_ERROR_MORE_DATA;
        }
        std::memcpy(pData, e->bytes.data(), size);
    }
    *pDataSize = size;
    return S_OK;
}

HRESULT PrivateDataStore::Set(REFGUID guid, UINT DataSize, const void* pData) {
    if (DataSize != 0 && pData == nullptr) return E_INVALIDARG;
    const auto e = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& x) { return x.guid == guid; });
    // Removing an id that was never set succeeds too. As size 0 never stores anything, an entry is
    // never empty.
    if (DataSize == 0) {
        if (e != m_entries.end()) m_entries.erase(e);
        return S_OK;
    }
    const auto* bytes = static_cast<const char*>(pData);
    if (e != m_entries.end()) {
        // Replaces the old bytes and their length: 4 bytes set over 16 leave 4.
        e->bytes.assign(bytes, bytes + DataSize);
    } else {
        m_entries.push_back({guid, std::vector<char>(bytes, bytes + DataSize)});
    }
    return S_OK;
}

// The pointer is into the store, so use it before the next Set(), which may reallocate the bytes
// or move the entries.
const std::vector<char>* PrivateDataStore::Find(REFGUID guid) const {
    const auto e = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& x) { return x.guid == guid; });
    return e == m_entries.end() ? nullptr : &e->bytes;
}

}  // namespace d3d10
