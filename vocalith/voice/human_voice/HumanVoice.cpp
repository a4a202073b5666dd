/*
 * Builds a voice and applies changes to its source settings. The network is built first at the
 * oversampled rate, then moved into the airway, while the other members take their segment and
 * branch indices from the same bundle. The constructor ends by committing the tract and deriving
 * the glottis parameters, and later setting changes repeat only that derivation.
 */
#include "voice/human_voice/HumanVoice.h"

#include "voice/human_voice/ContactCorrection.h"
#include "voice/human_voice/VoiceNetwork.h"

#include <algorithm>
#include <utility>

namespace vocalith {
namespace {

// 0 counts as 1; the bound keeps the decimator's taps and the control period in range.
constexpr unsigned kMaxOversampling = 1024;
unsigned at_least_one(unsigned n) { return n < 1 ? 1u : (n > kMaxOversampling ? kMaxOversampling : n); }

} // namespace

double output_gain_factor(double s) noexcept {
    if (s >= 1.0) return 1.0;
    if (s <= 0.9) return 0.55;
    // Joins the two plateaus without a step: s = 0.95 gives 0.775.
    return 0.55 + 4.5 * (s - 0.9);
}

HumanVoice::HumanVoice(const BodyPreset& body, unsigned oversampling, double output_rate)
    : HumanVoice(body, oversampling, output_rate,
                 build_voice_network(body, output_rate * static_cast<double>(at_least_one(oversampling)))) {}

// Members initialise in declaration order, so oversampling_ is already clamped when internal_rate_
// and period_ read it; 4 gives a period of 256 internal samples.
HumanVoice::HumanVoice(const BodyPreset& body, unsigned oversampling, double output_rate, VoiceNetwork&& net)
    : body_(body), oversampling_(at_least_one(oversampling)), output_rate_(output_rate),
      internal_rate_(output_rate * static_cast<double>(oversampling_)),
      period_(static_cast<std::int64_t>(kControlSamples * oversampling_)),
      lung_segment_(net.lungs.first_segment),
      airway_(std::move(net.network), HumanVocalTract(body), net.trachea, net.pharynx, net.oral, net.glottis,
              net.velum, body.scale, internal_rate_),
      trachea_last_(net.trachea.first_segment + net.trachea.segments - 1),
      pharynx_first_(net.pharynx.first_segment), glottis_branch_(net.glottis),
      glottis_(internal_rate_, ParametricGlottis::kHumanThreshold, ParametricGlottis::kDriftSeed,
               ParametricGlottis::kPeriodSeed),
      decimator_(static_cast<int>(oversampling_)),
      output_(output_rate, kVoiceOutputGain * output_gain_factor(body.scale)),
      taps_(net.pharynx.segments + net.oral.segments), contact_margin_(kContactMargin) {
    attach_telemetry_reader();
    // The tract must exist before the first render.
    airway_.commit(bank_.position, 0.0);
    // Each control tick rebuilds the rest area from this stored base.
    rest_area_base_ = derive_glottis_parameters(settings_, body_.scale, lungs_.drive, glottis_);
}

void HumanVoice::attach_telemetry_reader() noexcept {
    // A reader polls far more often than this (the engine's view reads 30 times a second).
    constexpr double kReaderSeconds = 1.0;
    const double samples = output_rate_ * kReaderSeconds;
    // A NaN rate fails the comparisons and takes the fallback, so the cast only sees values it can
    // represent.
    taps_.attach(samples >= 1.0 && samples < 1e12 ? static_cast<std::uint64_t>(samples) : 48000u);
}

void HumanVoice::set_source(const SourceUpdate& update) {
    apply_update(settings_, update);
    rest_area_base_ = derive_glottis_parameters(settings_, body_.scale, lungs_.drive, glottis_);
}

} // namespace vocalith
