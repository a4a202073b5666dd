#include "kit/QvPopover.h"

#include "kit/DarkAppearance.h"
#include "kit/DesktopPointerRegistry.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/ScreenRoom.h"
#include "model/OvTheme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace MirelumeApp {

QvPopover::QvPopover(QString objectName, ContentMaker makeContent, std::function<void()> closed,
                     QWidget* owner, Arrow arrow)
    // A window of its own even when the owner sits in a panel shown through a graphics proxy (which
    // would otherwise draw it into its scene).
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::BypassGraphicsProxyWidget),
      makeContent_(std::move(makeContent)), closed_(std::move(closed)), arrow_(arrow) {
    setObjectName(objectName);
    setAttribute(Qt::WA_TranslucentBackground);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(objectName + QStringLiteral("-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->viewport()->setAutoFillBackground(false);
    applyDarkAppearance(scroll_->verticalScrollBar());
    // Where the content is cut, the wheel scrolls it.
    DesktopPointerRegistry::letWheelScroll(this);
}

QvPopover::~QvPopover() {
    // Going with its owner is not a closing the owner should hear about.
    closed_ = nullptr;
    if (isVisible()) hide();
    delete content_;
}

void QvPopover::open(QWidget* anchor, Attach attach) {
    if (isVisible()) return;
    // Nothing to hang from (no anchor, or one out of sight): the opening ends at once.
    if (!anchor || !anchor->isVisible()) {
        if (closed_) closed_();
        return;
    }
    // What an earlier opening left (its deletion may still be waiting) goes now.
    delete content_;
    content_ = makeContent_ ? makeContent_() : nullptr;
    attach_ = attach;
    if (content_) {
        // The scroll area makes its widget fill its background; the content keeps its own choice
        // (most draw on the popover's shape).
        const bool fills = content_->autoFillBackground();
        scroll_->setWidget(content_);
        content_->setAutoFillBackground(fills);
        // Content that changes its size while shown (an export's states) is fitted again.
        content_->installEventFilter(this);
    }
    fit(anchor);
    if (content_) content_->show();
    show();
    raise();
    activateWindow();
    if (content_ && !content_->focusWidget()) setFocus(Qt::PopupFocusReason);
}

void QvPopover::fit(QWidget* anchor) {
    // Resizing the content below reports back here; one fitting at a time.
    if (fitting_ || !anchor) return;
    fitting_ = true;
    anchor_ = anchor;
    QSize size(0, 0);
    if (content_) {
        size = content_->sizeHint().expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
        size = size.expandedTo(QSize(0, 0));
        // Content that wraps (a grid of chips) is as tall as it needs at that width.
        if (content_->hasHeightForWidth()) {
            const int h = content_->heightForWidth(size.width());
            if (h > 0) size.setHeight(std::clamp(h, content_->minimumHeight(), content_->maximumHeight()));
        }
    }
    QRect hangsFrom = globalBounds(anchor);
    if (attach_ == Attach::bottomEdge)
        hangsFrom = QRect(hangsFrom.left(), hangsFrom.bottom() + 1, hangsFrom.width(), 0);
    PopoverRequest request;
    request.anchor = toPlacement(hangsFrom);
    request.room = toPlacement(availableRoom(anchor));
    request.contentWidth = size.width();
    request.contentHeight = size.height();
    request.arrow = kArrow;
    request.align = arrow_ == Arrow::centred ? PopoverAlign::centred : PopoverAlign::leading;
    request.leadingArrowX = kLeadingArrowX;
    request.arrowMargin = static_cast<int>(kCornerRadius) + kArrow;
    request.scrollBarWidth = scroll_->verticalScrollBar()->sizeHint().width();
    const PopoverPlacement placed = placePopover(request);
    pointsUp_ = placed.side == PopoverSide::below;
    arrowX_ = placed.arrowX;
    setGeometry(fromPlacement(placed.frame));
    scroll_->setVerticalScrollBarPolicy(placed.scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroll_->setGeometry(0, pointsUp_ ? kArrow : 0, placed.frame.width, placed.contentHeight);
    if (content_) content_->resize(size);
    update();
    fitting_ = false;
}

bool QvPopover::eventFilter(QObject* watched, QEvent* event) {
    // The content's own layout changed (its items came or went), or it took another size itself.
    const bool resized = event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize;
    if (watched == content_ && resized && isVisible() && anchor_) fit(anchor_);
    return QWidget::eventFilter(watched, event);
}

bool QvPopover::event(QEvent* event) {
    // The content asked for another size.
    if (event->type() == QEvent::LayoutRequest && isVisible() && anchor_ && content_) fit(anchor_);
    return QWidget::event(event);
}

void QvPopover::dismiss() {
    if (isVisible()) close();
}

void QvPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal top = pointsUp_ ? kArrow : 0;
    QPainterPath shape = continuousRoundedRect(QRectF(0, top, width(), height() - kArrow), kCornerRadius);
    QPainterPath tip;
    if (pointsUp_) {
        tip.moveTo(arrowX_ - kArrow, kArrow + 0.5);
        tip.lineTo(arrowX_, 0);
        tip.lineTo(arrowX_ + kArrow, kArrow + 0.5);
    } else {
        const qreal base = height() - kArrow - 0.5;
        tip.moveTo(arrowX_ - kArrow, base);
        tip.lineTo(arrowX_, height());
        tip.lineTo(arrowX_ + kArrow, base);
    }
    tip.closeSubpath();
    shape = shape.united(tip);
    p.fillPath(shape, ovColor(OvTheme::background));
    p.strokePath(shape, QPen(ovColor(OvTheme::cardEdgeLight), 1));
}

void QvPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QvPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The content may be what asked for the closing (a button inside it): it goes on the next turn.
    if (content_) {
        content_->hide();
        // Out of the scroll area first, which would otherwise delete it at once on the next opening.
        content_->removeEventFilter(this);
        scroll_->takeWidget();
        content_->setParent(this);
        content_->deleteLater();
        content_ = nullptr;
    }
    if (closed_) closed_();
}

} // namespace MirelumeApp
