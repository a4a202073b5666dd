/*
 * Cuts Scala text at line feeds into trimmed, numbered views. They point into the caller's text,
 * which must outlive the returned lines.
 */
#include "ScalaLines.h"

namespace rz::tuning {

namespace {

std::string_view trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r\n";
    const size_t first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

} // namespace

std::vector<ScalaLine> scalaContentLines(std::string_view text) {
    std::vector<ScalaLine> lines;
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(start, end - start));
        // Counted before the skips below, so numbers still match the original text.
        ++number;
        start = end + 1;
        if (!line.empty() && line.front() == '!') continue;
        if (line.empty() && !lines.empty()) continue;
        lines.push_back({line, number});
    }
    return lines;
}

} // namespace rz::tuning
