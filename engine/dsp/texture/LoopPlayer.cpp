/*
 * Each call to Play first takes over the parameters, then pulls the stored offsets into the
 * current ring, and only then hands the block to the recording or the frozen renderer. Both
 * renderers turn an offset behind the write head into a 12-bit fixed-point tape position and fetch
 * it through Read. Delay, fade and loop state live in members, so glides, crossfades and loop
 * passes carry on across block boundaries. A recording block leaves phase_ at 0, which makes the
 * next frozen block begin a fresh pass.
 */
#include "texture/LoopPlayer.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "dspkit/Tables.h"

namespace texture {

namespace {
constexpr float kHalfPi = 1.57079632679f;

// Position in 12-bit fixed point of `offset` samples before `base`.
int64_t FixedPosition(int64_t base, float offset) noexcept {
    // Only the offset goes through float; the base stays an integer, so a large ring index loses
    // no precision. Base 10 and offset 1.5 give 40960 - 6144 = 34816, which is 8.5 samples.
    return base * 4096 - static_cast<int64_t>(std::floor(offset * 4096.0f));
}
} // namespace

void LoopPlayer::Init(int32_t channels, bool fadeOnJump) noexcept {
    phase_ = 0.0f;
    currentDelay_ = 0.0f;
    loopPoint_ = 0.0f;
    loopDuration_ = 0.0f;
    tailStart_ = 0.0f;
    tailDuration_ = 1.0f;
    loopReset_ = 0.0f;
    channels_ = channels == 1 ? 1 : 2;
    snapDelay_ = true;
    fadeOnJump_ = fadeOnJump;
    // The request must match too, or the next block would see a difference and switch back to an
    // older setting.
    fadeOnJumpRequest_.store(fadeOnJump, std::memory_order_relaxed);
    crossfading_ = false;
    fadeFrom_ = 0.0f;
    fadeTo_ = 0.0f;
    fadeCount_ = 0;
    position_ = 0.0f;
    size_ = 0.0f;
    pitch_ = 0.0f;
}

void LoopPlayer::TakeParameters(const Parameters& parameters) noexcept {
    if (std::isfinite(parameters.position)) position_ = dspkit::Clamp(parameters.position, 0.0f, 1.0f);
    if (std::isfinite(parameters.size)) size_ = dspkit::Clamp(parameters.size, 0.0f, 1.0f);
    if (std::isfinite(parameters.pitch)) pitch_ = parameters.pitch;

    const bool fade = fadeOnJumpRequest_.load(std::memory_order_relaxed);
    if (fade != fadeOnJump_) {
        fadeOnJump_ = fade;
        // currentDelay_ still holds the delay the dropped fade started from, so playback goes on
        // from there.
        crossfading_ = false;
        fadeCount_ = 0;
    }
}

// The tape may have been resized since the last block.
void LoopPlayer::ClampToRing(float longestDelay) noexcept {
    const float e = longestDelay;
    currentDelay_ = std::clamp(currentDelay_, 0.0f, e);
    // The duration is limited before loopPoint_, whose upper bound e - loopDuration_ would
    // otherwise be negative and invalid for std::clamp. With e = 1000, a duration of 1500 becomes
    // 1000 and the loop point becomes 0.
    loopDuration_ = std::clamp(loopDuration_, 0.0f, e);
    tailStart_ = std::clamp(tailStart_, 0.0f, e);
    fadeFrom_ = std::clamp(fadeFrom_, 0.0f, e);
    fadeTo_ = std::clamp(fadeTo_, 0.0f, e);
    loopPoint_ = std::clamp(loopPoint_, 0.0f, e - loopDuration_);
    loopReset_ = std::min(loopReset_, loopDuration_);
}

void LoopPlayer::StartJumpFade(float from, float to) noexcept {
    crossfading_ = true;
    fadeFrom_ = from;
    fadeTo_ = to;
    fadeCount_ = 0;
}

template <Resolution kResolution>
LoopPlayer::Frame LoopPlayer::Read(const AudioBuffer<kResolution>* view, int64_t position) const noexcept {
    const int32_t index = static_cast<int32_t>(position >> 12);
    // The low 12 bits are scaled up to a 16-bit fraction: position 34816 gives index 8 and
    // fraction 32768, one half.
    const uint16_t fraction = static_cast<uint16_t>((position & 0xFFF) << 4);
    const float left = view[0].ReadHermite(index, fraction);
    const float right = channels_ == 2 ? view[1].ReadHermite(index, fraction) : left;
    return {left, right};
}

template <Resolution kResolution>
void LoopPlayer::Play(const AudioBuffer<kResolution>* view, const Parameters& parameters, float* out,
                      uint64_t n) noexcept {
    TakeParameters(parameters);
    const float longestDelay = std::max(0.0f, std::floor(static_cast<float>(view->size() - kGuardSamples)));
    ClampToRing(longestDelay);
    if (parameters.freeze) {
        PlayFrozen(view, longestDelay, out, n);
    } else {
        PlayRecording(view, longestDelay, out, n);
    }
}

template <Resolution kResolution>
void LoopPlayer::PlayRecording(const AudioBuffer<kResolution>* view, float longestDelay, float* out,
                               uint64_t n) noexcept {
    const float target = position_ * longestDelay;
    const float jumpThreshold = 0.001f * longestDelay;
    // This block's input is already on the tape, so the write head is past it.
    const int64_t ringSize = view->size();
    // The last frame of the block at delay 0 lands 4 samples before the write head, the same base
    // the frozen loop uses.
    int64_t base = ringSize + view->writeHead() - static_cast<int64_t>(n) - 3;
    // Blocks longer than the distance to the ring start: move the base on by whole rings so that
    // no read index goes below 0 (the reads wrap to the same samples either way).
    if (base < ringSize) base += (2 * ringSize - base - 1) / ringSize * ringSize;

    for (uint64_t i = 0; i < n; ++i) {
        const int64_t t = base + static_cast<int64_t>(i);
        Frame frame;
        if (!fadeOnJump_) {
            if (snapDelay_) {
                snapDelay_ = false;
                currentDelay_ = target;
            } else {
                // The changing delay bends the pitch: a step of 10000 samples first moves it by
                // 0.5 per frame, so the tape reads at half speed when the delay grows and at 1.5
                // times when it shrinks.
                currentDelay_ += (target - currentDelay_) * kGlideCoefficient;
            }
            frame = Read(view, FixedPosition(t, currentDelay_));
        } else {
            if (snapDelay_) {
                snapDelay_ = false;
                currentDelay_ = target;
                crossfading_ = false;
            } else if (!crossfading_) {
                if (std::fabs(target - currentDelay_) > jumpThreshold) {
                    StartJumpFade(currentDelay_, target);
                } else {
                    currentDelay_ = target;
                }
            }
            if (crossfading_) {
                // Counting before use makes the first gain step 1/480 and lets frame 480 reach
                // exactly 1, which ends the fade.
                ++fadeCount_;
                const float g = std::min(1.0f, static_cast<float>(fadeCount_) / kJumpFadeFrames);
                const Frame from = Read(view, FixedPosition(t, fadeFrom_));
                const Frame to = Read(view, FixedPosition(t, fadeTo_));
                // Equal-power curves: the squared gains sum to 1, and halfway both are about
                // 0.707.
                const float fromGain = std::cos(g * kHalfPi);
                const float toGain = std::sin(g * kHalfPi);
                frame = {from.left * fromGain + to.left * toGain, from.right * fromGain + to.right * toGain};
                if (g >= 1.0f) {
                    currentDelay_ = fadeTo_;
                    crossfading_ = false;
                    // The head moved on during the fade: follow it at once.
                    if (std::fabs(target - fadeTo_) > jumpThreshold) StartJumpFade(fadeTo_, target);
                }
            } else {
                frame = Read(view, FixedPosition(t, currentDelay_));
            }
        }
        out[2 * i] = frame.left;
        out[2 * i + 1] = frame.right;
    }
    phase_ = 0.0f;
}

template <Resolution kResolution>
void LoopPlayer::PlayFrozen(const AudioBuffer<kResolution>* view, float longestDelay, float* out,
                            uint64_t n) noexcept {
    const float e = longestDelay;
    // The cube gives fine control over short loops: size 0 loops 1 % of the usable tape, 0.5 about
    // 13.4 % and 1 all of it.
    const float nextDuration = (0.01f + 0.99f * size_ * size_ * size_) * e;
    float nextPoint = position_ * e * 15.0f / 16.0f + 64.0f;
    // Keeps the whole segment within the usable tape. With e = 48000, position 1 and size 0.5, the
    // duration is 6420 and the point moves from 45064 to 41580.
    if (nextPoint + nextDuration >= e) nextPoint = e - nextDuration;
    const float increment = dspkit::SemitonesToRatio(pitch_);
    const int64_t base = static_cast<int64_t>(view->size()) + view->writeHead() - 4;

    for (uint64_t i = 0; i < n; ++i) {
        if (phase_ == 0.0f || phase_ >= loopDuration_) {
            // A new pass: the outgoing pass keeps playing past its end as the seam's tail.
            if (phase_ >= loopDuration_) loopReset_ = loopDuration_;
            loopReset_ = std::min(loopReset_, loopDuration_);
            // Uses the outgoing pass's values, so it must run before they are replaced below.
            // After a full pass loopReset_ equals loopDuration_, and the tail starts at the old
            // loopPoint_, just where that pass stopped.
            tailStart_ = loopDuration_ - loopReset_ + loopPoint_;
            phase_ = 0.0f;
            // Measured in tape samples, like phase_: at increment 0.5 the fade covers 32 samples
            // in 64 frames, at 2 it covers 64 samples in 32 frames.
            tailDuration_ = std::min(64.0f * increment, 64.0f);
            // Parameter changes apply at pass boundaries only.
            loopPoint_ = nextPoint;
            loopDuration_ = nextDuration;
        }
        phase_ += increment;
        const float gain = tailDuration_ == 0.0f ? 1.0f : std::clamp(phase_ / tailDuration_, 0.0f, 1.0f);
        // The offset shrinks as phase_ grows, so the segment plays forward in time from its oldest
        // sample.
        const Frame main = Read(view, FixedPosition(base, loopDuration_ - phase_ + loopPoint_));
        Frame frame = {main.left * gain, main.right * gain};
        if (gain != 1.0f) {
            const Frame tail = Read(view, FixedPosition(base, tailStart_ - phase_));
            frame.left += tail.left * (1.0f - gain);
            frame.right += tail.right * (1.0f - gain);
        }
        out[2 * i] = frame.left;
        out[2 * i + 1] = frame.right;
    }
}

// The template bodies are in this source file, so a further tape resolution needs its own
// instantiation here.
template void LoopPlayer::Play(const AudioBuffer<Resolution::Linear16>*, const Parameters&, float*,
                               uint64_t) noexcept;
template void LoopPlayer::Play(const AudioBuffer<Resolution::MuLaw8>*, const Parameters&, float*,
                               uint64_t) noexcept;

} // namespace texture
