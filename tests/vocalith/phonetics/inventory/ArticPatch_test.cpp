/*
 * Exercises a patch of optional articulation fields, where an unset field differs from one set to
 * 0. Fields can be reached by name or by slot index, one patch can be laid over another, several
 * can be blended by body weight, and a patch can be read from JSON. The tests use count() to show
 * that no extra field was set along the way.
 */
#include "phonetics/inventory/ArticPatch.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "phonetics/inventory/ArticPatchJson.h"

namespace vocalith {
namespace {

TEST(ArticPatch, IndexAddressesTheNamedFieldOfEachSlot) {
    struct Case {
        std::size_t slot;
        std::optional<double> ArticPatch::*member;
    };
    // Pairs each slot index with the member it must reach. The loop writes through the index and
    // reads through the member, so two swapped slots fail, and the count of 1 shows that no other
    // field was touched.
    const Case cases[] = {
        {Slot::jaw, &ArticPatch::jaw},
        {Slot::tbX, &ArticPatch::tbX},
        {Slot::tbY, &ArticPatch::tbY},
        {Slot::ttX, &ArticPatch::ttX},
        {Slot::ttY, &ArticPatch::ttY},
        {Slot::ttCurl, &ArticPatch::ttCurl},
        {Slot::root, &ArticPatch::root},
        {Slot::lipAp, &ArticPatch::lipAp},
        {Slot::lipProt, &ArticPatch::lipProt},
        {Slot::lipWidth, &ArticPatch::lipWidth},
        {Slot::labiodental, &ArticPatch::labiodental},
        {Slot::velum, &ArticPatch::velum},
        {Slot::larynx, &ArticPatch::larynx},
        {Slot::epilarynx, &ArticPatch::epilarynx},
        {Slot::ventricular, &ArticPatch::ventricular},
        {Slot::lateral, &ArticPatch::lateral},
        {Slot::dorsum, &ArticPatch::dorsum},
    };
    for (const Case& c : cases) {
        ArticPatch p;
        p[c.slot] = 1.5;
        EXPECT_EQ(p.*c.member, 1.5) << kSlotNames[c.slot];
        EXPECT_EQ(p.count(), 1u) << kSlotNames[c.slot];
    }
    EXPECT_TRUE(ArticPatch{}.empty());
}

TEST(ArticPatch, ApplyReplacesOnlyThePatchedFields) {
    ArticPatch base;
    base.jaw = 0.3;
    base.ttY = 9.15;
    ArticPatch patch;
    patch.ttY = 9.117;
    patch.velum = 0.5;

    const ArticPatch out = apply_patch(base, patch);
    EXPECT_EQ(out.jaw, 0.3);
    EXPECT_EQ(out.ttY, 9.117);
    EXPECT_EQ(out.velum, 0.5);
    // The three are jaw from the base, ttY from the patch in place of 9.15, and velum, which the
    // base did not have.
    EXPECT_EQ(out.count(), 3u);
    EXPECT_EQ(apply_patch(base, ArticPatch{}), base);
}

TEST(ArticPatch, BlendAveragesOverTheWeightedBodiesThatHaveTheField) {
    ArticPatch male;
    male.jaw = 1.0;
    male.tbX = 2.0;
    ArticPatch female;
    female.jaw = 3.0;
    ArticPatch child;
    child.jaw = 100.0;
    child.lipAp = 7.0;

    // The child weighs nothing: its values must not leak in, not even a field only it has.
    const ArticPatch out = blend_patches({&male, &female, &child}, BodyWeights{0.25, 0.75, 0.0});
    // Works out as 0.25 + 2.25 = 2.5; the child's 100 has weight 0 and adds nothing.
    EXPECT_DOUBLE_EQ(*out.jaw, 0.25 * 1.0 + 0.75 * 3.0);
    // The sum is divided by the weight of the bodies that have the field: 0.25 · 2.0 / 0.25 = 2.0.
    // Without that division it would be 0.5.
    EXPECT_EQ(out.tbX, 2.0); // present in one weighted body only: that body's value
    EXPECT_FALSE(out.lipAp.has_value());
    EXPECT_EQ(out.count(), 2u);

    // A null patch is skipped along with its weight, so the result is the female value 3.0 and not
    // half of it.
    const ArticPatch withNull = blend_patches({nullptr, &female, nullptr}, BodyWeights{0.5, 0.5, 0.0});
    EXPECT_EQ(withNull.jaw, 3.0);
}

TEST(ArticPatchJson, ReadsFieldsAndIgnoresUnknownKeys) {
    const ArticPatch p = artic_patch_from_json(nlohmann::json::parse(R"({"ttY": 9.5, "tongue": 3})"));
    EXPECT_EQ(p.ttY, 9.5);
    EXPECT_EQ(p.count(), 1u);

    EXPECT_TRUE(artic_patch_from_json(nlohmann::json::parse("{}")).empty());

    // Source controls share the slot names but are not articulation fields.
    EXPECT_TRUE(artic_patch_from_json(nlohmann::json::parse(R"({"pitchHz": 220})")).empty());

    // Each value equals the slot index of its key, so the loop below checks the key names and the
    // slot order together. A field added without a key here stays unset and fails the comparison.
    const ArticPatch all = artic_patch_from_json(nlohmann::json::parse(
        R"({"jaw":0,"tbX":1,"tbY":2,"ttX":3,"ttY":4,"ttCurl":5,"root":6,"lipAp":7,"lipProt":8,"lipWidth":9,
            "labiodental":10,"velum":11,"larynx":12,"epilarynx":13,"ventricular":14,"lateral":15,"dorsum":16})"));
    for (std::size_t i = 0; i < ArticPatch::kFieldCount; ++i) EXPECT_EQ(all[i], static_cast<double>(i)) << i;
}

TEST(ArticPatchJson, RepeatedKeyKeepsTheLastValue) {
    const ArticPatch p = artic_patch_from_json(nlohmann::json::parse(R"({"jaw": 1, "jaw": 2.5})"));
    EXPECT_EQ(p.jaw, 2.5);
}

TEST(ArticPatchJson, RejectsNonNumbersAndNonObjects) {
    // These texts are valid JSON, so the exception comes from the conversion and not from parse().
    // Null is rejected as well and does not mean "unset". The type matters: the JSON library's own
    // exceptions do not derive from std::runtime_error.
    for (const char* text :
         {R"({"jaw": "0.3"})", R"({"jaw": null})", R"({"jaw": [1]})", R"({"jaw": true})", "[1, 2]", "3"}) {
        EXPECT_THROW(artic_patch_from_json(nlohmann::json::parse(text)), std::runtime_error) << text;
    }
}

} // namespace
} // namespace vocalith
