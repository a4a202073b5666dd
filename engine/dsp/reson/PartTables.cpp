// Resonator part constants: odd-polyphony voice order, per-model output gains, string LFO rates and
// detunes of doubled strings.
#include "reson/PartTables.h"

namespace reson {

const int32_t kOddPolyphonyOrder[8] = {1, 0, 2, 1, 0, 2, 1, 0};
const float kModelGains[6] = {1.4f, 1.0f, 1.4f, 0.7f, 1.0f, 1.4f};
const float kStringLfoFrequenciesHz[8] = {0.5f, 0.4f, 0.35f, 0.23f, 0.211f, 0.2f, 0.171f, 0.0f};
const float kSympatheticDetunes[4] = {0.013f, 0.011f, 0.007f, 0.017f};

} // namespace reson
