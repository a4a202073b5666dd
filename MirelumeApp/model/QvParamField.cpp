/*
 * Keeps one table row per patch field with its key, host index, value kind and place in the patch,
 * and answers lookups, reads and writes from that row. The enum value is the row number, so the
 * rows and the enum cases must stay in the same order. Reading and writing visit the row's member
 * pointer, so the type of the patch member decides how a value is converted. Pushing to the engine
 * is a hand-written switch instead, which takes its values from the patch and passes over host
 * fields. The list of host fields and the address map are derived from the table on first use and
 * then shared.
 */
#include "model/QvParamField.h"

#include "OrvaneKit/CloudModesDistribution.h"
#include "OrvaneKit/ExciterMode.h"
#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/ParticlesClockPush.h"
#include "OrvaneKit/ParticlesClockState.h"

#include <algorithm>
#include <variant>

namespace MirelumeApp {

using OrvaneKit::OrvanePresetParams;
using Kind = QvRoutedValue::Kind;
using P = OrvanePresetParams;

namespace {

// Where a field lives in the patch.
using Member =
    std::variant<float P::*, std::int64_t P::*, bool P::*, std::vector<float> P::*, std::vector<bool> P::*>;

// The lookup indexes the table with the enum value and checks nothing. A row left out would still
// compile, since the array fills its tail with empty rows, and the fields after the gap would then
// read and write their neighbour's member. Add a field at the same position here and in the field
// list of the header, and raise the count there.
struct Row {
    // Must equal the address name for a host field that has an address, because the address map is
    // built by comparing the two texts.
    std::string_view key;
    // Not the row number: the indices have gaps, so delayMix sits in row 18 counted from zero but
    // has index 21.
    int hostIndex; // -1: none
    // Stated separately from the member, while reading a value goes by the member's type. When a
    // patch member changes type, change this too, or valueKind and extract will disagree.
    Kind kind;     // what extract gives
    // A pointer to member is bound to no particular patch, so one constant table serves whichever
    // patch a call passes in. The variant's alternative follows from the pointer's type.
    Member member;
};

// clang-format off
const std::array<Row, kQvParamFieldCount> kRows{{
    {"resonatorModel",       0,  Kind::intValue,   &P::resonatorModel},
    {"resonatorStructure",   1,  Kind::floatValue, &P::resonatorStructure},
    {"resonatorBrightness",  2,  Kind::floatValue, &P::resonatorBrightness},
    {"resonatorDamping",     3,  Kind::floatValue, &P::resonatorDamping},
    {"resonatorPosition",    4,  Kind::floatValue, &P::resonatorPosition},
    {"resonatorPolyphony",   5,  Kind::intValue,   &P::resonatorPolyphony},
    {"resonatorChord",       6,  Kind::intValue,   &P::resonatorChord},
    {"bloom",                7,  Kind::floatValue, &P::bloom},
    {"cloudTexture",         8,  Kind::floatValue, &P::cloudTexture},
    {"cloudSize",            9,  Kind::floatValue, &P::cloudSize},
    {"cloudDensity",         10, Kind::floatValue, &P::cloudDensity},
    {"cloudSpread",          11, Kind::floatValue, &P::cloudSpread},
    {"reverbMix",            12, Kind::floatValue, &P::reverbMix},
    {"reverbSize",           13, Kind::floatValue, &P::reverbSize},
    {"reverbDamping",        14, Kind::floatValue, &P::reverbDamping},
    {"reverbPredelayMs",     15, Kind::floatValue, &P::reverbPredelayMs},
    {"textureMix",           16, Kind::floatValue, &P::textureMix},
    {"cloudTone",            17, Kind::floatValue, &P::cloudTone},
    {"delayMix",             21, Kind::floatValue, &P::delayMix},
    {"delayFeedback",        22, Kind::floatValue, &P::delayFeedback},
    {"delayTime",            23, Kind::floatValue, &P::delayTime},
    {"delaySync",            24, Kind::floatValue, &P::delaySync},
    {"delayPingPong",        25, Kind::floatValue, &P::delayPingPong},
    {"delayTone",            26, Kind::floatValue, &P::delayTone},
    {"exciterMix",           33, Kind::floatValue, &P::exciterMix},
    {"exciterSlotBFriction", 36, Kind::floatValue, &P::exciterSlotBFriction},
    {"exciterSlotBHardness", 37, Kind::floatValue, &P::exciterSlotBHardness},
    {"tameMultiband",        62, Kind::floatValue, &P::tameMultiband},
    {"tameSpectral",         63, Kind::floatValue, &P::tameSpectral},
    {"vocalTension",         64, Kind::floatValue, &P::vocalTension},
    {"vocalVibrato",         65, Kind::floatValue, &P::vocalVibrato},
    {"vocalGlide",           66, Kind::floatValue, &P::vocalGlide},
    {"vocalDynamics",        67, Kind::floatValue, &P::vocalDynamics},
    {"vocalVocalize",        68, Kind::floatValue, &P::vocalVocalize},
    {"vocalToResonator",     69, Kind::floatValue, &P::vocalToResonator},
    {"vocalDirect",          70, Kind::floatValue, &P::vocalDirect},
    {"chordTable",           -1, Kind::intValue,   &P::chordTable},
    {"resonatorLevel",       -1, Kind::floatValue, &P::resonatorLevel},
    {"internalExciter",      -1, Kind::boolValue,  &P::internalExciter},
    {"exciterMode",          -1, Kind::intValue,   &P::exciterMode},
    {"exciterSlotBKind",     -1, Kind::intValue,   &P::exciterSlotBKind},
    {"exciterSlotAKind",     -1, Kind::intValue,   &P::exciterSlotAKind},
    {"friction",             -1, Kind::floatValue, &P::friction},
    {"impactHardness",       -1, Kind::floatValue, &P::impactHardness},
    {"structureEnvelope",    -1, Kind::floatValue, &P::structureEnvelope},
    {"parallelMode",         -1, Kind::intValue,   &P::parallelMode},
    {"droneLevel",           -1, Kind::floatValue, &P::droneLevel},
    {"droneDetune",          -1, Kind::floatValue, &P::droneDetune},
    {"cloudPosition",        -1, Kind::floatValue, &P::cloudPosition},
    {"cloudPitch",           -1, Kind::floatValue, &P::cloudPitch},
    {"cloudFeedback",        -1, Kind::floatValue, &P::cloudFeedback},
    {"headEnabled",          -1, Kind::bools,      &P::headEnabled},
    {"headSpeedPercent",     -1, Kind::floats,     &P::headSpeedPercent},
    {"headPitch",            -1, Kind::floats,     &P::headPitch},
    {"headPosition",         -1, Kind::floats,     &P::headPosition},
    {"headPan",              -1, Kind::floats,     &P::headPan},
    {"headSync",             -1, Kind::bools,      &P::headSync},
    {"headSyncBeats",        -1, Kind::floats,     &P::headSyncBeats},
    {"tempoBpm",             -1, Kind::floatValue, &P::tempoBpm},
    {"bufferSync",           -1, Kind::boolValue,  &P::bufferSync},
    {"bufferLengthSeconds",  -1, Kind::floatValue, &P::bufferLengthSeconds},
    {"bufferSyncBeats",      -1, Kind::floatValue, &P::bufferSyncBeats},
    {"reverbShimmer",        -1, Kind::floatValue, &P::reverbShimmer},
}};
// clang-format on

const Row& row(QvParamField field) { return kRows[static_cast<std::size_t>(field)]; }

// How many heads a per-head push reaches: at most three, at most as many as `headEnabled` holds,
// and never more than the pushed list itself holds.
std::size_t headCount(const P& p, std::size_t listSize) {
    // The braces give the 3 the type of the two sizes, which std::min needs for its list form.
    // With two entries in headEnabled and four in headPan the result is 2; with headEnabled empty
    // it is 0 and no head is pushed.
    return std::min({std::size_t{3}, p.headEnabled.size(), listSize});
}

// Calls push with the zero-based head number and that head's entry, in ascending order. The bound
// from headCount keeps list[head] inside the list even when the patch's per-head lists differ in
// length.
template <class T, class Push> void perHead(const P& p, const std::vector<T>& list, Push&& push) {
    const std::size_t count = headCount(p, list.size());
    for (std::size_t head = 0; head < count; ++head) push(static_cast<std::int64_t>(head), list[head]);
}

// Derived anew from the patch and the engine at each call, with nothing cached, so a push works
// from the patch it was handed.
OrvaneKit::ParticlesClockState clockState(const P& p, OrvaneKit::OrvaneEngine& engine) {
    return OrvaneKit::ParticlesClockState::derive(p, engine,
                                                  OrvaneKit::CloudModesDistribution::clockVisible());
}

} // namespace

// The view points at a string literal in the table, so it stays valid after the call.
std::string_view rawValue(QvParamField field) { return row(field).key; }

// Index 0 is a real host index (resonatorModel), hence the test against zero inclusive. Callers
// that write if (paramIndex(f)) ask whether an index is present, not whether it differs from 0.
std::optional<int> paramIndex(QvParamField field) {
    const int index = row(field).hostIndex;
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

QvRoutedValue::Kind valueKind(QvParamField field) { return row(field).kind; }

// Always returns the kind that matches the member's type. The per-head lists come out at their
// stored length, without the limit of three heads that applies when they are pushed.
QvRoutedValue extract(QvParamField field, const P& params) {
    return std::visit(
        [&](auto member) -> QvRoutedValue {
            // Bound by reference so that looking at a list member does not copy it first; decay
            // then strips the const and the reference for the type tests below.
            const auto& v = params.*member;
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, float>) {
                return QvRoutedValue::ofFloat(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return QvRoutedValue::ofInt(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                // A host on/off parameter is a float to the host.
                return row(field).hostIndex >= 0 ? QvRoutedValue::ofFloat(v ? 1.0f : 0.0f)
                                                 : QvRoutedValue::ofBool(v);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                return QvRoutedValue::ofFloats(v);
            } else {
                // Reached by elimination: bool lists are the only alternative left. A new type
                // added to Member would also land here and needs its own branch above.
                return QvRoutedValue::ofBools(v);
            }
        },
        row(field).member);
}

// Nothing is clamped to a parameter range here; an int or float that fits is stored as it comes,
// so the caller answers for its range. List members match no branch and stay as they are.
void write(QvParamField field, const QvRoutedValue& value, P& params) {
    if (row(field).hostIndex < 0) return;
    std::visit(
        [&](auto member) {
            auto& target = params.*member;
            using T = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                // An empty optional means the value is of another kind, and the patch then keeps
                // its old number.
                if (const auto v = value.asInt()) target = *v;
            } else if constexpr (std::is_same_v<T, float>) {
                if (const auto v = value.asFloat()) target = *v;
            } else if constexpr (std::is_same_v<T, bool>) {
                if (const auto v = value.asFloat()) target = *v >= 0.5f;
            }
        },
        row(field).member);
}

// Takes the value from the patch, not from an argument, so the patch must already hold the new
// value when this is called. Settings that depend on the particle clock go through the Push
// helpers with a clock state; the others call an engine setter directly.
void applyToEngine(QvParamField field, const P& p, OrvaneKit::OrvaneEngine& engine) {
    namespace Push = OrvaneKit::ParticlesClockPush;
    using F = QvParamField;
    switch (field) {
        case F::chordTable:
            engine.setResonatorChordTable(p.chordTable);
            break;
        case F::resonatorLevel:
            engine.setResonatorLevel(p.resonatorLevel);
            break;
        case F::internalExciter:
            engine.setInternalExciter(p.internalExciter);
            break;
        case F::exciterMode:
            // The patch stores a plain integer, which may match no mode. Such a number plays as
            // mallet, and the patch itself keeps it unchanged.
            engine.setExciterMode(OrvaneKit::fromRaw<OrvaneKit::ExciterMode>(p.exciterMode)
                                      .value_or(OrvaneKit::ExciterMode::mallet));
            break;
        case F::exciterSlotBKind:
            // A stored number that matches no slot kind switches the slot off in the engine; slot
            // A below follows the same rule.
            engine.setExciterSlotBKind(OrvaneKit::fromRaw<OrvaneKit::ExciterSlotKind>(p.exciterSlotBKind)
                                           .value_or(OrvaneKit::ExciterSlotKind::off));
            break;
        case F::exciterSlotAKind:
            engine.setExciterSlotAKind(OrvaneKit::fromRaw<OrvaneKit::ExciterSlotKind>(p.exciterSlotAKind)
                                           .value_or(OrvaneKit::ExciterSlotKind::off));
            break;
        case F::friction:
            engine.setFriction(p.friction);
            break;
        case F::impactHardness:
            engine.setImpactHardness(p.impactHardness);
            break;
        case F::structureEnvelope:
            engine.setStructureEnvelope(p.structureEnvelope);
            break;
        case F::parallelMode:
            engine.setParallelMode(p.parallelMode);
            break;
        case F::droneLevel:
            engine.setDroneLevel(p.droneLevel);
            break;
        case F::droneDetune:
            engine.setDroneDetune(p.droneDetune);
            break;
        case F::cloudPosition:
            Push::cloudPosition(p.cloudPosition, engine, clockState(p, engine));
            break;
        case F::cloudPitch:
            engine.setCloudPitch(p.cloudPitch);
            break;
        case F::cloudFeedback:
            engine.setCloudFeedback(p.cloudFeedback);
            break;
        case F::headEnabled:
            // Here the list is also the one that sets the limit, so the number of heads pushed is
            // its own length, at most three.
            perHead(p, p.headEnabled, [&](std::int64_t h, bool on) { engine.setCloudHeadEnabled(h, on); });
            break;
        case F::headSpeedPercent: {
            // Derived once, ahead of the loop, so that all heads of this push are worked out
            // against the same clock state. The pitch, position and sync cases below do the same.
            const auto state = clockState(p, engine);
            perHead(p, p.headSpeedPercent,
                    [&](std::int64_t h, float v) { Push::cloudHeadSpeed(h, v, engine, state); });
            break;
        }
        case F::headPitch: {
            const auto state = clockState(p, engine);
            perHead(p, p.headPitch,
                    [&](std::int64_t h, float v) { Push::cloudHeadPitch(h, v, engine, state); });
            break;
        }
        case F::headPosition: {
            const auto state = clockState(p, engine);
            perHead(p, p.headPosition,
                    [&](std::int64_t h, float v) { Push::cloudHeadPosition(h, v, engine, state); });
            break;
        }
        case F::headPan:
            // Pan goes straight to the setter, with no clock state involved.
            perHead(p, p.headPan, [&](std::int64_t h, float v) { engine.setCloudHeadPan(h, v); });
            break;
        case F::headSync: {
            const auto state = clockState(p, engine);
            perHead(p, p.headSync,
                    [&](std::int64_t h, bool on) { Push::cloudHeadSync(h, on, engine, state); });
            break;
        }
        case F::headSyncBeats: {
            const auto state = clockState(p, engine);
            perHead(p, p.headSyncBeats,
                    [&](std::int64_t h, float v) { Push::cloudHeadSyncBeats(h, v, engine, state); });
            break;
        }
        case F::tempoBpm:
            // Sets only the engine's tempo. Heads that follow the clock are brought up to date by
            // the sweep that the router runs after this field and the three buffer fields.
            engine.setTempo(p.tempoBpm);
            break;
        case F::bufferSync:
            Push::bufferSyncFlag(p.bufferSync, engine, clockState(p, engine));
            break;
        case F::bufferLengthSeconds:
            engine.setBufferLengthSeconds(p.bufferLengthSeconds);
            break;
        case F::bufferSyncBeats:
            engine.setBufferSyncBeats(p.bufferSyncBeats);
            break;
        case F::reverbShimmer:
            engine.setReverbShimmer(p.reverbShimmer);
            break;
        default:
            break; // a host field: its host parameter carries it
    }
}

// The span refers to a function-local static, built on the first call and alive until the program
// ends, so callers may keep it.
std::span<const QvParamField> automatableFields() {
    static const auto fields = [] {
        // The count constant must equal the number of rows with a host index. If it were larger,
        // the spare entries would stay at enum value 0 and repeat resonatorModel; if it were
        // smaller, the loop would write past the end of the array.
        std::array<QvParamField, kQvAutomatableFieldCount> out{};
        std::size_t n = 0;
        for (QvParamField f : allParamFields())
            if (paramIndex(f)) out[n++] = f;
        return out;
    }();
    return fields;
}

// Built once by comparing each host field's key with each address's case name. A field or address
// without a partner simply gets no entry, so look up with find rather than assume a hit.
const std::map<OrvaneKit::OrvaneParamAddress, int>& indexByAddress() {
    static const auto map = [] {
        std::map<OrvaneKit::OrvaneParamAddress, int> out;
        for (QvParamField f : automatableFields())
            for (auto address : OrvaneKit::allCases<OrvaneKit::OrvaneParamAddress>())
                if (OrvaneKit::caseName(address) == rawValue(f)) out.emplace(address, *paramIndex(f));
        return out;
    }();
    return map;
}

} // namespace MirelumeApp
