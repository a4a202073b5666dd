/*
 * Builds the airway that a mammal voice starts from and offers the steps its model calls while
 * running. The constructor joins lungs, trachea, glottis, pharynx, mouth and nose; a derived class
 * can then add tubes of its own and must call `finish` before it runs. After that it fills the
 * target lists and commits them for each block, and calls `glottis_step` before each network step.
 */
#include "creatures/Mammal.h"

#include <algorithm>

namespace vocalith::creatures {

std::size_t segment_of(const Tube& tube, std::size_t i) {
    if (tube.segments == 0) return tube.first_segment;
    return tube.first_segment + std::min(i, tube.segments - 1);
}

// Passing the count, one past the end, relies on the clamp in `segment_of`.
std::size_t last_segment(const Tube& tube) { return segment_of(tube, tube.segments); }

// N segments have N - 1 inner branches, so with five segments the last one is `first_branch + 3`.
std::size_t last_junction(const Tube& tube) {
    return tube.segments < 2 ? tube.first_branch : tube.first_branch + tube.segments - 2;
}

namespace {

TubeOptions with_wall(TubeOptions options, WallSpec wall) {
    options.wall = wall;
    return options;
}

Tube add_walled(AirwayNetwork& net, const char* name, const MammalTube& t, WallSpec wall) {
    return tube(net, name, t.area, with_wall(t.options, wall), net.sample_rate(), t.length);
}

} // namespace

Mammal::Mammal(double sample_rate, const MammalLayout& layout)
    : net_(sample_rate), glottis_(net_.sample_rate(), layout.glottis_threshold) {
    // Airway walls: stiff cartilage in the trachea, soft tissue in throat and mouth, mucosa in
    // the nose.
    trachea_ = add_walled(net_, "trachea", layout.trachea, {0.6, 1000.0, 1e6});
    pharynx_ = add_walled(net_, "pharynx", layout.pharynx, {1.5, 1600.0, 3e5});
    oral_ = add_walled(net_, "oral", layout.oral, {1.5, 1600.0, 3e5});
    nasal_ = add_walled(net_, "nasal", layout.nasal, {1.0, 3000.0, 1e6});
    TubeSpec lungs;
    lungs.name = "lungs";
    lungs.area = 100.0;
    lungs.segments = 1;
    lungs.length = 1.0;
    lungs_ = net_.add_tube(lungs).first_segment;

    net_.push_branch(lungs_, trachea_.first_segment, 1,
                     PortSpec{layout.trachea.area, 1.0, 0.0, 0.0, 0.0, layout.lungs_resistance, true});
    glottis_branch_ = net_.push_branch(last_segment(trachea_), pharynx_.first_segment, 1,
                                       PortSpec{0.0, 0.4, 0.37, 1.0, layout.glottis_slit, 0.0, true});
    net_.push_branch(last_segment(pharynx_), oral_.first_segment, 0);
    velum_ = net_.push_branch(last_segment(pharynx_), nasal_.first_segment, 1,
                              PortSpec{0.0, 1.0, 0.3, 0.8, 0.0, 0.0, true});
    net_.push_fixed(lungs_);
    net_.push_port(last_segment(oral_));
}

// Gives both target lists one entry per segment, starting from the areas the tubes were built
// with, so the fill functions have something to write to.
void Mammal::finish() {
    pharynx_targets_.assign(pharynx_.segments, 0.0);
    oral_targets_.assign(oral_.segments, 0.0);
    for (std::size_t i = 0; i < pharynx_.segments; ++i)
        pharynx_targets_[i] = net_.tube_spec(pharynx_.index).area.uniform;
    for (std::size_t i = 0; i < oral_.segments; ++i)
        oral_targets_[i] = net_.tube_spec(oral_.index).area.uniform;
    net_.finalize();
}

// Takes the pressures on both sides of the glottis as the last step left them and sets the area
// for the next one; a negative area is cut to 0.
void Mammal::glottis_step() {
    const double drop = net_.pressure(last_segment(trachea_)) - net_.pressure(pharynx_.first_segment);
    net_.set_orifice_area(glottis_branch_, std::max(0.0, glottis_.next(drop)));
}

void Mammal::fill_pharynx(double area) { std::fill(pharynx_targets_.begin(), pharynx_targets_.end(), area); }

void Mammal::fill_oral(double area, double lips_from, double lips) {
    const double n = static_cast<double>(oral_targets_.size());
    // Each segment is judged by its centre. With 20 segments and `lips_from` at 0.85, segment 16
    // lies at 0.825 and takes `area`, while segment 17, at 0.875, and those after it take `lips`.
    for (std::size_t i = 0; i < oral_targets_.size(); ++i)
        oral_targets_[i] = (static_cast<double>(i) + 0.5) / n > lips_from ? lips : area;
}

// The fill functions change only the lists; the network sees nothing of them until this call.
void Mammal::commit_targets() {
    net_.set_tube_targets(pharynx_, pharynx_targets_, pharynx_targets_, net_.nominal_length(pharynx_.index));
    net_.set_tube_targets(oral_, oral_targets_, oral_targets_, net_.nominal_length(oral_.index));
}

NoiseSpec Mammal::glottal_noise(double gain) const {
    NoiseSpec n;
    n.branch = glottis_branch_;
    // The second inner branch exists only with more than two segments, so a shorter pharynx uses
    // its first.
    n.forward = pharynx_.segments > 2 ? pharynx_.first_branch + 1 : pharynx_.first_branch;
    n.backward = last_junction(trachea_);
    n.gain = gain;
    n.lowpass_hz = 4000.0;
    n.highpass_hz = 250.0;
    return n;
}

} // namespace vocalith::creatures
