/*
 * Builds the table that turns a sine into a 16-bit angle, ahead of ordinary static objects.
 */
#include "texture/AtanLut.h"

#include <cmath>
#include <cstddef>

namespace dspkit {
namespace {

std::array<uint16_t, 513> MakeAtanLut() {
    std::array<uint16_t, 513> table{};
    constexpr double kTwoPi = 6.283185307179586476925;
    // For example, i = 256 is a sine of 0.5 and gives 5461.
    for (std::size_t i = 0; i < 512; ++i)
        table[i] =
            static_cast<uint16_t>(std::floor(std::asin(static_cast<double>(i) / 512.0) * 65536.0 / kTwoPi));
    table[512] = 16383;
    return table;
}

} // namespace

__attribute__((init_priority(200))) const std::array<uint16_t, 513> atan_lut = MakeAtanLut();

} // namespace dspkit
