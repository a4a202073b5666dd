/*
 * Runs the cycle of windows and searches behind the time-stretch head. Play mixes two windows, and
 * when one passes its midpoint ScheduleAlignedWindow starts the other at the best match, updates
 * pitch and window size, and clears correlatorLoaded_. That flag makes the next LoadCorrelator
 * pack sign bits for a new search, which RunSearchSlice scores in portions over the following
 * calls. Each search thus serves the window after the one that prepared it, so windowSize_ and
 * pitchRatio_ change only in ScheduleAlignedWindow, after the new window has taken its values.
 */
#include "texture/StretchPlayer.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "dspkit/Tables.h"

namespace texture {

namespace {
// Non-negative ring index of any 64-bit position.
int32_t WrapIntoRing(int64_t index, int32_t size) noexcept {
    // The remainder takes the sign of the index, so -5 in a ring of 100 gives -5 and then 95. The
    // size must not be zero.
    int64_t wrapped = index % size;
    if (wrapped < 0) wrapped += size;
    return static_cast<int32_t>(wrapped);
}
} // namespace

void StretchPlayer::Init(Correlator* correlator, int32_t channels) noexcept {
    // Only the pointer is kept: the correlator must outlive the player.
    correlator_ = correlator;
    // A default Window is done, which is what makes the first Play schedule one.
    for (Window& window : windows_) window = Window{};
    windowSize_ = kInitialWindowSize;
    channels_ = channels == 1 ? 1 : 2;
    targetPitch_ = 0.0f;
    currentPitch_ = 0.0f;
    effectivePosition_ = 0.0f;
    sizeParameter_ = 0.0f;
    pitchRatio_ = 1.0f;
    // No search before the first window has been placed.
    correlatorLoaded_ = true;
    searchSource_ = 0;
    searchTarget_ = 0;
    positionRamp_ = 0.0f;
    positionRampStep_ = 0.5f;
    searchLimit_ = 0;
    position_ = 0.0f;
}

template <Resolution kResolution>
void StretchPlayer::Play(const AudioBuffer<kResolution>* view, const Parameters& parameters, float* out,
                         uint64_t n) noexcept {
    if (std::isfinite(parameters.position)) position_ = dspkit::Clamp(parameters.position, 0.0f, 1.0f);
    if (std::isfinite(parameters.pitch)) targetPitch_ = parameters.pitch;
    if (std::isfinite(parameters.size)) sizeParameter_ = dspkit::Clamp(parameters.size, 0.0f, 1.0f);

    // Right after a reset the first block reads half-way towards the oldest end of the tape, so a
    // fresh head does not start right at the write head.
    positionRamp_ = std::min(1.0f, positionRamp_ + positionRampStep_);
    // With position 0 the first call after Init yields 0.5 and later calls 0; with position 0.4
    // they yield 0.7 and then 0.4.
    effectivePosition_ = (1.0f - position_) * (1.0f - positionRamp_) + position_;

    // A finished window returns early from OverlapAdd and never updates `half`, so with both
    // finished the loop could not start a new one by itself. Marking windows_[1] as regenerated
    // keeps it from scheduling windows_[0] a second time.
    if (windows_[0].done && windows_[1].done) {
        windows_[1].regenerated = true;
        ScheduleAlignedWindow(view, windows_[0]);
    }

    for (uint64_t i = 0; i < n; ++i) {
        float* frame = out + 2 * i;
        frame[0] = 0.0f;
        frame[1] = 0.0f;
        windows_[0].OverlapAdd(view, frame, channels_);
        windows_[1].OverlapAdd(view, frame, channels_);
        // The successor is added in the same frame, at gain 0, so that its phase advances together
        // with the outgoing window's. Without that call it would run one frame late against the
        // fade-out.
        if (windows_[0].half && !windows_[0].regenerated) {
            windows_[0].regenerated = true;
            ScheduleAlignedWindow(view, windows_[1]);
            windows_[1].OverlapAdd(view, frame, channels_);
        }
        if (windows_[1].half && !windows_[1].regenerated) {
            windows_[1].regenerated = true;
            ScheduleAlignedWindow(view, windows_[0]);
            windows_[0].OverlapAdd(view, frame, channels_);
        }
    }
}

template <Resolution kResolution>
void StretchPlayer::ScheduleAlignedWindow(const AudioBuffer<kResolution>* view, Window& window) noexcept {
    const int32_t ringSize = view->size();
    const int64_t step = correlator_->increment();
    // The step is 16.16, so the two shifts together drop its 16 fraction bits: step 81920 (1.25
    // samples) and match 100 give 5120 * 100 >> 12 = 125 samples.
    const int64_t centre = correlator_->offset() + (((step >> 4) * correlator_->bestMatch()) >> 12);
    correlatorLoaded_ = false;

    // The window keeps the ratio and size in force when it was placed.
    window.firstSample = WrapIntoRing(centre - windowSize_ / 2, ringSize);
    // This is still the ratio from the previous scheduling; the one computed below reaches the
    // next window.
    window.windowIncrement = static_cast<int32_t>(pitchRatio_ * 65536.0f);
    window.windowPhase = 0;
    window.done = false;
    window.half = false;
    window.regenerated = false;
    // The envelope follows tape samples, not output frames: a 2048-sample window at ratio 2 lasts
    // 1024 frames.
    window.envelopeIncrement = 2.0f / static_cast<float>(windowSize_);

    // A jump from 0 to 24 semitones takes two windows, 12 and then 24.
    currentPitch_ += dspkit::Clamp(targetPitch_ - currentPitch_, -kMaxPitchSlew, kMaxPitchSlew);
    pitchRatio_ = dspkit::SemitonesToRatio(currentPitch_);
    const float inverseRatio = dspkit::SemitonesToRatio(-currentPitch_);

    // Size 0 gives 128-sample windows, size 1 gives 4096; approach by 1/32 of the distance per
    // window and leave small differences alone so the size settles.
    const int32_t target =
        static_cast<int32_t>(dspkit::SemitonesToRatio((sizeParameter_ - 1.0f) * 60.0f) * 4096.0f);
    // From 2048 towards 4096 the first step is 2048 >> 5 = 64, giving 2112. Multiples of 4 keep
    // half a window a whole number.
    const int32_t difference = target - windowSize_;
    if (difference > 64 || difference < -64) windowSize_ = ((windowSize_ + (difference >> 5)) / 4) * 4;

    // At unity pitch a 2048-sample window reserves 8192 samples, so a ring of 65536 leaves a limit
    // of 57344. Position 0.5 then aims 28672 + 2048 = 30720 samples behind the write head. The
    // target may be negative here; LoadCorrelator wraps it.
    const int32_t windowSpan =
        static_cast<int32_t>(2.0f * static_cast<float>(windowSize_) * inverseRatio) + 2 * windowSize_;
    searchLimit_ = std::max(0, ringSize - windowSpan);
    searchSource_ = static_cast<int32_t>(centre);
    searchTarget_ =
        view->writeHead() -
        (static_cast<int32_t>(static_cast<float>(searchLimit_) * effectivePosition_) + windowSize_);
}

template <Resolution kResolution>
void StretchPlayer::LoadCorrelator(const AudioBuffer<kResolution>* view) noexcept {
    if (correlatorLoaded_) return;
    const int32_t ringSize = view->size();
    // At unity pitch 2048 samples are read at step 1.25 and 4096 at step 2.5, about 1639 bits in
    // both cases, so windows above 2048 need no more bits.
    const float decimation = std::max(1.25f, pitchRatio_) *
                             std::clamp(static_cast<float>(windowSize_) / 2048.0f, 1.0f, 2.0f) * 65536.0f;
    const int32_t step = static_cast<int32_t>(decimation);

    // Both stretches start at non-negative ring indices: the reads wrap the same way, and no
    // negative read is counted for what is a legitimate position behind the write head.
    const int32_t sourceBits = ReadSignBits(view, step, WrapIntoRing(searchSource_, ringSize), windowSize_,
                                            correlator_->source(), kCorrelatorSourceWords);
    const int32_t destinationBits =
        ReadSignBits(view, step, WrapIntoRing(static_cast<int64_t>(searchTarget_) - windowSize_, ringSize),
                     2 * windowSize_, correlator_->destination(), kCorrelatorDestinationWords);

    // The last candidates may look a word past what was loaded: make it silence, not a stale search.
    const int32_t wordsSearched =
        std::min(Correlator::DestinationWordsFor(sourceBits), kCorrelatorDestinationWords);
    for (int32_t w = destinationBits / 32; w < wordsSearched; ++w) correlator_->destination()[w] = 0;

    // The offset lies half a window past the first destination bit, because ScheduleAlignedWindow
    // subtracts half a window from the centre.
    correlator_->StartSearch(sourceBits, searchTarget_ + windowSize_ / 2 - windowSize_, step);
    correlatorLoaded_ = true;
}

void StretchPlayer::RunSearchSlice() noexcept {
    // Four calls cover at least size() candidates: for 1664 each scores 432, together 1728.
    const int32_t candidates = correlator_->size() / 4 + 16;
    for (int32_t i = 0; i < candidates; ++i) correlator_->EvaluateNextCandidate();
}

template <Resolution kResolution>
int32_t StretchPlayer::ReadSignBits(const AudioBuffer<kResolution>* view, int32_t step, int32_t start,
                                    int32_t count, uint32_t* words, int32_t maxWords) const noexcept {
    // A step of zero or less would keep the loop from advancing.
    if (step < 1) step = 1;
    const int64_t maxBits = static_cast<int64_t>(maxWords) * 32;
    int64_t bits = 0;
    uint32_t word = 0;
    for (int64_t position = 0; (position >> 16) < count && bits < maxBits; position += step) {
        const int32_t index = start + static_cast<int32_t>(position >> 16);
        const uint16_t fraction = static_cast<uint16_t>(position & 0xFFFF);
        float value = view[0].ReadLinear(index, fraction);
        if (channels_ == 2) value += view[1].ReadLinear(index, fraction);
        word = (word << 1) | (value > 0.0f ? 1u : 0u);
        if (++bits % 32 == 0) {
            words[bits / 32 - 1] = word;
            word = 0;
        }
    }
    const int32_t partial = static_cast<int32_t>(bits % 32);
    // The leftover bits move to the top of their word: 1639 bits fill 51 words, the last 7 shift
    // left by 25, and 1664 is returned.
    if (partial != 0) words[bits / 32] = word << (32 - partial);
    return static_cast<int32_t>((bits + 31) / 32 * 32);
}

// The template bodies live in this source file, so other files can link only against the
// resolutions instantiated here; a new one needs its own line below.
#define TEXTURE_STRETCH_PLAYER_INSTANCES(R)                                                                  \
    template void StretchPlayer::Play(const AudioBuffer<R>*, const Parameters&, float*, uint64_t) noexcept;  \
    template void StretchPlayer::LoadCorrelator(const AudioBuffer<R>*) noexcept;                             \
    template int32_t StretchPlayer::ReadSignBits(const AudioBuffer<R>*, int32_t, int32_t, int32_t,           \
                                                 uint32_t*, int32_t) const noexcept;                         \
    template void StretchPlayer::ScheduleAlignedWindow(const AudioBuffer<R>*, Window&) noexcept;

TEXTURE_STRETCH_PLAYER_INSTANCES(Resolution::Linear16)
TEXTURE_STRETCH_PLAYER_INSTANCES(Resolution::MuLaw8)
#undef TEXTURE_STRETCH_PLAYER_INSTANCES

} // namespace texture
