#pragma once
// The obsidian bloom's quality tiers and how this machine's GPU is graded into them. The skin ray
// marches a fractal and is the one skin not every GPU can carry: a device below the floor is not
// offered it at all, the others get a tier that low-power mode and thermal pressure step down.
// Linux has no GPU families to ask, so the grade comes from what the GPU layer reports: a software
// rasteriser is below the floor, a hardware device meeting the layer's own floor starts at `low`,
// and its dedicated video memory lifts it to `mid` or `high`.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "OrvaneKit/EnumSupport.h"

namespace MirelumeApp {

enum class MbulbTier : std::int64_t { belowFloor = 0, low = 1, mid = 2, high = 3 };

// What the grade reads of one GPU device.
struct MbulbDeviceFacts {
    std::string rendererName;
    // OpenGL 4.3 core with compute, storage blocks and clip control: every device the GPU layer
    // makes has it, so only a table of made-up devices says otherwise.
    bool meetsLayerFloor = true;
    std::uint64_t dedicatedVideoMemory = 0; // bytes; 0 = the driver does not say
};

namespace MbulbTiers {
inline constexpr std::uint64_t midVideoMemory = 2ull << 30;
inline constexpr std::uint64_t highVideoMemory = 6ull << 30;

// One tier down, never below `low` (a graded device keeps the skin in low-power mode).
MbulbTier loweredOneTier(MbulbTier tier);
// None (no device) is below the floor; in low-power mode a graded device drops one tier, never
// below `low`.
MbulbTier detect(const std::optional<MbulbDeviceFacts>& device, bool lowPowerMode);
// The tier after the thermal governor's offset (0 or negative): lowered, never below `low`, never
// raised; `belowFloor` stays.
MbulbTier applying(MbulbTier tier, std::int64_t thermalOffset);

// Mesa's software rasterisers, by their renderer names.
bool isSoftwareRasteriser(const std::string& rendererName);

inline const std::filesystem::path platformProfilePath{"/sys/firmware/acpi/platform_profile"};
// Low-power mode on Linux: the ACPI platform profile reads "low-power". An absent or unreadable
// file is not low power. Tests hand their own file.
bool lowPowerMode(const std::filesystem::path& profile = platformProfilePath);
} // namespace MbulbTiers

} // namespace MirelumeApp

template <> struct OrvaneKit::EnumCases<MirelumeApp::MbulbTier> {
    static constexpr std::array<MirelumeApp::MbulbTier, 4> values{
        MirelumeApp::MbulbTier::belowFloor, MirelumeApp::MbulbTier::low, MirelumeApp::MbulbTier::mid,
        MirelumeApp::MbulbTier::high};
};
