// The persistent override text: what differs from the default map, one piece per
// controller, "cc=L,target,kind,minbits,maxbits;" for a learned one and "cc=X;" for a
// cleared one. The text is read back from the user's preferences, so the reader trusts
// nothing in it: numbers are bounded, a malformed entry stops decoding, and an entry with
// values out of range or a range that is not finite is skipped.
#include "MidiControllerMap.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Orvane {

namespace {

// A cursor over the text that never reads past its terminator.
class OverrideReader {
public:
    explicit OverrideReader(const char* text) noexcept : at_(text) {}

    bool AtEnd() const noexcept { return *at_ == '\0'; }
    bool Take(char c) noexcept {
        if (*at_ != c) return false;
        ++at_;
        return true;
    }
    char TakeAny() noexcept { return *at_ == '\0' ? '\0' : *at_++; }

    // A decimal number with an optional minus sign. Long digit runs saturate rather than
    // overflow, so they read as out of range and the entry is skipped.
    bool Decimal(int64_t& value) noexcept {
        const bool negative = Take('-');
        if (!isDigit(*at_)) return false;
        int64_t magnitude = 0;
        for (; isDigit(*at_); ++at_) {
            magnitude = magnitude * 10 + (*at_ - '0');
            if (magnitude > kSaturation) magnitude = kSaturation;
        }
        value = negative ? -magnitude : magnitude;
        return true;
    }

    // A 32-bit pattern of one to eight hexadecimal digits; more cannot be a pattern.
    bool Hex(uint32_t& bits) noexcept {
        uint32_t value = 0;
        int digits = 0;
        for (int d; (d = hexDigit(*at_)) >= 0; ++at_) {
            if (++digits > 8) return false;
            value = value << 4 | static_cast<uint32_t>(d);
        }
        bits = value;
        return digits > 0;
    }

private:
    static constexpr int64_t kSaturation = 1'000'000'000;
    static bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
    static int hexDigit(char c) noexcept {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    const char* at_;
};

} // namespace

int MidiControllerMap::EncodeOverrides(char* out, int capacity) const noexcept {
    bool writing = out != nullptr && capacity > 0;
    if (writing) out[0] = '\0';
    int length = 0;
    for (int cc = 0; cc < kMidiCcCount; ++cc) {
        char piece[64];
        int n = 0;
        const uint8_t status = slotStatus_[cc];
        const int32_t word = slotWords_[cc].load(std::memory_order_acquire);
        if (status == ORVE_MIDI_CC_LEARNED && MidiCcWordAssigned(word)) {
            n = std::snprintf(
                piece, sizeof piece, "%d=L,%u,%u,%08x,%08x;", cc,
                static_cast<unsigned>(MidiCcWordTarget(word)), static_cast<unsigned>(MidiCcWordKind(word)),
                std::bit_cast<uint32_t>(slotMin_[cc].load()), std::bit_cast<uint32_t>(slotMax_[cc].load()));
        } else if (status == ORVE_MIDI_CC_CLEARED) {
            n = std::snprintf(piece, sizeof piece, "%d=X;", cc);
        }
        if (n <= 0) continue;
        // Whole pieces only, and none after the first that does not fit, so a cut text
        // still decodes to a consistent prefix.
        if (writing && length + n < capacity)
            std::memcpy(out + length, piece, static_cast<size_t>(n) + 1);
        else
            writing = false;
        length += n;
    }
    return length;
}

void MidiControllerMap::DecodeOverrides(const char* text) noexcept {
    Reset();
    if (text == nullptr) return;
    OverrideReader in(text);
    while (!in.AtEnd()) {
        int64_t cc = 0;
        if (!in.Decimal(cc) || !in.Take('=')) return;
        const bool ccInRange = cc >= 0 && cc < kMidiCcCount;
        const char letter = in.TakeAny();
        if (letter == 'L') {
            int64_t target = 0, kind = 0;
            uint32_t minBits = 0, maxBits = 0;
            if (!in.Take(',') || !in.Decimal(target) || !in.Take(',') || !in.Decimal(kind) || !in.Take(',') ||
                !in.Hex(minBits) || !in.Take(',') || !in.Hex(maxBits))
                return;
            const float min = std::bit_cast<float>(minBits);
            const float max = std::bit_cast<float>(maxBits);
            if (ccInRange && target >= 0 && target <= 65535 && kind >= 0 && kind <= 2 && std::isfinite(min) &&
                std::isfinite(max))
                Learn(static_cast<int>(cc), static_cast<int>(target), static_cast<int>(kind), min, max);
        } else if (letter == 'X') {
            if (ccInRange) Clear(static_cast<int>(cc));
        } else {
            return;
        }
        if (!in.Take(';')) return;
    }
}

} // namespace Orvane
