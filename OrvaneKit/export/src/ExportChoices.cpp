/*
 * Holds the fixed choices for an exported movie (shape, resolution and container) as tables, and
 * derives texts, pixel sizes and a size estimate from them. Each enumeration value picks its table
 * row by number, while stored raw texts are matched by searching the same rows, so both directions
 * share one table. The size estimate adds a constant audio rate to the tier's video rate.
 */
#include "OrvaneKit/export/ExportChoices.h"

#include <cmath>
#include <limits>

namespace OrvaneKit {

namespace {

struct AspectRow {
    ExportAspectPreset value;
    std::string_view raw, label;
};
struct TierRow {
    ExportResolutionTier value;
    std::string_view raw, label;
    double shortSide, longSide, mbps;
};
struct FormatRow {
    ExportContainerFormat value;
    std::string_view raw, label;
};

// Rows are looked up by the enumerator's number, so their order must follow the enumeration's.
constexpr AspectRow aspects[] = {{ExportAspectPreset::vertical, "vertical", "Portrait (9:16)"},
                                 {ExportAspectPreset::square, "square", "Square (1:1)"},
                                 {ExportAspectPreset::landscape, "landscape", "Landscape (16:9)"}};
constexpr TierRow tiers[] = {{ExportResolutionTier::hd1080, "hd1080", "1080p", 1080.0, 1920.0, 10.0},
                             {ExportResolutionTier::uhd4k, "uhd4k", "4K", 2160.0, 3840.0, 35.0}};
constexpr FormatRow formats[] = {{ExportContainerFormat::mov, "mov", "MOV (Highest quality)"},
                                 {ExportContainerFormat::mp4, "mp4", "MP4 (Most compatible)"}};

const AspectRow& row(ExportAspectPreset value) {
    // The remainder keeps a value outside the enumeration from reading past the table; it wraps
    // round to an existing row.
    return aspects[static_cast<std::size_t>(value) % std::size(aspects)];
}
const TierRow& row(ExportResolutionTier value) {
    return tiers[static_cast<std::size_t>(value) % std::size(tiers)];
}
const FormatRow& row(ExportContainerFormat value) {
    return formats[static_cast<std::size_t>(value) % std::size(formats)];
}

// One search serves all three tables, and the return type is taken from the row's value field. The
// match is exact and case-sensitive, and unknown text gives nothing.
template <class Rows>
auto fromRaw(const Rows& rows, std::string_view raw) -> std::optional<decltype(rows[0].value)> {
    for (const auto& r : rows)
        if (r.raw == raw) return r.value;
    return std::nullopt;
}

constexpr double audioBitsPerSecond = 192000.0;

} // namespace

std::string_view rawValue(ExportAspectPreset aspect) { return row(aspect).raw; }
std::string_view rawValue(ExportResolutionTier tier) { return row(tier).raw; }
std::string_view rawValue(ExportContainerFormat format) { return row(format).raw; }
std::string_view label(ExportAspectPreset aspect) { return row(aspect).label; }
std::string_view label(ExportResolutionTier tier) { return row(tier).label; }
std::string_view label(ExportContainerFormat format) { return row(format).label; }

std::optional<ExportAspectPreset> exportAspectPresetFromRaw(std::string_view raw) {
    return fromRaw(aspects, raw);
}
std::optional<ExportResolutionTier> exportResolutionTierFromRaw(std::string_view raw) {
    return fromRaw(tiers, raw);
}
std::optional<ExportContainerFormat> exportContainerFormatFromRaw(std::string_view raw) {
    return fromRaw(formats, raw);
}

ExportResolution resolvedResolution(ExportAspectPreset aspect, ExportResolutionTier tier) {
    // The tier fixes a short and a long side and the aspect only arranges them: hd1080 gives 1080
    // by 1920 for vertical, 1080 by 1080 for square and 1920 by 1080 for landscape.
    const TierRow& sides = row(tier);
    switch (aspect) {
        case ExportAspectPreset::vertical:
            return {sides.shortSide, sides.longSide};
        case ExportAspectPreset::square:
            return {sides.shortSide, sides.shortSide};
        case ExportAspectPreset::landscape:
            break;
    }
    // Landscape leaves the switch to end here, so an aspect outside the enumeration also gets a
    // landscape size.
    return {sides.longSide, sides.shortSide};
}

double approximateVideoBitrateMbps(ExportResolutionTier tier) { return row(tier).mbps; }

std::int64_t QvExportSettings::estimatedBytes(double duration) const {
    // Written as a negation so that a NaN duration gives 0, like zero and negative ones.
    if (!(duration > 0.0)) return 0;
    const double bitsPerSecond = approximateVideoBitrateMbps(tier) * 1'000'000.0 + audioBitsPerSecond;
    // Multiplying by 0.125 turns bits into bytes: 60 s at hd1080 is 60 × 10,192,000 bits, or
    // 76,440,000 bytes.
    const double bytes = std::round(duration * bitsPerSecond * 0.125);
    // 2^63 is exactly representable; anything at or above it (an infinite duration included)
    // does not fit.
    if (!(bytes < 9223372036854775808.0)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(bytes);
}

} // namespace OrvaneKit
