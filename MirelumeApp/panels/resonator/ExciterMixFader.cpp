/*
 * Shows a one-dimensional slider whose value lives behind the model's inputs; no copy is held
 * here. The channel widget takes the mouse, turns a position into a distance along the axis and
 * hands it to the model, and when the model answers true the fader schedules a repaint. Painting
 * then reads the value back from the model and draws track, fill and thumb at the channel's
 * geometry. The axis decides the layout direction, which coordinate of the pointer counts and how
 * spans become rectangles, so these must switch together.
 */
#include "panels/resonator/ExciterMixFader.h"

#include "kit/KitAccessibility.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace MirelumeApp {

namespace {

bool horizontal(const ExciterMixFaderModel& m) { return m.inputs().axis == ExciterMixAxis::horizontal; }

} // namespace

// A letter at the end of the channel. Painted rather than a label, so the fader stays one
// accessible element.
class ExciterMixFader::Letter final : public QWidget {
public:
    Letter(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        // Presses on a letter fall through to the fader, which handles no mouse events, so they
        // leave the value alone.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        font_ = ovFont(ExciterMixFaderModel::kLetterSize, OvWeight::bold, OvFontDesign::monospaced);
        const QFontMetricsF fm(font_);
        // `toSize()` rounds to the nearest pixel, so an advance of 6.4 would give 6 and clip the
        // glyph; the extra pixel makes it 7.
        setFixedSize(QSizeF(fm.horizontalAdvance(text_), fm.height()).toSize() + QSize(1, 0));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(ovColor(OvTheme::inkFaint));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QFont font_;
};

// The input area between the letters. It paints nothing itself, but its geometry sets the scale
// for both pointing and drawing.
class ExciterMixFader::Channel final : public QWidget {
public:
    explicit Channel(ExciterMixFader* fader) : QWidget(fader), fader_(fader) {}

    double length() const { return horizontal(fader_->model_) ? width() : height(); }

protected:
    // Moves the value to the pressed point itself, with no grab offset for the thumb.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        dragging_ = true;
        moveTo(e->position());
    }
    // Qt keeps sending moves while the button is held, even outside the widget, so the distance
    // passed on can be negative or beyond `length()`.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragging_) moveTo(e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) dragging_ = false;
    }
    // Qt delivers press, release, double click, release: the first press has already moved the
    // value before the default returns. `dragging_` stays false here, so moving during the second
    // click does not pull the value away again.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        if (fader_->model_.restoreDefault()) fader_->refresh();
    }

private:
    void moveTo(QPointF point) {
        const double along = horizontal(fader_->model_) ? point.x() : point.y();
        if (fader_->model_.pointerAt(along, length())) fader_->refresh();
    }
    ExciterMixFader* fader_;
    bool dragging_ = false;
};

// The channel is drawn by the fader beneath its children, not by the channel widget: the thumb's
// centre marks the value, so at either end half of it reaches past the channel's frame, which a
// child widget's painting could not.
void ExciterMixFader::paintEvent(QPaintEvent*) {
    using M = ExciterMixFaderModel;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(channel_->geometry());
    const bool flat = horizontal(model_);
    // A rectangle for a span along the axis, `thickness` across and centred across.
    const auto across = [&](ExciterMixSpan span, double thickness) {
        // For a frame at x 20, y 0 and 18 high, a span of start 30 and length 10 at thickness 4
        // gives x 50, y 7, 10 by 4.
        if (flat)
            return QRectF(frame.left() + span.start, frame.center().y() - thickness / 2.0, span.length,
                          thickness);
        return QRectF(frame.center().x() - thickness / 2.0, frame.top() + span.start, thickness, span.length);
    };
    const double L = channel_->length();
    const float value = model_.value();
    const double r = M::kTrackThickness / 2.0;

    const QRectF track = across({0, L}, M::kTrackThickness);
    p.setPen(Qt::NoPen);
    p.setBrush(ovColor(OvTheme::scopeBg, 0.7));
    p.drawRoundedRect(track, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ovColor(OvTheme::knobChamfer), 1.0));
    // The half-pixel inset keeps the one-pixel outline inside the track, and the radius shrinks
    // with it so both curves stay concentric.
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);

    const ExciterMixSpan fill = M::fillSpan(value, L);
    if (fill.length > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(ovColor(OvTheme::accent, 0.5));
        p.drawRoundedRect(across(fill, M::kTrackThickness), std::min(r, fill.length / 2), r);
    }

    // Drawn last, so the thumb covers the end of the fill.
    const ExciterMixSpan thumb = M::thumbSpan(value, L);
    p.setPen(Qt::NoPen);
    p.setBrush(ovColor(OvTheme::accentSoft));
    p.drawRoundedRect(across(thumb, M::kThumbAcross), M::kThumbRadius, M::kThumbRadius);
}

ExciterMixFader::ExciterMixFader(ExciterMixFaderInputs inputs, QWidget* parent)
    : QWidget(parent), model_(std::move(inputs)) {
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    letterA_ = new Letter(QStringLiteral("A"), this);
    channel_ = new Channel(this);
    letterB_ = new Letter(QStringLiteral("B"), this);
    layout_->addWidget(letterA_, 0, Qt::AlignCenter);
    layout_->addWidget(channel_, 1);
    layout_->addWidget(letterB_, 0, Qt::AlignCenter);
    setAccessibleName(QString::fromStdString(ExciterMixFaderModel::accessibleLabel()));
    setAccessibleValueControl(
        this,
        {[this] { return QString::fromStdString(ExciterMixFaderModel::accessibleValue(model_.value())); },
         nullptr,
         nullptr,
         {}});
    // Needs `layout_` and `channel_`, so it comes last; it also sets the direction that really
    // applies.
    applyAxis();
}

void ExciterMixFader::setInputs(ExciterMixFaderInputs inputs) {
    // Compared before the model takes the new inputs; afterwards the two would always be equal.
    const bool axisChanged = inputs.axis != model_.inputs().axis;
    model_.setInputs(std::move(inputs));
    if (axisChanged) applyAxis();
    refresh();
}

void ExciterMixFader::refresh() { update(); }

QWidget* ExciterMixFader::channel() const { return channel_; }
QWidget* ExciterMixFader::letterA() const { return letterA_; }
QWidget* ExciterMixFader::letterB() const { return letterB_; }

double ExciterMixFader::channelLength() const { return channel_->length(); }

void ExciterMixFader::applyAxis() {
    const bool flat = horizontal(model_);
    layout_->setDirection(flat ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setSpacing(static_cast<int>(ExciterMixFaderModel::spacing(model_.inputs().axis)));
    if (flat) {
        channel_->setMinimumSize(0, 0);
        channel_->setMaximumSize(QWIDGETSIZE_MAX,
                                 static_cast<int>(ExciterMixFaderModel::kMaxHorizontalChannelHeight));
        channel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else {
        channel_->setMinimumSize(0, 0);
        // Lifts the height cap the flat branch may have set; otherwise an upright channel could
        // not grow past it.
        channel_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        channel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    updateGeometry();
}

} // namespace MirelumeApp
