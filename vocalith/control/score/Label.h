#pragma once
// A short name carried inline (no heap), so gestures and beat steps can be copied on the
// audio thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vocalith {

struct Label {
    static constexpr std::size_t kCapacity = 24;

    std::array<char, kCapacity> bytes{};
    std::uint8_t length = 0;

    Label() = default;
    // Longer text is cut at the last whole UTF-8 character that fits.
    explicit Label(std::string_view text) noexcept;

    std::string_view view() const noexcept { return {bytes.data(), length}; }
    friend bool operator==(const Label& a, const Label& b) noexcept { return a.view() == b.view(); }
};

} // namespace vocalith
