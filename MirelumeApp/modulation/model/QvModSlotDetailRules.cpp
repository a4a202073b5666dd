/*
 * Each setter turns one control gesture into a small change function and passes it to edit, which
 * does the reading and writing back. The arithmetic sits in functions that touch no facade: a
 * logarithmic rate mapping and its inverse, and the bounded hit and step counters. Stored counts
 * may lie outside the range the steppers allow, so the counters bring them back within bounds on
 * the next step.
 */
#include "modulation/model/QvModSlotDetailRules.h"

#include "model/QvEngineFacade.h"
#include "modulation/model/QvModRailRules.h"
#include "modulation/model/QvModSlotSummary.h"
#include "modulation/model/QvModText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace MirelumeApp::QvModSlotDetailRules {

using OrvaneKit::OrvaneModSlot;

namespace {

// ln(2000) in single precision.
constexpr float kLnRange = 7.6009026f;
// The ends fix the ratio 20 / 0.01 = 2000, which kLnRange, kRateKnobDefault and the power in
// rateForKnob repeat; change them together, or the two directions stop being inverses.
constexpr float kMinHz = 0.01f;
constexpr float kMaxHz = 20.0f;

} // namespace

std::string header(int slotIndex) { return "MOD " + std::to_string(slotIndex + 1); }

const std::array<std::string, 3>& kindLabels() {
    static const std::array<std::string, 3> labels{"OFF", "LFO", "EUCLID"};
    return labels;
}

const std::array<std::string, 6>& shapeLabels() {
    static const std::array<std::string, 6> labels{"SINE", "TRI", "SAW", "SQUARE", "RANDOM", "S&H"};
    return labels;
}

std::string kindIdentifier(Kind kind) { return "qv-mod-kind-" + std::to_string(static_cast<int>(kind)); }
std::string shapeIdentifier(int shape) { return "qv-mod-shape-" + std::to_string(shape); }

std::string hitsLabel(const OrvaneModSlot& slot) { return "HITS " + std::to_string(slot.euHits); }
std::string stepsLabel(const OrvaneModSlot& slot) { return "STEPS " + std::to_string(slot.euSteps); }
std::string rotationLabel(const OrvaneModSlot& slot) { return "ROTATION " + std::to_string(slot.euRotation); }

std::string polarityHint(Kind kind) {
    switch (kind) {
        case Kind::euclid:
            return "Bipolar swings a rest below the knob. Unipolar only pushes up from it.";
        case Kind::lfo:
            return "Unipolar folds the same shape into 0 to 1. It does not shrink it.";
        case Kind::off:
            break;
    }
    return {};
}

std::string morphText(float morph) { return QvModText::percent(morph); }

float rateKnob(float rateHz) {
    // The negated test also sends NaN to the right end; a plain >= would let it through to the
    // logarithm.
    if (!(rateHz < kMaxHz)) return 1.0f;
    // Raising the rate to 0.01 keeps zero and negative rates out of the logarithm. For 1 Hz this
    // is 4.605 / 7.601, about 0.606.
    return std::log(std::max(rateHz, kMinHz) / kMinHz) / kLnRange;
}

float rateForKnob(float knob) {
    // std::clamp would pass NaN through, so it is caught first. A knob at 0.5 gives about 0.447
    // Hz.
    const float k = std::isnan(knob) ? 0.0f : std::clamp(knob, 0.0f, 1.0f);
    return static_cast<float>(static_cast<double>(kMinHz) * std::pow(2000.0, static_cast<double>(k)));
}

float divisionKnobDefault() { return QvModDivisionLadder::knob(1.0f); }

std::int64_t hitsAfter(std::int64_t hits, std::int64_t steps, int delta) {
    const std::int64_t top = std::min<std::int64_t>(std::max<std::int64_t>(steps, 0), kMaxSteps);
    // Stored values come from documents: saturate rather than overflow at the ends of the range.
    const std::int64_t moved = delta > 0 ? (hits < top ? hits + 1 : hits) : (hits > 0 ? hits - 1 : hits);
    // Hits above the top are pulled down whichever way the step goes: 9 hits on 5 steps, less one,
    // is 8 and then 5.
    return std::clamp<std::int64_t>(moved, 0, top);
}

std::pair<std::int64_t, std::int64_t> stepsAfter(std::int64_t hits, std::int64_t steps, int delta) {
    // Bounding to one past the limit rules out overflow and still lets a step down land on the
    // limit: 40 becomes 17, less one is 16. Likewise −5 becomes 0, plus one is 1.
    const std::int64_t bounded = std::clamp<std::int64_t>(steps, 0, kMaxSteps + 1);
    const std::int64_t next = std::clamp<std::int64_t>(bounded + (delta > 0 ? 1 : -1), 1, kMaxSteps);
    return {next, std::clamp<std::int64_t>(hits, 0, next)};
}

void edit(QvEngineFacade& facade, int slotIndex, const std::function<void(OrvaneModSlot&)>& change) {
    // The change works on a local copy, so the facade is handed one complete slot, not a series of
    // partial edits.
    OrvaneModSlot slot = QvModRailRules::slot(facade, slotIndex);
    change(slot);
    facade.setModSlot(slotIndex, std::move(slot));
}

void setKind(QvEngineFacade& facade, int slotIndex, Kind kind) {
    edit(facade, slotIndex, [kind](OrvaneModSlot& s) { s.type = kind; });
}

void setShape(QvEngineFacade& facade, int slotIndex, std::int64_t shape) {
    edit(facade, slotIndex, [shape](OrvaneModSlot& s) { s.shape = shape; });
}

void setSync(QvEngineFacade& facade, int slotIndex, bool sync) {
    edit(facade, slotIndex, [sync](OrvaneModSlot& s) { s.sync = sync; });
}

void setRateKnob(QvEngineFacade& facade, int slotIndex, float knob) {
    edit(facade, slotIndex, [knob](OrvaneModSlot& s) { s.rateHz = rateForKnob(knob); });
}

void setDivisionKnob(QvEngineFacade& facade, int slotIndex, float knob) {
    edit(facade, slotIndex, [knob](OrvaneModSlot& s) { s.divisionBeats = QvModDivisionLadder::beats(knob); });
}

void stepHits(QvEngineFacade& facade, int slotIndex, int delta) {
    edit(facade, slotIndex, [delta](OrvaneModSlot& s) { s.euHits = hitsAfter(s.euHits, s.euSteps, delta); });
}

void stepSteps(QvEngineFacade& facade, int slotIndex, int delta) {
    edit(facade, slotIndex, [delta](OrvaneModSlot& s) {
        // The pair comes back as steps then hits, the reverse of the argument order, and both have
        // the same type, so a swap would compile unnoticed.
        const auto [steps, hits] = stepsAfter(s.euHits, s.euSteps, delta);
        s.euSteps = steps;
        s.euHits = hits;
    });
}

void stepRotation(QvEngineFacade& facade, int slotIndex, int delta) {
    edit(facade, slotIndex, [delta](OrvaneModSlot& s) {
        // Unbounded in practice; held at the ends of the 64-bit range rather than overflowing.
        if (delta > 0 && s.euRotation < INT64_MAX) ++s.euRotation;
        if (delta < 0 && s.euRotation > INT64_MIN) --s.euRotation;
    });
}

void setMorph(QvEngineFacade& facade, int slotIndex, float morph) {
    edit(facade, slotIndex, [morph](OrvaneModSlot& s) { s.euMorph = morph; });
}

void setBipolar(QvEngineFacade& facade, int slotIndex, bool bipolar) {
    edit(facade, slotIndex, [bipolar](OrvaneModSlot& s) { s.bipolar = bipolar; });
}

} // namespace MirelumeApp::QvModSlotDetailRules
