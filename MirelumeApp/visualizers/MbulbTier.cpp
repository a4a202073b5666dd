/*
 * Grades a GPU into a quality tier and then steps that tier down. detect() gives the starting tier
 * from the device facts and low-power mode, and applying() takes the thermal offset off it. Both
 * return belowFloor untouched before doing any arithmetic.
 */
#include "visualizers/MbulbTier.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace MirelumeApp::MbulbTiers {

// belowFloor comes out as low here, so a caller must filter it first, as detect() does.
MbulbTier loweredOneTier(MbulbTier tier) {
    switch (tier) {
        case MbulbTier::high:
            return MbulbTier::mid;
        case MbulbTier::mid:
        case MbulbTier::low:
        case MbulbTier::belowFloor:
            return MbulbTier::low;
    }
    return MbulbTier::low;
}

namespace {

MbulbTier baseTier(const MbulbDeviceFacts& device) {
    // Tested ahead of memory, so a software rasteriser reporting 8 GiB still stays below the
    // floor.
    if (!device.meetsLayerFloor || isSoftwareRasteriser(device.rendererName)) return MbulbTier::belowFloor;
    if (device.dedicatedVideoMemory >= highVideoMemory) return MbulbTier::high;
    if (device.dedicatedVideoMemory >= midVideoMemory) return MbulbTier::mid;
    return MbulbTier::low;
}

} // namespace

bool isSoftwareRasteriser(const std::string& rendererName) {
    std::string name(rendererName);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const char* software : {"llvmpipe", "softpipe", "swrast"}) {
        if (name.find(software) != std::string::npos) return true;
    }
    return false;
}

MbulbTier detect(const std::optional<MbulbDeviceFacts>& device, bool lowPower) {
    if (!device) return MbulbTier::belowFloor;
    const MbulbTier base = baseTier(*device);
    if (base == MbulbTier::belowFloor) return base;
    return lowPower ? loweredOneTier(base) : base;
}

MbulbTier applying(MbulbTier tier, std::int64_t thermalOffset) {
    if (tier == MbulbTier::belowFloor) return tier;
    const std::int64_t raw = OrvaneKit::rawValue(tier);
    // Offsets come from the governor (0 to -2); anything larger is held to the range first so the
    // sum cannot overflow.
    const std::int64_t offset = std::clamp<std::int64_t>(thermalOffset, -raw, 0);
    // raw is at least 1 here, so the bounds are in order and the result is a listed case that
    // fromRaw can return: high (3) with -2 gives 1, low.
    return *OrvaneKit::fromRaw<MbulbTier>(std::clamp<std::int64_t>(raw + offset, 1, raw));
}

bool lowPowerMode(const std::filesystem::path& profile) {
    std::error_code error;
    // Only a small regular file is read: sysfs attributes are, anything else is not the profile.
    if (!std::filesystem::is_regular_file(profile, error)) return false;
    std::ifstream in(profile);
    if (!in) return false;
    std::string text(64, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer fails the read but still sets gcount; cutting to it drops the
    // zero padding.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text == "low-power";
}

} // namespace MirelumeApp::MbulbTiers
