#include "RzScalaFile.h"

#include "ScalaLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rz::tuning {

namespace {

// A decimal number at the start of s; the text after it is ignored.
std::optional<double> leadingNumber(std::string_view s) {
    double value = 0.0;
    const auto [end, status] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (status != std::errc()) return std::nullopt;
    return value;
}

std::optional<double> ratioToCents(std::optional<double> numerator, std::optional<double> denominator) {
    if (!numerator || !denominator) return std::nullopt;
    const double a = *numerator, b = *denominator;
    // Zero, negative, infinite or NaN parts have no pitch (1/0, -3/2, 0).
    if (!(a > 0.0 && b > 0.0 && std::isfinite(a) && std::isfinite(b))) return std::nullopt;
    // Difference of logarithms: a huge numerator over a tiny denominator still gives finite cents.
    return 1200.0 * (std::log2(a) - std::log2(b));
}

std::string_view firstWord(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    line.remove_prefix(start);
    return line.substr(0, line.find_first_of(" \t"));
}

} // namespace

RzScalaFile RzScalaFile::equalTemperament(int n) {
    RzScalaFile scale;
    const int steps = std::min(n, kMaxScaleDegrees);
    for (int k = 0; k < steps; ++k) scale.degreeCents[static_cast<size_t>(k)] = k * 1200.0 / n;
    scale.noteCount = steps;
    scale.periodCents = n > kMaxScaleDegrees ? kMaxScaleDegrees * 1200.0 / n : 1200.0;
    return scale;
}

std::optional<double> RzScalaFile::lineToCents(std::string_view line) {
    const std::string_view word = firstWord(line);
    const size_t slash = word.find('/');
    if (slash != std::string_view::npos)
        return ratioToCents(leadingNumber(word.substr(0, slash)), leadingNumber(word.substr(slash + 1)));
    if (word.find('.') != std::string_view::npos) {
        const std::optional<double> cents = leadingNumber(word);
        if (!cents || !std::isfinite(*cents)) return std::nullopt;
        return cents;
    }
    return ratioToCents(leadingNumber(word), 1.0);
}

RzScalaParse RzScalaFile::parseScl(std::string_view text) {
    RzScalaParse result;
    RzScalaFile& scale = result.scale;
    const std::vector<ScalaLine> lines = scalaContentLines(text);
    // Line 0 is the description. Without a count line there are no pitches: one degree per octave.
    if (lines.size() < 2) return result;

    const std::string_view countText = lines[1].text;
    int declared = 0;
    const auto [end, status] =
        std::from_chars(countText.data(), countText.data() + countText.size(), declared);
    if (status != std::errc() || declared < 0) {
        result.error = RzScalaError::BadCount;
        result.line = lines[1].number;
        return result;
    }

    int nextDegree = 1;
    int pitchLines = 0;
    double lastCents = 1200.0;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::optional<double> cents = lineToCents(lines[i].text);
        if (!cents) {
            result.error = RzScalaError::BadPitch;
            result.line = lines[i].number;
            return result;
        }
        ++pitchLines;
        lastCents = *cents;
        if (nextDegree < declared && nextDegree < kMaxScaleDegrees) {
            scale.degreeCents[static_cast<size_t>(nextDegree)] = lastCents;
            scale.noteCount = nextDegree + 1;
            ++nextDegree;
        }
    }
    // A short file would leave the period on some inner degree and the degree count wrong.
    if (pitchLines < declared) {
        result.error = RzScalaError::MissingPitches;
        return result;
    }
    // The last pitch closes the period, even past the declared count.
    scale.periodCents = lastCents;
    return result;
}

const char* describe(RzScalaError error) {
    switch (error) {
        case RzScalaError::None:
            return "no error";
        case RzScalaError::BadCount:
            return "the note count is not a whole number from 0 up";
        case RzScalaError::BadPitch:
            return "a pitch line is not a cents value or a positive ratio";
        case RzScalaError::MissingPitches:
            return "the file has fewer pitches than its note count";
    }
    return "unknown error";
}

} // namespace rz::tuning
