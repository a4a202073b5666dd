// The slot rail on Qt's offscreen platform under a real facade and engine: rows drawn from the
// patch, selection, the slot switches and what the engine then runs, the BREATHE row, and the
// miniatures following the engine's telemetry tick by tick.
#include "ModViewFixture.h"

#include "kit/OrvaneFader.h"
#include "kit/OrvaneSwitch.h"
#include "model/AutoPlayerDriver.h"
#include "modulation/QvModBreatheRow.h"
#include "modulation/QvModPictureView.h"
#include "modulation/QvModSlotRail.h"
#include "modulation/QvModSlotRow.h"
#include "modulation/QvModWidgets.h"

#include <OrvaneKit/OrvaneModTarget.h>

#include <QPainter>

#include <vector>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using Kind = OrvaneModSlot::Kind;
namespace Ev = KitEvents;
namespace Pic = KitPictures;

// Puts a known set of slots in the facade, shows the rail over them and checks that rows, engine
// and pictures agree. Clicks go through the window; the rail either writes to the facade or
// reports to the callbacks kept in the fixture. Moving pictures need the engine rendered first and
// the view ticked second, which renderAndTick() does in that order. The last test leaves out
// facade and engine and paints the same picture parts from fixed data.
class SlotRail : public ModViewFixture {
protected:
    // Slot 0 off; 1 a sine at 1 Hz onto reverb mix and brightness; 2 a sample-and-hold at 4 Hz;
    // 3 Euclid 5 of 8 on a quarter; 4 on without routes.
    void writeSlots() {
        OrvaneModSlot sine;
        sine.type = Kind::lfo;
        sine.sync = false;
        sine.rateHz = 1.0f;
        sine.routes = {{OrvaneModTarget::reverbMix, 0.5f}, {OrvaneModTarget::resonatorBrightness, 0.25f}};
        facade->setModSlot(1, sine);
        // A copy of the sine, so it is also a free-running LFO; shape, rate and routes are then
        // replaced.
        OrvaneModSlot sh = sine;
        sh.shape = 5;
        sh.rateHz = 4.0f;
        sh.routes = {{OrvaneModTarget::cloudTexture, 0.5f}};
        facade->setModSlot(2, sh);
        OrvaneModSlot eu;
        eu.type = Kind::euclid;
        eu.euHits = 5;
        eu.euSteps = 8;
        // Sync is not set here and is on by default, which is why the row reads 1/4 and not a rate
        // in Hz.
        eu.divisionBeats = 1.0f;
        eu.routes = {{OrvaneModTarget::resonatorStructure, 0.5f}};
        facade->setModSlot(3, eu);
        OrvaneModSlot bare;
        // Has no routes, so the row is switched on yet drawn in the dim colour. Its rate is the
        // default 1 Hz.
        bare.type = Kind::lfo;
        bare.sync = false;
        facade->setModSlot(4, bare);
    }
    QvModSlotRail* makeRail(int selected = 1) {
        QvModSlotRailInputs in;
        in.facade = facade;
        in.selectedSlot = selected;
        // The rail only reports a click. The callback records the index and does not pass it back,
        // so the tests can see that the selection stays put.
        in.onSelect = [this](int i) { selections.push_back(i); };
        in.onClose = [this] { ++closes; };
        return host(new QvModSlotRail(std::move(in), window.get()), {0, 0, 260, 760});
    }
    // Renders the engine for about one tick of time, then ticks.
    void renderAndTick() {
        real.render(6);
        tick();
    }

    std::vector<int> selections;
    int closes = 0;
};

TEST_F(SlotRail, RowsShowTheStoredSlotsAndAClickSelects) {
    writeSlots();
    QvModSlotRail* rail = makeRail();
    // Colour and switch are separate columns because they can disagree: slot 4 is on but dim,
    // having nothing to drive. Slot 5 was not written and shows the default.
    const struct {
        const char* text;
        OvRgb colour;
        bool on;
    } rows[] = {{"OFF", OvTheme::inkDim, false},
                {"LFO  1.00 Hz  2 targets", OvTheme::inkPrimary, true},
                {"LFO  4.00 Hz  1 target", OvTheme::inkPrimary, true},
                {"EUCLID  5/8  1/4  1 target", OvTheme::inkPrimary, true},
                {"LFO  1.00 Hz  no targets", OvTheme::inkDim, true},
                {"OFF", OvTheme::inkDim, false}};
    for (int i = 0; i < 6; ++i) {
        QvModSlotRow* row = rail->row(i);
        EXPECT_EQ(row->objectName(), QStringLiteral("qv-mod-slot-%1").arg(i));
        EXPECT_EQ(row->toggle()->objectName(), QStringLiteral("qv-mod-slot-%1-toggle").arg(i));
        EXPECT_EQ(row->number()->text(), QString::number(i + 1));
        EXPECT_EQ(row->summary()->text(), rows[i].text) << i;
        EXPECT_EQ(row->summary()->colour(), rows[i].colour) << i;
        EXPECT_EQ(row->toggle()->isChecked(), rows[i].on) << i;
        EXPECT_EQ(row->isSelected(), i == 1);
    }
    // Literal colours, so that a change to the theme constants is noticed; the table above would
    // simply follow them.
    EXPECT_EQ(rail->row(4)->summary()->colour(), (OvRgb{184, 169, 139}));
    EXPECT_EQ(rail->row(1)->summary()->colour(), (OvRgb{232, 220, 196}));

    // A click anywhere on the row's button, the summary included, selects; the rail itself keeps
    // showing the selection it is given.
    click(rail->row(3)->selectButton());
    // The summary label lies over the row's button, so this press shows that the label does not
    // swallow it.
    const QPointF onSummary = Ev::centreInWindow(rail->row(5)->summary());
    Ev::press(qwindow(), onSummary);
    Ev::release(qwindow(), onSummary);
    turn();
    EXPECT_EQ(selections, (std::vector<int>{3, 5}));
    EXPECT_TRUE(rail->row(1)->isSelected());
    rail->setSelectedSlot(3);
    EXPECT_TRUE(rail->row(3)->isSelected());
    EXPECT_FALSE(rail->row(1)->isSelected());

    const QImage image = Pic::widget(rail, 0);
    // A point just inside the row's corner, away from its text and switch, so the sample shows the
    // background alone.
    const auto rowCorner = [&](int i) { return QPointF(rail->row(i)->mapTo(rail, QPoint(3, 2))); };
    EXPECT_TRUE(Pic::near(Pic::at(image, rowCorner(3)), QColor(22, 23, 26), 1)) << "the selected row's card";
    // Row 1 was selected until setSelectedSlot(3), so it shows that the old card is painted away;
    // 0 and 7 are the outermost rows.
    for (int i : {0, 1, 7})
        EXPECT_TRUE(Pic::near(Pic::at(image, rowCorner(i)), QColor(13, 14, 16), 1))
            << "row " << i << " is clear";

    click(rail->backButton());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(rail->backButton()->objectName(), "qv-mod-back");
    EXPECT_EQ(rail->backButton()->toolTip(), "Close the modulation editor");
}

TEST_F(SlotRail, SwitchesChangeWhatTheEngineRuns) {
    writeSlots();
    QvModSlotRail* rail = makeRail();
    // The engine works out its active targets while rendering, so blocks must run before the set
    // is read, here and again after the switch.
    real.render(4);
    EXPECT_TRUE(facade->engine().modTargetActive().contains(OrvaneModTarget::reverbMix));

    std::int64_t before = revision();
    click(rail->row(1)->toggle());
    EXPECT_EQ(revision(), before + 1);
    EXPECT_EQ(slot(1).type, Kind::off);
    EXPECT_FALSE(rail->row(1)->toggle()->isChecked());
    EXPECT_EQ(rail->row(1)->summary()->text(), "OFF");
    real.render(1);
    EXPECT_FALSE(facade->engine().modTargetActive().contains(OrvaneModTarget::reverbMix))
        << "a switched-off LFO stops moving its target after the next render";

    // Kept whole for comparison. The first click stores the kind as off, so the second can only
    // succeed if the former kind was remembered outside that field.
    const OrvaneModSlot euclid = slot(3);
    click(rail->row(3)->toggle());
    click(rail->row(3)->toggle());
    // One write from the LFO's switch and two from this pair make three.
    EXPECT_EQ(revision(), before + 3) << "one write per switch";
    EXPECT_EQ(slot(3), euclid) << "back Euclidean with its hits, steps and routes";
    EXPECT_TRUE(rail->row(3)->toggle()->isChecked());

    click(rail->row(6)->toggle());
    EXPECT_EQ(slot(6).type, Kind::lfo) << "a slot never used comes on as an LFO";
    // The default slot is synced to one beat, hence 1/4, and has no routes.
    EXPECT_EQ(rail->row(6)->summary()->text(), "LFO  1/4  no targets");
    EXPECT_EQ(revision(), before + 4);
}

TEST_F(SlotRail, BreatheSwitchesTheDriftAndItsDepthStaysUsableWhileOff) {
    // The slots are not written here: BREATHE belongs to the auto-player driver, not to a slot.
    QvModSlotRail* rail = makeRail();
    QvModBreatheRow* breathe = rail->breatheRow();
    AutoPlayerDriver& driver = facade->autoDriver();
    EXPECT_EQ(breathe->objectName(), "qv-mod-breathe");
    ASSERT_FALSE(driver.movementOn());
    EXPECT_DOUBLE_EQ(breathe->depthRowOpacity(), 0.4);
    EXPECT_EQ(breathe->readout()->text(), "25%");

    click(breathe->toggle());
    EXPECT_TRUE(driver.movementOn());
    EXPECT_DOUBLE_EQ(breathe->depthRowOpacity(), 1.0);
    click(breathe->toggle());
    EXPECT_FALSE(driver.movementOn());
    EXPECT_DOUBLE_EQ(breathe->depthRowOpacity(), 0.4);

    // A drag on the dimmed fader still sets the depth, and the driver keeps it.
    OrvaneFader* fader = breathe->fader();
    // How much 40 points adds depends on the fader's width, so the test asks only that the depth
    // rose above 0.25, then holds the preference and readout to the driver's own value.
    const QPointF start = Ev::centreInWindow(fader);
    Ev::press(qwindow(), start);
    Ev::move(qwindow(), start + QPointF(40, 0));
    Ev::release(qwindow(), start + QPointF(40, 0));
    turn();
    const float depth = driver.movementDepth();
    EXPECT_GT(depth, 0.25f);
    // Widening a float to double is exact, so plain equality works.
    EXPECT_EQ(standardPrefs->real("auto.movedepth"), static_cast<double>(depth));
    // The readout rounds to the nearest percent: a depth of 0.634 reads 63%.
    EXPECT_EQ(breathe->readout()->text(),
              QString::fromStdString(std::to_string(static_cast<int>(std::lround(depth * 100.0f))) + "%"));

    // Set on the driver, not by the row, and read with no turn in between: the row has to follow
    // the driver at once.
    driver.setMovementDepth(1.0f);
    EXPECT_EQ(breathe->readout()->text(), "100%");
    Pic::save(Pic::widget(breathe), "breathe-off");
    driver.setMovementOn(true);
    EXPECT_TRUE(breathe->toggle()->isChecked());
    Pic::save(Pic::widget(breathe), "breathe-on");
}

TEST_F(SlotRail, MiniaturesFollowTheEnginesTelemetryAtEachTick) {
    writeSlots();
    QvModSlotRail* rail = makeRail();
    for (int t = 0; t < 8; ++t) {
        renderAndTick();
        // Slots 1 and 3 have a phase marker. Slot 2 draws a trace instead and is checked below.
        for (int i : {1, 3}) {
            const auto [phase, value] = facade->engine().modTelemetry(i);
            const QvModLivePicture& p = rail->row(i)->miniature()->picture();
            ASSERT_TRUE(p.marker) << i;
            // The tile is 54 wide, so phase 0.5 puts the marker at 27.
            EXPECT_NEAR(p.marker->rect.x, 54.0 * phase, 1e-9) << "slot " << i << " tick " << t;
        }
        EXPECT_EQ(rail->row(1)->miniature()->picture().line.size(), 48u) << "one 48-point cycle";
        // Just the 8 bars; the cells and midline of the detail strip are not drawn at this size.
        EXPECT_EQ(rail->row(3)->miniature()->picture().fills.size(), 8u);
        const QvModLivePicture& empty = rail->row(0)->miniature()->picture();
        EXPECT_TRUE(empty.line.empty() && empty.fills.empty() && !empty.marker) << "an off tile is empty";
    }

    // The sample-and-hold trace: stepped, each tick's samples the value read at that tick, a
    // 3-point dot on the newest at its right end.
    const auto& trace = rail->row(2)->miniature()->traceStore().trace;
    float lastWritten = trace.ring.storage[trace.ring.head];
    for (int t = 0; t < 10; ++t) {
        const std::uint64_t before = trace.ring.pushCount;
        renderAndTick();
        const QvModLivePicture& sh = rail->row(2)->miniature()->picture();
        EXPECT_EQ(sh.value, facade->engine().modTelemetry(2).second);
        // A tick may push nothing. The newest sample is then still the earlier one, even if the
        // engine's value has moved on, so the expected value changes only when the push count
        // does.
        if (trace.ring.pushCount > before) lastWritten = sh.value;
        EXPECT_EQ(trace.ring.storage[trace.ring.head], lastWritten);
        EXPECT_EQ(sh.line.size(), 119u);
        ASSERT_TRUE(sh.head);
        // The dot is 3 wide, so a centre 1.5 short of the tile's 54 makes it touch the right edge.
        EXPECT_EQ(sh.head->centreX, 52.5);
        EXPECT_EQ(sh.head->diameter, 3.0);
        // 11 is the midline of the 22-high tile: a value of 1 lies at 0, 0.5 at 5.5 and -1 at 22.
        EXPECT_EQ(sh.head->centreY, 11.0 - static_cast<double>(lastWritten) * 11.0);
        EXPECT_EQ(sh.line.back().y, 11.0 - static_cast<double>(lastWritten) * 11.0);
    }
    // Ticks land on whole nanoseconds, so a single tick may write 0 or 2 samples; a second's worth
    // writes 15 give or take the carry.
    const std::uint64_t pushes = trace.ring.pushCount;
    for (int t = 0; t < 15; ++t) renderAndTick();
    EXPECT_NEAR(static_cast<double>(trace.ring.pushCount - pushes), 15.0, 1.0);

    // Flipping it unipolar restarts the trace flat at the current value, stretched over the tile.
    OrvaneModSlot uni = slot(2);
    uni.bipolar = false;
    facade->setModSlot(2, uni);
    // No tick and no render: the restart has to come with the slot change itself, not with the
    // next sample.
    turn();
    const QvModLivePicture& flat = rail->row(2)->miniature()->picture();
    EXPECT_EQ(trace.key, 4);
    for (float s : trace.ring.storage) EXPECT_EQ(s, flat.value);
    // Equal heights along the whole line prove that no step from the old trace is still drawn.
    for (const auto& pt : flat.line) EXPECT_EQ(pt.y, flat.line.front().y);
}

TEST_F(SlotRail, PictureOfTheRail) {
    writeSlots();
    QvModSlotRail* rail = makeRail();
    // Two seconds of ticks, so the sample-and-hold trace holds many held levels before the picture
    // is taken.
    for (int t = 0; t < 30; ++t) renderAndTick();
    const QImage image = Pic::widget(rail);
    Pic::save(image);
    // The sine's miniature shows accent somewhere on its tile; the off tile shows none.
    const auto accentOn = [&](int i) {
        // This image is taken with the default margin, not with 0 as in the row test, so the
        // tile's coordinates are shifted by 16.5 before each pixel is sampled.
        const QRect tile(rail->row(i)->miniature()->mapTo(rail, QPoint(0, 0)), QSize(54, 22));
        for (int y = tile.top(); y <= tile.bottom(); ++y)
            for (int x = tile.left(); x <= tile.right(); ++x)
                if (Pic::near(Pic::at(image, QPointF(x + 16.5, y + 16.5)), QColor(223, 106, 60), 40))
                    return true;
        return false;
    };
    EXPECT_TRUE(accentOn(1));
    EXPECT_TRUE(accentOn(2));
    EXPECT_TRUE(accentOn(3));
    // The off tile's picture is empty, which also shows that accent found elsewhere does not come
    // from the tile's frame.
    EXPECT_FALSE(accentOn(0));
}

// Saves pictures to look at and makes no assertions. It has no fixture, so it must call kitApp()
// itself before anything is painted.
TEST(QvModTracePicturesDrawn, TracesWaveformsMarkersAndBarsAtBothScales) {
    kitApp();
    QvRing ring(60);
    // The amplitude alternates every six samples: 0 to 5 are scaled by 0.3, 6 to 11 stay full, and
    // so on. Sixty pushes fill the ring exactly, so no starting value shows.
    for (int i = 0; i < 60; ++i)
        ring.push(std::sin(static_cast<float>(i) * 0.4f) * ((i / 6) % 2 ? 1.0f : 0.3f));
    const auto points = OrvaneKit::OrvaneModPreview::cycle(0, 1.0f, 48, 1.0);
    const std::vector<bool> steps = OrvaneKit::OrvaneModPreview::euclidSteps(5, 8, 0);
    for (const auto mapping : {QvModTraceMapping::miniature, QvModTraceMapping::detail}) {
        const bool mini = mapping == QvModTraceMapping::miniature;
        // Sizes, line widths and dot diameters match those the live views use, so the saved
        // pictures resemble the real tile and strip.
        const double w = mini ? 54 : 400;
        const double h = mini ? 22 : 64;
        const double radius = mini ? 2 : 3;
        const QString name = mini ? "miniature" : "detail";
        // The same ring is drawn both ways, so the two images differ only in their corners.
        for (const bool stepped : {false, true}) {
            QvModLivePicture p;
            p.lineWidth = mini ? 1.0 : 1.5;
            p.line = QvModTraceShape{ring, stepped, mapping, false}.path({0, 0, w, h});
            p.head = QvModTraceHead{ring, mapping, false, mini ? 3.0 : 5.0}.circle(w, h);
            p.liveLabel = !mini;
            Pic::save(
                Pic::paint(
                    {w, h},
                    [&](QPainter& g, const QRectF& f) { QvModPictureView::paintPicture(g, f, p, radius); }, 8,
                    mini ? 4 : 2),
                name + (stepped ? "-trace-stepped" : "-trace"));
        }
        QvModLivePicture wave;
        wave.lineWidth = mini ? 1.0 : 1.5;
        wave.line = QvModWaveformShape{points}.path({0, 0, w, h});
        wave.marker = QvModPhaseMarker{0.3f}.fill(w, h);
        Pic::save(
            Pic::paint(
                {w, h},
                [&](QPainter& g, const QRectF& f) { QvModPictureView::paintPicture(g, f, wave, radius); }, 8,
                mini ? 4 : 2),
            name + "-waveform");
        QvModLivePicture bars;
        if (mini) {
            bars.fills = QvModEuclidBars{steps}.fills(w, h);
        } else {
            std::vector<float> gates;
            // Rests become -1, not 0, so the detail picture shows them hanging below the midline,
            // as a bipolar slot does.
            for (bool s : steps) gates.push_back(s ? 1.0f : -1.0f);
            bars.fills = QvModEuclidGateBars{gates}.fills(w, h);
        }
        bars.marker = QvModPhaseMarker{0.6f}.fill(w, h);
        Pic::save(
            Pic::paint(
                {w, h},
                [&](QPainter& g, const QRectF& f) { QvModPictureView::paintPicture(g, f, bars, radius); }, 8,
                mini ? 4 : 2),
            name + "-bars");
    }
}

} // namespace
} // namespace MirelumeTest
