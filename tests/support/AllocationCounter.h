#pragma once
// Counts heap allocations made by the current thread while a scope is active, so tests
// can prove that rendering allocates nothing.
#include <cstdint>

namespace testing_support {

class AllocationScope {
public:
    AllocationScope() noexcept;
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    int64_t Count() const noexcept;

private:
    int64_t start_;
};

} // namespace testing_support
