#pragma once
// What the pointer is over, as a small comparable value: the hovered thing's code and the numbers
// its tooltip shows, each quantised to the resolution it is shown with. A frame whose key equals the
// last one's keeps the laid-out tooltip, so a steady readout costs one comparison a frame.
#include <cstdint>
#include <limits>

namespace MirelumeApp {

class QvBenchPoll;
enum class QvBenchStage : int;

struct QvBenchTipKey {
    // A value that is absent or shown as a dash.
    static constexpr std::int32_t kAbsent = std::numeric_limits<std::int32_t>::min();

    std::int8_t target = -1;
    std::int32_t v0 = kAbsent;
    std::int32_t v1 = kAbsent;
    std::int32_t v2 = kAbsent;
    std::int32_t v3 = kAbsent;
    bool flag = false;

    friend bool operator==(const QvBenchTipKey&, const QvBenchTipKey&) = default;

    // Nothing hovered.
    static constexpr QvBenchTipKey none() { return {}; }
    // Only a target; every value absent.
    static constexpr QvBenchTipKey only(int target) { return {static_cast<std::int8_t>(target)}; }

    // Tenths of a dB from -100 dB up; absent below or when not finite.
    static std::int32_t db(float x);
    // x times scale, clamped to +-1,000,000 and rounded half away from zero; absent when x is not
    // finite.
    static std::int32_t q(float x, float scale);

    // The stage card or column of `stage` (the delay has no readings: a constant key).
    static QvBenchTipKey stage(QvBenchStage stage, const QvBenchPoll& poll);
    // Modulation slot `lane` (0 ... 7).
    static QvBenchTipKey modLane(int lane, const QvBenchPoll& poll);
    // Voice slot `slot` (0 ... 3).
    static QvBenchTipKey voice(int slot, const QvBenchPoll& poll);
    // The auto-player's register display.
    static QvBenchTipKey autoRegister(const QvBenchPoll& poll);
    // The band spectrum (no values while the spectrum is unavailable).
    static QvBenchTipKey spectrum(const QvBenchPoll& poll);
    // The stereo field.
    static QvBenchTipKey stereoField(const QvBenchPoll& poll);
    // The bloom return.
    static QvBenchTipKey bloom(const QvBenchPoll& poll);
};

// Target codes of the hovered things.
namespace QvBenchTipTarget {
inline constexpr int kTimelineRow0 = 20;
inline constexpr int kGainReduction = 28;
inline constexpr int kHeadRow0 = 29;
inline constexpr int kNoteBand = 32;
inline constexpr int kModLane0 = 40;
inline constexpr int kVoice0 = 50;
inline constexpr int kAutoRegister = 58;
inline constexpr int kSpectrum = 60;
inline constexpr int kStereoField = 61;
inline constexpr int kRoll = 70;
inline constexpr int kTape = 72;
inline constexpr int kTapeHead = 73;
inline constexpr int kGrainField = 74;
inline constexpr int kHeadCard = 75;
inline constexpr int kMidiLog = 76;
inline constexpr int kBloom = 100;
} // namespace QvBenchTipTarget

// Whether the spectrum reads as missing this frame (the hit tests and the text agree on it).
bool benchSpectrumUnavailable(const QvBenchPoll& poll);

} // namespace MirelumeApp
