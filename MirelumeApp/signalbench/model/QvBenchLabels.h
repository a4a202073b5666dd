#pragma once
// The bench's numbers as text without formatting while a frame is drawn: five label tables built
// once (thread-safely, on first use) and formatters that clamp in floating point, round halves away
// from zero in single precision and index a table. Texts are UTF-8: negative numbers take U+2212
// MINUS SIGN, a missing value reads "—" (U+2014) and a level below -100 dB reads "—∞".
#include <array>
#include <string>
#include <vector>

namespace MirelumeApp {

namespace QvBenchLabels {

inline constexpr const char* kMinus = "\u2212";
inline constexpr const char* kMissing = "\u2014";
inline constexpr const char* kMinusInfinity = "\u2014\u221E";

// -120 ... 300 (421).
const std::vector<std::string>& intLabels();
// -120.0 ... 300.0 in tenths (4201).
const std::vector<std::string>& tenthsLabels();
// -9.99 ... +9.99 in hundredths, zero as +0.00 (1999).
const std::vector<std::string>& signed2Labels();
// 0.00 ... 1.00 in hundredths (101).
const std::vector<std::string>& unit2Labels();
// MIDI notes 0 ... 127: "C-1" ... "G9" (ASCII hyphen).
const std::vector<std::string>& noteNames();

const std::string& intLabel(long long n);
const std::string& tenths(float x);
const std::string& signed2(float x);
const std::string& unit2(float x);
// tenths of a level in dB with "+" from 0.05 up; "—∞" below -100 or when not finite.
std::string dbLabel(float db);
// "+%.1f" or "−%.1f" of a level in dB; "—∞" below -100 or when not finite. Formats: for tooltips,
// which build their texts only when they change.
std::string fmtDb(float db);

} // namespace QvBenchLabels

// The LFO shape names by a slot's shape number.
namespace QvModShapes {
inline constexpr std::array<const char*, 6> names{"SINE", "TRI", "SAW", "SQUARE", "RANDOM", "S&H"};
}

} // namespace MirelumeApp
