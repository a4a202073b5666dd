/*
 * Reduces the poll's readings to tooltip keys, with one builder for each kind of hovered thing it
 * covers. A builder starts from `only`, which leaves every value absent, and then fills the fields
 * it has a reading for through `db`, `q` or a direct copy. The readings are those the texts in
 * QvBenchTips.cpp print, so a number added to such a text needs a place in its key, or the tooltip
 * can go stale.
 */
#include "signalbench/model/QvBenchTipKey.h"

#include "signalbench/model/QvBenchPoll.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace MirelumeApp {

namespace {

// Everything a key holds is far inside Int32, so the conversion after the clamp is exact.
constexpr float kLimit = 1'000'000.0f;

// `x` must not be NaN, which the clamp would pass on to an undefined conversion; both callers rule
// it out. Infinity is fine and ends at the limit.
std::int32_t roundedClamped(float x) {
    return static_cast<std::int32_t>(std::round(std::clamp(x, -kLimit, kLimit)));
}

} // namespace

// -12.34 dB becomes -123. The floor itself is kept: -100 gives -1000, while -100.1 and minus
// infinity are absent.
std::int32_t QvBenchTipKey::db(float x) {
    if (!std::isfinite(x) || x < -100.0f) return kAbsent;
    // A finite level above 100,000 dB only exists in crafted data; clamped like `q` so the
    // conversion stays defined.
    return roundedClamped(x * 10.0f);
}

std::int32_t QvBenchTipKey::q(float x, float scale) {
    if (!std::isfinite(x)) return kAbsent;
    const float scaled = x * scale;
    // A finite `x` can still overflow to infinity when scaled, which the clamp handles; NaN needs
    // its own test.
    if (std::isnan(scaled)) return kAbsent;
    return roundedClamped(scaled);
}

QvBenchTipKey QvBenchTipKey::stage(QvBenchStage stage, const QvBenchPoll& poll) {
    const auto s = benchIndex(stage);
    QvBenchTipKey key = only(static_cast<int>(s));
    if (stage == QvBenchStage::delay) return key;
    // The threshold, -100 dB, is the one `stageText` uses. At or below it peak, rms and crest stay
    // absent, but the hold in `v1` is still recorded.
    const bool signal = poll.level[s].peak > 1e-5f;
    const float peak = poll.latch.peakDb[s];
    if (signal) key.v0 = db(peak);
    key.v1 = db(std::max(peak, poll.meter[s].holdDb));
    if (stage != QvBenchStage::input && signal) key.v2 = db(poll.latch.rmsDb[s]);
    if (signal && std::isfinite(poll.latch.crestDb[s])) key.v3 = q(poll.latch.crestDb[s], 10.0f);
    key.flag = stage == QvBenchStage::limiter && poll.limiterKneeExceeded;
    return key;
}

QvBenchTipKey QvBenchTipKey::modLane(int lane, const QvBenchPoll& poll) {
    QvBenchTipKey key = only(QvBenchTipTarget::kModLane0 + lane);
    const QvBenchModSlotInfo& info = poll.modInfo[static_cast<std::size_t>(lane)];
    key.v0 = q(poll.latch.modValue[static_cast<std::size_t>(lane)], 1000.0f);
    key.v1 = q(poll.latch.modPhase[static_cast<std::size_t>(lane)], 1000.0f);
    const std::int32_t kind = info.kind == QvBenchModSlotInfo::Kind::lfo      ? 10'000'000
                              : info.kind == QvBenchModSlotInfo::Kind::euclid ? 20'000'000
                                                                              : 0;
    // Two decimal digits for each packed number, so that none runs into its neighbour.
    const auto small = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 99));
    };
    // Kind, hits, steps and shape share one integer: a euclid slot with 5 hits, 16 steps and shape
    // 2 gives 20,516,002. The largest sum, 29,999,099, fits easily.
    key.v2 = kind + 100'000 * small(info.hits) + small(info.shape) + 1000 * small(info.steps);
    // Routes and rate text have no field of their own, so a change in them reaches the key only by
    // way of the revision. Its low 32 bits are kept.
    key.v3 = poll.modRevision ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*poll.modRevision)) : -1;
    key.flag = info.bipolar;
    return key;
}

QvBenchTipKey QvBenchTipKey::voice(int slot, const QvBenchPoll& poll) {
    QvBenchTipKey key = only(QvBenchTipTarget::kVoice0 + slot);
    // A slot past the snapshot keeps every value absent, and `voiceText` then reports no snapshot.
    if (slot >= poll.voiceCount) return key;
    const auto i = static_cast<std::size_t>(slot);
    const QvVoiceSample& v = poll.voices[i];
    key.v0 = v.note;
    key.v1 = q(poll.latch.voiceEnergy[i], 1000.0f);
    key.v2 = std::bit_cast<std::int32_t>(v.generation);
    key.flag = v.gated;
    return key;
}

QvBenchTipKey QvBenchTipKey::autoRegister(const QvBenchPoll& poll) {
    QvBenchTipKey key = only(QvBenchTipTarget::kAutoRegister);
    key.v0 = std::bit_cast<std::int32_t>(poll.autoRegister);
    // Code 0 is the mode in which `registerText` decodes the register.
    key.v1 = poll.autoModeCode == 0 ? 1 : 0;
    key.v2 = std::bit_cast<std::int32_t>(poll.autoStep);
    key.flag = poll.autoRunning;
    return key;
}

bool benchSpectrumUnavailable(const QvBenchPoll& poll) {
    const QvBandSmoother& b = poll.bandSmooth;
    // A short gap does not count at once: the spectrum is missing after more than half a second,
    // or as soon as it has faded without being available.
    return b.unavailableSeconds > 0.5 || (b.isFaded && !b.available);
}

QvBenchTipKey QvBenchTipKey::spectrum(const QvBenchPoll& poll) {
    QvBenchTipKey key = only(QvBenchTipTarget::kSpectrum);
    if (benchSpectrumUnavailable(poll)) return key;
    key.v0 = q(poll.latch.centroid, 1000.0f);
    key.v1 = q(poll.latch.flatness, 1000.0f);
    key.v2 = q(poll.latch.rolloff, 1000.0f);
    // Tells an available spectrum whose three values are all absent from an unavailable one.
    key.flag = true;
    return key;
}

QvBenchTipKey QvBenchTipKey::stereoField(const QvBenchPoll& poll) {
    QvBenchTipKey key = only(QvBenchTipTarget::kStereoField);
    if (poll.correlationValid) key.v0 = q(poll.latch.correlation, 1000.0f);
    key.flag = poll.correlationApprox;
    return key;
}

QvBenchTipKey QvBenchTipKey::bloom(const QvBenchPoll& poll) {
    QvBenchTipKey key = only(QvBenchTipTarget::kBloom);
    // A bloom that is not finite (crafted data only) keeps an absent value rather than an undefined
    // conversion.
    key.v0 = q(poll.latch.bloom, 1000.0f);
    return key;
}

} // namespace MirelumeApp
