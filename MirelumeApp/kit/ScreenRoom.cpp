#include "kit/ScreenRoom.h"

#include "kit/DarkAppearance.h"
#include "kit/ProxyCrossing.h"

#include <QDialog>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace MirelumeApp {

QRect globalBounds(const QWidget* widget) {
    if (!widget) return {};
    // Both corners mapped: a panel shown scaled through a proxy is smaller on screen than its size.
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    const QPoint bottomRight = widget->mapToGlobal(QPoint(widget->width(), widget->height()));
    return QRect(topLeft, QSize(std::max(0, bottomRight.x() - topLeft.x()),
                                std::max(0, bottomRight.y() - topLeft.y())));
}

QRect availableRoom(const QWidget* widget) {
    QScreen* screen = nullptr;
    if (widget) {
        screen = QGuiApplication::screenAt(globalBounds(widget).center());
        if (!screen) screen = widget->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QWidget* presentingWindow(QWidget* widget) {
    QWidget* top = widget ? widget->window() : nullptr;
    // Panels may nest proxies (a fitted panel inside a cover inside a fitted arrangement).
    for (int depth = 0; top && depth < 8; ++depth) {
        QGraphicsView* view = viewEmbedding(top);
        if (!view) break;
        top = view->window();
    }
    return top;
}

void attachOwnWindow(QWidget* window, QWidget* owner) {
    if (window) window->setParent(owner, window->windowFlags() | Qt::BypassGraphicsProxyWidget);
}

QRect sheetGeometry(const QWidget* owner, QSize wanted) {
    // In global pixels: inside a plug-in the editor's window sits in a host's window. Room is kept
    // for the frame the window system gives a window like the owner.
    QRect room = availableRoom(owner);
    const QRect window = owner ? globalBounds(owner) : room;
    if (owner && owner->isWindow()) {
        const QRect frame = owner->frameGeometry();
        const QRect inner = owner->geometry();
        room.adjust(inner.left() - frame.left(), inner.top() - frame.top(), inner.right() - frame.right(),
                    inner.bottom() - frame.bottom());
    }
    return fromPlacement(placeSheet(toPlacement(window), toPlacement(room), wanted.width(), wanted.height()));
}

void presentOverPopovers(QDialog* dialog, QWidget* owner) {
    if (!dialog) return;
    dialog->setWindowFlags(Qt::Popup);
    attachOwnWindow(dialog, owner);
    applyDarkAppearance(dialog);
    // Over the editor's window (the first one up the chain that is not a popup itself).
    QWidget* editor = presentingWindow(owner);
    while (editor && editor->windowType() == Qt::Popup && editor->parentWidget())
        editor = presentingWindow(editor->parentWidget());
    dialog->setGeometry(sheetGeometry(editor, dialog->sizeHint()));
    dialog->show();
    dialog->activateWindow();
}

PlacementRect toPlacement(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QRect fromPlacement(const PlacementRect& r) { return QRect(r.x, r.y, r.width, r.height); }

} // namespace MirelumeApp
