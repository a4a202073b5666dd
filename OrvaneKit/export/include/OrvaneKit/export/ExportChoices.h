#pragma once
// The three choices of a video export (orientation, quality, container), their texts, the pixel
// size and file extension that follow from them, and the settings record that carries them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace OrvaneKit {

enum class ExportAspectPreset : std::uint8_t { vertical, square, landscape };
enum class ExportResolutionTier : std::uint8_t { hd1080, uhd4k };
enum class ExportContainerFormat : std::uint8_t { mov, mp4 };

// In the order the pickers show them.
inline constexpr std::array<ExportAspectPreset, 3> allExportAspectPresets = {
    ExportAspectPreset::vertical, ExportAspectPreset::square, ExportAspectPreset::landscape};
inline constexpr std::array<ExportResolutionTier, 2> allExportResolutionTiers = {ExportResolutionTier::hd1080,
                                                                                 ExportResolutionTier::uhd4k};
inline constexpr std::array<ExportContainerFormat, 2> allExportContainerFormats = {
    ExportContainerFormat::mov, ExportContainerFormat::mp4};

// Raw value, which is also the `id` (and a container's file extension).
std::string_view rawValue(ExportAspectPreset aspect);
std::string_view rawValue(ExportResolutionTier tier);
std::string_view rawValue(ExportContainerFormat format);
inline std::string_view id(ExportAspectPreset aspect) { return rawValue(aspect); }
inline std::string_view id(ExportResolutionTier tier) { return rawValue(tier); }
inline std::string_view id(ExportContainerFormat format) { return rawValue(format); }
inline std::string_view fileExtension(ExportContainerFormat format) { return rawValue(format); }

std::string_view label(ExportAspectPreset aspect);
std::string_view label(ExportResolutionTier tier);
std::string_view label(ExportContainerFormat format);

// Exact, case-sensitive: "landscape" makes `landscape`; "Landscape" and "" make nothing.
std::optional<ExportAspectPreset> exportAspectPresetFromRaw(std::string_view raw);
std::optional<ExportResolutionTier> exportResolutionTierFromRaw(std::string_view raw);
std::optional<ExportContainerFormat> exportContainerFormatFromRaw(std::string_view raw);

struct ExportResolution {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const ExportResolution&) const = default;
};

// Portrait: short × long side; square: short × short; landscape: long × short.
ExportResolution resolvedResolution(ExportAspectPreset aspect, ExportResolutionTier tier);
// The estimate's video bit rate (10 or 35 Mbit/s), not the encoder's.
double approximateVideoBitrateMbps(ExportResolutionTier tier);

struct QvExportSettings {
    ExportAspectPreset aspect = ExportAspectPreset::landscape;
    ExportResolutionTier tier = ExportResolutionTier::hd1080;
    ExportContainerFormat format = ExportContainerFormat::mov;

    bool operator==(const QvExportSettings&) const = default;

    // Bytes for `duration` seconds at the tier's approximate rate plus 192 kbit/s of sound,
    // rounded half away from zero; 0 for a duration not above 0 (or not a number); the largest
    // 64-bit value when the product does not fit.
    std::int64_t estimatedBytes(double duration) const;
};

} // namespace OrvaneKit
