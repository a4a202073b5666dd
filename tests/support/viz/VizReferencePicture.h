#pragma once
// A skin's small picture against the one kept in the tree. The picture is written out first so a
// failure can be looked at (and, for a new skin, copied in as its reference). llvmpipe's rounding
// moves a few pixels between versions, so a match is 99.5 % of the pixels within 4 levels in every
// channel and a mean difference of at most one level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "GpuTestSupport.h"

namespace viz_test {

// `name` names both files: "viz_<name>.png" under the pictures and "<name>.png" under
// tests/data/viz.
inline void expectMatchesReferencePicture(const gpu_test::Picture& picture, const std::string& name) {
    const std::string written = gpu_test::writePng(picture, "viz_" + name);
    const std::string reference = std::string(MIRELUME_SOURCE_DIR) + "/tests/data/viz/" + name + ".png";
    gpu_test::Picture expected;
    ASSERT_TRUE(gpu_test::readPng(reference, expected))
        << "no reference picture; look at " << written << " and copy it to " << reference;
    ASSERT_EQ(expected.width, picture.width);
    ASSERT_EQ(expected.height, picture.height);
    const std::size_t pixels =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    std::size_t close = 0;
    double sum = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int delta = std::abs(int(picture.bgra[i * 4 + c]) - int(expected.bgra[i * 4 + c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        close += worst <= 4 ? 1 : 0;
    }
    EXPECT_LE(sum / static_cast<double>(pixels * 3), 1.0) << "actual: " << written;
    EXPECT_GE(static_cast<double>(close) / static_cast<double>(pixels), 0.995) << "actual: " << written;
}

} // namespace viz_test
