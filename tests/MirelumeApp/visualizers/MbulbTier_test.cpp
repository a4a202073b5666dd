// The obsidian bloom's tiers: grading a table of devices in and out of low-power mode, the thermal
// offset, the raw values, and the ACPI profile that says low-power mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "visualizers/MbulbTier.h"

using namespace MirelumeApp;
using T = MbulbTier;

namespace {

// Unsigned 64-bit, because products such as 24 * GiB do not fit in 32 bits.
constexpr std::uint64_t GiB = 1ull << 30;

// Each row is graded twice: tier is expected with low-power mode off, lowPowerTier with it on. An
// empty optional means no device at all, which differs from a device whose memory reads 0.
struct DeviceCase {
    const char* what;
    std::optional<MbulbDeviceFacts> device;
    T tier;
    T lowPowerTier;
};

// The floor flag defaults to true, so most rows vary only name and memory; the one row passing
// false shows that 8 GiB cannot make up for a missed floor.
MbulbDeviceFacts gpu(const char* name, std::uint64_t memory, bool floor = true) {
    return MbulbDeviceFacts{name, floor, memory};
}

} // namespace

// A software renderer's name outweighs memory: Softpipe stays below the floor even with 8 GiB. For
// the rest the limits are inclusive, so 2 GiB - 1 is low, 2 GiB is mid and 6 GiB is high. Low
// power stops at low.
TEST(MbulbTier, DevicesAreGradedByFloorAndVideoMemoryAndLowPowerDropsOneTier) {
    const DeviceCase cases[] = {
        {"no device", std::nullopt, T::belowFloor, T::belowFloor},
        {"llvmpipe", gpu("llvmpipe (LLVM 15.0.6, 256 bits)", 0), T::belowFloor, T::belowFloor},
        {"softpipe", gpu("Softpipe", 8 * GiB), T::belowFloor, T::belowFloor},
        {"swrast", gpu("Mesa swrast", 0), T::belowFloor, T::belowFloor},
        {"below the layer's floor", gpu("NVIDIA GeForce GT 610", 8 * GiB, false), T::belowFloor,
         T::belowFloor},
        {"memory unknown", gpu("Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 0), T::low, T::low},
        {"just under 2 GiB", gpu("NVIDIA GeForce GTX 750", 2 * GiB - 1), T::low, T::low},
        {"2 GiB", gpu("NVIDIA GeForce GTX 1050", 2 * GiB), T::mid, T::low},
        {"4 GiB", gpu("AMD Radeon RX 6500 XT (radeonsi)", 4 * GiB), T::mid, T::low},
        {"6 GiB", gpu("NVIDIA GeForce RTX 2060", 6 * GiB), T::high, T::mid},
        {"24 GiB", gpu("NVIDIA GeForce RTX 4090", 24 * GiB), T::high, T::mid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MbulbTiers::detect(c.device, false), c.tier);
        EXPECT_EQ(MbulbTiers::detect(c.device, true), c.lowPowerTier);
    }
}

// With high as raw value 3, an offset of -1 gives 2 (mid) and -99 stops at 1 (low). A tier of
// belowFloor passes through unchanged, so the stop at low must not lift it.
TEST(MbulbTier, AThermalOffsetLowersButNeverBelowLowAndNeverRaises) {
    struct Case {
        T tier;
        std::int64_t offset;
        T expected;
    };
    const Case cases[] = {
        {T::high, -1, T::mid},
        {T::high, -2, T::low},
        {T::mid, -2, T::low},
        {T::low, -2, T::low},
        {T::mid, -1, T::low},
        {T::high, -99, T::low},
        {T::high, 0, T::high},
        {T::high, 1, T::high},
        {T::mid, 1, T::mid},
        {T::low, 0, T::low},
        {T::low, 1, T::low},
        {T::belowFloor, -2, T::belowFloor},
        {T::belowFloor, 1, T::belowFloor},
        {T::belowFloor, 0, T::belowFloor},
        {T::high, INT64_MIN, T::low},
        {T::low, INT64_MAX, T::low},
    };
    // The last two rows guard the arithmetic: low is 1, and 1 + INT64_MAX would overflow a signed
    // 64-bit sum.
    for (const auto& c : cases) {
        EXPECT_EQ(MbulbTiers::applying(c.tier, c.offset), c.expected) << int(c.tier) << " with " << c.offset;
    }
}

TEST(MbulbTier, RawValuesAreOrderedAndFourBuildsNoTier) {
    const auto all = OrvaneKit::allCases<T>();
    ASSERT_EQ(all.size(), 4u);
    for (std::int64_t raw = 0; raw < 4; ++raw) {
        EXPECT_EQ(OrvaneKit::rawValue(all[static_cast<std::size_t>(raw)]), raw);
        EXPECT_EQ(OrvaneKit::fromRaw<T>(raw), all[static_cast<std::size_t>(raw)]);
    }
    EXPECT_LT(T::belowFloor, T::low);
    EXPECT_LT(T::low, T::mid);
    EXPECT_LT(T::mid, T::high);
    EXPECT_EQ(OrvaneKit::fromRaw<T>(4), std::nullopt);
    EXPECT_EQ(OrvaneKit::fromRaw<T>(-1), std::nullopt);
}

TEST(MbulbTier, LowPowerModeIsTheAcpiProfileReadingLowPower) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("mbulb_tier_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(dir / name) << text;
        return dir / name;
    };
    EXPECT_TRUE(MbulbTiers::lowPowerMode(write("a", "low-power\n")));
    EXPECT_TRUE(MbulbTiers::lowPowerMode(write("b", "low-power")));
    EXPECT_FALSE(MbulbTiers::lowPowerMode(write("c", "balanced\n")));
    EXPECT_FALSE(MbulbTiers::lowPowerMode(write("d", "performance\n")));
    EXPECT_FALSE(MbulbTiers::lowPowerMode(write("e", "")));
    EXPECT_FALSE(MbulbTiers::lowPowerMode(write("f", "low-power-ish\n")));
    EXPECT_FALSE(MbulbTiers::lowPowerMode(dir / "absent")) << "no profile: not low power";
    EXPECT_FALSE(MbulbTiers::lowPowerMode(dir)) << "a folder is not the profile";
    std::filesystem::remove_all(dir);
}
