/*
 * Keeps the choices of one export and makes the estimate box's texts from them. Nothing is cached:
 * each text is worked out when asked for, so a view must read the texts again after a setter. The
 * Export button passes on the settings as they stand at the press.
 */
#include "export/model/QvExportSettingsModel.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

namespace {

const std::string kDash = "\xE2\x80\x94"; // U+2014

// `value` with `decimals` decimals, zeros at the end (and then a lone point) dropped.
std::string trimmed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

} // namespace

QvExportSettingsModel::QvExportSettingsModel(double duration,
                                             std::function<void(OrvaneKit::QvExportSettings)> onExport,
                                             std::function<void()> onCancel)
    : duration_(duration), onExport_(std::move(onExport)), onCancel_(std::move(onCancel)) {}

std::string QvExportSettingsModel::durationText() const {
    // Written as a negation so that NaN gets the dash too. An infinite duration passes here, but
    // formatDuration() returns an empty text for it.
    if (!(duration_ > 0.0)) return kDash;
    const std::string text = formatDuration(duration_);
    return text.empty() ? kDash : text;
}

std::string QvExportSettingsModel::estimateText() const {
    if (!(duration_ > 0.0)) return kDash;
    return formatBytes(settings_.estimatedBytes(duration_));
}

std::string QvExportSettingsModel::outputLine() const {
    const auto size = OrvaneKit::resolvedResolution(settings_.aspect, settings_.tier);
    std::string extension(OrvaneKit::fileExtension(settings_.format));
    // toupper() is defined only for unsigned char values and EOF, hence the inner cast.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::to_string(static_cast<long long>(size.width)) + " \xC3\x97 " +
           std::to_string(static_cast<long long>(size.height)) + ", " + extension;
}

void QvExportSettingsModel::exportPressed() const {
    if (onExport_) onExport_(settings_);
}

void QvExportSettingsModel::cancelPressed() const {
    if (onCancel_) onCancel_();
}

std::string QvExportSettingsModel::formatDuration(double seconds) {
    // Rounding comes before the split into minutes, so 59.6 becomes 60 and reads "1m", never
    // "60s".
    const double whole = std::round(seconds);
    // The bound keeps the cast below within the range of long long.
    if (!std::isfinite(whole) || std::fabs(whole) > 9.0e15) return {};
    const auto total = static_cast<long long>(whole);
    if (total < 60) return std::to_string(total) + "s";
    const long long minutes = total / 60, rest = total % 60;
    return rest == 0 ? std::to_string(minutes) + "m"
                     : std::to_string(minutes) + "m " + std::to_string(rest) + "s";
}

// Units are chosen by the rounded value: 999,499 bytes read "999 KB", but 999,500 would round to
// 1000 KB and so read "1 MB". Whole kilobytes have no decimal point, so trimmed() leaves the zeros
// of "120 KB" alone.
std::string QvExportSettingsModel::formatBytes(std::int64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    const double b = static_cast<double>(bytes);
    // Each unit holds what still reads below 1000 of it once rounded.
    if (std::round(b / 1e3) < 1000.0) return trimmed(std::round(b / 1e3), 0) + " KB";
    if (std::round(b / 1e5) / 10.0 < 1000.0) return trimmed(b / 1e6, 1) + " MB";
    if (std::round(b / 1e7) / 100.0 < 1000.0) return trimmed(b / 1e9, 2) + " GB";
    return trimmed(b / 1e12, 2) + " TB";
}

} // namespace MirelumeApp
