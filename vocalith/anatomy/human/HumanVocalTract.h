#pragma once
// Midsagittal geometry of one human voice: fixed outlines of the body (rear pharynx wall, hard
// palate) plus the movable outlines rebuilt from the articulator positions on every `compute`,
// which then measures the gap between the two walls into an area function.
#include "anatomy/geom/OutlineIndex.h"
#include "anatomy/geom/Polyline.h"
#include "anatomy/human/AreaFunction.h"
#include "anatomy/human/AreaLines.h"
#include "anatomy/human/BodyPreset.h"
#include "anatomy/human/HumanFrame.h"
#include "control/articulators/ControlVector.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace vocalith {

class HumanVocalTract {
public:
    // The 17 articulator positions in slot order (unscaled adult male centimetres).
    using Articulators = std::array<double, kArticulatorCount>;

    // Points reserved per working outline, so that `compute` never allocates.
    static constexpr std::size_t kOutlineCapacity = 256;
    // Most samples one frame can hold: 12 pharynx, 31 fan and 6 lip lines.
    static constexpr std::size_t kMaxSamples = 49;

    // Stores the body constants, builds the fixed outlines and reserves all working storage.
    explicit HumanVocalTract(const BodyPreset& body);

    // Rebuilds the outlines for these positions and fills `frame` (cleared first; give it
    // capacity for kMaxSamples to stay allocation-free). Also writes the contact results.
    // Returns false when too few lines met both walls for a regular frame summary (degenerate
    // geometry); the frame then holds what was found and never indexes past it.
    bool compute(const Articulators& articulators, HumanFrame& frame);

    // Averages the run [a, b] of the frame's area function into n sections, with the larynx
    // profile below the first sample shaped by `epilarynx` and `ventricular`. Writes at most
    // as many sections as both spans hold; n = 0 writes nothing.
    void resample(const HumanFrame& frame, double a, double b, std::size_t n,
                  const Articulators& articulators, std::span<double> areas,
                  std::span<double> open_areas) const;

    // --- body constants ---
    double scale() const { return s_; }
    double pharynx_scale() const { return k_; }
    double tongue_radius() const { return r0_; }
    double lip_width_max() const { return w0_; }
    // Lₗ = 2.4·s·k, the larynx tube below the first measuring line.
    double larynx_length() const { return 2.4 * s_ * k_; }

    // --- contact results of the last compute (1, 1 and downward normals before the first) ---
    const ContactResults& contact() const { return contact_; }

    // --- fixed outlines and points ---
    std::span<const Point> rear_wall() const { return rear_wall_; }
    std::span<const Point> palate() const { return palate_; }
    Point velum_root() const { return velum_root_; }
    Point jaw_pivot() const { return jaw_pivot_; }
    Point polar_centre_back() const { return c0_; }
    Point polar_centre_front() const { return c1_; }

    // --- working outlines of the last compute ---
    std::span<const Point> velum_surface() const { return velum_; }
    std::span<const Point> upper_lip() const { return upper_lip_; }
    std::span<const Point> lower_lip() const { return lower_lip_; }
    std::span<const Point> tongue_root() const { return root_; }
    std::span<const Point> dorsum_arc() const { return arc_; }
    std::span<const Point> blade() const { return blade_; }
    std::span<const Point> underside() const { return underside_; }
    std::span<const Point> tongue_contour() const { return contour_; }
    std::span<const Point> contact_points() const { return contact_points_; }
    const Polyline& outer_wall() const { return outer_; }
    const Polyline& inner_wall() const { return inner_; }
    const Polyline& palate_contour() const { return palate_contour_; }
    std::span<const double> palate_arc() const { return palate_arc_; }
    const Polyline& tongue_outline() const { return tongue_outline_; }

    // --- landmarks of the last compute ---
    Point tongue_centre() const { return centre_; }       // T
    Point tongue_tip() const { return tip_; }             // K
    Point upper_lip_point() const { return u_; }          // U
    Point lower_lip_point() const { return b_; }          // B
    Point incisor_edge() const { return palate_.back(); } // E
    double glottis_height() const { return glottis_y_; }  // yG
    double jaw_angle() const { return jaw_angle_; }       // φ, radians

private:
    void build_velum(const Articulators& a);
    void build_lips(const Articulators& a);
    void build_tongue(const Articulators& a);
    void build_outer_wall();
    void build_inner_wall();
    void build_tongue_outline();
    void build_palate_contour();
    Point jaw(double x, double y) const;
    double forward(double x) const;
    double vertical(double y) const;

    double s_, k_, r0_, w0_;
    std::vector<Point> rear_wall_, palate_;
    Point velum_root_{}, jaw_pivot_{}, c0_{}, c1_{};
    double jaw_length_ = 1.0;

    std::vector<Point> velum_, upper_lip_, lower_lip_, root_, arc_, blade_, underside_, contour_;
    std::vector<Point> contact_points_;
    Polyline outer_, inner_, palate_contour_, tongue_outline_;
    OutlineIndex outer_index_, inner_index_, palate_index_, tongue_index_;
    std::array<Point, kFanLines> fan_directions_{};
    std::vector<double> palate_arc_;
    std::size_t velum_tip_index_ = 0;  // o₁₀ in the outer wall
    std::size_t palate_end_index_ = 0; // last palate point in the outer wall

    Point centre_{}, tip_{}, u_{}, b_{};
    Point root_point_{}, larynx_floor_{}, epiglottis_{};
    double glottis_y_ = 0.0;
    double jaw_angle_ = 0.0;
    double cos_jaw_ = 1.0, sin_jaw_ = 0.0;

    ContactResults contact_{};
    AreaScratch scratch_{};
    // The palate contour the index and the kept projections were made for.
    Polyline palate_seen_;
    bool palate_known_ = false;
    PalateProjections palate_projections_;
    // The lines' crossings with the outer wall up to the end of the palate, which moves only
    // with the velum.
    KeptOuterCrossings kept_outer_;
};

} // namespace vocalith
