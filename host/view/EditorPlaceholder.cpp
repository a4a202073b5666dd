/*
 * Fills an area with a flat background and centres the name on it; the widget's paint event passes
 * its whole rectangle to the same free function.
 */
#include "EditorPlaceholder.h"

#include <QPainter>

namespace mirelume::view {

QColor EditorBackground() { return {13, 14, 16}; }

void PaintEditorPlaceholder(QPainter& painter, const QRect& area) {
    painter.fillRect(area, EditorBackground());
    // The pen and font stay changed on return, so a caller that goes on drawing must save and
    // restore the painter.
    painter.setPen(QColor(220, 222, 228));
    QFont font = painter.font();
    font.setPixelSize(32);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Mirelume"));
}

EditorPlaceholder::EditorPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editor-placeholder"));
    // Every pixel is painted here: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EditorPlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintEditorPlaceholder(painter, rect());
}

} // namespace mirelume::view
