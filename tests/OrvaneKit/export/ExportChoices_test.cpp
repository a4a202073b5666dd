/*
 * Pins down the choices offered for an export: their order and texts, the raw strings they are
 * stored as, the picture size each pair of aspect and tier gives, and the estimated file size. The
 * checks are tables of literal expectations, so a changed label, raw value or bit rate shows up as
 * a failed line. Raw values and enum cases are tested in both directions, and the size estimate is
 * run over each combination of the three settings.
 */
#include "OrvaneKit/export/ExportChoices.h"

#include <gtest/gtest.h>

#include <limits>

using namespace OrvaneKit;

TEST(ExportChoices, TablesInPickerOrderWithTheirTexts) {
    ASSERT_EQ(allExportAspectPresets.size(), 3u);
    EXPECT_EQ(label(allExportAspectPresets[0]), "Portrait (9:16)");
    EXPECT_EQ(label(allExportAspectPresets[1]), "Square (1:1)");
    EXPECT_EQ(label(allExportAspectPresets[2]), "Landscape (16:9)");
    EXPECT_EQ(id(ExportAspectPreset::vertical), "vertical");
    EXPECT_EQ(label(allExportResolutionTiers[0]), "1080p");
    EXPECT_EQ(label(allExportResolutionTiers[1]), "4K");
    EXPECT_EQ(label(allExportContainerFormats[0]), "MOV (Highest quality)");
    EXPECT_EQ(label(allExportContainerFormats[1]), "MP4 (Most compatible)");
    EXPECT_EQ(fileExtension(ExportContainerFormat::mp4), "mp4");
    EXPECT_EQ(approximateVideoBitrateMbps(ExportResolutionTier::hd1080), 10.0);
    EXPECT_EQ(approximateVideoBitrateMbps(ExportResolutionTier::uhd4k), 35.0);
    // Three members of one byte each, with no padding; a wider underlying type or a further member
    // would change this.
    EXPECT_EQ(sizeof(QvExportSettings), 3u);
}

TEST(ExportChoices, RawValuesMakeCasesExactly) {
    for (auto aspect : allExportAspectPresets) EXPECT_EQ(exportAspectPresetFromRaw(rawValue(aspect)), aspect);
    for (auto tier : allExportResolutionTiers) EXPECT_EQ(exportResolutionTierFromRaw(rawValue(tier)), tier);
    for (auto format : allExportContainerFormats)
        EXPECT_EQ(exportContainerFormatFromRaw(rawValue(format)), format);
    // Matching is exact: neither letter case nor a trailing space is forgiven, and an empty string
    // is no case.
    for (const char* wrong : {"Landscape", "", "landscape ", "LANDSCAPE"})
        EXPECT_FALSE(exportAspectPresetFromRaw(wrong)) << wrong;
    // "4K" is the label shown to the user, not a raw value, so it must not be accepted here.
    for (const char* wrong : {"HD1080", "", "uhd4K", "4K"})
        EXPECT_FALSE(exportResolutionTierFromRaw(wrong)) << wrong;
    for (const char* wrong : {"MOV", "", "Mp4", "mkv"})
        EXPECT_FALSE(exportContainerFormatFromRaw(wrong)) << wrong;
}

TEST(ExportChoices, SixSizes) {
    struct Case {
        ExportAspectPreset aspect;
        ExportResolutionTier tier;
        double width, height;
    };
    // The tier fixes the short side, 1080 or 2160, and the aspect decides which side is the long
    // one: 1080 * 16 / 9 is 1920 and 2160 * 16 / 9 is 3840.
    const Case cases[] = {{ExportAspectPreset::vertical, ExportResolutionTier::hd1080, 1080, 1920},
                          {ExportAspectPreset::square, ExportResolutionTier::hd1080, 1080, 1080},
                          {ExportAspectPreset::landscape, ExportResolutionTier::hd1080, 1920, 1080},
                          {ExportAspectPreset::vertical, ExportResolutionTier::uhd4k, 2160, 3840},
                          {ExportAspectPreset::square, ExportResolutionTier::uhd4k, 2160, 2160},
                          {ExportAspectPreset::landscape, ExportResolutionTier::uhd4k, 3840, 2160}};
    for (const Case& c : cases)
        EXPECT_EQ(resolvedResolution(c.aspect, c.tier), (ExportResolution{c.width, c.height}))
            << rawValue(c.aspect) << " " << rawValue(c.tier);
}

TEST(ExportChoices, EstimateIgnoresOrientationAndContainer) {
    struct Case {
        ExportResolutionTier tier;
        double duration;
        std::int64_t bytes;
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // One second at 10 Mbit/s is 1,250,000 bytes, and a further 24,000 bytes a second are added in
    // both tiers. For 4K that makes 4,375,000 + 24,000 = 4,399,000 a second, or 398,109,500 for
    // 90.5 s. Zero, negative and NaN durations give 0. Infinity gives the largest integer, since
    // converting an out-of-range double is undefined in C++.
    const Case cases[] = {{ExportResolutionTier::hd1080, 1.0, 1'274'000},
                          {ExportResolutionTier::hd1080, 60.0, 76'440'000},
                          {ExportResolutionTier::uhd4k, 60.0, 263'940'000},
                          {ExportResolutionTier::uhd4k, 90.5, 398'109'500},
                          {ExportResolutionTier::uhd4k, 0.0, 0},
                          {ExportResolutionTier::hd1080, -1.0, 0},
                          {ExportResolutionTier::hd1080, notANumber, 0},
                          {ExportResolutionTier::hd1080, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<std::int64_t>::max()}};
    // Eight cases times three aspects times two containers; only the tier and the duration may
    // change the result.
    for (const Case& c : cases)
        for (auto aspect : allExportAspectPresets)
            for (auto format : allExportContainerFormats)
                EXPECT_EQ((QvExportSettings{aspect, c.tier, format}.estimatedBytes(c.duration)), c.bytes)
                    << c.duration << " s " << rawValue(c.tier) << " " << rawValue(aspect) << " "
                    << rawValue(format);
    // The extra parentheses are needed because the macro would otherwise split the braced list at
    // its commas.
    EXPECT_EQ(QvExportSettings{},
              (QvExportSettings{ExportAspectPreset::landscape, ExportResolutionTier::hd1080,
                                ExportContainerFormat::mov}));
    // Only the container differs from the default, so this fails if equality leaves that member
    // out.
    EXPECT_NE(QvExportSettings{},
              (QvExportSettings{ExportAspectPreset::landscape, ExportResolutionTier::hd1080,
                                ExportContainerFormat::mp4}));
}
