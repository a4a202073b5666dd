// The notes panel: a ten-second piano roll over notes 50 ... 90 coloured by who played (MIDI in or
// the auto-player), the four voice slots with gate dot, note and energy, the newest MIDI-in message
// with its age, and the auto-player's run state, step count and Turing register. Spans with a
// velocity are shaded one by one; everything else is gathered into one path per colour.
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchQtLabels.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MirelumeApp::QvBenchFull {

namespace {

namespace L = QvBenchQtLabels;
using Run = std::array<QString, 6>;

// Both ends are included, which makes 41 rows. The 49 in the row formulas of drawRoll and
// chromeNotes is kLowNote - 1 and has to follow if the range moves.
constexpr int kLowNote = 50, kHighNote = 90;
constexpr double kRollSeconds = 10;

double rowHeight() { return QvBenchFullLayout::roll().height / (kHighNote - kLowNote + 1); }
double cellPitch() { return QvBenchFullLayout::voiceW() / 16; }
// Rows are 18 points apart and their wells 16 high, which leaves a gap of two. chromeNotes and
// drawVoices both take their rows from here, so wells and contents stay aligned.
double voiceRowTop(int i) { return QvBenchFullLayout::roll().minY() + 14 + 18.0 * i; }

// The newest MIDI-in text as a Qt string, converted again only when it changes.
const QString& entryText(const std::string& text) {
    // A single entry shared by all callers, which suits one current message. Alternating between
    // two texts would convert on every call.
    static std::string from;
    static QString converted;
    if (from != text || converted.isEmpty() != text.empty()) {
        from = text;
        converted = QString::fromStdString(text);
    }
    return converted;
}

void drawRoll(QPainter& p, const QvBenchPoll& poll, double now) {
    const QRectF roll = qRect(QvBenchFullLayout::roll());
    const double rowH = rowHeight();
    // Maps a time to the roll: now is the right edge, five seconds ago the middle and ten seconds
    // ago the left edge. Span times and now must come from the same clock.
    const auto x = [&](double t) { return roll.right() - (now - t) / kRollSeconds * roll.width(); };
    QPainterPath midiBatch, otherBatch;
    // The count is limited to the log's capacity before it is used as the loop bound over the
    // buffer.
    const int count = std::clamp(poll.notes.count, 0, QvNoteLog::kCapacity);
    for (int i = 0; i < count; ++i) {
        const QvNoteSpan& span = poll.notes.buffer[static_cast<std::size_t>(i)];
        // A span without an end time is treated as still sounding and reaches to the right edge.
        const double xEnd = x(span.t1.value_or(now));
        // Skips spans that ended before the roll's left edge. Written as a negated comparison, it
        // also skips an end that is NaN.
        if (!(roll.left() <= xEnd)) continue;
        const double xs = std::max(roll.left(), x(span.t0));
        // Note 50 takes the bottom row and note 90 the top one; notes outside the range are drawn
        // in the nearest edge row. The minimum of two points each way keeps very short notes
        // visible.
        const QRectF r(xs, roll.bottom() - (std::clamp(span.note, kLowNote, kHighNote) - 49) * rowH,
                       std::max(xEnd - xs, 2.0), std::max(rowH - 0.5, 2.0));
        const bool midi = span.source == QvNoteSource::midi;
        if (span.velocity >= 1) {
            // Opacity rises with velocity from about 0.36 at 1 through 0.68 at 64 to 1.0 at 127,
            // and higher values are held at 127. Velocities below 1 go to the batches with their
            // fixed 0.85 instead.
            const double opacity = std::min(span.velocity, 127) * 0.65 / 127 + 0.35;
            p.fillRect(r, ovColor(midi ? OvTheme::accent : OvTheme::bloomSoft, opacity));
        } else {
            (midi ? midiBatch : otherBatch).addRect(r);
        }
    }
    // The batches are filled after the loop, so they lie above the spans shaded by velocity, with
    // MIDI on top.
    if (!otherBatch.isEmpty()) p.fillPath(otherBatch, ovColor(OvTheme::bloomSoft, 0.85));
    if (!midiBatch.isEmpty()) p.fillPath(midiBatch, ovColor(OvTheme::accent, 0.85));
}

void drawVoices(QPainter& p, const QvBenchPoll& poll) {
    static const QString voices = QStringLiteral("VOICES  "), ofFour = QStringLiteral(" / 4");
    const QString none;
    const double vx = QvBenchFullLayout::voiceX(), vw = QvBenchFullLayout::voiceW();
    QvBenchPainter::textRun(p, Run{voices, L::intLabel(poll.latch.ringingVoices), ofFour, none, none, none},
                            vx, QvBenchFullLayout::roll().minY() + 8, f8b(), ovColor(OvTheme::inkDim), 0);
    QPainterPath idle, gated, bars;
    const QColor ink = ovColor(OvTheme::inkPrimary), faint = ovColor(OvTheme::inkFaint);
    for (int i = 0; i < QvBenchPoll::kVoices; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const double y = voiceRowTop(i);
        // All slots are walked so that each row keeps its dot and label. Rows from voiceCount on
        // are shown idle, with no energy and the missing label.
        const bool active = i < poll.voiceCount;
        const float energy = active ? poll.voiceEnergyShown[k] : 0.0f;
        // Compared in single precision, as stored: an energy of 0.05 is not above 0.05.
        const float e = std::isnan(energy) ? 0.0f : std::clamp(energy, 0.0f, 1.0f);
        const bool isGated = active && poll.voices[k].gated;
        (isGated ? gated : idle).addEllipse(QRectF(vx + 5, y + 5, 6, 6));
        const QvVoiceSample& voice = poll.voices[k];
        // A generation of 0 counts as no note, even in an active slot, and gets the missing label.
        const QString& label = active && voice.generation != 0 ? L::noteName(voice.note) : L::missing();
        QvBenchPainter::text(p, label, vx + 16, y + 14, f10s(), e > 0.05f ? ink : faint, 0);
        // Full energy fills vw - 62 points, the width of the energy well that chromeNotes puts at
        // the same place. Zero energy adds no rectangle.
        if (e > 0.0f) bars.addRect(QRectF(vx + 54, y + 8, static_cast<double>(e) * (vw - 62), 5));
    }
    if (!idle.isEmpty()) p.fillPath(idle, ovColor(OvTheme::cardEdgeLight));
    if (!gated.isEmpty()) p.fillPath(gated, ovColor(OvTheme::accent));
    if (!bars.isEmpty()) p.fillPath(bars, ovColor(OvTheme::bloom));
}

void drawAutoPlayer(QPainter& p, const QvBenchPoll& poll, const QvBenchFullCache& cache) {
    const double vx = QvBenchFullLayout::voiceX(), vw = QvBenchFullLayout::voiceW();
    const double top = QvBenchFullLayout::lowerTop();
    static const QString run = QStringLiteral("RUN"), stop = QStringLiteral("STOP");
    QvBenchPainter::text(p, poll.autoRunning ? run : stop, vx + vw, top + 8, f8b(),
                         ovColor(poll.autoRunning ? OvTheme::accent : OvTheme::inkFaint), 1);
    QvBenchPainter::text(p, cache.stepsText, vx + 45, top + 8, f8(), ovColor(OvTheme::inkPrimary), 0);

    // One word carries the whole state as it is read here: bits 0 ... 15 are the cells, 16 ... 19
    // the step, 20 the seeded flag and 24 ... 28 the length.
    const std::uint32_t reg = poll.autoRegister;
    const bool turing = poll.autoModeCode == 0;
    const bool seeded = (reg >> 20) & 1u;
    // In other modes, or before the register is seeded, nothing more is painted and the empty
    // cells from chromeNotes stay in view.
    if (!turing || !seeded) return;
    const int length = static_cast<int>((reg >> 24) & 0x1Fu);
    const int step = static_cast<int>((reg >> 16) & 0xFu);
    // Five bits can hold 0 ... 31, but there are 16 cells. A length of 0 counts as 1, 5 stays 5
    // and 20 becomes 16.
    const int effective = length == 0 ? 1 : std::min(length, 16);
    const double v = cellPitch();
    QPainterPath ones, zeros, beats, plain;
    std::optional<QRectF> current;
    for (int i = 0; i < 16; ++i) {
        const double x = vx + i * v;
        const bool inRegister = length == 0 ? i == 0 : length >= 16 || i < length;
        // Bit 0 is the leftmost cell. Cells beyond the length get neither colour, so their bits
        // are not shown even when set.
        if (inRegister) ((reg >> i) & 1u ? ones : zeros).addRect(QRectF(x, top + 12, v - 2, 8));
        // Beat cells stop at the effective length as well. A step at or beyond it is not reached,
        // which leaves `current` empty and no cell highlighted.
        if (i >= effective) continue;
        const QRectF cell(x, top + 24, v - 2, 4);
        if (i == step)
            current = cell;
        else
            (i % 4 == 0 ? beats : plain).addRect(cell);
    }
    if (!zeros.isEmpty()) p.fillPath(zeros, ovColor(OvTheme::cardEdgeLight));
    if (!ones.isEmpty()) p.fillPath(ones, ovColor(OvTheme::bloomSoft));
    if (!plain.isEmpty()) p.fillPath(plain, ovColor(OvTheme::cardEdgeLight));
    if (!beats.isEmpty()) p.fillPath(beats, ovColor(OvTheme::bevelHi));
    if (current) p.fillRect(*current, ovColor(poll.autoRunning ? OvTheme::accent : OvTheme::inkFaint));
}

} // namespace

const std::array<QString, 6>& rollGridLabels() {
    static const std::array<QString, 6> labels = [] {
        std::array<QString, 6> out;
        out[0] = QStringLiteral("now");
        // Label i stands for 2 * i seconds, so i = 3 reads as minus six. The two seconds are
        // kRollSeconds split over the five grid intervals, so a change there has to be made here
        // too.
        for (int i = 1; i < 6; ++i) out[static_cast<std::size_t>(i)] = QStringLiteral("\u2212%1s").arg(2 * i);
        return out;
    }();
    return labels;
}

const QColor& ignoredColor() { return QvBenchStyle::meterFoot(); }

void chromeNotes(QPainter& p) {
    const QvBenchFullLayout::PanelCard& card = QvBenchFullLayout::panel(QvBenchFullLayout::Panel::notes);
    panel(p, qRect(card.rect), qText(card.title), qText(card.subtitle));
    const QRectF roll = qRect(QvBenchFullLayout::roll());
    const double rowH = rowHeight();
    p.fillRect(roll, ovColor(OvTheme::scopeBg));

    QPainterPath black;
    for (int n = kLowNote; n <= kHighNote; ++n) {
        // The remainder by 12 is the pitch class counted from C, and 1, 3, 6, 8 and 10 are the
        // black keys. Note 54 gives 6 and is shaded. The row formula is the one drawRoll uses, so
        // notes fall on their shaded rows.
        const int pc = n % 12;
        if (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10)
            black.addRect(QRectF(roll.left(), roll.bottom() - (n - 49) * rowH, roll.width(), rowH));
    }
    p.fillPath(black, ovColor(OvTheme::cardSurface2));

    const QColor dim = ovColor(OvTheme::inkDim);
    const QPen gridPen = linePen(ovColor(OvTheme::cardSurface), 1);
    for (int i = 0; i <= 5; ++i) {
        // Dividing by 5.0 keeps the fraction; an integer division would put the first five lines
        // all on the right edge.
        const double x = roll.right() - i / 5.0 * roll.width();
        QPainterPath line;
        line.moveTo(x + 0.5, roll.top());
        line.lineTo(x + 0.5, roll.bottom());
        p.strokePath(line, gridPen);
        if (i < 5)
            QvBenchPainter::text(p, rollGridLabels()[static_cast<std::size_t>(i)], x - 2, roll.bottom() + 9,
                                 f7(), dim, 1);
        else
            QvBenchPainter::text(p, rollGridLabels()[5], roll.left(), roll.bottom() + 9, f7(), dim, 0);
    }
    QvBenchPainter::text(p, QStringLiteral("\u25A0 MIDI in"), roll.left() + 4, roll.top() + 10, f8(),
                         ovColor(OvTheme::accent), 0);
    QvBenchPainter::text(p, QStringLiteral("\u25A0 AUTO"), roll.left() + 60, roll.top() + 10, f8(),
                         ovColor(OvTheme::bloomSoft), 0);

    const double vx = QvBenchFullLayout::voiceX(), vw = QvBenchFullLayout::voiceW();
    QPainterPath wells, energyWells;
    for (int i = 0; i < QvBenchPoll::kVoices; ++i) {
        const double y = voiceRowTop(i);
        wells.addRect(QRectF(vx, y, vw, 16));
        energyWells.addRect(QRectF(vx + 54, y + 8, vw - 62, 5));
    }
    p.fillPath(wells, ovColor(OvTheme::cardSurface2));
    p.fillPath(energyWells, ovColor(OvTheme::cardEdgeLight, 0.5));

    const double top = QvBenchFullLayout::lowerTop();
    QvBenchPainter::text(p, QStringLiteral("MIDI IN"), roll.left(), top + 8, f8b(), dim, 0);
    QvBenchPainter::text(p, QStringLiteral("AUTO"), vx, top + 8, f8b(), dim, 0);

    const double v = cellPitch();
    QPainterPath bits, steps;
    // All 16 cells are painted as wells whatever the register's length. drawAutoPlayer lays its
    // cells on the same offsets and sizes, so the two must change together.
    for (int i = 0; i < 16; ++i) {
        bits.addRect(QRectF(vx + i * v, top + 12, v - 2, 8));
        steps.addRect(QRectF(vx + i * v, top + 24, v - 2, 4));
    }
    p.fillPath(bits, ovColor(OvTheme::cardSurface));
    p.fillPath(steps, ovColor(OvTheme::cardSurface2));
}

// The parts occupy separate areas and only read the poll. They expect chromeNotes to have been
// painted beneath them.
void drawNotes(QPainter& p, const QvBenchPoll& poll, double now, const QvBenchFullCache& cache) {
    drawRoll(p, poll, now);
    drawVoices(p, poll);
    const QvBenchRect& roll = QvBenchFullLayout::roll();
    drawMidiLog(p, poll, now, roll.minX(), roll.width, QvBenchFullLayout::lowerTop());
    drawAutoPlayer(p, poll, cache);
}

// Position and width are passed in rather than read from the layout, so the line can be placed
// elsewhere. It ends in one of three ways: source not connected, nothing received, or the newest
// entry.
void drawMidiLog(QPainter& p, const QvBenchPoll& poll, double now, qreal x, qreal width, qreal top) {
    static const QString unavailable = QStringLiteral("MIDI activity unavailable"),
                         empty = QStringLiteral("no MIDI in yet"), ignored = QStringLiteral("ignored"),
                         minus = QStringLiteral("\u2212"), s = QStringLiteral("s");
    const double baseline = top + 20;
    const QColor dim = ovColor(OvTheme::inkDim);
    // Tested before the count, so that a missing source is not reported as silence.
    if (!poll.telemetrySource.connected) {
        QvBenchPainter::text(p, unavailable, x, baseline, f85(), dim, 0);
        return;
    }
    if (poll.midiLog.count <= 0) {
        QvBenchPainter::text(p, empty, x, baseline, f85(), dim, 0);
        return;
    }
    // The head is the index of the entry shown. It is held inside the buffer before use.
    const int head = std::clamp(poll.midiLog.head, 0, QvMidiLog::kCapacity - 1);
    const QvMidiLogEntry& entry = poll.midiLog.buffer[static_cast<std::size_t>(head)];
    QvBenchPainter::text(p, entryText(entry.text), x, baseline, f85(),
                         ovColor(entry.ignored ? OvTheme::inkFaint : OvTheme::inkPrimary), 0);
    if (entry.ignored) QvBenchPainter::text(p, ignored, x + 220, baseline, f8(), ignoredColor(), 0);
    // An entry stamped later than now shows an age of 0 rather than a negative one. With 0.0 as
    // the first argument, std::max also turns a NaN difference into 0.
    const double age = std::max(0.0, now - entry.t);
    const QString none;
    QvBenchPainter::textRun(p, Run{minus, L::tenths(static_cast<float>(age)), s, none, none, none},
                            x + width - 2, baseline, f8(), dim, 1);
}

} // namespace MirelumeApp::QvBenchFull
