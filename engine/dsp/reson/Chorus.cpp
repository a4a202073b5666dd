#include "reson/Chorus.h"
#include "dspkit/WideClones.h"

#include "dspkit/FourSamples.h"
#include "dspkit/Math.h"
#include "dspkit/Tables.h"
#include "reson/Sample16.h"
#include "reson/Tables.h"

#include <cstring>
#include <tuple>
#include <type_traits>

namespace reson {
namespace {

constexpr int32_t kChorusMask = static_cast<int32_t>(Chorus::kMemorySize) - 1;
// About 0.2 Hz and 0.26 Hz at 48 kHz: two slow, unrelated sweeps.
constexpr float kRate1 = 4.17e-06f;
constexpr float kRate2 = 5.417e-06f;

} // namespace

void Chorus::Init(int16_t* memory) noexcept {
    memory_ = memory;
    writePtr_ = 0;
    phase1_ = phase2_ = 0.0f;
    amount_ = depth_ = 0.0f;
}

inline float Chorus::Read(float delay) const noexcept {
    // Held inside the line so that an extreme depth cannot read past it.
    const float d = dspkit::Clamp(delay, 0.0f, static_cast<float>(kMemorySize - 2));
    const int32_t whole = static_cast<int32_t>(d);
    const float fraction = d - static_cast<float>(whole);
    const float a = DecodeSample16(memory_[(writePtr_ + whole) & kChorusMask]);
    const float b = DecodeSample16(memory_[(writePtr_ + whole + 1) & kChorusMask]);
    return a + (b - a) * fraction;
}

namespace {

using Lanes = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));

// Taps of four frames read after the four frames' writes: the farthest delay whose two samples stay
// clear of the three later frames' writes (which wrap round to the line's last slots).
constexpr float kChorusFarthestTogether = static_cast<float>(Chorus::kMemorySize - 4);

using dspkit::ClampLanes;
using dspkit::Splat;

// dspkit::Interpolate(lut_sine, x, 4096) on each lane.
Lanes SineLanes(Lanes x) noexcept {
    constexpr int32_t kLast = static_cast<int32_t>(std::tuple_size_v<std::decay_t<decltype(lut_sine)>>) - 1;
    const Lanes position = ClampLanes(x * 4096.0f, 0.0f, static_cast<float>(kLast));
    const Ints index = __builtin_convertvector(position, Ints);
    const Lanes fraction = position - __builtin_convertvector(index, Lanes);
    Lanes a, b;
    for (int j = 0; j < 4; ++j) {
        const int32_t k = index[j] < kLast ? index[j] : kLast - 1;
        a[j] = lut_sine[static_cast<std::size_t>(k)];
        b[j] = lut_sine[static_cast<std::size_t>(k) + 1];
    }
    return index >= kLast ? Splat(lut_sine[static_cast<std::size_t>(kLast)]) : a + (b - a) * fraction;
}

} // namespace

DSPKIT_WIDE_CLONES void Chorus::Process(float* left, float* right, std::size_t n) noexcept {
    if (memory_ == nullptr) return;
    int16_t* const memory = memory_;
    // Chorus::Read on each lane, at the frames' write positions.
    auto read4 = [memory](Lanes delay, Ints writePtrs) noexcept {
        const Lanes d = ClampLanes(delay, 0.0f, static_cast<float>(kMemorySize - 2));
        const Ints whole = __builtin_convertvector(d, Ints);
        const Lanes fraction = d - __builtin_convertvector(whole, Lanes);
        const Ints at = writePtrs + whole;
        Ints a, b;
        for (int j = 0; j < 4; ++j) {
            a[j] = memory[at[j] & kChorusMask];
            b[j] = memory[(at[j] + 1) & kChorusMask];
        }
        const Lanes x = __builtin_convertvector(a, Lanes) * (1.0f / 32768.0f);
        const Lanes y = __builtin_convertvector(b, Lanes) * (1.0f / 32768.0f);
        return x + (y - x) * fraction;
    };

    // The sweep's state in locals while the groups run: the outputs may alias the members as far as
    // the compiler knows.
    int32_t writePtr = writePtr_;
    float phase1 = phase1_;
    float phase2 = phase2_;
    const float depth = depth_;
    const float amount = amount_;
    std::size_t i = 0;
    // Four frames at a time: their writes first, then their reads, the four taps' sweeps and reads
    // in the lanes of the four frames. A read closer to the line's end than three slots could find a
    // later frame's write there, so such frames go one by one; otherwise every read finds what it
    // finds frame by frame. The arithmetic of each lane is a frame's, in the same order.
    for (; i + 4 <= n; i += 4) {
        Ints writePtrs;
        Lanes phases1, phases2;
        for (int j = 0; j < 4; ++j) {
            writePtr = (writePtr - 1) & kChorusMask;
            writePtrs[j] = writePtr;
            phase1 = dspkit::WrapPhase(phase1 + kRate1);
            phase2 = dspkit::WrapPhase(phase2 + kRate2);
            phases1[j] = phase1;
            phases2[j] = phase2;
        }
        const Lanes s1 = SineLanes(phases1);
        const Lanes c1 = SineLanes(phases1 + 0.25f);
        const Lanes s2 = SineLanes(phases2);
        const Lanes c2 = SineLanes(phases2 + 0.25f);
        const Lanes delays[4] = {s1 * depth + 1200.0f, s2 * depth + 800.0f, c1 * depth + 800.0f,
                                 c2 * depth + 1200.0f};
        const Lanes farthest = Splat(kChorusFarthestTogether);
        const auto within =
            (delays[0] < farthest) & (delays[1] < farthest) & (delays[2] < farthest) & (delays[3] < farthest);
        if (!(within[0] && within[1] && within[2] && within[3])) {
            for (int j = 0; j < 4; ++j) {
                const std::size_t f = i + static_cast<std::size_t>(j);
                writePtr_ = writePtrs[j];
                memory[writePtr_] = EncodeSample16(0.5f * (left[f] + right[f]));
                const float wetLeft = 0.5f * Read(delays[0][j]) + 0.5f * Read(delays[1][j]);
                const float wetRight = 0.5f * Read(delays[2][j]) + 0.5f * Read(delays[3][j]);
                left[f] = wetLeft * amount + left[f] * (1.0f - 0.5f * amount);
                right[f] = wetRight * amount + right[f] * (1.0f - 0.5f * amount);
            }
            continue;
        }
        Lanes dryLeft, dryRight;
        std::memcpy(&dryLeft, left + i, sizeof dryLeft);
        std::memcpy(&dryRight, right + i, sizeof dryRight);
        const Lanes mixed = 0.5f * (dryLeft + dryRight);
        for (int j = 0; j < 4; ++j) memory[writePtrs[j]] = EncodeSample16(mixed[j]);
        const Lanes wetLeft = 0.5f * read4(delays[0], writePtrs) + 0.5f * read4(delays[1], writePtrs);
        const Lanes wetRight = 0.5f * read4(delays[2], writePtrs) + 0.5f * read4(delays[3], writePtrs);
        const float dryGain = 1.0f - 0.5f * amount;
        const Lanes outLeft = wetLeft * amount + dryLeft * dryGain;
        const Lanes outRight = wetRight * amount + dryRight * dryGain;
        std::memcpy(left + i, &outLeft, sizeof outLeft);
        std::memcpy(right + i, &outRight, sizeof outRight);
    }
    writePtr_ = writePtr;
    phase1_ = phase1;
    phase2_ = phase2;
    for (; i < n; ++i) {
        writePtr_ = (writePtr_ - 1) & kChorusMask;
        phase1_ = dspkit::WrapPhase(phase1_ + kRate1);
        phase2_ = dspkit::WrapPhase(phase2_ + kRate2);
        const float s1 = dspkit::Interpolate(lut_sine, phase1_, 4096.0f);
        const float c1 = dspkit::Interpolate(lut_sine, phase1_ + 0.25f, 4096.0f);
        const float s2 = dspkit::Interpolate(lut_sine, phase2_, 4096.0f);
        const float c2 = dspkit::Interpolate(lut_sine, phase2_ + 0.25f, 4096.0f);

        memory_[writePtr_] = EncodeSample16(0.5f * (left[i] + right[i]));
        const float wetLeft = 0.5f * Read(s1 * depth_ + 1200.0f) + 0.5f * Read(s2 * depth_ + 800.0f);
        const float wetRight = 0.5f * Read(c1 * depth_ + 800.0f) + 0.5f * Read(c2 * depth_ + 1200.0f);
        left[i] = wetLeft * amount_ + left[i] * (1.0f - 0.5f * amount_);
        right[i] = wetRight * amount_ + right[i] * (1.0f - 0.5f * amount_);
    }
}

} // namespace reson
