/*
 * Models an alligator's roar as a mammal airway with its own tube layout. Each control block turns
 * six inputs into lung pressure, glottis settings, tract shape and nasal opening, then picks the
 * noise sources; each sample steps the glottis and then the tube network. Noise is placed at the
 * glottis, and also in the mouth when the oral targets contain a narrow enough spot.
 */
#include "creatures/Alligator.h"

#include <algorithm>
#include <array>

namespace vocalith::creatures {

namespace {

MammalLayout alligator_layout() {
    MammalLayout m;
    m.trachea = {6.0, 30.0, TubeOptions{}.with_scale(1.6).with_maximum(60)};
    m.pharynx = {7.0, 18.0, TubeOptions{}.with_scale(1.3).with_perimeter(1.3).with_wall_radiation(1.0)};
    m.oral = {6.0, 24.0, TubeOptions{}.with_scale(1.3).with_perimeter(1.5).with_wall_radiation(1.0)};
    m.nasal = {1.8, 26.0, TubeOptions{}.with_scale(1.3).with_perimeter(2.6).with_loss(2.0)};
    m.lungs_resistance = 3.325;
    m.glottis_slit = 2.2045407685048604;
    m.glottis_threshold = ParametricGlottis::kElephantThreshold;
    return m;
}

} // namespace

std::optional<NoiseSpec> mouth_noise(const Tube& oral, std::span<const double> targets) {
    const std::size_t n = std::min(oral.segments, targets.size());
    // Fewer than two segments have no junction between them, and the unsigned n - 2 below would
    // wrap for them.
    if (n < 2) return std::nullopt;
    std::optional<std::size_t> narrowest;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (targets[i] > 0.0 && (!narrowest || targets[i] < targets[*narrowest])) narrowest = i;
    if (!narrowest || targets[*narrowest] >= 2.0) return std::nullopt;
    const std::size_t k = *narrowest; // junction k joins segments k and k + 1
    NoiseSpec s;
    s.branch = oral.first_branch + k;
    // Neighbouring junctions are clamped to the tube: with five segments and k = 3, forward stays
    // at 3 and backward is 2; with k = 0, backward stays at 0.
    s.forward = oral.first_branch + std::min(k + 1, n - 2);
    s.backward = oral.first_branch + (k > 0 ? k - 1 : 0);
    s.gain = 4e-6;
    s.lowpass_hz = 5000.0;
    s.highpass_hz = 600.0;
    return s;
}

Alligator::Alligator(double sample_rate) : Mammal(sample_rate, alligator_layout()) {
    net_.push_port(last_segment(nasal_));
    exposed_ = {{"trachea", trachea_}, {"pharynx", pharynx_}, {"oral", oral_}, {"nasal", nasal_}};
    finish();
}

void Alligator::control(std::span<const double> v, double g, double) {
    // A short input leaves every setting from the preceding call in place.
    if (v.size() < 6) return;
    const double pitch = v[0], chaos = v[1], pressure = v[2], mouth = v[3], nostrils = v[4], hiss = v[5];
    set_lungs_pressure(g * pressure * kCmH2O);
    glottis_.f0 = pitch;
    // Hiss trades voicing for a leak: at 0 the amplitude is 0.9 with a rest area of 0.02, at 1
    // they are 0 and 0.82.
    glottis_.amplitude = 0.9 * (1.0 - hiss);
    glottis_.rest_area = 0.8 * hiss + 0.02;
    glottis_.open_quotient = 0.5;
    glottis_.closing_shape = 0.8;
    glottis_.tension = 1.0;
    glottis_.chaos = chaos;
    glottis_.jitter = 0.05 * chaos + 0.01;
    glottis_.shimmer = 0.25 * chaos + 0.05;
    glottis_.drift = 8.0;
    fill_pharynx(7.0);
    fill_oral(6.0, 0.85, 12.0 * mouth + 0.05);
    commit_targets();
    // Nostrils from 0 to 1 give 0.4 to 2.0, so the passage stays partly open even at 0; the floor
    // only acts below -0.25.
    net_.set_orifice_target(velum_, std::max(0.0, 1.6 * nostrils + 0.4));
    std::array<NoiseSpec, 2> noise{glottal_noise(6e-6)};
    // Only filled entries are handed over, so the spare second slot is left out when the mouth
    // gives no noise.
    std::size_t count = 1;
    if (auto lips = mouth_noise(oral_, oral_targets_)) noise[count++] = *lips;
    net_.set_noise_sources(std::span<const NoiseSpec>(noise.data(), count));
}

double Alligator::sample() {
    glottis_step();
    return net_.step();
}

void Alligator::source_state(std::vector<SourceLevel>& out) const {
    out.clear();
    out.push_back({"glottis", std::min(1.0, glottis_.last_area())});
}

std::unique_ptr<CreatureSim> create_alligator(double sample_rate) {
    return std::make_unique<Alligator>(sample_rate);
}

} // namespace vocalith::creatures
