#include "control/score/Label.h"

namespace vocalith {

Label::Label(std::string_view text) noexcept {
    std::size_t n = text.size();
    if (n > kCapacity) {
        n = kCapacity;
        // Back off over continuation bytes so no character is split in half.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
    }
    for (std::size_t i = 0; i < n; ++i) bytes[i] = text[i];
    length = static_cast<std::uint8_t>(n);
}

} // namespace vocalith
