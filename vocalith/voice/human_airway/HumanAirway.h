#pragma once
// Joins the tract geometry to the tube network of one human voice: every commit measures the
// tract, averages its area function into the pharynx and oral sections, limits how fast each
// section opens or closes, and places the velum opening and the turbulence sources.
#include "airway/network/AirwayNetwork.h"
#include "airway/network/AirwaySpecs.h"
#include "anatomy/human/AreaFunction.h"
#include "anatomy/human/HumanFrame.h"
#include "anatomy/human/HumanVocalTract.h"
#include "voice/human_airway/NoisePlacement.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace vocalith {

class HumanAirway {
public:
    using Articulators = HumanVocalTract::Articulators;

    static constexpr double kAspirationGain = kAspirationNoiseGain;
    static constexpr double kFricationGain = kFricationNoiseGain;
    static constexpr double kTeethGain = kTeethNoiseGain;
    static constexpr std::size_t kMaxNoiseSources = 3;

    // Takes the finished network and the tract. `trachea`, `pharynx` and `oral` are the handles
    // the network returned for those tubes (each needs at least 2 segments); `glottis_branch`
    // and `velum_orifice` are branch indices; `s` the body scale; `internal_rate` the rate the
    // network steps at. Sizes every target array, including the previous-target copies, so no
    // later call allocates. Targets start at the network's own area targets; nothing is
    // committed here.
    HumanAirway(AirwayNetwork network, HumanVocalTract tract, Tube trachea, Tube pharynx, Tube oral,
                std::size_t glottis_branch, std::size_t velum_orifice, double s, double internal_rate);

    // Measures the tract for these positions and sends the result to the network's targets.
    // dt is the time since the previous commit (0 at construction: no slew limit). Commits of
    // one control tick are limited against the targets saved by `save_previous_targets`.
    // A degenerate frame (too few measuring lines met the walls) changes nothing: the previous
    // frame, targets, lengths, port and noise sources stay. A commit with the positions of the
    // last one, when the slew limit held nothing back then, is skipped: it would set the same
    // targets again. Allocation-free.
    void commit(const Articulators& articulators, double dt) noexcept;

    // Copies the four current target arrays into the previous targets; the engine calls this
    // once per control tick with dt > 0, before the tick's first commit. Allocation-free.
    void save_previous_targets() noexcept;
    bool has_previous_targets() const { return has_previous_; }

    // --- owned parts ---
    AirwayNetwork& network() { return network_; }
    const AirwayNetwork& network() const { return network_; }
    HumanVocalTract& tract() { return tract_; }
    const HumanVocalTract& tract() const { return tract_; }
    // The frame of the last regular commit.
    const HumanFrame& frame() const { return frame_; }
    // Tongue–palate contact of the last commit (read by the contact correction).
    const ContactResults& contact() const { return tract_.contact(); }
    // False when the last commit met a degenerate frame and kept the previous state.
    bool last_commit_regular() const { return last_regular_; }

    // --- handles and constants ---
    const Tube& trachea() const { return trachea_; }
    const Tube& pharynx() const { return pharynx_; }
    const Tube& oral() const { return oral_; }
    std::size_t glottis_branch() const { return glottis_branch_; }
    std::size_t velum_orifice() const { return velum_orifice_; }
    double scale() const { return s_; }
    double internal_rate() const { return rate_; }
    // dmin = 35000 / (0.97·fsᵢ) cm: the floor of a section length sent to the network.
    double min_segment_length() const { return dmin_; }

    // --- targets (pharynx sections glottis first, oral sections velum branch first) ---
    std::size_t pharynx_sections() const { return pharynx_area_.size(); }
    std::size_t oral_sections() const { return oral_area_.size(); }
    std::span<const double> pharynx_areas() const { return pharynx_area_; }
    std::span<const double> pharynx_open_areas() const { return pharynx_open_; }
    std::span<const double> oral_areas() const { return oral_area_; }
    std::span<const double> oral_open_areas() const { return oral_open_; }
    std::span<const double> previous_pharynx_areas() const { return prev_pharynx_area_; }
    std::span<const double> previous_pharynx_open_areas() const { return prev_pharynx_open_; }
    std::span<const double> previous_oral_areas() const { return prev_oral_area_; }
    std::span<const double> previous_oral_open_areas() const { return prev_oral_open_; }

    // Geometric run lengths of the last commit (cm), before the dmin floor: glottis to the
    // velum branch, and velum branch to the lips.
    double pharynx_length() const { return pharynx_length_; }
    double oral_length() const { return oral_length_; }
    double port_area() const { return frame_.port_area; }

    // Noise sources handed to the network by the last commit (aspiration first).
    std::span<const NoiseSpec> noise_specs() const {
        return std::span<const NoiseSpec>(noise_.data(), noise_count_);
    }

private:
    AirwayNetwork network_;
    HumanVocalTract tract_;
    Tube trachea_, pharynx_, oral_;
    std::size_t glottis_branch_, velum_orifice_;
    double s_, rate_, dmin_;

    std::vector<double> pharynx_area_, pharynx_open_, oral_area_, oral_open_;
    std::vector<double> prev_pharynx_area_, prev_pharynx_open_, prev_oral_area_, prev_oral_open_;
    bool has_previous_ = false;
    double pharynx_length_ = 0.0, oral_length_ = 0.0;

    HumanFrame frame_;   // last regular frame
    HumanFrame working_; // filled by compute, swapped in when regular
    bool last_regular_ = true;
    // Positions of the last commit, and whether its targets are the unlimited areas of them
    // (then an identical commit would change nothing and is skipped).
    Articulators committed_{};
    bool settled_ = false;

    std::array<NoiseSpec, kMaxNoiseSources> noise_{};
    std::size_t noise_count_ = 0;
};

} // namespace vocalith
