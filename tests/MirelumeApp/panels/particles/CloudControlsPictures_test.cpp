// Pictures of the particles panel for people to look at (build/pictures/): the header with the
// pills and with the menu in each mode and during a switch, the clock switch, the tempo header in
// both forms, the nine knobs in every mode frozen and not, the seed controls, and the four
// containers at three widths with coloured boxes (checked at chosen pixels).
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "panels/particles/CloudControls.h"
#include "panels/particles/CloudFlowLayouts.h"

#include <QPainter>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Pic = MirelumeTest::KitPictures;
using OrvaneKit::ParticlesClock;

// Hosts panels whose pictures are saved for people to compare, with pixel checks in two of the
// tests. The fixture keeps no panel pointer, so each test holds on to what make returns.
class CloudPictures : public PanelFixture {
protected:
    CloudControlsInputs inputs(CloudEngineSelectorStyle style, CloudSection section = CloudSection::cloud) {
        CloudControlsInputs in;
        in.engine = &facade->engine();
        in.headPos = headPosBinding();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.engineModeStore = &engineModeStore;
        in.clockStore = &clockStore;
        in.sharedSizeStore = &sharedSizeStore;
        in.stretchLockStore = &stretchLockStore;
        in.section = section;
        in.engineSelectorStyle = style;
        in.knobGrouping = CloudKnobGrouping::materialMotion;
        in.mix = OvBinding<float>{[this] { return mix; }, [this](float m) { mix = m; }};
        in.mixPlacement = CloudMixPlacement::motionKnob;
        in.inertTreatment = CloudInertTreatment::dim;
        return in;
    }
    // The window becomes the parent, so a panel that is not deleted goes with the window; a test
    // that hosts several deletes each one before the next.
    CloudControls* make(CloudControlsInputs in, QRect geometry = QRect(0, 0, 420, 300)) {
        window->resize(geometry.width() + 20, geometry.height() + 20);
        return host(new CloudControls(std::move(in), window.get()), geometry);
    }
    // Moves the clock on by 0.05 s, well past the store's guard after a mode switch (0.015 s is
    // enough in CloudControls_test.cpp), then lets the panel catch up. Without it the next
    // selectMode would fall inside the guard and be refused.
    void settle() {
        driver.advance(0.05);
        turn();
    }

    float mix = 0.65f;
};

TEST_F(CloudPictures, HeadersInEachModeAndDuringASwitch) {
    CloudControls* pills =
        make(inputs(CloudEngineSelectorStyle::pills, CloudSection::full), QRect(0, 0, 460, 300));
    for (std::int64_t m : {0, 1, 2, 3}) {
        pills->model().selectMode(m);
        turn();
        // The panel starts in mode 0, so choosing it begins no switch and this picture carries the
        // plain name, which the settled one below then takes over.
        Pic::save(Pic::widget(pills->engineLine(), 4),
                  QString("-pills-mode%1%2").arg(m).arg(m == 0 ? "" : "-switching"));
        settle();
        Pic::save(Pic::widget(pills->engineLine(), 4), QString("-pills-mode%1").arg(m));
    }
    delete pills;
    CloudControls* menu = make(inputs(CloudEngineSelectorStyle::menu), QRect(0, 0, 420, 300));
    // The pills ended in mode 3, so here even mode 0 is a real switch and each mode gets a picture
    // taken before settle.
    for (std::int64_t m : {0, 1, 2, 3}) {
        menu->model().selectMode(m);
        turn();
        const QImage switching = Pic::widget(menu->engineLine(), 4);
        Pic::save(switching, QString("-menu-mode%1-switching").arg(m));
        settle();
        Pic::save(Pic::widget(menu->engineLine(), 4), QString("-menu-mode%1").arg(m));
    }
    Pic::save(Pic::widget(menu->header(), 4), "-header-free");
    menu->clockSegment(ParticlesClock::sync)->click();
    turn();
    // No margin this time, so the segment's geometry can serve as pixel coordinates in the image.
    const QImage synced = Pic::widget(menu->header(), 0);
    Pic::save(synced, "-header-sync");
    // The chosen segment is bloom, the other the faint scope colour.
    const QRect sync = menu->clockSegment(ParticlesClock::sync)->geometry();
    EXPECT_TRUE(
        Pic::near(Pic::at(synced, QPointF(sync.left() + 2, sync.center().y())), ovColor(OvTheme::bloom), 8));
}

TEST_F(CloudPictures, TheTempoHeaderInBothForms) {
    CloudControlsInputs in = inputs(CloudEngineSelectorStyle::pills, CloudSection::playheadsRow);
    CloudControls* panel = make(in, QRect(0, 0, 420, 80));
    Pic::save(Pic::widget(panel->bpmHeader(), 4), "-stepper");
    in.hostOwnsTempo = true;
    panel->setInputs(in);
    turn();
    Pic::save(Pic::widget(panel->bpmHeader(), 4), "-host");
}

TEST_F(CloudPictures, TheNineKnobsInEveryMode) {
    CloudControls* panel =
        make(inputs(CloudEngineSelectorStyle::pills, CloudSection::full), QRect(0, 0, 460, 330));
    for (bool frozen : {false, true}) {
        CloudControlsInputs in = panel->inputs();
        in.frozen = frozen;
        panel->setInputs(in);
        for (std::int64_t m : {0, 1, 2, 3}) {
            panel->model().selectMode(m);
            // The switch has to settle before the picture, and before the next mode is chosen.
            settle();
            Pic::save(Pic::widget(panel, 8), QString("-mode%1%2").arg(m).arg(frozen ? "-frozen" : ""));
        }
    }
}

TEST_F(CloudPictures, TheSeedControls) {
    CloudControlsInputs in = inputs(CloudEngineSelectorStyle::pills, CloudSection::full);
    in.knobGrouping = CloudKnobGrouping::flat;
    CloudControls* panel = make(in, QRect(0, 0, 460, 330));
    for (bool regular : {false, true}) {
        // The model is called directly, with no click on the pill, so refresh has to bring the
        // pill in line before the picture.
        panel->model().setSeed(regular);
        panel->refresh();
        turn();
        Pic::save(Pic::widget(panel->seedPill(), 4), regular ? "-pill-regular" : "-pill-scatter");
    }
}

// A box of a colour with a fixed ideal size.
class Box final : public QWidget {
public:
    Box(QSize ideal, QColor colour, QWidget* parent) : QWidget(parent), ideal_(ideal), colour_(colour) {}
    QSize sizeHint() const override { return ideal_; }
    bool hasHeightForWidth() const override { return true; }
    // A box given no more than its ideal width asks for 20 more pixels of height: an ideal of 40
    // by 50 wants 70 at width 40 and 50 at width 97. A layout that measures at the wrong width
    // therefore shows up in the picture.
    int heightForWidth(int w) const override { return ideal_.height() + (w > ideal_.width() ? 0 : 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour_);
        p.setPen(Qt::black);
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's right and bottom,
        // so the rectangle is shrunk to keep the outline inside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QSize ideal_;
    QColor colour_;
};

TEST_F(CloudPictures, TheContainersAtThreeWidths) {
    const std::vector<QColor> colours{QColor(223, 106, 60), QColor(143, 216, 180), QColor(212, 164, 74),
                                      QColor(111, 169, 128)};
    // Lays out count boxes at one width and returns the saved image. The holder takes over the
    // layout and is the boxes' parent, so the layout has to come from new, and both are freed when
    // the lambda returns.
    const auto picture = [&](QLayout* layout, int count, QSize ideal, int width, const QString& name) {
        QWidget holder;
        holder.setLayout(layout);
        for (int i = 0; i < count; ++i)
            layout->addWidget(new Box(ideal, colours[static_cast<std::size_t>(i % 4)], &holder));
        const int height = std::max(1, layout->heightForWidth(width));
        holder.resize(width, height);
        // The holder is not shown here, so the layout is placed by hand over the whole area.
        layout->setGeometry(QRect(0, 0, width, height));
        const QImage image = Pic::widget(&holder, 4);
        Pic::save(image, name);
        return image;
    };
    for (int w : {90, 150, 260}) {
        picture(new KnobFlowLayout({10, 8}), 5, {50, 40}, w, QString("-knobflow-%1").arg(w));
        picture(new BandFlowLayout({16, 10}), 3, {80, 50}, w, QString("-bandflow-%1").arg(w));
        picture(new IPadStudioHeadKnobQLayout({8}), 3, {40, 30}, w, QString("-ipad-%1").arg(w));
    }
    for (int w : {80, 200, 240}) {
        const QImage grid =
            picture(new DesktopHeadKnobQLayout({5}), 4, {40, 50}, w, QString("-desktop-%1").arg(w));
        // The pixel checks are for this width: (200 - 5) / 2 = 97.5 per column. That is wider than
        // the boxes' ideal 40, so they stay 50 high, the second row starts at 58, and a point at
        // 53 falls in the gap. The added 4 is the picture's margin.
        if (w == 200) {
            // Two columns of 97.5: the second box starts at 102.5, the second row 8 below the first.
            EXPECT_TRUE(Pic::near(Pic::at(grid, QPointF(4 + 110, 4 + 10)), colours[1], 2));
            EXPECT_TRUE(Pic::near(Pic::at(grid, QPointF(4 + 10, 4 + 50 + 8 + 10)), colours[2], 2));
            EXPECT_TRUE(
                Pic::near(Pic::at(grid, QPointF(4 + 10, 4 + 50 + 3)), ovColor(OvTheme::background), 2));
        }
    }
}

} // namespace

namespace {

// Adds the ready-made instances to the fixture. Their functions start from these plain inputs and
// return the inputs for one place in the app, so the pictures follow CloudInstances and not
// settings copied here.
class InstancePictures : public CloudPictures {
protected:
    CloudControlsInputs plain() { return inputs(CloudEngineSelectorStyle::pills); }
    OvBinding<float> mixBinding() {
        return {[this] { return mix; }, [this](float m) { mix = m; }};
    }
};

TEST_F(InstancePictures, TheFourInstancesInGranular) {
    auto* main = make(CloudInstances::studioMain(plain(), mixBinding(), [] {}), QRect(0, 0, 390, 300));
    Pic::save(Pic::widget(main, 8), "-studio-main");
    delete main;
    auto* row = make(CloudInstances::studioPlayheadsRow(plain(), false), QRect(0, 0, 930, 180));
    Pic::save(Pic::widget(row, 8), "-studio-playheads");
    delete row;
    auto* page = make(CloudInstances::compactParticlesPage(plain(), CloudBands::all(), false, {}, {}),
                      QRect(0, 0, 360, 420));
    Pic::save(Pic::widget(page, 8), "-compact-particles");
    delete page;
    auto* heads = make(CloudInstances::compactHeadsPage(plain()), QRect(0, 0, 360, 620));
    Pic::save(Pic::widget(heads, 8), "-compact-heads");
}

TEST_F(InstancePictures, TheStudioMainPanelInEveryModeAndTreatment) {
    for (CloudInertTreatment treatment : {CloudInertTreatment::hide, CloudInertTreatment::dim}) {
        for (bool frozen : {false, true}) {
            CloudControlsInputs in = CloudInstances::studioMain(plain(), mixBinding(), [] {});
            in.inertTreatment = treatment;
            in.frozen = frozen;
            auto* panel = make(in, QRect(0, 0, 390, 340));
            // Two treatments, frozen or not, and three modes make 12 pictures; mode 0 has its
            // studio picture in the test above.
            for (std::int64_t m : {1, 2, 3}) {
                // The mode goes in through the patch and the store's reseed, not selectMode, so
                // the loop has a turn between modes and no settle.
                facade->patch().edit([m](auto& p) { p.cloudEngineMode = m; });
                engineModeStore.reseed(facade->patch().params.get());
                turn();
                Pic::save(Pic::widget(panel, 8),
                          QString("-%1-%2%3")
                              .arg(QString::fromLatin1(CloudControlsModel::engineLabels[m]))
                              .arg(treatment == CloudInertTreatment::dim ? "dim" : "hide")
                              .arg(frozen ? "-frozen" : ""));
            }
            delete panel;
        }
    }
}

TEST_F(InstancePictures, ThePlayheadsRowInEveryModeAndClock) {
    // The middle head is off, so the pictures show enabled heads next to a disabled one.
    facade->patch().edit([](auto& p) { p.headEnabled = {true, false, true}; });
    auto* row = make(CloudInstances::studioPlayheadsRow(plain(), false), QRect(0, 0, 930, 180));
    for (ParticlesClock clock : {ParticlesClock::free, ParticlesClock::sync}) {
        // The playheads row draws no header and so has no clock switch to click; the clock is
        // chosen on the store, which is handed the patch and the engine.
        clockStore.select(clock, facade->patch(), facade->engine());
        for (std::int64_t m : {0, 1, 2, 3}) {
            facade->patch().edit([m](auto& p) { p.cloudEngineMode = m; });
            engineModeStore.reseed(facade->patch().params.get());
            turn();
            Pic::save(Pic::widget(row, 8), QString("-%1-%2")
                                               .arg(QString::fromLatin1(CloudControlsModel::engineLabels[m]))
                                               .arg(clock == ParticlesClock::sync ? "sync" : "free"));
        }
    }
}

TEST_F(InstancePictures, AFullSectionWithFlatRowsAndChips) {
    // A combination set by hand, not taken from CloudInstances: with the engineLine placement MIX
    // and FEEDBACK sit on the engine line, and the chips come between that line and the flat rows.
    CloudControlsInputs in = plain();
    in.section = CloudSection::full;
    in.knobGrouping = CloudKnobGrouping::flat;
    in.showsPresetChips = true;
    in.mixPlacement = CloudMixPlacement::engineLine;
    auto* panel = make(in, QRect(0, 0, 640, 640));
    Pic::save(Pic::widget(panel, 8));
}

} // namespace
