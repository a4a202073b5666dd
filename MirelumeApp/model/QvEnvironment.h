#pragma once
// The process environment as the editor's developer switches read it: a table taken once per
// process, so a switch cannot change under a running editor, plus the number rules the switches
// share. Everything takes the table as an argument so that tests hand in their own.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace MirelumeApp {

using QvEnvironment = std::map<std::string, std::string, std::less<>>;

// The process's variables, read on first use.
const QvEnvironment& processEnvironment();

std::optional<std::string_view> envValue(const QvEnvironment& env, std::string_view name);
// A switch is on only when its value is exactly "1" ("true" and "01" are off).
bool envSwitchOn(const QvEnvironment& env, std::string_view name);

// A whole decimal integer with an optional leading sign; no blanks, nothing after it, within 64 bits.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);
// A whole decimal number with an optional leading sign, exponent, "inf" or "nan"; no blanks.
std::optional<double> parseDecimalNumber(std::string_view text);

// Intervals that come from outside (variables, scripts) are held here: a timer spinning the main
// thread or one too long for the clock helps nobody.
inline constexpr double kShortestOutsideInterval = 0.05;
inline constexpr double kLongestOutsideInterval = 86400.0;

// A repeating interval from outside: unusable, not finite or not positive gives `fallback`, the
// rest is held within the bounds above.
double boundedOutsideInterval(std::optional<double> seconds, double fallback);

} // namespace MirelumeApp
