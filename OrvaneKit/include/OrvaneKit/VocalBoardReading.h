#pragma once
// What the sung voice is singing, decoded from one voice telemetry frame for the voice board.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace OrvaneKit {

struct VocalBoardReading {
    // Floats in one voice telemetry frame; shorter frames decode to the default reading.
    static constexpr std::size_t frameSize = 336;

    bool active = false;
    bool phraseMode = false;
    std::uint32_t noteSerial = 0;
    std::int64_t sungWord = -1;
    std::string sungText;

    // wordOf maps a syllable of the lyric text to its word index (the engine's numbering).
    static VocalBoardReading decode(std::span<const float> frame, bool ok, std::int64_t wordsSyllables,
                                    const std::function<std::int64_t(std::int64_t)>& wordOf);

    bool operator==(const VocalBoardReading&) const = default;
};

} // namespace OrvaneKit
