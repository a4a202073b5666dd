// The sound browser's views on Qt's offscreen platform: the swatch's colours and meter by pixel,
// the cards' buttons and names, and the preset browser in a 380 × 560 window over a real kit
// engine, the real patch, a real preset store in a temporary folder and the real favourites store
// over a temporary suite, driven with clicks and keys delivered through the window. Pictures go to
// the build tree's pictures/ folder.
#include "soundbrowser/PresetBrowser.h"
#include "soundbrowser/PresetCards.h"
#include "model/SoundBrowserRules.h"

#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"

#include "OrvaneKit/EasyPreset.h"
#include "OrvaneKit/OrvaneFactoryPresets.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace MirelumeApp;
using namespace OrvaneKit;
namespace fs = std::filesystem;
namespace KP = MirelumeTest::KitPictures;
namespace KE = MirelumeTest::KitEvents;

namespace {

// Interpolates each channel linearly from a at t = 0 to b at t = 1, with full opacity. For the
// cold swatch at t = 27 / 76 ≈ 0.355 the red channel is 0.05 + 0.07 · 0.355 ≈ 0.075.
QColor mix(std::array<float, 3> a, std::array<float, 3> b, double t) {
    return QColor::fromRgbF(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
}

// Presses and releases at the widget's centre through its window, so hit testing decides who gets
// the click. The row must first be scrolled into view, or the point would fall outside the list. A
// null widget fails the ASSERT, which leaves this helper but not the calling test. A click may
// rebuild the list, so callers look rows up again afterwards.
void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QApplication::processEvents(); // a rebuilt list lays its rows out
    // Walks up the parents to the nearest scroll area. A widget outside any scroll area gives
    // null, and nothing is scrolled.
    if (auto* area = [&]() -> QScrollArea* {
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                if (auto* s = qobject_cast<QScrollArea*>(p)) return s;
            return nullptr;
        }())
        area->ensureWidgetVisible(w, 0, 0);
    // Lets the scroll settle before the centre is mapped to window coordinates.
    QApplication::processEvents();
    const QPointF at = KE::centreInWindow(w);
    KE::press(KE::windowOf(w), at);
    KE::release(KE::windowOf(w), at);
}

TEST(PresetCardsView, SwatchColoursAndMeterEnds) {
    MirelumeTest::kitApp();
    for (const float h : {0.0f, 1.0f}) {
        // Margin 0 at scale 1 makes image pixels equal swatch coordinates, so the points below
        // need no conversion.
        const QImage image = KP::paint(
            QSizeF(38, 38), [h](QPainter& p, const QRectF& frame) { PresetHeatSwatch::paint(p, frame, h); },
            0, 1);
        const std::array<float, 3> c1 =
            h == 0 ? std::array<float, 3>{0.05f, 0.17f, 0.2f} : std::array<float, 3>{0.72f, 0.24f, 0.14f};
        const std::array<float, 3> c2 =
            h == 0 ? std::array<float, 3>{0.12f, 0.312f, 0.34f} : std::array<float, 3>{1.0f, 0.424f, 0.244f};
        // The gradient runs corner to corner: a pixel centre at (x, y) sits at t = (x + y) / 76.
        for (const QPointF at : {QPointF(20.5, 6.5), QPointF(6.5, 20.5), QPointF(30.5, 18.5)}) {
            // The first two points mirror each other across the diagonal and share t = 27 / 76, so
            // a gradient running along one axis would fail one of them. The third has t = 49 / 76
            // ≈ 0.645. All three lie above the meter row at y = 31.
            const double t = (at.x() + at.y()) / 76.0;
            EXPECT_TRUE(KP::near(KP::at(image, at), mix(c1, c2, t), 2))
                << h << " at " << at.x() << "," << at.y() << ": " << KP::at(image, at).name().toStdString();
        }
        // The white knob: at the leading end for 0, its trailing edge at the track's end for 1.
        const QPointF knobCentre(h == 0 ? 7.5 : 30.5, 31);
        // The two knob centres mirror each other about the middle of the 38-wide swatch: 38 − 7.5
        // = 30.5. The wide tolerance of 40 makes the negative check strict, since even a nearly
        // white pixel at the empty end fails.
        const QPointF otherEnd(h == 0 ? 30.5 : 7.5, 31);
        EXPECT_TRUE(KP::near(KP::at(image, knobCentre), Qt::white, 2)) << h;
        EXPECT_FALSE(KP::near(KP::at(image, otherEnd), Qt::white, 40)) << h;
    }
    // Pictures at heat 0, 0.5 and 1, side by side at scale 2.
    const QImage strip = KP::paint(
        QSizeF(38 * 3 + 24, 38),
        [](QPainter& p, const QRectF& frame) {
            // A pitch of 50 leaves 12 between the 38-wide swatches. The last one ends at 2 · 50 +
            // 38 = 138, which is the strip's width of 38 · 3 + 24.
            for (int i = 0; i < 3; ++i)
                PresetHeatSwatch::paint(p, QRectF(frame.left() + i * 50, frame.top(), 38, 38), 0.5f * i);
        },
        12, 2);
    KP::save(strip, QStringLiteral("_swatches_0_05_1"));
}

TEST(PresetCardsView, CardsShowTheirPartsAndReportPresses) {
    MirelumeTest::kitApp();
    // Each callback appends its own word, so one comparison at the end checks which callbacks ran,
    // how often and in what order.
    std::vector<std::string> calls;
    QWidget host;
    auto* v = new QVBoxLayout(&host);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* curated = new PresetRowCard(
        "Glass Harp", "Bowed glass over a slow cloud; the long tail blooms into a soft, shimmering wash.",
        0.7f, true, std::nullopt, true, [&] { calls.push_back("star"); }, [&] { calls.push_back("press"); },
        &host);
    auto* baseline = new PresetRowCard(
        "Full Bloom", "", 0.35f, false, QStringLiteral("Bloom 80% · Particles 50% · Buf 6.0s"), false,
        [&] { calls.push_back("star2"); }, {}, &host);
    // The card is marked as a favourite, but its star callback is empty. This separates the
    // favourite state from the ability to change it.
    auto* noStar = new PresetRowCard("FX One", "", 0.2f, false, QStringLiteral("sub"), true, {}, {}, &host);
    // The callbacks of a user card come in the order delete, star, press, with the favourite flag
    // between delete and star.
    auto* user = new UserPresetRowCard(
        "A very long preset name that cannot fit on one line of the card", true, QStringLiteral("Bloom 45%"),
        [&] { calls.push_back("delete"); }, false, [&] { calls.push_back("ustar"); },
        [&] { calls.push_back("upress"); }, &host);
    auto* plainUser = new UserPresetRowCard(
        "Pad", false, std::nullopt, [&] {}, true, [&] {}, {}, &host);
    for (QWidget* w : std::initializer_list<QWidget*>{curated, baseline, noStar, user, plainUser})
        v->addWidget(w);
    // Wrapped text makes the height depend on the width, so the host asks its layout for the
    // height at 348 before it is shown.
    host.resize(348, host.layout()->totalHeightForWidth(348));
    host.show();
    // The layout must have run before the sizes and geometries below are read.
    QApplication::processEvents();

    ASSERT_NE(curated->star(), nullptr);
    EXPECT_EQ(curated->star()->accessibleName(), "Remove Glass Harp from favorites");
    EXPECT_EQ(baseline->star()->accessibleName(), "Add Full Bloom to favorites");
    EXPECT_EQ(noStar->star(), nullptr) << "a favourite without a toggle shows no star";
    EXPECT_EQ(user->deleteButton()->accessibleName(),
              "Delete A very long preset name that cannot fit on one line of the card");
    EXPECT_EQ(user->deleteButton()->size(), QSize(32, 32));
    EXPECT_EQ(curated->star()->size(), QSize(34, 44));
    EXPECT_GT(curated->height(), baseline->height()) << "the blurb wraps over lines";
    // The two cards also differ in their optional second text, so equal heights show that neither
    // this text nor the long name makes a card taller.
    EXPECT_EQ(user->height(), plainUser->height()) << "a user card's name keeps to one line";
    // The trailing parts stay inside the card.
    EXPECT_LE(user->deleteButton()->geometry().right(), user->width() - 10);

    // A click on a star or delete button must not also count as a press of the card beneath it.
    // The exact list below would then hold an extra word.
    click(curated->star());
    click(curated);
    click(user->deleteButton());
    click(user->star());
    click(user);
    EXPECT_EQ(calls, (std::vector<std::string>{"star", "press", "delete", "ustar", "upress"}));

    // The probe below adds the margin of 16 to a point on the first card: 174 is the middle of its
    // 348 width, and 0.5 lies within the stroke along its top edge.
    const QImage picture = KP::widget(&host, 16, 2);
    // The selected card has the accent stroke, the other one the faint edge.
    EXPECT_TRUE(KP::near(KP::at(picture, QPointF(16 + 174, 16 + 0.5)), ovColor(OvTheme::accent, 1.0), 90));
    KP::save(picture, QStringLiteral("_cards"));
}

// ---------------------------------------------------------------------------------------------

struct BrowserWindowTest : ::testing::Test {
    // Every test gets its own folder, preferences and favourites, so nothing saved by one test
    // reaches the next. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        MirelumeTest::kitApp();
        // mkdtemp writes the chosen name over the six X characters in place. It therefore needs a
        // writable string, and pattern holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "sound-browser-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = root / "Presets";
        prefs = foundation::PreferenceSuite::openFile(root / "standard.json");
        favorites = std::make_unique<OrvaneFavoritesStore>(prefs, true);
    }
    // The window goes first, because its browser works on the fixture's stores and engine, and the
    // files go last. The error_code overload keeps a failed removal from throwing out of the
    // teardown.
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root, folder;
    // Delayed work such as the scroll to the current row and the save row's motion waits until a
    // test calls runPending or advance. Tests can so look at a motion halfway without sleeping.
    foundation::ManualDriver driver;
    std::shared_ptr<foundation::PreferenceSuite> prefs;
    std::unique_ptr<OrvaneFavoritesStore> favorites;
    OrvaneKit::OrvaneEngine engine{48000, 512};
    OrvanePatch patch;
    // The lambda reads folder when it is called, not when the store is built. That matters because
    // members are constructed before SetUp fills folder in.
    OrvanePresetStore store{[this]() -> Expected<fs::path> { return folder; }};
    // Follows the browser's label callback. open() first sets it to the current name, so a later
    // difference comes from the browser.
    std::string label = "Start";
    // Stays true until the browser calls setPresented(false), which is how the tests recognise a
    // dismissal.
    bool presented = true;
    std::ostringstream errors;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, so it dangles once window is reset.
    PresetBrowser* browser = nullptr;

    // Writes through the real store. An effect input puts the preset among the plugin's sounds, so
    // the application lists it in its folded section for the other edition. The tests call this
    // before open(), so the sheet finds the presets when it is built.
    void savePreset(const std::string& name, bool withFx = false, float bloom = 0.45f) {
        OrvanePresetParams p;
        p.bloom = bloom;
        if (withFx) p.fxInput = OrvaneFXInputState{0.5f, 0.25f, 0, false};
        ASSERT_TRUE(store.save(p, name).hasValue());
    }

    // Builds the browser over the fixture's objects and shows it. The plugin form adds factory
    // effect rows and the three effect callbacks. The callbacks change label and presented, which
    // the tests then read.
    void open(bool plugin, const std::string& current) {
        label = current;
        PresetBrowserInputs in{
            .engine = engine,
            .patch = patch,
            .setPresented = [this](bool on) { presented = on; },
            .onApplied = {},
            .onScaleSync = {},
            .onLabelChanged = [this](const std::string& n) { label = n; },
            .currentLabel = current,
            .favorites = *favorites,
            .store = store,
        };
        if (plugin) {
            // The last row names the group "Pitch", which the plugin test expects to find as a
            // section titled PITCH.
            in.fxFactoryPresets = {{0, "Wide Input", 0.2f, "Particles in · loop", ""},
                                   {1, "Frozen Room", 0.6f, "Freeze · reverb", ""},
                                   {2, "Pitch Up", 0.4f, "Resonator +12", "Pitch"}};
            in.onFXFactoryPreset = [](std::int64_t, const std::string&) {};
            in.fxInputForSave = [] { return OrvaneFXInputState{}; };
            in.onFXInputLoaded = [](const OrvaneFXInputState&) {};
        }
        window = std::make_unique<QWidget>();
        window->setObjectName("browser-test-window");
        window->resize(PresetBrowser::kWidth, PresetBrowser::kHeight);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the browser fills the window exactly, which the check for 380 × 560
        // relies on.
        layout->setContentsMargins(0, 0, 0, 0);
        browser = new PresetBrowser(std::move(in), PresetBrowserSetup{prefs, &errors}, window.get());
        layout->addWidget(browser);
        window->show();
        // The order matters: the first pass lays the rows out, the driver then runs the scroll
        // that depends on their positions, and the last pass applies it.
        QApplication::processEvents();
        driver.runPending(); // the scroll to the current row
        QApplication::processEvents();
    }
    SoundBrowserSheet& sheet() { return *browser->sheet(); }
    QAbstractButton* button(const char* name) { return browser->findChild<QAbstractButton*>(name); }
    QImage picture() { return window->grab().toImage(); }
    // Collects the titles in child order. A header scrolled out of the viewport still counts as
    // visible to Qt, so the result does not depend on the scroll position; hidden headers are left
    // out.
    std::vector<QString> sectionTitles() {
        std::vector<QString> titles;
        for (auto* s : browser->findChildren<PresetSectionHeader*>(QStringLiteral("qv-browser-section")))
            if (s->isVisible()) titles.push_back(s->title());
        return titles;
    }
    // The cast is unchecked, so the widget must be a preset card, as the rows from rowsNamed are.
    PresetStarButton* starOf(QWidget* card) { return static_cast<PresetCardBase*>(card)->star(); }
};

TEST_F(BrowserWindowTest, ApplicationSheetListsFillsAndCentresTheCurrentSound) {
    // Saves "Mine 10" to "Mine 21". The number makes the list longer than the viewport, and "Mine
    // 20" sits near its end, so reaching it needs a real scroll.
    for (int i = 0; i < 12; ++i) savePreset("Mine " + std::to_string(10 + i));
    savePreset("Routed", true);
    open(false, "Mine 20");
    EXPECT_EQ(browser->size(), QSize(380, 560));
    const auto titles = sectionTitles();
    // Stops here if sections are missing, so that the indexing below stays in range.
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(titles[0], "INSTRUMENT");
    EXPECT_EQ(titles[1], "BASELINES");
    EXPECT_EQ(titles.back(), "YOURS");
    EXPECT_EQ(std::count(titles.begin(), titles.end(), QStringLiteral("FAVORITES")), 0);
    EXPECT_EQ(browser->findChildren<QWidget*>(QStringLiteral("qv-browser-chip")).size(), 6);
    auto* other = button("qv-browser-other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->accessibleName(), "SAVED IN THE FX PLUGIN");
    EXPECT_TRUE(sheet().rowsNamed("Routed").isEmpty()) << "collapsed";

    // Shown with its current row centred in the list.
    const auto rows = sheet().rowsNamed("Mine 20");
    ASSERT_EQ(rows.size(), 1);
    auto* bar = sheet().scrollArea()->verticalScrollBar();
    // Measured in the scrolled content's own coordinates, so the value does not change with the
    // scroll position.
    const int top = rows.front()->mapTo(sheet().scrollArea()->widget(), QPoint(0, 0)).y();
    // The row's middle minus half the viewport. A row at 900 with height 60 in a viewport of 400
    // would need 900 + 30 − 200 = 730.
    const int expected = top + rows.front()->height() / 2 - sheet().scrollArea()->viewport()->height() / 2;
    // A row close to either end cannot be centred, so the wanted value is limited to the bar's
    // range.
    EXPECT_EQ(bar->value(), std::clamp(expected, 0, bar->maximum()));
    // Guards the check above, which a sheet that did not scroll could pass if the expected value
    // were clamped to 0.
    EXPECT_GT(bar->value(), 0);
    bar->setValue(0);
    QApplication::processEvents();
    KP::save(picture(), QStringLiteral("_application_no_favourites"));

    // A chip already current still applies and dismisses.
    auto chips = browser->findChildren<QAbstractButton*>(QStringLiteral("qv-browser-chip"));
    // Index 3 is valid because six chips were counted above.
    click(chips[3]);
    EXPECT_FALSE(presented);
    EXPECT_EQ(label, "Symp Quantized");
    // Read from the engine, so it shows that the sound itself changed and not just the label.
    EXPECT_EQ(engine.resonatorModel(), 4);
}

TEST_F(BrowserWindowTest, StarsAndTheSaveRowThroughTheWindow) {
    savePreset("Night");
    savePreset("Pad");
    open(false, "Pad");

    // Star the first curated sound and a user preset: FAVORITES appears at once.
    const std::string curatedName = EasyPreset::groups().front().presets.front().name;
    // A sound may stand in more than one group; the star adds its favourites twin.
    const auto curatedRows = sheet().rowsNamed(QString::fromStdString(curatedName)).size();
    // Starring changes the list, so each step fetches its rows anew instead of keeping pointers.
    // back() takes the last row of that name, and the rows are counted before the click for
    // comparison.
    click(starOf(sheet().rowsNamed(QString::fromStdString(curatedName)).back()));
    EXPECT_TRUE(favorites->isFavorite(OrvaneFavoritesStore::SoundKind::curated, curatedName));
    click(starOf(sheet().rowsNamed("Pad").back()));
    QApplication::processEvents();
    const auto titles = sectionTitles();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), QStringLiteral("FAVORITES")), 1);
    EXPECT_EQ(sheet().rowsNamed(QString::fromStdString(curatedName)).size(), curatedRows + 1);
    EXPECT_EQ(sheet().rowsNamed("Pad").size(), 2);
    EXPECT_TRUE(presented) << "stars keep the sheet open";
    sheet().scrollArea()->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    KP::save(picture(), QStringLiteral("_application_favourites_selected_user"));

    // Open the save row, type through the window, Return does not save, the button does.
    click(button("qv-browser-save-toggle"));
    // At 0.1 s the row is still opening, and its height need only be above 0. The further 0.2 s
    // lets the motion finish before the field is clicked.
    driver.advance(0.1);
    EXPECT_GT(sheet().saveRowHeight(), 0);
    driver.advance(0.2);
    QApplication::processEvents();
    auto* field = browser->findChild<QLineEdit*>(QStringLiteral("qv-browser-save-field"));
    auto* save = button("qv-browser-save");
    EXPECT_FALSE(save->isEnabled());
    click(field);
    // Qt's key codes for letters equal their capitals, so 'a' is sent with the code of 'A' while
    // the text argument keeps the small letter. Spaces and the slash are unchanged by toUpper.
    for (const QChar c : QStringLiteral("  a/b  "))
        KE::key(KE::windowOf(field), c.toUpper().unicode(), Qt::NoModifier, QString(c));
    EXPECT_EQ(field->text(), "  a/b  ");
    EXPECT_TRUE(save->isEnabled());
    KE::key(KE::windowOf(field), Qt::Key_Return);
    EXPECT_FALSE(fs::exists(folder / "a_b.json"));
    KP::save(picture(), QStringLiteral("_application_save_row_open"));
    // The outer spaces are dropped from the name. The slash becomes an underscore in the file
    // name, since it would otherwise separate folders, while the label keeps "a/b".
    click(save);
    EXPECT_TRUE(fs::exists(folder / "a_b.json"));
    EXPECT_EQ(label, "a/b");
    EXPECT_EQ(field->text(), "");
    // The model closes the row at once; the height follows with the driver and reaches 0 after the
    // advance.
    EXPECT_FALSE(sheet().model().showSaveField());
    driver.advance(0.3);
    EXPECT_EQ(sheet().saveRowHeight(), 0);
    EXPECT_EQ(sheet().rowsNamed("a_b").size(), 1) << "listed after the refresh";
    EXPECT_TRUE(presented);

    // Spaces only keep Save disabled; the toggle twice forgets the text.
    click(button("qv-browser-save-toggle"));
    driver.advance(0.3);
    click(field);
    KE::key(KE::windowOf(field), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_FALSE(save->isEnabled());
    click(button("qv-browser-save-toggle"));
    driver.advance(0.3);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(sheet().model().saveNameField(), "");

    // Deleting the loaded preset keeps the sheet open, the sound and the label.
    const OrvanePresetParams before = patch.params.get();
    // Two rows carry this name, the favourites twin and the one under YOURS. Deleting through one
    // must remove both, together with the stored favourite. The pointer must not be used after the
    // click.
    auto* pad = static_cast<PresetCardBase*>(sheet().rowsNamed("Pad").back());
    click(pad->deleteButton());
    EXPECT_FALSE(fs::exists(folder / "Pad.json"));
    EXPECT_TRUE(sheet().rowsNamed("Pad").isEmpty());
    EXPECT_FALSE(favorites->isFavorite(OrvaneFavoritesStore::SoundKind::user, "Pad"));
    EXPECT_EQ(label, "a/b");
    EXPECT_EQ(patch.params.get(), before);

    // The hold-key switch writes the preference only.
    click(button("qv-browser-holdkey"));
    // Compared with an optional, so a preference that was not written at all fails too.
    EXPECT_EQ(prefs->boolean(kHoldKeyPreference), std::optional<bool>(true));
    EXPECT_TRUE(presented);

    // A user row applies and dismisses.
    click(sheet().rowsNamed("Night").back());
    EXPECT_FALSE(presented);
    EXPECT_EQ(label, "Night");
    // 0.45 is savePreset's default bloom, so the value has travelled from the file to the engine.
    EXPECT_FLOAT_EQ(engine.bloom(), 0.45f);
}

TEST_F(BrowserWindowTest, PluginEditionShowsEffectRowsAndOpensTheOtherEditionForTheCurrentSound) {
    // "Routed" has an effect input and belongs to the plugin's own list; the two desk presets have
    // none and fall into the other edition's section.
    savePreset("Routed", true);
    savePreset("Desk Pad", false, 0.8f);
    savePreset("Desk Bell", false, 0.2f);
    open(true, "Desk Pad");
    const auto titles = sectionTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), QStringLiteral("FACTORY")), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), QStringLiteral("PITCH")), titles.end());
    EXPECT_TRUE(sheet()
                    .rowsNamed(QString::fromStdString(EasyPreset::groups().front().presets.front().name))
                    .isEmpty());
    auto* other = static_cast<QAbstractButton*>(button("qv-browser-other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->accessibleName(), "SAVED IN THE INSTRUMENT");
    EXPECT_EQ(sheet().rowsNamed("Desk Pad").size(), 1) << "expanded because it holds the current sound";
    EXPECT_EQ(sheet().rowsNamed("Routed").size(), 1);
    // The current row lies far down the sheet, so opening it must have scrolled past the effect
    // rows.
    EXPECT_GT(sheet().scrollArea()->verticalScrollBar()->value(), 0);
    KP::save(picture(), QStringLiteral("_plugin_effect_rows_other_expanded"));
    click(other);
    EXPECT_TRUE(sheet().rowsNamed("Desk Pad").isEmpty()) << "collapsed by its button";
    // The top of the sheet: effect rows in place of the curated groups.
    sheet().scrollArea()->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    KP::save(picture(), QStringLiteral("_plugin_top"));
}

} // namespace
