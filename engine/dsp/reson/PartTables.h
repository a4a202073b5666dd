#pragma once
// Fixed constants of the resonator part: voice order, output gains, string LFO rates, detunes.
#include <cstdint>

namespace reson {

// Voice order for an odd polyphony above 1, so that consecutive strikes avoid the same voice.
extern const int32_t kOddPolyphonyOrder[8];
// Pre-gain of the output limiter per part model.
extern const float kModelGains[6];
// Rates (Hz) of the eight string LFOs that sway the sympathetic strings' pickups.
extern const float kStringLfoFrequenciesHz[8];
// Semitone detunes of the doubled sympathetic strings.
extern const float kSympatheticDetunes[4];

} // namespace reson
