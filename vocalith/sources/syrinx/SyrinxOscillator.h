#pragma once
// The labial oscillator in normal form: x' = y, y' = -a - b·x + x² - x³ - x²·y - x·y, in its own
// time units. Shared by the per-sample source and the one-off measurement of its limit cycles,
// so the table and the running source integrate exactly the same system.

namespace vocalith {

struct SyrinxState {
    double x = 0.0; // labial displacement
    double y = 0.0; // velocity
};

inline SyrinxState syrinx_derivative(const SyrinxState& s, double alpha, double beta) {
    const double x2 = s.x * s.x;
    return {s.y, -alpha - beta * s.x + x2 - x2 * s.x - x2 * s.y - s.x * s.y};
}

// One classical fourth-order Runge–Kutta step of length h.
inline SyrinxState syrinx_rk4_step(const SyrinxState& s, double alpha, double beta, double h) {
    const SyrinxState k1 = syrinx_derivative(s, alpha, beta);
    const SyrinxState k2 = syrinx_derivative({s.x + 0.5 * h * k1.x, s.y + 0.5 * h * k1.y}, alpha, beta);
    const SyrinxState k3 = syrinx_derivative({s.x + 0.5 * h * k2.x, s.y + 0.5 * h * k2.y}, alpha, beta);
    const SyrinxState k4 = syrinx_derivative({s.x + h * k3.x, s.y + h * k3.y}, alpha, beta);
    return {s.x + h / 6.0 * (k1.x + 2.0 * k2.x + 2.0 * k3.x + k4.x),
            s.y + h / 6.0 * (k1.y + 2.0 * k2.y + 2.0 * k3.y + k4.y)};
}

} // namespace vocalith
