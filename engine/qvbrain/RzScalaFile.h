#pragma once
// The scale of a tuning: cents of each degree above degree 0 and the period the degrees repeat
// in. Made from an equal division of the octave or parsed from Scala (.scl) text, which is
// outside input: anything malformed is rejected with a reason, and every accepted value is finite.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rz::tuning {

inline constexpr int kMaxScaleDegrees = 128;

struct RzScalaParse;

struct RzScalaFile {
    std::array<double, kMaxScaleDegrees> degreeCents{}; // entry 0 is always 0
    int32_t noteCount = 1;                              // degrees per period, 1..128 when valid
    double periodCents = 1200.0;

    // n equal steps per octave. Above 128 steps the first 128 are kept and the period shrinks
    // to match them, so every note still moves by one step of n. n <= 0 leaves no steps.
    static RzScalaFile equalTemperament(int n);

    // Description line, note count, then one pitch per line; see RzScalaParse for what is refused.
    static RzScalaParse parseScl(std::string_view text);

    // One pitch line in cents: "a/b" is a ratio, a number with "." is cents, a whole number is
    // a ratio over 1. Only the first word counts, so trailing remarks are ignored. Empty when the
    // line holds no number, a ratio is not positive, or the cents would not be finite.
    static std::optional<double> lineToCents(std::string_view line);
};

enum class RzScalaError : int32_t {
    None = 0,
    BadCount,       // the count line holds no number, a negative one, or one out of range
    BadPitch,       // a pitch line that lineToCents refuses
    MissingPitches, // fewer pitch lines than the count declares
};

struct RzScalaParse {
    RzScalaFile scale; // meaningful only when ok()
    RzScalaError error = RzScalaError::None;
    int line = 0; // 1-based line at fault; 0 when none or the text ended early

    bool ok() const { return error == RzScalaError::None; }
};

// Short English text for an error, for messages to the user.
const char* describe(RzScalaError error);

} // namespace rz::tuning
