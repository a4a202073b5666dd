#pragma once
// The slot detail's rules without its widgets: its texts, the positions its faders show, and what
// every chip, switch, fader and stepper writes. Each edit reads the stored slot, changes only the
// fields its control owns and hands the whole slot to the facade, also when nothing changed, so
// `modRevision` moves on every action.
#include <OrvaneKit/OrvaneModSlot.h>

#include <array>
#include <functional>
#include <string>
#include <utility>

namespace MirelumeApp {

class QvEngineFacade;

namespace QvModSlotDetailRules {

using Kind = OrvaneKit::OrvaneModSlot::Kind;

inline constexpr double kPreviewHeight = 64.0;
inline constexpr int kMaxSteps = 16;
// ln(100) / ln(2000): the rate knob's position of 1 Hz.
inline constexpr float kRateKnobDefault = 0.6058715f;
inline const std::string kMorphHint = "0 is a hard gate. 1 decays to nothing across the step.";

// "MOD " and the one-based slot number.
std::string header(int slotIndex);
// "OFF", "LFO", "EUCLID" by kind; "SINE" … "S&H" by shape.
const std::array<std::string, 3>& kindLabels();
const std::array<std::string, 6>& shapeLabels();
std::string kindIdentifier(Kind kind);
std::string shapeIdentifier(int shape);
// The caption and stored value of each stepper: "HITS 5", "ROTATION -1".
std::string hitsLabel(const OrvaneKit::OrvaneModSlot& slot);
std::string stepsLabel(const OrvaneKit::OrvaneModSlot& slot);
std::string rotationLabel(const OrvaneKit::OrvaneModSlot& slot);
// The hint under the polarity chips (Euclid and LFO differ); empty for an off slot.
std::string polarityHint(Kind kind);
// "%.0f%%" of the morph.
std::string morphText(float morph);

// The free rate on a logarithmic knob from 0.01 Hz to 20 Hz: below 0.01 Hz at the left end, 20 Hz
// and more at the right.
float rateKnob(float rateHz);
// A knob position to a rate: NaN counts as 0, the position is clamped to 0…1.
float rateForKnob(float knob);
// The division fader's position of 1 beat (its double-click default).
float divisionKnobDefault();

// Hits after a step of ±1: within 0 … min(steps, 16).
std::int64_t hitsAfter(std::int64_t hits, std::int64_t steps, int delta);
// Steps after a step of ±1 (within 1…16) and the hits pulled down to them, as one pair.
std::pair<std::int64_t, std::int64_t> stepsAfter(std::int64_t hits, std::int64_t steps, int delta);

// ---- edits through the facade ----
void edit(QvEngineFacade& facade, int slotIndex,
          const std::function<void(OrvaneKit::OrvaneModSlot&)>& change);
void setKind(QvEngineFacade& facade, int slotIndex, Kind kind);
void setShape(QvEngineFacade& facade, int slotIndex, std::int64_t shape);
void setSync(QvEngineFacade& facade, int slotIndex, bool sync);
void setRateKnob(QvEngineFacade& facade, int slotIndex, float knob);
void setDivisionKnob(QvEngineFacade& facade, int slotIndex, float knob);
void stepHits(QvEngineFacade& facade, int slotIndex, int delta);
void stepSteps(QvEngineFacade& facade, int slotIndex, int delta);
void stepRotation(QvEngineFacade& facade, int slotIndex, int delta);
void setMorph(QvEngineFacade& facade, int slotIndex, float morph);
void setBipolar(QvEngineFacade& facade, int slotIndex, bool bipolar);

} // namespace QvModSlotDetailRules

} // namespace MirelumeApp
