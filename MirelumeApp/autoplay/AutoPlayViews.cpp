/*
 * Draws and wires the auto-player's controls, from the pattern strip and drift lane to the gate
 * fader, mode selector, movement section and host-transport row. What they share is the driver:
 * input goes into it through its setters or reseed(), and controls that show its state subscribe
 * to it and repaint or re-read when it publishes. The two cell views decode a driver snapshot at
 * each paint and hand the result to a painting function that needs only a painter, a frame and the
 * decoded value. The driver is held by reference or plain pointer, so it must outlive the widgets.
 * Painting and its static caches belong to the main thread.
 */
#include "autoplay/AutoPlayViews.h"

#include "autoplay/AutoPlayStyle.h"
#include "autoplay/model/AutoPlayTexts.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneSwitch.h"
#include "kit/OvColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace MirelumeApp {

using OrvaneKit::AutoConfig;
using OrvaneKit::AutoMode;

namespace {
QLabel* caption(const QString& text, QWidget* parent) { return autoCaption(text, parent); }
} // namespace

// ---- Turing cells ----

TuringPatternCellsView::TuringPatternCellsView(AutoPlayerDriver& driver, QWidget* parent)
    : QWidget(parent), driver_(driver) {
    setObjectName(QStringLiteral("qv-turing-pattern"));
    setAccessibleName(QStringLiteral("Pattern"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The strip depends on three publications: the register, the step count in the configuration
    // and the on state. Only the register subscription keeps its first delivery; the other two
    // drop theirs, so setting up does not run refresh() three times over.
    bag_.push_back(driver_.subscribeRegisterSnapshot([this](const auto&) { refresh(); }));
    bag_.push_back(driver_.subscribeConfig([this](const auto&) { refresh(); }, {.dropFirst = 1}));
    bag_.push_back(driver_.subscribeIsOn([this](const auto&) { refresh(); }, {.dropFirst = 1}));
}

void TuringPatternCellsView::refresh() {
    // This decoding serves only the accessible description. Nothing decoded is stored: update()
    // merely asks for a paint, and paintEvent decodes again, so several publications before one
    // paint end in a single drawing of the latest state.
    const auto t =
        TuringPatternCells::decode(driver_.registerSnapshot(), driver_.config().steps, driver_.isOn());
    setAccessibleDescription(QString::fromStdString(t.accessibleValue()));
    update();
}

void TuringPatternCellsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCells(
        p, QRectF(rect()),
        TuringPatternCells::decode(driver_.registerSnapshot(), driver_.config().steps, driver_.isOn()));
}

namespace {

// The step numbers are drawn many times a second while the player runs: their font and laid-out
// texts are made once.
struct StepNumbers {
    QFont font = ovFont(9, OvWeight::medium, OvFontDesign::monospaced);
    qreal height = QFontMetricsF(font).height();
    // Entry i holds the number i + 1, so the entries run from "1" at index 0 to "16" at index 15.
    std::array<QStaticText, 16> texts;
    StepNumbers() {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i].setText(QString::number(i + 1));
            texts[i].setTextFormat(Qt::PlainText);
            // Lays the text out ahead of painting. The layout is reused only while the painter has
            // the same font and no scaling or rotation, which is why paintCells sets this very
            // font before drawing.
            texts[i].prepare(QTransform(), font);
        }
    }
};

const StepNumbers& stepNumbers() {
    // Built on the first call and not at program start, because Qt's fonts need the application
    // object to exist.
    static const StepNumbers numbers;
    return numbers;
}

// The strip's rounded background and edge, drawn once per size and pixel ratio (main thread).
const QImage& stripFrame(QSizeF size, qreal ratio) {
    // One image serves every strip, so strips of different sizes painted in turn redraw it each
    // time. The returned reference is to this image: draw it before calling again with another
    // size or ratio.
    static QImage cached;
    // Rounded up so that a fractional size is not cut off: a width of 301 at ratio 1.5 is 451.5
    // pixels and gets 452.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio)));
    // Pixel size and ratio are the whole key. Anything else that came to affect the drawing would
    // have to join it, or an outdated image would be returned.
    if (cached.size() == pixels && cached.devicePixelRatio() == ratio) return cached;
    cached = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the drawing below is in logical points and not in
    // pixels.
    cached.setDevicePixelRatio(ratio);
    // A new QImage has uninitialised memory; without this the corners outside the rounded shape
    // would show garbage.
    cached.fill(Qt::transparent);
    QPainter p(&cached);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF strip(QPointF(0, 0), size);
    QPainterPath shape;
    shape.addRoundedRect(strip, 8, 8);
    p.fillPath(shape, ovColor(OvTheme::scopeBg, 0.7));
    QPainterPath edge;
    // A 1-point pen straddles its path, so the path is inset by half a point to keep the line
    // inside the image. The radius shrinks by the same half point, from 8 to 7.5, to stay
    // concentric with the fill.
    edge.addRoundedRect(strip.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    p.setPen(QPen(ovColor(OvTheme::knobChamfer), 1.0));
    p.drawPath(edge);
    return cached;
}

} // namespace

void TuringPatternCellsView::paintCells(QPainter& p, const QRectF& frame, const TuringPatternCells& t) {
    using State = TuringPatternCells::CellState;
    const StepNumbers& numbers = stepNumbers();
    p.save();
    p.translate(frame.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF strip(0, 0, frame.width(), frame.height());
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Drawn before the opacity is set below, so the background stays at full strength while the
    // cells fade.
    p.drawImage(QPointF(0, 0), stripFrame(strip.size(), ratio));
    p.save();
    // Every mark stays inside the rounded strip (hairlines lie past its corners, head borders are
    // inset further than its radius), so a rectangle clips as well as the shape, for less.
    p.setClipRect(strip);
    p.setOpacity(t.opacity);
    const int n = static_cast<int>(t.cells.size());
    // There is one hairline between neighbours, thus n - 1, and none for an empty pattern, where n
    // - 1 would be negative.
    const qreal hairlines = std::max(0, n - 1);
    // The hairlines take their points first and the cells share the rest: 16 cells in a width of
    // 415 leave 400, or 25 each. With no cells the width is 0 instead of a division by zero, and
    // the loop does not run.
    const qreal cellWidth = n > 0 ? (strip.width() - hairlines) / n : 0.0;
    const qreal numberHeight = numbers.height;
    p.setFont(numbers.font);
    const QColor hairline = ovColor(OvTheme::knobChamfer, 0.45);
    const QColor bloom = ovColor(OvTheme::bloom);
    const QColor dot = ovColor(OvTheme::bloom, 0.85);
    qreal x = 0;
    for (int i = 0; i < n; ++i) {
        const auto& c = t.cells[static_cast<std::size_t>(i)];
        // Each cell but the first is preceded by its hairline, and x moves past it. With the step
        // at the end of the loop, the last cell ends exactly at the strip's right edge.
        if (i > 0) {
            p.fillRect(QRectF(x, 0, 1, strip.height()), hairline);
            x += 1;
        }
        const QRectF cell(x, 0, cellWidth, strip.height());
        // Room for the number and the mark: a cell 25 wide leaves 15 between the side insets.
        const QRectF inner = cell.adjusted(5, 10, -5, -6);
        const QColor text = c.head ? ovColor(OvTheme::inkPrimary)
                                   : ovColor(c.state == State::empty ? OvTheme::inkFaint : OvTheme::inkDim);
        // The number at the bottom, the mark above it (6 apart).
        const qreal numberTop = inner.bottom() - numberHeight;
        // Keeps the index within the 16 prepared texts whatever number was decoded: 16 gives index
        // 15, and a 17 would also show as "16" instead of reading past the array.
        const std::size_t index = static_cast<std::size_t>(std::clamp<std::int64_t>(c.number, 1, 16) - 1);
        const QStaticText& label = numbers.texts[index];
        p.setPen(text);
        p.drawStaticText(QPointF(inner.center().x() - label.size().width() / 2, numberTop), label);
        const qreal markBottom = numberTop - 6;
        // An empty cell takes neither branch and shows only its number.
        if (c.state == State::sounding) {
            // At most 18 wide and 24 high, less where the cell is small: an inner width of 15
            // gives a bar 15 wide.
            const qreal w = std::min<qreal>(18, inner.width());
            const qreal h = std::min<qreal>(24, markBottom - inner.top());
            QPainterPath bar;
            bar.addRoundedRect(QRectF(inner.center().x() - w / 2, markBottom - h, w, h), 2, 2);
            p.fillPath(bar, bloom);
        } else if (c.state == State::silent) {
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            // The dot is 6 across and ends 9 above the bar's base, so its centre lies 12 above it,
            // the middle of a full 24-point bar.
            p.drawEllipse(QRectF(inner.center().x() - 3, markBottom - 9 - 6, 6, 6));
            p.setBrush(Qt::NoBrush);
        }
        if (c.head) {
            QPainterPath border;
            // The 1.5-point pen reaches 0.75 outside its path, so an inset of 1.75 leaves one
            // clear point between the border and the cell's edge.
            border.addRoundedRect(cell.adjusted(1.75, 1.75, -1.75, -1.75), 6, 6);
            p.setPen(QPen(bloom, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(border);
        }
        x += cellWidth;
    }
    // The first restore drops the clip and the opacity, the second the translation and render
    // hint, leaving the caller's painter as it was.
    p.restore();
    p.restore();
}

// ---- drift lane ----

DriftDegreeCellsView::DriftDegreeCellsView(AutoPlayerDriver& driver, QWidget* parent)
    : QWidget(parent), driver_(driver) {
    setObjectName(QStringLiteral("qv-drift-lane"));
    setFixedHeight(static_cast<int>(DriftLane::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    drift_ = driver_.subscribeDriftSnapshot([this](const auto&) { update(); });
}

void DriftDegreeCellsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintLane(p, QRectF(rect()), DriftLane::decode(driver_.driftSnapshot()));
}

// Draws one of two pictures: a row of cells with the current one lit, or a plain track with a
// marker. When the lane shows neither cells nor marker, the empty track remains.
void DriftDegreeCellsView::paintLane(QPainter& p, const QRectF& frame, const DriftLane& lane) {
    p.save();
    p.translate(frame.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, frame.width(), frame.height());
    if (lane.showsCells()) {
        const int n = static_cast<int>(lane.cellCount());
        // n cells have n - 1 gaps between them. The division needs at least one cell, so
        // showsCells() must hold only when cellCount() is not zero.
        const qreal w = (area.width() - DriftLane::kCellSpacing * (n - 1)) / n;
        for (int i = 0; i < n; ++i) {
            QPainterPath cell;
            cell.addRoundedRect(QRectF(i * (w + DriftLane::kCellSpacing), 0, w, area.height()), 2, 2);
            p.fillPath(cell,
                       i == lane.position ? ovColor(OvTheme::bloom) : ovColor(OvTheme::knobChamfer, 0.35));
        }
        // This branch returns early and so needs its own restore to match the save above.
        p.restore();
        return;
    }
    QPainterPath track;
    track.addRoundedRect(area, 3, 3);
    p.fillPath(track, ovColor(OvTheme::scopeBg));
    if (lane.showsTrack())
        p.fillRect(QRectF(lane.markerX(area.width()), 0, DriftLane::kMarkerWidth, area.height()),
                   ovColor(OvTheme::bloom));
    p.restore();
}

// ---- New loop ----

AutoNewLoopButton::AutoNewLoopButton(AutoPlayerDriver& driver, QWidget* parent)
    : QAbstractButton(parent), driver_(driver) {
    // Set first, because the accessible name below and sizeHint() both read text().
    setText(QStringLiteral("New loop"));
    setAccessibleName(text());
    setObjectName(QStringLiteral("qv-auto-new-loop"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { driver_.reseed(); });
}

// Left padding 12, symbol 13, gap 6, the text and right padding 12, rounded up so the text is not
// clipped: text 58.3 wide gives 101.3, thus 102. paintEvent places its parts with the same
// numbers, so change both together.
QSize AutoNewLoopButton::sizeHint() const {
    const QFontMetricsF metrics(ovFont(12, OvWeight::semibold));
    return {static_cast<int>(std::ceil(12 + 13 + 6 + metrics.horizontalAdvance(text()) + 12)),
            static_cast<int>(std::ceil(metrics.height() + 14))};
}

void AutoNewLoopButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(QPen(ovColor(OvTheme::accent, 0.45), 1.0));
    p.drawPath(outline);
    const QColor colour = ovColor(OvTheme::accent, isDown() ? 0.7 : 1.0);
    // Half the symbol's 13 points past the padding, x = 18.5, is the middle of its slot; the text
    // then starts at 31.
    paintSymbol(p, QStringLiteral("die.face.5"), QPointF(12 + 6.5, height() / 2.0), 13, colour);
    p.setFont(ovFont(12, OvWeight::semibold));
    p.setPen(colour);
    p.drawText(QRectF(12 + 13 + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- gate and mode ----

OrvaneFader* makeAutoGateFader(AutoPlayerDriver& driver, QWidget* parent) {
    // The callbacks outlast this function, so they capture a pointer to the driver itself and not
    // the local reference.
    AutoPlayerDriver* driverOf = &driver;
    FaderInputs in;
    in.accessibilityLabel = "Gate";
    in.value = [driverOf] {
        AutoPlayerDriver* d = driverOf;
        return d ? AutoGate::position(d->config()) : AutoGate::kDefaultPosition;
    };
    in.setValue = [driverOf](float v) {
        // Starts from the configuration as it is at this moment, not one captured when the fader
        // was made, so that changes from other controls are not overwritten with old values.
        if (AutoPlayerDriver* d = driverOf) d->setConfig(AutoGate::withPosition(d->config(), v));
    };
    in.defaultValue = AutoGate::kDefaultPosition;
    in.tint = OvTheme::bloom;
    in.format = [](float v) { return AutoGate::format(v); };
    in.fineEnabled = true;
    auto* fader = new OrvaneFader(std::move(in), parent);
    fader->setObjectName(QStringLiteral("qv-auto-gate"));
    // The fader reads the driver when it paints; a configuration assigned elsewhere repaints it.
    auto redraw = std::make_shared<foundation::Subscription>(
        driver.subscribeConfig([fader](const AutoConfig&) { fader->update(); }, {.dropFirst = 1}));
    // No class here could own the subscription, so this connection's lambda does, through the
    // shared pointer. Cancelling it as the fader is destroyed keeps a later publication from
    // calling update() on a dead widget.
    QObject::connect(fader, &QObject::destroyed, [redraw] { redraw->cancel(); });
    return fader;
}

// Binds the three segments to the driver's mode. The numbers 0, 1 and 2 must agree in three
// places: the getter, the setter and the option list.
OrvaneSelector* makeAutoModeSelector(AutoPlayerDriver& driver, bool compact, bool hugs, QWidget* parent) {
    AutoPlayerDriver* driverOf = &driver;
    OvBinding<int> mode{[driverOf] {
                            AutoPlayerDriver* d = driverOf;
                            if (!d) return 0;
                            switch (d->config().mode.kind) {
                                case AutoMode::Kind::turing:
                                    return 0;
                                case AutoMode::Kind::arp:
                                    return 1;
                                case AutoMode::Kind::drift:
                                    return 2;
                            }
                            // Reached only by a kind outside the three cases, which shows as the
                            // first segment. The switch has no default, so a compiler can warn
                            // when a kind is added.
                            return 0;
                        },
                        [driverOf](int picked) {
                            AutoPlayerDriver* d = driverOf;
                            if (!d) return;
                            // Works on a copy so that only the mode changes and the driver
                            // receives the whole configuration in one assignment.
                            AutoConfig config = d->config();
                            if (picked == 0) {
                                config.mode = AutoMode::turing();
                            } else if (picked == 1) {
                                // ARP keeps the pattern of an arpeggio already chosen.
                                if (config.mode.kind != AutoMode::Kind::arp)
                                    config.mode = AutoMode::arp(OrvaneKit::ArpPattern::up);
                            } else {
                                config.mode = AutoMode::drift();
                            }
                            d->setConfig(config);
                        }};
    auto* selector =
        new OrvaneSelector(std::nullopt, std::move(mode),
                           std::vector<OrvaneOption<int>>{{"TURING", 0}, {"ARP", 1}, {"DRIFT", 2}},
                           ovColor(OvTheme::bloom), compact, hugs, parent);
    selector->setObjectName(QStringLiteral("qv-auto-mode"));
    // Repaints the strip when the mode changes by other means than this selector; the subscription
    // is kept and cancelled in the same way as the gate fader's.
    auto redraw = std::make_shared<foundation::Subscription>(driver.subscribeConfig(
        [selector](const AutoConfig&) { selector->strip()->update(); }, {.dropFirst = 1}));
    QObject::connect(selector, &QObject::destroyed, [redraw] { redraw->cancel(); });
    return selector;
}

// ---- movement ----

MovementSection::MovementSection(AutoPlayerDriver& driver, QWidget* parent)
    : QWidget(parent), driver_(driver) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    switch_ = new OrvaneSwitch(QString::fromUtf8("MOVEMENT \u00b7 slow drift"), OrvaneSwitch::Size::small,
                               ovColor(OvTheme::bloom), true, this);
    switch_->setLabelFont(ovFont(10, OvWeight::semibold, OvFontDesign::monospaced));
    switch_->setLabelColour(ovColor(OvTheme::inkDim));
    switch_->setObjectName(QStringLiteral("qv-auto-movement"));
    AutoPlayerDriver* driverOf = &driver_;
    // Listens to clicked and not toggled: setChecked() in refresh() emits only toggled, so showing
    // the driver's state does not write it back.
    QObject::connect(switch_, &QAbstractButton::clicked, this, [driverOf](bool on) {
        if (AutoPlayerDriver* d = driverOf) d->setMovementOn(on);
    });
    column->addWidget(switch_, 0, Qt::AlignLeft);

    depthRow_ = new QWidget(this);
    auto* depth = new QVBoxLayout(depthRow_);
    depth->setContentsMargins(0, 0, 0, 0);
    depth->setSpacing(4);
    // Empty until refresh() fills it in from the driver's depth.
    caption_ = caption(QString(), depthRow_);
    caption_->setObjectName(QStringLiteral("qv-auto-depth-caption"));
    depth->addWidget(caption_);
    FaderInputs in;
    in.accessibilityLabel = "Depth";
    in.value = [driverOf] {
        AutoPlayerDriver* d = driverOf;
        return d ? d->movementDepth() : 0.25f;
    };
    in.setValue = [driverOf](float v) {
        if (AutoPlayerDriver* d = driverOf) d->setMovementDepth(v);
    };
    in.defaultValue = 0.25f;
    in.tint = OvTheme::bloom;
    in.fineEnabled = true;
    depth_ = new OrvaneFader(std::move(in), depthRow_);
    depth->addWidget(depth_);
    column->addWidget(depthRow_);

    // Subscribed last, because refresh() uses the switch, caption, row and fader without checking
    // for null. The first subscription keeps its initial delivery, which fills the section in; no
    // other call here does so.
    bag_.push_back(driver_.subscribeMovementOn([this](const bool&) { refresh(); }));
    bag_.push_back(driver_.subscribeMovementDepth([this](const float&) { refresh(); }, {.dropFirst = 1}));
}

QString MovementSection::depthCaption() const { return caption_->text(); }

// Runs for outside changes and for the section's own: dragging the fader sets the driver's depth,
// whose publication comes back here and updates the caption.
void MovementSection::refresh() {
    switch_->setChecked(driver_.movementOn());
    caption_->setText(QString::fromStdString(AutoConfigTexts::depthCaption(driver_.movementDepth())));
    // The depth row exists only while movement is on (no space kept for it).
    depthRow_->setVisible(driver_.movementOn());
    // The fader reads the depth through its value callback, so it needs only a repaint and no new
    // value.
    depth_->update();
}

// ---- follow host transport ----

AutoFollowTransportRow::AutoFollowTransportRow(AutoPlayerDriver& driver, bool forcesSwitchStyle,
                                               QWidget* parent)
    : QWidget(parent), driver_(driver), forcesSwitchStyle_(forcesSwitchStyle) {
    setObjectName(QStringLiteral("qv-auto-follow-host"));
    // Asked once, at construction: a row made without a host tempo stays empty. This path creates
    // no switch, which is why mouseReleaseEvent checks switch_ first.
    if (!driver_.hasLiveHostTempo()) {
        // The application has no host transport to follow: no row at all.
        setFixedSize(0, 0);
        // An explicit hide() also keeps the row hidden when its parent is shown.
        hide();
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OrvaneSwitch::kLabelGap);
    // This port draws the kit's switch in both styles; the flag is kept for the callers that ask.
    switch_ = new OrvaneSwitch(QStringLiteral("FOLLOW HOST TRANSPORT"), OrvaneSwitch::Size::small,
                               ovColor(OvTheme::bloom), false, this);
    AutoPlayerDriver* driverOf = &driver_;
    QObject::connect(switch_, &QAbstractButton::clicked, this, [driverOf](bool on) {
        if (AutoPlayerDriver* d = driverOf) d->setFollowsHostTransport(on);
    });
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(2);
    labels->addWidget(caption(QStringLiteral("FOLLOW HOST TRANSPORT"), this));
    auto* hint = new QLabel(QStringLiteral("Plays while the host does"), this);
    hint->setFont(ovFont(9, OvWeight::regular, OvFontDesign::monospaced));
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, ovColor(OvTheme::inkFaint));
    hint->setPalette(palette);
    labels->addWidget(hint);
    row->addLayout(labels);
    row->addStretch(1);
    // Only sets the checked state, which does not emit clicked, so the value is not sent back to
    // the driver.
    follows_ = driver_.subscribeFollowsHostTransport([this](const bool& on) { switch_->setChecked(on); });
}

void AutoFollowTransportRow::mouseReleaseEvent(QMouseEvent* event) {
    // The two lines of text are the switch's label: a click on them switches it too.
    if (switch_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        switch_->click();
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace MirelumeApp
