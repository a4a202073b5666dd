// The block renderer: one host block in, stereo out, through a fixed chain.
#include "OrvaneEngineImpl.h"
#include "dspkit/FourSamples.h"
#include "dspkit/SampleChecks.h"
#include "SoftLimiter.h"
#include "orvane.h"

#include "dspkit/Math.h"
#include "dspkit/TakeFlag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvane {

static_assert(OrvaneVoice::kLatencyFrames == ORVE_RESONATOR_LATENCY_FRAMES,
              "the published latency is the voice's step");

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
    takeStrumCharacter();
    autoSequencer.takeNoteTable();
    motor.rateHz = motorRateHz;
    motor.depth = motorDepth;
    ModTick(frames);
    if (dspkit::TakeFlag(exciterDirty)) applyExciter();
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

    // 1. Auto-player clock.
    autoPlayerStep(n);

    // 3. Sung voices (the bloom feedback of step 2 is a value of the control cell, taken below).
    const bool voicesSang = renderSungVoices(n);

    // 2. and 4. to 21., cut on the control grid.
    for (int32_t offset = 0; offset < n;) {
        const int32_t c = std::min(n - offset, kControlFrames - controlPhase);
        renderCellPiece(exciterIn, throughLeft, throughRight, effectMode, outL, outR, offset, c, voicesSang);
        offset += c;
    }
}

void OrvaneEngineImpl::startChainCell() noexcept {
    cellParity = resonatorParity;

    // 2. Bloom feedback from the previous cell's side chain.
    cellBloomGain = cellParity ? 0.0f : bloomAmount.load();
    cellFeedback = (bloomMeanL + bloomMeanR) * 0.5f * cellBloomGain;
    const float feedbackMagnitude = std::fabs(cellFeedback);
    feedbackFollower = feedbackMagnitude > feedbackFollower
                           ? feedbackMagnitude
                           : feedbackFollower + (feedbackMagnitude - feedbackFollower) * 0.05f;
    feedbackLevel = feedbackFollower;

    cellTextureMix = cellParity ? 0.0f : textureMix.load();
    if (!cellParity) {
        const OrvaneDelay::BlockSettings settings{delayMix,  delayFeedback, delayTimePosition,     delayTone,
                                                  delaySync, delayPingPong, autoSequencer.tempoBpm};
        cellDelayAudible = delay.updateBlock(settings);
        reverb.BeginCell(static_cast<uint64_t>(kControlFrames));
    }
}

void OrvaneEngineImpl::renderParticlesCell() noexcept {
    constexpr int32_t n = kControlFrames;
    std::fill_n(cloudOutL, n, 0.0f);
    std::fill_n(cloudOutR, n, 0.0f);
    if (cloudEngine != 0) {
        if (liveReel && liveReelLength > 0) {
            for (int32_t i = 0; i < n; ++i) liveReel->RecordSampleWithFeedback(cloudInL[i], cloudInR[i]);
            const int64_t behind = dspkit::TruncateToInt64((2.0 * textureSizeMs + 30.0) * 0.001 * sampleRate);
            const int64_t m = std::min(behind, liveReelLength - 1);
            const int64_t position = (liveReel->WriteIndex() + liveReelLength - m) % liveReelLength;
            granular.SetPlaybackPosition(dspkit::Clamp(
                static_cast<float>(static_cast<double>(position) / static_cast<double>(liveReelLength)), 0.0f,
                1.0f));
        }
        granular.Render(cloudOutL, cloudOutR, n);
    } else {
        texture.Process(cloudInL, cloudInR, cloudOutL, cloudOutR, static_cast<uint64_t>(n));
    }
    particlesDc.Process(cloudOutL, cloudOutR, n);
}

void OrvaneEngineImpl::renderCellPiece(const float* exciterIn, const float* throughLeft,
                                       const float* throughRight, bool effectMode, float* outLeft,
                                       float* outRight, int32_t offset, int32_t n, bool voicesSang) noexcept {
    if (controlPhase == 0) startChainCell();
    const bool parity = cellParity;
    const bool layerActive = parallelMode != 0 && !parity;
    const float bloomGain = cellBloomGain;
    const float feedback = cellFeedback;
    float* const resL = resonatorL.data() + offset;
    float* const resR = resonatorR.data() + offset;
    float* const exc = excitation.data() + offset;
    const float* const voice = voiceBus.data() + offset;
    float* const outL = outLeft + offset;
    float* const outR = outRight + offset;

    // 4. Excitation of voice A. Outside input is sanitised before the clamp, whose NaN
    //    rule would otherwise turn a NaN into full-scale excitation. The held bloom level reaches
    //    the voice through its feed, which starts from rest whenever the level comes back to it.
    bool bloomFeedsA = false;
    if (parity) {
        std::fill_n(exc, n, 0.0f);
    } else if (voicesSang && voiceSendToResonator > 0.0f) {
        for (int32_t i = 0; i < n; ++i)
            exc[i] = dspkit::Clamp(voice[i] * voiceSendToResonator, -0.85f, 0.85f);
    } else if (exciterIn) {
        for (int32_t i = 0; i < n; ++i)
            exc[i] = dspkit::Clamp(dspkit::Sanitize(exciterIn[offset + i]), -0.85f, 0.85f);
    } else if (bloomGain > 0.0f && !layerActive) {
        bloomFeedsA = true;
        playedFeed.Follow(voiceA.PlayedPitch());
        playedFeed.Fill(dspkit::Clamp(feedback, -0.85f, 0.85f), 0.85f, exc, n);
    } else {
        std::fill_n(exc, n, 0.0f);
    }
    if (!bloomFeedsA) playedFeed.Reset();

    // 5. to 12.
    const int32_t phase = controlPhase;
    renderResonatorSection(offset, n, parity, layerActive, feedback);
    const bool cellEnds = controlPhase == 0;

    // 13. Sung voice straight to the resonator bus.
    if (voicesSang && voiceSendDirect > 0.0f) {
        for (int32_t i = 0; i < n; ++i) {
            resL[i] += voice[i] * voiceSendDirect;
            resR[i] += voice[i] * voiceSendDirect;
        }
    }

    // 14. Particles input: the resonator bus, plus the through input when both sides are given.
    const bool hasThrough = throughLeft && throughRight;
    const float* particlesL = resL;
    const float* particlesR = resR;
    if (hasThrough || particlesResonatorSend != 1.0f) {
        float* const mL = mixL.data() + offset;
        float* const mR = mixR.data() + offset;
        for (int32_t i = 0; i < n; ++i) {
            mL[i] = resL[i] * particlesResonatorSend +
                    (hasThrough ? dspkit::Sanitize(throughLeft[offset + i]) : 0.0f);
            mR[i] = resR[i] * particlesResonatorSend +
                    (hasThrough ? dspkit::Sanitize(throughRight[offset + i]) : 0.0f);
        }
        particlesL = mL;
        particlesR = mR;
    }

    // 15. Particles stage: the previous cell's output plays; a complete cell goes in.
    std::copy_n(particlesL, n, cloudInL + phase);
    std::copy_n(particlesR, n, cloudInR + phase);
    std::copy_n(cloudOutL + phase, n, outL);
    std::copy_n(cloudOutR + phase, n, outR);
    scopeCloud.Write(outL, outR, n);
    if (cellEnds) renderParticlesCell();

    // 16. Bloom side chain (analysis only) on the fresh cell, averaged over a window of cells.
    if (bloomGain > 0.0f) {
        if (cellEnds) {
            bloom.Accumulate(cloudOutL, cloudOutR, kControlFrames, bloomSumL, bloomSumR);
            bloom.EndSpan(bloomGain, bloomSumL, bloomSumR, bloomMeanL, bloomMeanR);
        }
    } else {
        // Nothing reads it: rest, and start from silence (and a new window) later.
        bloom.ResetState();
        bloom.RestartWindow();
        bloomSumL = bloomSumR = 0.0;
        bloomMeanL = bloomMeanR = 0.0f;
    }

    // 17. Texture mix against the dry signal (the through path counts as dry in effect mode). With
    //     +0 on both sides and a mix within 0..1 every product and sum is +0: the output stays.
    const float* dryL = effectMode ? particlesL : resL;
    const float* dryR = effectMode ? particlesR : resR;
    const bool quiet = cellTextureMix >= 0.0f && cellTextureMix <= 1.0f && dspkit::AllPositiveZero(outL, n) &&
                       dspkit::AllPositiveZero(outR, n) && dspkit::AllPositiveZero(dryL, n) &&
                       dspkit::AllPositiveZero(dryR, n);
    if (!quiet) {
        const float m = cellTextureMix;
        // Four samples per vector, each as the plain loop computes it.
        using dspkit::LoadFour;
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            dspkit::StoreFour(outL + i, LoadFour(outL + i) * m + LoadFour(dryL + i) * (1.0f - m));
            dspkit::StoreFour(outR + i, LoadFour(outR + i) * m + LoadFour(dryR + i) * (1.0f - m));
        }
        for (; i < n; ++i) {
            outL[i] = outL[i] * m + dryL[i] * (1.0f - m);
            outR[i] = outR[i] * m + dryR[i] * (1.0f - m);
        }
    }

    // 18. Strum history.
    strum.pushHistory(outL, outR, n);

    // 19. Delay and reverb.
    if (parity) {
        scopeReverb.WriteZeros(n);
    } else if (quiet && !cellDelayAudible) {
        // Into the reverb goes +0, so its wet signal is its output itself (x - +0 is x).
        reverb.ProcessCellPiece(outL, outR, static_cast<uint64_t>(n));
        scopeReverb.Write(outL, outR, n);
    } else {
        if (cellDelayAudible) delay.process(outL, outR, n);
        float* const wetL = preReverbL.data() + offset;
        float* const wetR = preReverbR.data() + offset;
        std::copy_n(outL, n, wetL);
        std::copy_n(outR, n, wetR);
        reverb.ProcessCellPiece(outL, outR, static_cast<uint64_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            wetL[i] = outL[i] - wetL[i];
            wetR[i] = outR[i] - wetR[i];
        }
        scopeReverb.Write(wetL, wetR, n);
    }

    // 20. Sanitiser and soft limiter (which passes finite samples up to its threshold as they are).
    if (!dspkit::AllWithin(outL, n, kLimiterThreshold) || !dspkit::AllWithin(outR, n, kLimiterThreshold)) {
        for (int32_t i = 0; i < n; ++i) {
            outL[i] = SanitizeAndLimit(outL[i]);
            outR[i] = SanitizeAndLimit(outR[i]);
        }
    }

    // 21. Output and dry scopes.
    scopeOutput.Write(outL, outR, n);
    scopeDry.Write(resL, resR, n);
}

void OrvaneEngineImpl::startControlCell(bool layerActive) noexcept {
    // Layer voice B sounds a whole cell or none of it.
    layerRendersCell = layerActive || visualStrumCountdown.load(std::memory_order_relaxed) > 0;
    if (layerRendersCell && std::fabs(layerDampingTarget - layerDampingCurrent) > 0.00001f) {
        layerDampingCurrent += (layerDampingTarget - layerDampingCurrent) * 0.12f;
        voiceB.SetDamping(layerDampingCurrent);
    }
    if (layerRendersCell) layerFeed.Follow(voiceB.PlayedPitch());
    layerGainStart = droneGainRamp;
    layerGainTarget = layerActive ? droneLevel.load() : strumLayerGain;
    if (layerRendersCell) droneGainRamp = layerGainTarget;
    widthStart = voiceWidthRamp;
    widthTarget = voiceWidth;
    voiceWidthRamp = widthTarget;
    cellPeak = 0.0f;
}

void OrvaneEngineImpl::endControlCell() noexcept {
    // 11. Resonator envelope: rises at once, falls 3 % of the gap per cell.
    resonatorPeak = cellPeak > resonatorPeak ? cellPeak : resonatorPeak + (cellPeak - resonatorPeak) * 0.03f;
    resonatorEnvelope = resonatorPeak;

    // 12. Voice-table energies decay with the damping's ring time (2.303 as used, not ln 10).
    const float d = dspkit::Clamp(resonatorDamping.load(), 0.0f, 1.0f);
    const float ringSeconds = std::max(((1.0f - d) * 4.3f + 0.7f) / 2.303f, 0.001f);
    const float k =
        std::exp(-(static_cast<float>(kControlFrames) / static_cast<float>(sampleRate)) / ringSeconds);
    for (auto& e : energy) {
        const float decayed = e * k;
        e = decayed < 0.0001f ? 0.0f : decayed;
    }
}

void OrvaneEngineImpl::renderResonatorSection(int32_t offset, int32_t n, bool parity, bool layerActive,
                                              float feedback) noexcept {
    if (controlPhase == 0) startControlCell(layerActive);
    const int32_t phase = controlPhase;
    const float cell = static_cast<float>(kControlFrames);
    float* const resL = resonatorL.data() + offset;
    float* const resR = resonatorR.data() + offset;
    float* const exc = excitation.data() + offset;

    // 5. Strum, ducked by the resonator's recent level.
    const float duck = 1.0f / (1.0f + 2.5f * resonatorPeak);
    strum.render(exc, n, duck);
    if (!dspkit::AllWithin(exc, n, 6.0f))
        for (int32_t i = 0; i < n; ++i) exc[i] = dspkit::Clamp(exc[i], -6.0f, 6.0f);
    scopeExciter.Write(exc, nullptr, n);

    // 6. Voice A.
    voiceA.Render(exc, resL, resR, static_cast<std::size_t>(n));
    scopeResonatorA.Write(resL, resR, n);

    // 7. Layer voice B, fed the held bloom level through its high-pass, its gain ramped across the
    //    cell.
    if (layerRendersCell) {
        const float layerDrive = layerActive ? dspkit::Clamp(feedback * duck, -0.85f, 0.85f) : 0.0f;
        float* const lE = layerExcitation.data() + offset;
        float* const lL = layerL.data() + offset;
        float* const lR = layerR.data() + offset;
        layerFeed.Fill(layerDrive, 0.85f, lE, n);
        voiceB.Render(lE, lL, lR, static_cast<std::size_t>(n));
        const float g0 = layerGainStart;
        const float g1 = layerGainTarget;
        for (int32_t i = 0; i < n; ++i) {
            const float g = g0 + static_cast<float>(phase + i + 1) * (g1 - g0) / cell;
            lL[i] *= g;
            lR[i] *= g;
            resL[i] += lL[i];
            resR[i] += lR[i];
        }
        scopeResonatorB.Write(lL, lR, n);
        const int64_t strumCountdown = visualStrumCountdown.load(std::memory_order_relaxed);
        if (strumCountdown > 0)
            visualStrumCountdown.store(std::max<int64_t>(0, strumCountdown - n), std::memory_order_relaxed);
    } else {
        scopeResonatorB.WriteZeros(n);
    }

    // 8. Resonance tamer.
    if (!parity) tamer.Process(resL, resR, n);

    // 9. Stereo width, ramped across the cell. (NaN compares unequal, so it ramps out.)
    if (widthTarget != 1.0f || widthStart != 1.0f) {
        const float w0 = widthStart;
        const float widthStep = (widthTarget - w0) / cell;
        for (int32_t i = 0; i < n; ++i) {
            const float w = w0 + static_cast<float>(phase + i + 1) * widthStep;
            const float mid = (resL[i] + resR[i]) * 0.5f;
            const float side = (resL[i] - resR[i]) * 0.5f * w;
            resL[i] = mid + side;
            resR[i] = mid - side;
        }
    }

    // 10. Vibrato motor (a chunk never exceeds one cell, well under its 256-frame limit).
    if (motor.Tick(n)) {
        const float p = motor.gainStart, q = motor.gainEnd;
        for (int32_t i = 0; i < n; ++i) {
            const float g = p + static_cast<float>(i + 1) * (q - p) / static_cast<float>(n);
            resL[i] *= g;
            resR[i] *= g;
        }
        applyBrightnessWithMotor();
    } else if (motor.justStopped) {
        applyBrightnessWithMotor();
    }

    // A span of +0 peaks at 0, as the loop would find.
    const float peak = dspkit::AllPositiveZero(resL, n) && dspkit::AllPositiveZero(resR, n)
                           ? 0.0f
                           : blockPeak(resL, resR, n);
    cellPeak = std::max(cellPeak, peak);
    controlPhase += n;
    if (controlPhase == kControlFrames) {
        controlPhase = 0;
        endControlCell();
    }
}

} // namespace Orvane
