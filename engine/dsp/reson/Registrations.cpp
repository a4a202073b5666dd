// Organ-style registrations of the string synth: the mix of its six oscillator components.
#include "reson/StringSynthTables.h"

namespace reson {

const float registrations[kRegistrationRows][kRegistrationComponents] = {
    {1, 0, 0, 0, 0, 0},    {1, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, {1, 0.1f, 0, 0, 1, 0},
    {1, 0.5f, 1, 0, 1, 0}, {1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 0}, {0, 0.5f, 1, 0, 1, 0},
    {0, 0, 1, 0, 1, 0},    {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1},
};

} // namespace reson
