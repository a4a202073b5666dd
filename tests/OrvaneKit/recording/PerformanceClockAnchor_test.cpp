/*
 * Checks the arithmetic, the file name and the JSON form of an anchor that holds two start offsets
 * in seconds, audio first and telemetry second. The offsets give the audio's lead and trim and
 * turn a telemetry frame into an audio sample index. The same pair is then written to a sidecar
 * file named after the take and read back unchanged. Results that cannot be represented and text
 * that cannot be accepted must come back as absent or as an error.
 */
#include "OrvaneKit/recording/PerformanceClockAnchor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "TakeTestFolder.h"

using namespace OrvaneKit;
using take_testing::TakeTestFolder;

namespace {
// Reads the raw bytes, so the comparison is exact. A file that cannot be opened gives an empty
// string.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

TEST(PerformanceClockAnchor, LeadTrimAndSampleIndexFollowTheOffsets) {
    const PerformanceClockAnchor anchor{0.05, 0.08};
    // The expected value repeats the subtraction, because the comparison is exact and 0.08 - 0.05
    // in doubles need not equal 0.03.
    EXPECT_EQ(anchor.audioLeadSeconds(), 0.08 - 0.05);
    EXPECT_EQ(anchor.audioLeadingTrimSeconds(), 0.08 - 0.05);
    // Frame 30 at 30 frames per second is 1 second; with the lead of 0.03 that is 1.03 * 48000 =
    // 49440.
    EXPECT_EQ(anchor.audioSampleIndex(30, 30.0, 48000.0), 49440);

    const PerformanceClockAnchor swapped{0.08, 0.05};
    EXPECT_EQ(swapped.audioLeadSeconds(), 0.05 - 0.08);
    // When the audio starts later there is nothing to trim, so the trim stops at 0, while the
    // sample index may go negative: -0.03 * 48000 = -1440.
    EXPECT_EQ(swapped.audioLeadingTrimSeconds(), 0.0);
    EXPECT_EQ(swapped.audioSampleIndex(0, 30.0, 48000.0), -1440);

    EXPECT_EQ((PerformanceClockAnchor{std::nan(""), 0.0}).audioLeadingTrimSeconds(), 0.0);
    // Halves go away from zero.
    EXPECT_EQ((PerformanceClockAnchor{0.0, 0.5}).audioSampleIndex(0, 30.0, 1.0), 1);
    EXPECT_EQ((PerformanceClockAnchor{0.5, 0.0}).audioSampleIndex(0, 30.0, 1.0), -1);
    // Outside the 64-bit range or not a number: none.
    EXPECT_FALSE(anchor.audioSampleIndex(1, 0.0, 48000.0));
    EXPECT_FALSE(anchor.audioSampleIndex(1, 30.0, std::nan("")));
    // The product is still a finite double here, but far beyond a 64-bit integer.
    EXPECT_FALSE((PerformanceClockAnchor{0.0, 1e300}).audioSampleIndex(0, 30.0, 48000.0));
    EXPECT_FALSE((PerformanceClockAnchor{1e300, 0.0}).audioSampleIndex(0, 30.0, 48000.0));
}

TEST(PerformanceClockAnchor, TheSidecarReplacesTheLastExtension) {
    EXPECT_EQ(PerformanceClockAnchor::sidecarURL("/t/take-X.caf"),
              std::filesystem::path("/t/take-X.clockanchor"));
    // Only the part after the last dot is replaced; a name without an extension gets one added.
    EXPECT_EQ(PerformanceClockAnchor::sidecarURL("/t/a.b.caf"), std::filesystem::path("/t/a.b.clockanchor"));
    EXPECT_EQ(PerformanceClockAnchor::sidecarURL("/t/take"), std::filesystem::path("/t/take.clockanchor"));
}

TEST(PerformanceClockAnchor, ItsFileIsCompactJsonInMemberOrderAndReadsBack) {
    TakeTestFolder folder;
    const auto url = folder / "take-X.clockanchor";
    const PerformanceClockAnchor anchor{0.05, 0.08};
    // write returns its failure, so an empty result means success.
    ASSERT_FALSE(anchor.write(url));
    EXPECT_EQ(contents(url), R"({"audioStartOffsetSeconds":0.05,"telemetryStartOffsetSeconds":0.08})");
    auto read = PerformanceClockAnchor::read(url);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, anchor);

    // A rewrite replaces it whole; no temporary file stays beside it.
    ASSERT_FALSE((PerformanceClockAnchor{0.011999999999943611, 0.03}).write(url));
    // All the digits must survive, or reading the file back would give a different double.
    EXPECT_EQ(contents(url),
              R"({"audioStartOffsetSeconds":0.011999999999943611,"telemetryStartOffsetSeconds":0.03})");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // JSON has no form for NaN, so the write reports a failure and must not leave a file behind.
    EXPECT_TRUE((PerformanceClockAnchor{std::nan(""), 0.0}).write(folder / "nan.clockanchor"));
    EXPECT_FALSE(std::filesystem::exists(folder / "nan.clockanchor"));
    EXPECT_FALSE(PerformanceClockAnchor::read(folder / "missing.clockanchor"));
    std::filesystem::create_directory(folder / "dir.clockanchor");
    EXPECT_FALSE(PerformanceClockAnchor::read(folder / "dir.clockanchor"));
}

TEST(PerformanceClockAnchor, ReadingNeedsBothNumbersInAnyOrder) {
    struct Row {
        const char* text;
        std::optional<PerformanceClockAnchor> anchor;
    };
    // Refused are a missing key, a string or null in place of a number, an array, cut-off text and
    // empty text. Accepted are any key order, extra keys, whitespace, exponents and negative
    // offsets.
    const Row rows[] = {
        {R"({"audioStartOffsetSeconds":0.05})", std::nullopt},
        {R"({"audioStartOffsetSeconds":0.05,"telemetryStartOffsetSeconds":"0.08"})", std::nullopt},
        {R"({"audioStartOffsetSeconds":null,"telemetryStartOffsetSeconds":0.08})", std::nullopt},
        {R"([0.05, 0.08])", std::nullopt},
        {R"({"audioStartOffsetSeconds":0.05,)", std::nullopt},
        {"", std::nullopt},
        {" {\n \"telemetryStartOffsetSeconds\" : 0.08 ,\n \"extra\": [1,2],\t\"audioStartOffsetSeconds\": "
         "5e-2 }\n",
         PerformanceClockAnchor{0.05, 0.08}},
        {R"({"audioStartOffsetSeconds":-1,"telemetryStartOffsetSeconds":2})",
         PerformanceClockAnchor{-1.0, 2.0}},
    };
    for (const Row& row : rows) {
        auto read = PerformanceClockAnchor::fromJson(row.text);
        EXPECT_EQ(static_cast<bool>(read), row.anchor.has_value()) << row.text;
        // A mismatch in presence is already reported above; this guard keeps an empty result from
        // being dereferenced.
        if (read && row.anchor) {
            EXPECT_EQ(*read, *row.anchor) << row.text;
        }
    }
}
