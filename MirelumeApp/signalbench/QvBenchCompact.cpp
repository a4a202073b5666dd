/*
 * Paints the compact signal bench in two layers: drawChrome lays down what depends on the canvas
 * size alone, and draw adds the live picture of one poll on top. Both derive their geometry from
 * the same width and height, which is what puts bars, traces and cells exactly on the wells
 * beneath them, so an offset changed in one layer must change in the other. Most live steps gather
 * their shapes into one path per colour and fill it once after the loop. Most numbers are looked
 * up in label tables converted to Qt strings once.
 */
#include "signalbench/QvBenchCompact.h"

#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/QvBenchTimelineRaster.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchLabels.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace MirelumeApp::QvBenchCompact {

namespace {

using QvBenchCompactGeometry::pixelCentred;

// Linear peak above which a stage counts as live: 20 * log10(0.00001) is -100 dB, the same floor
// that drawChain applies to its decibel values.
constexpr float kActive = 0.00001f;

// The label tables as Qt strings, made once, so a frame converts nothing.
struct QtLabels {
    // Each vector mirrors its model table entry for entry, so a place found in one holds in the
    // other. `ints` begins at -120, which puts 0 at place 120.
    std::vector<QString> ints, tenths, signed2, notes;
    QString missing = QString::fromUtf8(QvBenchLabels::kMissing);
    QString minusInfinity = QString::fromUtf8(QvBenchLabels::kMinusInfinity);
};

std::vector<QString> toQt(const std::vector<std::string>& table) {
    std::vector<QString> out;
    out.reserve(table.size());
    for (const std::string& s : table) out.push_back(QString::fromStdString(s));
    return out;
}

const QtLabels& labels() {
    // Filled on the first call and not changed afterwards, so the text helpers can hand out
    // references into it instead of copies.
    static const QtLabels l = [] {
        QtLabels out;
        out.ints = toQt(QvBenchLabels::intLabels());
        out.tenths = toQt(QvBenchLabels::tenthsLabels());
        out.signed2 = toQt(QvBenchLabels::signed2Labels());
        out.notes = toQt(QvBenchLabels::noteNames());
        return out;
    }();
    return l;
}

// The Qt twin of a model label: found by its place in its table; anything else is "—".
const QString& twin(const std::string& label, const std::vector<std::string>& table,
                    const std::vector<QString>& qt) {
    // The index is the distance between addresses, with no text compared. It therefore works when
    // `label` is the table's own element, not a copy with the same characters.
    const std::ptrdiff_t i = &label - table.data();
    if (i >= 0 && i < static_cast<std::ptrdiff_t>(qt.size())) return qt[static_cast<std::size_t>(i)];
    return labels().missing;
}

// The integer label of a float, rounded half away from zero and clamped to the table's range.
const QString& intText(float v) {
    // Tested first because clamping leaves a NaN as it is, and converting that to an integer index
    // is undefined. Infinities read as missing too, rather than as an end of the range.
    if (!std::isfinite(v)) return labels().missing;
    // For example, -12.5 rounds to -13 and is found at place 107, while 400 is clamped to 300 and
    // found at place 420, so the table must have at least 421 entries.
    const float r = std::round(std::clamp(v, -120.0f, 300.0f));
    return labels().ints[static_cast<std::size_t>(static_cast<int>(r) + 120)];
}

const QString& tenthsText(float v) {
    return twin(QvBenchLabels::tenths(v), QvBenchLabels::tenthsLabels(), labels().tenths);
}

const QString& signed2Text(float v) {
    return twin(QvBenchLabels::signed2(v), QvBenchLabels::signed2Labels(), labels().signed2);
}

QColor colour(OvRgb c, qreal opacity = 1.0) { return ovColor(c, opacity); }

void stroke(QPainter& p, const QPainterPath& path, const QColor& c, qreal width) {
    QPen pen(c, width);
    // Qt's default square cap would lengthen a line by half its width at both ends; a flat cap
    // stops it on the given points.
    pen.setCapStyle(Qt::FlatCap);
    p.strokePath(path, pen);
}

// The order is that of the poll's per-stage arrays: drawChain uses one index for the label, level,
// meter and latch of a column.
const std::array<const char*, 10>& stageLabels() {
    static const std::array<const char*, 10> l{"IN",  "EXC IN", "A",   "B",   "DRY",
                                               "CLD", "DLY",    "REV", "LIM", "OUT"};
    return l;
}

const std::array<QString, 10>& stageLabelTexts() {
    static const std::array<QString, 10> l = [] {
        std::array<QString, 10> out;
        for (std::size_t i = 0; i < 10; ++i) out[i] = QString::fromUtf8(stageLabels()[i]);
        return out;
    }();
    return l;
}

// Places in stageLabels(). They pick out the columns that are drawn differently, so they must move
// along with the labels.
constexpr std::size_t kDelay = 6, kCloud = 5, kExciter = 1, kLimiter = 8, kOutput = 9;

// Adds the two wells of a column, 2 points apart about its centre: peak on the left, RMS on the
// right. drawChain builds its bars with the same offsets, so the bars cover the wells exactly.
void addWells(QPainterPath& path, const QvBenchChainGeometry& g, int i) {
    const double c = g.columnCentre(i);
    path.addRect(QRectF(c - g.barWidth - 1, g.meterTop, g.barWidth, g.meterHeight));
    path.addRect(QRectF(c + 1, g.meterTop, g.barWidth, g.meterHeight));
}

} // namespace

// Each font accessor here builds its font on the first call and returns the same object from then
// on, so a frame creates no fonts.
const QvBenchFont& fTitle() {
    static const QvBenchFont f = QvBenchFont::make(9, 700);
    return f;
}
const QvBenchFont& fAxis() {
    static const QvBenchFont f = QvBenchFont::make(7, 400);
    return f;
}
const QvBenchFont& fAxisBold() {
    static const QvBenchFont f = QvBenchFont::make(7, 700);
    return f;
}
const QvBenchFont& fLabel() {
    static const QvBenchFont f = QvBenchFont::make(8, 700);
    return f;
}
const QvBenchFont& fNum8() {
    static const QvBenchFont f = QvBenchFont::make(8, 600);
    return f;
}
const QvBenchFont& fNum9() {
    static const QvBenchFont f = QvBenchFont::make(9, 600);
    return f;
}
const QvBenchFont& fFoot() {
    static const QvBenchFont f = QvBenchFont::make(8, 400);
    return f;
}

QvBenchBottomGeometry bottomGeometry(QSizeF size) {
    return QvBenchBottomGeometry::make(size.width(), size.height());
}

// A cubic Bézier whose control points lie `drop` below its two ends. Halfway, the point is 0.75 *
// drop below them: 8.25 for a drop of 11. drawChain strokes its curve with the same control
// points, which keeps the moving dots on the line.
QPointF bloomCurvePoint(QPointF from, QPointF to, qreal drop, qreal t) {
    const QPointF c1(from.x(), from.y() + drop), c2(to.x(), to.y() + drop);
    const qreal u = 1 - t;
    return u * u * u * from + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * to;
}

// ---- chrome ----

void drawChrome(QPainter& p, QSizeF size) {
    const double w = size.width(), h = size.height();
    const bool big = QvBenchCompactGeometry::isBig(w);
    const QColor faint = colour(OvTheme::inkFaint);

    QPainterPath background;
    background.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
    p.fillPath(background, colour(OvTheme::background));

    QvBenchPainter::text(p, QStringLiteral("SIGNAL BENCH"), 88, 27, fTitle(), colour(OvTheme::inkPrimary), 0);

    // Chain.
    const QvBenchChainGeometry cg = QvBenchChainGeometry::make(w, h);
    // The grid is stroked before the wells are filled, so the opaque wells hide the lines where
    // the two cross.
    QPainterPath grid;
    for (float db : QvBenchCompactGeometry::gridDb) {
        const double y = pixelCentred(cg.dbY(db));
        grid.moveTo(8, y);
        grid.lineTo(w - 8, y);
    }
    stroke(p, grid, colour(OvTheme::cardSurface), 1);
    QvBenchPainter::text(p, QStringLiteral("0"), 8, cg.meterTop - 2, fAxis(), faint, 0);
    if (big) QvBenchPainter::text(p, QStringLiteral("\u221224"), 8, cg.dbY(-24) - 2, fAxis(), faint, 0);
    QPainterPath wells;
    for (int i = 0; i < 10; ++i) addWells(wells, cg, i);
    p.fillPath(wells, colour(OvTheme::scopeBg));
    // The name and the readout of the delay column are fixed texts, so they belong to this layer;
    // drawChain leaves out both for that column.
    const double delayC = cg.columnCentre(static_cast<int>(kDelay));
    QvBenchPainter::text(p, QStringLiteral("DLY"), delayC, cg.labelBaseline, fLabel(), colour(OvTheme::bloom),
                         0.5);
    QvBenchPainter::text(p, QStringLiteral("T1"), delayC, cg.meterBottom() + 11, big ? fNum9() : fNum8(),
                         faint, 0.5);

    // Timeline.
    const QvBenchTimelineGeometry tg = QvBenchTimelineGeometry::make(w, h);
    p.fillRect(QRectF(tg.plotX, tg.y, tg.plotWidth, tg.height), colour(OvTheme::scopeBg));
    // Lies one point above the first row, between the note band and the rows.
    QPainterPath separator;
    separator.moveTo(tg.plotX, tg.rowsTop - 1);
    separator.lineTo(tg.plotX + tg.plotWidth, tg.rowsTop - 1);
    stroke(p, separator, colour(OvTheme::cardEdgeLight), 1);
    QvBenchPainter::text(p, QStringLiteral("NOTE"), 8, tg.y + tg.noteBandHeight / 2 + 2.5, fAxisBold(), faint,
                         0);
    // There are twelve rows. This label is centred on rows 0 to 7, whose middle is 4 row heights
    // down, and the next on rows 9 to 11, whose middle is 10.5. Row 8 between them gets its text
    // from drawTimeline. The extra 2.5 lowers the baseline so that the letters straddle the
    // middle.
    QvBenchPainter::text(p, QStringLiteral("CHN"), 8, tg.rowsTop + 4 * tg.rowHeight + 2.5, fAxisBold(), faint,
                         0);
    QvBenchPainter::text(p, QStringLiteral("GRN"), 8, tg.rowsTop + 10.5 * tg.rowHeight + 2.5, fAxisBold(),
                         faint, 0);
    const double axis = tg.y + tg.height + 8;
    QvBenchPainter::text(p, QStringLiteral("\u22128s"), tg.plotX + 2, axis, fAxis(), faint, 0);
    QvBenchPainter::text(p, QStringLiteral("now"), tg.plotX + tg.plotWidth, axis, fAxis(), faint, 1);

    // Bottom region.
    const QvBenchBottomGeometry bg = bottomGeometry(size);
    // A canvas this low has no bottom region. draw() tests the same limit, so no live content
    // appears without its background.
    if (bg.height <= 8) return;
    // The lanes use the same left edge, width and height as the traces of drawModLanes, and leave
    // 30 points at the right, where the phase dials are drawn. The lower bound of 1 keeps the
    // rectangles from turning negative on a narrow or low canvas.
    QPainterPath lanes;
    for (int i = 0; i < 8; ++i)
        lanes.addRect(QRectF(bg.x + 10, bg.y + 1 + i * bg.lanePitch, std::max(bg.leftWidth - 40, 1.0),
                             std::max(bg.lanePitch - 3, 1.0)));
    p.fillPath(lanes, colour(OvTheme::scopeBg));
    // Holds the four voice bar tracks and the sixteen step cells, all 4 points high. At a
    // rightWidth of 160 the steps come every 10 points and are 8.5 wide; drawVoices computes its
    // cells the same way to cover these.
    QPainterPath cells;
    for (int i = 0; i < 4; ++i)
        cells.addRect(QRectF(bg.rightX + 36, bg.y + i * bg.voiceRowHeight + bg.voiceRowHeight / 2 - 2,
                             std::max(bg.rightWidth - 36, 1.0), 4));
    for (int k = 0; k < 16; ++k)
        cells.addRect(QRectF(bg.rightX + k * bg.rightWidth / 16, bg.stepStripY,
                             std::max(bg.rightWidth / 16 - 1.5, 1.0), 4));
    p.fillPath(cells, colour(OvTheme::cardSurface));
    // Spectrum and field are left out when too low to read, by the same limits that
    // drawSpectrumAndField applies.
    if (bg.spectrumHeight <= 4) return;
    QPainterPath boxes;
    boxes.addRect(QRectF(bg.rightX, bg.spectrumY, bg.spectrumWidth, bg.spectrumHeight));
    if (bg.fieldSide > 4) boxes.addRect(QRectF(bg.fieldX(), bg.spectrumY, bg.fieldSide, bg.fieldSide));
    p.fillPath(boxes, colour(OvTheme::scopeBg));
    if (bg.fieldSide > 4) {
        const double cx = pixelCentred(bg.fieldX() + bg.fieldSide / 2);
        QPainterPath centre;
        centre.moveTo(cx, bg.spectrumY);
        centre.lineTo(cx, bg.spectrumY + bg.fieldSide);
        stroke(p, centre, colour(OvTheme::cardSurface), 1);
    }
}

// ---- live frame ----

void draw(QPainter& p, QSizeF size, const QvBenchPoll& poll, QvBenchTimelineRaster& raster) {
    // Times the regions with the diagnostics active at this moment; the overload below takes them
    // from its caller.
    draw(p, size, poll, raster, QvBenchDiag::active());
}

void draw(QPainter& p, QSizeF size, const QvBenchPoll& poll, QvBenchTimelineRaster& raster,
          QvBenchDiag* diag) {
    // The time of the poll's last tick stands for the present, so the flash, the timeline and the
    // moving dots of a frame agree on one instant.
    const double now = poll.lastTickTime;
    // The active cache is reached through a static pointer and may carry another user's transform,
    // so it is set for this layout before any text is drawn. Without a cache the step is skipped.
    if (QvBenchTextCache* cache = QvBenchTextCache::active) cache->setTransform(1, QPointF(0, 0));
    const double w = size.width(), h = size.height();
    const bool big = QvBenchCompactGeometry::isBig(w);
    {
        // The braces end each timer together with the region it measures. drawSpectrumAndField
        // stands outside them because it times its two parts itself.
        QvBenchRegionTimer t(diag, QvBenchDiagRegion::chain);
        drawChain(p, QvBenchChainGeometry::make(w, h), poll, now, big);
    }
    {
        QvBenchRegionTimer t(diag, QvBenchDiagRegion::timeline);
        drawTimeline(p, QvBenchTimelineGeometry::make(w, h), poll, raster, now);
    }
    const QvBenchBottomGeometry bg = bottomGeometry(size);
    if (bg.height > 8) {
        {
            QvBenchRegionTimer t(diag, QvBenchDiagRegion::mod);
            drawModLanes(p, bg, poll);
        }
        {
            QvBenchRegionTimer t(diag, QvBenchDiagRegion::right);
            drawVoices(p, bg, poll);
        }
        drawSpectrumAndField(p, bg, poll, diag);
    }
    QvBenchRegionTimer t(diag, QvBenchDiagRegion::footer);
    drawFooter(p, 8, h - 10, poll, big);
}

void drawChain(QPainter& p, const QvBenchChainGeometry& g, const QvBenchPoll& poll, double now, bool big) {
    const double bottom = g.meterBottom();
    // The limiter and output columns light up for a quarter of a second after the last knee event.
    const bool kneeFlash = now - poll.lastKneeTime < 0.25;
    // Filled across all ten columns and painted after the loop, so the hold ticks come to lie over
    // the bars.
    QPainterPath peak, rms, hold, hot;
    const QvBenchFont& readoutFont = big ? fNum9() : fNum8();
    const QString& minusInf = labels().minusInfinity;

    for (int i = 0; i < 10; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const double left = g.columnLeft(i), c = g.columnCentre(i);
        const bool flashing = kneeFlash && (s == kLimiter || s == kOutput);
        if (flashing) {
            p.fillRect(QRectF(left, g.y, g.columnWidth, g.height - 14), colour(OvTheme::accent, 0.14));
            // The tint has just covered the chrome's wells in this column, so they are painted
            // again on top of it.
            QPainterPath wells;
            addWells(wells, g, i);
            p.fillPath(wells, colour(OvTheme::scopeBg));
        }
        const float peakLin = poll.level[s].peak;
        const float displayDb = poll.meter[s].displayDb;
        const bool live = peakLin > kActive;
        if (s != kDelay) {
            // A stage whose peak has gone quiet keeps its active ink as long as its displayed
            // level is at -100 dB or above.
            const bool active = live || displayDb >= -100.0f;
            const OvRgb ink = s == kLimiter ? OvTheme::bloom : active ? OvTheme::inkDim : OvTheme::inkFaint;
            QvBenchPainter::text(p, stageLabelTexts()[s], c, g.labelBaseline, fLabel(), colour(ink), 0.5);
        }
        // NaN and minus infinity fail this comparison, so they give no bar. The RMS bar depends on
        // it as well: it is drawn beside a peak bar, not alone.
        if (displayDb >= -100.0f) {
            const double top = g.dbY(displayDb);
            peak.addRect(QRectF(c - g.barWidth - 1, top, g.barWidth, bottom - top));
            const float r = poll.rmsShownDb[s];
            if (std::isfinite(r)) {
                const double rt = g.dbY(r);
                rms.addRect(QRectF(c + 1, rt, g.barWidth, bottom - rt));
            }
        }
        // Taking the larger value keeps the tick from falling below the top of the bar. With a
        // display of -12 and a hold of -6 it sits at -6; above -0.5 it goes to the hot path, and
        // at -60 or below it is left out. The tick reaches one point past the bars on either side.
        const float v = std::max(displayDb, poll.meter[s].holdDb);
        if (std::isfinite(v) && v > -60.0f)
            (v > -0.5f ? hot : hold)
                .addRect(QRectF(c - g.barWidth - 2, g.dbY(v) - 1, 2 * g.barWidth + 4, 1.5));
        if (s != kDelay) {
            // The number is the latched peak, but it is shown just while the stage is live. A
            // latch that is not finite or is under -100 dB reads as minus infinity too.
            if (live) {
                const float latched = poll.latch.peakDb[s];
                const QString& text =
                    std::isfinite(latched) && latched >= -100.0f ? intText(latched) : minusInf;
                QvBenchPainter::text(p, text, c, bottom + 11, readoutFont,
                                     colour(flashing ? OvTheme::accent : OvTheme::inkPrimary), 0.5);
            } else {
                QvBenchPainter::text(p, minusInf, c, bottom + 11, readoutFont, colour(OvTheme::inkFaint),
                                     0.5);
            }
        }
        if (i < 9) {
            // Maps -60 to 0 dB onto 0 to 1 for the wire to the next stage. At -15 dB, f is 0.75,
            // giving an opacity of about 0.79 and a width of 2. A level that is not finite leaves
            // the faintest, thinnest wire. The last column has no next stage, hence i < 9.
            const float wd = poll.wireDb[s];
            const double f =
                std::isfinite(wd) ? std::clamp((static_cast<double>(wd) + 60) / 60, 0.0, 1.0) : 0.0;
            QPainterPath wire;
            wire.moveTo(c + g.barWidth + 2, bottom - 1);
            wire.lineTo(g.columnCentre(i + 1) - g.barWidth - 2, bottom - 1);
            stroke(p, wire, colour(OvTheme::accent, 0.15 + 0.85 * f), 0.5 + 2 * f);
        }
    }

    // One gradient over the full meter height is clipped to the union of the bars, so a colour
    // stands for a level, not for a share of a bar's length. save() and restore() keep the clip
    // away from the fills that follow.
    if (!peak.isEmpty()) {
        QLinearGradient gradient(0, bottom, 0, g.meterTop);
        gradient.setStops(QvBenchStyle::meterGradient());
        p.save();
        p.setClipPath(peak, Qt::IntersectClip);
        p.fillRect(QRectF(g.x, g.meterTop, g.width, g.meterHeight), QBrush(gradient));
        p.restore();
    }
    p.fillPath(rms, colour(OvTheme::inkDim));
    p.fillPath(hold, colour(OvTheme::inkPrimary));
    p.fillPath(hot, colour(OvTheme::accent));

    // The bloom return, from the cloud back to the exciter.
    const float fb = poll.feedbackShown;
    // NaN is caught before the clamp, which would let it through. At zero the curve still shows,
    // thin and faint, but carries no dots.
    const double bw = std::isnan(fb) ? 0.0 : std::clamp(static_cast<double>(fb), 0.0, 1.0);
    const double y0 = g.y + g.height - 13;
    const QPointF from(g.columnCentre(static_cast<int>(kCloud)), y0),
        to(g.columnCentre(static_cast<int>(kExciter)), y0);
    QPainterPath curve;
    curve.moveTo(from);
    curve.cubicTo(QPointF(from.x(), y0 + 11), QPointF(to.x(), y0 + 11), to);
    stroke(p, curve, colour(OvTheme::bloom, 0.3 + 0.7 * bw), 1 + 3 * bw);
    if (bw > 0) {
        QPainterPath dots;
        const double radius = 1.3 + bw;
        for (int k = 0; k < 4; ++k) {
            // Four dots a quarter of the way apart advance by 0.35 of the curve a second, so one
            // passes along it in about 2.9 seconds. Subtracting the floor wraps them into 0 to 1:
            // at now = 10 they are at 0.5, 0.75, 0 and 0.25.
            const double phase = 0.35 * now + k / 4.0;
            const double t = phase - std::floor(phase);
            dots.addEllipse(bloomCurvePoint(from, to, 11, t), radius, radius);
        }
        p.fillPath(dots, colour(OvTheme::bloomSoft, bw));
    }
    const float bloom = poll.latch.bloom;
    // The pieces are passed apart so that table strings are used without joining them: a latched
    // 0.42 reads "BLOOM 42%".
    QvBenchPainter::textRun(p,
                            {QStringLiteral("BLOOM "),
                             std::isfinite(bloom) ? intText(bloom * 100.0f) : labels().missing,
                             QStringLiteral("%"), QString(), QString(), QString()},
                            8 + 6 * g.pitch(), y0 + 10, fAxis(), colour(OvTheme::bloomSoft), 0);
}

void drawTimeline(QPainter& p, const QvBenchTimelineGeometry& g, const QvBenchPoll& poll,
                  QvBenchTimelineRaster& raster, double now) {
    // Maps a time to the plot: now is the right edge, 8 seconds ago the left one, and 2 seconds
    // ago lies three quarters of the way across.
    const auto xOf = [&](double t) { return g.plotX + g.plotWidth - (now - t) / 8 * g.plotWidth; };
    const double c = g.noteBandHeight;
    QPainterPath autoSpans, midiSpans;
    for (int i = 0; i < poll.notes.count; ++i) {
        const QvNoteSpan& span = poll.notes.buffer[static_cast<std::size_t>(i)];
        // A note without an end is still sounding and reaches to the present. Spans that ended
        // before the window are skipped, those that began before it are cut at the left edge, and
        // very short ones are widened to 2 points to stay visible.
        const double end = span.t1.value_or(now);
        const double right = xOf(end);
        if (right < g.plotX) continue;
        const double left = std::max(xOf(span.t0), g.plotX);
        const double width = std::max(right - left, 2.0);
        // Notes outside 50 to 90 are held at the edges of the band. Note 50 lies 3 points above
        // its bottom and note 90 one point below its top, with the others spaced evenly between
        // them.
        const int n = std::clamp(span.note, 50, 90);
        const double y = g.y + c - 3 - (c - 4) * (n - 50) / 40.0;
        const QRectF rect(left, y, width, 2.5);
        const bool midi = span.source == QvNoteSource::midi;
        // A span with a velocity has an opacity of its own, about 0.7 at velocity 64, so it is
        // filled at once. Those without one share a single opacity and wait in two paths, one for
        // each source.
        if (span.velocity >= 1) {
            const double opacity = 0.4 + 0.6 * std::min(span.velocity, 127) / 127.0;
            p.fillRect(rect, colour(midi ? OvTheme::accent : OvTheme::bloomSoft, opacity));
        } else {
            (midi ? midiSpans : autoSpans).addRect(rect);
        }
    }
    p.fillPath(autoSpans, colour(OvTheme::bloomSoft, 0.85));
    p.fillPath(midiSpans, colour(OvTheme::accent, 0.85));

    // The image covers the twelve rows in one piece. The separators and the time grid are painted
    // after it, since it would hide them otherwise.
    const QImage& image = raster.render(poll);
    if (!image.isNull()) {
        // Hard pixel edges; without antialiasing the raster engine scales the blocks directly
        // instead of filling an antialiased textured path, which costs a millisecond a frame.
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawImage(QRectF(g.plotX, g.rowsTop, g.plotWidth, 12 * g.rowHeight), image);
        p.restore();
    }

    // The lines are filled as thin rectangles (a line of width w about y is the band y - w/2 ...
    // y + w/2): the raster engine fills rectangles far faster than it strokes long thin lines.
    QPainterPath separators;
    // Each line lies just above its row boundary, from 0.6 points before it up to the boundary
    // itself.
    for (int k = 1; k <= 11; ++k)
        separators.addRect(QRectF(g.plotX, g.rowsTop + k * g.rowHeight - 0.3 - 0.3, g.plotWidth, 0.6));
    p.fillPath(separators, colour(OvTheme::scopeBg));
    QPainterPath groups;
    // These stronger lines set row 8 apart from the groups above and below it, and are painted
    // over the thin separators there.
    for (int k : {8, 9}) groups.addRect(QRectF(g.plotX, g.rowsTop + k * g.rowHeight - 0.5, g.plotWidth, 1));
    p.fillPath(groups, colour(OvTheme::cardSurface));
    QPainterPath timeGrid;
    // `now` cancels out inside xOf, so these lines stand still at a quarter, a half and three
    // quarters of the width while the content scrolls beneath them.
    for (double back : {2.0, 4.0, 6.0})
        timeGrid.addRect(QRectF(pixelCentred(xOf(now - back)) - 0.5, g.y, 1, g.height));
    p.fillPath(timeGrid, colour(OvTheme::cardEdgeLight, 0.5));

    QvBenchPainter::text(p, QStringLiteral("GR n/a"), 8, g.rowsTop + 8.5 * g.rowHeight + 2.5, fAxisBold(),
                         colour(OvTheme::inkFaint), 0);
    const bool frozen = poll.cloudFreeze;
    QvBenchPainter::textRun(p,
                            {intText(static_cast<float>(poll.latch.grains)),
                             frozen ? QStringLiteral(" grains \u00B7 FREEZE") : QStringLiteral(" grains"),
                             QString(), QString(), QString(), QString()},
                            g.plotX + g.plotWidth / 2, g.y + g.height + 8, fAxis(),
                            colour(frozen ? OvTheme::freeze : OvTheme::inkDim), 0.5);
}

// Appends one ring's samples to a path, oldest at the left edge and newest at the right. The path
// may already hold other lanes: moveTo starts a new subpath, so lanes are not joined to each
// other. An empty ring adds nothing.
void addTrace(QPainterPath& path, const QvRing& ring, double laneX, double laneW, double top, double laneH,
              bool bipolar) {
    const std::size_t n = ring.storage.size();
    if (n == 0) return;
    // A bipolar trace swings about the middle of the lane, a unipolar one rises from near its
    // bottom, and both leave some headroom. With top 0 and laneH 20, a value of 1 lands at 11 -
    // 8.5 = 2.5 when bipolar and at 20 - 17 = 3 when unipolar.
    const double mid = top + 1 + laneH / 2, floor = top + laneH;
    const auto yOf = [&](float v) {
        const double c = std::isnan(v) ? -1.0 : std::clamp(static_cast<double>(v), -1.0, 1.0);
        return bipolar ? mid - 0.85 * c * laneH / 2 : floor - 0.85 * c * laneH;
    };
    // The lower bound of 1 avoids a division by zero when the ring has a single slot; such a trace
    // is one moveTo without a line.
    const double span = static_cast<double>(std::max<std::size_t>(n - 1, 1));
    const auto point = [&](std::size_t j) {
        return QPointF(laneX + j / span * laneW, yOf(ring.oldestFirst(j)));
    };
    path.moveTo(point(0));
    if (n < 2) return;
    // Chosen by absolute sample index, so the same samples stay chosen as the trace scrolls.
    const long long newest = static_cast<long long>(ring.pushCount) - 1;
    const long long stride = traceStride(n, laneW);
    for (std::size_t j = 1; j + 1 < n; ++j) {
        // The index is negative for slots older than the first push, where % yields a negative
        // remainder, so the stride is added and the remainder taken again. With stride 3, index -4
        // gives -1, then 2, and is skipped. The first and last samples are added outside the loop,
        // so the trace spans the lane whatever the stride.
        const long long index = newest - static_cast<long long>(n - 1 - j);
        if (((index % stride) + stride) % stride == 0) path.lineTo(point(j));
    }
    path.lineTo(point(n - 1));
}

// Aims at one point for every 2 units of lane width, rounding the stride up. 512 samples on a
// width of 200 give 100 points and (512 + 99) / 100 = 6. The stride is at least 2, even where the
// samples would fit, and the point count is at least 2, which keeps the divisor above zero.
long long traceStride(std::size_t samples, double laneW) {
    const long long points = std::max(static_cast<long long>(std::floor(laneW / 2)), 2LL);
    return std::max((static_cast<long long>(samples) + points - 1) / points, 2LL);
}

void drawModLanes(QPainter& p, const QvBenchBottomGeometry& g, const QvBenchPoll& poll) {
    const double laneX = g.x + 10, laneW = std::max(g.leftWidth - 40, 1.0),
                 laneH = std::max(g.lanePitch - 3, 1.0);
    QPainterPath lfo, euclid, dials, dots;
    // The dial fits its lane with a point to spare, up to a radius of 6 at a pitch of 14 or more.
    // When the lanes are so low that it would be 1 or less, it is left out.
    const double r = std::min(g.lanePitch / 2 - 1, 6.0);
    for (int i = 0; i < 8; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const double t = g.y + i * g.lanePitch, middle = t + g.lanePitch / 2;
        const QvBenchModSlotInfo& info = poll.modInfo[s];
        const bool off = info.kind == QvBenchModSlotInfo::Kind::off;
        // Slots are numbered from 1: the integer table begins at -120, so place 121 holds "1".
        QvBenchPainter::text(p, labels().ints[s + 121], 8, middle + 3, fLabel(),
                             colour(off ? OvTheme::inkFaint : OvTheme::inkDim), 0);
        if (off) {
            QvBenchPainter::text(p, QStringLiteral("off"), g.x + 14, middle + 3, fAxis(),
                                 colour(OvTheme::inkFaint), 0);
            continue;
        }
        // The polarity flag counts for an LFO alone. A slot that is neither off nor an LFO goes to
        // the second path and is drawn from the floor.
        const bool bipolar = info.kind == QvBenchModSlotInfo::Kind::lfo && info.bipolar;
        addTrace(info.kind == QvBenchModSlotInfo::Kind::lfo ? lfo : euclid, poll.modTrace[s], laneX, laneW, t,
                 laneH, bipolar);
        if (r > 1) {
            const QPointF centre(g.x + g.leftWidth - 8, middle);
            dials.addEllipse(centre, r, r);
            // The quarter turn taken off puts phase 0 at the top. As y grows downwards the dot
            // runs clockwise, so phase 0.25 is at the right.
            const double a = poll.modPhase[s] * 2 * std::numbers::pi - std::numbers::pi / 2;
            dots.addEllipse(centre + r * QPointF(std::cos(a), std::sin(a)), 1.8, 1.8);
        }
    }
    // The reduced opacity is meant for the traces; restoring it here keeps the dials and their
    // dots at full strength.
    p.save();
    p.setOpacity(0.85);
    stroke(p, lfo, colour(OvTheme::inkPrimary), 1);
    stroke(p, euclid, colour(OvTheme::bloomSoft), 1);
    p.restore();
    stroke(p, dials, colour(OvTheme::cardEdgeLight), 1);
    p.fillPath(dots, colour(OvTheme::accent));
}

void drawVoices(QPainter& p, const QvBenchBottomGeometry& g, const QvBenchPoll& poll) {
    QPainterPath idle, gated, bars;
    const double barMax = std::max(g.rightWidth - 36, 1.0);
    for (int i = 0; i < 4; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const double m = g.y + i * g.voiceRowHeight + g.voiceRowHeight / 2;
        // Rows at or past the voice count still read a sample but show it as idle, without a name
        // or a bar, so leftover data does not appear.
        const bool live = i < poll.voiceCount;
        const QvVoiceSample& v = poll.voices[s];
        (live && v.gated ? gated : idle).addEllipse(QRectF(g.rightX + 0.5, m - 2.5, 5, 5));
        // Energy above 1 is held at a full bar. At a rightWidth of 136 the longest bar is 100
        // points, so 0.5 gives 50.
        const double e = live ? std::min(static_cast<double>(poll.voiceEnergyShown[s]), 1.0) : 0.0;
        // The range test guards the note table's index; a voice with generation 0 gets the missing
        // mark even if its note is in range.
        const bool named = live && v.generation != 0 && v.note >= 0 && v.note <= 127;
        QvBenchPainter::text(p, named ? labels().notes[static_cast<std::size_t>(v.note)] : labels().missing,
                             g.rightX + 10, m + 3, fNum8(),
                             colour(e > 0.05 ? OvTheme::inkPrimary : OvTheme::inkFaint), 0);
        if (e > 0) bars.addRect(QRectF(g.rightX + 36, m - 2, e * barMax, 4));
    }
    p.fillPath(idle, colour(OvTheme::cardEdgeLight));
    p.fillPath(gated, colour(OvTheme::accent));
    p.fillPath(bars, colour(OvTheme::bloom));

    const std::uint32_t reg = poll.autoRegister;
    // The strip is filled in mode 0 when bit 20 is set; otherwise the chrome's empty cells stay in
    // view.
    if (poll.autoModeCode != 0 || !(reg & (1u << 20))) return;
    // Bits 24 to 28 hold the length, 16 to 19 the current step and 0 to 15 the steps that are on.
    // 0x08120005 has length 8, current step 2 and steps 0 and 2 on: while running, cell 2 is the
    // current one, cell 0 is on and the other six are at rest. A length of 0 shows one cell, and
    // more than 16 is cut to the strip's sixteen.
    const int length = static_cast<int>((reg >> 24) & 0x1Fu);
    const int shown = length == 0 ? 1 : std::min(length, 16);
    const int current = static_cast<int>((reg >> 16) & 0xFu);
    QPainterPath now, on, rest;
    for (int j = 0; j < shown; ++j) {
        const QRectF cell(g.rightX + j * g.rightWidth / 16, g.stepStripY,
                          std::max(g.rightWidth / 16 - 1.5, 1.0), 4);
        // The current step goes first, so it shows as current whether its bit is on or off. When
        // stopped, it is coloured by its bit like the others.
        if (j == current && poll.autoRunning)
            now.addRect(cell);
        else if (reg & (1u << j))
            on.addRect(cell);
        else
            rest.addRect(cell);
    }
    p.fillPath(now, colour(OvTheme::accent));
    p.fillPath(on, colour(OvTheme::bloomSoft));
    p.fillPath(rest, colour(OvTheme::cardEdgeLight));
}

void drawSpectrumAndField(QPainter& p, const QvBenchBottomGeometry& g, const QvBenchPoll& poll,
                          QvBenchDiag* diag) {
    if (g.spectrumHeight <= 4) return;
    {
        QvBenchRegionTimer t(diag, QvBenchDiagRegion::spectrum);
        if (!poll.bandSmooth.isFaded) {
            // Bars stand 2 points above the bottom of the box, and the height less 4 leaves the
            // same margin at the top. In a box 44 high, a band at 0.5 is 20 high with an opacity
            // of 0.725.
            const double bandW = g.spectrumWidth / 8, floor = g.spectrumY + g.spectrumHeight - 2;
            for (int i = 0; i < 8; ++i) {
                const float b = poll.bandSmooth.bands[static_cast<std::size_t>(i)];
                const double h = (g.spectrumHeight - 4) * static_cast<double>(b);
                // Written as a negation so that a NaN height is skipped along with bars too low to
                // see.
                if (!(h > 0.25)) continue;
                p.fillRect(QRectF(g.rightX + i * bandW + 1.5, floor - h, std::max(bandW - 3, 1.0), h),
                           colour(OvTheme::bloom, std::clamp(0.45 + 0.55 * b, 0.0, 1.0)));
            }
        }
    }
    if (g.fieldSide > 4) {
        QvBenchRegionTimer t(diag, QvBenchDiagRegion::gonio);
        QvBenchPainter::drawGonio(p, QRectF(g.fieldX(), g.spectrumY, g.fieldSide, g.fieldSide), poll, 1.2);
    }
}

void drawFooter(QPainter& p, qreal x, qreal baseline, const QvBenchPoll& poll, bool big) {
    const auto advance = [](const std::array<QString, 6>& pieces) {
        int n = 0;
        for (const QString& s : pieces) n += QvBenchPainter::codePoints(s);
        return n * 8 * 0.6 + 12;
    };
    // Fills the unused places of the six-piece runs and adds nothing to their width.
    const QString none;
    const bool running = poll.transportRunning;
    const std::array<QString, 6> tempo{intText(poll.latch.bpm),
                                       running ? QStringLiteral(" bpm \u25B6")
                                               : QStringLiteral(" bpm \u25A0"),
                                       none,
                                       none,
                                       none,
                                       none};
    QvBenchPainter::textRun(p, tempo, x, baseline, fFoot(),
                            colour(running ? OvTheme::accent : OvTheme::inkFaint), 0);
    x += advance(tempo);

    // A percentage needs both a measured cost and a budget; until there are both, a dash takes its
    // place.
    const std::array<QString, 6> load =
        poll.costCount > 0 && poll.budgetMicros > 0
            ? std::array<QString, 6>{QStringLiteral("cpu "),
                                     tenthsText(poll.latch.cpuPercent),
                                     QStringLiteral("%"),
                                     none,
                                     none,
                                     none}
            : std::array<QString, 6>{QStringLiteral("cpu \u2014"), none, none, none, none, none};
    QvBenchPainter::textRun(p, load, x, baseline, fFoot(), colour(OvTheme::inkDim), 0);
    x += advance(load);

    std::array<QString, 6> corr{QStringLiteral("corr \u2014"), none, none, none, none, none};
    if (poll.correlationValid) {
        // A valid reading that is not finite counts as 0, and the rest is held to the range of a
        // correlation, -1 to 1.
        const float c =
            std::isfinite(poll.latch.correlation) ? std::clamp(poll.latch.correlation, -1.0f, 1.0f) : 0.0f;
        corr = {QStringLiteral("corr "),
                signed2Text(c),
                poll.correlationApprox ? QStringLiteral(" approx") : none,
                none,
                none,
                none};
    }
    QvBenchPainter::textRun(p, corr, x, baseline, fFoot(), colour(OvTheme::inkDim), 0);
    x += advance(corr);

    // Comes last, as its length varies and nothing has to be placed after it. The count is tested
    // before the head entry is read, since an empty log has no latest line; an ignored message is
    // shown in the faint ink.
    if (big && poll.midiLog.count > 0) {
        const bool ignored = poll.midiLog.buffer[static_cast<std::size_t>(poll.midiLog.head)].ignored;
        QvBenchPainter::text(p, QString::fromStdString(poll.midiLog.latestLine), x, baseline, fFoot(),
                             colour(ignored ? OvTheme::inkFaint : OvTheme::inkPrimary), 0);
    }
}

} // namespace MirelumeApp::QvBenchCompact
