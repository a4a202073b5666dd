#pragma once
// African elephant: huge vocal folds rumbling through mouth and a two-metre trunk, and a buzzing
// lip-like valve at the trunk entrance for trumpets.
#include "creatures/Mammal.h"

#include <memory>

namespace vocalith::creatures {

// Mass–spring valve at the trunk entrance, driven by the pressure across it.
struct LipValve {
    double x = 0.0;           // displacement
    double v = 0.0;           // velocity
    double frequency = 400.0; // Hz
    double damping = 0.12;
    double rest = -0.01;
    double area_gain = 1.2; // cm² per unit displacement
    double coupling = 0.08;
    double opening = 0.0; // area the valve itself opens (cm²)
};

class Elephant final : public Mammal {
public:
    explicit Elephant(double sample_rate);

    void control(std::span<const double> values, double gate, double block_seconds) override;
    double sample() override;
    double gain() const override { return 1.8e-6; }
    void source_state(std::vector<SourceLevel>& out) const override;

    const Tube& trunk() const { return trunk_; }
    std::size_t valve_branch() const { return valve_; }
    const LipValve& valve() const { return lips_; }

private:
    Tube trunk_;
    std::size_t valve_ = 0;
    LipValve lips_;
    double mode_ = 0.0;
    double dt_;
};

std::unique_ptr<CreatureSim> create_elephant(double sample_rate);

} // namespace vocalith::creatures
