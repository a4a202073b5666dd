#pragma once
// Copies of text into the fixed fields of the binary interface. Our own texts are UTF-8;
// the 16-bit fields take UTF-16. Every copy truncates and always ends with a terminator.
#include <cstddef>
#include <string>
#include <string_view>

#include "vst3/Types.h"

namespace vst3 {

template <std::size_t N> void copyText(char8 (&dst)[N], std::string_view src) {
    const std::size_t n = src.size() < N - 1 ? src.size() : N - 1;
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, N - n);
}

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8 up to the first terminator or `capacity` units; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const char16* text, std::size_t capacity);

void copyText16(char16* dst, std::size_t capacity, std::string_view utf8);

template <std::size_t N> void copyText16(char16 (&dst)[N], std::string_view utf8) {
    copyText16(dst, N, utf8);
}

} // namespace vst3
