#include "UnicodeText.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <cstddef>
#include <string>

namespace OrvaneKit::unicode_text {

namespace {
// NFC of a UTF-8 text; false when ICU cannot give it (its data missing), so callers fall back.
bool toNfc(const icu::Normalizer2& nfc, std::string_view text, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    nfc.normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                      status);
    return U_SUCCESS(status);
}
} // namespace

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // ICU counts in 32 bits; texts this long are no names, and compare by their bytes.
    constexpr std::size_t icuLimit = 0x7fffffff;
    if (a.size() > icuLimit || b.size() > icuLimit) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) {
        return false;
    }
    std::string na;
    std::string nb;
    if (!toNfc(*nfc, a, na) || !toNfc(*nfc, b, nb)) {
        return false;
    }
    return na == nb;
}

} // namespace OrvaneKit::unicode_text
