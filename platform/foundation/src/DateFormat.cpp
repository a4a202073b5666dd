/*
 * Writes a point in time as local-time text by walking a pattern from left to right: the groups
 * `yyyy`, `MM`, `dd`, `HH`, `mm` and `ss` become zero-padded numbers, and other characters pass
 * through unchanged.
 */
#include "foundation/DateFormat.h"

#include <ctime>

namespace foundation {

namespace {

// Pads with zeros to at least `width` digits and never cuts: 7 at width 2 gives "07", and -5 at
// width 4 gives "-0005", since the sign is added after the padding.
void appendNumber(std::string& out, long value, int width) {
    std::string digits;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the lowest `long` from overflowing.
    unsigned long magnitude =
        negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
    if (negative) out.push_back('-');
    out += digits;
}

} // namespace

std::string formatDate(std::chrono::system_clock::time_point time, std::string_view pattern) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) return {};
    std::string out;
    out.reserve(pattern.size() + 8);
    for (std::size_t i = 0; i < pattern.size();) {
        const std::string_view rest = pattern.substr(i);
        if (rest.starts_with("yyyy")) {
            appendNumber(out, 1900L + local.tm_year, 4);
            i += 4;
            continue;
        }
        struct Field {
            std::string_view letters;
            int value;
        };
        const Field fields[] = {{"MM", local.tm_mon + 1},
                                {"dd", local.tm_mday},
                                {"HH", local.tm_hour},
                                {"mm", local.tm_min},
                                {"ss", local.tm_sec}};
        bool matched = false;
        for (const Field& field : fields) {
            if (rest.starts_with(field.letters)) {
                appendNumber(out, field.value, 2);
                i += 2;
                matched = true;
                break;
            }
        }
        // Letters that form no whole group are plain text: in March, "MMM" gives "03M".
        if (!matched) out.push_back(pattern[i++]);
    }
    return out;
}

} // namespace foundation
