/*
 * Shows a recorded tape as a live drawing with controls for its sync, format, length and freeze.
 * The view owns one model, and the canvas draws from the same object by reference. An edit on a
 * chip, fader or the sync toggle goes to the model first and then through `refresh()`, which
 * copies the model's state back into the controls. Which optional controls exist is settled once,
 * in the constructor, from the inputs; after that `refresh()` can show or hide them but not create
 * them. Two timers run between show and hide: one redraws the canvas, the other refreshes the
 * controls.
 */
#include "panels/buffer/BufferWaveformView.h"

#include "panels/particles/CloudControls.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneFader.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "kit/model/OvType.h"

#include "OrvaneKit/CloudModesDistribution.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "panels/particles/CloudPanelText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <cmath>

namespace MirelumeApp {

using cloudtext::monoFont;
using cloudtext::textLabel;

namespace {

class Bar final : public QWidget {
public:
    explicit Bar(QWidget* parent) : QWidget(parent) { setFixedSize(3, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ovColor(OvTheme::accent));
        p.drawRoundedRect(QRectF(rect()), 1, 1);
    }
};

// The SYNC label in its on look, not a button.
class SyncIndicator final : public QWidget {
public:
    explicit SyncIndicator(QWidget* parent) : QWidget(parent) {
        // The word is painted rather than held by a label, so this name is what a screen reader
        // gets.
        setAccessibleName(QStringLiteral("Buffer synced, set by the Particles CLOCK switch"));
        setFont(monoFont(9, OvWeight::semibold, 0));
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // The text has 7 points of room on either side and 3 above and below. `toSize()` rounds to
        // the nearest whole number, so 38.4 would become 38 and cut into that room; the extra
        // pixel makes it 39.
        return QSizeF(fm.horizontalAdvance(QStringLiteral("SYNC")) + 14, fm.height() + 6).toSize() +
               QSize(1, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ovColor(OvTheme::accent));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setPen(ovColor(OvTheme::scopeBg));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("SYNC"));
    }
};

} // namespace

// ---- the freeze pill ----

FreezeWaveformPill::FreezeWaveformPill(OvBinding<bool> isOn, QWidget* parent)
    : QAbstractButton(parent), isOn_(std::move(isOn)) {
    setObjectName(QStringLiteral("qv-freeze-pill"));
    setAccessibleName(QStringLiteral("Freeze"));
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(monoFont(9, OvWeight::semibold, 0.5));
    // A checkable button flips its own checked state before `clicked` is emitted. The `sync()` at
    // the end therefore sets the look back to what the binding says, which matters when the
    // binding has no setter or did not take the new value.
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (isOn_.get && isOn_.set) isOn_.set(!isOn_.get());
        sync();
    });
    sync();
}

void FreezeWaveformPill::sync() {
    // A binding without a getter reads as off. `setChecked` does not emit `clicked`, so following
    // the binding here cannot write back into it.
    setChecked(isOn_.get && isOn_.get());
    update();
}

QSize FreezeWaveformPill::sizeHint() const {
    const QFontMetricsF fm(font());
    // From the left: 7 of padding, 10 for the symbol, 4 of gap, the text, 7 of padding.
    // `paintEvent` repeats these numbers (symbol centre at 12, text from 21), so the two have to
    // change together.
    return QSizeF(7 + 10 + 4 + fm.horizontalAdvance(QStringLiteral("FREEZE")) + 7, fm.height() + 6).toSize() +
           QSize(1, 0);
}

void FreezeWaveformPill::paintEvent(QPaintEvent*) {
    const bool on = isChecked();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? ovColor(OvTheme::freeze) : ovColor(OvTheme::scopeBg, 0.6));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    const QColor ink = ovColor(on ? OvTheme::scopeBg : OvTheme::freeze);
    paintSymbol(p, QStringLiteral("snowflake"), QPointF(7 + 5, height() / 2.0), 9, ink);
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRectF(7 + 10 + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("FREEZE"));
}

// ---- the canvas ----

TapeCanvas::TapeCanvas(BufferWaveformModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("qv-tape-canvas"));
    setFixedHeight(static_cast<int>(BufferWaveformModel::kCanvasHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TapeCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The model hears of the drag at each tick because Qt sends no move events while the pointer
    // rests. There is no check for a drag here, so `holdDrag()` is also called when no button is
    // down.
    timer_ = foundation::MainQueue::main().startTimer(BufferWaveformModel::kFrameSeconds, [this] {
        model_.holdDrag();
        update();
    });
}

void TapeCanvas::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.cancel();
}

void TapeCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The press already counts as the drag's first position, so a click without any movement
    // reaches the model too.
    model_.dragChanged(event->position().x(), width());
    update();
}

void TapeCanvas::mouseMoveEvent(QMouseEvent* event) {
    // In a move event `button()` is always `NoButton`, so the held buttons are tested instead. Qt
    // keeps sending moves to the pressed widget when the pointer leaves it, so x can be below 0 or
    // beyond the width; it is passed on unclamped.
    if (!(event->buttons() & Qt::LeftButton)) return;
    model_.dragChanged(event->position().x(), width());
    update();
}

void TapeCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button while the left one is still held leaves the drag running.
    if (event->button() != Qt::LeftButton) return;
    model_.dragEnded();
    update();
}

void TapeCanvas::paintGround(QPainter& p, double w, double h, double dpr) {
    const QSize pixels(static_cast<int>(std::ceil(w * dpr)), static_cast<int>(std::ceil(h * dpr)));
    // Pixel size and ratio are the layer's whole key. The ratio counts by itself because the layer
    // is drawn in points: the same number of pixels at another ratio holds another geometry.
    // Anything further the ground should depend on has to join this test, or the old layer stays.
    if (ground_.size() != pixels || ground_.devicePixelRatio() != dpr) {
        ground_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        ground_.setDevicePixelRatio(dpr);
        // A new `QImage` has undefined contents, and the corners outside the rounded shape are not
        // painted over, so they must be cleared first.
        ground_.fill(Qt::transparent);
        QPainter g(&ground_);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(ovColor(OvTheme::cardEdgeLight, 0.35), 1));
        g.setBrush(ovColor(OvTheme::scopeBg));
        // The half-point inset puts the 1-point outline wholly inside the canvas: centred on 0.5,
        // it covers 0 to 1.
        g.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 8, 8);
        g.setPen(QPen(ovColor(OvTheme::inkFaint, 0.15), 0.5));
        g.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
    }
    p.drawImage(QPointF(0, 0), ground_);
}

void TapeCanvas::paintEnvelope(QPainter& p, double w, double h, double dpr) {
    const int columns = static_cast<int>(std::ceil(w * dpr));
    const int rows = static_cast<int>(std::ceil(h * dpr));
    const auto [first, last] =
        BufferWaveformModel::envelopeCoverage(frame_.upper, frame_.mid, dpr, columns, rows, coverage_);
    // An empty range means no row is to be filled; the edge line below is drawn all the same.
    if (first <= last) {
        if (envelope_.width() != columns || envelope_.height() != rows)
            envelope_ = QImage(columns, rows, QImage::Format_ARGB32_Premultiplied);
        // The accent from 0.45 at the top to 0.14 at the foot, read at each row's centre as a
        // vertical linear gradient over the canvas is.
        const OvRgb accent = OvTheme::accent;
        for (int row = first; row <= last; ++row) {
            // With h = 78 at ratio 1, row 39 has its centre at 39.5, so t is 0.506 and alpha
            // 0.293. The clamp is for rounded-up rows: at ratio 1.3, 101.4 becomes 102 rows, and
            // the last centre, 101.5 / 1.3 = 78.08, lies just past the foot.
            const double t = std::clamp((row + 0.5) / dpr / h, 0.0, 1.0);
            const double alpha = 0.45 + (0.14 - 0.45) * t;
            // The row's colour premultiplied; a pixel takes its share of it, as a coverage-weighted
            // fill does.
            const QRgb full =
                qRgba(static_cast<int>(accent.r * alpha + 0.5), static_cast<int>(accent.g * alpha + 0.5),
                      static_cast<int>(accent.b * alpha + 0.5), static_cast<int>(255 * alpha + 0.5));
            // Two channels are scaled by one multiplication, each in its own 16-bit lane. The
            // largest product, 255 * 256 = 65280, still fits in 16 bits, so no carry spills into
            // the neighbouring channel.
            const quint32 redBlue = full & 0x00ff00ffu;
            const quint32 alphaGreen = (full >> 8) & 0x00ff00ffu;
            auto* line = reinterpret_cast<QRgb*>(envelope_.scanLine(row));
            const float* share =
                coverage_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
            for (int col = 0; col < columns; ++col) {
                const float c = share[col];
                if (c <= 0.0f) {
                    // Zero has to be written, not skipped, because the image is reused and may
                    // still hold an earlier frame's pixel here.
                    line[col] = 0;
                } else if (c >= 1.0f) {
                    line[col] = full;
                } else {
                    // The share becomes a factor from 0 to 256, so that dividing by 256 is a plain
                    // shift. A share of 0.5 gives 128, and one just under 1 rounds to 256, which
                    // leaves the colour whole.
                    const auto k = static_cast<quint32>(c * 256.0f + 0.5f);
                    // Red and blue are shifted back down after the product. Alpha and green were
                    // moved down a byte beforehand, so their products already stand in the right
                    // place and only need the mask. For example, alpha 115 with k = 128 gives
                    // 14720, whose upper byte is 57.
                    line[col] = (((redBlue * k) >> 8) & 0x00ff00ffu) | ((alphaGreen * k) & 0xff00ff00u);
                }
            }
        }
        // Only the rows written this time are drawn; the others may hold an older frame. The
        // source is in pixels and the target in points, so each image pixel lands on one device
        // pixel: at ratio 2, rows 20 to 99 go to y = 10 with a height of 40.
        p.drawImage(QRectF(0, first / dpr, columns / dpr, (last - first + 1) / dpr), envelope_,
                    QRectF(0, first, columns, last - first + 1));
    }
    // The upper contour is stroked after the fill so that the line lies on top of it. The polygon
    // is a member, so its storage can serve again in the next frame.
    edge_.resize(static_cast<qsizetype>(frame_.upper.size()));
    for (std::size_t i = 0; i < frame_.upper.size(); ++i)
        edge_[static_cast<qsizetype>(i)] = QPointF(frame_.upper[i].x, frame_.upper[i].y);
    p.setPen(QPen(ovColor(OvTheme::accent, 0.7), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(edge_);
}

void TapeCanvas::paintEvent(QPaintEvent*) {
    const double w = width();
    const double h = height();
    // This comes first because `paintEnvelope` and everything below read `frame_`. It is kept
    // after painting for `lastFrame()`.
    frame_ = model_.frame(w, h, scratch_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pixels per point of whatever is painted into: the screen's ratio, or that of an image
    // the widget is rendered into.
    const QTransform toDevice = p.deviceTransform();
    // The painter's scale is used only if it is positive and equal in both directions, with no
    // rotation or shear. For any other transform one number could not describe the pixels, so the
    // widget's own ratio stands in.
    const double dpr =
        toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m11() == toDevice.m22()
            ? toDevice.m11()
            : devicePixelRatioF();
    // The order is the stacking: the ground would cover whatever was painted before it, and the
    // playheads come last so that they stay on top of the write line and its label.
    paintGround(p, w, h, dpr);
    if (frame_.upper.size() >= 2) paintEnvelope(p, w, h, dpr);

    QPen write(frame_.frozen ? ovColor(OvTheme::freeze, 0.9) : ovColor(OvTheme::inkPrimary, 0.85),
               frame_.frozen ? 1.5 : 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths, so at width 1 this is 2 points on and 2 off. The flat cap
    // keeps the gaps at that size; a square cap would lengthen each dash by half a width at both
    // ends.
    if (!frame_.frozen) write.setDashPattern({2.0, 2.0});
    write.setMiterLimit(10);
    p.setPen(write);
    p.drawLine(QPointF(frame_.writeX, 0), QPointF(frame_.writeX, h));
    // The texts are laid out once per canvas: each frame only draws them centred where they belong.
    if (!texts_) {
        texts_ = std::make_unique<Texts>();
        texts_->labelFont = monoFont(7, OvWeight::semibold, 0);
        texts_->number = monoFont(7, OvWeight::bold, 0);
        texts_->labels = {QStaticText(QStringLiteral("REC")), QStaticText(QStringLiteral("FROZEN"))};
        // Each text is prepared with the font it is later drawn in. Qt lays a static text out
        // again if the painter's font differs, and the centring below takes its `size()` from this
        // layout.
        for (QStaticText& t : texts_->labels) t.prepare(QTransform(), texts_->labelFont);
        texts_->numbers = {QStaticText(QStringLiteral("1")), QStaticText(QStringLiteral("2")),
                           QStaticText(QStringLiteral("3"))};
        for (QStaticText& t : texts_->numbers) t.prepare(QTransform(), texts_->number);
    }
    const QFont& labelFont = texts_->labelFont;
    const QFont& number = texts_->number;
    const auto& labels = texts_->labels;
    const auto& numbers = texts_->numbers;
    const QStaticText& label = labels[frame_.frozen ? 1 : 0];
    p.setFont(labelFont);
    p.setPen(ovColor(frame_.frozen ? OvTheme::freeze : OvTheme::inkDim));
    p.drawStaticText(QPointF(frame_.labelCentre.x - label.size().width() / 2,
                             frame_.labelCentre.y - label.size().height() / 2),
                     label);

    for (const TapeFrame::Head& head : frame_.heads) {
        const QColor tint = ovColor(head.tint);
        const double x = head.x;
        p.setPen(QPen(tint, 1.5));
        p.drawLine(QPointF(x, 0), QPointF(x, h));
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        // The marker shows the direction of play: a triangle pointing right, its mirror image
        // pointing left, or a block when the direction is 0. All three are centred on h - 6, and
        // the triangles reach 7 points ahead of the line but 4 behind it.
        if (head.direction > 0) {
            const QPointF tri[3] = {{x - 4, h - 11}, {x - 4, h - 1}, {x + 7, h - 6}};
            p.drawPolygon(tri, 3);
        } else if (head.direction < 0) {
            const QPointF tri[3] = {{x + 4, h - 11}, {x + 4, h - 1}, {x - 7, h - 6}};
            p.drawPolygon(tri, 3);
        } else {
            p.drawRect(QRectF(x - 5, h - 10, 10, 8));
        }
        // Indices count from 0 while the digits start at 1. The remainder keeps the lookup inside
        // the three prepared texts, so index 3 would show "1" again.
        const QStaticText& digit = numbers[static_cast<std::size_t>(head.index) % numbers.size()];
        p.setFont(number);
        p.setPen(Qt::black);
        p.drawStaticText(QPointF(x - digit.size().width() / 2, h - 5 - digit.size().height() / 2), digit);
    }
}

// ---- the view ----

BufferWaveformView::BufferWaveformView(BufferWaveformInputs inputs, QWidget* parent)
    : QWidget(parent), model_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-buffer-waveform"));
    // The argument has been moved into the model, so everything from here on reads the model's
    // copy.
    const BufferWaveformInputs& in = model_.inputs();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new Bar(header), 0, Qt::AlignVCenter);
    headerRow->addWidget(
        textLabel(QStringLiteral("BUFFER"), monoFont(12, OvWeight::bold, 0.5), OvTheme::inkDim, header), 0,
        Qt::AlignVCenter);
    // Both sync widgets are made here, and `refresh()` decides which may be seen. Without a patch
    // neither exists, nor do the length controls in either place, so their pointers stay null.
    if (in.patch) {
        syncToggle_ = new CloudPill(QStringLiteral("SYNC"), header);
        syncToggle_->setSelectedFill(OvTheme::accent);
        syncToggle_->setFont(monoFont(9, OvWeight::semibold, 0));
        QObject::connect(syncToggle_, &QAbstractButton::clicked, this, [this] {
            model_.toggleSync();
            refresh();
        });
        headerRow->addWidget(syncToggle_, 0, Qt::AlignVCenter);
        syncIndicator_ = new SyncIndicator(header);
        headerRow->addWidget(syncIndicator_, 0, Qt::AlignVCenter);
        if (in.lengthPlacement == BufferLengthPlacement::header) buildLength(header, true);
    }
    headerRow->addStretch(1);
    column->addWidget(header);

    // When the row is not built, the entries of `chips_` stay null; `refresh()` skips them and
    // `tapeChip()` returns null.
    if (in.showsTapeRow && OrvaneKit::CloudModesDistribution::tapeVisible() && in.patch) {
        tapeRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(tapeRow_);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(8);
        row->addWidget(textLabel(QStringLiteral("TAPE"), monoFont(9, OvWeight::semibold, 0.5),
                                 OvTheme::inkFaint, tapeRow_),
                       0, Qt::AlignVCenter);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(4);
        for (int m = 0; m < 4; ++m) {
            auto* chip = new CloudPill(
                QString::fromLatin1(BufferWaveformModel::tapeLabels[static_cast<std::size_t>(m)]), tapeRow_);
            chip->setSelectedFill(OvTheme::accent);
            QObject::connect(chip, &QAbstractButton::clicked, this, [this, m] {
                model_.setTapeMode(m);
                refresh();
                // Redrawn once the lock-out is over (posted after the model's own job).
                foundation::MainQueue::main().postAfter(BufferWaveformModel::kLockOutSeconds,
                                                        [guard = QPointer<BufferWaveformView>(this)] {
                                                            // The posted job is not tied to the view's life, so
                                                            // the guarded pointer, null once the view is
                                                            // deleted, is tested before use.
                                                            if (guard) guard->refresh();
                                                        });
            });
            chips_[static_cast<std::size_t>(m)] = chip;
            chips->addWidget(chip);
        }
        row->addLayout(chips);
        row->addStretch(1);
        column->addWidget(tapeRow_);
    }

    auto* canvasBox = new QWidget(this);
    auto* canvasRow = new QHBoxLayout(canvasBox);
    canvasRow->setContentsMargins(12, 0, 12, 0);
    canvas_ = new TapeCanvas(model_, canvasBox);
    canvasRow->addWidget(canvas_);
    if (in.freezeOn) {
        // The pill is a child of the canvas and in no layout, so it floats over the tape. Nothing
        // else would give it a size, hence `adjustSize()`; `refresh()` needs that width to place
        // it.
        pill_ = new FreezeWaveformPill(*in.freezeOn, canvas_);
        pill_->adjustSize();
    }
    column->addWidget(canvasBox);

    if (in.lengthPlacement == BufferLengthPlacement::belowWaveform && in.patch) {
        lengthRow_ = new QWidget(this);
        buildLength(lengthRow_, false);
        column->addWidget(lengthRow_);
    }
    column->addStretch(1);

    // The first value is dropped because the constructor ends with a `refresh()` of its own; later
    // changes of the clock switch between toggle and indicator and may change the length shown.
    if (in.clockStore)
        watches_.push_back(in.clockStore->clock.subscribe(
            [this](const OrvaneKit::ParticlesClock&) { refresh(); }, {.dropFirst = 1}));
    refresh();
}

void BufferWaveformView::buildLength(QWidget* host, bool header) {
    // In the header the controls join the row that is already there, so the host must have its box
    // layout before this call. Otherwise a new row is installed on the host, which then needs its
    // own margins and spacing.
    QBoxLayout* row = header ? static_cast<QBoxLayout*>(host->layout()) : new QHBoxLayout(host);
    if (!header) {
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(10);
    }
    row->addWidget(textLabel(QString::fromStdString(OvType::controlName("LEN")),
                             monoFont(9, OvWeight::semibold, 0), OvTheme::inkFaint, host),
                   0, Qt::AlignVCenter);
    // The faders get their values through callbacks into the model, so a drag runs from `setValue`
    // to the model and back through `refresh()`. Both carry the same accessible label because they
    // stand for one setting, and only one is shown at a time.
    FaderInputs division;
    division.accessibilityLabel = "Buffer length";
    division.value = [this] { return model_.state.bufDiv; };
    division.setValue = [this](float p) {
        model_.setDivision(p);
        refresh();
    };
    division.defaultValue = 0.6f;
    division.tint = OvTheme::accent;
    division.detents = 6;
    // The position passed in is ignored: the text comes from the model's current state, as it does
    // for the value label.
    division.format = [this](float) { return model_.lengthText(true); };
    division.snap = [](float p) { return BufferWaveformModel::snapDivision(p); };
    divisionFader_ = new OrvaneFader(std::move(division), host);
    FaderInputs secs;
    secs.accessibilityLabel = "Buffer length";
    secs.value = [this] { return model_.state.bufLen; };
    secs.setValue = [this](float p) {
        model_.setSeconds(p);
        refresh();
    };
    secs.defaultValue = 0.80674f;
    secs.tint = OvTheme::accent;
    secs.format = [this](float) { return model_.lengthText(false); };
    secondsFader_ = new OrvaneFader(std::move(secs), host);
    // Both faders sit in the same row, and the hidden one takes no space. In the header the width
    // is fixed at 150; in its own row the visible fader stretches over what the labels leave.
    for (OrvaneFader* fader : {divisionFader_, secondsFader_}) {
        if (header)
            fader->setFixedWidth(150);
        else
            fader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(fader, header ? 0 : 1, Qt::AlignVCenter);
    }
    lengthValue_ = textLabel(QString(), monoFont(9, OvWeight::regular, 0), OvTheme::inkDim, host);
    // The minimum width keeps the fader beside it from changing size as short texts change.
    lengthValue_->setMinimumWidth(44);
    row->addWidget(lengthValue_, 0, Qt::AlignVCenter);
}

void BufferWaveformView::setInputs(BufferWaveformInputs inputs) {
    // The tokens must be compared before `setInputs` replaces the old one. Before the first show
    // there is no need to re-read, since `showEvent` will do it.
    const bool newToken = inputs.loadToken != model_.inputs().loadToken;
    model_.setInputs(std::move(inputs));
    if (newToken && shownOnce_) model_.reseed();
    refresh();
}

void BufferWaveformView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show re-reads the model; hiding and showing again keeps its state.
    if (!shownOnce_) {
        shownOnce_ = true;
        model_.reseed();
    }
    refresh();
    // While shown, the pill follows a freeze set elsewhere and the chips the end of the lock-out.
    refreshTimer_ =
        foundation::MainQueue::main().startTimer(BufferWaveformModel::kLockOutSeconds, [this] { refresh(); });
}

bool BufferWaveformView::refreshing() const { return refreshTimer_.active() || canvas_->framing(); }

void BufferWaveformView::hideEvent(QHideEvent* event) {
    refreshTimer_.cancel();
    QWidget::hideEvent(event);
}

void BufferWaveformView::refresh() {
    const BufferWaveformInputs& in = model_.inputs();
    // The clock takes over only when there is a store, its effective value is sync and the clock
    // control is visible. The toggle then hides, and the indicator takes its place only if the
    // inputs ask for it, so both can be hidden.
    const bool clockSync = in.clockStore && in.clockStore->effective() == OrvaneKit::ParticlesClock::sync &&
                           OrvaneKit::CloudModesDistribution::clockVisible();
    if (syncToggle_) {
        syncToggle_->setVisible(!clockSync);
        syncToggle_->setSelected(model_.state.bufSync);
    }
    if (syncIndicator_) syncIndicator_->setVisible(clockSync && in.showsBufferSyncIndicator);
    for (std::size_t m = 0; m < chips_.size(); ++m) {
        if (!chips_[m]) continue;
        const bool selected = static_cast<int>(m) == model_.state.tapeMode;
        chips_[m]->setSelected(selected);
        // During a format switch no chip can be clicked, but only the unselected ones are dimmed,
        // so the chosen format still stands out.
        chips_[m]->setEnabled(!model_.state.tapeSwitching);
        chips_[m]->setDimmed(model_.state.tapeSwitching && !selected);
    }
    const bool division = model_.syncedForDisplay();
    // `buildLength` makes both faders and the value label together, so one null test covers all
    // three.
    if (divisionFader_) {
        divisionFader_->setVisible(division);
        secondsFader_->setVisible(!division);
        divisionFader_->refresh();
        secondsFader_->refresh();
        lengthValue_->setText(QString::fromStdString(model_.lengthText(division)));
    }
    if (pill_) {
        pill_->sync();
        // The pill goes 6 points in from the top right corner: on a canvas 400 wide, a pill of 70
        // starts at 324. No layout does this, so after a change of width it is the next refresh
        // that moves it.
        pill_->move(canvas_->width() - pill_->width() - 6, 6);
        pill_->raise();
    }
}

} // namespace MirelumeApp
