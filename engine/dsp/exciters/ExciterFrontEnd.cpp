/*
 * Renders a voice's excitation block: each slot fills a buffer, and the envelope is stepped once
 * per output sample to scale their mix. The envelope's stage also decides when the slots are asked
 * to strike and whether a block can be skipped as silence.
 */
#include "exciters/ExciterFrontEnd.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dspkit/Math.h"

namespace Orvane {

void ExciterFrontEnd::SetMix(float mix) noexcept {
    mix_ = dspkit::Clamp(mix, 0.0f, 1.0f);
    // The end points are set exactly because cos of a rounded half pi is not quite zero. In
    // between the squared gains sum to 1: a mix of 0.5 gives about 0.707 for both.
    if (mix_ <= 0.0f) {
        gainA_ = 1.0f;
        gainB_ = 0.0f;
    } else if (mix_ >= 1.0f) {
        gainA_ = 0.0f;
        gainB_ = 1.0f;
    } else {
        constexpr float kHalfPi = 1.57079632679489661923f;
        gainA_ = std::cos(kHalfPi * mix_);
        gainB_ = std::sin(kHalfPi * mix_);
    }
}

void ExciterFrontEnd::Start(float note, float velocity, int32_t delaySamples) noexcept {
    slotA.Start(note, velocity);
    slotB.Start(note, velocity);
    envelope.Start(delaySamples);
    peakLatched_ = false;
}

void ExciterFrontEnd::Reset() noexcept {
    slotA.Deactivate();
    slotB.Deactivate();
    envelope.Reset();
}

void ExciterFrontEnd::Render(float* out, std::size_t n) noexcept {
    if (n == 0) return;
    const std::size_t m = std::min(n, kMaxBlock);
    std::fill(out + m, out + n, 0.0f);

    // Strike once per note, as the envelope leaves its attack (or skips it on an early release).
    const int32_t stage = envelope.stage();
    // The stage is read at the start of the block, so an attack that peaks inside one block
    // strikes at the start of the next, before the slots render.
    if (!peakLatched_ && (stage == ExciterEnvelope::kDecay || stage == ExciterEnvelope::kSustain ||
                          stage == ExciterEnvelope::kRelease)) {
        slotA.RequestRisingEdge();
        slotB.RequestRisingEdge();
        peakLatched_ = true;
    }
    // SkipDelay must stay last because it uses up delay time. With both slots off neither it nor
    // Next runs, so the envelope stands still.
    if (envelope.IsIdle() || IsEmpty() || envelope.SkipDelay(static_cast<int32_t>(m))) {
        std::fill(out, out + m, 0.0f);
        return;
    }

    slotA.Render(out, m);
    if (slotB.kind() != kSlotOff) {
        std::array<float, kMaxBlock> scratch;
        slotB.Render(scratch.data(), m);
        for (std::size_t i = 0; i < m; ++i) {
            out[i] = envelope.Next() * (out[i] * gainA_ + scratch[i] * gainB_);
        }
    } else {
        // Slot A alone ignores the mix.
        for (std::size_t i = 0; i < m; ++i) out[i] = envelope.Next() * out[i];
    }
}

} // namespace Orvane
