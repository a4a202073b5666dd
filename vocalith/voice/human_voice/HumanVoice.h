#pragma once
// One complete physical voice: the airway (tract geometry and tube network), the glottal
// source, the articulators and their gesture score, the lung and pitch control, the output
// stage and what telemetry reads. `render` runs the control ticks and the oversampled
// simulation and writes output-rate samples.
#include "airway/decimator/Decimator.h"
#include "airway/decimator/OutputStage.h"
#include "anatomy/human/BodyPreset.h"
#include "control/articulators/ArticulatorBank.h"
#include "control/score/GestureScore.h"
#include "sources/glottis/ParametricGlottis.h"
#include "voice/human_airway/HumanAirway.h"
#include "voice/human_voice/LungDrive.h"
#include "voice/human_voice/SourceSettings.h"
#include "voice/human_voice/VoiceTelemetryTaps.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vocalith {

struct VoiceNetwork;

// Output gain before the DC blocker: smaller bodies radiate less, so their gain is reduced
// to keep the normaliser out of the way.
inline constexpr double kVoiceOutputGain = 5.5e-7;
double output_gain_factor(double s) noexcept;

class HumanVoice {
public:
    static constexpr std::size_t kControlSamples = 64; // output samples per control tick
    static constexpr double kPriorWeight = 0.05;       // rest targets against gestures

    // `oversampling` N (0 counts as 1, at most 1024): the network runs at N·`output_rate`.
    // Allocates all render storage. Any rate builds a network of bounded size; the flat
    // interface only asks for the rates it accepts.
    HumanVoice(const BodyPreset& body, unsigned oversampling, double output_rate);

    // Stores the present fields and recomputes the derived glottis parameters.
    void set_source(const SourceUpdate& update);
    // Voicing gate, stored as given (callers clamp it).
    void set_gate(double gate) noexcept { gate_ = gate; }

    // Writes n output samples. No allocation.
    void render(float* out, std::size_t n) noexcept;

    // How many control ticks may share one measurement of the tract (1, the default, measures it
    // every tick; 0 counts as 1). Ticks share only while every articulator glides slowly and the
    // tongue is clear of the palate; the measurement is then taken where the articulators are
    // heading and the tube network ramps towards it over the whole span. Takes effect at the
    // next measurement. Real-time safe.
    void set_ticks_per_commit(unsigned n) noexcept { ticks_per_commit_ = n < 1 ? 1u : (n > 64 ? 64u : n); }
    unsigned ticks_per_commit() const noexcept { return ticks_per_commit_; }

    // The fast voice: ticks share a measurement in pairs and the tube shapes move every second
    // sample, the largest savings that keep the voice within its measured tolerances of the
    // reference (the slow tests' comparison). Off again gives the reference voice. Real-time safe.
    static constexpr unsigned kFastTicksPerCommit = 2;
    static constexpr unsigned kFastGeometryStride = 2;
    void set_fast(bool fast) noexcept {
        set_ticks_per_commit(fast ? kFastTicksPerCommit : 1u);
        airway_.network().set_geometry_stride(fast ? kFastGeometryStride : 1u);
    }

    // --- parts ---
    ArticulatorBank& bank() noexcept { return bank_; }
    const ArticulatorBank& bank() const noexcept { return bank_; }
    GestureScore& score() noexcept { return score_; }
    const GestureScore& score() const noexcept { return score_; }
    ParametricGlottis& glottis() noexcept { return glottis_; }
    const ParametricGlottis& glottis() const noexcept { return glottis_; }
    HumanAirway& airway() noexcept { return airway_; }
    const HumanAirway& airway() const noexcept { return airway_; }
    OutputStage& output_stage() noexcept { return output_; }
    const OutputStage& output_stage() const noexcept { return output_; }
    VoiceTelemetryTaps& taps() noexcept { return taps_; }
    // A telemetry reader keeps the taps recording for the next second of output.
    void attach_telemetry_reader() noexcept;
    const VoiceTelemetryTaps& taps() const noexcept { return taps_; }

    // --- settings and control state ---
    const BodyPreset& body() const noexcept { return body_; }
    const SourceSettings& source() const noexcept { return settings_; }
    double rest_area_base() const noexcept { return rest_area_base_; }
    double gate() const noexcept { return gate_; }
    const LungDrive& lungs() const noexcept { return lungs_; }
    double fundamental() const noexcept { return fundamental_; }
    std::optional<double> pitch_override() const noexcept { return pitch_override_; }
    const SlotOutputs& slots() const noexcept { return slots_; }
    double now() const noexcept { return now_; }

    // --- rates ---
    unsigned oversampling() const noexcept { return oversampling_; }
    double output_rate() const noexcept { return output_rate_; }
    double internal_rate() const noexcept { return internal_rate_; }
    std::int64_t control_period() const noexcept { return period_; } // internal samples
    std::int64_t countdown() const noexcept { return countdown_; }
    std::size_t lung_segment() const noexcept { return lung_segment_; }

private:
    HumanVoice(const BodyPreset& body, unsigned oversampling, double output_rate, VoiceNetwork&& network);

    void control_tick() noexcept;
    std::optional<LungDriveRequest> apply_source_slots() noexcept;
    void commit_tract(double dt, double lead) noexcept;
    // Whether every articulator moves by less than kGlideFraction of its range per tick.
    bool gliding(double dt) const noexcept;
    static constexpr double kGlideFraction = 3e-4;

    BodyPreset body_;
    unsigned oversampling_;
    double output_rate_;
    double internal_rate_;
    std::int64_t period_;
    std::size_t lung_segment_;
    HumanAirway airway_;
    std::size_t trachea_last_;
    std::size_t pharynx_first_;
    std::size_t glottis_branch_;
    ParametricGlottis glottis_;
    Decimator decimator_;
    OutputStage output_;
    VoiceTelemetryTaps taps_;
    GestureScore score_;
    ArticulatorBank bank_;
    SlotOutputs slots_{};

    SourceSettings settings_;
    double rest_area_base_ = 0.0;
    std::optional<double> pitch_override_;
    double gate_ = 0.0;
    LungDrive lungs_;
    double fundamental_ = 110.0;
    double now_ = 0.0;
    std::int64_t countdown_ = 0; // the first internal sample runs a control tick
    double contact_margin_;
    unsigned ticks_per_commit_ = 1;
    unsigned ticks_to_commit_ = 0; // ticks left before the next measurement (0: this one)
    bool contact_last_ = false;    // the last measurement pushed the tongue off the palate
};

} // namespace vocalith
