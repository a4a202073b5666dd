// The exciter contour graphic and the chain badge through their window: handle positions, drags
// and their commits, readouts, moot dimming, accessibility, the badge's frame, tip, name and knob,
// and pictures of both.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/ExciterChainBadge.h"
#include "kit/ExciterContourGraphic.h"
#include "kit/OvColor.h"
#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvanePresetParams.h"

#include <QAccessible>

#include <utility>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using ContourStage = ExciterContourStage;
using Handle = ExciterContourHandle;

// Keeps the stage values outside the graphic and logs its commits, so a test can send mouse events
// through the window and compare exactly what was reported.
class ContourWidget : public KitWindowTest {
protected:
    // The window is the graphic's parent and deletes it. Calling make again overwrites v, which
    // graphics made earlier still read through their bindings, so graphics that share a test need
    // equal values.
    ExciterContourGraphic* make(ExciterContourValues values, bool moot = false, int width = 200) {
        v = values;
        // The lambdas hold a reference to the bound member of v, not a copy, so a drag that writes
        // through the setter is visible to the next read.
        auto bind = [](float& x) { return OvBinding<float>{[&x] { return x; }, [&x](float n) { x = n; }}; };
        ExciterContourInputs in;
        in.delay = bind(v.delay);
        in.attack = bind(v.attack);
        in.decay = bind(v.decay);
        in.sustain = bind(v.sustain);
        in.release = bind(v.release);
        // The callback only logs. It leaves v alone, since the bindings are what store a new
        // value.
        in.commit = [this](ContourStage s, float n) { commits.emplace_back(s, n); };
        in.moot = moot;
        in.plotHeight = 60;
        auto* g = new ExciterContourGraphic(std::move(in), window.get());
        // The height comes from the graphic's own hint, so the readout row below the 60-pixel plot
        // fits whatever height it needs.
        g->setGeometry(20, 20, width, g->sizeHint().height());
        return g;
    }
    QPointF at(ExciterContourGraphic* g, QPointF local) { return Ev::windowPoint(g, local); }

    ExciterContourValues v;
    // In order of arrival. Tests clear it between steps so that a comparison sees only what the
    // latest step committed.
    std::vector<std::pair<ContourStage, float>> commits;
};

TEST_F(ContourWidget, HandlesAndADecayAndSustainDrag) {
    // Each stage gets a fifth of the width, here 200 / 5 = 40 pixels at value 1. Decay 0.25 puts
    // its handle at x = 10; the sustain hold adds a full 40 and release 0.25 another 10, giving
    // 60. Level 1 is y = 0 and level 0 is y = 60.
    ExciterContourGraphic* g = make({0, 0, 0.25f, 1, 0.25f});
    showWindow();
    EXPECT_EQ(g->handlePosition(Handle::delay), QPointF(0, 60));
    EXPECT_EQ(g->handlePosition(Handle::attack), QPointF(0, 0));
    EXPECT_EQ(g->handlePosition(Handle::decayAndSustain), QPointF(10, 0));
    EXPECT_EQ(g->handlePosition(Handle::release), QPointF(60, 60));

    using C = std::vector<std::pair<ContourStage, float>>;
    // Pressing exactly on the shared handle grabs it without changing a value, so nothing is
    // committed yet.
    Ev::press(qwindow(), at(g, {10, 0}));
    EXPECT_TRUE(commits.empty());
    // One handle sets two stages: decay is 20 / 40 = 0.5 and sustain is 1 - 30 / 60 = 0.5,
    // committed in that order.
    Ev::move(qwindow(), at(g, {20, 30}));
    EXPECT_EQ(commits, (C{{ContourStage::decay, 0.5f}, {ContourStage::sustain, 0.5f}}));
    commits.clear();
    // Only y changes, so sustain becomes 1 - 45 / 60 = 0.25 and the unchanged decay is not
    // committed again.
    Ev::move(qwindow(), at(g, {20, 45}));
    EXPECT_EQ(commits, (C{{ContourStage::sustain, 0.25f}}));
    Ev::release(qwindow(), at(g, {20, 45}));
    EXPECT_FALSE(g->drag().grabbed().has_value());
    EXPECT_EQ(g->readoutText(ContourStage::sustain), "S 25%");
}

TEST_F(ContourWidget, TiesMootAndCancel) {
    ExciterContourGraphic* g = make({0, 0, 0.25f, 1, 0.25f}, true);
    showWindow();
    // Equally near delay and attack: the delay moves, moot or not.
    Ev::press(qwindow(), at(g, {0, 30}));
    // Delay becomes 20 / 40 = 0.5. This also shifts the later handles right by 20 pixels, which
    // the presses below depend on.
    Ev::move(qwindow(), at(g, {20, 30}));
    Ev::release(qwindow(), at(g, {20, 30}));
    // An assertion that stops the test, because the lines below index the first commit.
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].first, ContourStage::delay);
    EXPECT_FLOAT_EQ(commits[0].second, 0.5f);
    // Nearest the attack while moot: nothing.
    commits.clear();
    // The attack handle now sits at (20, 0), about 11 pixels away, and the decay handle at (30,
    // 0), about 21 away. The press is not passed on to the delay, the one handle seen to move
    // while moot.
    Ev::press(qwindow(), at(g, {10, 5}));
    Ev::move(qwindow(), at(g, {60, 40}));
    Ev::release(qwindow(), at(g, {60, 40}));
    EXPECT_TRUE(commits.empty());

    // Hidden mid-drag: the drag is over.
    g->setMoot(false);
    // With delay at 0.5 the release handle is at 20 + 0 + 10 + 40 + 10 = 80 on the baseline.
    Ev::press(qwindow(), at(g, {80, 60}));
    EXPECT_EQ(g->drag().grabbed(), Handle::release);
    g->hide();
    EXPECT_FALSE(g->drag().grabbed().has_value());
}

TEST_F(ContourWidget, PressesOnTheReadoutsDoNotDrag) {
    ExciterContourGraphic* g = make({0, 0, 0.25f, 1, 0.25f});
    showWindow();
    // Two pixels above the widget's bottom edge lies in the readout row, outside the plot. A
    // nearest-handle search without that limit would still find a handle to grab.
    Ev::press(qwindow(), at(g, {5, g->height() - 2.0}));
    Ev::move(qwindow(), at(g, {50, g->height() - 2.0}));
    Ev::release(qwindow(), at(g, {50, g->height() - 2.0}));
    EXPECT_TRUE(commits.empty());
}

TEST_F(ContourWidget, TheDefaultPatchAndItsReadouts) {
    const OrvaneKit::OrvanePresetParams p;
    // The patch stores its times in its own units, so they pass through the knob curves first;
    // sustain is already a level from 0 to 1 and goes in as it is.
    ExciterContourGraphic* g = make({OrvaneKit::exciterDelayNormalized(p.exciterDelay),
                                     OrvaneKit::exciterAttackNormalized(p.exciterAttack),
                                     OrvaneKit::exciterDecayNormalized(p.exciterDecay), p.exciterSustain,
                                     OrvaneKit::exciterReleaseNormalized(p.exciterRelease)},
                                    false, 240);
    showWindow();
    // Indexed by the numeric value of the stage, so this order must match the enum.
    const std::vector<QString> expected{"DLY 0ms", "A 2ms", "D 100ms", "S 100%", "R 10ms"};
    for (ContourStage stage : kExciterContourStages)
        EXPECT_EQ(g->readoutText(stage), expected[static_cast<int>(stage)]);
    // Five equal columns under the plot.
    EXPECT_DOUBLE_EQ(g->readoutRect(ContourStage::attack).left(), 48);
    // 240 / 5 = 48 pixels a column. The row's top at 64 leaves a gap of 4 under the 60-pixel plot.
    EXPECT_DOUBLE_EQ(g->readoutRect(ContourStage::release).width(), 48);
    EXPECT_DOUBLE_EQ(g->readoutRect(ContourStage::delay).top(), 64);

    // One accessible element named "Exciter contour".
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(g);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Exciter contour");
    // The readouts are painted text, not child elements, so a screen reader meets a single item.
    EXPECT_EQ(a->childCount(), 0);

    const QImage img = Pic::widget(g, Pic::kDefaultBleed, 2);
    Pic::save(img);
    // The picture has a margin of this width around the widget, so every widget coordinate is
    // shifted by it before sampling.
    const qreal t = Pic::kDefaultBleed;
    // The well, the envelope's stroke along the sustain hold (full level: the top edge) and a handle.
    EXPECT_TRUE(Pic::near(Pic::at(img, {t + 200, t + 40}), ovColor(OvTheme::scopeBg), 12));
    const QColor hold = Pic::at(img, {t + 50, t + 0.25});
    EXPECT_GT(hold.red(), 150);
    EXPECT_TRUE(Pic::near(Pic::at(img, {t + 0, t + 60}), ovColor(OvTheme::accentSoft), 30));
}

TEST_F(ContourWidget, MootDimsTheEnvelope) {
    ExciterContourGraphic* live = make({0.3f, 0.4f, 0.5f, 0.6f, 0.5f}, false, 240);
    // Same values and width as the live one, so both have their handles in the same places and one
    // set of points can sample both pictures.
    ExciterContourGraphic* moot = make({0.3f, 0.4f, 0.5f, 0.6f, 0.5f}, true, 240);
    moot->move(20, 120);
    showWindow();
    const QImage liveImg = Pic::widget(live, Pic::kDefaultBleed, 2);
    const QImage mootImg = Pic::widget(moot, Pic::kDefaultBleed, 2);
    Pic::save(mootImg, "_moot");
    const qreal t = Pic::kDefaultBleed;
    // The attack handle is dimmed, the delay handle is not.
    const QPointF attack = moot->handlePosition(Handle::attack) + QPointF(t, t);
    const QPointF delay = moot->handlePosition(Handle::delay) + QPointF(t, t);
    EXPECT_LT(Pic::at(mootImg, attack).red(), Pic::at(liveImg, attack).red() - 60);
    EXPECT_TRUE(Pic::near(Pic::at(mootImg, delay), Pic::at(liveImg, delay), 4));
}

TEST(ChainGlyph, Paths) {
    // In a box 100 wide and 10 high, x reads as a percentage. As y grows downwards, 10 is the
    // baseline and 0 the peak.
    const QPainterPath envelope = ChainGlyphShape{ChainGlyphShape::Kind::envelope}.path({0, 0, 100, 10});
    ASSERT_EQ(envelope.elementCount(), 6);
    EXPECT_EQ(QPointF(envelope.elementAt(0)), QPointF(0, 10));
    EXPECT_EQ(QPointF(envelope.elementAt(2)), QPointF(35, 0));
    EXPECT_EQ(QPointF(envelope.elementAt(4)), QPointF(78, 4.5));
    EXPECT_EQ(QPointF(envelope.elementAt(5)), QPointF(100, 10));
    const QPainterPath filter = ChainGlyphShape{ChainGlyphShape::Kind::filter}.path({0, 0, 100, 10});
    // Only the ends are pinned: the curve starts a quarter of the way down the left edge and
    // finishes in the bottom right corner.
    EXPECT_EQ(filter.pointAtPercent(0), QPointF(0, 2.5));
    EXPECT_EQ(filter.pointAtPercent(1), QPointF(100, 10));
}

class Badge : public KitWindowTest {};

TEST_F(Badge, TwoSlotsWithEnvelope) {
    int clicks = 0;
    auto* badge = new ExciterChainBadge(
        {"Mallet", "Bow", 40, true, false, std::nullopt}, [&clicks] { ++clicks; }, window.get());
    badge->move(20, 20);
    showWindow();
    EXPECT_EQ(badge->size(), QSize(86, 15));
    EXPECT_EQ(badge->toolTip(), QString::fromUtf8("Mallet \u21C4 Bow 40% \u00B7 Env"));
    EXPECT_EQ(badge->accessibleName(), QString::fromUtf8("Exciter chain: Mallet \u21C4 Bow 40% \u00B7 Env"));
    EXPECT_EQ(badge->objectName(), "qv-exciter-badge");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(badge);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    // The knob travels 18 pixels, so a mix of 40 gives 7.2, which lands on the whole pixel 7.
    EXPECT_EQ(badge->knobOffset(), std::optional<double>(7));

    Ev::press(qwindow(), Ev::centreInWindow(badge));
    Ev::release(qwindow(), Ev::centreInWindow(badge));
    EXPECT_EQ(clicks, 1);

    struct Case {
        int mix;
        double offset;
    };
    // The middle of the travel, then mixes below 0 and above 100, which are held at its two ends.
    for (const Case& c : std::vector<Case>{{50, 9}, {-5, 0}, {150, 18}}) {
        ExciterChainSummary s = badge->summary();
        s.mixPercent = c.mix;
        badge->setSummary(s);
        EXPECT_EQ(badge->knobOffset(), std::optional<double>(c.offset)) << c.mix;
    }

    ExciterChainSummary s = badge->summary();
    // The loop left the mix at 150; the picture is taken with the original 40 again.
    s.mixPercent = 40;
    badge->setSummary(s);
    const QImage img = Pic::widget(badge, 8, 4);
    Pic::save(img);
    // Slot A's dot in accent, slot B's in freeze, at full strength.
    EXPECT_TRUE(Pic::near(Pic::at(img, {8 + 10, 8 + 7.5}), ovColor(OvTheme::accent), 25));
    EXPECT_TRUE(Pic::near(Pic::at(img, {8 + 44, 8 + 7.5}), ovColor(OvTheme::freeze), 25));
}

TEST_F(Badge, SlotAAloneAndTheFilterLabel) {
    auto* badge =
        new ExciterChainBadge({"Mallet", std::nullopt, 40, false, true, std::nullopt}, {}, window.get());
    badge->move(20, 20);
    showWindow();
    // Without a second slot there is nothing to balance, so the mix of 40 yields no knob and does
    // not appear in the tip either.
    EXPECT_FALSE(badge->knobOffset().has_value());
    EXPECT_EQ(badge->toolTip(), QString::fromUtf8("Mallet \u00B7 Filter"));
    ExciterChainSummary s = badge->summary();
    // A given label replaces the general word "Filter" in both the tip and the accessible name.
    s.filterLabel = "LP";
    badge->setSummary(s);
    EXPECT_EQ(badge->toolTip(), QString::fromUtf8("Mallet \u00B7 LP"));
    EXPECT_EQ(badge->accessibleName(), QString::fromUtf8("Exciter chain: Mallet \u00B7 LP"));

    const QImage img = Pic::widget(badge, 8, 4);
    Pic::save(img);
    // Slot B's dot at 0.18: much darker than freeze.
    const QColor dimDot = Pic::at(img, {8 + 44, 8 + 7.5});
    EXPECT_LT(dimDot.green(), 80);
    EXPECT_GT(dimDot.green(), 25);
}

} // namespace
