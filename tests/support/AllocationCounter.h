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
    // The largest single request, in bytes, made by this thread while the scope was active (an
    // inner scope's requests count for the outer one too).
    int64_t Largest() const noexcept;

private:
    int64_t start_;
    int64_t outerLargest_;
};

} // namespace testing_support
