#pragma once
// The base values the engine's modulation targets hold now, as the panel models' tests read them
// after a write (unused slots stay at -1).
#include <orvane.h>

#include <vector>

namespace panels_test {

inline std::vector<float> modBases(::OrvaneEngine* e) {
    std::vector<float> values(64, -1.0f);
    orve_mod_read_target_values(e, values.data(), static_cast<int>(values.size()));
    return values;
}

} // namespace panels_test
