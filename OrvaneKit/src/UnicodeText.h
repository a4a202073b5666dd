#pragma once
// Unicode rules the kit's texts follow, through ICU.
#include <string_view>

namespace OrvaneKit::unicode_text {

// Whether two UTF-8 texts are canonically equivalent (equal after NFC normalisation), so a name
// typed with a precomposed "é" matches the same name typed with "e" and a combining accent.
// Ill-formed bytes compare as U+FFFD.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

} // namespace OrvaneKit::unicode_text
