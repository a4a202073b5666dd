// The visualizer skins in the real `mirelume` program, offscreen: each skin of the table, chosen by
// the environment, is built and draws frame after frame (its diagnostic line names it, counts no
// failure and a growing number of draws), and the program's screenshot shows its background.
#include "AppProcess.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct SkinCase {
    const char* skin;
    // What the skin's pixels read where it draws nothing; none where the skin covers every pixel
    // with shading (the screenshot is then checked only for having been written).
    std::optional<QColor> background;
    int tolerance = 0; // per channel: a background shaded across the view counts within it
};
// Every skin that lands adds its row.
const SkinCase kSkins[] = {
    {"signalFlow", QColor(7, 11, 18)},
    {"wordFlipper", QColor(14, 14, 15)},
    {"wordFlipperPaper", QColor(242, 241, 239)},
    {"coralBloom", QColor(2, 7, 5)},  // the bare substrate
    {"fireflies", QColor(9, 10, 15)}, // the host's clear colour between the flies
    {"cymaticBasin", std::nullopt},
    {"liquidMercury", std::nullopt},
    {"koiPond", QColor(9, 36, 32), 10}, // the water, shaded from deep to lift
    {"rippleTank", std::nullopt},
    {"tidalGlass", QColor(51, 102, 153)}, // the open tank between the blobs
    {"tidepool", std::nullopt},
    // The line-drawn skins: the host's clear colour around their strokes and figures.
    {"fractalTree", QColor(9, 10, 15)},
    {"harmonicFilaments", QColor(9, 10, 15)},
    {"harmonograph", QColor(9, 10, 15)},
    {"clothMesh", QColor(9, 10, 15)},    // between the mesh's lines
    {"chladniDust", QColor(9, 10, 15)},  // between the nodal lines
    {"auroraLoom", QColor(9, 10, 15)},   // under the curtain's hem
    {"oscilloscope", QColor(9, 10, 15)}, // the pens add light to the host's clear colour
    {"scope", QColor(9, 10, 15)},
    {"trace", QColor(9, 10, 15)},
    {"seismograph", QColor(9, 10, 15)},
    {"guillocheSpiral", QColor(9, 10, 15)},
    {"radialMandala", QColor(0, 0, 0)},      // outside the window's round frame
    {"juliaSpiral", QColor(0, 0, 0)},        // outside the round porthole
    {"newtonBasins", QColor(237, 233, 224)}, // the bare paper round the painting's oval
    // The pale sky beyond the pane.
    {"frost", QColor(162, 189, 176), 12},
    // The first palette's far field.
    {"juliaBloom", QColor(0, 24, 26), 8},
    {"spectrograph", QColor(5, 6, 15), 1}, // the colour map's floor, where the output is silent
    {"stringSheet", QColor(9, 10, 15), 6}, // the clear colour around the strings, under their faint glow
    {"turing", std::nullopt},              // ink on paper shaded by the vignette
    {"rosette", QColor(0, 128, 128)},      // the paper around the figure
    {"ink", std::nullopt},
    {"inkCherry", std::nullopt},
    {"inkSquid", std::nullopt},
    {"inkCreamsicle", std::nullopt},
    {"inkCurrent", std::nullopt},
    {"inkBio", std::nullopt},
    {"inkJetStream", std::nullopt},
    {"inkMagma", std::nullopt},
    {"fieldBands", QColor(244, 242, 240), 2},      // the paper between the bands
    {"fieldHalftone", QColor(244, 242, 240), 2},   // the paper between the dots
    {"fieldRorschach", QColor(244, 242, 240), 2},  // the paper around the blot
    {"fieldAscii", QColor(14, 14, 15), 2},         // the dark ground between the characters
    {"fieldRorschachWall", QColor(14, 14, 15), 2}, // the ink where no blot has been opened
};

void PrintTo(const SkinCase& c, std::ostream* out) { *out << c.skin; }

// The draw counts of the diagnostic lines naming `skin` with no failure, in order.
std::vector<long long> drawCounts(const std::string& output, const std::string& skin) {
    std::vector<long long> counts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("QVVIZDIAG ") == std::string::npos ||
            line.find(" skin=" + skin + " ") == std::string::npos ||
            line.find(" fail=0 ") == std::string::npos)
            continue;
        const auto at = line.find(" draw=");
        if (at != std::string::npos) counts.push_back(std::atoll(line.c_str() + at + 6));
    }
    return counts;
}

class AppVisualizerSkins : public ::testing::TestWithParam<SkinCase> {};

TEST_P(AppVisualizerSkins, TheSkinDrawsAndItsScreenshotShowsItsBackground) {
    const SkinCase& c = GetParam();
    {
        app_testing::AppProcess app;
        app.environment = {{"QV_VIZ_SKIN", c.skin}, {"QV_VIZ_DIAG", "1"}};
        app.start({"--no-io"});
        const auto deadline = app_testing::AppProcess::deadlineAfter(60s);
        std::vector<long long> counts;
        while (std::chrono::steady_clock::now() < deadline && !app.finished()) {
            counts = drawCounts(app.output() + app.errors(), c.skin);
            if (counts.size() >= 2 && counts.back() > counts.front()) break;
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_GE(counts.size(), 2u) << app.output() << app.errors();
        EXPECT_GT(counts.back(), counts.front());
        app.terminate();
        EXPECT_EQ(app.wait(10s).status, std::optional(0));
    }
    app_testing::AppProcess shot;
    shot.environment = {{"QV_VIZ_SKIN", c.skin}};
    const app_testing::Outcome run = shot.runToEnd({"--no-io", "--screenshot", "out.png"});
    ASSERT_EQ(run.status, std::optional(0)) << run.errors;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString((shot.work() / "out.png").string()), "PNG"));
    if (c.background) {
        const QColor background = *c.background;
        const auto isBackground = [&](QColor p) {
            return std::abs(p.red() - background.red()) <= c.tolerance &&
                   std::abs(p.green() - background.green()) <= c.tolerance &&
                   std::abs(p.blue() - background.blue()) <= c.tolerance;
        };
        long long exact = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) exact += isBackground(picture.pixelColor(x, y));
        EXPECT_GE(exact * 20, static_cast<long long>(picture.width()) * picture.height()) << exact;
    } else {
        // A skin that shades every pixel: the screenshot is the skin's shading, not one flat colour.
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4) colours.insert(picture.pixel(x, y));
        EXPECT_GE(colours.size(), 64u);
    }
    picture.save(QStringLiteral(MIRELUME_PICTURES_DIR "/AppVisualizerSkins.") + c.skin +
                 QStringLiteral("-1280x760.png"));
}

INSTANTIATE_TEST_SUITE_P(Skins, AppVisualizerSkins, ::testing::ValuesIn(kSkins),
                         [](const ::testing::TestParamInfo<SkinCase>& info) {
                             return std::string(info.param.skin);
                         });

} // namespace

// A level of 0 in the standard preferences (a gain of 0.1) is a setting like any other: the
// oscilloscope keeps drawing without a failure.
TEST(AppVisualizerSkins, TheOscilloscopeDrawsWithItsLevelAtZero) {
    app_testing::AppProcess app;
    std::filesystem::create_directories(app.settingsFolder());
    std::ofstream(app.settingsFolder() / "com.Brackwell.app.Mirelume.json") << R"({"viz.osc.level": 0})";
    app.environment = {{"QV_VIZ_SKIN", "oscilloscope"}, {"QV_VIZ_DIAG", "1"}};
    app.start({"--no-io"});
    const auto deadline = app_testing::AppProcess::deadlineAfter(60s);
    std::vector<long long> counts;
    while (std::chrono::steady_clock::now() < deadline && !app.finished()) {
        counts = drawCounts(app.output() + app.errors(), "oscilloscope");
        if (counts.size() >= 2 && counts.back() > counts.front()) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_GE(counts.size(), 2u) << app.output() << app.errors();
    EXPECT_GT(counts.back(), counts.front());
    app.terminate();
    EXPECT_EQ(app.wait(10s).status, std::optional(0));
}

// A skin the device cannot carry (the obsidian bloom on a software rasteriser) is not available to
// start with: forced by the environment, the program starts on the cloud and draws it without a
// failure. On a device that carries it, it is drawn itself; either way nothing fails.
TEST(AppVisualizerSkins, AnUnavailableObsidianBloomFallsBackToTheCloud) {
    app_testing::AppProcess app;
    app.environment = {{"QV_VIZ_SKIN", "obsidianBloom"}, {"QV_VIZ_DIAG", "1"}};
    app.start({"--no-io"});
    const auto deadline = app_testing::AppProcess::deadlineAfter(60s);
    std::vector<long long> cloud, obsidian;
    while (std::chrono::steady_clock::now() < deadline && !app.finished()) {
        const std::string output = app.output() + app.errors();
        cloud = drawCounts(output, "cloud");
        obsidian = drawCounts(output, "obsidianBloom");
        const auto& drawn = cloud.empty() ? obsidian : cloud;
        if (drawn.size() >= 2 && drawn.back() > drawn.front()) break;
        std::this_thread::sleep_for(100ms);
    }
    const std::string output = app.output() + app.errors();
    EXPECT_EQ(output.find(" fail=1"), std::string::npos) << output;
    const auto& drawn = cloud.empty() ? obsidian : cloud;
    ASSERT_GE(drawn.size(), 2u) << output;
    EXPECT_GT(drawn.back(), drawn.front());
    app.terminate();
    EXPECT_EQ(app.wait(10s).status, std::optional(0));
}
