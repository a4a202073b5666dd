/*
 * Draws a row of choices as one strip of segments and lets the pointer or an assistive tool choose
 * among them. The selector itself just stacks an optional caption over the strip. The strip takes
 * labels, count and chosen state from a shared ChoiceList, and layout() computes the geometry
 * afresh for painting, hit testing and accessibility, so these agree. Segments are not widgets, so
 * their accessible interfaces are made on demand, registered by hand and kept by id in the strip.
 * Changed options must pass through optionsChanged(), which drops those interfaces and any
 * half-finished press.
 */
#include "kit/OrvaneSelector.h"

#include "kit/ChoicePainting.h"
#include "kit/PaintHelpers.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace MirelumeApp {
namespace {

constexpr qreal kSelectorStrokeWidth = 1;
constexpr qreal kBarHeight = 2;

// One segment as assistive tools see it: a button named by its label, selected when chosen.
class SegmentAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(SelectorStrip* strip, int index) : strip_(strip), index_(index) {}

    bool isValid() const override {
        // A tool may hold on to the interface after the strip is gone or its list has shrunk. The
        // QPointer and the index check turn that into an invalid interface, and the methods below
        // that read the choices test this first.
        return strip_ && strip_->choices() && index_ < static_cast<int>(strip_->choices()->size());
    }
    // A segment has no QObject behind it, so Qt cannot tie the interface's lifetime to one; the
    // strip registers and deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(strip_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        return QString::fromStdString(strip_->choices()->label(static_cast<std::size_t>(index_)));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // Rounds outwards to whole pixels: a segment from 33.3 to 66.6 becomes 33 to 67, 34 wide.
        const QRect local = strip_->segmentRect(index_).toAlignedRect();
        return QRect(strip_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = strip_->choices()->chosen(static_cast<std::size_t>(index_));
        s.invisible = !strip_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters because the action interface is a second base class, whose address
        // differs from that of `this`. A bare `this` as void* would be read as the wrong type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            strip_->choices()->choose(static_cast<std::size_t>(index_));
            // A press from a tool brings no mouse release, so the repaint is asked for here.
            strip_->update();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SelectorStrip> strip_;
    int index_;
};

// The strip: a grouping whose children are the segments.
class StripAccessible final : public QAccessibleWidget {
public:
    explicit StripAccessible(SelectorStrip* strip) : QAccessibleWidget(strip, QAccessible::Grouping) {}
    SelectorStrip* strip() const { return static_cast<SelectorStrip*>(widget()); }
    int childCount() const override {
        return strip()->choices() ? static_cast<int>(strip()->choices()->size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? strip()->segmentAccessible(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Compares by pointer, which works because segmentAccessible() hands out the same cached
        // interface for an index until the cache is dropped. Interfaces not yet made are created
        // along the way.
        for (int i = 0; i < childCount(); ++i)
            if (strip()->segmentAccessible(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = strip()->mapFromGlobal(QPoint(x, y));
        // segmentAt() is given only the x coordinate, so the strip's rectangle is tested as well
        // to refuse points above or below it.
        const int index = segmentAt(strip()->layout(), local.x());
        return index >= 0 && strip()->rect().contains(local) ? child(index) : nullptr;
    }
};

QAccessibleInterface* stripFactory(const QString&, QObject* object) {
    // The object's real type decides, not the class name passed in. A null answer tells Qt to go
    // on looking for another interface.
    if (auto* strip = dynamic_cast<SelectorStrip*>(object)) return new StripAccessible(strip);
    return nullptr;
}

void installStripFactory() {
    // A function-local static is initialised once, so the factory is installed a single time
    // however many strips are made.
    static const bool installed = [] {
        QAccessible::installFactory(&stripFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

SelectorStrip::SelectorStrip(std::shared_ptr<ChoiceList> choices, QColor tint, bool compact, bool hugs,
                             QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), tint_(tint), metrics_(choiceMetrics(compact)),
      hugs_(hugs) {
    installStripFactory();
    // A hugging strip keeps its natural size; otherwise it fills the width it is offered. Its height is
    // always the padded line.
    setSizePolicy(hugs ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    optionsChanged();
}

// The interfaces point back to this strip and are not its children, so they have to be deleted
// explicitly.
SelectorStrip::~SelectorStrip() { dropSegmentAccessibles(); }

void SelectorStrip::setChoices(std::shared_ptr<ChoiceList> choices) {
    choices_ = std::move(choices);
    optionsChanged();
}

void SelectorStrip::optionsChanged() {
    dropSegmentAccessibles();
    // Forgets a press begun on the old options; its release would otherwise choose whatever now
    // has the same index.
    pressed_ = -1;
    // No options: no strip at all below the caption.
    setVisible(choices_ && choices_->size() > 0);
    updateGeometry();
    update();
}

void SelectorStrip::dropSegmentAccessibles() {
    // An id of 0 marks a segment nobody has asked for yet, so there is nothing to delete.
    for (QAccessible::Id id : segmentIds_)
        if (id) QAccessible::deleteAccessibleInterface(id);
    segmentIds_.clear();
}

QAccessibleInterface* SelectorStrip::segmentAccessible(int index) {
    if (!choices_ || index < 0 || index >= static_cast<int>(choices_->size())) return nullptr;
    // The cache has one slot per option. When the counts differ, on first use or after the list
    // changed in place, it starts again with empty slots.
    if (segmentIds_.size() != choices_->size()) {
        dropSegmentAccessibles();
        segmentIds_.assign(choices_->size(), 0);
    }
    QAccessible::Id& id = segmentIds_[static_cast<std::size_t>(index)];
    // Registering hands the interface to Qt's cache, so it is released through its id and never
    // with delete.
    if (!id) id = QAccessible::registerAccessibleInterface(new SegmentAccessible(this, index));
    return QAccessible::accessibleInterface(id);
}

SelectorGeometry SelectorStrip::layout() const {
    if (!choices_) return {};
    std::vector<double> labels;
    // Labels are measured only for a hugging strip, whose segments follow their text; otherwise
    // the list stays empty and the widget's width is what counts.
    if (hugs_)
        for (std::size_t i = 0; i < choices_->size(); ++i)
            labels.push_back(choiceLabelWidth(QString::fromStdString(choices_->label(i)), metrics_));
    return layoutSelector(selectorDividers(*choices_), width(), hugs_, labels, metrics_.hugPaddingH);
}

QRectF SelectorStrip::segmentRect(int index) const {
    const SelectorGeometry g = layout();
    // A stale or negative index gives an empty rectangle, which contains no point, so a hit test
    // on it fails.
    if (index < 0 || index >= static_cast<int>(g.segments.size())) return {};
    const SegmentSpan& s = g.segments[static_cast<std::size_t>(index)];
    return QRectF(s.x, 0, s.width, height());
}

int SelectorStrip::stripHeight() const {
    return static_cast<int>(paddedLineHeight(choiceLineHeight(metrics_), metrics_.segmentPaddingV));
}

QSize SelectorStrip::sizeHint() const {
    if (!choices_ || choices_->size() == 0) return QSize(0, 0);
    // A filling strip asks for no width of its own and leaves that to the layout.
    if (!hugs_) return QSize(0, stripHeight());
    std::vector<double> labels;
    for (std::size_t i = 0; i < choices_->size(); ++i)
        labels.push_back(choiceLabelWidth(QString::fromStdString(choices_->label(i)), metrics_));
    // The layout is computed with a width of 0 here, because the natural width has to be known
    // before the widget has been given one.
    const SelectorGeometry g =
        layoutSelector(selectorDividers(*choices_), 0, true, labels, metrics_.hugPaddingH);
    return QSize(static_cast<int>(std::ceil(g.width)), stripHeight());
}

QSize SelectorStrip::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // A filling strip may be squeezed to any width, while a hugging one is not to go below its
    // natural size.
    return hugs_ ? hint : QSize(0, hint.height());
}

void SelectorStrip::paintEvent(QPaintEvent*) {
    if (!choices_ || choices_->size() == 0) return;
    const SelectorGeometry g = layout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    // sizeHint() rounds the width up, so a hugging strip's shape can be a little narrower than the
    // widget: 100.4 inside 101.
    const QRectF strip(0, 0, hugs_ ? g.width : width(), h);
    // Everything, the outline too, is clipped to the strip's rounded shape: the end segments'
    // backgrounds follow the corners and only the inner half of the outline shows.
    const QPainterPath shape = continuousRoundedRect(strip, metrics_.cornerRadius);
    p.setClipPath(shape);
    p.fillPath(shape, ovColor(OvTheme::scopeBg, 0.7));
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        const QRectF seg(g.segments[i].x, 0, g.segments[i].width, h);
        const bool chosen = choices_->chosen(i);
        if (chosen) {
            p.fillRect(seg, ovColor(OvTheme::cardSurface));
            // The tinted bar covers the bottom 2 pixels of the chosen segment. It is filled after
            // the background, which would hide it.
            p.fillRect(QRectF(seg.left(), h - kBarHeight, seg.width(), kBarHeight), tint_);
        }
        // Hugging segments include horizontal padding in their width, so it is taken off again to
        // find the label's room. Filling segments give the label their whole width.
        const qreal inset = hugs_ ? metrics_.hugPaddingH : 0.0;
        const QRectF room = seg.adjusted(inset, metrics_.segmentPaddingV, -inset, -metrics_.segmentPaddingV);
        paintChoiceLabel(p, room, QString::fromStdString(choices_->label(i)), metrics_,
                         ovColor(chosen ? OvTheme::inkPrimary : OvTheme::inkDim));
    }
    // Dividers come after the segments, so a chosen segment's background cannot cover them, and
    // the outline goes over everything.
    for (double x : g.dividers)
        p.fillRect(QRectF(x, 0, kSelectorDividerWidth, h), ovColor(OvTheme::knobChamfer, 0.7));
    p.setPen(QPen(ovColor(OvTheme::knobChamfer), kSelectorStrokeWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void SelectorStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Nothing is chosen on the press; the segment is just remembered for the release.
    pressed_ = segmentAt(layout(), event->position().x());
    event->accept();
}

void SelectorStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const int pressed = pressed_;
    // Cleared before the choice is made, so that no path out of this function leaves an old press
    // behind.
    pressed_ = -1;
    const QPointF at = event->position();
    // A click is a press and a release on the same segment; dragging away cancels it.
    if (pressed < 0 || !segmentRect(pressed).contains(at) || !choices_) return;
    // The binding's owner may replace the options from inside the write; keep them alive meanwhile.
    const std::shared_ptr<ChoiceList> choices = choices_;
    choices->choose(static_cast<std::size_t>(pressed));
    update();
}

OrvaneSelector::OrvaneSelector(std::optional<QString> title, std::shared_ptr<ChoiceList> choices, QColor tint,
                               bool compact, bool hugs, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(kCaptionSpacing));
    if (title) {
        caption_ = new SelectorCaption(*title, this);
        column->addWidget(caption_, 0, Qt::AlignLeft);
    }
    strip_ = new SelectorStrip(std::move(choices), tint, compact, hugs, this);
    // Left alignment keeps a hugging strip at its own size. An empty alignment lets a filling one
    // take the column's full width.
    column->addWidget(strip_, 0, hugs ? Qt::AlignLeft : Qt::Alignment());
    // Spare height goes to the stretch, which holds caption and strip at the top.
    column->addStretch(1);
    setSizePolicy(hugs ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OrvaneSelector::setChoices(std::shared_ptr<ChoiceList> choices) {
    // The strip does the whole update, including hiding itself when the new list is null or empty;
    // the caption stays as it was.
    strip_->setChoices(std::move(choices));
}

} // namespace MirelumeApp
