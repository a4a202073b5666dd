#include "voice/human_airway/HumanAirway.h"

#include "voice/human_airway/SectionSlew.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vocalith {
namespace {

constexpr double kSoundSpeed = 35000.0; // cm/s

// The network's own area targets of a tube: what it was built with until the first commit.
std::vector<double> tube_targets(const AirwayNetwork& net, const Tube& tube, bool open) {
    std::vector<double> v(tube.segments);
    for (std::size_t i = 0; i < tube.segments; ++i)
        v[i] = open ? net.open_target(tube.first_segment + i) : net.area_target(tube.first_segment + i);
    return v;
}

// Returns true when any value changed (a NaN counts as changed).
bool limit_run(std::span<double> area, std::span<double> open, std::span<const double> prev_area,
               std::span<const double> prev_open, double dt, double s) {
    bool changed = false;
    for (std::size_t i = 0; i < area.size(); ++i) {
        const double a = limit_section_slew(area[i], prev_area[i], dt, s);
        const double o = std::max(0.0, std::min(a, limit_section_slew(open[i], prev_open[i], dt, s)));
        changed |= !(a == area[i]) || !(o == open[i]);
        area[i] = a;
        open[i] = o;
    }
    return changed;
}

} // namespace

HumanAirway::HumanAirway(AirwayNetwork network, HumanVocalTract tract, Tube trachea, Tube pharynx, Tube oral,
                         std::size_t glottis_branch, std::size_t velum_orifice, double s,
                         double internal_rate)
    : network_(std::move(network)), tract_(std::move(tract)), trachea_(trachea), pharynx_(pharynx),
      oral_(oral), glottis_branch_(glottis_branch), velum_orifice_(velum_orifice), s_(s),
      rate_(internal_rate), dmin_(kSoundSpeed / (0.97 * internal_rate)) {
    pharynx_area_ = tube_targets(network_, pharynx_, false);
    pharynx_open_ = tube_targets(network_, pharynx_, true);
    oral_area_ = tube_targets(network_, oral_, false);
    oral_open_ = tube_targets(network_, oral_, true);
    // Sized now so that the first control tick does not allocate on the audio thread.
    prev_pharynx_area_ = pharynx_area_;
    prev_pharynx_open_ = pharynx_open_;
    prev_oral_area_ = oral_area_;
    prev_oral_open_ = oral_open_;
    pharynx_length_ = network_.nominal_length(pharynx_.index);
    oral_length_ = network_.nominal_length(oral_.index);
    frame_.samples.reserve(HumanVocalTract::kMaxSamples);
    working_.samples.reserve(HumanVocalTract::kMaxSamples);
}

void HumanAirway::save_previous_targets() noexcept {
    std::copy(pharynx_area_.begin(), pharynx_area_.end(), prev_pharynx_area_.begin());
    std::copy(pharynx_open_.begin(), pharynx_open_.end(), prev_pharynx_open_.begin());
    std::copy(oral_area_.begin(), oral_area_.end(), prev_oral_area_.begin());
    std::copy(oral_open_.begin(), oral_open_.end(), prev_oral_open_.begin());
    has_previous_ = true;
}

void HumanAirway::commit(const Articulators& articulators, double dt) noexcept {
    // The same positions as the last commit, whose targets the slew limit did not hold back: the
    // geometry would measure the same areas and the limit would pass them unchanged, so the
    // network's targets, the port and the noise sources already are what this commit would set.
    // (A held vowel spends most of its ticks here.)
    // Compared bit for bit: -0 and 0 are not taken for the same position.
    if (settled_ && std::memcmp(articulators.data(), committed_.data(), sizeof committed_) == 0) return;
    committed_ = articulators;
    settled_ = false;
    // A degenerate shape has no pharynx/oral split to resample; hold the last good state.
    last_regular_ = tract_.compute(articulators, working_);
    if (!last_regular_) return;
    std::swap(frame_, working_);

    const std::size_t na = pharynx_area_.size();
    const std::size_t nb = oral_area_.size();
    const double branch = frame_.branch_position;
    const double length = frame_.length;
    tract_.resample(frame_, 0.0, branch, na, articulators, pharynx_area_, pharynx_open_);
    tract_.resample(frame_, branch, length, nb, articulators, oral_area_, oral_open_);

    bool limited = false;
    if (dt > 0.0 && has_previous_) {
        limited |= limit_run(pharynx_area_, pharynx_open_, prev_pharynx_area_, prev_pharynx_open_, dt, s_);
        limited |= limit_run(oral_area_, oral_open_, prev_oral_area_, prev_oral_open_, dt, s_);
    }
    settled_ = !limited;

    pharynx_length_ = branch;
    oral_length_ = length - branch;
    // Too short a section would make the network unstable; a non-number stays one.
    const double la = std::max(pharynx_length_, static_cast<double>(na) * dmin_);
    const double lb = std::max(oral_length_, static_cast<double>(nb) * dmin_);
    network_.set_tube_targets(pharynx_, pharynx_area_, pharynx_open_, la);
    network_.set_tube_targets(oral_, oral_area_, oral_open_, lb);
    network_.set_orifice_target(velum_orifice_, std::max(0.0, frame_.port_area));

    const NoiseLayout layout{trachea_, pharynx_, oral_, glottis_branch_, s_};
    const NoiseInputs inputs{pharynx_open_, oral_open_, pharynx_length_, oral_length_,
                             frame_.incisor_position};
    noise_count_ = place_noise_sources(layout, inputs, noise_);
    network_.set_noise_sources(noise_specs());
}

} // namespace vocalith
