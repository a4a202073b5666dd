// The real `mirelume` program's editor on the studio layout, offscreen, with its settings in a
// folder of the test's own: the layout line and the picture of the default window, a kept
// maximised hero whose chrome idles away and stays kept after a termination signal, and a
// scripted maximise that keeps nothing.
#include "AppProcess.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class AppStudioLayout : public ::testing::Test {
protected:
    fs::path editorSuite() const { return app.settingsFolder() / "com.brackwell.mirelume.desktop.json"; }
    std::string read(const fs::path& file) const {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    app_testing::AppProcess app;
};

TEST_F(AppStudioLayout, DefaultWindowShowsTheFullLayoutAroundTheVisualizer) {
    app.environment = {{"QV_D4_ROUTE_LOG", "1"}};
    const app_testing::Outcome run = app.runToEnd({"--no-io", "--screenshot", "out.png"});
    ASSERT_EQ(run.status, std::optional(0)) << run.errors;
    EXPECT_NE(app.output().find("[QV-D4-ROUTE] LAYOUTV2 size=(1280.0, 760.0) mode=full"), std::string::npos)
        << app.output();

    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString((app.work() / "out.png").string()), "PNG"));
    ASSERT_EQ(picture.size(), QSize(1280, 760));
    int off = 0;
    for (int y = 0; y <= 5; ++y)
        for (int x = 0; x < picture.width(); ++x) off += picture.pixelColor(x, y) != QColor(13, 14, 16);
    EXPECT_EQ(off, 0) << "the chrome row shows the editor's background";
    // Over it the chrome: the sound stepper's "INIT" in light ink at the left, the gear at the
    // right end; the spacer between them is background.
    const auto lit = [&](int x0, int x1) {
        int n = 0;
        for (int y = 6; y < 32; ++y)
            for (int x = x0; x < x1; ++x) n += picture.pixelColor(x, y).lightness() > 120;
        return n;
    };
    EXPECT_GT(lit(50, 130), 20) << "the sound's name";
    EXPECT_GT(lit(1254, 1272), 10) << "the gear";
    EXPECT_EQ(lit(400, 1000), 0) << "the spacer";
    // The idle cloud's grains drift over the hero, so a single pixel may catch a faint one: most
    // of a block at the hero's centre shows the visualizer's clear colour, give or take a grain's
    // faint halo, and nothing of a panel's lighter face.
    const auto nearClear = [](QColor c) {
        return std::abs(c.red() - 9) <= 4 && std::abs(c.green() - 10) <= 4 && std::abs(c.blue() - 15) <= 4;
    };
    int clear = 0, block = 0;
    for (int y = 236; y < 276; ++y)
        for (int x = 600; x < 640; ++x, ++block) clear += nearClear(picture.pixelColor(x, y));
    EXPECT_GT(clear, block * 3 / 4) << "the visualizer's clear colour at the hero's centre";
    picture.save(QStringLiteral(MIRELUME_PICTURES_DIR "/AppStudioLayout.default-1280x760.png"));
}

// The vocal tract skin chosen by the environment: the hero draws the resting tract (no audio runs in
// screenshot mode), a tube of equal sections outlined at 45 % over the scope background.
TEST_F(AppStudioLayout, TheVocalTractSkinShowsTheRestingTract) {
    app.environment = {{"QV_VIZ_SKIN", "vocalTract"}};
    const app_testing::Outcome run = app.runToEnd({"--no-io", "--screenshot", "out.png"});
    ASSERT_EQ(run.status, std::optional(0)) << run.errors;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString((app.work() / "out.png").string()), "PNG"));
    ASSERT_EQ(picture.size(), QSize(1280, 760));
    const auto near = [](QColor c, QColor want, int tolerance) {
        return std::abs(c.red() - want.red()) <= tolerance &&
               std::abs(c.green() - want.green()) <= tolerance &&
               std::abs(c.blue() - want.blue()) <= tolerance;
    };
    // (Below the hero chips, which cover its top edge.)
    EXPECT_TRUE(near(picture.pixelColor(400, 110), QColor(10, 11, 13), 1)) << "the hero's scope background";
    // The hero is 480 × 436 at (380, 38): the tube's edges run 28.8 above and below y 38 + 0.44 ×
    // 436. Down one column, the brightest pixel is the outline at 45 % over the background (an edge
    // that falls on a pixel row), and the inside of the tube is not lit.
    QColor brightest(0, 0, 0);
    for (int y = 190; y < 270; ++y)
        if (picture.pixelColor(620, y).red() > brightest.red()) brightest = picture.pixelColor(620, y);
    EXPECT_TRUE(near(brightest, QColor(110, 105, 95), 4)) << brightest.name().toStdString();
    int inside = 0;
    for (int y = 205; y < 255; ++y) inside += near(picture.pixelColor(620, y), QColor(10, 11, 13), 1);
    EXPECT_EQ(inside, 50) << "no glow inside the resting tube";
    picture.save(QStringLiteral(MIRELUME_PICTURES_DIR "/AppStudioLayout.vocal-tract-1280x760.png"));
}

TEST_F(AppStudioLayout, KeptMaximisedHeroStartsMaximisedHidesItsChromeAndStaysKept) {
    fs::create_directories(app.settingsFolder());
    std::ofstream(editorSuite()) << R"({"orvane.desktop.vizMaximized": true})";
    app.environment = {{"QV_D4_ROUTE_LOG", "1"}};
    app.start({"--no-io"});
    ASSERT_TRUE(app.waitForOutput("LAYOUTV2", 20s)) << app.output();
    EXPECT_NE(app.output().find("mode=maximized"), std::string::npos) << app.output();
    EXPECT_TRUE(app.waitForOutput("[QV-D4-ROUTE] VIZMAX chrome HIDE", 4500ms)) << app.output();
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const app_testing::Outcome run = app.wait(10s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
    EXPECT_NE(read(editorSuite()).find(R"("orvane.desktop.vizMaximized": true)"), std::string::npos)
        << read(editorSuite());
}

TEST_F(AppStudioLayout, ScriptedMaximiseHidesTheChromeAndKeepsNoFlag) {
    app.environment = {{"QV_D4_ROUTE_LOG", "1"}, {"QV_UI_SCRIPT", "maximize;wait:4;mark:end"}};
    app.start({"--no-io"});
    ASSERT_TRUE(app.waitForOutput("label=end", 30s)) << app.output();
    const std::string out = app.output();
    const auto hide = out.find("[QV-D4-ROUTE] VIZMAX chrome HIDE");
    ASSERT_NE(hide, std::string::npos) << out;
    EXPECT_LT(hide, out.find("label=end"));
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    app.wait(10s);
    EXPECT_EQ(read(editorSuite()).find("orvane.desktop.vizMaximized"), std::string::npos);
}

} // namespace
