#include "model/SoundBrowserRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace MirelumeApp::SoundBrowserRules {

float heat(const OrvaneKit::OrvanePresetParams& params) {
    float h = params.bloom * 0.4f + params.cloudFeedback * 0.35f;
    if (params.parallelMode != 0) h += params.droneLevel * 0.25f;
    if (!std::isfinite(h)) return 0.0f;
    return std::clamp(h, 0.0f, 1.0f);
}

std::int64_t wholeTowardZero(float value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr float kLimit = 9223372036854775808.0f;
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value); // truncates toward zero
}

std::string paramSubtitle(const OrvaneKit::OrvanePresetParams& params) {
    std::string text = "Bloom " + std::to_string(wholeTowardZero(params.bloom * 100.0f)) +
                       "% \u00B7 Particles " + std::to_string(wholeTowardZero(params.textureMix * 100.0f)) +
                       "% \u00B7 Buf ";
    if (params.bufferSync) {
        text += "sync " + std::to_string(wholeTowardZero(params.bufferSyncBeats)) + " beat";
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1fs", static_cast<double>(params.bufferLengthSeconds));
        text += buffer;
    }
    return text;
}

namespace {

// The code point starting at `at` and its length in bytes; a byte that does not start a valid
// sequence decodes as itself with length 1 (and is never a space).
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t at) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) return {b0, 1};
    const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || at + len > s.size()) return {0xFFFFFFFF, 1};
    char32_t cp = b0 & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80) return {0xFFFFFFFF, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len};
}

// Tab and the space separators (general category Zs); line breaks are not among them.
bool isSpace(char32_t cp) {
    return cp == 0x09 || cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

} // namespace

std::string trimSpaces(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [cp, len] = decodeAt(text, begin);
        if (!isSpace(cp)) break;
        begin += len;
    }
    // The end of the last code point that is not a space.
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        const auto [cp, len] = decodeAt(text, at);
        at += len;
        if (!isSpace(cp)) end = at;
    }
    return std::string(text.substr(begin, end - begin));
}

SwatchColors swatchColors(float heat) {
    const float h = std::isfinite(heat) ? heat : 0.0f;
    auto limit = [](float c) { return std::min(c, 1.0f); };
    const std::array<float, 3> raw{0.05f + 0.67f * h, 0.17f + 0.07f * h, 0.2f - 0.06f * h};
    SwatchColors colors{};
    colors.base = {limit(raw[0]), limit(raw[1]), limit(raw[2])};
    colors.light = {limit(1.6f * raw[0] + 0.04f), limit(1.6f * raw[1] + 0.04f), limit(1.6f * raw[2] + 0.02f)};
    return colors;
}

double knobOffset(double width, float heat) {
    const double h = std::isfinite(heat) ? heat : 0.0;
    return (width - 8.0 - 7.0) * h;
}

std::string starAccessibleName(std::string_view name, bool favorite) {
    return favorite ? "Remove " + std::string(name) + " from favorites"
                    : "Add " + std::string(name) + " to favorites";
}

std::string deleteAccessibleName(std::string_view name) { return "Delete " + std::string(name); }

} // namespace MirelumeApp::SoundBrowserRules
