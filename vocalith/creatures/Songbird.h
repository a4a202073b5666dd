#pragma once
// Songbird: two independent labial pairs in the syrinx, one per bronchus, each with its own pitch,
// feeding one trachea, a throat cavity that can track the note, and the beak.
#include "airway/network/AirwayNetwork.h"
#include "creatures/CreatureTypes.h"
#include "sources/syrinx/SyrinxLabia.h"

#include <memory>
#include <vector>

namespace vocalith::creatures {

class Songbird final : public CreatureSim {
public:
    explicit Songbird(double sample_rate);

    const AirwayNetwork& net() const override { return net_; }
    AirwayNetwork& net_mut() override { return net_; }
    std::span<const NamedTube> tubes() const override { return exposed_; }
    void control(std::span<const double> values, double gate, double block_seconds) override;
    double sample() override;
    double gain() const override { return 4.8e-7; }
    void source_state(std::vector<SourceLevel>& out) const override;

    const SyrinxLabia& left() const { return left_; }
    const SyrinxLabia& right() const { return right_; }
    const Tube& beak() const { return beak_; }
    const Tube& throat() const { return oec_; }
    std::size_t air_sac_segment() const { return air_sac_; }
    std::size_t left_branch() const { return left_branch_; }
    std::size_t right_branch() const { return right_branch_; }
    double throat_length() const { return oec_length_; }

private:
    AirwayNetwork net_;
    std::vector<NamedTube> exposed_;
    std::vector<double> beak_targets_;
    SyrinxLabia left_, right_;
    Tube beak_;
    std::size_t air_sac_ = 0;
    std::size_t left_branch_ = 0, right_branch_ = 0;
    Tube oec_; // the oropharyngeal–oesophageal cavity, a single segment
    double oec_length_;
};

// Volume (cm³) of the throat cavity: between the free `size` and the volume that resonates at
// the lower pitch `f` (Hz), weighted by `purity`, held within 0.04 … 2.5.
double throat_volume(double purity, double size, double f);

std::unique_ptr<CreatureSim> create_songbird(double sample_rate);

} // namespace vocalith::creatures
