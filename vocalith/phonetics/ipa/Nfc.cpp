/*
 * Normalises text in three passes over code points paired with their combining classes: decompose,
 * sort the marks, then recompose. The order matters, because compose checks a mark only against
 * the class of the last one it kept, which is enough only once the marks are sorted.
 */
#include "phonetics/ipa/Nfc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "phonetics/ipa/NfcTables.h"
#include "phonetics/ipa/Utf8Codec.h"

namespace vocalith::ipa {

namespace {

struct Coded {
    char32_t code_point;
    std::uint8_t combining_class;
};

std::vector<Coded> decompose(const std::u32string& input, const NfcTables& tables) {
    std::vector<Coded> out;
    out.reserve(input.size());
    for (char32_t c : input) {
        if (const auto* parts = tables.decomposition(c)) {
            for (char32_t p : *parts) out.push_back({p, tables.combining_class(p)});
        } else {
            out.push_back({c, tables.combining_class(c)});
        }
    }
    return out;
}

// Sorts every maximal run of marks by class; marks of equal class keep their order.
void order_marks(std::vector<Coded>& list) {
    std::size_t i = 0;
    while (i < list.size()) {
        if (list[i].combining_class == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < list.size() && list[end].combining_class != 0) ++end;
        // The sort must be stable: swapping two marks of equal class would give text that is no
        // longer canonically equivalent.
        std::stable_sort(
            list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(end),
            [](const Coded& a, const Coded& b) { return a.combining_class < b.combining_class; });
        i = end;
    }
}

std::u32string compose(const std::vector<Coded>& list, const NfcTables& tables) {
    std::u32string out;
    out.reserve(list.size());
    std::optional<std::size_t> starter;
    std::uint8_t last_class = 0;
    for (const Coded& c : list) {
        // A mark is blocked from the starter by an earlier mark of the same or higher class.
        const bool blocked = last_class != 0 && c.combining_class <= last_class;
        if (starter && !blocked) {
            // With classes 220 then 230 after a base, a first mark that finds no composite is kept
            // and sets last_class to 220; 230 is higher, so the second may still join the base
            // across it.
            if (auto composite = tables.composition(out[*starter], c.code_point)) {
                out[*starter] = *composite;
                // last_class stays as it was, because an absorbed mark leaves nothing in out that
                // could block the next one.
                continue;
            }
        }
        out.push_back(c.code_point);
        last_class = c.combining_class;
        if (c.combining_class == 0) starter = out.size() - 1;
    }
    return out;
}

} // namespace

std::string nfc(std::string_view text) {
    if (text.empty()) return {};
    const NfcTables& tables = nfc_tables();
    std::vector<Coded> list = decompose(decode_utf8(text), tables);
    order_marks(list);
    return encode_utf8(compose(list, tables));
}

} // namespace vocalith::ipa
