/*
 * Draws the header and the status line, with the fixed title and keys in the static layer and the
 * values in the live one. One item index, 0 to 6, ties each key in headerItems to its key and
 * value columns in headerX, so the order must match across them. Most of the numbers come from the
 * poll's latch, while transport state, engine mode, frame rate and overruns are read from the poll
 * directly. Texts joined from parts go out as runs of six strings, with empty strings in the
 * unused places.
 */
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchQtLabels.h"
#include "signalbench/model/QvBenchFullTexts.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace MirelumeApp::QvBenchFull {

namespace {

namespace L = QvBenchQtLabels;

using Run = std::array<QString, 6>;

// Converted to Qt strings once. The array size is fixed at 7 and also bounds the loop in
// chromeHeader, so a new header item needs a change here too.
const std::array<QString, 7>& headerKeys() {
    static const std::array<QString, 7> keys = [] {
        std::array<QString, 7> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = qText(headerItems[i].key);
        return out;
    }();
    return keys;
}

// Needs at least one cost measurement and a positive budget; a NaN budget fails the comparison and
// counts as unavailable.
bool timingAvailable(const QvBenchPoll& poll) { return poll.costCount > 0 && poll.budgetMicros > 0.0f; }

} // namespace

// The four known names are built once, since drawHeader asks for one every frame. Any other mode,
// negative ones included, is formatted on each call.
QString engineModeText(int mode) {
    static const std::array<QString, 4> names = [] {
        std::array<QString, 4> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = QString::fromStdString(engineModeName(static_cast<int>(i)));
        return out;
    }();
    return mode >= 0 && mode <= 3 ? names[static_cast<std::size_t>(mode)]
                                  : QString::fromStdString(engineModeName(mode));
}

// The title's x is worked back from canvas points, which is why the frame is needed although the
// painter is already scaled. With ox 20 and scale 2 it is (88 - 20) / 2 = 34; with ox 100 and
// scale 1 the result of -12 is raised to 14. The subtitle moves with it.
void chromeHeader(QPainter& p, const QvBenchFullLayout::Frame& frame) {
    // The design x that lands 88 canvas points from the left edge, never left of design x 14.
    const double t = std::max((88 - frame.ox) / frame.scale, 14.0);
    QvBenchPainter::text(p, QStringLiteral("SIGNAL BENCH"), t, 22, fTitle(), ovColor(OvTheme::inkPrimary), 0);
    QvBenchPainter::text(p, QStringLiteral("Mirelume"), t + 114, 22, fSubtitle(), ovColor(OvTheme::inkDim),
                         0);
    const QColor dim = ovColor(OvTheme::inkDim);
    for (std::size_t i = 0; i < headerKeys().size(); ++i)
        QvBenchPainter::text(p, headerKeys()[i], headerX()[i].key, 22, fHeadKey(), dim, 0);
}

// The cache must have been refreshed for this poll first, or the rate and block texts are stale.
void drawHeader(QPainter& p, const QvBenchPoll& poll, const QvBenchFullCache& cache) {
    const auto x = [](std::size_t item) { return headerX()[item].value; };
    const QColor ink = ovColor(OvTheme::inkPrimary), faint = ovColor(OvTheme::inkFaint);
    const QString none;
    // An empty text means there is no value yet: the missing label takes its place in the faint
    // colour.
    const auto value = [&](std::size_t item, const QString& text) {
        if (text.isEmpty())
            QvBenchPainter::text(p, L::missing(), x(item), 22, fHeadVal(), faint, 0);
        else
            QvBenchPainter::text(p, text, x(item), 22, fHeadVal(), ink, 0);
    };
    value(0, cache.sampleRateText);
    value(1, cache.blockText);

    // A NaN or infinite tempo is drawn as zero, so the label is only ever made from a finite
    // number.
    const float bpm = std::isfinite(poll.latch.bpm) ? poll.latch.bpm : 0.0f;
    QvBenchPainter::textRun(p, Run{L::tenths(bpm), QStringLiteral(" bpm"), none, none, none, none}, x(2), 22,
                            fHeadVal(), ink, 0);
    // Read straight from the poll, so the run or stop mark changes on the next frame without
    // waiting for a latch.
    const bool running = poll.transportRunning;
    QvBenchPainter::text(p, running ? QStringLiteral("\u25B6 RUN") : QStringLiteral("\u25A0 STOP"), x(3), 22,
                         fHeadVal(), ovColor(running ? OvTheme::accent : OvTheme::inkDim), 0);
    QvBenchPainter::textRun(
        p, Run{L::intLabel(poll.latch.ringingVoices), QStringLiteral("/4"), none, none, none, none}, x(4), 22,
        fHeadVal(), ink, 0);
    QvBenchPainter::textRun(p,
                            Run{L::intLabel(poll.latch.grains), QStringLiteral("/"),
                                L::intLabel(QvBenchPoll::kGrains), none, none, none},
                            x(5), 22, fHeadVal(), ink, 0);
    QvBenchPainter::text(p, engineModeText(poll.cloudEngineMode), x(6), 22, fHeadVal(), ink, 0);
}

void drawStatus(QPainter& p, const QvBenchPoll& poll) {
    // The 1-point line at y 734.5 from x 12 to 1268, filled as the band it covers: the raster
    // engine fills a rectangle far faster than it strokes a long thin line.
    p.fillRect(QRectF(12, 734, 1256, 1), ovColor(OvTheme::cardEdgeLight));

    QvBenchPainter::text(p, QStringLiteral("Mirelume"), 22, 752, f10b(), ovColor(OvTheme::inkPrimary), 0);
    const QString none;
    const QColor dim = ovColor(OvTheme::inkDim);
    // Decides both the CPU text and the overrun text, so the two agree within a frame on whether
    // timing exists.
    const bool timing = timingAvailable(poll);
    if (timing)
        QvBenchPainter::textRun(p,
                                Run{QStringLiteral("CPU "), L::tenths(poll.latch.cpuPercent),
                                    QStringLiteral("%"), none, none, none},
                                790, 752, f10(), dim, 0);
    else
        QvBenchPainter::text(p, QStringLiteral("CPU \u2014"), 790, 752, f10(), dim, 0);

    // A non-finite rate becomes 0 before it is rounded to a label.
    const float fps = std::isfinite(poll.uiFps) ? poll.uiFps : 0.0f;
    QvBenchPainter::textRun(p, Run{L::intLabelOf(fps), QStringLiteral(" fps"), none, none, none, none}, 900,
                            752, f10(), dim, 0);

    // The colour depends on the count alone, while the text checks timing first: with 3 overruns
    // counted but no timing, "Timing unavailable" appears in the accent colour.
    const std::uint64_t over = poll.overBudget;
    const QColor overColour = ovColor(over != 0 ? OvTheme::accent : OvTheme::grainSecond);
    if (!timing)
        QvBenchPainter::text(p, QStringLiteral("Timing unavailable"), 984, 752, f10(), overColour, 0);
    else if (over == 0)
        QvBenchPainter::text(p, QStringLiteral("No overruns"), 984, 752, f10(), overColour, 0);
    else
        // The one number formatted every frame; the status line does not singularise.
        QvBenchPainter::textRun(
            p, Run{QString::number(over), QStringLiteral(" overruns"), none, none, none, none}, 984, 752,
            f10(), overColour, 0);
}

} // namespace MirelumeApp::QvBenchFull
