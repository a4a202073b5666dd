/*
 * Appends, reads and resizes a byte vector with bounds checks; failure is -1 and leaves the stored
 * bytes as they were.
 */
#include "iplug/IByteChunk.h"

#include <new>
#include <stdexcept>

namespace iplug {

int IByteChunk::PutBytes(const void* src, int n) {
    if (n < 0 || (n > 0 && src == nullptr)) return -1;
    // Summed in 64 bits so a large n cannot wrap past the limit check.
    const std::int64_t newSize = static_cast<std::int64_t>(bytes_.size()) + n;
    if (newSize > limit()) return -1;
    try {
        const auto* p = static_cast<const std::uint8_t*>(src);
        // src must not point into bytes_ itself, which insert forbids.
        bytes_.insert(bytes_.end(), p, p + n);
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
    return Size();
}

int IByteChunk::GetBytes(void* dst, int n, int start) const {
    if (start < 0 || n < 0 || (n > 0 && dst == nullptr)) return -1;
    // With 10 bytes stored, start 8 and n 2 return 10, the next read position; n 4 fails uncopied.
    const std::int64_t end = static_cast<std::int64_t>(start) + n;
    if (end > static_cast<std::int64_t>(bytes_.size())) return -1;
    if (n > 0) std::memcpy(dst, bytes_.data() + start, static_cast<std::size_t>(n));
    return static_cast<int>(end);
}

int IByteChunk::Resize(int n) {
    if (n < 0 || n > limit()) return -1;
    try {
        // Growth is zero-filled; shrinking drops the tail.
        bytes_.resize(static_cast<std::size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
    return Size();
}

} // namespace iplug
