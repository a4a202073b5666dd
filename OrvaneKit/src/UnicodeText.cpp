/*
 * Compares, sorts and trims UTF-8 text through ICU, with a plainer result when ICU cannot help.
 * Comparison then falls back to byte equality and sorting to byte order, while trimming returns
 * overlong text unchanged. ICU takes 32-bit lengths, so sizes are limited before they are cast.
 */
#include "UnicodeText.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace OrvaneKit::unicode_text {

namespace {
// ICU counts in 32 bits; texts longer than this are no names and are handled by their bytes.
constexpr std::size_t kIcuLimit = 0x7fffffff;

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
    // Identical bytes settle the matter before ICU is involved, which also covers overlong texts
    // and missing data.
    if (a == b) {
        return true;
    }
    if (a.size() > kIcuLimit || b.size() > kIcuLimit) {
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
    // The bytes C3 A9 and 65 CC 81 both normalise to C3 A9 and so match.
    return na == nb;
}

void sortForDisplay(std::vector<std::string>& names) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, decltype(&ucol_close)> collator(ucol_open("", &status), &ucol_close);
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(names.begin(), names.end());
        return;
    }
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    const auto length = [](const std::string& s) {
        // Names beyond the limit are compared by their leading part, keeping the cast in range.
        return static_cast<int32_t>(std::min(s.size(), kIcuLimit));
    };
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        UErrorCode s = U_ZERO_ERROR;
        const auto order = ucol_strcollUTF8(collator.get(), a.data(), length(a), b.data(), length(b), &s);
        // A failed comparison counts as not less, so the stable sort treats the pair as equal.
        return U_SUCCESS(s) && order == UCOL_LESS;
    });
}

std::string_view trimWhiteSpace(std::string_view text) {
    if (text.size() > kIcuLimit) {
        return text;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // A negative c marks an ill-formed sequence; it ends the trimming and stays in the text.
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        begin = next;
    }
    std::int32_t end = length;
    // If all was white space, begin already equals length and an empty view results. The view
    // points into the caller's text, which must outlive it.
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

} // namespace OrvaneKit::unicode_text
