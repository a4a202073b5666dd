#include "kit/QvPopover.h"

#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "model/OvTheme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace MirelumeApp {

QvPopover::QvPopover(QString objectName, ContentMaker makeContent, std::function<void()> closed,
                     QWidget* owner, Arrow arrow)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), makeContent_(std::move(makeContent)),
      closed_(std::move(closed)), arrow_(arrow) {
    setObjectName(objectName);
    setAttribute(Qt::WA_TranslucentBackground);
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
        content_->setParent(this);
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
    QSize size(0, 0);
    if (content_) {
        size = content_->sizeHint().expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
        size = size.expandedTo(QSize(0, 0));
    }
    resize(size.width(), size.height() + kArrow);
    place(anchor, attach_);
    if (content_) content_->setGeometry(0, pointsUp_ ? kArrow : 0, size.width(), size.height());
    update();
}

bool QvPopover::eventFilter(QObject* watched, QEvent* event) {
    // The content's own layout changed (its items came or went).
    if (watched == content_ && event->type() == QEvent::LayoutRequest && isVisible() && anchor_) fit(anchor_);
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

void QvPopover::place(QWidget* anchor, Attach attach) {
    anchor_ = anchor;
    const QRect bounds(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect room =
        screen ? screen->availableGeometry() : QRect(bounds.topLeft(), QSize(1 << 20, 1 << 20));
    const int centreX = bounds.x() + bounds.width() / 2;

    int x = arrow_ == Arrow::centred ? centreX - width() / 2 : centreX - kLeadingArrowX;
    x = std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - width()));
    // The arrow stays off the rounded corners, wherever the screen's edge pushed the panel.
    const int arrowMin = static_cast<int>(kCornerRadius) + kArrow;
    arrowX_ = std::clamp(centreX - x, arrowMin, std::max(arrowMin, width() - arrowMin));

    int y = bounds.y() + bounds.height();
    pointsUp_ = true;
    const bool noRoomBelow = y + height() > room.bottom() + 1;
    if (attach == Attach::bounds && noRoomBelow && bounds.y() - height() >= room.top()) {
        y = bounds.y() - height();
        pointsUp_ = false;
    }
    move(x, y);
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
        content_->deleteLater();
        content_ = nullptr;
    }
    if (closed_) closed_();
}

} // namespace MirelumeApp
