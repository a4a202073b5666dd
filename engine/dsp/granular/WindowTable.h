#pragma once
// The grain window: a 4096-point Hann table shared by every voice, read with linear
// interpolation, and its optional shaping (wider toward a flat top above 0.5, narrower below).
#include <array>

namespace Daradazadod {

class WindowTable {
public:
    static constexpr int kSize = 4096;

    // The table, built on first use (safe when two threads ask at once) and never changed.
    static const WindowTable& Instance() noexcept;

    // Hann value at `phase` (clamped to 0..1); NaN reads as phase 1.
    float Lookup(float phase) const noexcept;
    // Lookup shaped by `shape` (0..1, 0.5 = plain Hann): above 0.5 the window widens until at 1
    // it keeps 30 % of its dip (0.7 + 0.3 Hann); below 0.5 it narrows up to Hann cubed at 0.
    float GetShaped(float phase, float shape) const noexcept;

private:
    WindowTable() noexcept;
    std::array<float, kSize> values_;
};

// Whether `shape` is far enough from 0.5 to be worth shaping the window.
inline bool WindowShapingOn(float shape) noexcept {
    const float offset = shape - 0.5f;
    return offset > 0.01f || offset < -0.01f;
}

// A grain's window value at `phase` times its `amplitude`, shaped by `shape` when `shaping`.
inline float GetEnvelopeForWindow(float phase, float amplitude, bool shaping, float shape) noexcept {
    const WindowTable& table = WindowTable::Instance();
    return (shaping ? table.GetShaped(phase, shape) : table.Lookup(phase)) * amplitude;
}

} // namespace Daradazadod
