#include "modulation/model/QvModText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace MirelumeApp::QvModText {

namespace {

std::string convert(double value, std::chars_format format, int precision) {
    // to_chars prints NaN and infinities as printf does in the C locale ("nan", "inf", "-inf").
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    if (result.ec != std::errc()) return {};
    return std::string(buffer.data(), result.ptr);
}

} // namespace

std::string fixed(double value, int decimals) { return convert(value, std::chars_format::fixed, decimals); }

std::string general(double value, int digits) { return convert(value, std::chars_format::general, digits); }

std::string percent(float value) { return fixed(static_cast<double>(value * 100.0f), 0) + "%"; }

} // namespace MirelumeApp::QvModText
