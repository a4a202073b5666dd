// The patch document: reading tolerantly, migrating, writing reproducibly, comparing.
#include "OrvaneKit/OrvanePresetParams.h"

#include <FactoryPreset.h>
#include <qv_factory_presets.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace OrvaneKit;
using Form = OrvanePresetParams::Form;

namespace {

// Records a failed decode and hands back the default patch, so the caller's later checks still run
// and an empty result is not dereferenced. ASSERT macros cannot be used here, since they need a
// function returning void.
OrvanePresetParams decoded(const std::string& text) {
    auto p = OrvanePresetParams::decode(text);
    EXPECT_TRUE(p.hasValue()) << text << ": " << (p.hasValue() ? "" : p.error().message);
    return p.hasValue() ? *p : OrvanePresetParams{};
}

// Same pattern as decoded: a refused encode is recorded as a failure and comes back as an empty
// text.
std::string encoded(const OrvanePresetParams& p, Form form = Form::compact) {
    auto bytes = p.encode(form);
    EXPECT_TRUE(bytes.hasValue());
    return bytes.hasValue() ? *bytes : std::string();
}

// Reads in binary mode and through stream buffer iterators, which skip no whitespace, so the
// golden files are compared byte for byte. A file that cannot be opened gives an empty string and
// fails the comparison instead of throwing.
std::string readFile(const std::string& name) {
    std::ifstream in(std::string(KIT_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes and reads the patch back in both forms. The ASSERT checks leave only this helper, so a
// caller looping over many patches goes on with the next. Because it compares with the patch's own
// equality, a patch holding NaN could not pass.
void expectRoundTrip(const OrvanePresetParams& p, const std::string& what) {
    for (Form form : {Form::compact, Form::indented}) {
        const auto bytes = p.encode(form);
        ASSERT_TRUE(bytes.hasValue()) << what;
        const auto back = OrvanePresetParams::decode(*bytes);
        ASSERT_TRUE(back.hasValue()) << what;
        EXPECT_EQ(*back, p) << what << "\n" << *bytes;
    }
}

} // namespace

// The golden files are checked against their published SHA-256 sums by the test
// kit_default_patch_checksums, so these byte comparisons pin the digests too.
TEST(PresetDocument, DefaultPatchWritesThePinnedBytes) {
    const std::string compact = encoded(OrvanePresetParams{});
    const std::string indented = encoded(OrvanePresetParams{}, Form::indented);
    EXPECT_EQ(compact.size(), 3136u);
    EXPECT_EQ(indented.size(), 4444u);
    EXPECT_EQ(compact, readFile("default_patch_compact.json"));
    EXPECT_EQ(indented, readFile("default_patch_indented.json"));
    // Floats are written with the digits a float needs: a third is 0.33333334, not its longer
    // expansion as a double, and zero keeps its ".0".
    EXPECT_NE(compact.find(R"("headPosition":[0.0,0.33333334,0.6666667])"), std::string::npos);

    const auto document = nlohmann::json::parse(compact);
    // The 94 keys are those of a patch whose optional values are unset. An unset optional is left
    // out instead of being written as null, so setting one adds a key and changes the pinned
    // sizes.
    EXPECT_EQ(document.size(), 94u);
    for (const char* optionalKey : {"motorRateHz", "customScaleIntervals", "fxInput"}) {
        EXPECT_FALSE(document.contains(optionalKey)) << optionalKey;
    }
    // An empty object has to decode to the defaults throughout, the version included, or these
    // bytes would differ.
    EXPECT_EQ(encoded(decoded("{}")), compact);
    EXPECT_EQ(encoded(decoded("{}"), Form::indented), indented);
}

TEST(PresetDocument, FailsOnlyOnMalformedJsonOrANonObject) {
    // Brackets nested 100 deep are well-formed JSON, so the refusal of this text tests a depth
    // limit and not the syntax check.
    std::string deep(100, '[');
    deep.append(100, ']');
    // "[]" and "5" are valid JSON but not objects. The texts with 1e400 pair an out-of-range
    // number, which is tolerated inside a sound document, with a real syntax error: tolerance for
    // the number must not hide the stray "e" or the missing comma.
    for (const std::string& text : std::vector<std::string>{"[]", "5", R"({"a":)", "", R"({"a":1e400e})",
                                                            R"([1e400 2])", R"({"x":)" + deep + "}"}) {
        const auto p = OrvanePresetParams::decode(text);
        ASSERT_FALSE(p.hasValue()) << text;
        EXPECT_EQ(p.error().layer, KitError::Layer::jsonReader) << text;
        EXPECT_FALSE(p.error().message.empty());
    }
}

TEST(PresetDocument, ReadsEachKeyTolerantly) {
    struct Case {
        const char* document;
        std::function<void(const OrvanePresetParams&)> check;
    };
    using V = std::vector<float>;
    using B = std::vector<bool>;
    // Each document goes through the full decoder and its lambda looks only at the keys that
    // matter. A key that cannot be taken falls back to its own default and must not disturb its
    // neighbours.
    const std::vector<Case> cases = {
        {R"({"resonatorModel":"x","delaySync":1,"tempoBpm":null,"bloom":0.1})",
         [](const auto& p) {
             // A string is no integer, 1 is no boolean and null is no number, so these three keep
             // 2, false and 120, while bloom in the same document is still read.
             EXPECT_EQ(p.resonatorModel, 2);
             EXPECT_FALSE(p.delaySync);
             EXPECT_EQ(p.tempoBpm, 120.0f);
             EXPECT_EQ(p.bloom, 0.1f);
         }},
        {R"({"headPitch":["a"]})",
         [](const auto& p) {
             EXPECT_EQ(p.headPitch, V({0, 0, 0}));
         }},
        {R"({"headEnabled":[]})",
         [](const auto& p) {
             // An empty list is a readable one: it is completed from the defaults, which gives
             // three times true.
             EXPECT_EQ(p.headEnabled, B({true, true, true}));
         }},
        {R"({"headPan":[0.1,0.2]})",
         [](const auto& p) {
             // The two given values stay and the missing third comes from the same place in the
             // default {0, -0.6, 0.6}.
             EXPECT_EQ(p.headPan, V({0.1f, 0.2f, 0.6f}));
         }},
        {R"({"headPan":[1,2,3,4,5]})",
         [](const auto& p) {
             EXPECT_EQ(p.headPan, V({1, 2, 3}));
         }},
        {R"({"headPan":[0.1,"x"]})",
         [](const auto& p) {
             // One unreadable element gives up the whole list. The first value is therefore the
             // default 0, not the readable 0.1.
             EXPECT_EQ(p.headPan, V({0, -0.6f, 0.6f}));
         }},
        {R"({"headSync":[1,0,0]})",
         [](const auto& p) {
             // Numbers do not stand in for booleans. Converting them would have made the first
             // element true.
             EXPECT_EQ(p.headSync, B({false, false, false}));
         }},
        {R"({"motorRateHz":2.5})", [](const auto& p) { EXPECT_EQ(p.motorRateHz, 2.5f); }},
        {R"({"motorRateHz":"fast"})", [](const auto& p) { EXPECT_FALSE(p.motorRateHz); }},
        {R"({"resonatorPolyphony":2.5})", [](const auto& p) { EXPECT_EQ(p.resonatorPolyphony, 2); }},
        {R"({"resonatorPolyphony":3.0,"chordTable":1e2})",
         [](const auto& p) {
             // An integer may be written with a fraction or an exponent as long as its value is
             // whole: 3.0 gives 3 and 1e2 gives 100. The 2.5 in the case before is not rounded
             // down; it is refused, and 2 is the default.
             EXPECT_EQ(p.resonatorPolyphony, 3);
             EXPECT_EQ(p.chordTable, 100);
         }},
        {R"({"tempoBpm":1e39})", [](const auto& p) { EXPECT_EQ(p.tempoBpm, 120.0f); }},
        {R"({"tempoBpm":1e400,"bloom":0.1,"tuningRefA4":-1e999,"delayMix":1e-400})",
         [](const auto& p) {
             // 1e400 is beyond even a double, yet it costs only its own key. The 1e39 of the case
             // before fits a double but not a float, and tempoBpm falls back to 120 in the same
             // way.
             EXPECT_EQ(p.tempoBpm, 120.0f);
             EXPECT_EQ(p.bloom, 0.1f);
             EXPECT_EQ(p.tuningRefA4, 440.0);
             EXPECT_EQ(p.delayMix, 0.0f); // underflow reads as zero
         }},
        {R"({"tuningBankName":"1e400 [[[","tuningRefA4":432.125})",
         [](const auto& p) {
             // Inside a string, 1e400 and the open brackets are plain text. Whatever deals with
             // out-of-range numbers has to leave string contents alone, and the key after them
             // must still be read.
             EXPECT_EQ(p.tuningBankName, "1e400 [[[");
             EXPECT_EQ(p.tuningRefA4, 432.125);
         }},
        {R"({"resonatorModel":9223372036854775808})", [](const auto& p) { EXPECT_EQ(p.resonatorModel, 2); }},
        {R"({"resonatorModel":-9223372036854775808})",
         [](const auto& p) { EXPECT_EQ(p.resonatorModel, std::numeric_limits<std::int64_t>::min()); }},
        {R"({"customScaleIntervals":[]})",
         [](const auto& p) {
             // For an optional key an empty list is a value of its own, different from an absent
             // key, so it has to survive being written again as [].
             ASSERT_TRUE(p.customScaleIntervals);
             EXPECT_TRUE(p.customScaleIntervals->empty());
             EXPECT_NE(encoded(p).find(R"("customScaleIntervals":[])"), std::string::npos);
         }},
        {R"({"customScaleIntervals":[0,3,7,10]})",
         [](const auto& p) {
             // Unlike the head lists, this one is not completed or cut to a fixed length.
             EXPECT_EQ(p.customScaleIntervals, (std::vector<std::int64_t>{0, 3, 7, 10}));
         }},
        {R"({"customScaleIntervals":[1,2.5]})", [](const auto& p) { EXPECT_FALSE(p.customScaleIntervals); }},
        {R"({"fxInput":{"toParticlesSend":0.5,"particlesResonatorSend":0.1,"freeze":true}})",
         [](const auto& p) { EXPECT_FALSE(p.fxInput); }},
        {R"({"fxInput":{"toParticlesSend":0.5,"toResonatorSend":0.25,"particlesResonatorSend":0.1,"freeze":true,"x":1}})",
         [](const auto& p) {
             // The routing is taken only when its four fields are present with the right types;
             // the extra "x" does no harm. Without toResonatorSend, or with 1 for freeze, the
             // whole object is dropped instead of being half filled.
             EXPECT_EQ(p.fxInput, (OrvaneFXInputState{0.5f, 0.25f, 0.1f, true}));
         }},
        {R"({"fxInput":{"toParticlesSend":0.5,"toResonatorSend":0.25,"particlesResonatorSend":0.1,"freeze":1}})",
         [](const auto& p) { EXPECT_FALSE(p.fxInput); }},
        {R"({"unknownKey":[1,2,{"deeper":true}],"scaleID":23})",
         [](const auto& p) { EXPECT_EQ(p.scaleID, 23); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const OrvanePresetParams p = decoded(c.document);
        // None of these documents gives a version, and each still ends at 13 once read.
        EXPECT_EQ(p.presetVersion, 13);
        c.check(p);
    }
}

// What a stored sound lost on reading is named, so the user can be told: every key of the table
// that was present in a form the reader could not take, in table order; never a key that was read,
// absent, unknown or an optional one given as null.
TEST(PresetDocument, NamesTheKeysItCouldNotTake) {
    using Keys = std::vector<std::string>;
    // In the first case the document starts with delaySync, but the expected list starts with
    // resonatorModel. A null counts as a loss for tempoBpm, yet not for the optional motorRateHz.
    // The empty headEnabled and the underflowing 1e-400 are not named, because both were read.
    const struct {
        const char* document;
        Keys ignored;
    } cases[] = {
        {R"({"delaySync":1,"tempoBpm":null,"resonatorModel":"x","bloom":0.1})",
         Keys{"resonatorModel", "tempoBpm", "delaySync"}},
        {R"({"headPan":[0.1,"x"],"headEnabled":[],"modSlots":[3]})", Keys{"headPan", "modSlots"}},
        {R"({"tempoBpm":1e400,"tuningRefA4":-1e999,"delayMix":1e-400,"resonatorPolyphony":2.5})",
         Keys{"resonatorPolyphony", "tempoBpm", "tuningRefA4"}},
        {R"({"motorRateHz":null,"fxInput":null,"customScaleIntervals":[1,2.5]})",
         Keys{"customScaleIntervals"}},
        {R"({"motorRateHz":"fast","fxInput":{"toParticlesSend":0.5,"toResonatorSend":0.25,"particlesResonatorSend":0.1,"freeze":1}})",
         Keys{"motorRateHz", "fxInput"}},
        {R"({"unknownKey":[1,2],"scaleID":23,"presetVersion":13})", Keys{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // Starts with a leftover entry, so a decode that appended to the caller's list without
        // clearing it first would be noticed.
        Keys ignored{"stale"};
        ASSERT_TRUE(OrvanePresetParams::decode(c.document, &ignored).hasValue());
        EXPECT_EQ(ignored, c.ignored);
    }
    Keys ignored{"stale"};
    EXPECT_FALSE(OrvanePresetParams::decode("{", &ignored).hasValue());
    // The list is emptied on failure too, so a caller never shows the names left by an earlier
    // document.
    EXPECT_TRUE(ignored.empty());
}

TEST(PresetDocument, TheInputRoutingReadsAloneAsInsideAPatch) {
    const struct {
        const char* text;
        std::optional<OrvaneFXInputState> routing;
    } cases[] = {
        {R"({"toParticlesSend":0.5,"toResonatorSend":0.25,"particlesResonatorSend":0.1,"freeze":true,"x":1})",
         OrvaneFXInputState{0.5f, 0.25f, 0.1f, true}},
        {R"({"toParticlesSend":0.5,"particlesResonatorSend":0.1,"freeze":true})", std::nullopt},
        {R"({"toParticlesSend":0.5,"toResonatorSend":0.25,"particlesResonatorSend":0.1,"freeze":1})",
         std::nullopt},
        {R"({"toParticlesSend":1e39,"toResonatorSend":0,"particlesResonatorSend":0,"freeze":false})",
         std::nullopt},
        {R"({"toParticlesSend":1e400,"toResonatorSend":0,"particlesResonatorSend":0,"freeze":false})",
         std::nullopt},
        {"[0.5, 0.25, 0.1, true]", std::nullopt},
        {"{\"toParticlesSend\":0.5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OrvaneFXInputState::decode(c.text), c.routing);
        // Places the same text inside a patch. The two paths must agree, down to refusing 1e39,
        // which a double can hold but a float cannot.
        const auto patch = OrvanePresetParams::decode(std::string(R"({"fxInput":)") + c.text + "}");
        // The unclosed object and the empty text make the surrounding patch malformed as well, so
        // there is no routing to compare for them. The array leaves a readable patch without a
        // routing.
        if (patch) {
            EXPECT_EQ(patch->fxInput, c.routing);
        }
    }
}

TEST(PresetDocument, MigratesLegacyPositionsOnly) {
    struct Case {
        const char* document;
        float cloudPosition;
        std::vector<float> headPosition;
    };
    const std::vector<float> defaultHeads{0.0f, 0.33333334f, 0.6666667f};
    // Positions from versions before 11 are mirrored, x to 1 - x: 0.25 becomes 0.75 at version 10
    // and stays 0.25 at version 11. A missing version, or one stored as the string "13", counts as
    // old. A key that is present but unreadable has its default mirrored, 0 to 1, while an absent
    // key keeps the default untouched. Version 42 is read as it stands and still ends at 13.
    const std::vector<Case> cases = {
        {R"({"cloudPosition":0.25})", 0.75f, defaultHeads},
        {R"({"presetVersion":10,"cloudPosition":0.25})", 0.75f, defaultHeads},
        {R"({"presetVersion":11,"cloudPosition":0.25})", 0.25f, defaultHeads},
        {R"({"presetVersion":10,"headPosition":[0.25,0.5]})", 0.0f, {0.75f, 0.5f, 1.0f - 0.6666667f}},
        {R"({"presetVersion":"13","cloudPosition":0.25})", 0.75f, defaultHeads},
        {R"({"presetVersion":5,"cloudPosition":"x"})", 1.0f, defaultHeads},
        {R"({"cloudPosition":null})", 1.0f, defaultHeads},
        {R"({"presetVersion":10})", 0.0f, defaultHeads},
        {R"({"presetVersion":42,"cloudPosition":0.25,"headPosition":[0.5]})",
         0.25f,
         {0.5f, 0.33333334f, 0.6666667f}},
        {R"({"headPosition":"x"})", 0.0f, {1.0f, 1.0f - 0.33333334f, 1.0f - 0.6666667f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const OrvanePresetParams p = decoded(c.document);
        EXPECT_EQ(p.cloudPosition, c.cloudPosition);
        EXPECT_EQ(p.headPosition, c.headPosition);
        EXPECT_EQ(p.presetVersion, 13);
    }
    // The short list is completed first and mirrored afterwards: the third head takes the default
    // 0.6666667 and becomes about 0.3333333. Mirroring before completing would leave it at
    // 0.6666667.
    EXPECT_NEAR(decoded(R"({"presetVersion":10,"headPosition":[0.25,0.5]})").headPosition[2], 0.3333333f,
                1e-7);
}

TEST(PresetDocument, ReadsSlotListsWhole) {
    // Returns the slot list by value, so it outlives the temporary patch it is taken from.
    const auto slots = [](const char* text) { return decoded(text).modSlots; };
    const std::vector<OrvaneModSlot> defaults(8);
    // The 5 is no slot, so the whole list is given up, including the readable first entry with its
    // type 1.
    EXPECT_EQ(slots(R"({"modSlots":[{"type":1},5]})"), defaults);
    EXPECT_EQ(slots(R"({"modSlots":[]})"), defaults);
    EXPECT_EQ(slots(R"({"modSlots":{"type":1}})"), defaults);

    // Three slots are given and five are added. Inside a slot, missing fields take defaults too:
    // the route names only its target, 7, which reads as reverbMix, and gets the amount 0.5.
    const auto three =
        slots(R"({"modSlots":[{"type":1},{"type":2,"routes":[{"targetRaw":7}]},{"shape":3}]})");
    ASSERT_EQ(three.size(), 8u);
    EXPECT_EQ(three[0].type, OrvaneModSlot::Kind::lfo);
    EXPECT_EQ(three[1].routes, (std::vector<OrvaneModRoute>{{OrvaneModTarget::reverbMix, 0.5f}}));
    EXPECT_EQ(three[2].shape, 3);
    EXPECT_EQ(std::vector<OrvaneModSlot>(three.begin() + 3, three.end()), std::vector<OrvaneModSlot>(5));

    // Builds ten slots whose shape equals their index. Eight are kept from the front, so the last
    // one left has shape 7.
    std::string ten = R"({"modSlots":[)";
    for (int i = 0; i < 10; ++i) {
        ten += (i ? "," : "") + std::string(R"({"shape":)") + std::to_string(i) + "}";
    }
    const auto cut = slots((ten + "]}").c_str());
    ASSERT_EQ(cut.size(), 8u);
    EXPECT_EQ(cut[7].shape, 7);

    // A rate beyond the float range is unreadable, so the patch can still be written.
    const OrvanePresetParams huge = decoded(R"({"modSlots":[{"rateHz":1e39}]})");
    EXPECT_EQ(huge.modSlots[0].rateHz, 1.0f);
    // The encoder refuses infinities, so a rate that had overflowed to infinity on reading would
    // make this patch impossible to save.
    EXPECT_TRUE(huge.encode().hasValue());
}

TEST(PresetDocument, RoundTripsInBothForms) {
    expectRoundTrip(OrvanePresetParams{}, "default");
    OrvanePresetParams p;
    p.resonatorModel = -3;
    p.bloom = 1.0f / 3.0f;
    // Negative zero equals zero in the patch comparison, so this value shows that it can be
    // written and read, not that the sign survives.
    p.cloudPosition = -0.0f;
    // This is the float just below 6; writing too few digits would bring it back as 6 and fail the
    // comparison.
    p.motorRateHz = 5.9999995f;
    p.customScaleIntervals = std::vector<std::int64_t>{0, 2, 14};
    p.fxInput = OrvaneFXInputState{0.1f, 0.2f, 0.3f, true};
    // The ends of the float range: the largest value, the smallest subnormal, and 1e-38, which
    // already lies below the smallest normal float.
    p.headPan = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::denorm_min(), 1e-38f};
    // The zero byte is appended as a character, because a string literal converted to std::string
    // ends at its first one. Quotes, backslash and control characters all need escaping in JSON.
    p.tuningCustomSclText = std::string("! x.scl\n\"quoted\" \\ tab\t nul") + '\0' + "end";
    p.tuningBankName = "Ré mineur 🎵";
    // As a double this sum is 0.30000000000000004, not 0.3, so it needs 17 significant digits to
    // come back equal. The float fields get by with fewer.
    p.tuningRefA4 = 0.1 + 0.2;
    p.modSlots[3].type = OrvaneModSlot::Kind::euclid;
    p.modSlots[3].routes = {{OrvaneModTarget::reverbMix, -2.5f}, {OrvaneModTarget::resonatorPosition, 0.3f}};
    p.presetVersion = 13;
    expectRoundTrip(p, "assorted");

    const std::string indented = encoded(p, Form::indented);
    EXPECT_NE(indented.find("\n  \"bloom\": 0.33333334,\n"), std::string::npos);
    EXPECT_NE(indented.back(), '\n');

    // The effect bank's sounds are stored as reference documents.
    qvbrain::setActiveFactoryBank(true);
    int references = 0;
    for (int i = 0; i < qv_factory_preset_count(); ++i) {
        // Presets without a reference document return null and are skipped. The final count of 20
        // keeps the loop from passing because it skipped them all.
        if (const char* reference = qv_factory_preset_reference_json(i)) {
            ++references;
            const OrvanePresetParams factory = decoded(reference);
            EXPECT_EQ(factory.presetVersion, 13);
            expectRoundTrip(factory, qv_factory_preset_name(i));
        }
    }
    // Turns the bank off again for later tests in the same process. The ASSERT checks in
    // expectRoundTrip return only from that helper, so this line is still reached when one fails.
    qvbrain::setActiveFactoryBank(false);
    EXPECT_EQ(references, 20);
}

TEST(PresetDocument, EqualityFollowsNumbersAndCanonicalText) {
    OrvanePresetParams withNan;
    withNan.headPitch[1] = std::nanf("");
    // NaN differs from itself, so a patch holding one is not even equal to itself. JSON has no way
    // to write NaN, which is why the encoder refuses it.
    EXPECT_FALSE(withNan == withNan);
    const auto refused = withNan.encode();
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error().layer, KitError::Layer::encoder);

    // Infinities cannot be written either, though each equals itself.
    struct Spoiled {
        std::function<void(OrvanePresetParams&)> spoil;
        bool equalToItself;
    };
    // The bad values sit at different depths: a plain double, an optional float, a route inside a
    // slot, a slot field and the optional routing. A finiteness check that covered only the
    // top-level floats would let some of them through.
    for (const Spoiled& c : std::vector<Spoiled>{
             {[](auto& q) { q.tuningRefA4 = std::numeric_limits<double>::infinity(); }, true},
             {[](auto& q) { q.motorRateHz = -std::numeric_limits<float>::infinity(); }, true},
             {[](auto& q) {
                  q.modSlots[7].routes = {{OrvaneModTarget::reverbMix, std::nanf("")}};
              },
              false},
             {[](auto& q) { q.modSlots[0].euMorph = std::numeric_limits<float>::infinity(); }, true},
             {[](auto& q) {
                  q.fxInput = OrvaneFXInputState{0, std::nanf(""), 0, false};
              },
              false},
         }) {
        OrvanePresetParams q;
        c.spoil(q);
        EXPECT_FALSE(q.encode(Form::indented).hasValue());
        EXPECT_EQ(q == q, c.equalToItself);
    }

    OrvanePresetParams zero;
    OrvanePresetParams negativeZero;
    negativeZero.bloom = -0.0f;
    zero.bloom = 0.0f;
    EXPECT_EQ(zero, negativeZero);

    OrvanePresetParams precomposed;
    OrvanePresetParams decomposed;
    // The first name holds é as one code point, U+00E9; the second holds e followed by the
    // combining accent U+0301. They are canonically equivalent, so the patches are equal although
    // their bytes differ. Comparing the strings directly would break this.
    precomposed.tuningBankName = "caf\xC3\xA9";
    decomposed.tuningBankName = "cafe\xCC\x81";
    EXPECT_EQ(precomposed, decomposed);
    decomposed.tuningBankName = "cafe";
    EXPECT_NE(precomposed, decomposed);

    OrvanePresetParams longer;
    // List length counts as well: a fourth pan value makes the patch different even though it is
    // only 0.
    longer.headPan.push_back(0.0f);
    EXPECT_NE(longer, OrvanePresetParams{});
    OrvanePresetParams versioned;
    versioned.presetVersion = 12;
    EXPECT_NE(versioned, OrvanePresetParams{});
}

TEST(PresetDocument, WritesTextsThatAreNotUtf8WithReplacementCharacters) {
    OrvanePresetParams p;
    // FF can occur nowhere in UTF-8, and C3 is a lead byte without its continuation. Each becomes
    // one U+FFFD, the bytes EF BF BD, so such a name does not come back as it was stored.
    p.tuningCustomSclName = "bad\xFF\xC3";
    const std::string bytes = encoded(p);
    EXPECT_NE(bytes.find("\"tuningCustomSclName\":\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos);
    EXPECT_EQ(decoded(bytes).tuningCustomSclName, "bad\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(PresetDocument, FitCompletesAndCuts) {
    const std::vector<int> filler{7, 8, 9};
    EXPECT_EQ(fit<int>({}, 3, filler), filler);
    // Missing places are filled from the same index of the filler: {1} becomes 1, 8, 9 and not 1,
    // 7, 8.
    EXPECT_EQ(fit<int>({1}, 3, filler), (std::vector<int>{1, 8, 9}));
    EXPECT_EQ(fit<int>({1, 2, 3, 4}, 3, filler), (std::vector<int>{1, 2, 3}));
}
