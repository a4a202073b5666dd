// The curated sound library: order and groups, stepping, heat, and every library document against
// the sound design tables.
#include "OrvaneKit/EasyPreset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace OrvaneKit;

namespace {

// Finds a sound by name and returns a reference into the given list, so the list must outlive the
// result; the tests keep a local copy for that. On a miss it records a failure without stopping
// the test and returns the first sound, which needs a list that is not empty. Checks after such a
// miss then run against the wrong sound.
const EasyPreset& byName(const std::vector<EasyPreset>& list, const std::string& name) {
    for (const EasyPreset& p : list) {
        if (p.name == name) return p;
    }
    ADD_FAILURE() << "no sound " << name;
    return list.front();
}

} // namespace

TEST(CuratedSounds, OrderAndGroups) {
    // The order matters beyond display: step() walks this list, so moving a name changes its
    // neighbours and the index sums in the stepping test.
    const std::vector<std::string> expected{"Modal Bells",
                                            "Sympathetic String",
                                            "Velvet Voice",
                                            "Kalimba",
                                            "Orvane Halo",
                                            "Cathedral",
                                            "Plucked String",
                                            "Harmonic String",
                                            "Nylon",
                                            "Sitar Sympathy",
                                            "Cathedral Strings",
                                            "Marimba",
                                            "Night Bells",
                                            "Chapel Organ",
                                            "FM Mad",
                                            "Choir Veil",
                                            "Stretch Goals",
                                            "Stretch Chorus",
                                            "Distortion Stretch",
                                            "Stretch and Scrape",
                                            "Shimmer Saw",
                                            "Lofi Octave Down",
                                            "Ensemble Chorus Pad",
                                            "Ensemble Down an Octave",
                                            "Ensemble Tremolo",
                                            "Organ Field",
                                            "Frozen Choir",
                                            "Haunted Home",
                                            "Looping Strings",
                                            "Auto-wah Minor Delay",
                                            "FM Train",
                                            "Exploring",
                                            "Dorian Grey Gardens",
                                            "Grain Cloud Wash",
                                            "Granular Autumn",
                                            "Bare Strum",
                                            "Glass Bells",
                                            "Slow Bloom",
                                            "Runaway Chorus"};
    std::vector<std::string> names;
    for (const EasyPreset& p : EasyPreset::curated()) names.push_back(p.name);
    // Comparing whole vectors catches a missing, extra or moved name in one check.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(EasyPreset::allPresets().size(), 39u);

    std::vector<std::size_t> sizes;
    std::vector<std::string> groupNames;
    for (const EasyPresetGroup& g : EasyPreset::groups()) {
        sizes.push_back(g.presets.size());
        groupNames.push_back(g.name);
    }
    // The nine sizes add up to 45, more than the 39 curated sounds, because a sound may appear in
    // more than one group.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{6, 6, 4, 4, 6, 6, 4, 3, 6}));
    EXPECT_EQ(groupNames.front(), "Getting Started");
    EXPECT_EQ(groupNames.back(), "Calm \u2194 Chaos");
    EXPECT_EQ(EasyPreset::libraryGroups().size(), 4u);
    EXPECT_EQ(EasyPreset::firstRun().name, "Modal Bells");
    // Comparing identifiers shows that both calls give the same record, not two records that
    // merely share a name.
    EXPECT_EQ(EasyPreset::modalBells().id, EasyPreset::gettingStarted().front().id);

    // Fresh identifiers: every record of the groups is told apart, except the shared Modal Bells copies.
    std::set<std::string> ids;
    for (const EasyPresetGroup& g : EasyPreset::groups()) {
        for (const EasyPreset& p : g.presets) ids.insert(p.id.text());
    }
    // 45 records leave 44 identifiers, so exactly one record repeats the identifier of another. A
    // sound that picked up a copied identifier would lower this count.
    EXPECT_EQ(ids.size(), 44u);

    // Modal Bells, the first-run sound, is the only one with its own skin; a new sound is expected
    // to carry cymaticBasin.
    for (const EasyPreset& p : EasyPreset::curated()) {
        EXPECT_EQ(p.skin,
                  p.name == "Modal Bells" ? VisualizerSkinID::inkCurrent : VisualizerSkinID::cymaticBasin);
    }
}

TEST(CuratedSounds, StepHeatAndSaved) {
    // Stepping wraps at both ends of the list: one past the last is the first, and one before the
    // first is the last.
    EXPECT_EQ(EasyPreset::step("Runaway Chorus", 1)->name, "Modal Bells");
    EXPECT_EQ(EasyPreset::step("Modal Bells", -1)->name, "Runaway Chorus");
    EXPECT_EQ(EasyPreset::step("Kalimba", 39)->name, "Kalimba");
    // -78 is two full turns of 39, which leaves three steps back from Kalimba at index 3, so the
    // walk ends at index 0.
    EXPECT_EQ(EasyPreset::step("Kalimba", -78 - 3)->name, "Modal Bells");
    // The remainder must be taken before anything else is added or negated, since negating the
    // lowest 64-bit value overflows. Here it is -8, so 3 - 8 + 39 = 34, which is Granular Autumn.
    // Adding 39 keeps the index from going negative, and the last remainder brings sums of 39 or
    // more back into the list.
    EXPECT_EQ(EasyPreset::step("Kalimba", std::numeric_limits<std::int64_t>::min())->name,
              EasyPreset::curated()[static_cast<std::size_t>(
                                        (3 + std::numeric_limits<std::int64_t>::min() % 39 + 39) % 39)]
                  .name);
    // An unknown name gives an empty result. The lines above dereference theirs directly because
    // their names are in the list.
    EXPECT_FALSE(EasyPreset::step("Nobody", 1));

    EXPECT_NEAR(EasyPreset::heat(OrvanePresetParams{}), 0.434, 1e-6);
    const auto curated = EasyPreset::curated();
    // Exact equality, unlike its neighbours: this sound must come out at zero, not merely close to
    // it.
    EXPECT_EQ(EasyPreset::heat(byName(curated, "Bare Strum").params), 0.0);
    EXPECT_NEAR(EasyPreset::heat(byName(curated, "Runaway Chorus").params), 0.93, 1e-6);
    OrvanePresetParams nan;
    // One NaN parameter would spread through any sum it enters, so heat() has to turn it into 0
    // instead of returning NaN.
    nan.bloom = std::nanf("");
    EXPECT_EQ(EasyPreset::heat(nan), 0.0);

    // A document that cannot be parsed still gives a usable sound: default parameters, the dorian
    // scale and base note 48. Nothing is thrown to the caller.
    const EasyPreset broken = EasyPreset::saved("x", "y", "not json");
    EXPECT_EQ(broken.params, OrvanePresetParams{});
    EXPECT_EQ(broken.scale, GlissScale::dorian);
    EXPECT_EQ(broken.baseNote, 48);
    // This document parses, but 99 is not a known scale, so the scale alone falls back to dorian.
    EXPECT_EQ(EasyPreset::saved("x", "y", R"({"scaleID":99,"rootNote":40})").scale, GlissScale::dorian);
}

TEST(CuratedSounds, CodeBuiltSoundsFollowTheirRows) {
    const auto curated = EasyPreset::curated();
    // These twenty names and the nineteen library documents together make up the 39 curated
    // sounds. What is checked in the loop holds for all twenty, whatever their own rows set.
    for (const char* name : {"Modal Bells",    "Sympathetic String", "Velvet Voice",
                             "Kalimba",        "Orvane Halo",        "Cathedral",
                             "Plucked String", "Harmonic String",    "Nylon",
                             "Sitar Sympathy", "Cathedral Strings",  "Marimba",
                             "Night Bells",    "Chapel Organ",       "FM Mad",
                             "Choir Veil",     "Bare Strum",         "Glass Bells",
                             "Slow Bloom",     "Runaway Chorus"}) {
        const OrvanePresetParams& p = byName(curated, name).params;
        EXPECT_EQ(p.resonatorPolyphony, 4) << name;
        EXPECT_FALSE(p.cloudSeedDeterministic) << name;
        // The library documents carry the same version number, checked in the last test, so a
        // version change has to reach both the sounds built in code and the stored files.
        EXPECT_EQ(p.presetVersion, 13) << name;
    }
    // A reference into the local list, valid only while that list lives.
    const OrvanePresetParams& cathedral = byName(curated, "Cathedral").params;
    EXPECT_EQ(cathedral.parallelMode, 3);
    EXPECT_EQ(cathedral.reverbShimmer, 7.0f);
    // The f suffix is needed: 0.72 has no exact binary form, so a float holding it would not equal
    // the double 0.72.
    EXPECT_EQ(cathedral.textureMix, 0.72f);
    const EasyPreset& nylon = byName(curated, "Nylon");
    EXPECT_EQ(nylon.scale, GlissScale::major);
    EXPECT_EQ(nylon.baseNote, 52);
    EXPECT_EQ(nylon.params.exciterMode, 2);
    EXPECT_EQ(nylon.params.parallelMode, 2);
    EXPECT_EQ(nylon.params.textureMix, 0.2f);
    EXPECT_EQ(byName(curated, "Night Bells").scale, GlissScale::egyptian);
    // One value per playhead, in head order. The outer parentheses keep the commas in the braces
    // from being read as macro arguments.
    EXPECT_EQ(byName(curated, "Runaway Chorus").params.headSpeedPercent, (std::vector<float>{-150, 85, 185}));
    EXPECT_EQ(byName(curated, "Modal Bells").params.headPitch, (std::vector<float>{-12, 0, 12}));
}

TEST(CuratedSounds, LibraryDocumentsFollowTheDesignTables) {
    // One row of expected values per sound. Parameters of the same kind are gathered in vectors,
    // so one comparison covers a whole group, and the position in the vector is what ties a number
    // to its parameter.
    struct Telling {
        const char* name;
        GlissScale scale;
        int base;
        bool hostTuning;
        // A new entry needs the same place here, in each row and in the vector built from the
        // sound further down; a swap of two would otherwise compare the wrong parameters.
        std::vector<std::int64_t> ints; // model, polyphony, engine, tape, clock, parallel, exciter, slot A
        float tempo;
        std::vector<float> headPitch;
        std::vector<float> floats; // bloom, texture, feedback, size, density, drone, reverb, shimmer, delay
    };
    using S = GlissScale;
    // Rows are matched to sounds by index, so they must stand in the order of the library groups.
    // The long fractions are written with enough digits to give back the exact float, because they
    // are compared without a tolerance.
    const std::vector<Telling> table = {
        {"Stretch Goals",
         S::dorian,
         48,
         false,
         {1, 2, 2, 0, 1, 1, 0, 0},
         103,
         {0, 12, 19},
         {0.46f, 0.65f, 0.148f, 0.90933335f, 0.46933335f, 1, 0.3f, 0, 0}},
        {"Stretch Chorus",
         S::dorian,
         48,
         false,
         {7, 4, 2, 0, 1, 2, 0, 0},
         106,
         {-12, 0, 0},
         {0, 0.8f, 0.47200003f, 0.5f, 0.5f, 1, 0.5f, 0, 0}},
        {"Distortion Stretch",
         S::pentaMinor,
         60,
         true,
         {1, 2, 2, 3, 0, 3, 0, 0},
         119,
         {-12, 0, 12},
         {0.09336445f, 0.74393845f, 0.15273845f, 0.90880007f, 0.6f, 0.10617274f, 0.23809232f, 6.684554f, 0}},
        {"Stretch and Scrape",
         S::major,
         65,
         true,
         {2, 2, 2, 0, 1, 2, 2, 0},
         126,
         {-12, 0, -12},
         {0.5606998f, 0.5159384f, 0.4788718f, 0.9108308f, 0.28519392f, 0.7702395f, 0, 0, 0}},
        {"Shimmer Saw",
         S::dorian,
         43,
         true,
         {1, 4, 2, 3, 1, 3, 0, 0},
         110,
         {-12, 12, -7},
         {0, 0.5076308f, 0.41235933f, 1, 0.5f, 0.6762856f, 0.19316925f, 7.223631f, 0.349634f}},
        {"Lofi Octave Down",
         S::major,
         60,
         true,
         {0, 4, 2, 3, 0, 3, 0, 10},
         117,
         {-12, 0, 0},
         {0, 0.7259692f, 0.5692533f, 0.8459077f, 0.8695385f, 1, 0.26647225f, 0, 0.19150807f}},
        {"Ensemble Chorus Pad",
         S::mixolydian,
         48,
         true,
         {10, 4, 2, 0, 0, 3, 0, 0},
         97,
         {-12, 12, -12},
         {0.093211114f, 0, 0.40924618f, 0.6482461f, 0.68984616f, 0.7263794f, 0, 0, 0}},
        {"Ensemble Down an Octave",
         S::mixolydian,
         48,
         true,
         {10, 4, 2, 0, 0, 1, 0, 0},
         94,
         {-12, 12, -12},
         {0.093211114f, 0.44473848f, 0.40924618f, 0.6482461f, 0.68984616f, 0.574368f, 0, 0, 0}},
        {"Ensemble Tremolo",
         S::pentaMajor,
         45,
         false,
         {10, 4, 0, 0, 1, 3, 0, 0},
         114,
         {0, 0, 12},
         {0.16068047f, 0.68266666f, 0.57066673f, 0.15333325f, 0.32266665f, 0.36597943f, 0.24000001f, 0, 0}},
        {"Organ Field",
         S::pentaMajor,
         45,
         false,
         {10, 4, 1, 0, 1, 3, 0, 0},
         101,
         {-5, 0, 12},
         {0.16068047f, 0.58266664f, 0.57066673f, 0.7706666f, 0.6f, 0.36597943f, 0.24000001f, 0, 0}},
        {"Frozen Choir",
         S::dorian,
         48,
         false,
         {5, 4, 0, 0, 1, 2, 0, 0},
         90,
         {12, 7, 12},
         {0, 0.5181538f, 0.47200003f, 0.9279385f, 0.82344615f, 1, 0, 0, 0}},
        {"Haunted Home",
         S::lydian,
         55,
         true,
         {6, 4, 0, 3, 1, 2, 0, 6},
         99,
         {-12, 12, -12},
         {0, 0.4761846f, 0.8029077f, 0.8863384f, 0.9189539f, 0.69925267f, 0, 0, 0}},
        {"Looping Strings",
         S::pentaMajor,
         55,
         false,
         {2, 4, 1, 0, 1, 2, 1, 0},
         121,
         {-12, 0, 12},
         {0.098682284f, 0.5466666f, 0.6386667f, 0.9906666f, 0.6f, 0.28800002f, 0, 0, 0}},
        {"Auto-wah Minor Delay",
         S::minor,
         57,
         true,
         {0, 4, 1, 0, 1, 1, 0, 5},
         123,
         {0, 12, -12},
         {0.093211114f, 0.41991216f, 0.3994462f, 0.82793844f, 0.68984616f, 1, 0, 0, 0}},
        {"FM Train",
         S::major,
         41,
         false,
         {3, 2, 1, 0, 1, 2, 0, 0},
         130,
         {-12, 0, 12},
         {0.442344f, 0.5466666f, 0.66666675f, 0.9906666f, 0.6f, 0.28800002f, 0.19866668f, 0, 0}},
        {"Exploring",
         S::pentaMinor,
         48,
         true,
         {1, 4, 1, 0, 1, 1, 1, 6},
         128,
         {0, 7, -5},
         {0.120907724f, 0.532f, 0.55600005f, 0.5f, 0.6f, 1, 0, 0, 0.404f}},
        {"Dorian Grey Gardens",
         S::dorian,
         45,
         false,
         {2, 4, 0, 0, 1, 2, 3, 0},
         108,
         {0, 0, 12},
         {0.11153114f, 0.5466666f, 0.6880001f, 0.85466665f, 0.68533343f, 0.6041512f, 0.3146667f, 3.5040002f,
          0}},
        {"Grain Cloud Wash",
         S::dorian,
         53,
         false,
         {4, 4, 0, 0, 0, 3, 2, 0},
         92,
         {0, 12, 0},
         {0, 0.5490154f, 0.6863485f, 0.73879945f, 0.8562461f, 1, 0.35f, 0, 0}},
        {"Granular Autumn",
         S::major,
         41,
         false,
         {3, 2, 0, 0, 1, 2, 0, 0},
         112,
         {0, 0, 12},
         {0.442344f, 0.5466666f, 0.66666675f, 0.68266666f, 0.52000004f, 0.28800002f, 0.19866668f, 0, 0}},
    };
    std::vector<EasyPreset> library;
    // The groups are joined in their own order into one flat list, which gives it the same indexes
    // as the table.
    for (const EasyPresetGroup& g : EasyPreset::libraryGroups()) {
        library.insert(library.end(), g.presets.begin(), g.presets.end());
    }
    // Fatal on purpose: the loop runs to the table's size and indexes the library with it, so a
    // shorter library would be read past its end.
    ASSERT_EQ(library.size(), table.size());
    // Built without any document, this gives the values that a key left out of a document must
    // fall back to.
    const OrvanePresetParams defaults;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Telling& t = table[i];
        const EasyPreset& sound = library[i];
        SCOPED_TRACE(t.name);
        // If the orders of table and library drift apart, this fails first and explains the other
        // failures of the same row.
        EXPECT_EQ(sound.name, t.name);
        EXPECT_EQ(sound.scale, t.scale);
        EXPECT_EQ(sound.baseNote, t.base);
        const OrvanePresetParams& p = sound.params;
        EXPECT_EQ(p.hasHostTuningState, t.hostTuning);
        // The order must be that of the row: model, polyphony, engine, tape, clock, parallel,
        // exciter, slot A. Since they are compared as one vector, a failure prints both lists and
        // the position tells which parameter differs.
        EXPECT_EQ((std::vector<std::int64_t>{p.resonatorModel, p.resonatorPolyphony, p.cloudEngineMode,
                                             p.cloudTapeMode, p.particlesClock, p.parallelMode, p.exciterMode,
                                             p.exciterSlotAKind}),
                  t.ints);
        EXPECT_EQ(p.tempoBpm, t.tempo);
        EXPECT_EQ(p.headPitch, t.headPitch);
        // Braces do not allow narrowing, so if one of these parameters became a double this would
        // stop compiling instead of silently losing digits.
        EXPECT_EQ((std::vector<float>{p.bloom, p.textureMix, p.cloudFeedback, p.cloudSize, p.cloudDensity,
                                      p.droneLevel, p.reverbMix, p.reverbShimmer, p.delayMix}),
                  t.floats);
        // The shared values are the defaults; the fifteen left-out keys read as defaults.
        EXPECT_EQ(p.tuningRefA4, 440.0);
        EXPECT_EQ(p.headSync, defaults.headSync);
        EXPECT_EQ(p.exciterAttack, defaults.exciterAttack);
        // vocalGlide is one of the keys the documents leave out, so this checks that an absent key
        // takes the default.
        EXPECT_EQ(p.vocalGlide, defaults.vocalGlide);
        // All three keys are absent from the documents, so none may be set after loading. They
        // share one check, so a failure does not tell which one was set.
        EXPECT_FALSE(p.motorRateHz || p.customScaleIntervals || p.fxInput);
        EXPECT_EQ(p.cloudPositionJitter, 0.2f);

        // The slots: off except those the sound design names.
        const auto isDefault = [](const OrvaneModSlot& s) { return s == OrvaneModSlot{}; };
        // A string is made because t.name is a plain pointer, and == between that and a literal
        // would compare addresses instead of text.
        const std::string name = t.name;
        if (name == "Exploring") {
            // Exploring is the one sound with three slots in use, each with a single route; its
            // fourth slot must be untouched.
            EXPECT_EQ(p.modSlots[0].shape, 5);
            EXPECT_EQ(p.modSlots[0].divisionBeats, 2.0f);
            EXPECT_EQ(p.modSlots[0].routes,
                      (std::vector<OrvaneModRoute>{{OrvaneModTarget::excitationCutoff, 0.17285715f}}));
            EXPECT_EQ(p.modSlots[1].routes,
                      (std::vector<OrvaneModRoute>{{OrvaneModTarget::exciterMix, 0.25f}}));
            EXPECT_EQ(p.modSlots[2].routes,
                      (std::vector<OrvaneModRoute>{{OrvaneModTarget::exciterRelease, 0.25f}}));
            EXPECT_TRUE(isDefault(p.modSlots[3]));
        } else if (name == "Auto-wah Minor Delay") {
            EXPECT_EQ(p.modSlots[0].type, OrvaneModSlot::Kind::lfo);
            // One slow LFO over 16 beats with one route; only the number of routes is checked, not
            // its target.
            EXPECT_EQ(p.modSlots[0].divisionBeats, 16.0f);
            EXPECT_EQ(p.modSlots[0].routes.size(), 1u);
        } else if (name == "Ensemble Chorus Pad" || name == "Ensemble Down an Octave" ||
                   name == "Haunted Home") {
            EXPECT_EQ(p.modSlots[0].type, OrvaneModSlot::Kind::lfo);
            EXPECT_EQ(p.modSlots[0].divisionBeats, 8.0f);
            // The slot is an LFO of 8 beats with no routes. It still differs from a default slot,
            // which is why these sounds need a branch of their own instead of the last one.
            EXPECT_TRUE(p.modSlots[0].routes.empty());
        } else {
            // A slot changed in another sound's document fails here until that sound gets a branch
            // above.
            EXPECT_TRUE(isDefault(p.modSlots[0]));
        }
        // From the fourth slot on, nothing may be set in any library sound, those with a branch
        // above included.
        for (std::size_t s = 3; s < p.modSlots.size(); ++s) EXPECT_TRUE(isDefault(p.modSlots[s]));
    }
}

// The documents as stored: compact, keys in byte order, the 82 keys, about 2.9 KB each.
TEST(CuratedSounds, LibraryFilesAreCompactSortedDocuments) {
    // The fifteen keys the stored documents do not carry. Loading has to supply defaults for them,
    // so adding one to a file breaks this test as well as the count of 82.
    const std::set<std::string> leftOut{
        "vocalSynth",    "vocalToResonator", "vocalDirect",   "vocalTension",         "vocalVibrato",
        "vocalBody",     "vocalGlide",       "vocalDynamics", "vocalVocalize",        "voiceWidth",
        "tameMultiband", "tameSpectral",     "motorRateHz",   "customScaleIntervals", "fxInput"};
    int files = 0;
    // The order of a directory walk is not specified, so no check depends on it, and the trace
    // names the file at hand. Each entry is counted and parsed, so a stray file in the directory
    // fails the test. A directory that does not exist makes the iterator throw.
    for (const auto& entry : std::filesystem::directory_iterator(KIT_LIBRARY_DIR)) {
        ++files;
        // Binary mode keeps line endings from being translated, so the size and the text compared
        // below are the bytes on disk.
        std::ifstream in(entry.path(), std::ios::binary);
        // Braces instead of parentheses keep this from being read as a function declaration.
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().filename().string());
        // Both bounds are in bytes and lie close together, so a sound whose document grows or
        // shrinks past them needs new limits here.
        EXPECT_GE(text.size(), 2835u);
        EXPECT_LE(text.size(), 2946u);
        // Text that is not valid JSON throws here, which ends the test as a failure before the
        // checks below.
        const auto document = nlohmann::json::parse(text);
        // The library keeps object keys sorted and dump() without arguments adds no white space,
        // so writing the parsed document again must give the same bytes. A trailing newline, a key
        // out of order or a number such as 1.50 would each break the match.
        EXPECT_EQ(document.dump(), text); // sorted keys, no white space, numbers as written
        EXPECT_EQ(document.size(), 82u);
        for (const std::string& key : leftOut) EXPECT_FALSE(document.contains(key)) << key;
        // The document is const, so reading with brackets needs the key to be present; it does not
        // add one.
        EXPECT_EQ(document["presetVersion"], 13);
    }
    // One file for each library sound. This also catches an empty directory, where the loop would
    // run no checks at all.
    EXPECT_EQ(files, 19);
}
