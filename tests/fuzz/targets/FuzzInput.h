#pragma once
// Reads fuzz bytes as call arguments. Numbers lean towards the values that break code (zero,
// the ends of ranges, NaN, infinities, huge and tiny values) and otherwise take raw bits.
// Past the end of the data every read gives zero.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return at_ >= size_; }

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    std::uint32_t Bits() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return v;
    }

    std::uint64_t Word() { return (static_cast<std::uint64_t>(Bits()) << 32) | Bits(); }

    bool Bool() { return (Byte() & 1) != 0; }

    int Int() {
        static constexpr int kInteresting[] = {
            0,  1,  -1,  2,   3,   4,   5,   7,    8,     11,     12,      16,        24,
            63, 64, 127, 128, 255, 256, 512, 4096, 65535, 100000, -100000, INT32_MAX, INT32_MIN};
        const std::uint8_t pick = Byte();
        if (pick < 128) return pick % 128;
        if (pick < 128 + sizeof(kInteresting) / sizeof(int)) return kInteresting[pick - 128];
        return static_cast<int>(Bits());
    }

    float Float() {
        static constexpr float kInteresting[] = {0.0f,    1.0f,     -1.0f,    0.5f,   0.25f,  0.75f,
                                                 0.9995f, 2.0f,     -0.5f,    1e-3f,  1e-20f, 1e-40f,
                                                 100.0f,  440.0f,   48000.0f, 1e6f,   1e30f,  -1e30f,
                                                 FLT_MAX, -FLT_MAX, FLT_MIN,  127.0f, 60.0f,  20000.0f};
        const std::uint8_t pick = Byte();
        if (pick < 100) return static_cast<float>(pick) / 99.0f; // the usual 0..1 controls
        if (pick < 100 + sizeof(kInteresting) / sizeof(float)) return kInteresting[pick - 100];
        if (pick == 250) return std::numeric_limits<float>::quiet_NaN();
        if (pick == 251) return std::numeric_limits<float>::infinity();
        if (pick == 252) return -std::numeric_limits<float>::infinity();
        const std::uint32_t bits = Bits();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    double Double() { return static_cast<double>(Float()); }

    // Up to `limit` bytes, stopping early at a zero byte.
    std::string Text(std::size_t limit) {
        std::string s;
        const std::size_t length = Byte() % (limit + 1);
        for (std::size_t i = 0; i < length && !AtEnd(); ++i) {
            const char c = static_cast<char>(Byte());
            if (c == '\0') break;
            s.push_back(c);
        }
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
