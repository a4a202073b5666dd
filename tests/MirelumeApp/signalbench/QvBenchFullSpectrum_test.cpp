// The full layout's spectrum and stereo-field panel on the recording paint device with the text
// cache off: the chrome's labels and goniometer frame, bar heights and opacities, when the spectrum
// counts as missing, the centroid and rolloff markers, the transient/harmonic split, the goniometer
// dots and the correlation and width readouts.
#include "QvBenchFullSupport.h"

#include "signalbench/QvBenchFull.h"

#include <cmath>
#include <limits>

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;
namespace F = QvBenchFull;

// Checks what chromeSpectrum and drawSpectrum paint by searching the recorded calls for text,
// kind, colour and place. The constructor puts the poller's smoother in a state where the spectrum
// is present, unfaded and not stale; a test then changes single fields and calls live(), which
// redraws from the poller as it stands at that moment. Bars, markers and the split bar follow the
// smoothed values in bandSmooth, while the printed figures come from latch, so the tests give the
// two different numbers to tell them apart.
class BenchFullSpectrum : public ::testing::Test {
protected:
    BenchFullSpectrum() {
        // The poller is created by its member initializer, which runs before this body although it
        // is declared further down.
        QvBandSmoother& s = poll->bandSmooth;
        s.available = true;
        s.isFaded = false;
        s.unavailableSeconds = 0;
        s.splitStaleSeconds = 0;
        // These levels give a transient part of 0.3 / (0.3 + 0.1) = 0.75 of the split bar.
        s.transient = {0.3f, true};
        s.harmonic = {0.1f, true};
        s.centroid = {0.0f, true};
        s.rolloff = {0.0f, true};
    }
    std::vector<PaintRecord> live() {
        return record([&](QPainter& p) { F::drawSpectrum(p, *poll); });
    }
    // The vertical marker lines' x.
    static std::vector<double> markers(const std::vector<PaintRecord>& rs, OvRgb colour) {
        std::vector<double> xs;
        // Colour alone could match other strokes, so the height decides too: a marker runs from
        // 602, two points above a full bar's top, down to the bars' foot at 656.
        for (const PaintRecord& r : with(rs, Kind::stroke, colour))
            if (r.rect.top() == 602 && r.rect.bottom() == 656) xs.push_back(r.rect.left());
        return xs;
    }
    std::unique_ptr<QvBenchPoll> poll = makePoll();
};

TEST_F(BenchFullSpectrum, TheChromeLabelsBandsSplitAndStereoField) {
    const std::vector<PaintRecord> rs = record([](QPainter& p) { F::chromeSpectrum(p); });
    for (std::size_t i = 0; i < 8; ++i) {
        const PaintRecord label = only(rs, F::bandLabels()[i]);
        // Bars start at 635, are 46.5 wide and repeat every 52.5, so the first label's centre is
        // 635 + 23.25 = 658.25.
        EXPECT_NEAR(label.rect.center().x(), 658.25 + 52.5 * static_cast<double>(i), kAt) << i;
        EXPECT_NEAR(baselineOf(label, F::f7()), 666, kAt);
    }
    EXPECT_NEAR(only(rs, "TRANSIENT").rect.left(), 632, kAt);
    EXPECT_NEAR(only(rs, "HARMONIC").rect.right(), 1052, kAt);
    EXPECT_NEAR(only(rs, "M").rect.left(), 1182, kAt);
    EXPECT_NEAR(only(rs, "L").rect.left(), 1108, kAt);
    EXPECT_NEAR(only(rs, "R").rect.right(), 1250, kAt);
    EXPECT_NEAR(only(rs, "\u22121").rect.left(), 1104, kAt);
    EXPECT_NEAR(only(rs, "+1").rect.right(), 1254, kAt);
    // The frame and its inner lines are one path of four subpaths. Its middle, 1104 + 75 = 1179,
    // is also where the correlation text is centred.
    const PaintRecord cross = with(rs, Kind::stroke, OvTheme::cardSurface).at(0);
    EXPECT_EQ(cross.rect, QRectF(1104, 598, 150, 78));
    EXPECT_EQ(cross.path.toSubpathPolygons().size(), 4u);
    // The correlation meter's track, as wide as the frame above it; the marker drawn later stands
    // one point out above and below it.
    EXPECT_EQ(with(rs, Kind::fill, OvTheme::cardEdgeLight, 0.5).at(0).rect, QRectF(1104, 686, 150, 6));
}

TEST_F(BenchFullSpectrum, BarsByLevelUnlessFaded) {
    // A level is multiplied by 52 points: 0.005 gives 0.26 and is drawn, 0.004 falls under the
    // cut-off. Zeros and a NaN must add no bar either.
    poll->bandSmooth.bands = {0.004f, 0.005f, 1.0f, 0.5f, 0, 0, 0, std::nanf("")};
    std::vector<PaintRecord> bars;
    // Opacity changes with the level, so with() and its single alpha would miss bars; they are
    // matched by colour channels instead.
    for (const PaintRecord& r : of(live(), Kind::fill))
        if (r.color.red() == OvTheme::bloom.r && r.color.green() == OvTheme::bloom.g) bars.push_back(r);
    ASSERT_EQ(bars.size(), 3u) << "0.004 gives 0.208 points, not drawn";
    EXPECT_NEAR(bars[0].rect.height(), 0.26, 1e-6);
    // Opacity runs as 0.5 + 0.5 x level, here 0.5 + 0.0025.
    EXPECT_NEAR(bars[0].color.alphaF() * bars[0].opacity, 0.5025, 0.002);
    // The full bar belongs to band 2, not 1: a skipped bar leaves its slot empty and the later
    // ones keep their places.
    EXPECT_EQ(bars[1].rect, QRectF(635 + 2 * 52.5, 604, 46.5, 52));
    EXPECT_NEAR(bars[2].rect.top(), 630, 1e-9);

    // The bar at level 1.0 has alpha 1, which the default filter matches, so an empty result shows
    // that the fade removed it.
    poll->bandSmooth.isFaded = true;
    EXPECT_TRUE(with(live(), Kind::fill, OvTheme::bloom).empty());
}

TEST_F(BenchFullSpectrum, MissingSpectrumReadsNoneAndFadedButAvailableKeepsItsMarkers) {
    // The marker uses the smoothed 0.1 and the text the latched 0.12, so printing the wrong one
    // would fail.
    poll->bandSmooth.centroid.value = 0.1f;
    poll->latch.centroid = 0.12f;
    poll->latch.flatness = 0.3f;
    poll->latch.rolloff = 0.45f;
    struct Case {
        bool available, faded;
        double unavailable;
        bool missing;
    };
    // Missing needs available to be false and either the fade or more than half a second without
    // data: 0.6 counts, exactly 0.5 does not yet. A faded spectrum that is still available keeps
    // its figures.
    for (const Case c :
         {Case{true, false, 0, false}, Case{true, true, 0, false}, Case{false, true, 0.2, true},
          Case{false, false, 0.6, true}, Case{false, false, 0.5, false}}) {
        SCOPED_TRACE(c.unavailable);
        poll->bandSmooth.available = c.available;
        poll->bandSmooth.isFaded = c.faded;
        poll->bandSmooth.unavailableSeconds = c.unavailable;
        // Level 0.5 gives opacity 0.5 + 0.25 = 0.75, the alpha by which the bars are counted at
        // the end of the loop.
        poll->bandSmooth.bands.fill(0.5f);
        const std::vector<PaintRecord> rs = live();
        const std::vector<PaintRecord> none = texts(rs, "no spectrum");
        EXPECT_EQ(none.size(), c.missing ? 1u : 0u);
        if (c.missing) {
            // The middle of the spectrum's width, 632 + 420 / 2.
            EXPECT_NEAR(none[0].rect.center().x(), 842, kAt);
            EXPECT_NEAR(baselineOf(none[0], F::f9()), 633, kAt);
            const PaintRecord line = only(rs, "centroid \u2014   flatness \u2014   rolloff \u2014");
            EXPECT_TRUE(isColour(line, OvTheme::inkDim));
            EXPECT_NEAR(line.rect.left(), 632, kAt);
            EXPECT_TRUE(markers(rs, OvTheme::accent).empty());
        } else {
            EXPECT_EQ(markers(rs, OvTheme::accent).size(), 1u);
            EXPECT_TRUE(
                isColour(only(rs, "centroid 0.12   flatness 0.30   rolloff 0.45"), OvTheme::inkPrimary));
        }
        // The bars follow the fade alone, so decaying bars show under "no spectrum".
        EXPECT_EQ(with(rs, Kind::fill, OvTheme::bloom, 0.75).size(), c.faded ? 0u : 8u);
    }
}

TEST_F(BenchFullSpectrum, MarkersAtTheBandCentresOnALogScale) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float centroid;
        std::vector<double> xs;
    };
    // Doubling the centroid from 63 to 126 (over 24000) moves the marker by one band, 52.5 points.
    // At that rate 0.5, which is 12000, would lie about 7.6 bands up, so it is held at the last
    // centre, 658.75 + 7 x 52.5 = 1026.25. Zero, negative and NaN values draw no marker.
    for (const Case& c : {Case{63.0f / 24000, {658.75}}, Case{0.5f, {1026.25}}, Case{0, {}}, Case{nan, {}},
                          Case{-0.1f, {}}, Case{126.0f / 24000, {658.75 + 52.5}}}) {
        SCOPED_TRACE(c.centroid);
        poll->bandSmooth.centroid.value = c.centroid;
        const std::vector<double> xs = markers(live(), OvTheme::accent);
        // The count must agree before the loop, which indexes both lists.
        ASSERT_EQ(xs.size(), c.xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-3);
    }
    poll->bandSmooth.rolloff.value = 0.25f;
    const std::vector<PaintRecord> rs = live();
    EXPECT_EQ(markers(rs, OvTheme::inkDim).size(), 1u);
    // The rolloff marker's own letter. live() calls drawSpectrum alone, and a second R, like the
    // one the chrome writes for the stereo field, would fail the count.
    EXPECT_EQ(texts(rs, "R").size(), 1u);
}

TEST_F(BenchFullSpectrum, TheSplitBarAndItsLatchedShare) {
    struct Case {
        float transient, harmonic, latched;
        double stale;
        double split; // < 0: not shown
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bar and the text can disagree: the bar takes 0.3 / 0.4 = 0.75 from the smoothed levels
    // while the text prints the latched 62%. Two zero levels split the bar in half instead of
    // dividing by zero. Half a second of staleness is still shown, 0.51 is not, and a NaN share
    // turns the text alone into a dash.
    for (const Case& c :
         {Case{0.3f, 0.1f, 0.62f, 0.0, 0.75, "62% / 38%"}, Case{0, 0, 0, 0.0, 0.5, "0% / 100%"},
          Case{0.3f, 0.1f, 0.62f, 0.5, 0.75, "62% / 38%"}, Case{0.3f, 0.1f, 0.62f, 0.51, -1, "\u2014"},
          Case{0.3f, 0.1f, nan, 0.0, 0.75, "\u2014"}}) {
        SCOPED_TRACE(c.text);
        poll->bandSmooth.transient.value = c.transient;
        poll->bandSmooth.harmonic.value = c.harmonic;
        poll->bandSmooth.splitStaleSeconds = c.stale;
        poll->latch.transientShare = c.latched;
        const std::vector<PaintRecord> rs = live();
        const PaintRecord text = only(rs, QString::fromUtf8(c.text));
        EXPECT_NEAR(text.rect.center().x(), 842, kAt);
        EXPECT_NEAR(baselineOf(text, F::f85()), 722, kAt);
        const std::vector<PaintRecord> transient = with(rs, Kind::fill, OvTheme::accent);
        if (c.split < 0) {
            EXPECT_TRUE(transient.empty());
            // Without a split the bare track remains, the full 420 points wide.
            EXPECT_EQ(with(rs, Kind::fill, OvTheme::cardEdgeLight, 0.5).at(0).rect, QRectF(632, 704, 420, 8));
            EXPECT_TRUE(isColour(text, OvTheme::inkDim));
            continue;
        }
        ASSERT_EQ(transient.size(), 1u);
        EXPECT_NEAR(transient[0].rect.width(), 420 * c.split, 1e-3);
        // The harmonic part starts where the transient one ends: for 0.75 that is 632 + 315 = 947.
        EXPECT_NEAR(with(rs, Kind::fill, OvTheme::grainSecond).at(0).rect.left(), 632 + 420 * c.split, 1e-3);
    }
}

TEST_F(BenchFullSpectrum, GoniometerDotsCorrelationAndWidth) {
    QvGonioHistory& g = poll->gonio;
    // One stored frame in slot 0 with two points, kept as x, y pairs from store[0] on.
    g.head = 0;
    g.filled = 1;
    g.counts[0] = 2;
    g.store[0] = 0.1f;
    g.store[1] = 0.2f;
    g.store[2] = -0.1f;
    g.store[3] = 0.0f;
    g.follower.value = 0.5f;
    poll->correlationValid = true;
    // Outside the meter's range of -1 to +1, so the marker has to stop at the end of the track.
    // The text still shows the latched +0.87.
    poll->correlationShown = -2;
    poll->latch.correlation = 0.87f;
    poll->latch.width = 0.42f;
    poll->correlationApprox = true;
    poll->telemetry.stereo_width = 0.4f;
    std::vector<PaintRecord> rs = live();
    // The newest frame's squares are one path at alpha 0.4, so they are counted as pieces of a
    // single record.
    const PaintRecord dots = with(rs, Kind::fill, OvTheme::inkPrimary, 0.4).at(0);
    const std::vector<QRectF> squares = pieces(dots.path);
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_NEAR(squares[0].width(), 1.5, 1e-9);
    EXPECT_TRUE(dots.clipped);
    // The split's transient part, then the correlation marker held at the meter's left end.
    EXPECT_EQ(with(rs, Kind::fill, OvTheme::accent).back().rect, QRectF(1102, 685, 4, 8));
    EXPECT_NEAR(only(rs, "corr +0.87 approx").rect.center().x(), 1179, kAt);
    EXPECT_TRUE(isColour(only(rs, "width 0.42 approx"), OvTheme::inkDim));

    // Only the telemetry's width missing: the width alone is approximate.
    poll->correlationApprox = false;
    poll->telemetry.stereo_width = std::nanf("");
    poll->correlationShown = 0.0f;
    rs = live();
    EXPECT_EQ(texts(rs, "corr +0.87").size(), 1u);
    EXPECT_EQ(texts(rs, "width 0.42 approx").size(), 1u);
    // A correlation of 0 already takes the second colour, where the negative one took the accent.
    // The marker's middle is 1177 + 2 = 1179, the centre of the track.
    EXPECT_EQ(with(rs, Kind::fill, OvTheme::grainSecond).back().rect, QRectF(1177, 685, 4, 8));

    // The latch still holds 0.87 and 0.42, yet both readouts must turn to dashes: the valid flag
    // outranks the stored figures.
    poll->correlationValid = false;
    rs = live();
    EXPECT_TRUE(isColour(only(rs, "corr \u2014"), OvTheme::inkFaint));
    EXPECT_TRUE(isColour(only(rs, "width \u2014"), OvTheme::inkFaint));
    EXPECT_EQ(with(rs, Kind::fill, OvTheme::grainSecond).size(), 1u) << "the split's harmonic part alone";
}

} // namespace
