/*
 * Builds the catalogue of ready-made sounds and hands out views of it. Some sounds are put
 * together in code from a common base; the rest are decoded from the curated library's documents.
 * build assembles both into groups once, library keeps the result for the life of the program, and
 * most accessors return references into it. curated flattens the groups into one list without
 * repeated names, and step moves through that list.
 */
#include "OrvaneKit/EasyPreset.h"

#include "CuratedLibrary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace OrvaneKit {

namespace {

using S = GlissScale;

// The shape every code-built sound starts from; each then sets its own row.
struct Row {
    // Rows are written by position: {1, 0.45f, 0.7f, 0.46f, 0.7f, 0.3f} means model 1, brightness
    // 0.45, damping 0.7, bloom 0.46, drone 0.7 and reverb 0.3. Swapping two of the floats compiles
    // and changes the sound.
    std::int64_t model;
    float brightness;
    float damping;
    float bloom;
    float drone;
    float reverb;
};

// Values are layered: the parameters' own defaults, then the common base, then the row, then
// further. The last writer wins, so further can replace anything set before it.
OrvanePresetParams built(const Row& row, const std::function<void(OrvanePresetParams&)>& further = {}) {
    OrvanePresetParams p;
    // Changing one of these base values shifts each code-built sound that does not override it.
    p.resonatorPolyphony = 4;
    p.cloudSeedDeterministic = false;
    p.parallelMode = 2;
    p.textureMix = 0.2f;
    p.cloudSize = 0.5f;
    p.cloudDensity = 0.6f;
    p.resonatorModel = row.model;
    p.resonatorBrightness = row.brightness;
    p.resonatorDamping = row.damping;
    p.bloom = row.bloom;
    p.droneLevel = row.drone;
    p.reverbMix = row.reverb;
    // The default argument is an empty function, and calling an empty std::function throws.
    if (further) {
        further(p);
    }
    return p;
}

// Gives its sounds one common skin. A sound that needs a different one must call the EasyPreset
// constructor itself, as buildModalBells does.
EasyPreset sound(std::string name, OrvanePresetParams params, GlissScale scale, std::int64_t baseNote,
                 std::string blurb) {
    return EasyPreset(std::move(name), std::move(params), scale, baseNote, VisualizerSkinID::cymaticBasin,
                      std::move(blurb));
}

// A sound repeated in a later group is a separate record with the same content.
EasyPreset repeated(const EasyPreset& original) {
    // Going through the constructor draws a new random id, so the repeat can be told apart by id.
    // The name stays equal, which is what curated uses to drop it.
    return EasyPreset(original.name, original.params, original.scale, original.baseNote, original.skin,
                      original.blurb);
}

EasyPreset sympatheticString() {
    return sound("Sympathetic String", built({1, 0.45f, 0.7f, 0.46f, 0.7f, 0.3f}), S::dorian, 48,
                 "Warm un-quantized strings, the opener");
}
EasyPreset velvetVoice() {
    return sound("Velvet Voice",
                 built({3, 0.3f, 0.6f, 0.25f, 0.35f, 0.35f},
                       [](auto& p) {
                           p.resonatorStructure = 0.25f;
                           p.resonatorPosition = 0.5f;
                       }),
                 S::pentaMajor, 50, "Soft FM vowels, the resonator's hidden voice");
}
EasyPreset kalimba() {
    return sound("Kalimba",
                 built({0, 0.42f, 0.35f, 0.25f, 0.15f, 0.25f},
                       [](auto& p) {
                           p.resonatorStructure = 0.18f;
                           p.resonatorPosition = 0.5f;
                           p.exciterMode = 2;
                           // Replaces the 0.6 from the common base, since this step runs after it.
                           p.cloudDensity = 0.4f;
                       }),
                 S::pentaMajor, 60, "Thumb-piano plinks over a quiet haze");
}
EasyPreset orvaneHalo() {
    return sound("Orvane Halo",
                 built({1, 0.48f, 0.65f, 0.18f, 0.25f, 0.25f},
                       [](auto& p) {
                           p.cloudSize = 0.55f;
                           p.cloudDensity = 0.5f;
                           // With no feedback, heat comes from bloom and drone alone: 0.4 * 0.18 +
                           // 0.25 * 0.25, about 0.13.
                           p.cloudFeedback = 0.0f;
                       }),
                 S::dorian, 48, "A granular halo, but decay still wins");
}
// Overrides much of the common base and reaches a heat of 0.74: 0.175 from feedback, 0.34 from
// bloom and 0.225 from the drone.
EasyPreset cathedral() {
    return sound("Cathedral",
                 built({1, 0.48f, 0.85f, 0.85f, 0.9f, 0.5f},
                       [](auto& p) {
                           p.parallelMode = 3;
                           p.droneDetune = 0.12f;
                           p.textureMix = 0.72f;
                           p.cloudSize = 0.7f;
                           p.cloudDensity = 0.7f;
                           p.cloudFeedback = 0.5f;
                           p.reverbSize = 0.85f;
                           p.reverbShimmer = 7.0f;
                       }),
                 S::dorian, 48, "Self-sustaining wash; notes steer it");
}

// Holds the finished catalogue. groups contains its own copies of the sounds in the other lists,
// so the two views do not share records.
struct Built {
    EasyPreset modalBells;
    std::vector<EasyPreset> gettingStarted;
    std::vector<EasyPreset> bellsAndMallets;
    std::vector<EasyPreset> voicesAndOrgans;
    std::vector<EasyPreset> calmToChaos;
    std::vector<EasyPresetGroup> libraryGroups;
    std::vector<EasyPresetGroup> groups;
    // A second copy of Modal Bells; to open with another sound, change the last value in the
    // return of build.
    EasyPreset firstRun;
};

EasyPreset buildModalBells() {
    EasyPreset bells("Modal Bells",
                     built({0, 0.4f, 0.7f, 0.46f, 0.2f, 0.3f},
                           [](auto& p) {
                               p.resonatorStructure = 0.24f;
                               p.cloudFeedback = 0.57f;
                               // Assigns the whole list, one entry per head, instead of changing
                               // single entries of the default.
                               p.headPitch = {-12.0f, 0.0f, 12.0f};
                           }),
                     S::dorian, 48, VisualizerSkinID::inkCurrent,
                     "Mellow bells with a background wash of sound.");
    return bells;
}

// Pairs names and blurbs written here with the patch documents by position alone. Inserting or
// reordering a document without the same change in entries would put names on the wrong sounds,
// with no error.
std::vector<EasyPresetGroup> buildLibraryGroups() {
    struct Entry {
        const char* name;
        const char* blurb;
    };
    // In the order of the documents' file names.
    static constexpr Entry entries[] = {
        {"Stretch Goals", "Sympathetic strings slowed into a wide, bright chord"},
        {"Stretch Chorus", "A chorused string machine pulled long in a big room"},
        {"Distortion Stretch", "Gritty tape strings smeared across three octaves"},
        {"Stretch and Scrape", "Scraped strings folded back into a slow, heavy bloom"},
        {"Shimmer Saw", "Worn strings with echoes and a big, lush tail"},
        {"Lofi Octave Down", "Tape-worn bells an octave down, softly repeating"},
        {"Ensemble Chorus Pad", "String-machine pad spread an octave up and down"},
        {"Ensemble Down an Octave", "A low string-machine ensemble in slow motion"},
        {"Ensemble Tremolo", "A shimmering string-machine ensemble with gentle tremolo"},
        {"Organ Field", "Organ-like chords looping under a soft room"},
        {"Frozen Choir", "A bright string choir held in fifths and octaves"},
        {"Haunted Home", "Formant voices on old tape, octaves apart"},
        {"Looping Strings", "Plucked strings in overlapping octave loops"},
        {"Auto-wah Minor Delay", "Minor-key bells looping with a moving, vocal edge"},
        {"FM Train", "Rhythmic FM tones rolling forward in loops"},
        {"Exploring", "Mallet-struck strings echoing in fifths and fourths"},
        {"Dorian Grey Gardens", "Granular strings in Dorian with a long, lush tail"},
        {"Grain Cloud Wash", "Quantized strings dissolved into a wash of grains"},
        {"Granular Autumn", "Warm FM tones scattered into slow grains"},
    };
    const auto documents = curated_library::documents();
    std::vector<EasyPreset> sounds;
    // The table sets the count, not the documents. Extra documents are ignored, and a missing one
    // still yields an entry, which keeps the positions used by the slices below intact.
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        const char* text = i < documents.size() ? documents[i] : "";
        sounds.push_back(EasyPreset::saved(entries[i].name, entries[i].blurb, text));
    }
    // Copies count sounds beginning at from. It does not check the range, so from + count must not
    // exceed the number of entries.
    const auto slice = [&sounds](std::size_t from, std::size_t count) {
        return std::vector<EasyPreset>(sounds.begin() + static_cast<std::ptrdiff_t>(from),
                                       sounds.begin() + static_cast<std::ptrdiff_t>(from + count));
    };
    // The slices join up without gaps, 6 + 6 + 4 + 3 = 19, which is the length of entries. Adding
    // or removing a sound means adjusting the counts and the start of each later slice.
    return {EasyPresetGroup("Slow Time", slice(0, 6)), EasyPresetGroup("Choirs & Ensembles", slice(6, 6)),
            EasyPresetGroup("Loops & Echoes", slice(12, 4)), EasyPresetGroup("Grain Gardens", slice(16, 3))};
}

Built build() {
    // Sounds used in more than one group are made once here, so a change to one of them reaches
    // all the groups that show it.
    const EasyPreset bells = buildModalBells();
    const EasyPreset sympathetic = sympatheticString();
    const EasyPreset velvet = velvetVoice();
    const EasyPreset thumb = kalimba();
    const EasyPreset halo = orvaneHalo();
    const EasyPreset wash = cathedral();

    std::vector<EasyPreset> gettingStarted{bells, sympathetic, velvet, thumb, halo, wash};

    // This list ends up only inside groups; unlike its neighbours it has no member of its own in
    // Built.
    std::vector<EasyPreset> strings{
        repeated(sympathetic),
        sound("Plucked String", built({2, 0.45f, 0.7f, 0.46f, 0.7f, 0.3f}), S::dorian, 48,
              "Plain plucked string, direct and clear"),
        sound("Harmonic String", built({4, 0.45f, 0.7f, 0.46f, 0.7f, 0.3f}), S::dorian, 48,
              "Quantized sympathetics with a chordal shimmer"),
        sound("Nylon",
              built({2, 0.4f, 0.5f, 0.25f, 0.1f, 0.18f},
                    [](auto& p) {
                        p.resonatorPosition = 0.42f;
                        p.exciterMode = 2;
                    }),
              S::major, 52, "Plucked nylon, close and dry"),
        sound("Sitar Sympathy",
              built({1, 0.26f, 0.66f, 0.05f, 0.14f, 0.3f},
                    [](auto& p) {
                        p.resonatorStructure = 0.33f;
                        p.droneDetune = 0.08f;
                    }),
              S::pentaMinor, 50, "Droning sympathetic resonance"),
        sound("Cathedral Strings",
              built({5, 0.35f, 0.7f, 0.25f, 0.4f, 0.35f}, [](auto& p) { p.reverbSize = 0.7f; }), S::dorian,
              48, "Strings inside an echoing room"),
    };

    std::vector<EasyPreset> bellsAndMallets{
        sound("Marimba",
              built({0, 0.27f, 0.45f, 0.25f, 0.2f, 0.22f},
                    [](auto& p) {
                        p.resonatorStructure = 0.32f;
                        p.resonatorPosition = 0.38f;
                        p.exciterMode = 1;
                        p.impactHardness = 0.6f;
                    }),
              S::pentaMajor, 55, "Woody struck bars. Short, warm, playable"),
        repeated(thumb),
        bells, // a copy of the shared Modal Bells record
        sound("Night Bells",
              built({0, 0.23f, 0.6f, 0.13f, 0.2f, 0.4f},
                    [](auto& p) {
                        p.resonatorStructure = 0.77f;
                        p.resonatorPosition = 0.22f;
                        p.exciterMode = 1;
                        p.impactHardness = 0.35f;
                        p.reverbSize = 0.7f;
                    }),
              S::egyptian, 52, "Dark tubular bells, long and low"),
    };

    std::vector<EasyPreset> voicesAndOrgans{
        repeated(velvet),
        sound("Chapel Organ",
              built({7, 0.32f, 0.7f, 0.25f, 0.5f, 0.45f},
                    [](auto& p) {
                        p.resonatorStructure = 0.5f;
                        p.headPitch = {0.0f, 12.0f, -12.0f};
                        p.reverbSize = 0.75f;
                    }),
              S::mixolydian, 48, "String-machine organ with slow chorus"),
        sound("FM Mad",
              built({3, 0.48f, 0.64f, 0.73f, 0.47f, 0.48f},
                    [](auto& p) {
                        p.resonatorStructure = 0.23f;
                        p.cloudSize = 0.8f;
                        p.cloudDensity = 0.78f;
                        p.cloudSpread = 0.78f;
                        p.cloudFeedback = 0.4f;
                        // Like the pitch list below, this replaces all three heads at once and
                        // must keep one entry per head.
                        p.headSpeedPercent = {-24.0f, 40.0f, 80.0f};
                        p.headPitch = {-12.0f, 0.0f, 12.0f};
                    }),
              S::dorian, 48, "Unruly FM. Resonant, moving, alive"),
        sound("Choir Veil",
              built({6, 0.28f, 0.75f, 0.25f, 0.45f, 0.5f},
                    [](auto& p) {
                        p.resonatorStructure = 0.55f;
                        p.cloudSize = 0.65f;
                        p.headPitch = {-12.0f, 0.0f, 12.0f};
                        p.reverbSize = 0.8f;
                    }),
              S::major, 48, "A formant pad, voices behind glass"),
    };

    // Ordered by rising heat as computed by EasyPreset::heat: 0, 0.13, 0.13, 0.51, 0.74 and 0.93.
    // A new sound belongs where its own heat falls.
    std::vector<EasyPreset> calmToChaos{
        sound("Bare Strum",
              built({1, 0.48f, 0.55f, 0.0f, 0.0f, 0.1f},
                    [](auto& p) {
                        // Mode 0 also takes the drone out of heat; with bloom and feedback at zero
                        // the result is exactly 0.
                        p.parallelMode = 0;
                        p.textureMix = 0.0f;
                        p.cloudFeedback = 0.0f;
                    }),
              S::dorian, 48, "The bare orvane. No feedback, no particles"),
        sound("Glass Bells",
              built({0, 0.45f, 0.65f, 0.18f, 0.25f, 0.25f},
                    [](auto& p) {
                        p.cloudSize = 0.55f;
                        p.cloudDensity = 0.5f;
                        p.cloudFeedback = 0.0f;
                    }),
              S::dorian, 48, "Struck modal orvane, with a light granular halo"),
        repeated(halo),
        sound("Slow Bloom",
              built({1, 0.48f, 0.75f, 0.6f, 0.65f, 0.35f},
                    [](auto& p) {
                        p.textureMix = 0.6f;
                        p.cloudSize = 0.65f;
                        p.cloudFeedback = 0.3f;
                        p.reverbSize = 0.65f;
                    }),
              S::dorian, 48, "The edge: regeneration you can hear"),
        repeated(wash),
        sound("Runaway Chorus",
              built({1, 0.48f, 0.95f, 1.0f, 1.0f, 0.6f},
                    [](auto& p) {
                        p.parallelMode = 3;
                        p.droneDetune = 0.22f;
                        p.textureMix = 0.85f;
                        p.cloudSize = 0.8f;
                        p.cloudDensity = 0.85f;
                        p.cloudTexture = 0.7f;
                        p.cloudSpread = 1.0f;
                        p.cloudFeedback = 0.8f;
                        // Head lists are not limited to the range 0 to 1 used by most settings
                        // here: speeds are signed percentages and may exceed 100.
                        p.headSpeedPercent = {-150.0f, 85.0f, 185.0f};
                        p.headPitch = {-24.0f, 7.0f, 24.0f};
                        p.reverbSize = 0.9f;
                        p.reverbShimmer = 12.0f;
                    }),
              S::dorian, 48, "Everything open, a full soup of feedback"),
    };

    std::vector<EasyPresetGroup> library = buildLibraryGroups();
    std::vector<EasyPresetGroup> groups;
    if (!gettingStarted.empty()) {
        groups.emplace_back("Getting Started", gettingStarted);
    }
    // The lists are passed by copy on purpose, since several of them are moved into Built at the
    // end; moving them here would leave those members empty.
    groups.emplace_back("String", strings);
    groups.emplace_back("Bells & Mallets", bellsAndMallets);
    groups.emplace_back("Voices & Organs", voicesAndOrgans);
    // Copied for the same reason: library itself is still needed for libraryGroups. This loop also
    // fixes the place of the library groups, after the code-built instrument groups and before the
    // last one.
    for (const EasyPresetGroup& g : library) {
        groups.push_back(g);
    }
    groups.emplace_back("Calm \u2194 Chaos", calmToChaos);

    // The order must match the members of Built. Four neighbouring members have the same type, so
    // a mix-up would compile and swap whole lists. The first bells becomes modalBells and the last
    // firstRun.
    return Built{bells,
                 std::move(gettingStarted),
                 std::move(bellsAndMallets),
                 std::move(voicesAndOrgans),
                 std::move(calmToChaos),
                 std::move(library),
                 std::move(groups),
                 bells};
}

// The first call builds everything, including decoding the documents, and later calls only return
// it. The language guarantees a single initialisation even if several threads arrive together.
const Built& library() {
    static const Built built = build();
    return built;
}

} // namespace

// The id is drawn at random on construction, so it differs from one run to the next and is no
// basis for saved references; the name is the stable key.
EasyPresetGroup::EasyPresetGroup(std::string name_, std::vector<EasyPreset> presets_)
    : id(foundation::Uuid::random()), name(std::move(name_)), presets(std::move(presets_)) {}

// Takes its arguments by value and moves them in, so callers can hand over large parameter sets
// without an extra copy.
EasyPreset::EasyPreset(std::string name_, OrvanePresetParams params_, GlissScale scale_,
                       std::int64_t baseNote_, VisualizerSkinID skin_, std::string blurb_)
    : id(foundation::Uuid::random()), name(std::move(name_)), params(std::move(params_)), scale(scale_),
      baseNote(baseNote_), skin(skin_), blurb(std::move(blurb_)) {}

// Repeated sounds are included here; use curated for a list with one entry per name.
const std::vector<EasyPresetGroup>& EasyPreset::groups() { return library().groups; }

// Keeps the first sound of each name in group order, so Kalimba comes from Getting Started and its
// repeat under Bells & Mallets is dropped. The list is rebuilt on each call and belongs to the
// caller. Two different sounds with the same name would lose the later one.
std::vector<EasyPreset> EasyPreset::curated() {
    std::vector<EasyPreset> out;
    for (const EasyPresetGroup& group : groups()) {
        for (const EasyPreset& preset : group.presets) {
            const bool seen = std::any_of(out.begin(), out.end(),
                                          [&](const EasyPreset& p) { return p.name == preset.name; });
            if (!seen) {
                out.push_back(preset);
            }
        }
    }
    return out;
}

const std::vector<EasyPreset>& EasyPreset::gettingStarted() { return library().gettingStarted; }
const std::vector<EasyPreset>& EasyPreset::bellsAndMallets() { return library().bellsAndMallets; }
const std::vector<EasyPreset>& EasyPreset::voicesAndOrgans() { return library().voicesAndOrgans; }
const std::vector<EasyPreset>& EasyPreset::calmToChaos() { return library().calmToChaos; }
const std::vector<EasyPresetGroup>& EasyPreset::libraryGroups() { return library().libraryGroups; }
const EasyPreset& EasyPreset::modalBells() { return library().modalBells; }
const EasyPreset& EasyPreset::firstRun() { return library().firstRun; }

// Moves through the curated list by name and wraps at both ends. An unknown name gives nullopt,
// and a step of 0 returns the sound itself.
std::optional<EasyPreset> EasyPreset::step(std::string_view from, std::int64_t by) {
    const std::vector<EasyPreset> list = curated();
    const auto it =
        std::find_if(list.begin(), list.end(), [from](const EasyPreset& p) { return p.name == from; });
    if (it == list.end()) {
        return std::nullopt;
    }
    // Not zero here, because the search above found an entry, so the remainder below is well
    // defined.
    const auto n = static_cast<std::int64_t>(list.size());
    const std::int64_t i = it - list.begin();
    // by % n first, so no step count can overflow the sum.
    const std::int64_t index = ((i + by % n) % n + n) % n;
    return list[static_cast<std::size_t>(index)];
}

// Sums up how intense a sound is as one number from 0 to 1. The weights 0.35, 0.4 and 0.25 add up
// to 1, so inputs within 0 to 1 stay in that range without help from the clamp.
double EasyPreset::heat(const OrvanePresetParams& params) {
    double h = 0.35 * static_cast<double>(params.cloudFeedback) + 0.4 * static_cast<double>(params.bloom);
    // In mode 0 the drone level is left out, so the highest result for inputs within 0 to 1 is
    // then 0.75.
    if (params.parallelMode != 0) {
        h += 0.25 * static_cast<double>(params.droneLevel);
    }
    // NaN is caught first because clamp would pass it on.
    return std::isnan(h) ? 0.0 : std::clamp(h, 0.0, 1.0);
}

EasyPreset EasyPreset::saved(std::string name, std::string blurb, std::string_view documentText) {
    auto decoded = OrvanePresetParams::decode(documentText);
    // A document that fails to decode does not fail the call: the sound is made with default
    // parameters under the given name.
    OrvanePresetParams params = decoded.hasValue() ? std::move(*decoded) : OrvanePresetParams{};
    // A scale id that matches no known scale becomes dorian. Scale and base note are read before
    // the return, because params is moved from there and the order in which arguments are
    // evaluated is not fixed.
    const GlissScale scale = fromRaw<GlissScale>(params.scaleID).value_or(GlissScale::dorian);
    const std::int64_t baseNote = params.rootNote;
    return EasyPreset(std::move(name), std::move(params), scale, baseNote, VisualizerSkinID::cymaticBasin,
                      std::move(blurb));
}

} // namespace OrvaneKit
