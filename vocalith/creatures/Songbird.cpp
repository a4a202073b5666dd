/*
 * Simulates a two-voiced syrinx: one air sac feeds two bronchi, each passes through its own labial
 * valve into a common trachea, and the sound goes on through a throat cavity to the beak.
 * control() sets pressure, pitches, side balance and tube shapes once per block; sample() turns
 * the two labial oscillators into valve areas and steps the network. Tubes and branches are all
 * added in the constructor, before the network is finalized.
 */
#include "creatures/Songbird.h"

#include "creatures/CreatureBuild.h"

#include <algorithm>
#include <cmath>

namespace vocalith::creatures {

namespace {

constexpr double kKiloPascal = 10000.0; // dyn/cm² per kPa
constexpr double kLabiaArea = 0.03;     // orifice area of a fully open labial pair (cm²)

Tube single_segment(AirwayNetwork& net, const char* name, double area, double length, double perimeter) {
    TubeSpec s;
    s.name = name;
    s.area = area;
    s.segments = 1;
    s.length = length;
    s.perimeter = perimeter;
    return net.add_tube(s);
}

// Assumes at least one segment, since the count is unsigned: first 5 with 4 segments gives 8.
std::size_t last_of(const Tube& t) { return t.first_segment + t.segments - 1; }

} // namespace

double throat_volume(double purity, double size, double f) {
    const double r = f / 5570.0;
    // The tuned volume grows with the inverse square of the pitch: about 0.086 at 5570 Hz and
    // 0.343 at 2785 Hz. With purity 0.5 and size 0.4 the latter blends to about 0.37. At 1000 Hz
    // the tuned volume would be about 2.66, so the clamp holds it at 2.5.
    const double v = (1.0 - purity) * size + purity * 0.03 / (0.35 * r * r);
    return std::clamp(v, 0.04, 2.5);
}

// Members initialize in declaration order, so net_ already exists when both labia ask it for the
// sample rate.
Songbird::Songbird(double sample_rate)
    : net_(sample_rate), left_(syrinx_table(), 0.2, 0.0, net_.sample_rate()),
      right_(syrinx_table(), 0.25, 0.0, net_.sample_rate()), oec_length_(std::cbrt(0.4)) {
    const double sr = net_.sample_rate();
    const Tube bronchus_l = tube(net_, "bronchusL", 0.02, {}, sr, 0.8);
    const Tube bronchus_r = tube(net_, "bronchusR", 0.02, {}, sr, 0.8);
    const Tube trachea = tube(net_, "trachea", 0.045, TubeOptions{}.with_wall({0.6, 1000.0, 1e6}), sr, 3.6);
    air_sac_ = single_segment(net_, "air sac", 100.0, 1.0, 1.0).first_segment;
    // 0.4 cm³ as a cube-shaped cavity.
    oec_ = single_segment(net_, "oec", 0.4 / oec_length_, oec_length_, 1.2);
    beak_ = tube(net_, "beak", 0.08, {}, sr, 1.3);

    for (const Tube* b : {&bronchus_l, &bronchus_r})
        net_.push_branch(air_sac_, b->first_segment, 1, PortSpec{0.05, 0.4, 0.4, 1.0, 0.0, 0.0, true});
    // The two labial branch indexes are kept because sample() rewrites their orifice areas; the
    // other branches are not changed after construction.
    left_branch_ = net_.push_branch(last_of(bronchus_l), trachea.first_segment, 1,
                                    PortSpec{0.0, 0.08, 0.5, 1.0, 0.0, 0.0, true});
    right_branch_ = net_.push_branch(last_of(bronchus_r), trachea.first_segment, 1,
                                     PortSpec{0.0, 0.08, 0.5, 1.0, 0.0, 0.0, true});
    net_.push_branch(last_of(trachea), oec_.first_segment, 1, PortSpec{0.03, 0.25, 0.3, 0.8, 0.0, 0.0, true});
    net_.push_branch(oec_.first_segment, beak_.first_segment, 0);
    net_.push_fixed(air_sac_);
    net_.push_port(last_of(beak_));
    exposed_ = {{"trachea", trachea}, {"beak", beak_}, {"bronchusL", bronchus_l}, {"bronchusR", bronchus_r}};
    // Sized once here; control() only overwrites the entries.
    beak_targets_.assign(beak_.segments, 0.08);

    for (SyrinxLabia* l : {&left_, &right_}) {
        l->pressure = 0.5;
        l->tension = 0.4;
        l->f0 = 3000.0;
        l->gain = 1.0;
    }
    net_.finalize();
}

void Songbird::control(std::span<const double> v, double g, double) {
    if (v.size() < 9) return;
    const double pitch = v[0], interval = v[1], voices = v[2], drive = v[3], tension = v[4], pressure = v[5],
                 purity = v[6], oec = v[7], gape = v[8];
    net_.set_pressure(air_sac_, g * pressure * kKiloPascal);
    left_.f0 = pitch;
    // The interval is in semitones: 12 doubles the pitch and 0 puts both sides in unison.
    right_.f0 = pitch * std::exp2(interval / 12.0);
    for (SyrinxLabia* l : {&left_, &right_}) {
        l->pressure = drive;
        l->tension = tension;
    }
    // Crossfade with both sides at full gain in the middle: 0 is left alone, 0.5 both at 1, and
    // 0.75 gives left 0.5 and right 1.
    left_.gain = voices <= 0.5 ? 1.0 : std::clamp(2.0 - 2.0 * voices, 0.0, 1.0);
    right_.gain = voices >= 0.5 ? 1.0 : std::clamp(2.0 * voices, 0.0, 1.0);

    // The cavity length stays fixed, so volume is set through area alone. The lower of the two
    // pitches tunes it.
    const double area = throat_volume(purity, oec, std::min(left_.f0, right_.f0)) / oec_length_;
    const double throat[1] = {area};
    net_.set_tube_targets(oec_, throat, throat, net_.nominal_length(oec_.index));

    const double n = static_cast<double>(beak_targets_.size());
    // Area widens linearly towards the tip, sampled at segment midpoints. With 10 segments and
    // gape 1 it runs from 0.073 to 0.271; gape 0 leaves 0.012 everywhere.
    for (std::size_t i = 0; i < beak_targets_.size(); ++i)
        beak_targets_[i] = std::max(0.0, ((static_cast<double>(i) + 0.5) / n * 0.22 + 0.05) * gape + 0.012);
    net_.set_tube_targets(beak_, beak_targets_, beak_targets_, net_.nominal_length(beak_.index));
}

double Songbird::sample() {
    // Both oscillators advance on every sample, even at zero gain, so a side that is faded out
    // keeps running. Negative outputs count as closed.
    net_.set_orifice_area(left_branch_, std::max(0.0, kLabiaArea * left_.next().output));
    net_.set_orifice_area(right_branch_, std::max(0.0, kLabiaArea * right_.next().output));
    return net_.step();
}

void Songbird::source_state(std::vector<SourceLevel>& out) const {
    out.clear();
    out.push_back({"left", left_.last_output()});
    out.push_back({"right", right_.last_output()});
}

std::unique_ptr<CreatureSim> create_songbird(double sample_rate) {
    return std::make_unique<Songbird>(sample_rate);
}

} // namespace vocalith::creatures
