#pragma once
// Unicode rules the kit's texts follow, through ICU.
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit::unicode_text {

// Whether two UTF-8 texts are canonically equivalent (equal after NFC normalisation), so a name
// typed with a precomposed "é" matches the same name typed with "e" and a combining accent.
// Ill-formed bytes compare as U+FFFD.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

// Sorts UTF-8 names for display with the root collation at secondary strength (case never decides;
// accents do), keeping the given order of names that compare equal.
void sortForDisplay(std::vector<std::string>& names);

// The text without Unicode white space (spaces, tabs, line breaks, no-break spaces...) at either end.
std::string_view trimWhiteSpace(std::string_view text);

} // namespace OrvaneKit::unicode_text
