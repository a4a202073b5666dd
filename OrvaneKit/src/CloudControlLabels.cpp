/*
 * Answers, for a control in a given mode, what it is called, whether it has an effect and how
 * tempo sync treats it. It is pure lookup over constant tables and switches, with no state. The
 * functions build on each other: label tries the mode's own name before the generic table, and
 * syncReadout asks isActive and then syncClass. The tables are indexed by the numeric value of
 * Control and Mode, so enum order and table order must change together.
 */
#include "OrvaneKit/CloudControlLabels.h"

namespace OrvaneKit::CloudControlLabels {

namespace {

using C = Control;

// Gives a name only where the mode renames the control; nullopt tells label to use the generic
// table. Size, for example, reads LENGTH in a looping delay, WINDOW in stretch and WARP in
// spectral, but keeps its generic name in granular.
std::optional<std::string_view> modeLabel(Control c, Mode mode) {
    switch (mode) {
        case Mode::granular:
            return std::nullopt;
        case Mode::loopingDelay:
            if (c == C::position || c == C::headPosition) return "TIME";
            if (c == C::size) return "LENGTH";
            if (c == C::headPitch) return "RATE";
            return std::nullopt;
        case Mode::stretch:
            if (c == C::position || c == C::headPosition) return "ANCHOR";
            if (c == C::size) return "WINDOW";
            return std::nullopt;
        case Mode::spectral:
            if (c == C::position) return "SCRUB";
            if (c == C::size) return "WARP";
            if (c == C::density) return "RATE";
            if (c == C::texture) return "QUANT";
            return std::nullopt;
    }
    return std::nullopt;
}

struct Generic {
    std::string_view compact;
    std::string_view full;
};
// Rows follow the numeric value of Control, in the same order as kActive below. A missing last row
// would still compile and leave empty text, so a new Control needs its row in both tables.
constexpr std::array<Generic, 15> kGeneric{{{"POS", "POSITION"},
                                            {"SIZE", "SIZE"},
                                            {"DENS", "DENSITY"},
                                            {"FB", "FEEDBACK"},
                                            {"TEX", "TEXTURE"},
                                            {"SPRD", "SPREAD"},
                                            {"TONE", "TONE"},
                                            {"JITTER", "JITTER"},
                                            {"SEED", "SEED"},
                                            {"POS", "POSITION"},
                                            {"SPD", "SPEED"},
                                            {"DIV", "DIVISION"},
                                            {"\u266A", "\u266A"},
                                            {"PIT", "PITCH"},
                                            {"PAN", "PAN"}}};

// Activity per mode in the order granular, looping delay, stretch, spectral (freeze ignored).
constexpr std::array<std::array<bool, 4>, 15> kActive{{
    {true, true, true, true},    // position
    {true, true, true, true},    // size
    {true, false, false, true},  // density
    {true, true, true, false},   // feedback
    {true, false, false, true},  // texture
    {true, false, false, false}, // spread
    {true, true, true, true},    // tone
    {true, false, false, false}, // jitter
    {true, false, false, false}, // seed
    {true, true, true, false},   // headPosition
    {true, false, true, false},  // headSpeed
    {true, false, true, false},  // headDivision
    {true, false, true, false},  // headSync
    {true, true, true, true},    // headPitch
    {true, true, true, true},    // headPan
}};

constexpr std::array<Control, 4> kMaterial{C::size, C::density, C::texture, C::tone};
constexpr std::array<Control, 3> kMotion{C::position, C::spread, C::jitter};
constexpr std::array<Control, 1> kOutput{C::feedback};

} // namespace

std::string_view label(Control control, Mode mode, LabelStyle style) {
    // The mode's own name wins over the style: position in a looping delay is TIME in compact and
    // full alike. Density in stretch has no own name, so it reads DENS or DENSITY.
    if (const auto own = modeLabel(control, mode)) return *own;
    const Generic& g = kGeneric[static_cast<std::size_t>(control)];
    return style == LabelStyle::compact ? g.compact : g.full;
}

bool isActive(Control control, Mode mode) {
    return kActive[static_cast<std::size_t>(control)][static_cast<std::size_t>(mode)];
}

// The freeze state can only narrow the two-argument answer, so a false from there is final.
// Feedback in granular is live until frozen; size in a looping delay is live only when frozen.
bool isActive(Control control, Mode mode, bool frozen) {
    if (!isActive(control, mode)) return false;
    // Feedback only shapes what is still being recorded; a looping delay's length and rate only
    // bite once the tape holds still.
    if (control == C::feedback) return !frozen;
    if (mode == Mode::loopingDelay && (control == C::size || control == C::headPitch)) return frozen;
    return true;
}

SyncClass syncClass(Control control, Mode mode) {
    switch (control) {
        case C::position:
        case C::headPosition:
            return mode == Mode::loopingDelay ? SyncClass::time : SyncClass::exempt;
        case C::size:
            // Size is the one control with three outcomes: its own class in granular, time in a
            // looping delay, exempt in stretch and spectral.
            if (mode == Mode::granular) return SyncClass::size;
            return mode == Mode::loopingDelay ? SyncClass::time : SyncClass::exempt;
        case C::density:
            return mode == Mode::spectral ? SyncClass::time : SyncClass::exempt;
        case C::headSpeed:
        case C::headDivision:
        case C::headSync:
            return mode == Mode::granular || mode == Mode::stretch ? SyncClass::time : SyncClass::exempt;
        case C::headPitch:
            return SyncClass::pitch;
        default:
            return SyncClass::exempt;
    }
}

std::optional<SyncReadout> syncReadout(Control control, Mode mode) {
    if (!isActive(control, mode)) return std::nullopt;
    switch (syncClass(control, mode)) {
        case SyncClass::pitch:
            return SyncReadout::degree;
        case SyncClass::size:
            return SyncReadout::division;
        case SyncClass::exempt:
            return std::nullopt;
        case SyncClass::time:
            // These three belong to the time class but have no readout, so that class alone does
            // not mean a division is shown. Density in spectral passes this test and gives a
            // division.
            if (control == C::headSpeed || control == C::headDivision || control == C::headSync)
                return std::nullopt;
            return SyncReadout::division;
    }
    return std::nullopt;
}

bool headShowsLoopLength(Mode mode) { return mode == Mode::loopingDelay; }

bool headShowsAnchorKnob(Mode mode) { return mode != Mode::stretch; }

// In stretch, head 0 has its own phasor in either case and the others only while unlocked: with
// locked set, head 1 gives false. Granular answers true for each head, the remaining modes for
// none.
bool headOwnsScanPhasor(Mode mode, int head, bool locked) {
    switch (mode) {
        case Mode::granular:
            return true;
        case Mode::stretch:
            return head == 0 || !locked;
        default:
            return false;
    }
}

std::span<const Control> controls(KnobGroup group) {
    switch (group) {
        case KnobGroup::material:
            return kMaterial;
        case KnobGroup::motion:
            return kMotion;
        case KnobGroup::output:
            return kOutput;
    }
    return {};
}

bool groupHasLiveControl(KnobGroup group, Mode mode) {
    // Uses the two-argument isActive, so freeze plays no part. The output group holds just
    // feedback and is therefore not live in spectral.
    for (Control c : controls(group)) {
        if (isActive(c, mode)) return true;
    }
    return false;
}

} // namespace OrvaneKit::CloudControlLabels
