// The tape view under a real facade, as the studio layout hosts it: a drag through the window moves
// the nearest active head and the shared head-position binding (and so a playhead card's position
// knob), the tape chips with their lock-out, the freeze pill through the facade, the SYNC toggle
// and indicator with the faders they swap, the header placement, the view without a patch, and
// chosen pixels of the canvas (envelope height, write-head colour, head tints).
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "kit/model/OvTheme.h"
#include "panels/BufferWaveformView.h"
#include "panels/CloudControls.h"

#include <orvane.h>

#include <QLabel>

#include <cmath>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using OrvaneKit::ParticlesClock;

// The fixture hosts one view in a window on top of PanelFixture's facade, engine and stores.
// Pointer events go to the window rather than the widget, and audio moves on when a test calls
// feed() or real.render(), so engine getters are read after one of those.
class TapeView : public PanelFixture {
protected:
    // Gives the full studio form; tests copy it and change a field or two for the compact, header
    // and patchless forms. The freeze binding captures the fixture and the rest points into its
    // members, so the view must not outlive them.
    BufferWaveformInputs studio() {
        BufferWaveformInputs in;
        in.engine = &facade->engine();
        in.headPos = headPosBinding();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.freezeOn =
            OvBinding<bool>{[this] { return facade->freeze(); }, [this](bool on) { facade->setFreeze(on); }};
        in.clockStore = &clockStore;
        in.showsTapeRow = true;
        in.showsBufferSyncIndicator = true;
        in.lengthPlacement = BufferLengthPlacement::belowWaveform;
        in.bins = 192;
        return in;
    }
    // Overwrites `view`, so a test that builds a second one deletes the first beforehand. The
    // window is made 400 by 300 larger than the view, which leaves room for a neighbour.
    BufferWaveformView* make(BufferWaveformInputs in, QRect geometry = QRect(0, 0, 324, 190)) {
        window->resize(geometry.width() + 400, geometry.height() + 300);
        view = host(new BufferWaveformView(std::move(in), window.get()), geometry);
        return view;
    }
    // Press and release land on the same window point, so nothing reads them as a drag; the turn
    // comes before the caller looks at the result.
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    // Renders whole blocks until the asked time is covered, so the last block may run past it. The
    // sine's phase lives in the fixture and carries over between calls, so a second feed joins the
    // first without a jump.
    void feed(double seconds, float amplitude) {
        const int n = RealEngine::kBlock;
        std::vector<float> through(static_cast<std::size_t>(n)), left(through.size()), right(through.size());
        for (int done = 0; done < static_cast<int>(seconds * RealEngine::kRate); done += n) {
            for (float& x : through) {
                x = amplitude * static_cast<float>(std::sin(phase));
                phase += 2 * M_PI * 220.0 / RealEngine::kRate;
            }
            orve_render_ex(real.h(), nullptr, through.data(), through.data(), left.data(), right.data(), n);
        }
    }
    const OrvaneKit::OrvanePresetParams& params() const { return facade->patch().params.get(); }

    BufferWaveformView* view = nullptr;
    double phase = 0;
};

TEST_F(TapeView, ADragThroughTheWindowMovesTheNearestHeadAndTheCardsKnob) {
    make(studio());
    // A playheads row sharing the binding, as the studio places it beside the view.
    CloudControlsInputs cards;
    cards.engine = &facade->engine();
    cards.headPos = headPosBinding();
    cards.patch = &facade->patch();
    cards.engineModeStore = &engineModeStore;
    cards.clockStore = &clockStore;
    cards.sharedSizeStore = &sharedSizeStore;
    cards.stretchLockStore = &stretchLockStore;
    cards = CloudInstances::studioPlayheadsRow(cards, false);
    auto* row = host(new CloudControls(cards, window.get()), QRect(330, 0, 700, 190));
    feed(1.0, 0.0f);
    const std::vector<float> before = params().headPosition;
    TapeCanvas* canvas = view->canvas();
    const double x = canvas->width() * 0.8;
    // The model is asked before the press, since the press itself moves a head and could change
    // which one is nearest.
    const std::optional<int> head = view->model().nearestActiveHead(x, canvas->width());
    ASSERT_TRUE(head.has_value());
    const QPointF at = Ev::windowPoint(canvas, QPointF(x, 40));
    Ev::press(qwindow(), at);
    // A short silent feed while the button is still down lets the engine take the dragged position
    // before it is read.
    feed(512.0 / RealEngine::kRate, 0.0f);
    const double write = orve_get_cloud_write_head(real.h());
    // A head position is a distance behind the write head, in tape lengths, and taking off the
    // floor wraps it into 0..1. With the write head at 0.3 and the pointer at 0.8, rel is -0.5 and
    // the expected position is 0.5.
    const double rel = write - x / canvas->width();
    EXPECT_NEAR(orve_get_cloud_head_position(real.h(), *head), rel - std::floor(rel), 0.01);
    Ev::release(qwindow(), at);
    turn();
    const auto i = static_cast<std::size_t>(*head);
    EXPECT_FLOAT_EQ(headPos[i], facade->engine().cloudHeadPositionParam(*head));
    // In the free clock the drag reaches the engine and the binding, while the stored patch
    // position stays as it was.
    EXPECT_EQ(params().headPosition, before);
    // The row is refreshed by hand so that its knob reads the shared binding before the
    // comparison.
    row->refresh();
    EXPECT_FLOAT_EQ(row->headCard(*head)->knob(HeadKnob::position)->model().value(), headPos[i]);
}

TEST_F(TapeView, TapeChipsLockOutAndClearTheFreeze) {
    make(studio());
    // Frozen beforehand, so that the format change has a freeze to clear.
    facade->setFreeze(true);
    turn();
    click(view->tapeChip(1));
    real.render(1);
    EXPECT_EQ(orve_get_cloud_tape_mode(real.h()), 1);
    EXPECT_EQ(params().cloudTapeMode, 1);
    EXPECT_FALSE(orve_get_cloud_freeze(real.h()));
    for (int m = 0; m < 4; ++m) {
        EXPECT_FALSE(view->tapeChip(m)->isEnabled());
        // During the lock-out all four chips refuse clicks, but the chosen one keeps full opacity
        // and the others fade to 0.4.
        EXPECT_DOUBLE_EQ(view->tapeChip(m)->drawOpacity(), m == 1 ? 1.0 : 0.4);
    }
    // The lock-out runs on the manual driver's time, so it ends when the test advances it and not
    // after a real wait.
    driver.advance(0.05);
    turn();
    EXPECT_TRUE(view->tapeChip(0)->isEnabled());
}

TEST_F(TapeView, TheFreezePillGoesThroughTheFacade) {
    make(studio());
    ASSERT_NE(view->freezePill(), nullptr);
    EXPECT_EQ(view->freezePill()->accessibleName(), "Freeze");
    click(view->freezePill());
    // The facade, the engine and the pill are compared after a render, so the click is followed
    // through all three.
    real.render(1);
    EXPECT_TRUE(facade->freeze());
    EXPECT_TRUE(orve_get_cloud_freeze(real.h()));
    EXPECT_TRUE(view->freezePill()->isChecked());
    Pic::save(Pic::widget(view->freezePill(), 4), "-on");
}

TEST_F(TapeView, SyncSwapsTheFaders) {
    make(studio());
    EXPECT_TRUE(view->secondsFader()->isVisible());
    EXPECT_FALSE(view->divisionFader()->isVisible());
    click(view->syncToggle());
    real.render(1);
    EXPECT_TRUE(params().bufferSync);
    // One bar is 4 beats, which at 120 BPM last 2 seconds.
    EXPECT_NEAR(orve_get_buffer_length_seconds(real.h()), 2.0f, 1e-4);
    EXPECT_TRUE(view->divisionFader()->isVisible());
    EXPECT_EQ(view->lengthValue()->text(), "1 bar");
    click(view->syncToggle());
    EXPECT_TRUE(view->secondsFader()->isVisible());

    // With the Particles clock on sync the tape is synced from outside, so the indicator takes the
    // toggle's place and the division fader shows even though the toggle was switched off just
    // before.
    clockStore.select(ParticlesClock::sync, facade->patch(), facade->engine());
    turn();
    EXPECT_FALSE(view->syncToggle()->isVisible());
    EXPECT_TRUE(view->syncIndicator()->isVisible());
    EXPECT_EQ(view->syncIndicator()->accessibleName(), "Buffer synced, set by the Particles CLOCK switch");
    EXPECT_TRUE(view->divisionFader()->isVisible());
    Pic::save(Pic::widget(view, 4), "-studio-synced");
    delete view;
    // The clock store still stands on sync here, so the compact view starts out synced, and with
    // the indicator turned off neither it nor the toggle may show.
    BufferWaveformInputs compact = studio();
    compact.showsTapeRow = false;
    compact.showsBufferSyncIndicator = false;
    make(compact);
    EXPECT_FALSE(view->syncIndicator()->isVisible());
    EXPECT_FALSE(view->syncToggle()->isVisible());
    EXPECT_EQ(view->tapeRow(), nullptr);
    Pic::save(Pic::widget(view, 4), "-compact-synced");
}

TEST_F(TapeView, HeaderPlacementAndNoPatch) {
    BufferWaveformInputs in = studio();
    in.lengthPlacement = BufferLengthPlacement::header;
    make(in, QRect(0, 0, 420, 160));
    EXPECT_EQ(view->lengthRow(), nullptr);
    EXPECT_EQ(view->secondsFader()->width(), 150);
    Pic::save(Pic::widget(view, 4), "-header");
    delete view;
    BufferWaveformInputs bare = studio();
    // Without a patch the tape row, length row and toggle are not built at all, so their accessors
    // give null instead of a hidden widget.
    bare.patch = nullptr;
    make(bare);
    EXPECT_EQ(view->tapeRow(), nullptr);
    EXPECT_EQ(view->lengthRow(), nullptr);
    EXPECT_EQ(view->syncToggle(), nullptr);
    feed(0.5, 0.0f);
    // Drives the model directly with a position of 50 in a width of 300; no window event is
    // involved.
    view->model().dragChanged(50, 300);
    EXPECT_TRUE(view->model().state.dragHead.has_value()) << "a drag still moves a head";
}

TEST_F(TapeView, CanvasPixels) {
    facade->patch().edit([](auto& p) {
        p.headEnabled = {true, true, true};
        // One head runs forward, one backward at half speed and one stands still.
        p.headSpeedPercent = {100.0f, -50.0f, 0.0f};
        // No head on the write head, whose colour is looked at.
        p.headPosition = {0.25f, 0.5f, 0.75f};
    });
    make(studio());
    feed(2.1, 0.5f);
    view->canvas()->update();
    turn();
    const QImage image = Pic::widget(view->canvas(), 0);
    Pic::save(image, "-recorded");
    const TapeFrame& f = view->canvas()->lastFrame();
    ASSERT_EQ(f.heads.size(), 3u);
    for (const TapeFrame::Head& head : f.heads) {
        // The head line in its tint, away from the marker at the foot.
        EXPECT_TRUE(Pic::near(Pic::at(image, QPointF(head.x, 30)), ovColor(head.tint), 60)) << head.index;
    }
    facade->setFreeze(true);
    real.render(1);
    view->canvas()->update();
    turn();
    const QImage frozen = Pic::widget(view->canvas(), 0);
    Pic::save(frozen, "-frozen");
    const TapeFrame& g = view->canvas()->lastFrame();
    EXPECT_TRUE(g.frozen);
    // The line lies across pixel edges, so its pixels blend the freeze colour (green over red and
    // blue, unlike the recording head's warm ink) with the scope's dark ground at their coverage.
    QColor best;
    // Looks at the pixel holding the line and its two neighbours and keeps the greenest. For a
    // line at 100.25 these are columns 99, 100 and 101, of which the middle one is covered most.
    for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = Pic::at(frozen, QPointF(std::floor(g.writeX) + dx, 20));
        if (c.green() > best.green()) best = c;
    }
    EXPECT_GT(best.green(), 150) << best.name().toStdString();
    EXPECT_GT(best.green() - best.red(), 40) << best.name().toStdString();
    EXPECT_GT(best.green(), best.blue()) << best.name().toStdString();
}

} // namespace
