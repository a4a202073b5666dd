/*
 * Plays one creature by feeding its simulation smoothed parameters and a gate envelope, block by
 * block. Host settings form the base targets, and a running call overrides those its tracks cover.
 * Each block applies the call, smooths towards the targets, updates the simulation and only then
 * draws samples, after which the call clock moves on. Construction runs the same block path until
 * the output is quiet.
 */
#include "creatures/CreaturePlayer.h"

#include <algorithm>
#include <cmath>

namespace vocalith::creatures {

namespace {

// One-pole step toward a target over `seconds` with time constant `tau`.
double coefficient(double seconds, double tau) { return tau > 0.0 ? 1.0 - std::exp(-seconds / tau) : 1.0; }

} // namespace

// Points must be sorted by time. The search finds the first point strictly later than t, so a
// point at exactly t already counts as reached, and of several sharing a time the last wins. There
// is no value before the first point, and the last one is held for good.
std::optional<double> track_value(const CallTrack& track, double t) {
    const auto& p = track.points;
    auto next = std::upper_bound(p.begin(), p.end(), t,
                                 [](double time, const CallTrack::Point& k) { return time < k.time; });
    if (next == p.begin()) return std::nullopt;
    const CallTrack::Point& before = *(next - 1);
    // The ramp kind belongs to the point being approached, so a Step there holds the earlier value
    // until its time comes.
    if (next == p.end() || next->ramp == Ramp::Step) return before.value;
    const double f = (t - before.time) / std::max(next->time - before.time, 1e-6);
    // Halfway from 100 to 400 a geometric ramp gives 200 where a linear one gives 250. Ends that
    // are not positive have no usable ratio and fall through to the linear form.
    if (next->ramp == Ramp::Geometric && before.value > 0.0 && next->value > 0.0)
        return before.value * std::pow(next->value / before.value, f);
    return before.value + (next->value - before.value) * f;
}

// Only a pointer to the definition is kept, so it must outlive the player.
CreaturePlayer::CreaturePlayer(const CreatureDef& def, double sample_rate)
    : def_(&def), sim_(def.create(sample_rate)), sample_rate_(sim_->net().sample_rate()),
      attack_(def.envelope ? def.envelope->first : kDefaultAttack),
      release_(def.envelope ? def.envelope->second : kDefaultRelease) {
    for (const ParamDef& p : def.params) host_.push_back(p.default_value);
    target_ = host_;
    value_ = host_;
    settle();
}

void CreaturePlayer::settle() {
    // The tubes are built at their nominal shapes and the first blocks move them to the shape the
    // defaults ask for; that wall motion alone is a thump far above full scale (the elephant's
    // closing lips). Let it ring out here, gate closed, so the host's first sample is silence.
    float scratch[kMaxBlock];
    const auto limit = static_cast<std::size_t>(kSettleMaxSeconds * sample_rate_);
    const auto quiet_needed = static_cast<std::size_t>(kSettleQuietSeconds * sample_rate_);
    std::size_t quiet = 0;
    for (std::size_t done = 0; done < limit && quiet < quiet_needed; done += kMaxBlock) {
        render_block(scratch, kMaxBlock);
        float peak = 0.0f;
        for (float v : scratch) peak = std::max(peak, std::fabs(v));
        // One loud block resets the count, so the quiet stretch has to be unbroken.
        quiet = peak < kSettleLevel ? quiet + kMaxBlock : 0;
    }
}

void CreaturePlayer::set_param(std::size_t i, double v) {
    if (i >= host_.size() || !std::isfinite(v)) return;
    host_[i] = std::clamp(v, def_->params[i].min, def_->params[i].max);
}

void CreaturePlayer::set_gate(double g) {
    if (std::isfinite(g)) gate_ = std::clamp(g, 0.0, 1.0);
}

// Starting a call replaces the running one but leaves the envelope and smoothed values where they
// are, so the change glides.
bool CreaturePlayer::start_call(std::size_t call, double pitch_factor) {
    if (call >= def_->calls.size()) return false;
    call_ = &def_->calls[call];
    call_time_ = 0.0;
    call_gate_ = 0.0;
    pitch_factor_ = std::isfinite(pitch_factor) && pitch_factor > 0.0 ? pitch_factor : 1.0;
    return true;
}

void CreaturePlayer::stop_call() {
    call_ = nullptr;
    call_time_ = 0.0;
    call_gate_ = 0.0;
    target_ = host_;
}

void CreaturePlayer::render(float* out, std::size_t n) {
    while (n > 0) {
        const std::size_t block = std::min(n, kMaxBlock);
        render_block(out, block);
        out += block;
        n -= block;
    }
}

void CreaturePlayer::apply_call() {
    target_ = host_; // same size: copies without allocating
    if (!call_) return;
    for (const CallTrack& track : call_->tracks) {
        const auto v = track_value(track, call_time_);
        if (track.target.kind == CallTarget::Kind::Gate) {
            // Without a value the gate closes, whereas a parameter track without one leaves the
            // host's setting in force.
            call_gate_ = v ? *v : 0.0;
        } else if (v) {
            const ParamDef& p = def_->params[track.target.param];
            const double scaled = p.follows_pitch ? *v * pitch_factor_ : *v;
            // Clamping comes after the pitch factor, so a transposed call cannot leave the
            // parameter's range.
            target_[track.target.param] = std::clamp(scaled, p.min, p.max);
        }
    }
}

void CreaturePlayer::smooth(double seconds) {
    for (std::size_t i = 0; i < value_.size(); ++i) {
        const ParamDef& p = def_->params[i];
        // The coefficient follows the block's duration, so two half-length blocks move a value as
        // far as one full block towards the same target.
        const double c =
            coefficient(seconds, std::max(p.smoothing.value_or(kDefaultSmoothing), kSmoothingFloor));
        double& v = value_[i];
        if (p.geometric.value_or(false) && v > 0.0 && target_[i] > 0.0)
            v *= std::pow(target_[i] / v, c);
        else
            v += (target_[i] - v) * c;
    }
    // The larger gate wins, so a call ending does not cut off a gate the host still holds open.
    const double goal = std::max(gate_, call_gate_);
    envelope_ += (goal - envelope_) * coefficient(seconds, goal > envelope_ ? attack_ : release_);
}

void CreaturePlayer::render_block(float* out, std::size_t n) {
    const double seconds = static_cast<double>(n) / sample_rate_;
    apply_call();
    smooth(seconds);
    sim_->control(value_, envelope_, seconds);
    sim_->net_mut().begin_block(n);
    const double gain = sim_->gain();
    for (std::size_t i = 0; i < n; ++i) {
        const float y = static_cast<float>(sim_->sample() * gain);
        out[i] = std::isfinite(y) ? y : 0.0f;
    }
    // Time advances after rendering, so a call's first block is evaluated at time 0.
    if (call_) {
        call_time_ += seconds;
        if (call_time_ > call_->last_time + kCallTail) stop_call();
    }
}

} // namespace vocalith::creatures
