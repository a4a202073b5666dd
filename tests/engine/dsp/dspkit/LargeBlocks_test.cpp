#include "dspkit/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Line = std::vector<float, dspkit::LargeBlockAllocator<float>>;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// The flags the kernel lists for the mapping that holds `address` ("" when none holds it).
std::string mappingFlags(const void* address) {
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t lo = 0, hi = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> lo >> dash >> hi && dash == '-') {
            inside = at >= lo && at < hi;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

TEST(LargeBlocks, LinesOfEverySizeHoldWhatIsWrittenAndStartCleared) {
    for (const std::size_t bytes : {std::size_t{4096}, kMiB - 4, kMiB, kMiB + kMiB / 2, 5 * kMiB + 12}) {
        SCOPED_TRACE(bytes);
        Line line(bytes / sizeof(float));
        for (const float x : line) ASSERT_EQ(x, 0.0f);
        for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<float>(i % 977);
        for (std::size_t i = 0; i < line.size(); ++i) ASSERT_EQ(line[i], static_cast<float>(i % 977));
        if (dspkit::large_blocks::mapsOwnBlock(bytes)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(line.data()) % dspkit::large_blocks::kStepBytes, 0u);
            // The kernel marks memory advised for huge pages "hg"; whether it then finds them is
            // up to its settings and its free memory.
            EXPECT_NE(mappingFlags(line.data()).find(" hg"), std::string::npos) << mappingFlags(line.data());
        }
    }
}

// A line that grows past the threshold and shrinks back below it moves between the heap and a
// mapped block; each block must go back the way it came, with its contents carried along.
TEST(LargeBlocks, GrowingAndShrinkingAcrossTheThresholdKeepsTheContents) {
    Line line;
    const std::size_t big = 3 * kMiB / sizeof(float);
    for (std::size_t i = 0; i < big; ++i) line.push_back(static_cast<float>(i % 1013));
    line.resize(1000);
    line.shrink_to_fit();
    ASSERT_EQ(line.size(), 1000u);
    for (std::size_t i = 0; i < line.size(); ++i) ASSERT_EQ(line[i], static_cast<float>(i % 1013));
    Line copy = line;
    line.assign(big, 1.5f);
    copy.swap(line);
    EXPECT_EQ(copy.back(), 1.5f);
    EXPECT_EQ(line.back(), static_cast<float>(999 % 1013));
}

TEST(LargeBlocks, ASizeNoMemoryCanHoldIsRefusedAsTheHeapRefusesIt) {
    dspkit::LargeBlockAllocator<float> allocator;
    EXPECT_THROW((void)allocator.allocate(static_cast<std::size_t>(-1) / 2), std::bad_alloc);
    // Sanitizer builds take this size from the heap, whose checker stops the program instead.
    const std::size_t huge = std::size_t{1} << 46;
    if (dspkit::large_blocks::mapsOwnBlock(huge * sizeof(float))) {
        EXPECT_THROW((void)allocator.allocate(huge), std::bad_alloc);
    }
}

} // namespace
