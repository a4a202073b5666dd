/*
 * Drives the export settings view as a user would, on a real widget with mouse clicks, and reads
 * the outcome from its labels and callbacks. The fixture builds a view for a given take duration
 * and routes its two callbacks into a stored settings value and a cancel counter. Helpers find the
 * controls by object name, so those names are part of what is tested. Each test makes a view,
 * clicks segments or buttons, and compares the texts or the settings handed over; some also save a
 * picture.
 */
#include "export/QvExportSettingsView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <optional>

#include "KitPictures.h"
#include "KitTestApp.h"
#include "kit/OrvaneSelector.h"

using MirelumeApp::OrvaneSelector;
using MirelumeApp::QvExportSettingsView;
using namespace OrvaneKit;
namespace KitPictures = MirelumeTest::KitPictures;

namespace {

// The view's callbacks write into this fixture, so a view must not outlive it; the tests hold
// their views in locals.
class QvExportSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override { MirelumeTest::kitApp(); }

    std::unique_ptr<QvExportSettingsView> makeView(double duration) {
        auto view = std::make_unique<QvExportSettingsView>(
            duration, [this](QvExportSettings s) { exported = s; }, [this] { ++cancels; });
        view->show();
        // Given its preferred size and a round of events before it is returned, so the clicks and
        // pictures that follow meet a finished layout.
        view->resize(view->sizeHint());
        QApplication::processEvents();
        return view;
    }
    // Saves a picture for people to look at as build/pictures/<name>.png.
    static void savePicture(QWidget* view, const QString& name) {
        const QString saved = KitPictures::save(KitPictures::widget(view));
        const QString wanted = QFileInfo(saved).dir().filePath(name + ".png");
        // QFile::rename does not overwrite, so a picture left by an earlier run has to go first.
        QFile::remove(wanted);
        EXPECT_TRUE(QFile::rename(saved, wanted)) << wanted.toStdString();
    }
    static QString text(QWidget& view, const char* name) {
        auto* label = view.findChild<QLabel*>(QString::fromUtf8(name));
        // A missing label gives a readable mismatch in the comparison instead of a null access.
        return label ? label->text() : QStringLiteral("<missing>");
    }
    static void choose(QWidget& view, const char* group, int segment) {
        // The selector has no meta-object of its own: found by name, then taken as what it is.
        auto* selector = static_cast<OrvaneSelector*>(view.findChild<QWidget*>(QString::fromUtf8(group)));
        // A failed assertion returns from this helper but does not stop the test that called it.
        ASSERT_TRUE(selector) << group;
        auto* strip = selector->strip();
        // The strip is one widget that draws its segments itself, so the click is aimed at the
        // centre of the wanted one.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(segment).center().toPoint());
    }
    static void click(QWidget& view, const char* name) {
        auto* button = view.findChild<QAbstractButton*>(QString::fromUtf8(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Empty until the export callback runs, which tells no export apart from an export with the
    // default settings.
    std::optional<QvExportSettings> exported;
    int cancels = 0;
};

TEST_F(QvExportSettingsViewTest, StartsAtLandscape1080pMovAndLaysOutOneColumn) {
    auto view = makeView(12.0);
    EXPECT_EQ(text(*view, "qv-export-output"), QString::fromUtf8("1920 \xC3\x97 1080, MOV"));
    EXPECT_EQ(text(*view, "qv-export-duration"), "12s");
    EXPECT_EQ(text(*view, "qv-export-estimate"), "15.3 MB");
    EXPECT_GE(view->width(), 300);
    for (const char* name : {"qv-export-orientation", "qv-export-quality", "qv-export-format"})
        EXPECT_TRUE(view->findChild<QWidget*>(QString::fromUtf8(name))) << name;
    const auto* orientation =
        static_cast<OrvaneSelector*>(view->findChild<QWidget*>("qv-export-orientation"))->strip()->choices();
    // Checked as a fatal assertion because the label lookup below needs the list to be filled.
    ASSERT_EQ(orientation->size(), 3u);
    EXPECT_EQ(orientation->label(0), "Portrait (9:16)");
    savePicture(view.get(), "export_settings_start");
    const QImage picture = KitPictures::widget(view.get());
    // The card surface behind the column.
    EXPECT_TRUE(KitPictures::near(
        KitPictures::at(picture, {KitPictures::kDefaultBleed + 4, KitPictures::kDefaultBleed + 4}),
        MirelumeApp::ovColor(MirelumeApp::OvTheme::cardSurface), 2));
}

TEST_F(QvExportSettingsViewTest, ChoicesChangeTheOutputLineAndExportHandsThemOver) {
    auto view = makeView(90.5);
    choose(*view, "qv-export-orientation", 0);
    choose(*view, "qv-export-quality", 1);
    choose(*view, "qv-export-format", 1);
    EXPECT_EQ(text(*view, "qv-export-output"), QString::fromUtf8("2160 \xC3\x97 3840, MP4"));
    EXPECT_EQ(text(*view, "qv-export-duration"), "1m 31s");
    EXPECT_EQ(text(*view, "qv-export-estimate"), "398.1 MB");
    savePicture(view.get(), "export_settings_portrait_4k_mp4");
    click(*view, "qv-export-run");
    ASSERT_TRUE(exported);
    EXPECT_EQ(*exported, (QvExportSettings{ExportAspectPreset::vertical, ExportResolutionTier::uhd4k,
                                           ExportContainerFormat::mp4}));
}

// A duration of zero stands for an unknown one: duration and estimate, which need it, become
// dashes, while the output line and the export button work as before.
TEST_F(QvExportSettingsViewTest, WithoutADurationTheValuesAreDashesAndExportStillRuns) {
    auto view = makeView(0.0);
    EXPECT_EQ(text(*view, "qv-export-duration"), QString::fromUtf8("\xE2\x80\x94"));
    EXPECT_EQ(text(*view, "qv-export-estimate"), QString::fromUtf8("\xE2\x80\x94"));
    EXPECT_EQ(text(*view, "qv-export-output"), QString::fromUtf8("1920 \xC3\x97 1080, MOV"));
    savePicture(view.get(), "export_settings_no_duration");
    click(*view, "qv-export-run");
    EXPECT_TRUE(exported);
}

TEST_F(QvExportSettingsViewTest, CancelledChoicesAreNotKeptForTheNextView) {
    {
        auto view = makeView(5.0);
        choose(*view, "qv-export-orientation", 1);
        choose(*view, "qv-export-quality", 1);
        choose(*view, "qv-export-format", 1);
        // Makes sure the clicks did change the model; without this the check on the second view
        // would prove nothing.
        EXPECT_EQ(view->model().settings(),
                  (QvExportSettings{ExportAspectPreset::square, ExportResolutionTier::uhd4k,
                                    ExportContainerFormat::mp4}));
        click(*view, "qv-export-cancel");
        EXPECT_EQ(cancels, 1);
        EXPECT_FALSE(exported);
    }
    // The first view is already destroyed here, so a choice that survived would have to be stored
    // outside the view.
    auto again = makeView(5.0);
    EXPECT_EQ(again->model().settings(), QvExportSettings{});
    EXPECT_EQ(text(*again, "qv-export-output"), QString::fromUtf8("1920 \xC3\x97 1080, MOV"));
}

} // namespace
