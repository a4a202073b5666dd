#include "visualizers/SplitFlapWordFilter.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace MirelumeApp::SplitFlapWordFilter {

// The built-in list's text, generated at build time from resources/ProfanityBlocklist.txt.
std::string_view embeddedBlocklist();

namespace {

// One code point decoded from well-formed UTF-8 at `at` (which advances past it); none for an
// ill-formed sequence: a stray continuation byte, a truncated sequence, an overlong form, a
// surrogate or anything above U+10FFFF.
std::optional<char32_t> decode(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(at + i);
        if ((b & 0xC0u) != 0x80u) return std::nullopt;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    at += length;
    return cp;
}

bool isLineEnd(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Tabs and the space separators of Unicode (line ends are gone by the time a line is trimmed).
bool isSpace(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::vector<std::string> loadBlocklist(std::string_view text) {
    struct Piece {
        std::size_t begin, end;
        bool space;
    };
    std::vector<std::string> lines;
    std::vector<Piece> line;
    const auto finish = [&] {
        std::size_t first = 0, last = line.size();
        while (first < last && line[first].space) ++first;
        while (last > first && line[last - 1].space) --last;
        if (first < last)
            lines.emplace_back(text.substr(line[first].begin, line[last - 1].end - line[first].begin));
        line.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t begin = at;
        const auto cp = decode(text, at);
        if (!cp) return {};
        if (isLineEnd(*cp)) {
            finish();
        } else {
            line.push_back({begin, at, isSpace(*cp)});
        }
    }
    finish();
    return lines;
}

std::vector<std::string> loadBlocklistFile(const std::filesystem::path& path) {
    // Only a regular file is read (a directory opens but fails mid-read), and a stream error of
    // any kind gives no list rather than an exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return {};
        return loadBlocklist(text);
    } catch (...) {
        return {};
    }
}

std::string_view builtInBlocklistText() { return embeddedBlocklist(); }

const std::vector<std::string>& blocked() {
    static const std::vector<std::string> list = loadBlocklist(embeddedBlocklist());
    return list;
}

const std::unordered_set<std::string_view>& fallbackWordExclusions() {
    static const std::unordered_set<std::string_view> words = {
        "MURDER",   "MADNESS",      "CURSE",  "DEVIL",     "KILLED",        "DESPAIR",
        "DREADFUL", "SLAUGHTERING", "INJURY", "IGNORANCE", "ANNIHILATIONS",
    };
    return words;
}

} // namespace MirelumeApp::SplitFlapWordFilter
