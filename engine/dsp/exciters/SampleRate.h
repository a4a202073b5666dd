#pragma once
// The exciters take the shared rule for usable sample rates.
#include "dspkit/SampleRate.h"

namespace Orvane {
using dspkit::kDefaultSampleRate;
using dspkit::kMaxSampleRate;
using dspkit::UsableSampleRate;
} // namespace Orvane
