#pragma once
// What stands in the editor's place while no editor view is attached: the product's name on the
// editor's background, filling whatever area it is given. The application's window and the
// plug-in's view in a host show the same one.
#include <QWidget>

class QPainter;

namespace mirelume::view {

// The editor's background (RGB 13, 14, 16).
QColor EditorBackground();

// Paints the placeholder into `area` of a painter's device.
void PaintEditorPlaceholder(QPainter& painter, const QRect& area);

class EditorPlaceholder final : public QWidget {
public:
    explicit EditorPlaceholder(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirelume::view
