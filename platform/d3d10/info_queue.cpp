// The debug device's information queue, the device's Report that feeds it, and the device's
// QueryInterface, which answers for the queue only on a debug device.
#include "platform/d3d10/info_queue.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d10/device.h"
#include "platform/win/environment.h"

namespace d3d10 {
namespace {

// Collects messages about misuse of the device and hands them out through the Direct3D queue
// interface. Device::Report formats the details and passes them to InfoQueue::Report, which drops
// repeats, prints to stderr and stores the rest; messages added by the application skip the repeat
// check but end in the same Store. GetMessage then copies stored entries into the caller's memory.
// The queue has no reference count of its own, so QueryInterface counts a reference on the device.
struct MessageInfo {
    D3D10_MESSAGE_ID id;
    const char* name;
    D3D10_MESSAGE_CATEGORY category;
    D3D10_MESSAGE_SEVERITY severity;
};

// The table is expanded from the D3D10_LAYER_MESSAGES list, so a message added there gets its
// name, category and severity here too.
constexpr MessageInfo kMessages[] = {
#define D3D10_LAYER_MESSAGE_INFO(name, value, category, severity) \
    {D3D10_MESSAGE_ID_##name, #name, D3D10_MESSAGE_CATEGORY_##category, D3D10_MESSAGE_SEVERITY_##severity},
    D3D10_LAYER_MESSAGES(D3D10_LAYER_MESSAGE_INFO)
#undef D3D10_LAYER_MESSAGE_INFO
};

const MessageInfo* FindMessage(D3D10_MESSAGE_ID id) {
    for (const MessageInfo& m : kMessages) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

const char* SeverityName(D3D10_MESSAGE_SEVERITY severity) {
    switch (severity) {
        case D3D10_MESSAGE_SEVERITY_CORRUPTION: return "CORRUPTION";
        case D3D10_MESSAGE_SEVERITY_ERROR: return "ERROR";
        case D3D10_MESSAGE_SEVERITY_WARNING: return "WARNING";
        case D3D10_MESSAGE_SEVERITY_INFO: return "INFO";
    }
    return "MESSAGE";
}

}  // namespace

bool DebugLayerWanted(UINT createFlags) {
    if (createFlags & D3D10_CREATE_DEVICE_DEBUG) return true;
    return win::GetEnvironment().d3d10Debug;
}

void InfoQueue::Report(D3D10_MESSAGE_ID id, const char* call, const char* format, ...) {
    // Formatted on the stack: a report seen before allocates nothing.
    char text[512];
    int length = std::snprintf(text, sizeof(text), "%s: ", call);
    if (length < 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + length, sizeof(text) - static_cast<std::size_t>(length), format, args);
    va_end(args);
    // The comparison covers the call name and the formatted values but not the id. The same misuse
    // with another value is a new message.
    for (const std::string& seen : m_seen) {
        if (seen == text) return;
    }
    // Remembered before Store, so a message discarded at the limit is not reported again later.
    m_seen.emplace_back(text);
    const MessageInfo* info = FindMessage(id);
    const D3D10_MESSAGE_CATEGORY category = info ? info->category : D3D10_MESSAGE_CATEGORY_MISCELLANEOUS;
    // An id missing from the table is still reported, as a miscellaneous error.
    const D3D10_MESSAGE_SEVERITY severity = info ? info->severity : D3D10_MESSAGE_SEVERITY_ERROR;
    // Muting silences stderr only; the message is stored either way.
    if (!m_mute) {
        std::fprintf(stderr, "d3d10: %s: %s [ #%d %s ]\n", SeverityName(severity), text, static_cast<int>(id), info ? info->name : "UNKNOWN");
    }
    Store(category, severity, id, text);
}

void InfoQueue::Store(D3D10_MESSAGE_CATEGORY category, D3D10_MESSAGE_SEVERITY severity, D3D10_MESSAGE_ID id, std::string text) {
    // Counts messages past the filter, which lets everything through, so discarded ones are
    // included. With a limit of 2, three messages give 3 allowed, 2 stored and 1 discarded: the
    // newest is lost.
    ++m_allowed;
    if (m_stored.size() >= m_limit) {
        ++m_discarded;
        return;
    }
    m_stored.push_back({category, severity, id, std::move(text)});
}

HRESULT InfoQueue::SetMessageCountLimit(UINT64 MessageCountLimit) {
    // Lowering the limit removes nothing already stored; it only stops additions.
    m_limit = MessageCountLimit;
    return S_OK;
}

void InfoQueue::ClearStoredMessages() {
    m_stored.clear();
}

HRESULT InfoQueue::GetMessage(UINT64 MessageIndex, D3D10_MESSAGE* pMessage, SIZE_T* pMessageByteLength) {
    if (pMessageByteLength == nullptr || MessageIndex >= m_stored.size()) return E_INVALIDARG;
    const Message& m = m_stored[static_cast<std::size_t>(MessageIndex)];
    const SIZE_T textBytes = m.text.size() + 1;
    // Struct and text share one block, so a text of 3 characters needs the struct size plus 4.
    // Callers ask for the size with a null pMessage first, then pass a block that large.
    const SIZE_T needed = sizeof(D3D10_MESSAGE) + textBytes;
    if (pMessage == nullptr) {
        *pMessageByteLength = needed;
        return S_OK;
    }
    if (*pMessageByteLength < needed) return DXGI_ERROR_MORE_DATA;
    // The text sits right behind the struct in the caller's block, so pDescription stays valid
    // after the queue is cleared.
    char* description = reinterpret_cast<char*>(pMessage + 1);
    std::memcpy(description, m.text.c_str(), textBytes);
    pMessage->Category = m.category;
    pMessage->Severity = m.severity;
    pMessage->ID = m.id;
    pMessage->pDescription = description;
    pMessage->DescriptionByteLength = textBytes;
    *pMessageByteLength = needed;
    return S_OK;
}

HRESULT InfoQueue::AddMessage(D3D10_MESSAGE_CATEGORY Category, D3D10_MESSAGE_SEVERITY Severity, D3D10_MESSAGE_ID ID, LPCSTR pDescription) {
    if (pDescription == nullptr) return E_INVALIDARG;
    if (!m_mute) std::fprintf(stderr, "d3d10: %s: %s [ #%d ]\n", SeverityName(Severity), pDescription, static_cast<int>(ID));
    Store(Category, Severity, ID, pDescription);
    return S_OK;
}

HRESULT InfoQueue::AddApplicationMessage(D3D10_MESSAGE_SEVERITY Severity, LPCSTR pDescription) {
    return AddMessage(D3D10_MESSAGE_CATEGORY_APPLICATION_DEFINED, Severity, D3D10_MESSAGE_ID_UNKNOWN, pDescription);
}

// ---------------------------------------------------------------------------------------------
// The device's side

void Device::Report(D3D10_MESSAGE_ID id, const char* call, const char* format, ...) {
    if (!m_infoQueue) return;
    // Smaller than the queue's 512-byte buffer, which leaves 64 characters for the call name and
    // its separator before text is cut.
    char text[448];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Passed as an argument, because a percent sign in the finished text would be read as a
    // format.
    m_infoQueue->Report(id, call, "%s", text);
}

HRESULT Device::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject != nullptr && riid == ID3D10InfoQueue::kIid) {
        *ppvObject = nullptr;
        if (!m_infoQueue) return E_NOINTERFACE;
        // Matches the queue's Release, which forwards to the device.
        AddRef();
        *ppvObject = static_cast<ID3D10InfoQueue*>(m_infoQueue.get());
        return S_OK;
    }
    return Base::QueryInterface(riid, ppvObject);
}

}  // namespace d3d10
