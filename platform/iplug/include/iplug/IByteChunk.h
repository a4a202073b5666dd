#pragma once
// A growable byte buffer for plug-in state: values are appended and read back little-endian,
// whatever the machine, so a chunk saved on one host loads on any other.
//
// Reads take a start position and return the position after the value, or -1 when the read
// would leave the buffer; the arithmetic runs in 64 bits, so no start or length a host or a
// damaged file supplies can wrap around. Appends return the new size, or -1 when the buffer
// cannot grow, and then leave it exactly as it was.

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug {

class IByteChunk {
public:
    IByteChunk() = default;

    // Appends the value's bytes, least significant first. Returns the new size or -1.
    template <class T> int Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values go into a chunk");
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        toLittleEndian(bytes, sizeof(T));
        return PutBytes(bytes, static_cast<int>(sizeof(T)));
    }

    // Reads a value at `start` into `out`. Returns the position after it, or -1 (out untouched).
    template <class T> int Get(T* out, int start) const {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values come out of a chunk");
        unsigned char bytes[sizeof(T)];
        const int next = GetBytes(bytes, static_cast<int>(sizeof(T)), start);
        if (next < 0 || out == nullptr) return next < 0 ? -1 : next;
        toLittleEndian(bytes, sizeof(T));
        std::memcpy(out, bytes, sizeof(T));
        return next;
    }

    // Appends n raw bytes. Returns the new size, or -1 (chunk unchanged) for a null source with
    // n > 0, a negative n or a failed growth.
    int PutBytes(const void* src, int n);

    // Copies n bytes from `start` into dst. Returns start + n, or -1 for a negative start or
    // size, a null destination with n > 0, or a read past the end.
    int GetBytes(void* dst, int n, int start) const;

    int Size() const noexcept { return static_cast<int>(bytes_.size()); }

    // Sets the size, keeping the leading bytes and zero-filling new ones. Returns the new size,
    // or -1 (unchanged) when the size is negative or the buffer cannot grow.
    int Resize(int n);

    void Clear() noexcept { bytes_.clear(); }

    std::uint8_t* GetData() noexcept { return bytes_.data(); }
    const std::uint8_t* GetData() const noexcept { return bytes_.data(); }

    // Tests cap the size so that a failed growth can be provoked; negative removes the cap.
    void SetSizeLimitForTesting(int maxBytes) noexcept { sizeLimit_ = maxBytes; }

    bool operator==(const IByteChunk& other) const noexcept { return bytes_ == other.bytes_; }

private:
    int limit() const noexcept { return sizeLimit_ >= 0 ? sizeLimit_ : INT_MAX; }

    static void toLittleEndian(unsigned char* bytes, std::size_t n) noexcept {
        if constexpr (std::endian::native == std::endian::big) {
            for (std::size_t i = 0; i < n / 2; ++i) {
                const unsigned char t = bytes[i];
                bytes[i] = bytes[n - 1 - i];
                bytes[n - 1 - i] = t;
            }
        } else {
            (void)bytes;
            (void)n;
        }
    }

    std::vector<std::uint8_t> bytes_;
    int sizeLimit_ = -1;
};

} // namespace iplug
