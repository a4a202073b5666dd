/*
 * Checks the model behind the export settings: its two static formatters and the texts it derives
 * from a take's duration and the current choices. The output line depends on aspect, tier and
 * format, while the estimate also needs a usable duration. Setters change the state that later
 * reads and exportPressed see, so the choices travel to the export callback as one settings value.
 */
#include "export/model/QvExportSettingsModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using MirelumeApp::QvExportSettingsModel;
using namespace OrvaneKit;

namespace {
const std::string dash = "\xE2\x80\x94";
}

// Seconds are rounded before they are split into minutes, which is why 59.5 becomes 60 and reads
// "1m" rather than "60s". A zero seconds part is dropped, and minutes are never folded into hours
// here: 3725 is 62 * 60 + 5.
TEST(QvExportSettingsModel, DurationTexts) {
    const std::pair<double, const char*> cases[] = {{12.0, "12s"},     {0.4, "0s"},      {59.4, "59s"},
                                                    {59.5, "1m"},      {90.5, "1m 31s"}, {120.0, "2m"},
                                                    {3725.0, "62m 5s"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(QvExportSettingsModel::formatDuration(seconds), text) << seconds;
    EXPECT_EQ(QvExportSettingsModel::formatDuration(std::numeric_limits<double>::infinity()), "");
}

// KB shows no decimals, MB at most one and GB at most two, with trailing zeros dropped. The unit
// is chosen after rounding: 999'500 would round to 1000 KB, so it moves up to 1 MB.
TEST(QvExportSettingsModel, ByteTextsInDecimalUnits) {
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0 bytes"},
                                                          {999, "999 bytes"},
                                                          {1000, "1 KB"},
                                                          {12'345, "12 KB"},
                                                          {999'499, "999 KB"},
                                                          {999'500, "1 MB"},
                                                          {1'000'000, "1 MB"},
                                                          {1'274'000, "1.3 MB"},
                                                          {76'440'000, "76.4 MB"},
                                                          {398'109'500, "398.1 MB"},
                                                          {2'500'000'000, "2.5 GB"},
                                                          {2'000'000'000, "2 GB"},
                                                          {1'234'567'890, "1.23 GB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(QvExportSettingsModel::formatBytes(bytes), text) << bytes;
}

TEST(QvExportSettingsModel, StartsAtLandscape1080pMovAndFollowsEveryChoice) {
    // Stays empty until the callback runs, so the assertion further down also proves that
    // exportPressed called it.
    std::optional<QvExportSettings> exported;
    QvExportSettingsModel model(
        90.5, [&](QvExportSettings s) { exported = s; }, [] {});
    EXPECT_EQ(model.settings(), QvExportSettings{});
    EXPECT_EQ(model.outputLine(), "1920 \xC3\x97 1080, MOV");
    EXPECT_EQ(model.durationText(), "1m 31s");
    // 115.3 MB over 90.5 s is about 1.27 MB per second; the 4K choice below comes to about 4.40 MB
    // per second for the same duration.
    EXPECT_EQ(model.estimateText(), "115.3 MB");
    model.setAspect(ExportAspectPreset::vertical);
    model.setTier(ExportResolutionTier::uhd4k);
    model.setFormat(ExportContainerFormat::mp4);
    EXPECT_EQ(model.outputLine(), "2160 \xC3\x97 3840, MP4");
    EXPECT_EQ(model.estimateText(), "398.1 MB");
    model.exportPressed();
    ASSERT_TRUE(exported);
    EXPECT_EQ(*exported, (QvExportSettings{ExportAspectPreset::vertical, ExportResolutionTier::uhd4k,
                                           ExportContainerFormat::mp4}));
}

TEST(QvExportSettingsModel, WithoutADurationBothValuesAreDashesAndExportStillWorks) {
    // Zero, negative and NaN all count as no duration; none of them blocks either button.
    for (double duration : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        int exports = 0, cancels = 0;
        QvExportSettingsModel model(
            duration, [&](QvExportSettings) { ++exports; }, [&] { ++cancels; });
        EXPECT_EQ(model.durationText(), dash);
        EXPECT_EQ(model.estimateText(), dash);
        EXPECT_EQ(model.outputLine(), "1920 \xC3\x97 1080, MOV");
        model.exportPressed();
        model.cancelPressed();
        EXPECT_EQ(exports, 1);
        EXPECT_EQ(cancels, 1);
    }
    // Both callbacks may be null: pressing the buttons must then simply return, so there is
    // nothing to assert.
    QvExportSettingsModel withoutCallbacks(1.0, nullptr, nullptr);
    withoutCallbacks.exportPressed();
    withoutCallbacks.cancelPressed();
}
