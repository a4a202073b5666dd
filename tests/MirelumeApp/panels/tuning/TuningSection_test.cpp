// The tuning section shown alone offscreen over a real tuning model (real engine, real auto-player
// driver, a preference file in the test's own folder): chips and the reference fader driven
// through the window, the importer given a path, the refusals (no count, too large, a pipe), and
// pictures in Standard, with a bank scale, with a custom chip and with the error text.
#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"
#include "model/RealEngine.h"

#include "kit/OrvaneFader.h"
#include "model/AutoPlayerDriver.h"
#include "panels/tuning/TuningSection.h"

#include <OrvaneKit/OrvanePatch.h>
#include <OrvaneKit/ScaleBank.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
namespace fs = std::filesystem;

// Runs a TuningSection on a live TuningModel and checks each action on both sides: the chips,
// caption, fader and error text on screen, and the model's selection and stored preferences behind
// them. The constructor prepares the folder, preferences, engine and driver; show() then builds
// the model and the section, so a test that restores saved values must set them before it. Input
// goes through the window or straight to handleImport(), and turn() must follow before results are
// read. Helpers that use the section or the window handle need show() first.
class Section : public ::testing::Test {
protected:
    Section() {
        MirelumeTest::kitApp();
        // The process id and the test's name keep parallel runs apart, and remove_all clears what
        // an earlier run with the same id may have left.
        folder =
            fs::temp_directory_path() / ("tuning-section-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        prefs = foundation::PreferenceSuite::openFile(folder / "standard.json");
        // The engine is built on the handle that real holds. Since real is declared first among
        // the members, it is destroyed last and outlives the engine.
        engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, real.h(),
                                                           MirelumeTest::RealEngine::kRate,
                                                           MirelumeTest::RealEngine::kBlock);
        AutoPlayerDriver::Setup setup;
        setup.engine = engine;
        setup.patch = std::make_shared<OrvaneKit::OrvanePatch>();
        setup.preferences = prefs;
        driver = AutoPlayerDriver::make(std::move(setup));
        driver->setBaseNote(60);
        window = std::make_unique<QWidget>();
        window->setObjectName("tuning-test-window");
        window->resize(340, 320);
    }
    ~Section() override {
        // Destroying the window destroys the section, its child, while the model is still there.
        // Pending events are then handled before the fixture lets go of the model.
        window.reset();
        QApplication::processEvents();
        model.reset();
        fs::remove_all(folder);
    }

    // The default folder is the bank that comes with the module; a test may pass another path,
    // even one that does not exist.
    TuningSection* show(std::optional<fs::path> bank = OrvaneKit::ScaleBank::folderOfThisModule()) {
        TuningModel::Services services;
        services.preferences = prefs;
        services.scalesFolder = bank;
        model = TuningModel::make(engine, driver, {}, nullptr, services);
        section = new TuningSection(model, window.get());
        section->setGeometry(10, 10, 300, 290);
        section->show();
        window->show();
        turn();
        return section;
    }
    void turn() {
        // Events run first, then the work waiting in the engine's main queue, then the events that
        // this work may have caused. Only after that is the content settled enough to ask for its
        // height.
        QApplication::processEvents();
        real.mainQueue.runPending();
        QApplication::processEvents();
        // The section's height follows its content.
        section->resize(300, section->heightForWidth(300));
        QApplication::processEvents();
    }
    QWindow* qwindow() const { return window->windowHandle(); }
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    // Asks the section for its chips on each call, since a selection replaces them and a kept list
    // would hold dead pointers.
    std::vector<std::pair<QString, bool>> chipStates() const {
        std::vector<std::pair<QString, bool>> out;
        for (TuningChip* chip : section->chips()) out.push_back({chip->text(), chip->isOn()});
        return out;
    }
    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path p = folder / name;
        // Binary mode keeps the bytes exact, which the size limit test relies on. The temporary
        // stream closes at the end of this statement, so the file is complete when the path is
        // returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Through the window: the button opens the dialog, which is given the path.
    void importThroughDialog(const fs::path& path) {
        click(section->importButton());
        QFileDialog* dialog = section->importer();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(dialog, nullptr);
        // Stacked over whatever popover holds the section, so that it stays open.
        EXPECT_EQ(dialog->windowType(), Qt::Popup);
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"Scala scales (*.scl)", "All files (*)"}));
        // Typed into the file name field, as a user may (the dialog's listing loads later).
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path.string()));
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's Open button does
        turn();
    }
    void picture(const char* suffix) { Pic::save(Pic::widget(section, 8, 2), QStringLiteral("-") + suffix); }

    MirelumeTest::RealEngine real;
    fs::path folder;
    std::shared_ptr<foundation::PreferenceSuite> prefs;
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine;
    std::shared_ptr<AutoPlayerDriver> driver;
    std::shared_ptr<TuningModel> model;
    std::unique_ptr<QWidget> window;
    TuningSection* section = nullptr;
};

// A count line of 12 followed by twelve pitches: eleven in cents, written with a decimal point,
// and the octave as the ratio 2/1.
const std::string kMeantone =
    "! meantone.scl\nquarter-comma meantone\n 12\n!\n76.049\n193.157\n310.265\n"
    "386.314\n503.422\n579.471\n696.578\n772.627\n889.735\n1006.843\n1082.892\n2/1\n";

TEST_F(Section, ABankOfOnlyStandardShowsOneChipOnAndNoFader) {
    // Nothing creates this subfolder, so the bank finds no scales and STANDARD alone remains.
    show(folder / "none");
    EXPECT_EQ(chipStates(), (std::vector<std::pair<QString, bool>>{{"STANDARD", true}}));
    EXPECT_FALSE(section->faderShown());
    EXPECT_FALSE(section->importError().has_value());
}

TEST_F(Section, ChipsSelectTheBankAndShowTheFader) {
    show();
    ASSERT_GT(section->chips().size(), 10u);
    picture("standard");
    TuningChip* vallotti = nullptr;
    for (TuningChip* chip : section->chips())
        if (chip->text() == "Vallotti") vallotti = chip;
    ASSERT_NE(vallotti, nullptr);
    EXPECT_GE(vallotti->width(), 88);
    click(vallotti);
    EXPECT_EQ(model->currentLabel(), "Vallotti");
    EXPECT_TRUE(section->faderShown());
    EXPECT_EQ(section->captionText(), "REF · A4 = 440 Hz");
    int on = 0;
    for (TuningChip* chip : section->chips()) on += chip->isOn() ? 1 : 0;
    EXPECT_EQ(on, 1);
    // Tapping the chip that is on selects it again (and pushes again).
    int pushes = 0;
    // Set after the first selection, so the pushes of that one are not counted and the 3 below
    // belong to tapping the selected chip again.
    model->setPushObserver([&](TuningModel::Push, std::span<const float>) { ++pushes; });
    // (Each selection rebuilds the chips, so the old pointers are not used again.)
    vallotti = nullptr;
    for (TuningChip* chip : section->chips())
        if (chip->text() == "Vallotti") vallotti = chip;
    ASSERT_NE(vallotti, nullptr);
    click(vallotti);
    EXPECT_EQ(pushes, 3);
    picture("bank-scale");

    click(section->chips().front());
    EXPECT_EQ(model->selectedIndex.get(), 0);
    EXPECT_FALSE(section->faderShown());
}

TEST_F(Section, TheFaderWritesWholeHertzOnlyWhenTheyChange) {
    show();
    // The fader is hidden in Standard, so a bank scale is selected before it can be dragged.
    model->selectBankScale(1);
    turn();
    std::vector<double> writes;
    foundation::SubscribeOptions later;
    // Skips the value handed over on subscribing, so that writes holds changes only.
    later.dropFirst = 1;
    auto watch = model->referenceA4.subscribe([&](const double& a4) { writes.push_back(a4); }, later);
    OrvaneFader* fader = section->fader();
    ASSERT_TRUE(fader->isVisible());
    const QPointF start = Ev::windowPoint(fader, QPointF(fader->width() / 2.0, 22));
    // The first drag stops at the low end, 415, and the second at the high end, 466. The third
    // ends at 466 again and must not write. With the double-click's reset to 440, four gestures
    // give three writes; pressing at the centre writes nothing by itself.
    for (double travel : {-4000.0, 4000.0, 4000.0}) {
        Ev::press(qwindow(), start);
        Ev::move(qwindow(), start + QPointF(travel, 0));
        Ev::release(qwindow(), start + QPointF(travel, 0));
        turn();
    }
    Ev::doubleClick(qwindow(), start, Qt::NoModifier, Qt::LeftButton, 100);
    turn();
    EXPECT_EQ(writes, (std::vector<double>{415.0, 466.0, 440.0}));
    EXPECT_EQ(prefs->real("tuning.refA4"), 440.0);
    EXPECT_EQ(section->captionText(), "REF · A4 = 440 Hz");

    const struct {
        float v;
        long steps;
        const char* text;
    } rules[] = {{0.0f, 0, "415 Hz"}, {25.0f / 51, 25, "440 Hz"}, {1.0f, 51, "466 Hz"}, {0.5f, 26, "441 Hz"}};
    for (const auto& r : rules) {
        EXPECT_EQ(TuningSection::wholeSteps(r.v), r.steps);
        EXPECT_EQ(TuningSection::positionText(r.v), r.text);
        EXPECT_FLOAT_EQ(TuningSection::snapPosition(r.v), static_cast<float>(r.steps / 51.0));
    }
}

TEST_F(Section, ARestoredFractionalPitchIsCaptionedWhole) {
    // Stored before show(), because the model reads its preferences when it is made. The caption
    // cuts 440.7 down to 440, while the fader keeps the fraction: (440.7 - 415) / 51 = 25.7 / 51.
    prefs->set("tuning.refA4", 440.7);
    prefs->set("tuning.scale", "19-EDO");
    show();
    EXPECT_EQ(section->captionText(), "REF · A4 = 440 Hz");
    EXPECT_NEAR(section->fader()->model().value(), 25.7f / 51.0f, 1e-6f);
}

TEST_F(Section, AnImportedScaleBecomesTheCustomChip) {
    show();
    importThroughDialog(file("meantone.scl", kMeantone));
    EXPECT_FALSE(section->importError().has_value());
    const auto states = chipStates();
    ASSERT_EQ(states.back(), (std::pair<QString, bool>{"meantone", true}));
    for (std::size_t i = 0; i + 1 < states.size(); ++i)
        EXPECT_FALSE(states[i].second) << states[i].first.toStdString();
    EXPECT_TRUE(section->faderShown());
    // The file's text is stored as it was read, not a parsed form of it.
    EXPECT_EQ(prefs->string("tuning.customScl"), kMeantone);
    picture("custom-chip");

    // A second import replaces the chip's label; a byte-order mark is no obstacle.
    importThroughDialog(file("bom.scl", "\xEF\xBB\xBF! bom.scl\nbom\n 2\n600.0\n2/1\n"));
    EXPECT_EQ(chipStates().back(), (std::pair<QString, bool>{"bom", true}));
    // The same count as before shows that there is one custom chip, replaced and not added to.
    EXPECT_EQ(chipStates().size(), states.size());

    click(section->chips().front());
    // Selecting Standard drops the custom chip, so the row is one shorter.
    EXPECT_EQ(chipStates().size(), states.size() - 1);
    EXPECT_TRUE(chipStates().front().second);
    EXPECT_FALSE(section->faderShown());
}

TEST_F(Section, UnreadableFilesAreRefusedAtOnce) {
    show();
    // With scale 1 selected, a refusal that fell back to Standard would show up as a changed
    // index.
    model->selectBankScale(1);
    turn();
    const auto before = prefs->snapshot();

    // A plain open for reading waits on a pipe until a writer comes, so this path must be refused
    // without such a wait.
    const fs::path fifo = folder / "pipe.scl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string big = "! big.scl\nbig\n1\n2/1\n";
    // The padding forms one long line starting with '!', a comment in the Scala format, so the
    // scale stays valid and size is the one ground for refusal.
    big.resize(OrvaneKit::ScaleBank::maxFileBytes + 1, '!');
    big.back() = '\n';
    const struct {
        const char* name;
        fs::path path;
    } refused[] = {
        {"a count line that is no number", file("x.scl", "! x.scl\nbad count\nx\n100.0\n")},
        {"one byte too large", file("big.scl", big)},
        {"a pipe with no writer", fifo},
        {"a folder", folder},
        {"nothing there", folder / "absent.scl"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const auto start = std::chrono::steady_clock::now();
        section->handleImport(QString::fromStdString(r.path.string()));
        turn();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(section->importError(), TuningSection::refusal);
        EXPECT_EQ(model->selectedIndex.get(), 1);
        EXPECT_EQ(prefs->snapshot(), before);
    }
    picture("error");

    // At the limit the file is taken, and a good import clears the message.
    big.resize(OrvaneKit::ScaleBank::maxFileBytes);
    big.back() = '\n';
    section->handleImport(QString::fromStdString(file("limit.scl", big).string()));
    turn();
    EXPECT_FALSE(section->importError().has_value());
    // The text inside still says big, so the label comes from the file's name.
    EXPECT_EQ(model->currentLabel(), "limit");
}

} // namespace
