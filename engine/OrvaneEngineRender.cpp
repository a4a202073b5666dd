// The block renderer: one host block in, stereo out, through a fixed chain.
#include "OrvaneEngineImpl.h"
#include "SoftLimiter.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvane {

namespace {
inline const float* advance(const float* p, int32_t offset) noexcept { return p ? p + offset : nullptr; }

float blockPeak(const float* left, const float* right, int32_t n) noexcept {
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    return peak;
}
} // namespace

void OrvaneEngineImpl::Render(const float* exciterIn, const float* throughLeft, const float* throughRight,
                              bool effectMode, float* outLeft, float* outRight, int32_t frames) noexcept {
    if (frames < 1) return;
    if (maxBlock < 1) { // a failed preparation left no usable buffers
        std::fill_n(outLeft, frames, 0.0f);
        std::fill_n(outRight, frames, 0.0f);
        return;
    }
    // Editor gestures and exciter changes reach the voices here, on the audio thread.
    drainCommands();
    takeTuningLadder();
    motor.rateHz = motorRateHz;
    motor.depth = motorDepth;
    ModTick(frames);
    if (exciterDirty.exchange(false, std::memory_order_acq_rel)) applyExciter();
    const int32_t step = maxBlock < 2 ? 1 : maxBlock;
    stats.lastSubBlockCount = 0;
    for (int32_t offset = 0; offset < frames; offset += step) {
        const int32_t n = std::min(step, frames - offset);
        if (stats.lastSubBlockCount < static_cast<int32_t>(std::size(stats.lastSubBlocks)))
            stats.lastSubBlocks[stats.lastSubBlockCount++] = n;
        renderBlock(advance(exciterIn, offset), advance(throughLeft, offset), advance(throughRight, offset),
                    effectMode, outLeft + offset, outRight + offset, n);
    }
}

void OrvaneEngineImpl::renderBlock(const float* exciterIn, const float* throughLeft,
                                   const float* throughRight, bool effectMode, float* outL, float* outR,
                                   int32_t frames) noexcept {
    const int32_t n = std::min(frames, maxBlock);
    if (n < 1) return;
    const bool parity = resonatorParity;
    const bool layerActive = parallelMode != 0 && !parity;
    float* const resL = resonatorL.data();
    float* const resR = resonatorR.data();
    float* const exc = excitation.data();

    // 1. Auto-player clock.
    autoPlayerStep(n);

    // 2. Bloom feedback from the previous sub-block's side chain.
    const float bloomGain = parity ? 0.0f : bloomAmount.load();
    const float feedback = (bloomMeanL + bloomMeanR) * 0.5f * bloomGain;
    const float feedbackMagnitude = std::fabs(feedback);
    feedbackFollower = feedbackMagnitude > feedbackFollower
                           ? feedbackMagnitude
                           : feedbackFollower + (feedbackMagnitude - feedbackFollower) * 0.05f;
    feedbackLevel = feedbackFollower;

    // 3. Sung voices.
    const bool voicesSang = renderSungVoices(n);

    // 4. Excitation of voice A. Outside input is sanitised before the clamp, whose NaN
    //    rule would otherwise turn a NaN into full-scale excitation.
    if (parity) {
        std::fill_n(exc, n, 0.0f);
    } else if (voicesSang && voiceSendToResonator > 0.0f) {
        for (int32_t i = 0; i < n; ++i) exc[i] = voiceBus[i] * voiceSendToResonator;
    } else if (exciterIn) {
        for (int32_t i = 0; i < n; ++i) exc[i] = dspkit::Sanitize(exciterIn[i]);
    } else if (bloomGain > 0.0f && !layerActive) {
        std::fill_n(exc, n, feedback);
    } else {
        std::fill_n(exc, n, 0.0f);
    }
    for (int32_t i = 0; i < n; ++i) exc[i] = dspkit::Clamp(exc[i], -0.85f, 0.85f);

    // 5. Strum, ducked by the resonator's recent level.
    const float duck = 1.0f / (1.0f + 2.5f * resonatorPeak);
    strum.render(exc, n, duck);
    for (int32_t i = 0; i < n; ++i) exc[i] = dspkit::Clamp(exc[i], -6.0f, 6.0f);
    scopeExciter.Write(exc, nullptr, n);

    // 6. Voice A.
    voiceA.Render(exc, resL, resR, n);
    scopeResonatorA.Write(resL, resR, n);

    // 7. Layer voice B.
    const int64_t strumCountdown = visualStrumCountdown.load(std::memory_order_relaxed);
    if (layerActive || strumCountdown > 0) {
        if (std::fabs(layerDampingTarget - layerDampingCurrent) > 0.00001f) {
            layerDampingCurrent += (layerDampingTarget - layerDampingCurrent) * 0.12f;
            voiceB.SetDamping(layerDampingCurrent);
        }
        const float layerDrive = layerActive ? dspkit::Clamp(feedback * duck, -0.85f, 0.85f) : 0.0f;
        std::fill_n(layerExcitation.data(), n, layerDrive);
        float* const lL = layerL.data();
        float* const lR = layerR.data();
        voiceB.Render(layerExcitation.data(), lL, lR, n);
        const float target = layerActive ? droneLevel.load() : strumLayerGain;
        const float start = droneGainRamp;
        for (int32_t i = 0; i < n; ++i) {
            const float g = start + static_cast<float>(i + 1) * (target - start) / static_cast<float>(n);
            lL[i] *= g;
            lR[i] *= g;
            resL[i] += lL[i];
            resR[i] += lR[i];
        }
        scopeResonatorB.Write(lL, lR, n);
        droneGainRamp = target;
        if (strumCountdown > 0)
            visualStrumCountdown.store(std::max<int64_t>(0, strumCountdown - n), std::memory_order_relaxed);
    } else {
        scopeResonatorB.WriteZeros(n);
    }

    // 8. Resonance tamer.
    if (!parity) tamer.Process(resL, resR, n);

    // 9. Stereo width, ramped across the sub-block. (NaN compares unequal, so it ramps out.)
    if (voiceWidth != 1.0f || voiceWidthRamp != 1.0f) {
        const float w0 = voiceWidthRamp;
        const float widthStep = (voiceWidth - w0) / static_cast<float>(n);
        for (int32_t i = 0; i < n; ++i) {
            const float w = w0 + static_cast<float>(i + 1) * widthStep;
            const float mid = (resL[i] + resR[i]) * 0.5f;
            const float side = (resL[i] - resR[i]) * 0.5f * w;
            resL[i] = mid + side;
            resR[i] = mid - side;
        }
        voiceWidthRamp = voiceWidth;
    }

    // 10. Vibrato motor in chunks of at most 256 frames.
    for (int32_t chunkStart = 0; chunkStart < n; chunkStart += 256) {
        const int32_t c = std::min<int32_t>(256, n - chunkStart);
        const bool running = motor.Tick(c);
        if (running) {
            const float p = motor.gainStart, q = motor.gainEnd;
            for (int32_t i = 0; i < c; ++i) {
                const float g = p + static_cast<float>(i + 1) * (q - p) / static_cast<float>(c);
                resL[chunkStart + i] *= g;
                resR[chunkStart + i] *= g;
            }
            applyBrightnessWithMotor();
        } else if (motor.justStopped) {
            applyBrightnessWithMotor();
        }
    }

    // 11. Resonator envelope: rises at once, falls 3 % of the gap per sub-block.
    const float peak = blockPeak(resL, resR, n);
    resonatorPeak = peak > resonatorPeak ? peak : resonatorPeak + (peak - resonatorPeak) * 0.03f;
    resonatorEnvelope = resonatorPeak;

    // 12. Voice-table energies decay with the damping's ring time (2.303 as used, not ln 10).
    {
        const float d = dspkit::Clamp(resonatorDamping.load(), 0.0f, 1.0f);
        const float ringSeconds = std::max(((1.0f - d) * 4.3f + 0.7f) / 2.303f, 0.001f);
        const float k = std::exp(-(static_cast<float>(n) / static_cast<float>(sampleRate)) / ringSeconds);
        for (auto& e : energy) {
            const float decayed = e * k;
            e = decayed < 0.0001f ? 0.0f : decayed;
        }
    }

    // 13. Sung voice straight to the resonator bus.
    if (voicesSang && voiceSendDirect > 0.0f) {
        for (int32_t i = 0; i < n; ++i) {
            resL[i] += voiceBus[i] * voiceSendDirect;
            resR[i] += voiceBus[i] * voiceSendDirect;
        }
    }

    // 14. Particles input: the resonator bus, plus the through input when both sides are given.
    const bool hasThrough = throughLeft && throughRight;
    const float* particlesL = resL;
    const float* particlesR = resR;
    if (hasThrough || particlesResonatorSend != 1.0f) {
        float* const mL = mixL.data();
        float* const mR = mixR.data();
        for (int32_t i = 0; i < n; ++i) {
            mL[i] = resL[i] * particlesResonatorSend + (hasThrough ? dspkit::Sanitize(throughLeft[i]) : 0.0f);
            mR[i] =
                resR[i] * particlesResonatorSend + (hasThrough ? dspkit::Sanitize(throughRight[i]) : 0.0f);
        }
        particlesL = mL;
        particlesR = mR;
    }
    std::fill_n(outL, n, 0.0f);
    std::fill_n(outR, n, 0.0f);

    // 15. Particles stage.
    if (cloudEngine != 0) {
        if (liveReel && liveReelLength > 0) {
            for (int32_t i = 0; i < n; ++i) liveReel->RecordSampleWithFeedback(particlesL[i], particlesR[i]);
            const int64_t behind = dspkit::TruncateToInt64((2.0 * textureSizeMs + 30.0) * 0.001 * sampleRate);
            const int64_t m = std::min(behind, liveReelLength - 1);
            const int64_t position = (liveReel->WriteIndex() + liveReelLength - m) % liveReelLength;
            granular.SetPlaybackPosition(dspkit::Clamp(
                static_cast<float>(static_cast<double>(position) / static_cast<double>(liveReelLength)), 0.0f,
                1.0f));
        }
        granular.Render(outL, outR, n);
    } else {
        texture.Process(particlesL, particlesR, outL, outR, static_cast<uint64_t>(n));
    }
    scopeCloud.Write(outL, outR, n);

    // 16. Bloom side chain (analysis only).
    bloom.Analyze(outL, outR, n, bloomGain, bloomMeanL, bloomMeanR);

    // 17. Texture mix against the dry signal (the through path counts as dry in effect mode).
    {
        const float m = parity ? 0.0f : textureMix.load();
        const float* dryL = effectMode ? particlesL : resL;
        const float* dryR = effectMode ? particlesR : resR;
        for (int32_t i = 0; i < n; ++i) {
            outL[i] = outL[i] * m + dryL[i] * (1.0f - m);
            outR[i] = outR[i] * m + dryR[i] * (1.0f - m);
        }
    }

    // 18. Strum history.
    strum.pushHistory(outL, outR, n);

    // 19. Delay and reverb.
    if (parity) {
        scopeReverb.WriteZeros(n);
    } else {
        const OrvaneDelay::BlockSettings settings{delayMix,  delayFeedback, delayTimePosition,     delayTone,
                                                  delaySync, delayPingPong, autoSequencer.tempoBpm};
        if (delay.updateBlock(settings)) delay.process(outL, outR, n);
        std::copy_n(outL, n, preReverbL.data());
        std::copy_n(outR, n, preReverbR.data());
        reverb.Process(outL, outR, static_cast<uint64_t>(n));
        float* const wetL = preReverbL.data();
        float* const wetR = preReverbR.data();
        for (int32_t i = 0; i < n; ++i) {
            wetL[i] = outL[i] - wetL[i];
            wetR[i] = outR[i] - wetR[i];
        }
        scopeReverb.Write(wetL, wetR, n);
    }

    // 20. Sanitiser and soft limiter.
    for (int32_t i = 0; i < n; ++i) {
        outL[i] = SanitizeAndLimit(outL[i]);
        outR[i] = SanitizeAndLimit(outR[i]);
    }

    // 21. Output and dry scopes.
    scopeOutput.Write(outL, outR, n);
    scopeDry.Write(resL, resR, n);
}

} // namespace Orvane
