#pragma once
// Shared layout of the mammal voices: lungs, trachea, glottis, pharynx, mouth and nose, with the
// parametric glottis between trachea and pharynx. Each species adds its own parts, then calls
// `finish` to freeze the network.
#include "airway/network/AirwayNetwork.h"
#include "creatures/CreatureBuild.h"
#include "creatures/CreatureTypes.h"
#include "sources/glottis/ParametricGlottis.h"

#include <array>
#include <cstddef>
#include <vector>

namespace vocalith::creatures {

// One tube of the layout: area (cm²), length (cm) and builder options.
struct MammalTube {
    double area = 0.0;
    double length = 0.0;
    TubeOptions options;
};

struct MammalLayout {
    MammalTube trachea, pharynx, oral, nasal;
    double lungs_resistance = 0.0;  // extra resistance of the lungs → trachea orifice
    double glottis_slit = 0.0;      // slit length of the glottis orifice (cm)
    double glottis_threshold = 0.0; // voicing threshold (dyn/cm²)
};

inline constexpr double kCmH2O = 980.665; // dyn/cm² per cmH₂O

class Mammal : public CreatureSim {
public:
    const AirwayNetwork& net() const override { return net_; }
    AirwayNetwork& net_mut() override { return net_; }
    std::span<const NamedTube> tubes() const override { return exposed_; }

    const Tube& trachea() const { return trachea_; }
    const Tube& pharynx() const { return pharynx_; }
    const Tube& oral() const { return oral_; }
    const Tube& nasal() const { return nasal_; }
    std::size_t lungs_segment() const { return lungs_; }
    std::size_t glottis_branch() const { return glottis_branch_; }
    std::size_t velum_branch() const { return velum_; }
    const ParametricGlottis& glottis() const { return glottis_; }

protected:
    // Adds the tubes trachea, pharynx, oral, nasal and lungs (in that order), then the lungs,
    // glottis, pharynx–mouth and velum branches; the lungs are fixed and the last oral segment
    // radiates.
    Mammal(double sample_rate, const MammalLayout& layout);

    // Sizes the target lists and finalizes the network.
    void finish();

    // Glottal area from the pressure drop across it, written to the glottis orifice.
    void glottis_step();

    void set_lungs_pressure(double p) { net_.set_pressure(lungs_, p); }
    // Fills the pharynx targets with one area.
    void fill_pharynx(double area);
    // Fills the oral targets: `area`, and `lips` in the segments whose midpoint lies beyond
    // `lips_from` (a fraction of the tube).
    void fill_oral(double area, double lips_from, double lips);
    // Writes both target lists to the network (area and open-area targets alike).
    void commit_targets();
    // Turbulence at the glottis, heard downstream in the pharynx or upstream in the trachea.
    NoiseSpec glottal_noise(double gain) const;

    // Fields in layout order.
    Tube nasal_;
    std::size_t velum_ = 0;
    AirwayNetwork net_;
    std::vector<double> pharynx_targets_;
    std::vector<double> oral_targets_;
    Tube trachea_, pharynx_, oral_;
    std::size_t lungs_ = 0;
    std::size_t glottis_branch_ = 0;
    ParametricGlottis glottis_;
    std::vector<NamedTube> exposed_;
};

// Segment `i` of `tube` (global index); the last one for i past the end.
std::size_t segment_of(const Tube& tube, std::size_t i);
std::size_t last_segment(const Tube& tube);
// Last internal junction of a tube (its first branch when it has fewer than two segments).
std::size_t last_junction(const Tube& tube);

} // namespace vocalith::creatures
