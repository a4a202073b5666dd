/*
 * Indexes the raw normalisation arrays into a range list and two hash maps, and answers lookups on
 * them. The first nfc_tables call runs build, which checks each code point and pool slice it uses
 * and aborts the process on a bad one, so the lookups do no such checks themselves.
 */
#include "phonetics/ipa/NfcTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vocalith::ipa {

namespace {

[[noreturn]] void stop(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// Surrogates D800 to DFFF are excluded because they are not characters on their own and have no
// valid UTF-8 form.
bool is_scalar(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

char32_t checked(char32_t c) {
    if (!is_scalar(c)) stop("code point");
    return c;
}

NfcTables build() {
    using namespace nfc_data;
    NfcTables t;
    t.combining_classes.reserve(kCombiningClassCount);
    for (std::size_t i = 0; i < kCombiningClassCount; ++i) {
        const CombiningClassRange& r = kCombiningClasses[i];
        // Rows are copied in the order given, and combining_class searches them by bisection, so
        // the raw table must already be ascending.
        t.combining_classes.push_back({checked(r.first), checked(r.last), r.combining_class});
    }
    t.decompositions.reserve(kDecompositionCount);
    for (std::size_t i = 0; i < kDecompositionCount; ++i) {
        const Decomposition& d = kDecompositions[i];
        if (std::size_t{d.offset} + d.length > kDecompositionPoolSize) stop("code point");
        std::vector<char32_t> parts;
        for (std::size_t k = 0; k < d.length; ++k) parts.push_back(checked(kDecompositionPool[d.offset + k]));
        t.decompositions.emplace(checked(d.code_point), std::move(parts));
    }
    t.compositions.reserve(kCompositionCount);
    for (std::size_t i = 0; i < kCompositionCount; ++i) {
        const Composition& c = kCompositions[i];
        t.compositions.emplace(NfcTables::pair_key(checked(c.first), checked(c.second)),
                               checked(c.composite));
    }
    return t;
}

} // namespace

std::uint8_t NfcTables::combining_class(char32_t c) const noexcept {
    // First range whose last code point is not below c.
    auto it = std::lower_bound(combining_classes.begin(), combining_classes.end(), c,
                               [](const CombiningClassRange& r, char32_t v) { return r.last < v; });
    // The range found may start above c, which means c lies in a gap: with ranges 10 to 12 and 20
    // to 25, 15 finds the second and yields 0.
    if (it == combining_classes.end() || it->first > c) return 0;
    return it->combining_class;
}

const std::vector<char32_t>* NfcTables::decomposition(char32_t c) const noexcept {
    auto it = decompositions.find(c);
    return it == decompositions.end() ? nullptr : &it->second;
}

std::optional<char32_t> NfcTables::composition(char32_t first, char32_t second) const noexcept {
    auto it = compositions.find(pair_key(first, second));
    if (it == compositions.end()) return std::nullopt;
    return it->second;
}

const NfcTables& nfc_tables() {
    static const NfcTables tables = build();
    return tables;
}

} // namespace vocalith::ipa
