// The gliss strip's popovers under a real facade and engine, events through their windows: the
// auto-play panel from the AUTO chevron and the key button, and the tuning popover inside it, each
// wholly on the screen wherever the strip lies (cut and scrolling when the panel is taller than
// the room), the wheel over the cut panel scrolling it instead of moving the fader under it, and a
// Scala file picked in the real file dialog (its path typed into the file name field) from the
// tuning popover, which stays open: the strip then plays the file's pitches, and a file that is
// not Scala leaves the error line in the section.
#include "shell/GestureFixture.h"
#include "KitEvents.h"
#include "KitPictures.h"

#include "autoplay/AutoPlayPanelMac.h"
#include "autoplay/AutoPanelControls.h"
#include "autoplay/AutoPlayViews.h"
#include "gliss/GlissRibbon.h"
#include "gliss/GlissSettingsViews.h"
#include "kit/OrvaneFader.h"
#include "kit/QvPopover.h"
#include "kit/ViewEnvironment.h"
#include "model/AutoPlayerDriver.h"
#include "model/TuningModel.h"
#include "panels/tuning/TuningSection.h"
#include "gliss/GlissStrip.h"

#include <orvane.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
namespace fs = std::filesystem;

class StripPopovers : public ::testing::Test {
protected:
    StripPopovers() : fx(MirelumeTest::GestureFixture::Options{}) {
        GlissStripInputs in;
        in.engine = &fx.facade().engine();
        in.autoDriver = &fx.facade().autoDriver();
        in.scale = {[this] { return scale; }, [this](OrvaneKit::GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        strip = new GlissStrip(std::move(in));
        strip->resize(1264, 96);
        ViewEnvironment::set<TuningModel*>(strip, Env::tuningModel, &fx.facade().tuningModel());
        fx.host(strip);
        strip->window()->resize(1300, 140);
        QApplication::processEvents();
        folder = fs::temp_directory_path() / ("gliss-popovers-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~StripPopovers() override { fs::remove_all(folder); }

    static QRect room() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The strip's window with its top at `y` on the screen.
    void placeWindow(int y) {
        strip->window()->move(room().left(), y);
        QApplication::processEvents();
    }
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(Ev::windowOf(w), at);
        Ev::release(Ev::windowOf(w), at);
        QApplication::processEvents();
        fx.advance(0.05);
    }
    std::vector<float> echoed(int kind) {
        fx.real().render(1);
        std::array<CMidiOutEvent, 64> events{};
        std::vector<float> out;
        const int n = orve_drain_midi_out(fx.real().h(), events.data(), static_cast<int>(events.size()));
        for (int i = 0; i < n; ++i)
            if (events[static_cast<std::size_t>(i)].source == 2 &&
                events[static_cast<std::size_t>(i)].kind == kind)
                out.push_back(events[static_cast<std::size_t>(i)].note);
        return out;
    }
    QPointF onRibbon(double norm) const {
        GlissRibbon* r = strip->ribbon();
        return Ev::windowPoint(r, QPointF(norm * r->width(), r->height() / 2.0));
    }
    AutoPlayPanelMac* openKeyPanel() {
        click(strip->keyButton());
        if (!strip->keyPopover()->isOpen()) return nullptr;
        return dynamic_cast<AutoPlayPanelMac*>(strip->keyPopover()->content());
    }
    TuningSection* openTuning(AutoPlayPanelMac* panel) {
        click(panel->tuningButton());
        QvPopover* tuning = panel->tuningPopup();
        if (!tuning || !tuning->isOpen() || !tuning->content()) return nullptr;
        for (QWidget* w : tuning->content()->findChildren<QWidget*>())
            if (auto* content = dynamic_cast<GlissTuningContent*>(w)) return content->tuningSection();
        return nullptr;
    }
    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path p = folder / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Load .scl…, then the path typed into the dialog's file name field and Return. False when no
    // dialog showed; where it showed is kept.
    bool pick(TuningSection* section, const fs::path& path) {
        click(section->importButton());
        QFileDialog* dialog = section->importer();
        if (!dialog || !dialog->isVisible()) return false;
        dialogGeometry = dialog->geometry();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) return false;
        QTest::keyClicks(name, QString::fromStdString(path.string()));
        QTest::keyClick(name, Qt::Key_Return); // the dialog closes and goes
        QApplication::processEvents();
        fx.advance(0.05);
        return true;
    }

    MirelumeTest::GestureFixture fx;
    OrvaneKit::GlissScale scale = OrvaneKit::GlissScale::dorian;
    std::int64_t base = 48;
    GlissStrip* strip = nullptr;
    fs::path folder;
    QRect dialogGeometry;
};

// Near the screen's bottom, in the middle and at the top: every popover stays on the screen, and
// a panel taller than the room scrolls inside it.
TEST_F(StripPopovers, EveryPopoverLiesWhollyOnTheScreen) {
    const QRect r = room();
    for (int y : {r.bottom() + 1 - 140, r.top() + r.height() / 2 - 70, r.top()}) {
        SCOPED_TRACE(y);
        placeWindow(y);
        click(strip->transport()->settingsChevron());
        QvPopover* settings = strip->settingsPopover();
        ASSERT_TRUE(settings->isOpen());
        EXPECT_TRUE(r.contains(settings->geometry()))
            << settings->geometry().y() << "+" << settings->height();
        const QRect anchor(strip->transport()->settingsChevron()->mapToGlobal(QPoint(0, 0)),
                           strip->transport()->settingsChevron()->size());
        // Hung from the chevron on the side it took, unless the screen had to cut it there.
        if (settings->isBelowAnchor())
            EXPECT_EQ(settings->y(), anchor.bottom() + 1);
        else
            EXPECT_EQ(settings->y() + settings->height(), anchor.top());
        settings->dismiss();
        QApplication::processEvents();

        AutoPlayPanelMac* panel = openKeyPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(r.contains(strip->keyPopover()->geometry()));
        ASSERT_NE(openTuning(panel), nullptr);
        EXPECT_TRUE(r.contains(panel->tuningPopup()->geometry()));
        Pic::save(Pic::widget(strip->keyPopover(), 8, 1), QStringLiteral("-key-%1").arg(y));
        panel->tuningPopup()->dismiss();
        strip->keyPopover()->dismiss();
        QApplication::processEvents();
    }
}

// With the chevron in the middle of the screen neither side holds the whole panel: the popover is
// cut and scrolls, and the wheel over a fader scrolls it and leaves the fader alone.
TEST_F(StripPopovers, TheWheelScrollsACutPanelInsteadOfTurningAFader) {
    placeWindow(room().top() + room().height() / 2 - 70);
    click(strip->transport()->settingsChevron());
    QvPopover* settings = strip->settingsPopover();
    ASSERT_TRUE(settings->isOpen());
    auto* panel = dynamic_cast<AutoPlayPanelMac*>(settings->content());
    ASSERT_NE(panel, nullptr);
    // The panel itself or the popover around it scrolls: one of them has somewhere to go.
    std::vector<QScrollBar*> bars;
    for (QScrollArea* area : settings->findChildren<QScrollArea*>())
        if (area->verticalScrollBar()->maximum() > 0) bars.push_back(area->verticalScrollBar());
    ASSERT_FALSE(bars.empty());
    OrvaneFader* fader = nullptr;
    // (The kit's widgets have no meta-objects of their own: found by their C++ type.)
    for (QWidget* w : panel->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<OrvaneFader*>(w); f && f->isVisible() && !f->visibleRegion().isEmpty()) {
            fader = f;
            break;
        }
    ASSERT_NE(fader, nullptr) << "a fader in sight";
    const float before = fader->model().value();
    std::vector<int> positions;
    for (QScrollBar* bar : bars) positions.push_back(bar->value());
    const QPointF at = Ev::centreInWindow(fader);
    const QPointer<OrvaneFader> watched(fader);
    Ev::wheelLines(Ev::windowOf(fader), at, -3);
    QApplication::processEvents();
    ASSERT_TRUE(settings->isOpen()) << "the wheel leaves the popover open";
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(fader->model().value(), before) << "the fader under the pointer stays";
    bool scrolled = false;
    for (std::size_t i = 0; i < bars.size(); ++i) scrolled = scrolled || bars[i]->value() != positions[i];
    EXPECT_TRUE(scrolled);
}

// The dialog opens over the tuning popover, which stays open with the panel under it; the chosen
// file's five equal steps are what the strip then plays, and a file that is not Scala shows the
// refusal in the section, still in sight.
TEST_F(StripPopovers, AScalaFilePickedInTheDialogRetunesTheStrip) {
    placeWindow(room().bottom() + 1 - 140);
    AutoPlayPanelMac* panel = openKeyPanel();
    ASSERT_NE(panel, nullptr);
    TuningSection* section = openTuning(panel);
    ASSERT_NE(section, nullptr);

    const fs::path five =
        file("five.scl", "! five.scl\nfive equal steps\n 5\n!\n240.0\n480.0\n720.0\n960.0\n2/1\n");
    ASSERT_TRUE(pick(section, five)) << "the file dialog opened";
    EXPECT_TRUE(room().contains(dialogGeometry));
    EXPECT_TRUE(strip->keyPopover()->isOpen());
    ASSERT_TRUE(panel->tuningPopup()->isOpen());
    auto& tuning = fx.facade().tuningModel();
    ASSERT_EQ(tuning.customScaleName.get(), std::optional<std::string>("five"));
    EXPECT_FALSE(section->importError().has_value());

    // Five steps to the octave over two octaves: 11 zones, zone 3 is 48 + 3 × 2.4.
    strip->keyPopover()->dismiss();
    QApplication::processEvents();
    echoed(0);
    Ev::press(fx.window(), onRibbon(0.3));
    const auto played = echoed(0);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NEAR(played[0], 48.0f + 3.0f * 2.4f, 1e-3f);
    Ev::release(fx.window(), onRibbon(0.3));

    panel = openKeyPanel();
    ASSERT_NE(panel, nullptr);
    section = openTuning(panel);
    ASSERT_NE(section, nullptr);
    const fs::path bad = file("notes.txt", "shopping list\nmilk\n");
    ASSERT_TRUE(pick(section, bad));
    ASSERT_TRUE(panel->tuningPopup()->isOpen());
    EXPECT_EQ(section->importError(), std::optional<QString>(TuningSection::refusal));
    bool shown = false;
    for (QLabel* label : section->findChildren<QLabel*>())
        shown = shown || (label->isVisible() && label->text() == TuningSection::refusal);
    EXPECT_TRUE(shown) << "the refusal is in sight";
    EXPECT_EQ(tuning.customScaleName.get(), std::optional<std::string>("five")) << "the tuning stays";
    Pic::save(Pic::widget(panel->tuningPopup(), 8, 1), "-import-refused");
}

} // namespace
