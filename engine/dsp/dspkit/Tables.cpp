#include "dspkit/Tables.h"

#include <cmath>

namespace dspkit {
namespace {

std::array<float, 256> MakePitchRatioHigh() {
    std::array<float, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(std::pow(2.0, (static_cast<double>(i) - 128.0) / 12.0));
    return table;
}

std::array<float, 256> MakePitchRatioLow() {
    std::array<float, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(std::pow(2.0, static_cast<double>(i) / 3072.0));
    return table;
}

} // namespace

// Filled once at start-up, ahead of ordinary static objects, so any static user sees them ready.
__attribute__((init_priority(200))) const std::array<float, 256> lut_pitch_ratio_high = MakePitchRatioHigh();
__attribute__((init_priority(200))) const std::array<float, 256> lut_pitch_ratio_low = MakePitchRatioLow();

} // namespace dspkit
