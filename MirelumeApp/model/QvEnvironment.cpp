/*
 * Copies the process's variables into a table and turns their text into switches, numbers and
 * intervals. The parsers take the text as a whole or give nothing, so a half-readable value never
 * counts as a number. `boundedOutsideInterval` accepts such an optional result directly and
 * settles the missing case with the caller's fallback.
 */
#include "model/QvEnvironment.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

extern char** environ; // NOLINT: POSIX names it so

namespace MirelumeApp {

namespace {

QvEnvironment readProcessEnvironment() {
    QvEnvironment env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        // Entries without "=" or with an empty name are skipped. The first "=" splits, so "A=b=c"
        // becomes "A" with the value "b=c".
        if (equals == std::string_view::npos || equals == 0) continue;
        // `emplace` keeps the first entry when a name occurs twice.
        env.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return env;
}

// from_chars takes no "+", but "+-1" must stay unreadable.
std::optional<std::string_view> withoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // "+5" goes on as "5"; a lone "+" is no number.
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace

const QvEnvironment& processEnvironment() {
    static const QvEnvironment env = readProcessEnvironment();
    return env;
}

std::optional<std::string_view> envValue(const QvEnvironment& env, std::string_view name) {
    const auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    // The view points into the table, so it is valid only while the table lives and the entry is
    // unchanged.
    return std::string_view(found->second);
}

// A missing variable gives an empty optional, which never equals "1", so it reads as off.
bool envSwitchOn(const QvEnvironment& env, std::string_view name) { return envValue(env, name) == "1"; }

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    const auto digits = withoutPlus(text);
    if (!digits) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
    // The end check refuses trailing text: "12x" parses 12 but stops before the "x".
    if (error != std::errc{} || end != digits->data() + digits->size()) return std::nullopt;
    return value;
}

std::optional<double> parseDecimalNumber(std::string_view text) {
    const auto digits = withoutPlus(text);
    if (!digits) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
    // Out of range reads as the infinity it overflows to, as a plain conversion would.
    if (error == std::errc::result_out_of_range && end == digits->data() + digits->size()) {
        // `from_chars` reports too large and too small with the same error and leaves `value`
        // alone, so the exponent's sign decides: "1e-999" gives 0.0 and "-1e999" gives -HUGE_VAL.
        const bool negative = digits->front() == '-';
        const auto exponent = digits->find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < digits->size() &&
                          (*digits)[exponent + 1] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (error != std::errc{} || end != digits->data() + digits->size()) return std::nullopt;
    return value;
}

double boundedOutsideInterval(std::optional<double> seconds, double fallback) {
    // The fallback is returned as given, without the bounds. A usable 0.01 becomes 0.05, and
    // 100000 becomes 86400.
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0.0) return fallback;
    return std::clamp(*seconds, kShortestOutsideInterval, kLongestOutsideInterval);
}

} // namespace MirelumeApp
