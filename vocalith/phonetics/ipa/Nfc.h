#pragma once
// Canonical normalisation (NFC) of IPA text over the reduced tables of NfcTables: full
// decomposition of the excluded characters, canonical ordering of marks, and composition
// onto lowercase Latin bases only. Allocates; meant for table building, not audio blocks.
#include <string>
#include <string_view>

namespace vocalith::ipa {

// UTF-8 in, UTF-8 out. Empty text gives empty text; text that needs nothing is unchanged.
std::string nfc(std::string_view text);

} // namespace vocalith::ipa
