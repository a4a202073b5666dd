#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "dspkit/Math.h"
#include "granular/GranularVoice.h"
#include "granular/ReelBuffer.h"
#include "granular/WindowTable.h"

namespace Daradazadod {

namespace {
constexpr float kOutputGain = 0.8f;
// Edge fades last 5 ms of the grain's own travel through the reel.
constexpr float kEdgeFadeSeconds = 0.005f;

// Below this the filter is all but transparent, so it is faded out of the path.
constexpr float kBypassCutoffHz = 19000.0f;
constexpr float kBypassResonance = 0.01f;

// 4-point, 3rd-order Hermite (Catmull-Rom) between x0 and x1.
inline float Hermite(const float x[4], float t) noexcept {
    const float c1 = 0.5f * (x[2] - x[0]);
    const float c2 = x[0] - 2.5f * x[1] + 2.0f * x[2] - 0.5f * x[3];
    const float c3 = 0.5f * (x[3] - x[0]) + 1.5f * (x[1] - x[2]);
    return ((c3 * t + c2) * t + c1) * t + x[1];
}

inline float SmoothStep(float x) noexcept { return x * x * (3.0f - 2.0f * x); }
} // namespace

void GranularVoice::RenderSilence(float* left, float* right, int32_t n, uint64_t loopLength) noexcept {
    std::memset(left, 0, sizeof(float) * static_cast<std::size_t>(n));
    std::memset(right, 0, sizeof(float) * static_cast<std::size_t>(n));
    publishedLoopLength_ = loopLength;
}

void GranularVoice::Render(float* left, float* right, int32_t frames) noexcept {
    if (left == nullptr || right == nullptr || frames <= 0) return;
    const int32_t n = std::min(frames, kMaxFrames);
    ReelBuffer* reel = reel_;
    const uint64_t loopLength = reel != nullptr ? reel->LoopLength() : 0;
    // Without material (no reel, no memory yet, or a loop too short to interpolate in) the block
    // is silent and no grain moves.
    if (loopLength <= 3 || !reel->HasStorage()) {
        RenderSilence(left, right, n, loopLength);
        return;
    }
    const ReelReader reader = reel->Reader();

    BlockSettings block;
    block.sampleRate = sampleRate_;
    block.loopLength = static_cast<float>(loopLength);
    block.reelRate = std::max(reel->SampleRate(), 1.0f);
    block.grainSeconds = dspkit::Clamp(grainSizeSeconds_.load(), 0.001f, 3.0f);
    block.overlap = overlap_;
    block.maxGrains = std::clamp(grainBudget_.load(), 0, kGrainSlots);
    // The spawn rate follows overlap / size, limited so that on average 85 % of the slots at most
    // are busy (fewer above 48 kHz, where each grain costs more samples).
    float density = dspkit::Clamp(block.overlap / block.grainSeconds, 0.1f, 512.0f);
    densityHz_ = density;
    const float cap = std::max(
        static_cast<float>(block.maxGrains) * 0.85f * std::min(48000.0f / block.sampleRate, 1.0f), 4.0f);
    density = std::max(std::min(cap / block.grainSeconds, density), 0.1f);
    block.spawnInterval = density <= 0.1f ? 10.0f * block.sampleRate : block.sampleRate / density;
    block.windowShape = windowShape_;
    block.windowShaping = WindowShapingOn(block.windowShape);

    if (filterDirty_.exchange(false, std::memory_order_acquire)) UpdateFilterParameters();
    const float cutoff = dspkit::Clamp(cutoffHz_.load(), 20.0f, 20000.0f);
    const float filterTarget = (cutoff >= kBypassCutoffHz && resonance_ <= kBypassResonance) ? 0.0f : 1.0f;
    const float filterStep = 1.0f / (0.001f * block.sampleRate);
    const bool running = running_;
    const bool silentReel = skipSilence_ && reel->Silent();

    // The live slots below the budget as bits, so that each sample visits only live grains (in
    // slot order, as the sums need); rebuilt after a spawn, cleared as grains end.
    static_assert(kGrainSlots <= 64, "one bit per slot");
    auto liveSlots = [&] {
        uint64_t bits = 0;
        for (int slot = 0; slot < block.maxGrains; ++slot)
            if (grains_[static_cast<std::size_t>(slot)].active) bits |= uint64_t{1} << slot;
        return bits;
    };
    uint64_t live = liveSlots();
    uint32_t active = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float gate = gate_.Process();

        if (running) {
            spawnCounter_ += 1.0f;
            bool spawned = false;
            while (spawnCounter_ >= block.spawnInterval) {
                SpawnGrain(block);
                spawned = true;
                spawnCounter_ = std::max(spawnCounter_ - block.spawnInterval, 0.0f);
            }
            if (spawned) live = liveSlots();
        }

        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        active = static_cast<uint32_t>(std::popcount(live));
        for (uint64_t rest = live; rest != 0; rest &= rest - 1) {
            const int slot = std::countr_zero(rest);
            Grain& grain = grains_[static_cast<std::size_t>(slot)];
            grain.active = RenderGrain(grain, reader, block, sumLeft, sumRight, silentReel);
            if (!grain.active) live &= ~(uint64_t{1} << slot);
        }

        float l = sumLeft * gate * kOutputGain;
        float r = sumRight * gate * kOutputGain;

        if (filterMix_ < filterTarget)
            filterMix_ = std::min(filterMix_ + filterStep, filterTarget);
        else if (filterMix_ > filterTarget)
            filterMix_ = std::max(filterMix_ - filterStep, filterTarget);
        if (filterMix_ > 0.0f) {
            float wetLeft = l;
            float wetRight = r;
            ProcessCurrentFilter(wetLeft, wetRight);
            if (filterMix_ >= 1.0f) {
                l = wetLeft;
                r = wetRight;
            } else {
                l += (wetLeft - l) * filterMix_;
                r += (wetRight - r) * filterMix_;
            }
        }
        left[i] = std::tanh(l);
        right[i] = std::tanh(r);
    }
    activeGrainCount_ = active;
    PublishGrains(block.loopLength, reel->Silent());
}

bool GranularVoice::RenderGrain(Grain& grain, const ReelReader& reader, const BlockSettings& block,
                                float& sumLeft, float& sumRight, bool silentReel) noexcept {

    // Grains never wrap around the circle: one that leaves its bounds ends.
    const float lo = grain.lowerBound;
    const float hi = std::min(grain.upperBound, block.loopLength);
    if (hi <= lo + 1.0f || grain.position < lo || grain.position >= hi) return false;

    // Fade out over the last 5 ms of travel before the end the grain is heading for.
    const float distance = grain.rate < 0.0f ? grain.position - lo : (hi - 1.0f) - grain.position;
    const float fadeLength = std::max(std::fabs(grain.rate) * block.sampleRate * kEdgeFadeSeconds, 1.0f);
    const float x = distance < 0.0f ? 0.0f : std::min(distance / fadeLength, 1.0f);
    grain.edgeGain = std::min(grain.edgeGain, SmoothStep(x));
    if (silentReel) {
        grain.position += grain.rate;
        grain.phase += grain.phaseIncrement;
        return grain.phase < 1.0f;
    }
    float e = (block.windowShaping ? window_.GetShaped(grain.phase, block.windowShape)
                                   : window_.Lookup(grain.phase)) *
              grain.amplitude;
    e *= grain.edgeGain;

    // Taps stay inside [ceil(lo), ceil(hi) - 1] so reads never leave the loop.
    const float first = std::ceil(lo);
    const float last = std::min(std::ceil(hi), block.loopLength) - 1.0f;
    const float p = std::clamp(grain.position, first, last);
    const auto firstIndex = static_cast<int64_t>(first);
    const auto lastIndex = static_cast<int64_t>(last);
    const int64_t index = std::clamp(static_cast<int64_t>(p), firstIndex, lastIndex);
    const float t = p - static_cast<float>(index);
    const int64_t taps[4] = {std::max(index - 1, firstIndex), index, std::min(index + 1, lastIndex),
                             std::min(index + 2, lastIndex)};
    float tapLeft[4];
    float tapRight[4];
    reader.ReadTaps(taps, tapLeft, tapRight);

    const float mono = 0.5f * (Hermite(tapLeft, t) + Hermite(tapRight, t)) * e;
    sumLeft += grain.gainLeft * mono;
    sumRight += grain.gainRight * mono;

    grain.position += grain.rate;
    grain.phase += grain.phaseIncrement;
    return grain.phase < 1.0f;
}

} // namespace Daradazadod
