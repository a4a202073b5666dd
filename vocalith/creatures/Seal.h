#pragma once
// Weddell seal: laryngeal calls of extreme range whose breath pressure is pulsed into trills.
#include "creatures/Mammal.h"

#include <memory>

namespace vocalith::creatures {

class Seal final : public Mammal {
public:
    explicit Seal(double sample_rate);

    void control(std::span<const double> values, double gate, double block_seconds) override;
    double sample() override;
    double gain() const override { return 6.4e-8; }
    void source_state(std::vector<SourceLevel>& out) const override;

    double pulse_phase() const { return phase_; }

private:
    double phase_ = 0.0; // position in the current breath pulse, 0 … 1
};

std::unique_ptr<CreatureSim> create_seal(double sample_rate);

} // namespace vocalith::creatures
