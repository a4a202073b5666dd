/*
 * Pins down the consonant table and the lookup that turns a table row into a phoneme for a given
 * voice. The table tests walk BASE() and check that each row agrees with itself, with SYMBOLS()
 * and with the release it names. The lookup tests call phoneme() with a female and a child weight
 * and compare the blended targets with values worked out per body, using CAL() to tell calibrated
 * symbols from the rest. The last test counts allocations, so it touches CAL() before the counter
 * starts.
 */
#include "phonetics/inventory/Inventory.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "vocalith/VocalithInventoryRecords.h"

#include "AllocationCounter.h"
#include "phonetics/inventory/Calibration.h"

namespace vocalith::inventory {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using vocalith_test::base_record;

// A symbol counts as calibrated as soon as one body lists it, so a false result means that no body
// adjusts it and its base targets must survive any blend.
bool has_calibration(std::string_view symbol) {
    for (const auto& [body, symbols] : CAL()) {
        if (symbols.contains(symbol)) return true;
    }
    return false;
}

TEST(InventoryTable, SymbolsAreTheRecordsInOrder) {
    const auto symbols = SYMBOLS();
    // Fatal on purpose: the reads up to index 70 below need all 71 entries.
    ASSERT_EQ(symbols.size(), 71u);
    EXPECT_EQ(symbols[0], "p");
    EXPECT_EQ(symbols[1], "b");
    EXPECT_EQ(symbols[2], "t");
    EXPECT_EQ(symbols[3], "d");
    EXPECT_EQ(symbols[70], "ʙ");
    // Comparing by index would still pass if both lists repeated a symbol, so the set is what
    // proves the symbols distinct.
    std::set<std::string_view> unique;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        EXPECT_EQ(symbols[i], BASE()[i].symbol) << i;
        unique.insert(symbols[i]);
    }
    EXPECT_EQ(unique.size(), 71u);
}

TEST(InventoryTable, RecordsAreConsistent) {
    for (const Phoneme& p : BASE()) {
        SCOPED_TRACE(std::string(p.symbol));
        EXPECT_EQ(p.nasal, p.manner == Manner::nasal);
        EXPECT_EQ(p.release.has_value(), p.manner == Manner::affricate);
        if (p.release) {
            // The release must itself be a consonant the lookup knows. Weights 0, 0 ask for the
            // male body, though manner and voicing are what is compared here.
            const std::optional<Phoneme> release = phoneme(*p.release, 0, 0);
            ASSERT_TRUE(release.has_value());
            EXPECT_EQ(release->manner, Manner::fricative);
            EXPECT_EQ(release->voiceless, p.voiceless);
        }
        EXPECT_EQ(p.glottal.has_value(), p.manner == Manner::glottal);
        // This holds both ways: a glottal row has no critical articulator, and a row made anywhere
        // else has at least one.
        EXPECT_EQ(p.critical.none(), p.place == "glottal");
        // Manner has a vowel value, but no row may use it; looking up a vowel is expected to fail
        // further down.
        EXPECT_NE(p.manner, Manner::vowel);
        EXPECT_GT(p.duration, 0.0);
        // A constriction articulator always has a target.
        for (std::size_t f = 0; f < ArticPatch::kFieldCount; ++f) {
            // The rule runs one way only. A slot may hold a target without being critical, as tbX
            // does for "ɹ" in the next test.
            if (p.is_critical(f)) {
                EXPECT_TRUE(p.patch[f].has_value()) << kSlotNames[f];
            }
        }
    }
}

TEST(InventoryTable, RowsThatDepartFromTheirNeighbours) {
    const Phoneme& r = base_record("ɹ");
    EXPECT_EQ(r.description, "alveolar approximant");
    EXPECT_EQ(r.place, "postalveolar");
    EXPECT_EQ(r.patch.tbX, 2.3);
    EXPECT_FALSE(r.is_critical(Slot::tbX));
    EXPECT_TRUE(r.is_critical(Slot::root));
    EXPECT_EQ(r.patch.count(), 8u);

    for (const char* symbol : {"k", "g", "ŋ"}) {
        const Phoneme& v = base_record(symbol);
        EXPECT_EQ(v.patch.jaw, 0.7) << symbol;
        EXPECT_EQ(v.patch.tbX, 2.3) << symbol;
        // Slots are bit positions in the set, so this demands tbY and nothing else, although the
        // row also has jaw and tbX targets.
        EXPECT_EQ(v.critical, CriticalSet(1u << Slot::tbY)) << symbol;
    }
}

TEST(InventoryTable, GlottalsAndAffricates) {
    struct Case {
        const char* symbol;
        GlottalAction action;
        bool voiceless;
    };
    for (const Case& c : {Case{"h", GlottalAction::aspirate, true}, Case{"ʔ", GlottalAction::stop, true},
                          Case{"ɦ", GlottalAction::breathy, false}}) {
        const Phoneme& p = base_record(c.symbol);
        EXPECT_EQ(p.glottal, c.action) << c.symbol;
        EXPECT_EQ(p.voiceless, c.voiceless) << c.symbol;
        EXPECT_TRUE(p.patch.empty()) << c.symbol;
    }
    const Phoneme& tsh = base_record("tʃ");
    EXPECT_EQ(tsh.release, "ʃ");
    EXPECT_DOUBLE_EQ(tsh.duration, 0.15);
    EXPECT_EQ(tsh.patch.ttY, 10.0);
    EXPECT_EQ(base_record("pf").release, "f");
    EXPECT_EQ(base_record("dʑ").release, "ʑ");
}

TEST(InventoryTable, MannerNames) {
    const char* names[] = {"vowel",       "stop",    "nasal", "fricative", "affricate",
                           "approximant", "lateral", "tap",   "trill",     "glottal"};
    for (std::uint8_t i = 0; i < 10; ++i) EXPECT_EQ(manner_name(static_cast<Manner>(i)), names[i]);
    // Ten is one past the last manner and must give an empty name instead of reading beyond the
    // names.
    EXPECT_EQ(manner_name(static_cast<Manner>(10)), "");
}

TEST(PhonemeLookup, MaleStopIsTheBaseRecord) {
    const std::optional<Phoneme> p = phoneme("p", 0, 0);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->symbol, "p");
    EXPECT_EQ(p->description, "voiceless bilabial stop");
    EXPECT_EQ(p->place, "bilabial");
    EXPECT_EQ(p->manner, Manner::stop);
    EXPECT_TRUE(p->voiceless);
    EXPECT_FALSE(p->nasal);
    EXPECT_DOUBLE_EQ(p->duration, 0.085);
    EXPECT_EQ(p->critical, CriticalSet(1u << Slot::lipAp));
    EXPECT_EQ(p->patch.lipAp, -0.25);
    EXPECT_EQ(p->patch.count(), 1u);
    EXPECT_FALSE(p->release.has_value());
    EXPECT_FALSE(p->glottal.has_value());
}

TEST(PhonemeLookup, FricativeIsCalibratedAndBlendedPerBody) {
    struct Case {
        double female, child, ttY;
    };
    const Case cases[] = {
        {0, 0, 9.111},    {1, 0, 9.117},  {0, 1, 9.126},    {0.5, 0.5, 9.12}, // weights 0.25, 0.25, 0.5
        {0.5, 0, 9.114},  {1, 1, 9.126}, // female 1 with child 1 is the child body alone
        {kNaN, 0, 9.111}, {-1, 0, 9.111}, {kInf, 0, 9.111}, {7, 0, 9.117},    {0, kNaN, 9.111}, {0, 7, 9.126},
    };
    for (const Case& c : cases) {
        const std::optional<Phoneme> s = phoneme("s", c.female, c.child);
        ASSERT_TRUE(s.has_value());
        EXPECT_NEAR(*s->patch.ttY, c.ttY, 1e-12) << c.female << " " << c.child;
        EXPECT_NEAR(*s->patch.jaw, 0.3, 1e-12);
        EXPECT_NEAR(*s->patch.ttX, 6.3, 1e-12);
        EXPECT_EQ(s->patch.count(), 3u);
        EXPECT_DOUBLE_EQ(s->duration, 0.12);
    }
}

// Exact equality is deliberate, since a weighted sum could differ in the last bits. With child at
// 1 the female weight of 0.25 is multiplied by zero and drops out.
TEST(PhonemeLookup, SingleBodiesAreNotBlended) {
    // Exactly one body: that body's calibrated value.
    EXPECT_EQ(phoneme("x", 0, 0)->patch.tbY, 7.365);
    EXPECT_EQ(phoneme("x", 1, 0)->patch.tbY, 7.43);
    EXPECT_EQ(phoneme("x", 0.25, 1)->patch.tbY, 7.499);
}

TEST(PhonemeLookup, LabiodentalFricativeBlendsLipsAndKeepsTeeth) {
    const std::optional<Phoneme> f = phoneme("f", 0.5, 0.5);
    ASSERT_TRUE(f.has_value());
    // The three factors are the male, female and child lip targets, giving 0.01025 in all.
    EXPECT_NEAR(*f->patch.lipAp, 0.25 * 0.016 + 0.25 * 0.013 + 0.5 * 0.006, 1e-12);
    EXPECT_NEAR(*f->patch.labiodental, 1.0, 1e-12);
    EXPECT_EQ(f->patch.count(), 2u);
}

TEST(PhonemeLookup, UncalibratedConsonantsKeepTheirTargetForEveryBody) {
    const double weights[][2] = {{0, 0}, {1, 0}, {0, 1}, {0.3, 0.4}, {0.9, 0.05}};
    for (const Phoneme& base : BASE()) {
        if (has_calibration(base.symbol)) continue;
        for (const auto& w : weights) {
            const std::optional<Phoneme> p = phoneme(base.symbol, w[0], w[1]);
            ASSERT_TRUE(p.has_value());
            for (std::size_t f = 0; f < ArticPatch::kFieldCount; ++f) {
                // Blending may neither add nor drop a target. The check is fatal because the
                // comparison below dereferences both sides.
                ASSERT_EQ(p->patch[f].has_value(), base.patch[f].has_value()) << base.symbol << " " << f;
                if (base.patch[f]) {
                    EXPECT_NEAR(*p->patch[f], *base.patch[f], 1e-12) << base.symbol << " " << f;
                }
            }
        }
    }
}

TEST(PhonemeLookup, VowelsAndUnknownTextAreAbsent) {
    // Near misses such as "ss", "s " and "P" show that the whole text must match exactly, with no
    // trimming, prefix match or case folding.
    for (const char* symbol : {"a", "ə", "i", "aɪ", "", "ss", "s ", "P", "tʃʃ", "ʃt"}) {
        EXPECT_FALSE(phoneme(symbol, 0, 0).has_value()) << symbol;
        EXPECT_FALSE(phoneme(symbol, 0.5, 0.5).has_value()) << symbol;
    }
}

TEST(PhonemeLookup, AllocatesNothingOnceTablesExist) {
    (void)CAL();
    // Counting starts after CAL() has run, so building the tables is not charged to the lookups.
    testing_support::AllocationScope scope;
    double sum = 0.0;
    // "zz" is unknown, which puts the failing path under the same no-allocation rule.
    for (const char* symbol : {"s", "f", "tʃ", "ʁ", "zz"}) {
        const std::optional<Phoneme> p = phoneme(symbol, 0.3, 0.2);
        if (p && p->patch.lipAp) sum += *p->patch.lipAp;
    }
    EXPECT_EQ(scope.Count(), 0);
    // "f" alone adds about 0.0133 (0.56 * 0.016 + 0.24 * 0.013 + 0.2 * 0.006), so a positive sum
    // shows that real lookups took place while counting.
    EXPECT_GT(sum, 0.0);
}

} // namespace
} // namespace vocalith::inventory
