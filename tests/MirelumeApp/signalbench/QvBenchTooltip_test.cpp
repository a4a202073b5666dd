// The tooltip on Qt: the box's placement beside the pointer and its flips at the canvas edges, the
// box sized from the text as drawn (long lines included), and the cache building a text only when
// its key changes.
#include "signalbench/QvBenchStyle.h"
#include "signalbench/QvBenchTooltip.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include "KitPictures.h"
#include "KitTestApp.h"
#include "RecordingPaintDevice.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace MirelumeApp;
using MirelumeTest::PaintRecord;

// Checks the placement from the text size, pointer and canvas. The box is the text plus 12 across
// and 10 down, placed 12 right of and 14 below the pointer, and it keeps 4 points from the canvas
// edges; when a side has no room it flips, each axis on its own.
TEST(BenchTooltip, TheBoxSitsBesideThePointerAndFlipsAtTheEdges) {
    struct Case {
        const char* what;
        QSizeF text;
        QPointF at;
        QRectF box;
    };
    const QSizeF canvas(900, 560);
    // On the 900 x 560 canvas a box may reach x = 896 and y = 556. Text 188 wide makes a box of
    // 200: 890 + 12 + 200 is too far right, so it goes to 890 - 12 - 200 = 678. Above the pointer
    // the gap is 8: 540 - 8 - 40 = 492. In the last case 772 + 12 + 112 = 896 just fits and does
    // not flip.
    const Case cases[] = {
        {"right of and below", {100, 30}, {50, 60}, {62, 74, 112, 40}},
        {"near the right edge: left of the pointer", {188, 30}, {890, 60}, {678, 74, 200, 40}},
        {"near the bottom: above the pointer", {100, 30}, {50, 540}, {62, 492, 112, 40}},
        {"the corner: both flips", {100, 30}, {880, 550}, {756, 502, 112, 40}},
        {"too wide for either side: 4 from the left", {880, 30}, {300, 60}, {4, 74, 892, 40}},
        {"too tall for either side: 4 from the top", {100, 540}, {50, 20}, {62, 4, 112, 550}},
        {"exactly fits on the right", {100, 30}, {772, 60}, {784, 74, 112, 40}},
    };
    for (const Case& c : cases) EXPECT_EQ(QvBenchTips::box(c.text, c.at, canvas), c.box) << c.what;
}

TEST(BenchTooltip, LongLinesStayInsideTheirBox) {
    MirelumeTest::kitApp();
    // Measures with the tooltip's own font, so the widths here can be compared with the size the
    // cache reports.
    const QFontMetricsF metrics(QvBenchStyle::tipFont().font);
    const std::string attribution = "notes, last 8 s\nember = MIDI in \u00B7 gold = AUTO\n"
                                    "a note is MIDI when a NoteOn arrived within 50 ms of its strike";
    const std::string midi =
        "MIDI in log (last 5, incl. ignored CC/PB/AT)\n3 of the last 40 kept \u00B7 ignored = "
        "the plugin does not act on it\nqv_drain_midi_activity \u00B7 0 dropped (ring full)";
    for (const std::string& s : {attribution, midi}) {
        // A new cache for each text: both use the same key, and a shared cache would keep the
        // first text.
        QvBenchTooltipCache cache;
        cache.refresh(QvBenchTipKey::only(32), [&] { return s; });
        ASSERT_TRUE(cache.text());
        qreal widest = 0;
        // Each line is measured alone, as the box must hold the widest line and not the length of
        // the whole text.
        for (const QString& line : cache.text()->split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        EXPECT_GT(widest, 320) << "a line wider than the old 320-point proposal";
        EXPECT_GE(cache.size().width(), widest - 0.01);
        // Both texts have three lines, hence three line spacings, with a point of slack.
        EXPECT_GE(cache.size().height(), 3 * metrics.lineSpacing() - 1);

        // Drawn: one text item, its bounding box inside the box's fill.
        MirelumeTest::RecordingPaintDevice device(900, 560);
        {
            // The painter lives in its own block, so painting has ended before the records are
            // read.
            QPainter p(&device);
            QvBenchTips::drawTooltip(p, cache, {10, 10}, {900, 560});
        }
        // Uses the same size, pointer and canvas as the drawing call, so this is the box the
        // tooltip was drawn in.
        const QRectF box = QvBenchTips::box(cache.size(), {10, 10}, {900, 560});
        int texts = 0;
        for (const PaintRecord& r : device.records)
            if (r.kind == PaintRecord::Kind::text) {
                ++texts;
                // The text must end 6 points before the box's right edge, half of the 12 points
                // added to its width; 0.5 allows for rounding of the text's bounds.
                EXPECT_LE(r.rect.right(), box.right() - 6 + 0.5) << r.text.toStdString();
            }
        // Without this a tooltip that drew no text would pass, since the loop would have nothing
        // to check.
        EXPECT_GE(texts, 1);
    }
}

TEST(BenchTooltip, TheCacheBuildsOnlyWhenTheKeyChanges) {
    MirelumeTest::kitApp();
    QvBenchTooltipCache cache;
    EXPECT_EQ(cache.key(), QvBenchTipKey::none());
    EXPECT_FALSE(cache.text());
    int built = 0;
    // Counts its own calls, so the test sees builds from outside as well as through the cache's
    // builds().
    const auto build = [&] {
        ++built;
        return std::string("Output\npeak \u22126.0 dBFS");
    };
    // An equal key on each of 30 frames means one build on the first and the stored text and size
    // on the other 29.
    const QvBenchTipKey steady{9, -60, -60, -80, 20, false};
    for (int frame = 0; frame < 30; ++frame) cache.refresh(steady, build);
    EXPECT_EQ(built, 1) << "a steady meter measures its text once";
    EXPECT_EQ(cache.builds(), 1);
    const QSizeF size = cache.size();
    EXPECT_GT(size.width(), 0);

    // One field moves from -60 to -61, which is enough to make the key different and build again.
    cache.refresh(QvBenchTipKey{9, -61, -60, -80, 20, false}, build);
    EXPECT_EQ(built, 2);
    // The none key drops the text and sets the size to zero without calling build; repeating it
    // below changes nothing.
    cache.refresh(QvBenchTipKey::none(), build);
    EXPECT_EQ(built, 2);
    EXPECT_FALSE(cache.text());
    EXPECT_EQ(cache.size(), QSizeF(0, 0));
    cache.refresh(QvBenchTipKey::none(), build);
    EXPECT_EQ(built, 2);
}

TEST(BenchTooltip, APictureOfTheBox) {
    MirelumeTest::kitApp();
    QvBenchTooltipCache cache;
    cache.refresh(QvBenchTipKey::only(8), [] {
        return std::string(
            "Limiter\nsource: limiter output\npeak \u22120.9 dBFS   hold \u22120.4\nrms  \u22127.3 "
            "dBFS\ncrest 6.3 dB\nGR n/a (needs the Tier 1 pre-limit tap)\nOUT below the 0.85 knee");
    });
    const QImage picture =
        MirelumeTest::KitPictures::paint(QSizeF(420, 200), [&](QPainter& p, const QRectF& frame) {
            // Moves the origin to the frame's corner, so the tooltip is drawn in the same canvas
            // coordinates that box() is given below.
            p.translate(frame.topLeft());
            p.fillRect(QRectF(0, 0, 420, 200), ovColor(OvTheme::background));
            QvBenchTips::drawTooltip(p, cache, {20, 10}, {420, 200});
        });
    MirelumeTest::KitPictures::save(picture);
    const QRectF box = QvBenchTips::box(cache.size(), {20, 10}, {420, 200});
    // Apart from the shift of (16, 16), half the width less 8 puts the sample 8 points inside the
    // box's right edge, where the card's fill is expected.
    const QColor fill = MirelumeTest::KitPictures::at(picture, box.center() + QPointF(16, 16) +
                                                                   QPointF(box.width() / 2 - 8, 0));
    // A difference of up to 6 is accepted instead of an exact colour match.
    EXPECT_TRUE(MirelumeTest::KitPictures::near(fill, ovColor(OvTheme::cardSurface), 6))
        << fill.name().toStdString();
}

} // namespace
