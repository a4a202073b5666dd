#pragma once
// One sound of a lyric, written in IPA, with optional timing and articulation marks.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vocalith {

struct Segment {
    // Mark values of the four 8-bit marks below and of `boundary`.
    static constexpr std::uint8_t kMarked = 1;
    static constexpr std::uint8_t kMarkedNot = 0; // only `aspirated` uses it (marked unaspirated)
    static constexpr std::uint8_t kUnmarked = 2;

    std::optional<double> duration;       // seconds; absent = the planner's default for the sound
    std::optional<double> f0;             // Hz while the segment sounds; absent = the planner's pitch
    std::optional<double> vot;            // voice-onset time override of a stop, seconds
    std::string symbol;                   // IPA symbol, or "_" for a pause
    std::optional<std::uint8_t> stress;   // 0 none, 1 primary, 2 secondary; absent when not given
    std::uint8_t boundary = kUnmarked;    // 1 = a word or phrase boundary follows
    std::uint8_t aspirated = kUnmarked;   // 1 aspirated, 0 unaspirated, 2 not marked
    std::uint8_t nasalised = kUnmarked;   // 1 nasalised, 2 not marked
    std::uint8_t palatalised = kUnmarked; // 1 palatalised, 2 not marked
    std::uint8_t breathy = kUnmarked;     // 1 breathy, 2 not marked

    friend bool operator==(const Segment&, const Segment&) = default;
};

// A plain phoneme: no duration, pitch or VOT, every mark unmarked, the given stress.
inline Segment plain_segment(std::string symbol, std::optional<std::uint8_t> stress = 0) {
    Segment s;
    s.symbol = std::move(symbol);
    s.stress = stress;
    return s;
}

} // namespace vocalith
