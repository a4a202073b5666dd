/*
 * Serves number texts from tables built once, so that drawing a label is a lookup. Each float
 * formatter rejects non-finite input, limits the value to its table's range, scales it to whole
 * steps and uses the rounded step plus an offset as index. The references returned point into
 * static storage and stay valid while the program runs. The two dB functions build new strings
 * instead, dbLabel on top of the tenths table and fmtDb by formatting.
 */
#include "signalbench/model/QvBenchLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeApp::QvBenchLabels {

namespace {

struct Tables {
    std::vector<std::string> ints, tenths, signed2, unit2, notes;

    Tables() {
        ints.reserve(421);
        for (int n = -120; n <= 300; ++n)
            ints.push_back(n < 0 ? kMinus + std::to_string(-n) : std::to_string(n));
        tenths.reserve(4201);
        for (int t = -1200; t <= 3000; ++t) {
            // The sign is written separately because the integer division drops it: -5 splits into
            // 0 and 5 and must still read as minus 0.5.
            const int a = std::abs(t);
            tenths.push_back((t < 0 ? std::string(kMinus) : std::string()) + std::to_string(a / 10) + "." +
                             std::to_string(a % 10));
        }
        signed2.reserve(1999);
        for (int c = -999; c <= 999; ++c) {
            const int a = std::abs(c);
            char digits[8];
            std::snprintf(digits, sizeof digits, "%d.%02d", a / 100, a % 100);
            signed2.push_back((c < 0 ? std::string(kMinus) : std::string("+")) + digits);
        }
        unit2.reserve(101);
        for (int u = 0; u <= 100; ++u) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%d.%02d", u / 100, u % 100);
            unit2.emplace_back(digits);
        }
        static constexpr const char* kPitch[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "A#", "B"};
        notes.reserve(128);
        // Twelve notes an octave, starting at -1: note 60 is 60 / 12 - 1 = 4, so "C4".
        for (int m = 0; m < 128; ++m)
            notes.push_back(std::string(kPitch[m % 12]) + std::to_string(m / 12 - 1));
    }
};

// Built once, on first use; a function-local static is initialised thread-safely.
const Tables& tables() {
    static const Tables t;
    return t;
}

// Callers get a reference, so the text needs storage that outlives the call.
const std::string& missing() {
    static const std::string text(kMissing);
    return text;
}

// The table index of a value already clamped to the table's range, rounded in single precision.
std::size_t indexOf(float scaled, int offset, int last) {
    // Rounding happens before the offset is added, which keeps halves symmetric about zero: -0.05
    // scales to -0.5, rounds to -1 and lands on tenths index 1199.
    const float r = std::round(scaled); // halves away from zero
    return static_cast<std::size_t>(std::clamp(static_cast<int>(r) + offset, 0, last));
}

} // namespace

const std::vector<std::string>& intLabels() { return tables().ints; }
const std::vector<std::string>& tenthsLabels() { return tables().tenths; }
const std::vector<std::string>& signed2Labels() { return tables().signed2; }
const std::vector<std::string>& unit2Labels() { return tables().unit2; }
const std::vector<std::string>& noteNames() { return tables().notes; }

const std::string& intLabel(long long n) {
    // Clamping comes before the addition, so even the extremes of long long cannot overflow; 500
    // reads as "300".
    return tables().ints[static_cast<std::size_t>(std::clamp<long long>(n, -120, 300) + 120)];
}

const std::string& tenths(float x) {
    if (!std::isfinite(x)) return missing();
    // The low end returns early and the high end is cut by min, so the float-to-int conversion in
    // indexOf stays in range.
    if (x < -120.0f) return tables().tenths.front();
    return tables().tenths[indexOf(std::min(x, 300.0f) * 10.0f, 1200, 4200)];
}

const std::string& signed2(float x) {
    if (!std::isfinite(x)) return missing();
    if (x < -9.99f) return tables().signed2.front();
    return tables().signed2[indexOf(std::min(x, 9.99f) * 100.0f, 999, 1998)];
}

const std::string& unit2(float x) {
    if (!std::isfinite(x)) return missing();
    if (x < 0.0f) return tables().unit2.front();
    return tables().unit2[indexOf(std::min(x, 1.0f) * 100.0f, 0, 100)];
}

std::string dbLabel(float db) {
    if (!std::isfinite(db) || db < -100.0f) return kMinusInfinity;
    // 0.05 is where tenths starts to round up to 0.1, so a smaller level reads "0.0" without a
    // plus.
    return db >= 0.05f ? "+" + tenths(db) : tenths(db);
}

std::string fmtDb(float db) {
    if (!std::isfinite(db) || db < -100.0f) return kMinusInfinity;
    char digits[32];
    // The magnitude is formatted alone so that the sign can be U+2212 instead of printf's hyphen.
    // Unlike dbLabel, the value is not limited to 300.
    std::snprintf(digits, sizeof digits, "%.1f", std::fabs(static_cast<double>(db)));
    return (db < 0.0f ? std::string(kMinus) : std::string("+")) + digits;
}

} // namespace MirelumeApp::QvBenchLabels
