/*
 * Runs the base input stage with the effect's own exciter level and delays the through feed just
 * before the engine renders it. The block's buffers are reachable only through a pointer held
 * while the base processing runs. Two circular lines, sharing one position, carry the delayed
 * sound from block to block until a reset clears them.
 */
#include "EffectInputStage.h"

#include <algorithm>

namespace mirelume {

void EffectInputStage::process(OrvaneEngine* engine, const InputConnections& connections,
                               double* const* inputs, const ExciterChoice& choice, float toParticlesSend,
                               float toResonatorSend, double sampleRate, int n,
                               const BlockBuffers& buffers) noexcept {
    block_ = &buffers;
    InputStage::process(engine, connections, inputs, choice, toParticlesSend, toResonatorSend, sampleRate, n,
                        buffers);
    block_ = nullptr;
}

void EffectInputStage::reset() noexcept {
    InputStage::reset();
    lineLeft_.fill(0.0f);
    lineRight_.fill(0.0f);
    linePosition_ = 0;
    lineHoldsSound_ = false;
}

float EffectInputStage::exciterFeedLevel(float toResonatorSend) const noexcept { return toResonatorSend; }

void EffectInputStage::delayThrough(const float*& left, const float*& right, int n) noexcept {
    // Outside process() there are no buffers to work in, so the feed passes undelayed.
    if (!block_ || n <= 0) return;
    float* const bufferLeft = block_->effectLeft;
    float* const bufferRight = block_->effectRight;
    // One missing channel counts as no feed at all: both buffers are zeroed, and those zeros push
    // the tail out.
    if (!left || !right) {
        if (!lineHoldsSound_) {
            left = right = nullptr;
            return;
        }
        std::fill_n(bufferLeft, n, 0.0f);
        std::fill_n(bufferRight, n, 0.0f);
    }
    // The feed, when there is one, lives in these same buffers (the base stage wrote it there).
    int position = linePosition_;
    // Each slot gives up the sample stored one full turn earlier and takes the new one: with a
    // 4-frame line, frame 0 goes into slot 0 and comes out at frame 4, whatever the block sizes.
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(position);
        std::swap(bufferLeft[i], lineLeft_[k]);
        std::swap(bufferRight[i], lineRight_[k]);
        position = position + 1 == kThroughDelayFrames ? 0 : position + 1;
    }
    linePosition_ = position;
    const auto sounding = [](float x) { return x != 0.0f; };
    // Checked after the swaps, so a block that plays out the last of the tail is still rendered
    // and the next one without a feed gets null.
    lineHoldsSound_ = std::any_of(lineLeft_.begin(), lineLeft_.end(), sounding) ||
                      std::any_of(lineRight_.begin(), lineRight_.end(), sounding);
    left = bufferLeft;
    right = bufferRight;
}

void EffectInputStage::render(OrvaneEngine* engine, const float* exciter, const float* effectLeft,
                              const float* effectRight, float* outLeft, float* outRight, int n) noexcept {
    delayThrough(effectLeft, effectRight, n);
    orve_render_fx(engine, exciter, effectLeft, effectRight, outLeft, outRight, n);
}

} // namespace mirelume
