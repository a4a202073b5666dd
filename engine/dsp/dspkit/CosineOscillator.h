#pragma once
// Cheap cosine-shaped oscillator: a second-order recursion whose coefficient comes from a parabolic
// approximation of 2 cos(2 pi f), for slow LFOs and per-partial weights.

namespace dspkit {

class CosineOscillator {
public:
    // Starts the oscillator at its peak; f is the frequency in cycles per step.
    void Init(float frequency) noexcept {
        float x = frequency - 0.25f;
        float sign = 16.0f;
        if (x < 0.0f) {
            x = -x;
        } else if (x > 0.5f) {
            x -= 0.5f;
        } else {
            sign = -16.0f;
        }
        coefficient_ = sign * x * (1.0f - 2.0f * x);
        y1_ = coefficient_ * 0.25f;
        y0_ = 0.5f;
    }

    // Current value in about 0..1.
    float Value() const noexcept { return y0_ + 0.5f; }

    void Step() noexcept {
        const float y = coefficient_ * y0_ - y1_;
        y1_ = y0_;
        y0_ = y;
    }

    // Returns the current value, then steps.
    float Next() noexcept {
        const float value = Value();
        Step();
        return value;
    }

    float coefficient() const noexcept { return coefficient_; }
    float y0() const noexcept { return y0_; }
    float y1() const noexcept { return y1_; }

private:
    float coefficient_ = 0.0f;
    float y1_ = 0.0f;
    float y0_ = 0.5f;
};

} // namespace dspkit
