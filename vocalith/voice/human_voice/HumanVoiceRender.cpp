// The voice's real-time path: control ticks every 64 output samples and the oversampled
// simulation in between.
#include "voice/human_voice/ContactCorrection.h"
#include "voice/human_voice/HumanVoice.h"
#include "voice/human_voice/PitchGlide.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

void HumanVoice::render(float* out, std::size_t n) noexcept {
    AirwayNetwork& net = airway_.network();
    const Tube& pharynx = airway_.pharynx();
    const Tube& oral = airway_.oral();
    for (std::size_t j = 0; j < n; ++j) {
        // The sample counter runs on without a reader, so the energy sampling keeps its phase.
        const bool tapped = taps_.attached();
        for (unsigned i = 0; i < oversampling_; ++i) {
            if (countdown_ <= 0) control_tick();
            --countdown_;
            net.set_pressure(lung_segment_, lungs_.advance());
            const double drop = net.pressure(trachea_last_) - net.pressure(pharynx_first_);
            const double area = glottis_.next(drop);
            net.set_orifice_area(glottis_branch_, std::max(area, 0.0));
            if (const auto y = decimator_.push(net.step())) {
                out[j] = output_.process(*y);
                if (tapped) taps_.record_output(area, net.flow(glottis_branch_), glottis_.phase());
            }
            if (++taps_.internal_samples % VoiceTelemetryTaps::kEnergyInterval == 0 && tapped)
                taps_.accumulate_sections(net, pharynx, oral);
        }
        if (tapped) --taps_.attached_left;
    }
}

std::optional<LungDriveRequest> HumanVoice::apply_source_slots() noexcept {
    const double s2 = body_.scale * body_.scale;
    const SlotOutput& asp = slots_[Slot::aspiration];
    glottis_.rest_area =
        (asp.weight > 0.0 ? asp.value * std::min(asp.weight / 2.0, 1.0) * s2 : 0.0) + rest_area_base_;

    const SlotOutput& closure = slots_[Slot::glottalClosure];
    glottis_.closure =
        closure.weight > 0.0 ? std::max(closure.value * std::min(closure.weight / 2.0, 1.0), 0.0) : 0.0;

    const SlotOutput& pitch = slots_[Slot::pitchHz];
    // The setting keeps a small say so that a pitch gesture bends the sung note rather than
    // replacing it outright.
    if (pitch.weight > 0.0)
        pitch_override_ = (0.02 * settings_.f0 + pitch.weight * pitch.value) / (pitch.weight + 0.02);
    else
        pitch_override_.reset();

    const SlotOutput& vib = slots_[Slot::vibratoDepth];
    glottis_.vibrato_depth =
        vib.weight > 0.0 ? (0.05 * settings_.vibratoDepth + vib.weight * vib.value) / (vib.weight + 0.05)
                         : settings_.vibratoDepth;

    const SlotOutput& lung = slots_[Slot::lungDrive];
    if (lung.weight > 0.0) return LungDriveRequest{lung.value, std::min(lung.weight, 1.0)};
    return std::nullopt;
}

void HumanVoice::commit_tract(double dt, double lead) noexcept {
    // Commit a copy: the contact correction below may move the bank's positions.
    HumanAirway::Articulators positions = bank_.position;
    // A measurement that serves several ticks is taken where the articulators are heading, so
    // that the ramp towards it ends about where the articulators will be.
    if (lead > 0.0)
        for (std::size_t m = 0; m < positions.size(); ++m) {
            const ArticulatorLimits& limits = kArticulatorLimits[m];
            positions[m] =
                std::clamp(positions[m] + bank_.velocity[m] * lead, limits.minimum, limits.maximum);
        }
    airway_.commit(positions, dt);
}

bool HumanVoice::gliding(double dt) const noexcept {
    for (std::size_t m = 0; m < bank_.velocity.size(); ++m) {
        const ArticulatorLimits& limits = kArticulatorLimits[m];
        if (std::fabs(bank_.velocity[m]) * dt > kGlideFraction * (limits.maximum - limits.minimum))
            return false;
    }
    return true;
}

void HumanVoice::control_tick() noexcept {
    const double dt = static_cast<double>(period_) / internal_rate_;

    std::optional<LungDriveRequest> request;
    if (!score_.empty()) {
        slots_ = score_.evaluate(now_);
        bank_.step(slots_.data(), dt, kPriorWeight);
        request = apply_source_slots();
        score_.prune(now_, dt);
    } else {
        bank_.step(nullptr, dt, kPriorWeight);
        glottis_.rest_area = rest_area_base_;
        glottis_.closure = 0.0;
        pitch_override_.reset();
    }
    now_ += dt;

    if (ticks_to_commit_ == 0) {
        // One measurement may serve several ticks while the articulators glide slowly and the
        // tongue is clear of the palate; its slew limit and the network's ramp then span them.
        // The first tick, which carries the network from its built shape into the tract's, keeps
        // the pace of the reference: that jump is loud.
        const bool share =
            ticks_per_commit_ > 1 && airway_.has_previous_targets() && !contact_last_ && gliding(dt);
        const unsigned ticks = share ? ticks_per_commit_ : 1u;
        const double span = dt * static_cast<double>(ticks);
        const double lead = span - dt;
        if (span > 0.0) airway_.save_previous_targets();
        commit_tract(span, lead);
        contact_last_ = correct_contact(airway_.contact(), body_.scale, contact_margin_, bank_);
        if (contact_last_) commit_tract(span, lead);
        ticks_to_commit_ = ticks;
    }
    // Every tick starts a block, so the network's silence flush and its check for tubes at rest
    // keep their pace; within a shared measurement the ramp carries on to the same target.
    airway_.network().begin_block(static_cast<std::size_t>(period_) * ticks_to_commit_);
    --ticks_to_commit_;
    countdown_ = period_;

    lungs_.tick(request, gate_, settings_.pressure, dt, static_cast<double>(period_));
    glottis_.tension = tension_for(settings_.pressure, lungs_.drive);

    const double target = pitch_override_.value_or(settings_.f0);
    const double tau = pitch_override_ ? kOverrideGlide : settings_.glide;
    fundamental_ = glide_fundamental(fundamental_, target, tau, dt);
    glottis_.f0 = fundamental_;
}

} // namespace vocalith
