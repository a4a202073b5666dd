#include "texture/GrainPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dspkit/Math.h"
#include "dspkit/Random.h"
#include "dspkit/Tables.h"
#include "texture/FastInverseSqrt.h"
#include "texture/SineTables.h"

namespace texture {

namespace {

// Semitones from the record; a non-finite pitch plays at the original speed.
float SafePitch(float pitch) noexcept { return std::isfinite(pitch) ? pitch : 0.0f; }

} // namespace

void GrainPlayer::Init(int32_t channels) noexcept {
    maxGrains_ = kMaxGrains;
    qualityThreshold_ = kQualityThreshold;
    channels_ = channels == 1 ? 1 : 2;
    liveGrains_ = 0.0f;
    gainNormalization_ = 1.0f;
    grainSizeHint_ = 1024.0f;
    seedPhasor_ = 0.0f;
    beatLocked_ = false;
    for (Grain& grain : grains_) grain.Reset();
    freeList_.fill(0);
    envelope_.fill(0.0f);
}

void GrainPlayer::ScheduleGrain(Grain& grain, const Parameters& parameters, int32_t preDelay,
                                int32_t ringSize, int32_t startHead, GrainQuality quality) noexcept {
    // Sizes and offsets in double: rings reach millions of samples, and size 1 should give exactly
    // a quarter of the ring.
    const double s = dspkit::Clamp(parameters.size, 0.0f, 1.0f);
    const double ring = ringSize;
    // 0.08 % of the ring at size 0 up to a quarter of it at size 1.
    double size = 0.0008 * ring * std::pow(312.5, s);

    const float pitch = SafePitch(parameters.pitch);
    const double ratio = dspkit::SemitonesToRatio(pitch);
    const double inverse = dspkit::SemitonesToRatio(-pitch);
    // A sped-up grain reads ratio * size samples; keep that within a quarter of the ring.
    if (ratio > 1.0 && 0.25 * ring * inverse < size) size = 0.25 * ring * inverse;
    grain.width = static_cast<int32_t>(size) & ~1;

    const float r1 = dspkit::Random::GetFloat();
    const float r2 = dspkit::Random::GetFloat();

    const float pan = (r2 - 0.5f) * dspkit::Clamp(parameters.stereoSpread, 0.0f, 1.0f) + 0.5f;
    if (channels_ == 2) {
        grain.gainLeft = pan < 0.5f ? 1.0f : 2.0f * (1.0f - pan);
        grain.gainRight = pan < 0.5f ? 2.0f * pan : 1.0f;
    } else {
        grain.gainLeft = dspkit::Interpolate(lut_sin, pan, 256.0f);
        grain.gainRight = dspkit::Interpolate(lut_sin, 1.0f + pan, 256.0f);
    }

    // Between ratio * size behind the head (the grain ends just before reaching it) and
    // ring - size behind it.
    const float position = dspkit::Clamp(parameters.position, 0.0f, 1.0f);
    const double q = dspkit::Clamp((r1 - 0.5f) * parameters.jitterSpan + position, 0.0f, 1.0f);
    const auto behind = static_cast<int64_t>(std::floor((ring - ratio * size - size) * q + ratio * size));
    const int64_t start = (static_cast<int64_t>(ringSize) + startHead - behind) % std::max(ringSize, 1);
    // A true modulo: the start never lies before index 0, so reads never count as negative.
    grain.firstSample = static_cast<int32_t>(start < 0 ? start + ringSize : start);

    grain.grainIncrement = static_cast<int32_t>(ratio * 65536.0);
    grain.grainPhase = 0;
    grain.preDelay = preDelay;
    grain.grainBufferSize = ringSize;
    grain.envelopePhase = 0.0f;
    // A grain shorter than two frames ends at its first frame instead of dividing by zero.
    grain.envelopeIncrement = grain.width >= 2 ? 2.0f / static_cast<float>(grain.width) : 2.0f;
    const float w = dspkit::Clamp(parameters.windowShape, 0.0f, 1.0f);
    if (w >= 0.5f) {
        grain.envelopeSmoothness = (w - 0.5f) * 2.0f;
        grain.envelopeSlope = 1.0f;
    } else {
        grain.envelopeSmoothness = 0.0f;
        grain.envelopeSlope = 0.5f / (w + 0.01f);
    }
    grain.active = true;
    grain.quality = quality;

    grainSizeHint_ += (static_cast<float>(size) - grainSizeHint_) * 0.1f;
}

template <Resolution kResolution>
void GrainPlayer::Play(const AudioBuffer<kResolution>* view, const Parameters& parameters, float* out,
                       uint64_t n) noexcept {
    const float overlap = dspkit::Clamp(parameters.overlap, 0.0f, 1.0f);
    const float target = static_cast<float>(maxGrains_) * overlap * overlap * overlap;
    float p = target / grainSizeHint_;
    const float spacing = target > 0.0f ? grainSizeHint_ / target : std::numeric_limits<float>::infinity();
    if (parameters.useDeterministicSeed) {
        p = -1.0f;
    } else {
        seedPhasor_ = -1000.0f;
    }

    int32_t idle = 0;
    for (int32_t i = 0; i < maxGrains_; ++i)
        if (!grains_[static_cast<std::size_t>(i)].active) freeList_[static_cast<std::size_t>(idle++)] = i;

    const int32_t ringSize = view->size();
    const int32_t head = view->writeHead();
    bool trigger = parameters.trigger;
    float phasor = seedPhasor_;
    {
        // The draws stay in a register; a seed hands the state to ScheduleGrain's draws and back.
        dspkit::Random::Run random;
        const bool chance = target > liveGrains_;
        for (uint64_t t = 0; t < n; ++t) {
            // Four frames at once while free running, as long as none of them starts a grain (a
            // full pool starts none): the four draws, the phasor's four steps and the seed tests of
            // the frame loop below, and nothing else happens on those frames.
            while (!beatLocked_ && !trigger && t + 4 <= n) {
                const dspkit::Random::Words4 words = random.PeekFourWords();
                const dspkit::Random::Floats4 r = dspkit::Random::WordsToFloats(words);
                const float p1 = phasor + 1.0f;
                const float p2 = p1 + 1.0f;
                const float p3 = p2 + 1.0f;
                const float p4 = p3 + 1.0f;
                if (idle > 0) {
                    const dspkit::Random::Floats4 phasors = {p1, p2, p3, p4};
                    const auto seeds = (phasors >= spacing) | ((r < p) & (chance ? -1 : 0));
                    if ((seeds[0] | seeds[1] | seeds[2] | seeds[3]) != 0) break;
                }
                random.Skip(words);
                phasor = p4;
                t += 4;
            }
            if (t == n) break;
            phasor += 1.0f;
            bool seed = false;
            if (!beatLocked_) {
                const float r = random.NextFloat();
                seed = phasor >= spacing || (r < p && target > liveGrains_);
            }
            if (trigger) {
                // The first seed of the block takes the trigger, whether or not a grain is free.
                seed = true;
                trigger = false;
            }
            if (seed && idle > 0) {
                const int32_t index = freeList_[static_cast<std::size_t>(idle - 1)];
                const GrainQuality quality =
                    idle > qualityThreshold_ ? GrainQuality::Hermite : GrainQuality::Linear;
                random.Flush();
                ScheduleGrain(grains_[static_cast<std::size_t>(index)], parameters, static_cast<int32_t>(t),
                              ringSize, head - static_cast<int32_t>(n) + static_cast<int32_t>(t), quality);
                random.Reload();
                phasor = 0.0f;
                --idle;
            }
        }
    }
    seedPhasor_ = phasor;

    std::fill(out, out + 2 * n, 0.0f);
    const float gain = NormalizationTarget(parameters, idle);
    // On a silent tape every grain would add exact zeros to the zeroed output, and any gain
    // leaves them zeros: only the grains and the gain smoothing move on.
    if (skipSilence_ && view[0].Silent() && (channels_ == 1 || view[1].Silent())) {
        AdvanceSilently(n, gain);
        return;
    }
    for (uint64_t done = 0; done < n; done += kMaxBlock)
        RenderGrains(view, out + 2 * done, std::min<uint64_t>(kMaxBlock, n - done));
    Normalize(gain, out, n);
}

template <Resolution kResolution>
void GrainPlayer::RenderGrains(const AudioBuffer<kResolution>* view, float* out, uint64_t n) noexcept {
    for (int32_t i = 0; i < maxGrains_; ++i) {
        Grain& grain = grains_[static_cast<std::size_t>(i)];
        if (!grain.active) continue; // an idle grain adds nothing: no call to find that out
        const bool hermite = grain.quality == GrainQuality::Hermite;
        if (channels_ == 2) {
            if (hermite) {
                grain.OverlapAdd<2, GrainQuality::Hermite>(view, out, envelope_.data(), n);
            } else {
                grain.OverlapAdd<2, GrainQuality::Linear>(view, out, envelope_.data(), n);
            }
        } else {
            if (hermite) {
                grain.OverlapAdd<1, GrainQuality::Hermite>(view, out, envelope_.data(), n);
            } else {
                grain.OverlapAdd<1, GrainQuality::Linear>(view, out, envelope_.data(), n);
            }
        }
    }
}

namespace {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// Four grains' envelopes over a silent tape, one lane each: the phase adds its increment on every
// frame from the lane's start until the addition that reaches 2 (which ends the grain and is kept),
// and `sounded` counts the frames before that one.
struct GrainLanes {
    Float4 phase;
    Float4 increment;
    Int4 begin;
    Int4 ended;
    Int4 sounded;

    void Step(Int4 now) noexcept {
        const Int4 moving = (now >= begin) & ~ended;
        const Float4 next = phase + increment;
        const Int4 ends = next >= Float4{2.0f, 2.0f, 2.0f, 2.0f};
        phase = reinterpret_cast<Float4>((reinterpret_cast<Int4>(next) & moving) |
                                         (reinterpret_cast<Int4>(phase) & ~moving));
        ended |= moving & ends;
        sounded -= moving & ~ends; // a true lane is -1
    }
};

// Frames from `now` on over which no moving lane of the vector can reach the end of its envelope:
// while a lane's phase p stays below 2 each addition of its increment d is off by at most 2^-24
// (half a unit in the last place below 2), so after m additions it is at most p + m (d + 2^-24).
inline int32_t FramesBeforeAnyEnd(const GrainLanes& lanes, int32_t now, int32_t limit) noexcept {
    int32_t frames = limit;
    for (int32_t k = 0; k < 4; ++k) {
        if (lanes.ended[k] != 0 || lanes.begin[k] > now) continue;
        const double room = 2.0 - static_cast<double>(lanes.phase[k]);
        const double step = static_cast<double>(lanes.increment[k]) + 0x1p-24;
        const double m = room / step - 1.0; // one addition of margin
        if (m < static_cast<double>(frames)) frames = m > 0.0 ? static_cast<int32_t>(m) : 0;
    }
    return frames;
}

// The first frame after `now` at which a lane of the vector that has not begun begins, or `limit`.
inline int32_t NextBegin(const GrainLanes& lanes, int32_t now, int32_t limit) noexcept {
    int32_t next = limit;
    for (int32_t k = 0; k < 4; ++k)
        if (lanes.begin[k] > now && lanes.begin[k] < next) next = lanes.begin[k];
    return next;
}

// Runs the lanes (at most two at once, kept in registers) over n frames; with kGain the gain
// smoothing of Normalize takes its steps in the same loop, so the chains overlap in time. Between
// the frames where a lane begins and before any lane could end, the masks stand still: those frames
// only add the increments of the moving lanes and count them, as Step would.
template <bool kGain>
void RunLanes(GrainLanes* lanes, int32_t count, uint64_t n, float target, float& gain) noexcept {
    // With no grains the loop only smooths the gain.
    GrainLanes a = count > 0 ? lanes[0] : GrainLanes{};
    GrainLanes b = count > 1 ? lanes[1] : GrainLanes{};
    float g = gain;
    const auto frames = static_cast<int32_t>(n);
    constexpr int32_t kShortest = 4; // shorter stretches take the plain steps
    for (int32_t t = 0; t < frames;) {
        const Int4 now = {t, t, t, t};
        int32_t end = std::min(NextBegin(a, t, frames), t + FramesBeforeAnyEnd(a, t, frames - t));
        if (count > 1)
            end = std::min({end, NextBegin(b, t, frames), t + FramesBeforeAnyEnd(b, t, frames - t)});
        if (end - t >= kShortest) {
            const Int4 movingA = (now >= a.begin) & ~a.ended;
            const Int4 movingB = (now >= b.begin) & ~b.ended;
            for (int32_t f = t; f < end; ++f) {
                if constexpr (kGain) g += (target - g) * 0.01f;
                a.phase = reinterpret_cast<Float4>((reinterpret_cast<Int4>(a.phase + a.increment) & movingA) |
                                                   (reinterpret_cast<Int4>(a.phase) & ~movingA));
                if (count > 1)
                    b.phase =
                        reinterpret_cast<Float4>((reinterpret_cast<Int4>(b.phase + b.increment) & movingB) |
                                                 (reinterpret_cast<Int4>(b.phase) & ~movingB));
            }
            const Int4 steps = {end - t, end - t, end - t, end - t};
            a.sounded += movingA & steps;
            if (count > 1) b.sounded += movingB & steps;
            t = end;
            continue;
        }
        const int32_t stop = std::min(frames, t + kShortest);
        for (; t < stop; ++t) {
            if constexpr (kGain) g += (target - g) * 0.01f;
            const Int4 frame = {t, t, t, t};
            a.Step(frame);
            if (count > 1) b.Step(frame);
        }
    }
    if (count > 0) lanes[0] = a;
    if (count > 1) lanes[1] = b;
    gain = g;
}

} // namespace

// Every live grain moves on exactly as OverlapAdd would move it over a tape that reads as zeros
// everywhere: the envelope phase by the same additions, the read position on every frame before
// the one that ends the grain; nothing is read. Four grains share a vector, each lane doing the
// scalar addition, and the gain smoothing of Normalize runs in the loop of the first grains.
void GrainPlayer::AdvanceSilently(uint64_t n, float gain) noexcept {
    constexpr int32_t kLanes = 4;
    // Only the entries of the live grains and their last vector's spare lanes are filled: clearing
    // the whole pool twice a block cost more than the silent grains' steps.
    alignas(16) std::array<float, kGrainPool> phase;
    alignas(16) std::array<float, kGrainPool> increment;
    alignas(16) std::array<int32_t, kGrainPool> begin;
    std::array<Grain*, kGrainPool> live;
    int32_t count = 0;
    for (int32_t i = 0; i < maxGrains_; ++i) {
        Grain& grain = grains_[static_cast<std::size_t>(i)];
        if (!grain.active) continue;
        const auto k = static_cast<std::size_t>(count++);
        live[k] = &grain;
        phase[k] = grain.envelopePhase;
        increment[k] = grain.envelopeIncrement;
        begin[k] =
            static_cast<int32_t>(std::min<uint64_t>(n, static_cast<uint64_t>(std::max(grain.preDelay, 0))));
    }
    const int32_t vectors = (count + kLanes - 1) / kLanes;
    for (int32_t k = count; k < vectors * kLanes; ++k) {
        // Spare lanes never begin.
        phase[static_cast<std::size_t>(k)] = 0.0f;
        increment[static_cast<std::size_t>(k)] = 0.0f;
        begin[static_cast<std::size_t>(k)] = static_cast<int32_t>(n);
    }
    std::array<GrainLanes, kGrainPool / kLanes> lanes;
    for (int32_t v = 0; v < vectors; ++v) {
        const auto k = static_cast<std::size_t>(v * kLanes);
        GrainLanes& l = lanes[static_cast<std::size_t>(v)];
        std::memcpy(&l.phase, phase.data() + k, sizeof l.phase);
        std::memcpy(&l.increment, increment.data() + k, sizeof l.increment);
        std::memcpy(&l.begin, begin.data() + k, sizeof l.begin);
        l.ended = Int4{};
        l.sounded = Int4{};
    }

    // A settled gain stays as it is; otherwise it takes the same steps as in Normalize.
    const bool settled = gainNormalization_ + (gain - gainNormalization_) * 0.01f == gainNormalization_;
    float g = gainNormalization_;
    for (int32_t v = 0; v < std::max(vectors, 1); v += 2) {
        const int32_t pair = std::min(2, vectors - v);
        if (v == 0 && !settled) {
            RunLanes<true>(lanes.data(), pair, n, gain, g);
        } else if (pair > 0) {
            RunLanes<false>(lanes.data() + v, pair, n, gain, g);
        }
    }
    gainNormalization_ = g;

    for (int32_t k = 0; k < count; ++k) {
        const GrainLanes& l = lanes[static_cast<std::size_t>(k / kLanes)];
        const int32_t lane = k % kLanes;
        Grain& grain = *live[static_cast<std::size_t>(k)];
        const int32_t started = begin[static_cast<std::size_t>(k)];
        if (grain.preDelay > 0) grain.preDelay -= started;
        if (started == static_cast<int32_t>(n)) continue; // still waiting: the envelope has not started
        grain.envelopePhase = l.phase[lane];
        grain.grainPhase +=
            static_cast<int64_t>(grain.grainIncrement) * static_cast<int64_t>(l.sounded[lane]);
        if (l.ended[lane] != 0) grain.active = false;
    }
}

float GrainPlayer::NormalizationTarget(const Parameters& parameters, int32_t idle) noexcept {
    // Grains that ended inside this block still count: they sounded in it.
    const auto live = static_cast<float>(maxGrains_ - idle);
    liveGrains_ += (live - liveGrains_) * (live > liveGrains_ ? 0.9f : 0.2f);
    float g = liveGrains_ <= 2.0f ? 1.0f : FastInverseSqrt(liveGrains_ - 1.0f);
    // Rounder windows lose level in the overlap; make up for it in proportion to the density.
    const float windowGain = dspkit::Clamp(1.0f + 2.0f * parameters.windowShape, 1.0f, 2.0f);
    g *= 1.0f + (windowGain - 1.0f) * dspkit::Clamp(parameters.overlap, 0.0f, 1.0f);
    return g;
}

void GrainPlayer::Normalize(float gain, float* out, uint64_t n) noexcept {
    for (uint64_t i = 0; i < n; ++i) {
        gainNormalization_ += (gain - gainNormalization_) * 0.01f;
        out[2 * i] *= gainNormalization_;
        out[2 * i + 1] *= gainNormalization_;
    }
}

template void GrainPlayer::Play(const AudioBuffer<Resolution::Linear16>*, const Parameters&, float*,
                                uint64_t) noexcept;
template void GrainPlayer::Play(const AudioBuffer<Resolution::MuLaw8>*, const Parameters&, float*,
                                uint64_t) noexcept;

} // namespace texture
