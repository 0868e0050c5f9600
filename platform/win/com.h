// COM plumbing written once: GUIDs, IUnknown, a reference-counted base that implements IUnknown for
// any list of interfaces, and one smart pointer for internal references. Interfaces name their
// parent with `using Parent = ...;` so QueryInterface can answer for every interface up the chain.
#pragma once

#include <atomic>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/win/win32.h"

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
};
using IID = GUID;
using REFIID = const GUID&;
using REFGUID = const GUID&;

// Each interface carries its id as a static member kIid; this stands in for __uuidof.
template <class T>
constexpr const GUID& IidOf() {
    return T::kIid;
}

struct IUnknown {
    static constexpr GUID kIid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// IID_PPV_ARGS(&p): the id of p's interface and p's address as void**, for QueryInterface-shaped
// calls (QueryInterface, GetParent, GetBuffer).
template <class T>
void** IID_PPV_ARGS_Helper(T** pp) {
    static_assert(std::is_base_of_v<IUnknown, T>, "IID_PPV_ARGS takes the address of an interface pointer");
    return reinterpret_cast<void**>(pp);
}
#define IID_PPV_ARGS(ppType) ::IidOf<std::remove_reference_t<decltype(**(ppType))>>(), ::IID_PPV_ARGS_Helper(ppType)

namespace com {

namespace detail {
// Walks Iface, Iface::Parent, ... up to IUnknown and answers the first id that matches.
template <class Iface, class Self>
bool FindInterface(Self* self, REFIID riid, void** out) {
    if (riid == Iface::kIid) {
        *out = static_cast<Iface*>(self);
        return true;
    }
    if constexpr (!std::is_same_v<Iface, IUnknown>) {
        return FindInterface<typename Iface::Parent>(static_cast<Iface*>(self), riid, out);
    }
    return false;
}

template <class First, class... Rest>
struct FirstOf {
    using type = First;
};
}  // namespace detail

// Implements IUnknown for every interface in Ifaces. The count starts at 1: creation hands that
// reference to the caller. The object deletes itself when the count reaches 0; FinalRelease runs
// first so a derived class can detach itself from caches while still whole.
template <class... Ifaces>
class Object : public Ifaces... {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        using Primary = typename detail::FirstOf<Ifaces...>::type;
        void* found = nullptr;
        if (riid == IUnknown::kIid) {
            found = static_cast<IUnknown*>(static_cast<Primary*>(this));
        } else {
            (void)((detail::FindInterface<Ifaces>(this, riid, &found)) || ...);
        }
        if (found == nullptr) return E_NOINTERFACE;
        AddRef();
        *ppvObject = found;
        return S_OK;
    }

    ULONG AddRef() override { return ++m_refCount; }

    ULONG Release() override {
        const ULONG left = --m_refCount;
        if (left == 0) {
            FinalRelease();
            delete this;
        }
        return left;
    }

    ULONG RefCount() const { return m_refCount.load(); }

protected:
    virtual ~Object() = default;
    virtual void FinalRelease() {}

private:
    std::atomic<ULONG> m_refCount{1};
};

// A smart pointer for internal references. Assignment from a raw pointer adds a reference;
// Attach adopts one that the caller already owns.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* p) : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    Ptr(const Ptr& o) : Ptr(o.m_p) {}
    Ptr(Ptr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~Ptr() { Reset(); }

    // Assigning what is already held changes no count (state setters rebind the same objects
    // all the time).
    Ptr& operator=(const Ptr& o) {
        if (o.m_p == m_p) return *this;
        if (o.m_p) o.m_p->AddRef();
        Reset();
        m_p = o.m_p;
        return *this;
    }
    Ptr& operator=(Ptr&& o) noexcept {
        if (this != &o) {
            Reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    Ptr& operator=(T* p) {
        if (p == m_p) return *this;
        if (p) p->AddRef();
        Reset();
        m_p = p;
        return *this;
    }
    Ptr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    static Ptr Adopt(T* p) {
        Ptr r;
        r.m_p = p;
        return r;
    }
    void Attach(T* p) {
        Reset();
        m_p = p;
    }
    T* Detach() { return std::exchange(m_p, nullptr); }
    void Reset() {
        if (T* p = std::exchange(m_p, nullptr)) p->Release();
    }

    // For out-parameters: releases what is held and returns the slot to fill.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &m_p;
    }

    // Hands an added reference to a caller's out-parameter (the Get-call convention).
    void CopyTo(T** out) const {
        if (m_p) m_p->AddRef();
        *out = m_p;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const T* p) const { return m_p == p; }
    bool operator==(const Ptr& o) const { return m_p == o.m_p; }

private:
    T* m_p = nullptr;
};

// The out-parameter of a Create call, written once for every Create: on success the new object
// goes to *out; with out null the call has only validated its arguments, so the object is
// released again and S_FALSE says they passed (Direct3D's "validate only"); on failure *out, when
// given, is null.
template <class T, class I>
HRESULT HandCreated(HRESULT hr, T* object, I** out) {
    if (FAILED(hr)) {
        if (object) object->Release();
        if (out) *out = nullptr;
        return hr;
    }
    if (out == nullptr) {
        if (object) object->Release();
        return S_FALSE;
    }
    *out = object;
    return hr;
}

// A Create call refused before it made anything.
template <class I>
HRESULT RefuseCreate(HRESULT hr, I** out) {
    if (out) *out = nullptr;
    return hr;
}

// Releases *pp if it is non-null and sets it to null: the program's release idiom.
template <class T>
void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace com

#define SAFE_RELEASE(p) ::com::SafeRelease(p)
