#include "kit/model/OvType.h"

#include <array>
#include <utility>

namespace MirelumeApp::OvType {

std::string controlName(std::string_view label) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNames{{
        {"BRIGHT", "BRIGHTNESS"},
        {"HARD", "HARDNESS"},
        {"FDBK", "FEEDBACK"},
        {"DAMP", "DAMPING"},
        {"LEN", "LENGTH"},
        {"POLY", "VOICES"},
    }};
    std::string upper(label);
    // ASCII only: the abbreviations are ASCII, and other bytes must pass through untouched.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& [abbreviation, full] : kNames)
        if (upper == abbreviation) return std::string(full);
    return std::string(label);
}

} // namespace MirelumeApp::OvType
