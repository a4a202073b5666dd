#pragma once
// The ten places along the chain the bench meters, in signal order. Every per-stage array of the
// poller has ten entries indexed by the raw value.
#include <array>
#include <cstddef>
#include <optional>

namespace MirelumeApp {

enum class QvBenchStage : int { input, exciter, resA, resB, dry, cloud, delay, reverb, limiter, output };

inline constexpr int kBenchStageCount = 10;

inline constexpr std::array<QvBenchStage, kBenchStageCount> kBenchAllStages{
    QvBenchStage::input,   QvBenchStage::exciter, QvBenchStage::resA,  QvBenchStage::resB,
    QvBenchStage::dry,     QvBenchStage::cloud,   QvBenchStage::delay, QvBenchStage::reverb,
    QvBenchStage::limiter, QvBenchStage::output};

// The seven stages with an engine scope tap, in the order they are read.
inline constexpr std::array<QvBenchStage, 7> kBenchRingStages{
    QvBenchStage::exciter, QvBenchStage::resA,   QvBenchStage::resB,  QvBenchStage::dry,
    QvBenchStage::cloud,   QvBenchStage::reverb, QvBenchStage::output};

// The eight rows of the level timeline.
inline constexpr std::array<QvBenchStage, 8> kBenchTimelineRows{
    QvBenchStage::exciter, QvBenchStage::resA,  QvBenchStage::resB,   QvBenchStage::dry,
    QvBenchStage::cloud,   QvBenchStage::delay, QvBenchStage::reverb, QvBenchStage::output};

inline constexpr std::size_t benchIndex(QvBenchStage stage) { return static_cast<std::size_t>(stage); }

// The stage of a raw value; none outside 0 ... 9.
inline constexpr std::optional<QvBenchStage> benchStage(int raw) {
    if (raw < 0 || raw >= kBenchStageCount) return std::nullopt;
    return static_cast<QvBenchStage>(raw);
}

} // namespace MirelumeApp
