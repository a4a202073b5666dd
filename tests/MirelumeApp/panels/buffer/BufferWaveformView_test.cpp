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
#include "model/OvTheme.h"
#include "panels/buffer/BufferWaveformView.h"
#include "panels/particles/CloudControls.h"

#include <orvane.h>

#include <QLabel>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using OrvaneKit::ParticlesClock;

// Hosts the view over PanelFixture's real facade and engine. A test builds inputs with studio(),
// hands them to make(), drives the view by window events or model calls, and fills the tape with
// feed() or feedJagged(); engine values are read after audio has been rendered.
class TapeView : public PanelFixture {
protected:
    // The pointers and the freeze lambdas refer to the fixture, which therefore has to outlive the
    // view. The 192 bins set here are the number of envelope points the picture test later counts.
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
    // Only the latest view is remembered in `view`; a test that wants another form deletes the old
    // one first, or both would sit in the window.
    BufferWaveformView* make(BufferWaveformInputs in, QRect geometry = QRect(0, 0, 324, 190)) {
        window->resize(geometry.width() + 400, geometry.height() + 300);
        view = host(new BufferWaveformView(std::move(in), window.get()), geometry);
        return view;
    }
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    // The sine goes to both input channels. Blocks are rendered whole, so the time is rounded up
    // to a block, and the phase is kept between calls to avoid a click at the seam.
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
    // A tape whose level jumps from block to block, so the envelope is jagged all along.
    void feedJagged(double seconds) {
        // Shares the running phase with feed(), so the level is what jumps between blocks and not
        // the waveform's position in its cycle.
        const int n = RealEngine::kBlock;
        std::vector<float> through(static_cast<std::size_t>(n)), left(through.size()), right(through.size());
        int block = 0;
        for (int done = 0; done < static_cast<int>(seconds * RealEngine::kRate); done += n, ++block) {
            // The remainder steps by 4 modulo 11 and visits all eleven values before repeating: 0,
            // 4, 8, 1, 5 and so on. Blocks 0 to 3 get 0.05, 0.41, 0.77 and 0.14, and the largest
            // level is 0.95, which stays below full scale.
            const float amplitude = 0.05f + 0.09f * static_cast<float>((block * 37) % 11);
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
    // A second of silence moves the write head on before the drag, and the patch positions are
    // copied afterwards as the value to compare with.
    feed(1.0, 0.0f);
    const std::vector<float> before = params().headPosition;
    TapeCanvas* canvas = view->canvas();
    const double x = canvas->width() * 0.8;
    const std::optional<int> head = view->model().nearestActiveHead(x, canvas->width());
    ASSERT_TRUE(head.has_value());
    const QPointF at = Ev::windowPoint(canvas, QPointF(x, 40));
    Ev::press(qwindow(), at);
    feed(512.0 / RealEngine::kRate, 0.0f);
    const double write = orve_get_cloud_write_head(real.h());
    // The canvas shows the write head's tape position minus the head's distance, so the distance
    // under the pointer is write minus x over width. A negative result wraps: 0.1 minus 0.8 is
    // -0.7, and less its floor of -1 gives 0.3.
    const double rel = write - x / canvas->width();
    EXPECT_NEAR(orve_get_cloud_head_position(real.h(), *head), rel - std::floor(rel), 0.01);
    Ev::release(qwindow(), at);
    turn();
    const auto i = static_cast<std::size_t>(*head);
    EXPECT_FLOAT_EQ(headPos[i], facade->engine().cloudHeadPositionParam(*head));
    // The patch keeps its stored positions, so a drag in the free clock does not count as an edit
    // of the sound.
    EXPECT_EQ(params().headPosition, before);
    row->refresh();
    EXPECT_FLOAT_EQ(row->headCard(*head)->knob(HeadKnob::position)->model().value(), headPos[i]);
}

TEST_F(TapeView, TapeChipsLockOutAndClearTheFreeze) {
    make(studio());
    facade->setFreeze(true);
    turn();
    click(view->tapeChip(1));
    real.render(1);
    EXPECT_EQ(orve_get_cloud_tape_mode(real.h()), 1);
    EXPECT_EQ(params().cloudTapeMode, 1);
    EXPECT_FALSE(orve_get_cloud_freeze(real.h()));
    for (int m = 0; m < 4; ++m) {
        // The chosen chip is disabled along with the rest; only its opacity sets it apart while
        // the switch is under way.
        EXPECT_FALSE(view->tapeChip(m)->isEnabled());
        EXPECT_DOUBLE_EQ(view->tapeChip(m)->drawOpacity(), m == 1 ? 1.0 : 0.4);
    }
    // Time here belongs to the manual driver, so the chips would stay locked however long the test
    // took without this step.
    driver.advance(0.05);
    turn();
    EXPECT_TRUE(view->tapeChip(0)->isEnabled());
}

// Polling is tied to visibility: hiding stops it, and showing has to start it again and also catch
// up with changes made in between.
TEST_F(TapeView, RefreshesOnlyWhileShown) {
    make(studio());
    EXPECT_TRUE(view->refreshing());
    view->hide();
    EXPECT_FALSE(view->refreshing()) << "a hidden view polls nothing";
    // A freeze set elsewhere while hidden is not followed until the view is back.
    facade->setFreeze(true);
    // Advances the clock while the view is hidden, a span in which nothing is polled, so the
    // pill's state after show() comes from the view being back.
    driver.advance(0.2);
    turn();
    view->show();
    turn();
    EXPECT_TRUE(view->refreshing());
    EXPECT_TRUE(view->freezePill()->isChecked()) << "shown again, the view reads what it missed";
}

TEST_F(TapeView, TheFreezePillGoesThroughTheFacade) {
    make(studio());
    ASSERT_NE(view->freezePill(), nullptr);
    EXPECT_EQ(view->freezePill()->accessibleName(), "Freeze");
    // The click travels from the pill through the freezeOn binding to facade->setFreeze(), and the
    // render lets the engine take it.
    click(view->freezePill());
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
    // The synced length is 1 bar, or 4 beats, and at 120 BPM a beat lasts 0.5 s, hence 2 s.
    EXPECT_NEAR(orve_get_buffer_length_seconds(real.h()), 2.0f, 1e-4);
    EXPECT_TRUE(view->divisionFader()->isVisible());
    EXPECT_EQ(view->lengthValue()->text(), "1 bar");
    click(view->syncToggle());
    EXPECT_TRUE(view->secondsFader()->isVisible());

    // Choosing sync in the clock store forces the synced display while the toggle itself is off,
    // so the toggle gives way to the indicator that names the switch in charge.
    clockStore.select(ParticlesClock::sync, facade->patch(), facade->engine());
    turn();
    EXPECT_FALSE(view->syncToggle()->isVisible());
    EXPECT_TRUE(view->syncIndicator()->isVisible());
    EXPECT_EQ(view->syncIndicator()->accessibleName(), "Buffer synced, set by the Particles CLOCK switch");
    EXPECT_TRUE(view->divisionFader()->isVisible());
    Pic::save(Pic::widget(view, 4), "-studio-synced");
    delete view;
    BufferWaveformInputs compact = studio();
    compact.showsTapeRow = false;
    // With both flags off the clock still syncs the tape, but the compact form shows neither
    // indicator nor toggle; only the fader tells of it.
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
    // "LENGTH", then the fader, then the value text, along the header.
    const QLabel* caption = nullptr;
    // The caption is found by its text among the view's labels; the assertion after the loop stops
    // the test before a null caption is used.
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->text() == "LENGTH") caption = label;
    ASSERT_NE(caption, nullptr);
    // geometry() is relative to a widget's parent, so the order holds as long as the three share
    // one. QRect's right() is the last column inside, so the strict comparison allows the parts to
    // touch but not to overlap.
    EXPECT_LT(caption->geometry().right(), view->secondsFader()->geometry().left());
    EXPECT_LT(view->secondsFader()->geometry().right(), view->lengthValue()->geometry().left());
    EXPECT_GE(view->lengthValue()->width(), 44);
    Pic::save(Pic::widget(view, 4), "-header");
    delete view;
    BufferWaveformInputs bare = studio();
    // A null patch leaves nothing to store tape format, length or sync in, and the rows for them
    // are absent, while the canvas and its heads go on working from the engine.
    bare.patch = nullptr;
    make(bare);
    EXPECT_EQ(view->tapeRow(), nullptr);
    EXPECT_EQ(view->lengthRow(), nullptr);
    EXPECT_EQ(view->syncToggle(), nullptr);
    feed(0.5, 0.0f);
    view->model().dragChanged(50, 300);
    EXPECT_TRUE(view->model().state.dragHead.has_value()) << "a drag still moves a head";
}

TEST_F(TapeView, CanvasPixels) {
    // The heads are set before the view is made and audio is fed, so the recorded frame already
    // has all three.
    facade->patch().edit([](auto& p) {
        p.headEnabled = {true, true, true};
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
    // Each line is sampled at y 30 with a tolerance of 60, which leaves room for the blending of a
    // line that does not fill its pixel.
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
    // The write line may fall between columns, so three are searched for the greenest pixel; at
    // 57.9 they are 56, 57 and 58.
    for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = Pic::at(frozen, QPointF(std::floor(g.writeX) + dx, 20));
        if (c.green() > best.green()) best = c;
    }
    EXPECT_GT(best.green(), 150) << best.name().toStdString();
    EXPECT_GT(best.green() - best.red(), 40) << best.name().toStdString();
    EXPECT_GT(best.green(), best.blue()) << best.name().toStdString();
}

TEST_F(TapeView, PicturesOfBothForms) {
    facade->patch().edit([](auto& p) {
        p.headEnabled = {true, true, true};
        p.headSpeedPercent = {100.0f, -50.0f, 0.0f};
    });
    // Goes through the studio form with tape row and indicator, then the compact one without them,
    // each under its own picture prefix.
    for (bool studioForm : {true, false}) {
        BufferWaveformInputs in = studio();
        in.showsTapeRow = studioForm;
        in.showsBufferSyncIndicator = studioForm;
        make(in);
        const QString form = studioForm ? "-studio" : "-compact";
        Pic::save(Pic::widget(view, 4), form + "-silent");
        feedJagged(3.0);
        view->canvas()->update();
        turn();
        Pic::save(Pic::widget(view, 4), form + "-recorded");
        EXPECT_FALSE(view->freezePill()->isChecked());
        Pic::save(Pic::widget(view->freezePill(), 4), "-pill-off");
        if (studioForm) {
            // The compact form has no tape row, so the chip is clicked in the studio form alone.
            // The picture is taken before the driver moves, while the chips are still locked.
            click(view->tapeChip(3));
            Pic::save(Pic::widget(view, 4), form + "-switching");
            driver.advance(0.05);
            turn();
        }
        delete view;
    }
}

// The frame as plain painter calls draw it, in their order: the canvas caches its ground and fills
// the envelope from its exact coverage, and must still draw this picture.
void paintPlainFrame(QPainter& p, const TapeFrame& f) {
    const double w = f.width;
    const double h = f.height;
    // A stroke of width 1 is centred on its path, so insetting the rectangle by half a unit puts
    // the border exactly on the outermost pixels.
    p.setPen(QPen(ovColor(OvTheme::cardEdgeLight, 0.35), 1));
    p.setBrush(ovColor(OvTheme::scopeBg));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 8, 8);
    p.setPen(QPen(ovColor(OvTheme::inkFaint, 0.15), 0.5));
    p.drawLine(QPointF(0, f.mid), QPointF(w, f.mid));
    // A single point spans no width, so both the fill and its edge need at least two.
    if (f.upper.size() >= 2) {
        QPainterPath envelope;
        QPainterPath edge;
        envelope.moveTo(f.upper.front().x, f.upper.front().y);
        edge.moveTo(f.upper.front().x, f.upper.front().y);
        for (std::size_t i = 1; i < f.upper.size(); ++i) {
            envelope.lineTo(f.upper[i].x, f.upper[i].y);
            edge.lineTo(f.upper[i].x, f.upper[i].y);
        }
        // The outline returns from right to left with each point mirrored in the centre line: with
        // mid at 39, a y of 21 comes back as 57. Testing before the decrement lets the unsigned
        // index reach 0 without wrapping round.
        for (std::size_t i = f.upper.size(); i-- > 0;)
            envelope.lineTo(f.upper[i].x, 2 * f.mid - f.upper[i].y);
        envelope.closeSubpath();
        // The gradient spans the whole canvas height, not the envelope's own, so a given row has
        // the same colour however loud the tape is.
        QLinearGradient fill(QPointF(0, 0), QPointF(0, h));
        fill.setColorAt(0, ovColor(OvTheme::accent, 0.45));
        fill.setColorAt(1, ovColor(OvTheme::accent, 0.14));
        p.fillPath(envelope, fill);
        p.setPen(QPen(ovColor(OvTheme::accent, 0.7), 1));
        // The scope background brush is still set from the ground, and drawPath would fill the
        // open edge with it. The stroke follows the upper side alone; the mirrored lower side has
        // none.
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
    }
    QPen write(f.frozen ? ovColor(OvTheme::freeze, 0.9) : ovColor(OvTheme::inkPrimary, 0.85),
               f.frozen ? 1.5 : 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths, and this pen is 1 wide, so the dashes and gaps are 2 units
    // each. The flat cap keeps them from growing into the gaps.
    if (!f.frozen) write.setDashPattern({2.0, 2.0});
    p.setPen(write);
    p.drawLine(QPointF(f.writeX, 0), QPointF(f.writeX, h));
    // Drawn after the write line, so a head that stands on it covers it.
    for (const TapeFrame::Head& head : f.heads) {
        p.setPen(QPen(ovColor(head.tint), 1.5));
        p.drawLine(QPointF(head.x, 0), QPointF(head.x, h));
    }
}

TEST_F(TapeView, TheCanvasDrawsThePlainPicture) {
    facade->patch().edit([](auto& p) {
        p.headEnabled = {true, true, true};
        p.headSpeedPercent = {100.0f, -50.0f, 0.0f};
    });
    make(studio());
    feedJagged(5.0);
    // The second pass draws two device pixels per logical unit, which puts edges at other
    // fractions of a pixel.
    for (int scale : {1, 2}) {
        const QImage drawn = Pic::widget(view->canvas(), 0, scale);
        // Read after the canvas has been drawn, so the plain version gets the very frame behind
        // the picture and differences come from the drawing alone.
        const TapeFrame& f = view->canvas()->lastFrame();
        ASSERT_EQ(f.upper.size(), 192u);
        double lowest = f.mid;
        // y grows downwards, so the smallest y is the highest peak. It must clear the centre line
        // by more than 10, since two flat lines would agree without proving anything.
        for (const auto& point : f.upper) lowest = std::min(lowest, point.y);
        ASSERT_LT(lowest, f.mid - 10) << "a tape with something on it";
        const QImage plain = Pic::paint(
            QSizeF(view->canvas()->size()), [&](QPainter& p, const QRectF&) { paintPlainFrame(p, f); }, 0,
            scale);
        Pic::save(drawn, QString("-canvas@%1").arg(scale));
        // Texts and markers are drawn alike by both; the bottom strip where they sit is left out, and
        // so is the freeze pill over the corner.
        const QRect pill = view->freezePill()->geometry().adjusted(-1, -1, 1, 1);
        int worst = 0;
        QPoint where;
        for (int y = 0; y < static_cast<int>((f.height - 12) * scale); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                // Integer division takes a device pixel back to the view's units: at scale 2,
                // pixels 100 and 101 both fall on 50. The pill's rectangle was widened by one on
                // each side to take in its soft rim.
                if (pill.contains(x / scale, y / scale)) continue;
                const QColor a = drawn.pixelColor(x, y);
                const QColor b = plain.pixelColor(x, y);
                // A pixel counts by its worst channel, so a shift in one colour is not averaged
                // away by the other two.
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue())});
                if (d > worst) {
                    worst = d;
                    where = QPoint(x, y);
                }
            }
        // Up to 3 steps of 255 are allowed for rounding in blending; the place in the message is
        // in device pixels.
        EXPECT_LE(worst, 3) << "scale " << scale << " at " << where.x() << ", " << where.y();
    }
}

} // namespace
