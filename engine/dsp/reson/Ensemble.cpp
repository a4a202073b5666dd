/*
 * Thickens a stereo signal by mixing in three moving delayed copies per side. Process records left
 * and right in two 16-bit circular lines that share one write position, then reads taps whose
 * delays follow a slow and a fast sine sweep, a third of a cycle apart. Each side takes two taps
 * from its own line and the third from the other side's. The write position and sweep phases carry
 * over between calls, so one call continues where the last ended. Init supplies the memory, and
 * while that is null Process leaves the buffers as they are.
 */
#include "reson/Ensemble.h"
#include "dspkit/WideClones.h"

#include <cstring>

#include "dspkit/Math.h"
#include "reson/Sample16.h"
#include "reson/Tables.h"

namespace reson {
namespace {

// Wrapping with a mask works only while kLineLength is a power of two.
constexpr int32_t kEnsembleMask = static_cast<int32_t>(Ensemble::kLineLength) - 1;
constexpr float kSlowRate = 1.57e-05f;  // about 0.75 Hz at 48 kHz
constexpr float kFastRate = 1.37e-04f;  // about 6.6 Hz
// 4096 / 3 rounded down, so three taps spread almost evenly over the cycle.
constexpr int32_t kThirdOfCycle = 1365; // sine table entries
constexpr float kCentreDelay = 1024.0f;
// Taps of four frames read after the four frames' writes: the farthest delay whose two samples stay
// clear of the three later frames' writes (which wrap round to the line's last slots).
constexpr float kEnsembleFarthestTogether = static_cast<float>(Ensemble::kLineLength - 4);

} // namespace

// The memory must hold two lines of kLineLength samples. It is not cleared here, so whatever it
// holds can be heard until it is overwritten. With amount 0 the dry signal passes at full gain.
void Ensemble::Init(int16_t* memory) noexcept {
    memory_ = memory;
    writePtr_ = 0;
    phase1_ = phase2_ = 0.0f;
    amount_ = depth_ = 0.0f;
}

// The write position moves downwards, so higher offsets are older samples. The upper bound keeps
// the second sample at or below the oldest slot instead of wrapping to the newest. A delay of
// 1024.25 gives three quarters of sample 1024 and one quarter of sample 1025.
inline float Ensemble::Read(const int16_t* line, float delay) const noexcept {
    const float d = dspkit::Clamp(delay, 0.0f, static_cast<float>(kLineLength - 2));
    const int32_t whole = static_cast<int32_t>(d);
    const float fraction = d - static_cast<float>(whole);
    const float a = DecodeSample16(line[(writePtr_ + whole) & kEnsembleMask]);
    const float b = DecodeSample16(line[(writePtr_ + whole + 1) & kEnsembleMask]);
    return a + (b - a) * fraction;
}

namespace {

using Lanes = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));

} // namespace

DSPKIT_WIDE_CLONES void Ensemble::Process(float* left, float* right, std::size_t n) noexcept {
    if (memory_ == nullptr) return;
    int16_t* lineLeft = memory_;
    int16_t* lineRight = memory_ + kLineLength;
    // Each frame's taps, as Read takes them, in the lanes of four frames.
    struct Taps {
        // Not yet wrapped: read4 masks it, and masks the neighbouring sample separately.
        Ints at;
        Lanes fraction;
    };
    auto tapsFor = [](Lanes delay, Ints writePtrs) noexcept {
        // dspkit::Clamp on each lane (a NaN takes the upper bound), then Read's truncation.
        const Lanes lo{};
        const Lanes hi{static_cast<float>(kLineLength - 2), static_cast<float>(kLineLength - 2),
                       static_cast<float>(kLineLength - 2), static_cast<float>(kLineLength - 2)};
        const Lanes upper = delay < hi ? delay : hi;
        const Lanes d = lo < upper ? upper : lo;
        const Ints whole = __builtin_convertvector(d, Ints);
        return Taps{writePtrs + whole, d - __builtin_convertvector(whole, Lanes)};
    };
    // The scaling has to match DecodeSample16, or grouped frames would differ from those read one
    // by one.
    auto read4 = [](const int16_t* line, const Taps& taps) noexcept {
        Ints a, b;
        for (int j = 0; j < 4; ++j) {
            a[j] = line[taps.at[j] & kEnsembleMask];
            b[j] = line[(taps.at[j] + 1) & kEnsembleMask];
        }
        const Lanes x = __builtin_convertvector(a, Lanes) * (1.0f / 32768.0f);
        const Lanes y = __builtin_convertvector(b, Lanes) * (1.0f / 32768.0f);
        return x + (y - x) * taps.fraction;
    };

    std::size_t i = 0;
    // Four frames at a time: their writes first, then their reads. A read closer to the line's end
    // than three slots could find a later frame's write there, so such frames go one by one;
    // otherwise every read finds what it finds frame by frame. The arithmetic of each lane is a
    // frame's, in the same order.
    const Lanes farthest{kEnsembleFarthestTogether, kEnsembleFarthestTogether, kEnsembleFarthestTogether,
                         kEnsembleFarthestTogether};
    for (; i + 4 <= n; i += 4) {
        Ints writePtrs;
        Lanes modulation[3];
        for (int j = 0; j < 4; ++j) {
            // Stepping down from slot 0 gives -1, which the mask turns into the last slot.
            writePtr_ = (writePtr_ - 1) & kEnsembleMask;
            writePtrs[j] = writePtr_;
            phase1_ = dspkit::WrapPhase(phase1_ + kSlowRate);
            phase2_ = dspkit::WrapPhase(phase2_ + kFastRate);
            const int32_t slowIndex = static_cast<int32_t>(phase1_ * 4096.0f);
            const int32_t fastIndex = static_cast<int32_t>(phase2_ * 4096.0f);
            for (int32_t k = 0; k < 3; ++k) {
                // The remainder wraps the tap's offset: index 3000 with k = 2 gives 5730, which
                // becomes entry 1634.
                const float slow = lut_sine[static_cast<std::size_t>((slowIndex + k * kThirdOfCycle) % 4096)];
                const float fast = lut_sine[static_cast<std::size_t>((fastIndex + k * kThirdOfCycle) % 4096)];
                modulation[k][j] = depth_ * slow + 0.1f * depth_ * fast + kCentreDelay;
            }
        }
        // The comparison is strict because a delay of exactly kLineLength - 4 would also read
        // offset kLineLength - 3, the slot the group's fourth frame writes as seen from its first.
        // A NaN fails it and takes the one-by-one path.
        const auto within =
            (modulation[0] < farthest) & (modulation[1] < farthest) & (modulation[2] < farthest);
        if (!(within[0] && within[1] && within[2] && within[3])) {
            for (int j = 0; j < 4; ++j) {
                const std::size_t f = i + static_cast<std::size_t>(j);
                // The sweep loop has already moved writePtr_ to the fourth frame, while Read works
                // from the member, so it is set back for each frame. It ends on the fourth again,
                // where the next group continues.
                writePtr_ = writePtrs[j];
                lineLeft[writePtr_] = EncodeSample16(left[f]);
                lineRight[writePtr_] = EncodeSample16(right[f]);
                const float wetLeft =
                    0.33f * (Read(lineLeft, modulation[0][j]) + Read(lineLeft, modulation[1][j]) +
                             Read(lineRight, modulation[2][j]));
                const float wetRight =
                    0.33f * (Read(lineRight, modulation[0][j]) + Read(lineRight, modulation[1][j]) +
                             Read(lineLeft, modulation[2][j]));
                left[f] = wetLeft * amount_ + left[f] * (1.0f - 0.5f * amount_);
                right[f] = wetRight * amount_ + right[f] * (1.0f - 0.5f * amount_);
            }
            continue;
        }
        // Short delays need these writes done first: the fourth frame at delay 1 reads what the
        // third has just stored.
        for (int j = 0; j < 4; ++j) {
            lineLeft[writePtrs[j]] = EncodeSample16(left[i + static_cast<std::size_t>(j)]);
            lineRight[writePtrs[j]] = EncodeSample16(right[i + static_cast<std::size_t>(j)]);
        }
        const Taps taps0 = tapsFor(modulation[0], writePtrs);
        const Taps taps1 = tapsFor(modulation[1], writePtrs);
        const Taps taps2 = tapsFor(modulation[2], writePtrs);
        const Lanes wetLeft =
            0.33f * (read4(lineLeft, taps0) + read4(lineLeft, taps1) + read4(lineRight, taps2));
        const Lanes wetRight =
            0.33f * (read4(lineRight, taps0) + read4(lineRight, taps1) + read4(lineLeft, taps2));
        Lanes dryLeft, dryRight;
        // Copied bytewise because the buffers need not be aligned for vectors.
        std::memcpy(&dryLeft, left + i, sizeof dryLeft);
        std::memcpy(&dryRight, right + i, sizeof dryRight);
        // The dry signal drops only to half: amount 1 gives the full wet sum plus 0.5 of the
        // input.
        const float dryGain = 1.0f - 0.5f * amount_;
        const Lanes outLeft = wetLeft * amount_ + dryLeft * dryGain;
        const Lanes outRight = wetRight * amount_ + dryRight * dryGain;
        std::memcpy(left + i, &outLeft, sizeof outLeft);
        std::memcpy(right + i, &outRight, sizeof outRight);
    }
    // The last one to three frames, or the whole call when n is below 4; n = 10 leaves two. Tap
    // routing, gains and sweep must stay equal to the grouped code above, or the sound would
    // change with the block length.
    for (; i < n; ++i) {
        writePtr_ = (writePtr_ - 1) & kEnsembleMask;
        phase1_ = dspkit::WrapPhase(phase1_ + kSlowRate);
        phase2_ = dspkit::WrapPhase(phase2_ + kFastRate);
        const int32_t slowIndex = static_cast<int32_t>(phase1_ * 4096.0f);
        const int32_t fastIndex = static_cast<int32_t>(phase2_ * 4096.0f);
        float modulation[3];
        for (int32_t k = 0; k < 3; ++k) {
            const float slow = lut_sine[static_cast<std::size_t>((slowIndex + k * kThirdOfCycle) % 4096)];
            const float fast = lut_sine[static_cast<std::size_t>((fastIndex + k * kThirdOfCycle) % 4096)];
            modulation[k] = depth_ * slow + 0.1f * depth_ * fast + kCentreDelay;
        }

        // Stored before the reads so that a delay of 0 finds the current sample.
        lineLeft[writePtr_] = EncodeSample16(left[i]);
        lineRight[writePtr_] = EncodeSample16(right[i]);
        const float wetLeft = 0.33f * (Read(lineLeft, modulation[0]) + Read(lineLeft, modulation[1]) +
                                       Read(lineRight, modulation[2]));
        const float wetRight = 0.33f * (Read(lineRight, modulation[0]) + Read(lineRight, modulation[1]) +
                                        Read(lineLeft, modulation[2]));
        left[i] = wetLeft * amount_ + left[i] * (1.0f - 0.5f * amount_);
        right[i] = wetRight * amount_ + right[i] * (1.0f - 0.5f * amount_);
    }
}

} // namespace reson
