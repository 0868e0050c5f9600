// Counts heap allocations made through operator new on this thread while a counter is active.
// Linking this file replaces the global operator new/delete of the test executable.
#pragma once

#include <cstdint>

namespace testing_support {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::uint64_t Allocations() const;

private:
    std::uint64_t m_start;
};

}  // namespace testing_support
