// Scala scale text as a user's file gives it: any bytes, loaded into a tuning whose degrees
// must stay finite whatever the text says.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "include/orvt_tuning.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static OrvtTuning* tuning = orvt_tuning_create();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int result = orvt_tuning_load_scala(tuning, text.c_str());
    if (result == ORVT_SCALA_LOADED) {
        const int degrees = orvt_tuning_degree_count(tuning);
        for (int k = -2 * degrees - 1; k <= 2 * degrees + 1; ++k)
            if (!std::isfinite(orvt_tuning_fractional_midi_for_degree(tuning, k))) std::abort();
    }
    return 0;
}
