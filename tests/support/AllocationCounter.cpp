/*
 * Counts C++ heap requests per thread by sending the replaced operator new forms through one
 * malloc-based helper. The helper updates the thread's counters only while at least one scope is
 * alive on that thread. A scope saves the running count at its start and reports the difference,
 * so scopes can nest. Query and destroy a scope on the thread that created it, since the counters
 * are thread-local.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
thread_local int64_t tAllocations = 0;
thread_local int tActiveScopes = 0;
thread_local int64_t tLargest = 0;

void* countedAlloc(std::size_t size, std::size_t alignment) {
    if (tActiveScopes > 0) {
        ++tAllocations;
        if (static_cast<int64_t>(size) > tLargest) tLargest = static_cast<int64_t>(size);
    }
    // The operators read null as failure, and malloc(0) may return null, so an empty request asks
    // for one byte. The size recorded above is still 0.
    if (size == 0) size = 1;
    // aligned_alloc wants a multiple of the alignment: 100 bytes at alignment 64 become 128.
    // free() releases either kind of block, so the deletes need not tell them apart.
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    return p;
}
} // namespace

namespace testing_support {
AllocationScope::AllocationScope() noexcept : start_(tAllocations), outerLargest_(tLargest) {
    ++tActiveScopes;
    tLargest = 0;
}
AllocationScope::~AllocationScope() {
    --tActiveScopes;
    // This scope began its maximum at 0, so the outer one is merged back: with 100 saved and 40
    // seen here, 100 returns; with 400 seen, 400 stays.
    if (outerLargest_ > tLargest) tLargest = outerLargest_;
}
int64_t AllocationScope::Count() const noexcept { return tAllocations - start_; }
int64_t AllocationScope::Largest() const noexcept { return tLargest; }
} // namespace testing_support

// Replacing the global operators counts every C++ allocation of the process.
void* operator new(std::size_t size) {
    if (void* p = countedAlloc(size, alignof(std::max_align_t))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t al) {
    if (void* p = countedAlloc(size, static_cast<std::size_t>(al))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t al) { return operator new(size, al); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAlloc(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAlloc(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return countedAlloc(size, static_cast<std::size_t>(al));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
