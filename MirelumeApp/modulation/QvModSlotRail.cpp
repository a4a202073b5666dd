/*
 * Builds the scrolling column with the back button, the breathe row and one row per slot, and
 * keeps the rows in step with the stored slots. Clicks are only reported through the onClose and
 * onSelect callbacks; the highlight moves when setSelectedSlot() is called. That call and changes
 * of modRevision or loadToken all end in refresh(), which reads the slots again and passes each
 * row its value and selection state.
 */
#include "modulation/QvModSlotRail.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "model/QvEngineFacade.h"
#include "modulation/QvModBreatheRow.h"
#include "modulation/QvModSlotRow.h"
#include "modulation/QvModWidgets.h"
#include "modulation/model/QvModRailRules.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace MirelumeApp {

namespace {

// sizeHint() and paintEvent() share these three values; using different ones in either would clip
// or misplace the text.
constexpr int kBackPadX = 6;
constexpr int kBackPadY = 5;
constexpr int kBackSpacing = 4;
const QString kChevron = QString::fromUtf8("\u2039");

} // namespace

QvModBackButton::QvModBackButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("BACK"));
    setAccessibleName(QStringLiteral("BACK"));
    setObjectName(QStringLiteral("qv-mod-back"));
    setToolTip(QStringLiteral("Close the modulation editor"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Measures the two texts separately because their fonts differ in size. Rounding up before adding
// the padding leaves room for fractions: a content width of 40.2 gives 41 + 12 = 53.
QSize QvModBackButton::sizeHint() const {
    const QFontMetricsF chevron(ovFont(13, OvWeight::semibold));
    const QFontMetricsF back(ovFont(11, OvWeight::semibold));
    const double width = chevron.horizontalAdvance(kChevron) + kBackSpacing + back.horizontalAdvance(text());
    const double height = std::max(chevron.height(), back.height());
    return {static_cast<int>(std::ceil(width)) + 2 * kBackPadX,
            static_cast<int>(std::ceil(height)) + 2 * kBackPadY};
}

void QvModBackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4.0, 4.0);
    p.fillPath(shape, ovColor(OvTheme::cardSurface));
    p.setPen(ovColor(OvTheme::inkPrimary));
    const QFont chevronFont = ovFont(13, OvWeight::semibold);
    const QRectF inner = QRectF(rect()).adjusted(kBackPadX, kBackPadY, -kBackPadX, -kBackPadY);
    p.setFont(chevronFont);
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, kChevron);
    // The label starts after the chevron's advance plus the gap, the same sum that sizeHint()
    // reserves.
    const double x = QFontMetricsF(chevronFont).horizontalAdvance(kChevron) + kBackSpacing;
    p.setFont(ovFont(11, OvWeight::semibold));
    p.drawText(inner.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

QvModSlotRail::QvModSlotRail(QvModSlotRailInputs inputs, QWidget* parent)
    : QScrollArea(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-mod-rail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    back_ = new QvModBackButton(content);
    QObject::connect(back_, &QAbstractButton::clicked, this, [this] {
        // The callback is optional, and calling an empty std::function would throw.
        if (inputs_.onClose) inputs_.onClose();
    });
    column->addWidget(back_);

    breathe_ = new QvModBreatheRow(inputs_.facade->autoDriver(), content);
    column->addWidget(breathe_);

    auto* divider = new QvModDivider(content);
    column->addSpacing(2);
    column->addWidget(divider);
    column->addSpacing(2);

    for (int i = 0; i < kSlots; ++i) {
        // The row receives a value read through the binding, not the binding itself, so later
        // edits reach it only through refresh(). The index is captured by value because the loop
        // variable is gone when a click arrives.
        rows_[static_cast<std::size_t>(i)] = new QvModSlotRow(
            inputs_.facade, i, slotBinding(i).get(), i == inputs_.selectedSlot,
            [this, i] {
                if (inputs_.onSelect) inputs_.onSelect(i);
            },
            content);
        column->addWidget(rows_[static_cast<std::size_t>(i)]);
    }
    column->addStretch(1);
    setWidget(content);
    // The overlay's background shows through (setWidget turns the content's filling on).
    content->setAutoFillBackground(false);

    // The current values were read above; only changes redraw.
    foundation::SubscribeOptions changes;
    changes.dropFirst = 1;
    // The rows are all built by now, which refresh() relies on since it uses each entry without a
    // null check.
    bag_.push_back(
        inputs_.facade->modRevision.subscribe([this](const std::int64_t&) { refresh(); }, changes));
    bag_.push_back(inputs_.facade->loadToken.subscribe([this](const std::int64_t&) { refresh(); }, changes));
}

QvModSlotRail::~QvModSlotRail() = default;

// Captures the shared facade and the index instead of the rail, so a binding stays usable even if
// it outlives the rail. Setting replaces the whole slot, so callers should change a copy they have
// just read.
OvBinding<OrvaneKit::OrvaneModSlot> QvModSlotRail::slotBinding(int index) {
    auto facade = inputs_.facade;
    return {[facade, index] { return QvModRailRules::slot(*facade, index); },
            [facade, index](OrvaneKit::OrvaneModSlot slot) {
                QvModRailRules::writeSlot(*facade, index, std::move(slot));
            }};
}

// Gives null for an index outside 0 to kSlots - 1, so callers must check the result.
QvModSlotRow* QvModSlotRail::row(int index) const {
    if (index < 0 || index >= kSlots) return nullptr;
    return rows_[static_cast<std::size_t>(index)];
}

// Does not call onSelect, so the owner can call this from that callback without looping. An index
// that matches no row, such as -1, leaves every row unselected.
void QvModSlotRail::setSelectedSlot(int index) {
    inputs_.selectedSlot = index;
    refresh();
}

void QvModSlotRail::refresh() {
    for (int i = 0; i < kSlots; ++i)
        rows_[static_cast<std::size_t>(i)]->refresh(slotBinding(i).get(), i == inputs_.selectedSlot);
}

} // namespace MirelumeApp
