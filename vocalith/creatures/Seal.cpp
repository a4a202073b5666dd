/*
 * Drives the shared mammal airway with seal dimensions and a breath that can be pulsed. The
 * constructor picks the tube layout, adds an outlet at the nose and freezes the network. From then
 * on control() turns a block of values into lung pressure, glottis settings and tube targets, and
 * sample() advances the model one step. The pulse phase is carried from block to block, so trills
 * run on across block boundaries.
 */
#include "creatures/Seal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vocalith::creatures {

namespace {

MammalLayout seal_layout() {
    MammalLayout m;
    m.trachea = {4.0, 24.0, TubeOptions{}.with_scale(1.6).with_maximum(60)};
    m.pharynx = {3.2, 11.0, TubeOptions{}.with_perimeter(1.3).with_wall_radiation(0.6)};
    m.oral = {3.6, 12.0, TubeOptions{}.with_perimeter(1.5).with_wall_radiation(0.6)};
    m.nasal = {1.5, 12.0, TubeOptions{}.with_perimeter(2.6).with_loss(2.0)};
    m.lungs_resistance = 4.9875;
    m.glottis_slit = 1.8;
    m.glottis_threshold = ParametricGlottis::kHumanThreshold;
    return m;
}

} // namespace

Seal::Seal(double sample_rate) : Mammal(sample_rate, seal_layout()) {
    // Pitch, amplitude, leak, open quotient, closing shape and tension hold only until control()
    // first gets a full set of values; the other settings here are not touched again.
    glottis_.f0 = 110.0;
    glottis_.amplitude = 0.16;
    glottis_.leak = 0.006;
    glottis_.open_quotient = 0.62;
    glottis_.speed_quotient = 0.62;
    glottis_.closing_shape = 0.6;
    glottis_.tension = 0.7;
    glottis_.jitter = 0.002;
    glottis_.shimmer = 0.01;
    glottis_.vibrato_rate = 6.0;
    glottis_.drift = 2.0;
    // Must precede finish(), which freezes the network. The base constructor has already made the
    // mouth end radiate.
    net_.push_port(last_segment(nasal_));
    exposed_ = {{"trachea", trachea_}, {"pharynx", pharynx_}, {"oral", oral_}};
    finish();
}

void Seal::control(std::span<const double> v, double g, double b) {
    if (v.size() < 8) return;
    const double pitch = v[0], rate = v[1], pulse = v[2], duty = v[3], bright = v[4], rough = v[5],
                 pressure = v[6], mouth = v[7];
    phase_ += b * rate;
    phase_ -= std::floor(phase_);
    if (!std::isfinite(phase_)) phase_ = 0.0; // a bad rate must not stop the pulses for good
    // A half sine fills the first `duty` of the cycle and the rest is zero: with duty 0.5, phase
    // 0.25 gives 1 and phase 0.6 gives 0. A zero duty never reaches the division.
    const double e = phase_ < duty ? std::sin(std::numbers::pi * phase_ / duty) : 0.0;
    // `pulse` is the depth: 0 keeps the level at 1, 1 follows the half sine fully, 0.5 swings
    // between 0.5 and 1.
    const double level = e * pulse + 1.0 - pulse;
    set_lungs_pressure(level * g * pressure * kCmH2O);
    glottis_.f0 = pitch;
    glottis_.amplitude = 0.22;
    glottis_.open_quotient = 0.55 - 0.25 * bright;
    glottis_.closing_shape = 0.6 * bright + 0.4;
    glottis_.tension = 0.5 * bright + 0.5;
    glottis_.leak = 0.01;
    glottis_.chaos = rough;
    fill_pharynx(3.0);
    // Only segments centred in the last fifth of the mouth follow `mouth`; at 0 they still keep an
    // area of 0.3.
    fill_oral(3.6, 0.8, 4.0 * mouth + 0.3);
    commit_targets();
    const std::array<NoiseSpec, 1> noise{glottal_noise(2e-6)};
    net_.set_noise_sources(noise);
}

double Seal::sample() {
    // The glottis area has to be written first, so that the network steps with the opening for
    // this sample.
    glottis_step();
    return net_.step();
}

void Seal::source_state(std::vector<SourceLevel>& out) const {
    out.clear();
    out.push_back({"glottis", std::min(1.0, glottis_.last_area() / 0.3)});
}

std::unique_ptr<CreatureSim> create_seal(double sample_rate) { return std::make_unique<Seal>(sample_rate); }

} // namespace vocalith::creatures
