#include "anatomy/human/BodyPreset.h"

namespace vocalith {

// Constant-initialised, so it is ready before any dynamic initialisation can read it.
// clang-format off
const std::array<BodyPreset, 3> kBodyPresets = {{
    // name            scale  pharynxScale  tongueRadius  lipWidthMax
    {"Adult male",     1.0,   1.0,          2.25,         4.6},
    {"Adult female",   0.9,   0.88,         2.2,          4.4},
    {"Child",          0.74,  0.8,          2.15,         4.0},
}};
// clang-format on

} // namespace vocalith
