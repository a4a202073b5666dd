#pragma once
// The length of the string's delay line that puts its lowest partial on the played pitch.
//
// Every stage of the loop delays the fundamental, not only the line: the three-tap loss filter,
// the low-pass, the interpolated read, the all-pass stretch section and the curved bridge's
// blocker. Their phase delays at the fundamental are taken out of the line's length, so the
// stretch section spreads the upper partials away from the fundamental without moving the note.
//
// The stretch section's own length is a whole number of samples (the loop drops the fraction of
// its share), so the loop's length does not follow the line's smoothly: at each step of that
// whole number it jumps by up to a few samples. A pitch that falls inside such a jump is reached
// by moving the dispersion a little (well under one percent in the middle of the keyboard, up to
// a tenth or so on the highest notes with much stretch), which shifts where the step falls.
//
// Computed only when the pitch, damping, brightness or dispersion change; never per sample.

namespace reson {

// Pole of the AC blocker in the string loop (1 - 20 / 48000, a corner near 3.2 Hz): the loop runs it and
// the tuning takes its phase delay out of the loop's length, so both read this one value.
inline constexpr float kStringAcBlockerPole = 0.9995833f;

// Share of the blocker's output in every loop read, plain or dispersive. Without it the loop passes
// zero frequency with the gain of its fundamental, so it keeps a zero-frequency mode that rings as
// long as the string: a pluck's slow residue, or a ringing string retuned to a new note (its line
// then holds a part of a cycle), leaves an offset on both pickups for seconds. With a fifth of the
// blocker in the loop that offset becomes a slow swing that falls by e in an eighth of a second, while
// the fundamental loses 1.8 / f nepers a second more (f in Hz): by that loss alone a 65 Hz string
// would take some 250 s to fall by 60 dB.
inline constexpr float kStringDcLeak = 0.2f;

// The blocker's share in a loop read: the curved bridge blends it in by its curving (0..1), on top of
// the share every loop takes.
constexpr float LoopBlockerBlend(float bridgeCurving) noexcept {
    return bridgeCurving + (1.0f - bridgeCurving) * kStringDcLeak;
}

struct LoopTuningInput {
    float period;      // the loop's delay target: loop samples per cycle of the played pitch
    float lowPassG;    // g of the loop's state-variable low-pass (r = 2)
    float dispersion;  // -1..1; 0 for the plain string
    float noiseFilter; // coefficient of the low-pass on the delay's jitter (dispersion above 0.75)
    int lengthHint;    // the stretch section's length last time (0: none); a small change keeps it
};

struct LoopTuning {
    float lineDelay;   // the delay read from the line before the stretch section takes its share
    float dispersion;  // the dispersion to play: the one asked for, or moved a little
    int stretchLength; // the stretch section's whole length (0: left out, or spread by the jitter)
};

LoopTuning TuneLoop(const LoopTuningInput& input) noexcept;

} // namespace reson
