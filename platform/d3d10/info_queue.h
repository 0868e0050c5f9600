// ID3D10InfoQueue of the debug device: where the device's reports of misuse go. The queue is part
// of the device (its IUnknown is the device's: the reference count, QueryInterface), made at
// creation only for a debug device. A report is written to stderr and stored the first time its
// text is seen, and dropped after that, so a misuse repeated every frame costs one line and no
// allocation. Left out: storage and retrieval filters, breaking on a message (see d3d10.h).
#pragma once

#include <string>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

// A device is a debug device when created with D3D10_CREATE_DEVICE_DEBUG or when the process
// runs with GLOWAPP_D3D10_DEBUG=1.
bool DebugLayerWanted(UINT createFlags);

class InfoQueue final : public ID3D10InfoQueue {
public:
    explicit InfoQueue(IUnknown& owner) : m_owner(owner) {}
    InfoQueue(const InfoQueue&) = delete;
    InfoQueue& operator=(const InfoQueue&) = delete;
    ~InfoQueue() = default;

    // Reports a misuse found in the device's entry point `call` ("Draw", "SOSetTargets").
    void Report(D3D10_MESSAGE_ID id, const char* call, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // IUnknown: the device's.
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override { return m_owner.QueryInterface(riid, ppvObject); }
    ULONG AddRef() override { return m_owner.AddRef(); }
    ULONG Release() override { return m_owner.Release(); }

    // ID3D10InfoQueue
    HRESULT SetMessageCountLimit(UINT64 MessageCountLimit) override;
    void ClearStoredMessages() override;
    HRESULT GetMessage(UINT64 MessageIndex, D3D10_MESSAGE* pMessage, SIZE_T* pMessageByteLength) override;
    UINT64 GetNumMessagesAllowedByStorageFilter() override { return m_allowed; }
    UINT64 GetNumMessagesDeniedByStorageFilter() override { return 0; }
    UINT64 GetNumStoredMessages() override { return m_stored.size(); }
    UINT64 GetNumStoredMessagesAllowedByRetrievalFilter() override { return m_stored.size(); }
    UINT64 GetNumMessagesDiscardedByMessageCountLimit() override { return m_discarded; }
    UINT64 GetMessageCountLimit() override { return m_limit; }
    HRESULT AddStorageFilterEntries(D3D10_INFO_QUEUE_FILTER*) override { return E_NOTIMPL; }
    HRESULT GetStorageFilter(D3D10_INFO_QUEUE_FILTER*, SIZE_T*) override { return E_NOTIMPL; }
    void ClearStorageFilter() override {}
    HRESULT PushEmptyStorageFilter() override { return E_NOTIMPL; }
    HRESULT PushCopyOfStorageFilter() override { return E_NOTIMPL; }
    HRESULT PushStorageFilter(D3D10_INFO_QUEUE_FILTER*) override { return E_NOTIMPL; }
    void PopStorageFilter() override {}
    UINT GetStorageFilterStackSize() override { return 0; }
    HRESULT AddRetrievalFilterEntries(D3D10_INFO_QUEUE_FILTER*) override { return E_NOTIMPL; }
    HRESULT GetRetrievalFilter(D3D10_INFO_QUEUE_FILTER*, SIZE_T*) override { return E_NOTIMPL; }
    void ClearRetrievalFilter() override {}
    HRESULT PushEmptyRetrievalFilter() override { return E_NOTIMPL; }
    HRESULT PushCopyOfRetrievalFilter() override { return E_NOTIMPL; }
    HRESULT PushRetrievalFilter(D3D10_INFO_QUEUE_FILTER*) override { return E_NOTIMPL; }
    void PopRetrievalFilter() override {}
    UINT GetRetrievalFilterStackSize() override { return 0; }
    HRESULT AddMessage(D3D10_MESSAGE_CATEGORY Category, D3D10_MESSAGE_SEVERITY Severity, D3D10_MESSAGE_ID ID, LPCSTR pDescription) override;
    HRESULT AddApplicationMessage(D3D10_MESSAGE_SEVERITY Severity, LPCSTR pDescription) override;
    HRESULT SetBreakOnCategory(D3D10_MESSAGE_CATEGORY, BOOL) override { return E_NOTIMPL; }
    HRESULT SetBreakOnSeverity(D3D10_MESSAGE_SEVERITY, BOOL) override { return E_NOTIMPL; }
    HRESULT SetBreakOnID(D3D10_MESSAGE_ID, BOOL) override { return E_NOTIMPL; }
    BOOL GetBreakOnCategory(D3D10_MESSAGE_CATEGORY) override { return FALSE; }
    BOOL GetBreakOnSeverity(D3D10_MESSAGE_SEVERITY) override { return FALSE; }
    BOOL GetBreakOnID(D3D10_MESSAGE_ID) override { return FALSE; }
    void SetMuteDebugOutput(BOOL bMute) override { m_mute = bMute != FALSE; }
    BOOL GetMuteDebugOutput() override { return m_mute ? TRUE : FALSE; }

private:
    struct Message {
        D3D10_MESSAGE_CATEGORY category;
        D3D10_MESSAGE_SEVERITY severity;
        D3D10_MESSAGE_ID id;
        std::string text;
    };
    void Store(D3D10_MESSAGE_CATEGORY category, D3D10_MESSAGE_SEVERITY severity, D3D10_MESSAGE_ID id, std::string text);

    IUnknown& m_owner;
    std::vector<Message> m_stored;
    std::vector<std::string> m_seen;  // every device report's text so far, cleared or not
    UINT64 m_limit = ~UINT64{0};      // no limit, as Direct3D's -1
    UINT64 m_allowed = 0;
    UINT64 m_discarded = 0;
    bool m_mute = false;
};

}  // namespace d3d10
