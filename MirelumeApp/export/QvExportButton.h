#pragma once
// The two buttons of the export settings: plain text ("Cancel"), or text on a filled rounded
// rectangle ("Export…"). Painted by hand so they look the same on every platform style.
#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace MirelumeApp {

class QvExportButton final : public QAbstractButton {
public:
    struct Look {
        QFont font;
        QColor text;
        QColor fill;      // transparent: no background
        qreal radius = 0; // of the fill
        qreal insetX = 0; // text to the fill's left and right edges
        qreal insetY = 0; // and to its top and bottom
    };
    QvExportButton(const QString& text, Look look, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

} // namespace MirelumeApp
