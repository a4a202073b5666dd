#include "texture/SineTables.h"

#include <cmath>
#include <cstddef>

namespace texture {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::array<float, 1281> MakeSine() {
    std::array<float, 1281> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(std::sin(2.0 * kPi * static_cast<double>(i) / 1024.0));
    return table;
}

std::array<float, 4097> MakeRaisedCosine() {
    std::array<float, 4097> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / 4096.0));
    return table;
}

// A symmetric bump b(x) = (4 x (1 - x))^2.5 normalised against its copy half a frame away:
// w^2 = b(x) / (b(x) + b(x + 1/2)). Any symmetric b that vanishes only at the edges gives a
// power-complementary window this way; the 2.5 power of the parabola sets the 1.25 edge slope.
std::array<float, 4096> MakeSpectralWindow() {
    std::array<float, 4096> table{};
    auto bump = [](std::size_t i) {
        const double x = static_cast<double>(i % 4096) / 4096.0;
        return std::pow(4.0 * x * (1.0 - x), 2.5);
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double a = bump(i);
        const double b = bump(i + 2048);
        table[i] = static_cast<float>(std::sqrt(a / (a + b)));
    }
    return table;
}

} // namespace

// Filled at start-up ahead of ordinary static objects, so static users see them ready.
__attribute__((init_priority(200))) const std::array<float, 1281> lut_sin = MakeSine();
__attribute__((init_priority(200))) const std::array<float, 4097> lut_window = MakeRaisedCosine();
__attribute__((init_priority(200))) const std::array<float, 4096> lut_sine_window_4096 = MakeSpectralWindow();

} // namespace texture
