/*
 * Turns a looping pattern of sixteenth-note slots into gestures on a voice's score. Setting a
 * pattern resolves sound, pitch and trailing rests up front, so the per-frame pass only works out
 * due times and shifts the generated gestures. That pass walks an absolute step counter, wrapped
 * onto the pattern by modulo, while tempo, swing and origin decide when each step falls.
 */
#include "control/beat_player/BeatPlayer.h"

#include <cmath>

namespace vocalith {

namespace {

double midi_to_hz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

std::optional<double> finite_or_absent(const std::optional<double>& v) {
    if (v && std::isfinite(*v)) return v;
    return std::nullopt;
}

} // namespace

BeatPlayer::BeatPlayer(BodyMix body) : body_(body) {
    pattern_.reserve(kPatternReserve);
    prepared_.reserve(kPatternReserve);
    scratch_.reserve(kScratchReserve);
    beatbox::prepare_beat_sounds();
}

// The step counter is left alone, so a pattern swapped in during play carries on from the same
// absolute step, taken modulo the new length.
void BeatPlayer::set_pattern(std::span<const BeatPatternEntry> pattern) {
    pattern_.assign(pattern.begin(), pattern.end());
    for (BeatPatternEntry& entry : pattern_) {
        if (!entry) continue;
        // Infinite or NaN values would poison the score's blend; treat them as not given.
        entry->note = finite_or_absent(entry->note);
        entry->velocity = finite_or_absent(entry->velocity);
    }

    const std::size_t n = pattern_.size();
    prepared_.assign(n, PreparedStep{});
    for (std::size_t i = 0; i < n; ++i) {
        const BeatPatternEntry& entry = pattern_[i];
        PreparedStep& step = prepared_[i];
        if (!entry) continue;
        // Trailing rests are counted across the loop end: hit, rest, rest, hit gives the first hit
        // 2 and the last 0, and a lone hit in four slots gets 3.
        step.rest = false;
        step.sound = beatbox::find_beat_sound(entry->symbol.view());
        step.frequency = midi_to_hz(entry->note.value_or(kDefaultNote));
        step.velocity = entry->velocity.value_or(kDefaultVelocity);
        while (step.restsAfter + 1 < n && !pattern_[(i + step.restsAfter + 1) % n]) ++step.restsAfter;
    }
}

void BeatPlayer::set_tempo(double bpm) noexcept {
    if (std::isfinite(bpm) && bpm > 0.0) tempo_ = bpm;
}

void BeatPlayer::set_swing(double swing) noexcept {
    if (std::isnan(swing)) return;
    swing_ = swing < 0.0 ? 0.0 : (swing > 1.0 ? 1.0 : swing);
}

void BeatPlayer::set_origin(double time, std::int64_t step) noexcept {
    if (!std::isfinite(time)) return;
    originTime_ = time;
    originStep_ = step;
}

double BeatPlayer::step_length() const noexcept { return 60.0 / tempo_ * 0.25; }

double BeatPlayer::due_time(std::int64_t step) const noexcept {
    const double d = step_length();
    double t = originTime_ + static_cast<double>(step - originStep_) * d;
    // At 96 bpm a step lasts 0.15625 s, so full swing delays odd steps by 0.078125 s. Parity comes
    // from the absolute step number, not the distance from the origin.
    if (step >= 0 && step % 2 == 1) t += swing_ * 0.5 * d;
    return t;
}

void BeatPlayer::schedule(GestureScore& score, double now) noexcept {
    if (!active()) return;
    const auto n = static_cast<std::int64_t>(prepared_.size());
    for (int i = 0; i < kMaxStepsPerCall; ++i) {
        const std::int64_t s = nextStep_;
        const double t = due_time(s);
        if (t > now + kLookAhead) return; // not yet: this step is considered again next frame
        // The second modulo keeps negative steps in range: with n = 4, step -1 maps to slot 3.
        const PreparedStep& step = prepared_[static_cast<std::size_t>(((s % n) + n) % n)];
        // A step already past is skipped, never played late.
        if (!step.rest && !(t < now)) play(step, t, score);
        // Rests and late steps advance the counter too; otherwise the loop would stick on them.
        nextStep_ = s + 1;
    }
}

void BeatPlayer::play(const PreparedStep& step, double due, GestureScore& score) noexcept {
    if (step.sound == nullptr) return;
    const double d = step_length();
    const beatbox::BeatParams params{step.frequency, d * static_cast<double>(1 + step.restsAfter),
                                     step.velocity};
    scratch_.clear();
    step.sound->generator(params, scratch_, body_.female, body_.child);
    // Moving onset and release point by the same amount keeps the sound's internal timing, since
    // ramps are stored as lengths.
    const double shift = due - step.sound->offset;
    for (Gesture& g : scratch_) {
        g.onset += shift;
        g.releaseAt += shift;
    }
    score.add_all(scratch_);
}

} // namespace vocalith
