#pragma once
// American alligator: a chaotic, very low roar through a long, nearly closed tract; the whole
// body radiates.
#include "creatures/Mammal.h"

#include <memory>

namespace vocalith::creatures {

class Alligator final : public Mammal {
public:
    explicit Alligator(double sample_rate);

    void control(std::span<const double> values, double gate, double block_seconds) override;
    double sample() override;
    double gain() const override { return 2.8e-7; }
    void source_state(std::vector<SourceLevel>& out) const override;
};

// Turbulence at the narrowest place of the mouth, when it is narrower than 2 cm²: the smallest
// positive target among all oral segments but the last (the first on ties) gives the junction
// after it. Empty when the mouth is wide open everywhere.
std::optional<NoiseSpec> mouth_noise(const Tube& oral, std::span<const double> targets);

std::unique_ptr<CreatureSim> create_alligator(double sample_rate);

} // namespace vocalith::creatures
