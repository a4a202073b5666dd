#pragma once

#include "anatomy/geom/OutlineIndex.h"
#include "anatomy/geom/Polyline.h"
#include "anatomy/human/AreaLines.h"
#include "anatomy/human/HumanFrame.h"
#include "anatomy/human/Projection.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace vocalith {

// Gain and exponent of one distance-to-area power law.
struct AreaLaw {
    double gain = 0.0;
    double exponent = 0.0;
};

// Laws in fixed order: pharyngeal, oral back, labial, oral front.
inline constexpr AreaLaw kAreaLaws[4] = {{2.0, 1.4}, {2.6, 1.4}, {2.0, 1.4}, {1.6, 1.4}};

// The sample lines' outer ends projected onto the palate, kept from one measurement to the next:
// most lines end on the hard palate at the same point every time, and a projection depends on
// the palate and the point alone. Entry j belongs to sample j; the owner calls `forget` whenever
// the palate changes.
struct PalateProjections {
    std::vector<Point> points; // the outer end each entry was made for
    std::vector<Projection> results;
    std::vector<unsigned char> known;

    void reset(std::size_t capacity) {
        points.assign(capacity, Point{});
        results.assign(capacity, Projection{});
        known.assign(capacity, 0);
    }
    void forget() { std::fill(known.begin(), known.end(), 0); }
};

// The outlines and landmarks of one tract shape that the area function measures. Outlines left
// null count as empty.
struct AreaGeometry {
    double s = 1.0;             // body scale
    double k = 1.0;             // pharynx scale
    double lip_width_max = 1.0; // W₀
    double glottis_y = 0.0;     // yG
    double larynx_length = 0.0; // Lₗ
    Point c0{}, c1{};           // polar centres of the fan, back and front
    Point tip{};                // tongue tip K
    Point upper_lip{};          // U
    Point lower_lip{};          // B
    Point incisor{};            // E, upper incisor edge
    const Polyline* outer = nullptr;
    const Polyline* inner = nullptr;
    const Polyline* palate = nullptr; // velum tip to incisor edge
    std::span<const double> palate_arc;
    const Polyline* tongue_outline = nullptr; // closed
    std::span<const Point> contact_points;    // blade and underside points that may touch the palate
    std::span<const Point> dorsum_arc;
    // Optional search indices of the outlines above, built from them as they are now. They
    // change no result, they only let the measuring skip parts of a wall it cannot reach.
    const OutlineIndex* outer_index = nullptr;
    const OutlineIndex* inner_index = nullptr;
    const OutlineIndex* palate_index = nullptr;
    const OutlineIndex* tongue_index = nullptr;
    // Optional `fan_directions()` computed once by the owner; empty: computed on every call.
    std::span<const Point> fan_directions;
    // Optional projections kept for this palate (null: every one is made afresh).
    PalateProjections* palate_projections = nullptr;
    // Optional outer-wall crossings kept for the outer wall's leading stretch as it is now
    // (null: every line is cast against the whole wall).
    KeptOuterCrossings* kept_outer = nullptr;
};

inline constexpr std::size_t kFanLines = 31;

// Unit directions of the fan lines, from pointing straight back to 36° above forward. They
// never change, so a tract computes them once.
std::array<Point, kFanLines> fan_directions();

// The articulator values the sampling reads.
struct AreaControls {
    double lip_ap = 0.0;
    double lip_width = 0.0;
    double labiodental = 0.0;
    double lateral = 0.0;
    double velum = 0.0;
};

// Closest approach of the tongue to the palate, read by the contact correction after a commit.
struct ContactResults {
    double blade_distance = 1.0;
    Point blade_normal{0.0, -1.0};
    double dorsum_distance = 1.0;
    Point dorsum_normal{0.0, -1.0};
};

// Clears and refills the frame from the outlines. Returns false when too few lines were found
// for a regular summary (degenerate geometry); the summary then uses the nearest samples that
// exist, or the larynx length when none does, and never reads past the samples.
bool sample_area_function(const AreaGeometry& g, const AreaControls& c, AreaScratch& scratch,
                          ContactResults& contact, HumanFrame& frame);

// The individual corrections, in the order the sampling applies them.
void apply_palate_contact(const AreaGeometry& g, std::vector<GridSample>& samples, ContactResults& contact);
void apply_lip_aperture(const AreaGeometry& g, const AreaControls& c, std::vector<GridSample>& samples);
void apply_area_laws(const AreaGeometry& g, const AreaControls& c, std::vector<GridSample>& samples);
void apply_spike_limit(std::vector<GridSample>& samples);
void apply_lateral_passage(const AreaGeometry& g, const AreaControls& c, std::vector<GridSample>& samples);

// Positions from the larynx length on, then the frame summary. `branch` and `incisor` are
// sample indices (past the end when absent). Returns false for a degenerate sample list.
bool summarise_frame(double larynx_length, std::size_t branch, std::size_t incisor, HumanFrame& frame);

} // namespace vocalith
