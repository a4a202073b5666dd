/*
 * Checks the table of per-body corrections for fricatives and how it is laid over a phoneme's own
 * patch. The shipped table is keyed by body name and then by symbol, and body numbers 0 to 2 are
 * turned into those names. A match replaces the calibrated field; without one the phoneme's patch
 * comes back unchanged. The rest covers the parser on small documents and the stop on a bad
 * embedded document.
 */
#include "phonetics/inventory/Calibration.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "vocalith/VocalithInventoryRecords.h"

#include "phonetics/inventory/EmbeddedDocument.h"
#include "phonetics/inventory/Inventory.h"

namespace vocalith::inventory {
namespace {

using vocalith_test::base_record;

// One expected table row: field is the slot index into the patch, and the three values stand in
// the order of body numbers 0, 1 and 2.
struct CalRow {
    const char* symbol;
    std::size_t field;
    double male, female, child;
};

// The shipped calibration, one constriction field per fricative.
const CalRow kShipped[] = {
    {"ɸ", Slot::lipAp, 0.032, 0.033, 0.038}, {"β", Slot::lipAp, 0.04, 0.042, 0.048},
    {"f", Slot::lipAp, 0.016, 0.013, 0.006}, {"v", Slot::lipAp, 0.031, 0.028, 0.02},
    {"θ", Slot::ttY, 8.225, 8.242, 8.269},   {"ð", Slot::ttY, 8.19, 8.208, 8.244},
    {"s", Slot::ttY, 9.111, 9.117, 9.126},   {"z", Slot::ttY, 9.097, 9.104, 9.114},
    {"ʃ", Slot::ttY, 9.512, 9.521, 9.538},   {"ʒ", Slot::ttY, 9.495, 9.505, 9.524},
    {"ʂ", Slot::ttY, 9.73, 9.738, 9.75},     {"ʐ", Slot::ttY, 9.718, 9.727, 9.739},
    {"ç", Slot::tbY, 7.93, 7.985, 8.043},    {"ʝ", Slot::tbY, 7.917, 7.973, 8.032},
    {"x", Slot::tbY, 7.365, 7.43, 7.499},    {"ɣ", Slot::tbY, 7.352, 7.417, 7.487},
    {"χ", Slot::tbY, 7.061, 7.122, 7.187},   {"ʁ", Slot::tbY, 7.049, 7.11, 7.176},
    {"ħ", Slot::tbX, 1.247, 1.185, 1.106},   {"ʕ", Slot::tbX, 1.284, 1.22, 1.138},
    {"ɕ", Slot::ttY, 9.435, 9.447, 9.464},   {"ʑ", Slot::ttY, 9.42, 9.434, 9.452},
};

// Equal sizes plus a lookup of every expected symbol mean that the table holds no further symbols.
// A missing symbol makes at() throw, which also fails the test.
TEST(Calibration, ShippedTableHoldsOneFieldPerFricativeAndBody) {
    const CalibrationTable& cal = CAL();
    ASSERT_EQ(cal.size(), 3u);
    for (const char* body : {"male", "female", "child"}) {
        ASSERT_TRUE(cal.contains(body)) << body;
        EXPECT_EQ(cal.at(body).size(), std::size(kShipped)) << body;
    }
    for (const CalRow& row : kShipped) {
        const double expected[] = {row.male, row.female, row.child};
        for (int b = 0; b < 3; ++b) {
            const ArticPatch& p = cal.at(std::string(body_name(b))).at(row.symbol);
            EXPECT_EQ(p.count(), 1u) << row.symbol << " " << body_name(b);
            EXPECT_EQ(p[row.field], expected[b]) << row.symbol << " " << body_name(b);
        }
    }
    EXPECT_EQ(&CAL(), &cal); // built once
}

TEST(Calibration, ReplacesTheCalibratedFieldAndKeepsTheRest) {
    const Phoneme& s = base_record("s");
    const ArticPatch female = calibrated_patch(1, s);
    EXPECT_EQ(female.ttY, 9.117);
    EXPECT_EQ(female.jaw, 0.3);
    EXPECT_EQ(female.ttX, 6.3);
    // "s" already has a ttY of its own, so the calibration replaces a value and adds no field.
    EXPECT_EQ(female.count(), s.patch.count());

    EXPECT_EQ(calibrated_patch(0, s).ttY, 9.111);
    EXPECT_EQ(calibrated_patch(2, s).ttY, 9.126);
}

TEST(Calibration, SymbolsWithoutEntryOrUnknownBodiesKeepTheirOwnPatch) {
    // Affricates, stops, nasals and approximants have no calibration; "ts" must not pick up "s".
    for (const char* symbol : {"ts", "tʃ", "p", "n", "l", "ɹ", "h"}) {
        const Phoneme& rec = base_record(symbol);
        for (int b = 0; b < 3; ++b) EXPECT_EQ(calibrated_patch(b, rec), rec.patch) << symbol << " body " << b;
    }
    const Phoneme& s = base_record("s");
    // Body numbers outside 0 to 2 are accepted and leave the patch as it is.
    for (int b : {-1, 3, 100}) EXPECT_EQ(calibrated_patch(b, s), s.patch) << b;
}

TEST(Calibration, SymbolsMatchAsWholeStrings) {
    // "ʃ" shares no prefix trick with "s": it gets its own value, never the "s" one.
    EXPECT_EQ(calibrated_patch(1, base_record("ʃ")).ttY, 9.521);
    // This is the value of "ts" itself; the "s" entry for the same body would have given 9.117.
    EXPECT_EQ(calibrated_patch(1, base_record("ts")).ttY, 9.68);
}

// These names are the keys of the calibration table. A number out of range gives an empty name
// instead of an error.
TEST(Calibration, BodyNames) {
    EXPECT_EQ(body_name(0), "male");
    EXPECT_EQ(body_name(1), "female");
    EXPECT_EQ(body_name(2), "child");
    EXPECT_EQ(body_name(3), "");
    EXPECT_EQ(body_name(-1), "");
}

TEST(CalibrationParse, ReadsPatchesPerBodyAndSymbol) {
    // Bodies may be left out, so two entries are enough here. An empty object still creates an
    // entry, for the symbol "f" as well as for the body "child", while the unknown key inside "s"
    // is dropped.
    const CalibrationTable t =
        parse_calibration(R"({"male": {"s": {"ttY": 9.0, "ignored": 1}, "f": {}}, "child": {}})");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.at("male").at("s").ttY, 9.0);
    EXPECT_EQ(t.at("male").at("s").count(), 1u);
    EXPECT_TRUE(t.at("male").at("f").empty());
    EXPECT_TRUE(t.at("child").empty());
}

TEST(CalibrationParse, RejectsMalformedDocuments) {
    // In order: a string as a value, a missing closing brace, an array in place of the symbols, a
    // number in place of a patch, an array at the top, and empty text. Some fail while parsing and
    // others while converting, so any exception type is accepted.
    for (const char* text : {R"({"male": {"s": {"ttY": "9.1"}}})", R"({"male": {"s": {"ttY": 9.1}})",
                             R"({"male": [1]})", R"({"male": {"s": 9.1}})", "[]", ""}) {
        EXPECT_ANY_THROW(parse_calibration(text)) << text;
    }
}

TEST(EmbeddedDocumentDeathTest, BadDocumentStopsWithItsFileName) {
    // The call must end the process, so it runs in a child process whose error output is matched
    // against the pattern. The dots are escaped because the pattern is a regular expression.
    EXPECT_DEATH(stop_on_bad_document("consonantTargets.generated.json", {}),
                 "consonantTargets\\.generated\\.json");
    EXPECT_DEATH(stop_on_bad_document("vowelTargets.generated.json", "no artic"),
                 "vowelTargets\\.generated\\.json: no artic");
}

} // namespace
} // namespace vocalith::inventory
