/*
 * Describes the plugin's parameters in one fixed table (range, default, unit, value labels) and
 * answers lookups against it. The first call to all() runs buildTable, and from then on spec and
 * normalize read the same static vector. caseName supplies the identifier of each row, so enum
 * spelling and table cannot drift apart. The table's size has to equal kOrvaneParamCount,
 * otherwise the process aborts on that first use.
 */
#include "OrvaneKit/OrvaneParamSpec.h"

#include "OrvaneKit/AutoDivision.h"
#include "OrvaneKit/CloudHeadDivisionLadder.h"
#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/ResonatorModel.h"

#include <algorithm>
#include <cstdlib>

namespace OrvaneKit {

// Compares the number with the declared cases instead of casting it, so a number that no case uses
// comes back as nullopt and never as an enum value without a name.
std::optional<OrvaneParamAddress> paramAddress(std::uint64_t raw) {
    for (OrvaneParamAddress a : allCases<OrvaneParamAddress>()) {
        if (rawValue(a) == raw) {
            return a;
        }
    }
    return std::nullopt;
}

// The macro list expands to one case per address and returns the enumerator's own spelling, so
// renaming an enumerator also changes the identifier stored by row. The view points at a string
// literal and stays valid for the whole run. A value outside the enum gives an empty view.
std::string_view caseName(OrvaneParamAddress address) {
    switch (address) {
#define ORVANE_PARAM_CASE(name, raw)                                                                         \
    case OrvaneParamAddress::name:                                                                           \
        return #name;
        ORVANE_PARAM_ADDRESSES(ORVANE_PARAM_CASE)
#undef ORVANE_PARAM_CASE
    }
    return {};
}

namespace {

using A = OrvaneParamAddress;
using U = OrvaneParamSpec::Unit;

// Fills one table entry from plain values without checking them: the caller has to keep min below
// max and the default between them. Omitted labels leave valueStrings as nullopt, not as an empty
// list.
OrvaneParamSpec row(A a, std::string name, float min, float max, float def, U unit = U::generic,
                    std::optional<std::vector<std::string>> labels = std::nullopt) {
    OrvaneParamSpec s;
    s.address = a;
    s.identifier = std::string(caseName(a));
    s.displayName = std::move(name);
    s.min = min;
    s.max = max;
    s.defaultValue = def;
    s.unit = unit;
    s.valueStrings = std::move(labels);
    return s;
}

// The labels come out in allCases order, so that order decides which text stands at which index.
template <class E> std::vector<std::string> labelsOf() {
    std::vector<std::string> labels;
    for (E e : allCases<E>()) {
        labels.emplace_back(displayName(e));
    }
    return labels;
}

std::vector<OrvaneParamSpec> buildTable() {
    const float still = CloudHeadDivisionLadder::knob(0.0f);
    std::vector<OrvaneParamSpec> t;
    t.reserve(kOrvaneParamCount);
    // The upper bound 11 is typed by hand and is not taken from the label list. A new resonator
    // model needs this bound raised, and also the limit of 11 in OrvanePatch::apply, which turns
    // higher numbers into 0.
    t.push_back(row(A::resonatorModel, "Resonator Model", 0, 11, 2, U::indexed, labelsOf<ResonatorModel>()));
    t.push_back(row(A::resonatorStructure, "Structure", 0, 1, 0.3f));
    t.push_back(row(A::resonatorBrightness, "Brightness", 0, 1, 0.5f));
    t.push_back(row(A::excitationCutoff, "Exciter Cutoff", 0, 1, 0.5f));
    t.push_back(row(A::excitationCutoffFollow, "Exciter Cutoff Follows Brightness", 0, 1, 1, U::boolean));
    t.push_back(row(A::excitationResonance, "Exciter Resonance", 0, 1, 0));
    t.push_back(
        row(A::excitationResonanceFollow, "Exciter Resonance Follows Brightness", 0, 1, 1, U::boolean));
    t.push_back(row(A::excitationMode, "Exciter Filter Mode", 0, 1, 0));
    t.push_back(row(A::excitationKeyTrack, "Exciter Key Track", 0, 1, 1));
    t.push_back(row(A::resonatorDamping, "Damping", 0, 1, 0.5f));
    t.push_back(row(A::resonatorPosition, "Position", 0, 1, 0.5f));
    // The range starts at 1 while the labels start at index 0, so the value 2 belongs to the label
    // at index 1.
    t.push_back(row(A::resonatorPolyphony, "Polyphony", 1, 4, 2, U::indexed,
                    std::vector<std::string>{"1", "2", "3", "4"}));
    // An indexed row without labels, so code that shows values must cope with a missing
    // valueStrings here.
    t.push_back(row(A::resonatorChord, "Chord", 0, 10, 0, U::indexed));
    t.push_back(row(A::bloom, "Bloom", 0, 1, 0.46f));
    t.push_back(row(A::textureMix, "Texture Mix", 0, 1, 0));
    t.push_back(row(A::cloudSize, "Cloud Size", 0, 1, 0.85f));
    t.push_back(row(A::cloudDensity, "Cloud Density", 0, 1, 0.7f));
    t.push_back(row(A::cloudTexture, "Cloud Texture", 0, 1, 0.5f));
    t.push_back(row(A::cloudSpread, "Cloud Spread", 0, 1, 0.7f));
    t.push_back(row(A::cloudTone, "Cloud Tone", 0, 1, 0.5f));
    t.push_back(row(A::reverbMix, "Reverb Mix", 0, 1, 0));
    t.push_back(row(A::reverbSize, "Reverb Size", 0, 1, 0.5f));
    t.push_back(row(A::reverbDamping, "Reverb Damping", 0, 1, 0.5f));
    t.push_back(row(A::reverbPredelayMs, "Reverb Pre-delay", 0, 200, 0, U::milliseconds));
    t.push_back(row(A::delayMix, "Delay Mix", 0, 1, 0));
    t.push_back(row(A::delayFeedback, "Delay Feedback", 0, 1, 0.5f));
    t.push_back(row(A::delayTime, "Delay Time", 0, 1, 0.5f));
    t.push_back(row(A::delaySync, "Delay Sync", 0, 1, 0, U::boolean));
    t.push_back(row(A::delayPingPong, "Delay Ping-Pong", 0, 1, 0, U::boolean));
    t.push_back(row(A::delayTone, "Delay Tone", 0, 1, 0.5f));
    t.push_back(row(A::autoSync, "Auto Sync", 0, 1, 1, U::boolean));
    t.push_back(row(A::autoDivision, "Auto Division", 0, 15, 7, U::indexed, labelsOf<AutoDivision>()));
    t.push_back(row(A::autoRateFree, "Auto Rate (Free)", 0.25f, 4, 0.75f, U::seconds));
    // Changes the row pushed just before, so this line has to stay directly below the Auto Rate
    // row.
    t.back().displayLogarithmic = true;
    t.push_back(row(A::exciterDelay, "Exciter Delay", 0, 1, 0));
    // The default is stored as a knob position between 0 and 1, like the row's range, so 0.002 is
    // converted first. Decay and release below do the same.
    t.push_back(row(A::exciterAttack, "Exciter Attack", 0, 1, exciterAttackNormalized(0.002f)));
    t.push_back(row(A::exciterDecay, "Exciter Decay", 0, 1, exciterDecayNormalized(0.1f)));
    t.push_back(row(A::exciterSustain, "Exciter Sustain", 0, 1, 1));
    t.push_back(row(A::exciterRelease, "Exciter Release", 0, 1, exciterReleaseNormalized(0.01f)));
    t.push_back(row(A::exciterSpread, "Exciter Spread", 0, 1, 0));
    t.push_back(row(A::exciterMix, "Exciter Mix", 0, 1, 0));
    t.push_back(row(A::friction, "Friction", 0, 1, 0.5f));
    t.push_back(row(A::impactHardness, "Impact Hardness", 0, 1, 0.5f));
    t.push_back(row(A::exciterSlotBFriction, "Slot B Friction", 0, 1, 0.5f));
    t.push_back(row(A::exciterSlotBHardness, "Slot B Hardness", 0, 1, 0.5f));
    // The column order is a contract with the loop below, which picks addresses by index: 0 is
    // speed, 1 pitch, 2 position, 3 pan, 4 loop length and 5 division.
    const std::array<std::array<A, 6>, 3> heads{{
        {A::head1Speed, A::head1Pitch, A::head1Position, A::head1Pan, A::head1LoopLength, A::head1Div},
        {A::head2Speed, A::head2Pitch, A::head2Position, A::head2Pan, A::head2LoopLength, A::head2Div},
        {A::head3Speed, A::head3Pitch, A::head3Position, A::head3Pan, A::head3LoopLength, A::head3Div},
    }};
    const std::array<float, 3> positions{0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    const std::array<float, 3> pans{0.0f, -0.6f, 0.6f};
    // The index counts from 0 and the names from 1: h = 1 yields "Head 2 Speed" with the head2
    // addresses, position 1/3 and pan -0.6.
    for (std::size_t h = 0; h < heads.size(); ++h) {
        const std::string head = "Head " + std::to_string(h + 1) + " ";
        t.push_back(row(heads[h][0], head + "Speed", -200, 200, 0));
        t.push_back(row(heads[h][1], head + "Pitch", -24, 24, 0));
        t.push_back(row(heads[h][2], head + "Position", 0, 1, positions[h]));
        t.push_back(row(heads[h][3], head + "Pan", -1, 1, pans[h]));
        t.push_back(row(heads[h][4], head + "Loop Length", -1, 1, -1));
        t.push_back(row(heads[h][5], head + "Div", 0, 1, still));
    }
    t.push_back(row(A::voiceWidth, "Voice Width", 0, 1, 1));
    t.push_back(row(A::tameMultiband, "Tame Multiband", 0, 1, 0, U::boolean));
    t.push_back(row(A::tameSpectral, "Tame Spectral", 0, 1, 0, U::boolean));
    // Checked at run time in release builds too, where an assert could be compiled out.
    if (t.size() != kOrvaneParamCount) {
        std::abort(); // a row was lost in an edit: every address needs exactly one
    }
    return t;
}

} // namespace

// The table is built on the first call, and the language guarantees that this happens once even if
// several threads arrive together. The reference stays valid until the program ends.
const std::vector<OrvaneParamSpec>& OrvaneParamSpec::all() {
    static const std::vector<OrvaneParamSpec> table = buildTable();
    return table;
}

// Searches by address, so the order of the rows does not matter for correctness. The result refers
// into the static table and is not a copy.
const OrvaneParamSpec& OrvaneParamSpec::spec(OrvaneParamAddress address) {
    for (const OrvaneParamSpec& s : all()) {
        if (s.address == address) {
            return s;
        }
    }
    std::abort(); // unreachable: the table holds every case
}

// Maps a value linearly onto 0 to 1 within the parameter's range and holds it at the ends. A head
// pitch of 12 in -24 to 24 gives 36 / 48 = 0.75. displayLogarithmic plays no part here.
float OrvaneParamSpec::normalize(float value, OrvaneParamAddress address) {
    const OrvaneParamSpec& s = spec(address);
    const float span = s.max - s.min;
    // Written as a negated comparison so that a NaN span is caught together with zero and negative
    // ones, before the division.
    if (!(span > 0.0f)) {
        return 0.0f;
    }
    // A NaN value passes through std::min unchanged, then fails the comparison on the next line
    // and ends up as 0.
    const float t = std::min((value - s.min) / span, 1.0f);
    return t > 0.0f ? t : 0.0f;
}

} // namespace OrvaneKit
