#pragma once
// The pure rules every modulation view shares: the one-line slot summaries, the ladder of tempo
// divisions the synced rate steps through, and the polarity folds of a slot's previews.
#include <OrvaneKit/OrvaneModSlot.h>

#include <string>
#include <vector>

namespace MirelumeApp {

namespace QvModSlotSummary {

// "no targets", "1 target", "N targets".
std::string routes(const OrvaneKit::OrvaneModSlot& slot);
// The division text while synced; a free rate as "%.2f Hz" from 0.1 Hz up, below that its period
// "%.1f s"; "held" for 0, negative rates and NaN.
std::string rate(const OrvaneKit::OrvaneModSlot& slot);
// The name of the tempo division whose length is nearest (ties to the longer), when within 0.01 %
// of that length; otherwise the length as "%.3g beats".
std::string division(float beats);
// "OFF", "LFO  <rate>  <routes>" or "EUCLID  <hits>/<steps>  <rate>  <routes>".
std::string text(const OrvaneKit::OrvaneModSlot& slot);

} // namespace QvModSlotSummary

namespace QvModDivisionLadder {

inline constexpr int kCount = 16;
// The sixteen division lengths in beats, from "4/1" (16) down to "1/32" (0.125).
const std::vector<float>& beats();
// The knob position 0…1 of the nearest entry (ties to the earlier, longer one): index / 15.
float knob(float forBeats);
// The entry under a knob position: NaN and infinities count as 0, the position is clamped to 0…1
// and 15 × k rounded half away from zero.
float beats(float forKnob);

} // namespace QvModDivisionLadder

namespace QvModPreviewFold {

// A unipolar slot's cycle folded into 0…1 ((y + 1) × 0.5); a bipolar one unchanged.
std::vector<OrvaneKit::OrvaneModPreview::Point> lfo(std::vector<OrvaneKit::OrvaneModPreview::Point> points,
                                                    bool bipolar);
// A bipolar slot's gates spread to −1…1 (2v − 1, rests hang below); a unipolar one unchanged.
std::vector<float> euclid(std::vector<float> values, bool bipolar);

} // namespace QvModPreviewFold

} // namespace MirelumeApp
