/*
 * Parses the built-in calibration text into a table by body and symbol, keeps one shared copy, and
 * lays its values over a phoneme's own patch. The shared table is built on the first call to CAL,
 * which calibrated_patch makes on every lookup. Parsing itself throws, and only the loader of the
 * built-in text turns that into a program stop.
 */
#include "phonetics/inventory/Calibration.h"

#include <array>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "phonetics/inventory/ArticPatchJson.h"
#include "phonetics/inventory/EmbeddedDocument.h"

namespace vocalith::inventory {

extern const std::string_view kConsonantTargetsDocument;

namespace {

constexpr std::string_view kDocumentName = "consonantTargets.generated.json";
constexpr std::array<std::string_view, 3> kBodyNames = {"male", "female", "child"};

// The handler does not return, so the function either yields a complete table or ends the program.
CalibrationTable load_shipped_table() noexcept {
    try {
        return parse_calibration(kConsonantTargetsDocument);
    } catch (const std::exception&) {
        stop_on_bad_document(kDocumentName, {});
    }
}

} // namespace

std::string_view body_name(int body) noexcept {
    return body >= 0 && body < static_cast<int>(kBodyNames.size())
               ? kBodyNames[static_cast<std::size_t>(body)]
               : std::string_view{};
}

CalibrationTable parse_calibration(std::string_view json_text) {
    const nlohmann::json doc = nlohmann::json::parse(json_text);
    if (!doc.is_object()) throw std::runtime_error("calibration document is not an object");
    CalibrationTable table;
    for (const auto& [body, symbols] : doc.items()) {
        if (!symbols.is_object()) throw std::runtime_error("body \"" + body + "\" is not an object");
        // Creates the body's entry even when its object is empty; lookups then miss on the symbol
        // instead.
        SymbolPatches& patches = table[body];
        for (const auto& [symbol, patch] : symbols.items()) patches[symbol] = artic_patch_from_json(patch);
    }
    return table;
}

const CalibrationTable& CAL() {
    static const CalibrationTable table = load_shipped_table();
    return table;
}

ArticPatch calibrated_patch(int body, const Phoneme& record) {
    // An index outside 0 to 2 becomes an empty name, which falls through to the record's own patch
    // unless the table has an entry under that name.
    const CalibrationTable& cal = CAL();
    const auto bodyIt = cal.find(body_name(body));
    if (bodyIt == cal.end()) return record.patch;
    const auto symbolIt = bodyIt->second.find(record.symbol);
    if (symbolIt == bodyIt->second.end()) return record.patch;
    return apply_patch(record.patch, symbolIt->second);
}

} // namespace vocalith::inventory
