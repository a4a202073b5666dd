#pragma once
// The editor's own vector icon set, keyed by the symbol names the views use. Each symbol is drawn
// with painter paths at any size in any colour; its "font size" is the height of its drawing box
// in pixels. An unknown name draws nothing.
#include <QColor>
#include <QPointF>
#include <QStringList>

class QPainter;

namespace MirelumeApp {

// Every name the set draws.
const QStringList& symbolNames();
bool hasSymbol(const QString& name);
// Draws the symbol in a square box of `size` pixels centred on `centre`; false for an unknown name.
bool paintSymbol(QPainter& p, const QString& name, QPointF centre, qreal size, const QColor& colour);

} // namespace MirelumeApp
