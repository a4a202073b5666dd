/*
 * Holds the fixed gains that ExciterSource applies to its modal models' output.
 */
#include "exciters/ExciterTables.h"

namespace Orvane {

const std::array<float, 5> kModalModelGain = {12.0f, 12.0f, 12.0f, 0.294653f, 0.528053f};

} // namespace Orvane
