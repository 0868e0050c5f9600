// Global operator new/delete that count allocations on the calling thread, for tests that require
// frames to allocate nothing.
#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Every replaced operator new funnels into one of two helpers, which raise a thread-local tally
// while an AllocationCounter is alive on that thread. A counter notes the tally when built and
// reports the rise since then, so the tally itself is never reset.
thread_local std::uint64_t t_allocations = 0;
// A depth, not a flag, so the end of an inner counter leaves an outer one counting.
thread_local int t_active = 0;

void* Allocate(std::size_t size) {
    if (t_active > 0) ++t_allocations;
    // malloc(0) may return null, which would be mistaken for exhaustion.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (t_active > 0) ++t_allocations;
    const std::size_t a = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would terminate the program.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
// free takes memory from both malloc and aligned_alloc, so all forms of delete are alike.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace testing_support {

AllocationCounter::AllocationCounter() : m_start(t_allocations) { ++t_active; }
AllocationCounter::~AllocationCounter() { --t_active; }
// Must be called on the constructing thread, since m_start came from that thread's tally.
std::uint64_t AllocationCounter::Allocations() const { return t_allocations - m_start; }

}  // namespace testing_support
