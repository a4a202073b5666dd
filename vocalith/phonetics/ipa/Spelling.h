#pragma once
// Brings normalised IPA text to the one spelling the tokeniser reads: fixed replacements
// (tie-bar affricates, ligatures, script g, and the nasal and breathy vowels that composition
// joined), then removal of the remaining tie bars.
#include <string>
#include <string_view>

namespace vocalith::ipa {

// The spelling replacements, in order, then tie-bar removal. Run it on `nfc` output.
std::string clean_spelling(std::string_view normalised);

// `nfc` followed by `clean_spelling`: what the segment reader cuts into tokens.
std::string normalise(std::string_view text);

} // namespace vocalith::ipa
