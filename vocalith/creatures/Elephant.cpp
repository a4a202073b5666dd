/*
 * Models an elephant on top of the shared mammal airway by adding a trunk behind the nose and a
 * valve between the two. `control` sets breath, glottis, valve and tube shapes for the coming
 * block; `sample` then moves glottis and valve from the pressures in the network, writes both
 * areas and steps it. The mode value blends from vocal-fold rumble at 0 to valve-driven trumpet at
 * 1.
 */
#include "creatures/Elephant.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vocalith::creatures {

namespace {

MammalLayout elephant_layout() {
    MammalLayout m;
    m.trachea = {14.0, 45.0, TubeOptions{}.with_scale(1.6).with_maximum(60)};
    m.pharynx = {14.0, 32.0, TubeOptions{}.with_scale(1.2).with_perimeter(1.3).with_wall_radiation(0.6)};
    m.oral = {10.0, 28.0, TubeOptions{}.with_scale(1.2).with_perimeter(1.5).with_wall_radiation(0.6)};
    m.nasal = {6.0, 14.0, TubeOptions{}.with_scale(1.2).with_perimeter(2.6).with_loss(2.0)};
    m.lungs_resistance = 1.425;
    m.glottis_slit = 3.3674916480965473;
    m.glottis_threshold = ParametricGlottis::kElephantThreshold;
    return m;
}

// The trunk narrows from 4.2 cm² at the skull to 1.2 cm² at its tip.
double trunk_area(double x) { return 4.2 - 3.0 * x; }

constexpr double kOpenValve = 4.5; // valve area while the trunk only carries the rumble (cm²)

} // namespace

// The base class has already built the airway up to the nose. The trunk has to exist before the
// valve can join it to the nasal tube, and `finish` comes last because it finalizes the network.
Elephant::Elephant(double sample_rate)
    : Mammal(sample_rate, elephant_layout()), dt_(1.0 / net_.sample_rate()) {
    trunk_ = tube(
        net_, "trunk", AreaProfile(trunk_area),
        TubeOptions{}.with_wall({1.0, 3000.0, 1e6}).with_scale(2.3).with_maximum(110).with_perimeter(1.4),
        net_.sample_rate(), 185.0);
    valve_ = net_.push_branch(last_segment(nasal_), trunk_.first_segment, 1,
                              PortSpec{0.0, 0.6, 0.3, 1.0, 0.0, 0.0, true});
    net_.push_port(last_segment(trunk_));
    exposed_ = {{"trachea", trachea_}, {"pharynx", pharynx_}, {"oral", oral_}, {"trunk", trunk_}};
    finish();
}

void Elephant::control(std::span<const double> v, double g, double) {
    if (v.size() < 6) return;
    const double mode = v[0], pitch = v[1], lip_pitch = v[2], pressure = v[3], trunk = v[4], chaos = v[5];
    mode_ = mode;
    set_lungs_pressure(g * pressure * kCmH2O);
    glottis_.f0 = pitch;
    // The folds fade out as the valve takes over: mode 0 gives an amplitude of 1.6 over a nearly
    // closed rest area of 0.05, mode 1 gives no amplitude and a rest area of 3.05, which leaves
    // the breath to drive the valve.
    glottis_.amplitude = 1.6 * (1.0 - mode);
    glottis_.rest_area = 3.0 * mode + 0.05;
    glottis_.open_quotient = 0.6;
    glottis_.closing_shape = 0.6;
    glottis_.tension = 0.9;
    glottis_.chaos = 0.6 * chaos;
    lips_.frequency = lip_pitch;
    lips_.damping = 0.08;
    lips_.rest = 0.003;
    lips_.area_gain = 2.4;
    lips_.coupling = 40.0;
    net_.set_orifice_target(velum_, std::max(0.0, 6.0 * trunk + 0.1));
    fill_pharynx(14.0);
    // Lips close as the breath is routed through the trunk.
    fill_oral(10.0, 0.85, (1.0 - trunk) * 10.0 + 0.05);
    commit_targets();
    const std::array<NoiseSpec, 1> noise{glottal_noise((1.0 - mode) * 4e-7)};
    net_.set_noise_sources(noise);
}

double Elephant::sample() {
    glottis_step();
    double area = kOpenValve;
    if (mode_ > 0.02) {
        LipValve& l = lips_;
        const double dp = net_.pressure(last_segment(nasal_)) - net_.pressure(trunk_.first_segment);
        const double w = 2.0 * std::numbers::pi * l.frequency;
        const double accel = dp * mode_ * l.coupling - 2.0 * l.damping * w * l.v - w * w * (l.x - l.rest);
        // Velocity first, then position from the new velocity: this order keeps a lightly damped
        // spring from gaining energy through the time step.
        l.v += accel * dt_;
        l.x += l.v * dt_;
        // The valve stops at its end positions instead of bouncing.
        if (l.x > 0.8) {
            l.x = 0.8;
            if (l.v > 0.0) l.v = 0.0;
        } else if (l.x < -0.05) {
            l.x = -0.05;
            if (l.v < 0.0) l.v = 0.0;
        }
        if (!std::isfinite(l.x) || !std::isfinite(l.v)) l.x = l.v = 0.0;
        l.opening = l.x > 0.0 ? l.area_gain * l.x : 0.0;
        // The valve opens at most 2.4 * 0.8 = 1.92 cm², so it shapes the area only once the floor
        // of 4.5 * (1 - mode) falls below that, from a mode of about 0.57. At mode 1 the floor is
        // gone and the valve can shut completely.
        area = std::max({0.0, l.opening, kOpenValve * (1.0 - mode_)});
    }
    net_.set_orifice_area(valve_, area);
    return net_.step();
}

void Elephant::source_state(std::vector<SourceLevel>& out) const {
    out.clear();
    out.push_back({"glottis", std::min(1.0, glottis_.last_area() / 1.6)});
    out.push_back({"lips", std::min(1.0, lips_.opening / 1.2)});
}

std::unique_ptr<CreatureSim> create_elephant(double sample_rate) {
    return std::make_unique<Elephant>(sample_rate);
}

} // namespace vocalith::creatures
