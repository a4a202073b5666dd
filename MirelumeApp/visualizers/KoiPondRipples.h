#pragma once
// The koi pond's ripples: each note (or chord) of a phrase raises one further along a march that
// bounces inside the pond's margins, a new phrase starts the march at a hashed place, and the
// pointer raises one when pressed and more while it is dragged. A ring of 24; the oldest is
// overwritten.
#include <array>
#include <cstdint>

#include "visualizers/KoiPondTypes.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

class KoiRippleField {
public:
    static constexpr int slots = 24;
    static constexpr float touchAmp = 0.35f;
    static constexpr float touchInterval = 0.28f;

    explicit KoiRippleField(const KoiStyle& style) : style_(style) {}

    // Empties the ring and stops the march.
    void reset();
    // One frame: the frame's onsets, then the pointer at `touchPond` (pond coordinates). `frameDt`
    // is the frame's step, not capped; the time must be finite.
    void update(const VizFrameInput& frame, float frameDt, KoiPoint touchPond);
    void spawn(KoiPoint at, float amp, double time);
    // The ripple amplitude of a coalesced onset: louder and fuller chords ring stronger.
    static float onsetAmp(const VizNoteOnset& onset);

    const std::array<KoiRipple, slots>& records() const { return ripples_; }
    int writeIndex() const { return write_; }
    bool marchActive() const { return marchActive_; }
    KoiPoint marchPos() const { return marchPos_; }
    KoiPoint marchDir() const { return marchDir_; }
    double lastOnsetAt() const { return lastOnsetAt_; }
    float touchTimer() const { return touchTimer_; }

private:
    KoiStyle style_;
    std::array<KoiRipple, slots> ripples_{};
    int write_ = 0;
    double lastOnsetAt_ = -1000;
    bool marchActive_ = false;
    KoiPoint marchPos_{0.5f, 0.5f};
    KoiPoint marchDir_{1, 0};
    float touchTimer_ = 0;
    std::uint32_t lastTouchGeneration_ = 0;
};

} // namespace MirelumeApp
