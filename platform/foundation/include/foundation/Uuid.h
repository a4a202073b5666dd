#pragma once
// Random identifiers (version 4) with the 36-character upper-case text form the product uses in file
// names, e.g. "9F3A61C2-0B4E-4D7A-8C21-5E6F7A8B9C0D".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class Uuid {
public:
    Uuid() = default; // all zero
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A version 4 identifier from the system's random source.
    static Uuid random();
    // The 8-4-4-4-12 hexadecimal form in either case; anything else is none.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const noexcept { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace foundation
