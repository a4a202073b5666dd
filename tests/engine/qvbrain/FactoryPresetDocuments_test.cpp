// The effect bank's reference patch documents: well-formed patch documents of version 13 that
// agree with the preset records they belong to.
#include "ExciterTimeCurves.h"
#include "FactoryPreset.h"
#include "ParamTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace qvbrain;
using Json = nlohmann::ordered_json;

// Parses the reference document of each effect preset that has one and checks it twice: on its
// own, for key order, key names and value forms, and then against the preset record it belongs to.
// The first test walks the effect bank and hands each document to expectDocumentMatchesPreset,
// which relies on patchKeys and hasKind for the format and on documentValueOfRow for unit
// conversion. The second test compares the documents with each other. Most checks only record a
// failure and carry on; the ASSERT checks leave the current function where going on would use a
// missing or wrongly typed value.
enum class Kind { Int, F32, F64, Bool, Text, F32x3, Boolx3, IntList, Slots, Object };

// The keys of the patch document format and their value forms. A misspelt key would be dropped
// silently by the patch reader, so every key of a factory document must be one of these.
const std::map<std::string, Kind>& patchKeys() {
    // Built once on first use and kept for the whole run, so the iterators that two separate calls
    // return belong to the same map and may be compared. The table holds more keys than one
    // document carries: it rejects unknown keys, while a missing key shows up in the size check.
    static const std::map<std::string, Kind> keys = {
        {"resonatorModel", Kind::Int},
        {"resonatorStructure", Kind::F32},
        {"resonatorBrightness", Kind::F32},
        {"excitationCutoffHz", Kind::F32},
        {"excitationResonance", Kind::F32},
        {"excitationMode", Kind::F32},
        {"excitationKeyTrack", Kind::F32},
        {"resonatorDamping", Kind::F32},
        {"resonatorPosition", Kind::F32},
        {"resonatorPolyphony", Kind::Int},
        {"resonatorChord", Kind::Int},
        {"chordTable", Kind::Int},
        {"resonatorLevel", Kind::F32},
        {"internalExciter", Kind::Bool},
        {"exciterMode", Kind::Int},
        {"vocalSynth", Kind::Bool},
        {"vocalToResonator", Kind::F32},
        {"vocalDirect", Kind::F32},
        {"vocalTension", Kind::F32},
        {"vocalVibrato", Kind::F32},
        {"vocalBody", Kind::F32},
        {"vocalGlide", Kind::F32},
        {"vocalDynamics", Kind::F32},
        {"vocalVocalize", Kind::F32},
        {"friction", Kind::F32},
        {"impactHardness", Kind::F32},
        {"structureEnvelope", Kind::F32},
        {"exciterDelay", Kind::F32},
        {"exciterAttack", Kind::F32},
        {"exciterDecay", Kind::F32},
        {"exciterSustain", Kind::F32},
        {"exciterRelease", Kind::F32},
        {"exciterSpread", Kind::F32},
        {"exciterSlotAKind", Kind::Int},
        {"exciterSlotBKind", Kind::Int},
        {"exciterMix", Kind::F32},
        {"exciterSlotBFriction", Kind::F32},
        {"exciterSlotBHardness", Kind::F32},
        {"bloom", Kind::F32},
        {"parallelMode", Kind::Int},
        {"droneLevel", Kind::F32},
        {"droneDetune", Kind::F32},
        {"voiceWidth", Kind::F32},
        {"tameMultiband", Kind::Bool},
        {"tameSpectral", Kind::Bool},
        {"textureMix", Kind::F32},
        {"motorSpeed", Kind::Int},
        {"motorRateHz", Kind::F32},
        {"motorDepth", Kind::F32},
        {"cloudPosition", Kind::F32},
        {"cloudSize", Kind::F32},
        {"cloudPitch", Kind::F32},
        {"cloudDensity", Kind::F32},
        {"cloudTexture", Kind::F32},
        {"cloudSpread", Kind::F32},
        {"cloudFeedback", Kind::F32},
        {"cloudTone", Kind::F32},
        {"cloudSeedDeterministic", Kind::Bool},
        {"cloudPositionJitter", Kind::F32},
        {"cloudTapeMode", Kind::Int},
        {"cloudEngineMode", Kind::Int},
        {"particlesClock", Kind::Int},
        {"headEnabled", Kind::Boolx3},
        {"headSpeedPercent", Kind::F32x3},
        {"headPitch", Kind::F32x3},
        {"headPosition", Kind::F32x3},
        {"headPan", Kind::F32x3},
        {"headSync", Kind::Boolx3},
        {"headSyncBeats", Kind::F32x3},
        {"headLoopLength", Kind::F32x3},
        {"stretchHeadsLocked", Kind::Bool},
        {"tempoBpm", Kind::F32},
        {"bufferSync", Kind::Bool},
        {"bufferLengthSeconds", Kind::F32},
        {"bufferSyncBeats", Kind::F32},
        {"reverbMix", Kind::F32},
        {"reverbSize", Kind::F32},
        {"reverbDamping", Kind::F32},
        {"reverbShimmer", Kind::F32},
        {"reverbPredelayMs", Kind::F32},
        {"delayMix", Kind::F32},
        {"delayFeedback", Kind::F32},
        {"delayTime", Kind::F32},
        {"delaySync", Kind::Bool},
        {"delayPingPong", Kind::Bool},
        {"delayTone", Kind::F32},
        {"rootNote", Kind::Int},
        {"scaleID", Kind::Int},
        {"hasHostTuningState", Kind::Bool},
        {"tuningBankName", Kind::Text},
        {"tuningCustomSclName", Kind::Text},
        {"tuningCustomSclText", Kind::Text},
        {"tuningRefA4", Kind::F64},
        {"customScaleIntervals", Kind::IntList},
        {"modSlots", Kind::Slots},
        {"fxInput", Kind::Object},
        {"presetVersion", Kind::Int},
    };
    return keys;
}

// A number written with a decimal point is parsed as floating point, so 13 passes and 13.0 fails.
bool isWhole(const Json& v) { return v.is_number_integer(); }

// The length must be exactly three, so a short list fails before its elements are looked at. The
// lambdas passed in capture nothing, which lets them convert to this plain function pointer.
bool isArrayOf(const Json& v, bool (*element)(const Json&)) {
    if (!v.is_array() || v.size() != 3) return false;
    for (const Json& e : v)
        if (!element(e)) return false;
    return true;
}

// Looks at the form of a value, not its range. F32 and F64 accept whole numbers too, so a tempo
// written as 120 passes. An empty IntList passes, and the contents of Slots are left to
// expectModSlot.
bool hasKind(const Json& v, Kind kind) {
    switch (kind) {
        case Kind::Int:
            return isWhole(v);
        case Kind::F32:
        case Kind::F64:
            return v.is_number();
        case Kind::Bool:
            return v.is_boolean();
        case Kind::Text:
            return v.is_string();
        case Kind::F32x3:
            return isArrayOf(v, [](const Json& e) { return e.is_number(); });
        case Kind::Boolx3:
            return isArrayOf(v, [](const Json& e) { return e.is_boolean(); });
        case Kind::IntList:
            return v.is_array();
        case Kind::Slots:
            return v.is_array() && v.size() == 8;
        case Kind::Object:
            return v.is_object();
    }
    return false;
}

// The order seen here is the order in the text, because ordered_json keeps keys as they were
// inserted; the default json type sorts them, and this check could then not fail. A key that is a
// prefix of another comes first, as cloudPosition does before cloudPositionJitter.
void expectSortedKeys(const Json& object) {
    // The empty string sorts before any non-empty key, so the first key needs no special case.
    std::string previous;
    for (auto it = object.begin(); it != object.end(); ++it) {
        EXPECT_LT(previous, it.key()) << "keys must be in ascending byte order";
        previous = it.key();
    }
}

void expectModSlot(const Json& slot) {
    ASSERT_TRUE(slot.is_object());
    expectSortedKeys(slot);
    // Exactly the eleven keys read below. With each of them checked by name, the count leaves no
    // room for an extra one.
    EXPECT_EQ(slot.size(), 11u);
    // The form is tested first and the && stops there, so a value of the wrong type is never
    // compared with the bounds. Both bounds are inclusive.
    EXPECT_TRUE(isWhole(slot["type"]) && slot["type"] >= 0 && slot["type"] <= 2);
    EXPECT_TRUE(isWhole(slot["shape"]) && slot["shape"] >= 0 && slot["shape"] <= 5);
    EXPECT_TRUE(slot["sync"].is_boolean());
    EXPECT_TRUE(slot["bipolar"].is_boolean());
    EXPECT_TRUE(slot["rateHz"].is_number() && slot["rateHz"] > 0);
    EXPECT_TRUE(slot["divisionBeats"].is_number() && slot["divisionBeats"] > 0);
    EXPECT_TRUE(slot["euMorph"].is_number());
    for (const char* key : {"euHits", "euSteps", "euRotation"}) EXPECT_TRUE(isWhole(slot[key])) << key;
    const Json& routes = slot["routes"];
    ASSERT_TRUE(routes.is_array());
    EXPECT_LE(routes.size(), 4u) << "the engine plays four routes per slot";
    // Type 0 is the inactive slot and may keep an empty route list; types 1 and 2 need at least
    // one route.
    if (slot["type"] != 0) {
        EXPECT_FALSE(routes.empty()) << "an active slot without routes does nothing";
    }
    for (const Json& route : routes) {
        ASSERT_TRUE(route.is_object());
        EXPECT_EQ(route.size(), 2u);
        // Targets run from 0 to 51 inclusive. The depth on the next line must be above zero, so a
        // route that is present but has no effect fails as well.
        EXPECT_TRUE(isWhole(route["targetRaw"]) && route["targetRaw"] >= 0 && route["targetRaw"] <= 51);
        EXPECT_TRUE(route["depth"].is_number() && route["depth"] > 0 && route["depth"] <= 1);
    }
}

// Narrowing to float first is what allows exact comparison with the records: 0.6 read as a double
// differs from 0.6f, but after the cast the two are equal.
float asFloat(const Json& v) { return static_cast<float>(v.get<double>()); }

// Host rows the document repeats in the engine's own units.
float documentValueOfRow(int row, float knob) {
    switch (row) {
        case param::exciterDelay:
            return exciterOnsetDelaySeconds(knob);
        case param::exciterAttack:
            return exciterAttackSeconds(knob);
        case param::exciterDecay:
        case param::exciterRelease:
            return exciterDecaySeconds(knob);
        case param::exciterSpread:
            return exciterSpreadSeconds(knob);
        default:
            return knob;
    }
}

// These rows have no key under their own id. Head values sit in three-element arrays that are
// compared separately, and patchKeys has no key starting with "auto".
bool isHeadOrAutoRow(int row) {
    return std::strncmp(kParams[row].id, "head", 4) == 0 || std::strncmp(kParams[row].id, "auto", 4) == 0;
}

// The preset must have a document, since its pointer goes straight to the parser; the calling test
// skips those without one. The trace adds the preset's name to each failure reported from here.
void expectDocumentMatchesPreset(const FactoryPreset& p, const char* group) {
    SCOPED_TRACE(p.name);
    Json doc;
    // Malformed text makes the parser throw. Stopping here keeps the checks below from running on
    // the null value doc would still hold.
    ASSERT_NO_THROW(doc = Json::parse(p.referenceJson));
    ASSERT_TRUE(doc.is_object());
    expectSortedKeys(doc);
    EXPECT_EQ(doc.begin().key(), "bloom");
    const bool stretch = std::strcmp(group, kStretchLoop) == 0;
    // Must come before the lookups below: doc is not const, so indexing a missing key would insert
    // it as null and change the size. The one extra key in the stretch group is
    // stretchHeadsLocked.
    EXPECT_EQ(doc.size(), stretch ? 83u : 82u);
    EXPECT_EQ(doc.contains("stretchHeadsLocked"), stretch);

    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto known = patchKeys().find(it.key());
        // Fatal, because the next line reads through the iterator, which an unknown key leaves at
        // the end of the map.
        ASSERT_NE(known, patchKeys().end()) << "unknown key " << it.key();
        EXPECT_TRUE(hasKind(it.value(), known->second)) << it.key() << " = " << it.value().dump();
    }

    // The fixed values come first and the record's own fields after them, so together they also
    // pin the records: exciter mode 6, base note 48 and scale 5 for each preset with a document.
    EXPECT_EQ(doc["presetVersion"], 13);
    EXPECT_EQ(doc["exciterMode"], 6);
    EXPECT_EQ(doc["rootNote"], 48);
    EXPECT_EQ(doc["scaleID"], 5);
    EXPECT_EQ(doc["tempoBpm"], 120);
    EXPECT_EQ(doc["exciterMode"], p.exciterMode);
    EXPECT_EQ(doc["rootNote"], p.baseNote);
    EXPECT_EQ(doc["scaleID"], static_cast<int>(p.scale));
    EXPECT_EQ(doc["cloudEngineMode"], p.engineMode);
    // Sync is on exactly when the record gives a positive beat count; only then are the beats
    // themselves compared.
    EXPECT_EQ(doc["bufferSync"], p.syncBeats > 0);
    if (p.syncBeats > 0) {
        EXPECT_EQ(asFloat(doc["bufferSyncBeats"]), p.syncBeats);
    }

    // Every host row with a patch key of its own, in the document's units.
    for (int row = 0; row < kParamCount; ++row) {
        if (isHeadOrAutoRow(row)) continue;
        const char* id = kParams[row].id;
        // Checked before the lookup, which would otherwise add a null entry and then fail on the
        // conversion with a less useful message.
        ASSERT_TRUE(doc.contains(id)) << id;
        const Json& v = doc[id];
        const float knob = p.params[row];
        // Three ways to compare: switches turn on at 0.5, stepped rows drop the fraction, so 2.0
        // gives 2, and the rest allow an absolute plus a relative error. At a value of 120 the
        // tolerance is about 0.0012, at zero it is 0.000001.
        if (std::strcmp(kParams[row].unit, kUnitBoolean) == 0)
            EXPECT_EQ(v.get<bool>(), knob >= 0.5f) << id;
        else if (kParams[row].stepped)
            EXPECT_EQ(v.get<int>(), static_cast<int>(knob)) << id;
        else
            EXPECT_NEAR(asFloat(v), documentValueOfRow(row, knob), 1e-6 + 1e-5 * std::fabs(asFloat(v))) << id;
    }

    for (int h = 0; h < kHeadCount; ++h) {
        SCOPED_TRACE(h);
        // The parameter rows of the heads repeat at a fixed distance, so adding this offset to a
        // head 1 row gives the same row for head h. Speed and loop length come from those rows;
        // position, pitch and pan from the record's own arrays.
        const int block = h * param::kHeadRowStride;
        EXPECT_EQ(asFloat(doc["headPosition"][h]), p.headPosition[h]);
        EXPECT_EQ(asFloat(doc["headPitch"][h]), p.headPitch[h]);
        EXPECT_EQ(asFloat(doc["headPan"][h]), p.headPan[h]);
        EXPECT_EQ(asFloat(doc["headSpeedPercent"][h]), p.params[param::head1Speed + block]);
        EXPECT_EQ(asFloat(doc["headLoopLength"][h]), p.params[param::head1LoopLength + block]);
        // Bit h of the mask belongs to head h: a mask of 5 is binary 101, so heads 0 and 2 run and
        // head 1 does not.
        EXPECT_EQ(doc["headEnabled"][h].get<bool>(), ((p.headEnabledMask >> h) & 1) != 0);
    }

    for (const Json& slot : doc["modSlots"]) expectModSlot(slot);
}

TEST(FactoryPresetDocuments, EffectDocumentsArePatchesOfTheirPresets) {
    int documents = 0;
    for (int i = 0; i < kFXFactoryPresetCount; ++i) {
        const FactoryPreset& p = kFXFactoryPresets[i];
        // Presets without a document are allowed and skipped, which is why the total is checked
        // after the loop: a document that went missing would otherwise pass unnoticed.
        if (!p.referenceJson) continue;
        ++documents;
        // A document replaces the extended fields, so it must be able to say which heads run.
        EXPECT_NE(p.headEnabledMask, -1) << p.name;
        // Two lookups: the preset index gives a group index, and that gives the group name which
        // decides the expected key count.
        expectDocumentMatchesPreset(p, kFXFactoryPresetGroupNames[kFXFactoryPresetGroups[i]]);
    }
    EXPECT_EQ(documents, 20);
}

// Each pair is visited once and no document meets itself, because j stays below i. Presets without
// a document must be left out, since two null pointers count as equal strings and would fail.
TEST(FactoryPresetDocuments, EachDocumentIsItsOwnSound) {
    for (int i = 0; i < kFXFactoryPresetCount; ++i)
        for (int j = 0; j < i; ++j)
            if (kFXFactoryPresets[i].referenceJson && kFXFactoryPresets[j].referenceJson) {
                // Compares the text and not the addresses, so a copied document is caught even
                // when it is stored as a separate literal.
                EXPECT_STRNE(kFXFactoryPresets[i].referenceJson, kFXFactoryPresets[j].referenceJson)
                    << kFXFactoryPresets[i].name << " / " << kFXFactoryPresets[j].name;
            }
}

} // namespace
