// Scala files as users give them: any bytes decoded, counted and loaded into a real tuning, whose
// tables must come back bounded (a huge count line or scale must not stall the editor).
#include "OrvaneKit/OrvaneTuning.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static OrvaneKit::OrvaneTuning tuning(nullptr, 14, false);
    const auto text = OrvaneKit::OrvaneTuning::sclText(std::span<const std::uint8_t>(data, size));
    if (!text) {
        return 0;
    }
    (void)OrvaneKit::OrvaneTuning::sclDegreeCount(*text);
    tuning.loadScala(*text);
    if (tuning.degreesPerPeriod() < 1) {
        std::abort();
    }
    if (tuning.noteTable(48, OrvaneKit::GlissScale::major, 2).size() > 128) {
        std::abort();
    }
    if (tuning.degreeLadder(2).size() > 64) {
        std::abort();
    }
    return 0;
}
