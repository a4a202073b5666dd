#pragma once
// The numbers the bench shows, copied from the moving values at most 8 times a second (or at once
// when a stage wakes or a new smoothed value appears), so a drawn number holds still long enough
// to be read and its cached text image stays valid for several frames.
#include <array>
#include <cstdint>
#include <limits>

namespace MirelumeApp {

struct QvBenchLatched {
    static constexpr float kMinusInf = -std::numeric_limits<float>::infinity();
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

    std::array<float, 10> peakDb{kMinusInf, kMinusInf, kMinusInf, kMinusInf, kMinusInf,
                                 kMinusInf, kMinusInf, kMinusInf, kMinusInf, kMinusInf};
    std::array<float, 10> rmsDb{kMinusInf, kMinusInf, kMinusInf, kMinusInf, kMinusInf,
                                kMinusInf, kMinusInf, kMinusInf, kMinusInf, kMinusInf};
    // Not a number where the stage has no crest (silent, or not yet smoothed).
    std::array<float, 10> crestDb{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    std::array<float, 8> modValue{};
    std::array<float, 8> modPhase{};
    std::array<float, 4> voiceEnergy{};
    std::array<int, 3> headGrains{};
    std::array<float, 3> headPos{};
    std::array<float, 3> headVel{};
    std::array<float, 3> headPan{};
    int ringingVoices = 0;
    int grains = 0;
    float bpm = 0.0f;
    float cpuPercent = 0.0f;
    float costP50 = 0.0f;
    float costP99 = 0.0f;
    float correlation = 0.0f;
    float width = 0.0f;
    float bloom = 0.0f;
    float centroid = 0.0f;
    float flatness = 0.0f;
    float rolloff = 0.0f;
    float transientShare = 0.0f;
    // Raised by every latch: caches of drawn numbers compare it.
    std::uint32_t revision = 0;
};

} // namespace MirelumeApp
